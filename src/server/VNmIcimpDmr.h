#pragma once

#include "AppServer.h"
#include "Database.h"

#include <QHash>
#include <memory>
#include <vector>

class MasterAnswerCache;
class SqlProvider;

// The module's application server, class "{9C2F4225-0A4C-4C85-B328-5089C1E4ABF2}", program
// identifier "VNmIcimp.VNmIcimpDmr". Each instance holds its own connection to the database
// named by the settings it is created with (the login globals when created through the
// registry: a SQLite file is created with the demo data, a PostgreSQL database gets the schema).
//
// Providers:
//   DtsPNmIcimp     imputation rules; own statement SELECT * FROM NM_ICIMP; changes to NM_ICIMP
//   DtsPNmConce     the concept of company :CODEMPR with code :CODCONC (NM_CONCE)
//   DtsPNmIcgco     the expense of company :CODEMPR with code :CODGAST (NM_GACON)
//   DtsPNmBepro     the beneficiary of company :CODEMPR, code :CODPROV, indicator :INDPROV
//   (NM_BEPRO) DtsPNmIccco     accounts; runs its client's statement; changes to NM_CTACO
//   DtsPRptGnEmpre  the company :P_COD_EMPR with its report logo (GN_EMPRE)
//   DtsPTemporal    the lookup dialog's statements; read only
//   DtsPGeneral     the general-purpose provider of the base form's own statements; changes go
//                   to the table its client names
//
// The lookups of a master row by its key (the statements of the concept, expense, beneficiary
// and company providers, and the account by company and code) are answered from what was read
// before while nothing changed the masters (MasterAnswerCache); every other statement goes to
// the database. The concept, expense, beneficiary and account lookups read, at their first miss
// for a company, that company's whole master in one statement and answer every later key of it
// from there.
class VNmIcimpDmr : public AppServer {
    Q_OBJECT
public:
    static QString classId(); // "{9C2F4225-0A4C-4C85-B328-5089C1E4ABF2}"
    static QString programId(); // "VNmIcimp.VNmIcimpDmr"

    // Makes the class known to ServerRegistry, reading the login globals at each creation.
    // Idempotent; also done when the library is loaded.
    static void registerClass();

    // Opens the database; raises EDatabaseError when it cannot (see Database::open).
    explicit VNmIcimpDmr(const ConnectionSettings &settings, QObject *parent = nullptr);
    ~VNmIcimpDmr() override;

    DataProvider *provider(const QString &name) override;
    QStringList providerNames() const override;
    Database &database() { return *m_database; }

    // Raises Exception when the companies' master lacks `company`: work on a mistyped company
    // would otherwise look like work on one with no rules, no findings and nothing to post.
    void requireCompany(int company);
    const MasterAnswerCache &answers() const { return *m_answers; }

    // The paths of the suite's programs. `programs` is an array whose element 0 is a comma text
    // of program codes; `answer` receives an array whose element 0 is a comma text of their
    // paths from the program table, every one quoted, in the order received, an empty entry for
    // a code without a path. `identification` (user, password, company, user type) is neither
    // kept nor logged; `userType` and `userCode` are left as they are.
    // Why the rules and notes are read only for the session's role, for the screen to say; an
    // empty text when the role may write them (and on an engine without roles).
    Q_INVOKABLE QVariant MotivoSoloLectura();
    // Whether the rules' history's seal chain holds up to the row `upTo`: the break's message,
    // naming the row, or the empty text when it holds. What the rules as of an instant rest on.
    Q_INVOKABLE QVariant VerificarHistoria(const QVariant &upTo);

    // The changes that wait (PendingChanges), for the screen: whether company `company`'s
    // changes wait for approval; its open proposals, each a map with "id", "estado" (its
    // label), "texto" (Proposal::description()), "clave" (letter/item/expense of each key it
    // touches) and "conflictos"; the approval or rejection of one as the session's user, which
    // returns what was done and raises what refuses it; the date ("vigente desde", a QDate; null
    // for none) of the writes of rules that follow; and how many proposals the writes of this
    // server have become so far.
    Q_INVOKABLE QVariant AprobacionCambios(const QVariant &company);
    Q_INVOKABLE QVariant CambiosPendientes(const QVariant &company);
    Q_INVOKABLE QVariant AprobarCambio(const QVariant &company, const QVariant &id);
    Q_INVOKABLE QVariant RechazarCambio(
        const QVariant &company, const QVariant &id, const QVariant &reason);
    Q_INVOKABLE QVariant RenovarCambio(const QVariant &company, const QVariant &id);
    Q_INVOKABLE void FijarVigencia(const QVariant &date);
    Q_INVOKABLE QVariant VigenciaCambios();
    Q_INVOKABLE QVariant PropuestasEscritas();

    Q_INVOKABLE void BuscarPathProgramaArreglo(QVariant &programs, const QVariant &identification,
        QVariant &userType, QVariant &userCode, QVariant &answer);

private:
    std::unique_ptr<Database> m_database;
    std::unique_ptr<MasterAnswerCache> m_answers;
    std::vector<std::unique_ptr<SqlProvider>> m_providers;
};
