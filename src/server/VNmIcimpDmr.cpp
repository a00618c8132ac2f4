/*
 * Serves the rules' data from one Database that the providers, the answer cache and the other
 * calls share. The constructor opens it, then builds the cache and a list of named providers that
 * hand their lookups to it; provider() finds them by name. The calls that take and return QVariant
 * turn loosely typed arguments into plain values, pass the work to the history, access or
 * pending-change classes, and turn the result back. The effective date set by one call stays in
 * the Database for later ones. The class registers itself while statics are initialised, and a
 * server is made later through the registered factory.
 */
#include "VNmIcimpDmr.h"

#include "AccessLevel.h"
#include "CommaText.h"
#include "ConnectionProblem.h"
#include "Exceptions.h"
#include "HistoryChain.h"
#include "MasterAnswerCache.h"
#include "PendingChanges.h"
#include "PendingTerms.h"
#include "RuleMessages.h"
#include "SqlProvider.h"
#include "Ugnnorma.h"
#include "WriteOrigin.h"

namespace {

// Inner quotes are doubled so that a comma or quote within an entry cannot be taken for the end of
// it: a"b becomes "a""b", and an empty entry becomes "".
QString quoted(const QString &entry)
{
    QString copy = entry;
    return u'"' + copy.replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

// The registration is a side effect of initialising this constant, so it needs no explicit call
// from elsewhere.
const bool registered = [] {
    VNmIcimpDmr::registerClass();
    return true;
}();

} // namespace

QString VNmIcimpDmr::classId()
{
    return QStringLiteral("{9C2F4225-0A4C-4C85-B328-5089C1E4ABF2}");
}

QString VNmIcimpDmr::programId()
{
    return QStringLiteral("VNmIcimp.VNmIcimpDmr");
}

void VNmIcimpDmr::registerClass()
{
    // The login globals are read when the factory runs, not at registration, which happens during
    // static initialisation, before a login can have filled them.
    ServerRegistry::registerClass(classId(), programId(), [] {
        auto server = std::make_unique<VNmIcimpDmr>(ConnectionSettings::fromLoginGlobals());
        // The server a client connection makes is the screen's: what it writes without saying
        // more is posted there.
        server->database().setDefaultWriteOrigin(WriteOrigin::screen);
        return server;
    });
}

VNmIcimpDmr::VNmIcimpDmr(const ConnectionSettings &settings, QObject *parent)
    : AppServer(parent)
{
    Q_UNUSED(registered);
    setObjectName(QStringLiteral("VNmIcimpDmr"));
    // The demo is for the file created on first use; a server database only gets the tables.
    m_database = Database::open(
        settings, settings.dialect().isEmbedded() ? InitialData::Demo : InitialData::None);
    // Each writing transaction records the user logged in at that moment.
    m_database->setUserCodeSource([] { return gStCodiUsua; });

    // Made after the database it refers to and before the providers, which receive its bare
    // pointer.
    m_answers = std::make_unique<MasterAnswerCache>(*m_database);
    // The masters a page of rules asks a name of, each key statement with the statement of its
    // whole master for one company: a page of codes never asked before costs no trip either.
    // The company's own row is asked once a session and is not read whole.
    using Key = MasterAnswerCache::KeyColumn;
    // The account is the one lookup by key whose statement comes from the client.
    m_answers->prefetch(QStringLiteral("SELECT COD_CUEN, NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = "
                                       ":P_COD_EMPR AND COD_CUEN = :P_COD_CUEN"),
        QStringLiteral("SELECT COD_CUEN, NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = :P_COD_EMPR"),
        QStringLiteral("P_COD_EMPR"),
        { Key { QStringLiteral("P_COD_CUEN"), QStringLiteral("COD_CUEN") } });
    // `byKey` has the cache keep the answers of a statement that has no whole-master statement to
    // go with it; lookups that have one come through addByKey instead.
    auto add = [this](
                   const char *name, const char *statement, const char *table, bool byKey = false) {
        if (byKey)
            m_answers->keep(QString::fromLatin1(statement));
        m_providers.push_back(std::make_unique<SqlProvider>(*m_database, QString::fromLatin1(name),
            QString::fromLatin1(statement), QString::fromLatin1(table), m_answers.get()));
    };
    // Each `master` selects the same columns as its lookup and drops the key conditions, leaving
    // CODEMPR as its one parameter. A Key pairs a lookup parameter with the master column that
    // holds its value, so that column must stay in the master's select list.
    const auto addByKey = [this, &add](const char *name, const char *statement, const char *table,
                              const char *master, const QList<Key> &keys) {
        m_answers->prefetch(QString::fromLatin1(statement), QString::fromLatin1(master),
            QStringLiteral("CODEMPR"), keys);
        add(name, statement, table);
    };
    add("DtsPNmIcimp", "SELECT * FROM NM_ICIMP", "NM_ICIMP");
    addByKey("DtsPNmConce",
        "SELECT COD_CONC, NOM_CONC FROM NM_CONCE WHERE COD_EMPR = :CODEMPR AND COD_CONC = :CODCONC",
        "NM_CONCE", "SELECT COD_CONC, NOM_CONC FROM NM_CONCE WHERE COD_EMPR = :CODEMPR",
        { Key { QStringLiteral("CODCONC"), QStringLiteral("COD_CONC") } });
    addByKey("DtsPNmIcgco",
        "SELECT COD_GAST, NOM_GAST, TIP_GAST FROM NM_GACON WHERE COD_EMPR = :CODEMPR AND COD_GAST = :CODGAST",
        "NM_GACON", "SELECT COD_GAST, NOM_GAST, TIP_GAST FROM NM_GACON WHERE COD_EMPR = :CODEMPR",
        { Key { QStringLiteral("CODGAST"), QStringLiteral("COD_GAST") } });
    // Two keys identify a row here: CODPROV is matched against COD_PROV and INDPROV against
    // IND_PROV, so a code found under another IND_PROV is no answer.
    addByKey("DtsPNmBepro",
        "SELECT COD_PROV, NOM_PROV, IND_PROV FROM NM_BEPRO"
        " WHERE COD_EMPR = :CODEMPR AND COD_PROV = :CODPROV AND IND_PROV = :INDPROV",
        "NM_BEPRO", "SELECT COD_PROV, NOM_PROV, IND_PROV FROM NM_BEPRO WHERE COD_EMPR = :CODEMPR",
        { Key { QStringLiteral("CODPROV"), QStringLiteral("COD_PROV") },
            Key { QStringLiteral("INDPROV"), QStringLiteral("IND_PROV") } });
    add("DtsPNmIccco", "", "NM_CTACO");
    add("DtsPRptGnEmpre",
        "SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR, BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR",
        "GN_EMPRE", true);
    add("DtsPTemporal", "", "");
    // Has neither statement nor table of its own: the caller brings the SQL, as requireCompany()
    // does.
    add("DtsPGeneral", "", "");
}

VNmIcimpDmr::~VNmIcimpDmr()
{
    // Providers hold the cache's pointer and a reference to the database, and the cache refers to
    // the database too, so users go before what they use. Another order would leave them dangling.
    m_providers.clear();
    m_answers.reset();
    m_database.reset();
}

// Names match without regard to case. The result is never null, since an unknown name throws, and
// it stays owned by this server, so it must not be deleted or used after the server is gone.
DataProvider *VNmIcimpDmr::provider(const QString &name)
{
    for (const auto &candidate : m_providers)
        if (candidate->name().compare(name, Qt::CaseInsensitive) == 0)
            return candidate.get();
    throw EDatabaseError(
        QStringLiteral("El servidor de aplicaciones %1 no tiene el proveedor \"%2\".")
            .arg(programId(), name));
}

QStringList VNmIcimpDmr::providerNames() const
{
    QStringList names;
    for (const auto &candidate : m_providers)
        names << candidate->name();
    return names;
}

// Returns quietly when the company has a row and throws otherwise, so callers need no result to
// test.
void VNmIcimpDmr::requireCompany(int company)
{
    const DataPacket found
        = provider(QStringLiteral("DtsPGeneral"))
              ->execute(QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE WHERE "
                                       "COD_EMPR = :P_COD_EMPR"),
                  { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } });
    if (found.rowCount() == 0)
        throw Exception(RuleMessages::companyMissing(company));
}

// An empty string means that no break was found up to the given entry; otherwise the text is the
// break's message. An argument that is not a number converts to 0.
QVariant VNmIcimpDmr::VerificarHistoria(const QVariant &upTo)
{
    const ChainCheck check = HistoryChain::verify(*m_database, upTo.toLongLong());
    return check.breaks ? check.breaks->message : QString();
}

// An empty string means that the user may edit; the other levels give the text that explains why
// not.
QVariant VNmIcimpDmr::MotivoSoloLectura()
{
    switch (AccessLevels::of(*m_database)) {
    case AccessLevel::Edit:
        return QString();
    case AccessLevel::Read:
        return AccessLevels::readOnlyReason(
            AccessLevels::currentRole(*m_database), m_database->description());
    case AccessLevel::None:
        // Leaves the switch for the message about missing rights below.
        break;
    }
    return ConnectionTerms::message(ConnectionProblem::NoRights,
        AccessLevels::currentRole(*m_database), m_database->description(), QString(), QString());
}

QVariant VNmIcimpDmr::AprobacionCambios(const QVariant &company)
{
    m_database->reopenIfLost();
    return PendingChanges(*m_database).approvalRequired(company.toInt());
}

QVariant VNmIcimpDmr::CambiosPendientes(const QVariant &company)
{
    QVariantList list;
    for (const Proposal &proposal : PendingChanges(*m_database).list(company.toInt())) {
        QStringList keys;
        // A proposal that moves a rule touches two keys, the old and the new, such as A/10/5 and
        // A/10/7. Without a `before`, the proposal's own key stands in for it, and removing
        // duplicates leaves just one.
        for (const RuleKey &key : { proposal.key, proposal.before.value_or(proposal.key) })
            keys << QStringLiteral("%1/%2/%3").arg(key.letter).arg(key.item).arg(key.expense);
        keys.removeDuplicates();
        list << QVariantMap { { QStringLiteral("id"), proposal.id },
            { QStringLiteral("estado"), PendingTerms::stateLabel(proposal.state) },
            { QStringLiteral("texto"), proposal.description() }, { QStringLiteral("clave"), keys },
            { QStringLiteral("conflictos"), proposal.conflicts } };
    }
    return list;
}

// PendingChanges is made anew for the call, so nothing about the proposal is remembered here
// between calls.
QVariant VNmIcimpDmr::AprobarCambio(const QVariant &company, const QVariant &id)
{
    return PendingChanges(*m_database).approve(company.toInt(), id.toLongLong());
}

// A null reason reaches reject() as an empty string.
QVariant VNmIcimpDmr::RechazarCambio(
    const QVariant &company, const QVariant &id, const QVariant &reason)
{
    return PendingChanges(*m_database).reject(company.toInt(), id.toLongLong(), reason.toString());
}

QVariant VNmIcimpDmr::RenovarCambio(const QVariant &company, const QVariant &id)
{
    return PendingChanges(*m_database).renew(company.toInt(), id.toLongLong());
}

// Null clears the effective date, and so does anything that does not convert to a valid date, such
// as text naming 31 February; no error is raised. The setting lasts on the database until the next
// call.
void VNmIcimpDmr::FijarVigencia(const QVariant &date)
{
    m_database->setEffectiveFrom(
        date.isNull() || !date.toDate().isValid() ? std::nullopt : std::optional(date.toDate()));
}

// A null variant stands for no date set, the same value that clears it in FijarVigencia().
QVariant VNmIcimpDmr::VigenciaCambios()
{
    const std::optional<QDate> &date = m_database->effectiveFrom();
    return date ? QVariant(*date) : QVariant();
}

QVariant VNmIcimpDmr::PropuestasEscritas()
{
    return m_database->proposalsWritten();
}

// `programs` is an array whose first element is a comma-separated list of codes; `answer` becomes
// an array with one comma-separated text of their paths, in the order asked.
void VNmIcimpDmr::BuscarPathProgramaArreglo(QVariant &programs, const QVariant &identification,
    QVariant &userType, QVariant &userCode, QVariant &answer)
{
    Q_UNUSED(identification);
    Q_UNUSED(userType);
    Q_UNUSED(userCode);
    const QVariantList list = programs.toList();
    // toList() gives an empty list for an unsuitable type as well as for an empty array, so the
    // type itself is tested: the first is an error, the second a request for no codes.
    if (programs.metaType().id() != QMetaType::QVariantList
        && programs.metaType().id() != QMetaType::QStringList)
        throw Exception(QStringLiteral(
            "BuscarPathProgramaArreglo espera un arreglo con la lista de programas."));
    const QStringList codes
        = list.isEmpty() ? QStringList() : splitCommaText(list.first().toString());

    // Keyed by upper-case code, so that case does not matter in the lookup below. Should two
    // stored codes differ only in case, the row read last wins.
    QHash<QString, QString> paths;
    m_database->reopenIfLost();
    const auto statement
        = m_database->prepare(QStringLiteral("SELECT COD_PROG, PAT_PROG FROM GN_PROGR"));
    // One pass over the whole table serves any number of codes, instead of a query for each.
    m_database->execute(*statement, {});
    while (statement->next())
        paths.insert(statement->value(0).toString().toUpper(), statement->value(1).toString());
    statement->finish();

    QStringList entries;
    // An unknown code still yields an entry, an empty quoted one, so paths keep the positions of
    // their codes: for P1,X9 with only P1 stored as C:\a, the text is "C:\a","".
    for (const QString &code : codes)
        entries << quoted(paths.value(code.toUpper()));
    answer = QVariantList { entries.join(u',') };
}
