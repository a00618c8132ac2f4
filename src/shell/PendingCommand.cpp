/*
 * Carries out two subcommands that deal with a company's rule changes: one shows or sets whether a
 * change needs another user's approval, the other lists, decides, renews or applies the changes
 * that wait. In both, read() checks the parsed options and leaves them in members, and run() then
 * acts on those members without checking them again, so a successful read() has to come first. The
 * work itself is done by a PendingChanges built on the session's database, whose answers are
 * printed to the session's output. The classes stay local, and the two factories at the end hand
 * them out as plain Subcommand objects.
 */
#include "CommandLine.h"
#include "Database.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "PendingChanges.h"
#include "PendingTerms.h"
#include "Subcommand.h"
#include "TextFunctions.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>
#include <QIODevice>

namespace {

// Text leaves as UTF-8 whatever the locale, so the accents of the messages survive a redirect to a
// file. No newline is added: callers put it in their text.
void write(QIODevice &output, const QString &text)
{
    output.write(text.toUtf8());
}

// `vardel settings`: a company's controls on changes to its rules, shown, or set and shown.
// Exits with 0 done, 1 refused (on PostgreSQL only the tables' owner sets them) or the database
// cannot be opened.
class SettingsCommand : public Subcommand {
public:
    void describe(HelpDescription &description) const override
    {
        description
            .paragraph(QStringLiteral("Muestra o cambia los controles de una empresa sobre los "
                                      "cambios de sus reglas."))
            .item(QStringLiteral("--approval on"),
                QStringLiteral("cada cambio de una regla (en la pantalla, al importar, copiar o "
                               "restaurar) queda propuesto y otro usuario lo aprueba antes de que "
                               "rija (vardel pending);"))
            .item(QStringLiteral("--approval off"),
                QStringLiteral("los cambios rigen al grabarse, como siempre."))
            .paragraph(QStringLiteral(
                "En PostgreSQL solo el propietario de las tablas cambia los controles; los "
                "niveles lectura y edicion los consultan."))
            .paragraph(QStringLiteral("Estado de salida: 0 hecho, 1 rechazado o la base de datos "
                                      "no se puede abrir, 2 ante un error de uso."));
    }

    // read() looks the values up through these same option objects, so an option's name is spelled
    // in one place.
    void declare(QCommandLineParser &parser) const override
    {
        parser.addOptions({ m_company, m_approval });
    }

    // The first failed check sets `message` and ends the reading. Presence comes first, then the
    // values, then the database.
    bool read(const QCommandLineParser &parser, QString &message) override
    {
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_company)) {
            message
                = QStringLiteral("settings necesita --db y --company. Vea vardel settings --help.");
            return false;
        }
        // Without the option m_setting stays empty, which run() takes as a request to show. The
        // comparison is exact: "ON" or "yes" is refused.
        if (parser.isSet(m_approval)) {
            const QString value = parser.value(m_approval);
            if (value != u"on" && value != u"off") {
                message
                    = QStringLiteral("--approval: '%1' no es on ni off").arg(cutForMessage(value));
                return false;
            }
            // Both accepted words are known by now, so whatever is not "on" is "off" and stores
            // false.
            m_setting = value == u"on";
        }
        // The order of the two calls matters: a bad company code stops here with its own message,
        // and the database option is not read.
        return CommandLine::parseCompany(parser.value(m_company), m_companyCode, message)
            && readExistingDatabase(parser, message);
    }

    // The message parameter stays unnamed because the one return is 0; a refusal by a call below
    // does not come back through this function's result.
    int run(CommandSession &session, QString &) override
    {
        // The company is checked before the setting is written, so that the check can stop the
        // write.
        session.requireCompany(m_companyCode);
        PendingChanges pending(session.server().database());
        // The test asks whether the optional holds a value, not what the value is: `--approval
        // off` holds false and is still written.
        if (m_setting)
            pending.setApprovalRequired(m_companyCode, *m_setting);
        // The state is asked for again after the write, so the line reports what the database now
        // answers rather than what the command line requested.
        write(session.output(),
            QStringLiteral("Empresa %1. %2.\n")
                .arg(m_companyCode)
                .arg(PendingTerms::approvalLabel(pending.approvalRequired(m_companyCode))));
        return 0;
    }

private:
    const QCommandLineOption m_company
        = CommandLine::companyOption(QStringLiteral("Código de la empresa."));
    // The last text is merely the value's name in the help. QCommandLineParser does not enforce
    // it, which is why read() compares the value itself.
    const QCommandLineOption m_approval { QStringLiteral("approval"),
        QStringLiteral("on: los cambios esperan la aprobación de otro usuario; off: no."),
        QStringLiteral("on|off") };

    // Meaningless until read() has filled it; run() passes it on as it stands.
    int m_companyCode = 0;
    std::optional<bool> m_setting; // none: show the settings
};

// `vardel pending`: a company's changes of its rules that wait, their approval and rejection,
// and the application of every company's approved changes whose date came. Exits with 0 done,
// 1 refused (or, for apply, a due change that could not be applied) or the database cannot be
// opened.
class PendingCommand : public Subcommand {
public:
    // One value per action word. A new one needs a branch in read(), a case in run() and a place
    // in the help texts and messages, which spell the words out by hand.
    enum class Action { List, Approve, Reject, Renew, Apply };

    void describe(HelpDescription &description) const override
    {
        description
            .paragraph(QStringLiteral(
                "Los cambios de las reglas que esperan: la aprobación de otro usuario (vardel "
                "settings --approval on) o su fecha de vigencia. Las reglas vigentes no cambian "
                "hasta que el cambio se aplica, en una sola transacción que vuelve a decidir "
                "sobre él con las reglas vigentes entonces; el historial anota la propuesta, "
                "quién la propuso y quién la aprobó."))
            .item(QStringLiteral("list"),
                QStringLiteral("los cambios abiertos de la empresa, con lo que cambia cada uno y "
                               "sus conflictos (--all: también los decididos);"))
            .item(QStringLiteral("approve"),
                QStringLiteral("aprueba el cambio --id y lo aplica, o lo deja para su fecha; "
                               "quien lo propuso no puede aprobarlo;"))
            .item(QStringLiteral("reject"),
                QStringLiteral("rechaza el cambio --id, o lo retira quien lo propuso, con "
                               "--reason, que se guarda;"))
            .item(QStringLiteral("renew"),
                QStringLiteral("propone de nuevo el cambio --id, propio, sobre la regla vigente "
                               "ahora, y retira el anterior: lo que resuelve el conflicto con una "
                               "escritura directa de la regla;"))
            .item(QStringLiteral("apply --due"),
                QStringLiteral("aplica los cambios aprobados, de todas las empresas, cuya fecha "
                               "llegó: pensado para un temporizador (el paquete trae un ejemplo "
                               "de systemd en sus ejemplos)."))
            .paragraph(QStringLiteral("Estado de salida: 0 hecho, 1 rechazado (o un cambio "
                                      "vencido que no se pudo aplicar) o la base de datos no se "
                                      "puede abrir, 2 ante un error de uso."));
    }

    // Options are declared before the action word is known, so every action accepts all of them.
    // read() then demands the ones its action needs; an option of another action, such as --reason
    // with list, causes no error.
    void declare(QCommandLineParser &parser) const override
    {
        parser.addOptions({ m_company, m_id, m_reason, m_due, m_all, m_user });
        parser.addPositionalArgument(
            QStringLiteral("ACCIÓN"), QStringLiteral("list, approve, reject, renew o apply."));
    }

    // The single word is the action, which read() takes from position 0.
    int positionalArguments() const override { return 1; }

    // The action is settled first because the required options depend on it: apply wants --due,
    // the others want --company, and the three that decide a change also want --id and a user.
    bool read(const QCommandLineParser &parser, QString &message) override
    {
        // value(0) yields an empty string when no word was given. It matches no action, so a
        // missing word and an unknown one end in the same message.
        const QString action = parser.positionalArguments().value(0);
        if (action == u"list")
            m_action = Action::List;
        else if (action == u"approve")
            m_action = Action::Approve;
        else if (action == u"reject")
            m_action = Action::Reject;
        else if (action == u"renew")
            m_action = Action::Renew;
        else if (action == u"apply")
            m_action = Action::Apply;
        else {
            message = QStringLiteral("pending necesita una acción: list, approve, reject, renew o "
                                     "apply. Vea vardel pending --help.");
            return false;
        }
        // apply covers all companies, so --company is neither required nor parsed for it.
        const bool applies = m_action == Action::Apply;
        if (!parser.isSet(databaseOption()) || (!applies && !parser.isSet(m_company))) {
            message = applies ? QStringLiteral("pending apply necesita --db y --due.")
                              : QStringLiteral("pending %1 necesita --db y --company.").arg(action);
            return false;
        }
        // The flag carries nothing to run(); it has to be spelled out so that a bare `apply` does
        // not start writing.
        if (applies && !parser.isSet(m_due)) {
            message = QStringLiteral("pending apply necesita --due: aplica los cambios cuya fecha "
                                     "llegó.");
            return false;
        }
        if (!applies && !CommandLine::parseCompany(parser.value(m_company), m_companyCode, message))
            return false;
        // These three act on one change and record who acted, hence the shared checks on --id and
        // on the user below.
        const bool decides = m_action == Action::Approve || m_action == Action::Reject
            || m_action == Action::Renew;
        if (decides) {
            bool ok = false;
            // A missing --id gives an empty text, which fails to convert. "12a" fails too, while
            // "0" and "-3" convert and are caught by the range test.
            m_changeId = parser.value(m_id).toLongLong(&ok);
            if (!parser.isSet(m_id) || !ok || m_changeId <= 0) {
                message = QStringLiteral("pending %1 necesita --id con el número del cambio.")
                              .arg(action);
                return false;
            }
        }
        // Trimming first makes a reason of nothing but spaces count as missing. The other actions
        // leave m_why empty.
        if (m_action == Action::Reject) {
            m_why = parser.value(m_reason).trimmed();
            if (m_why.isEmpty()) {
                message = PendingTerms::reasonNeeded.toString();
                return false;
            }
        }
        m_everyOne = parser.isSet(m_all);
        // An explicit --user replaces the login name even when its value is empty; the next check
        // then refuses it for an action that decides a change.
        if (parser.isSet(m_user))
            m_userCode = parser.value(m_user);
        // list and apply get past this with an empty code.
        if (decides && m_userCode.isEmpty()) {
            message = QStringLiteral("pending %1 necesita --user: no hay nombre de inicio de "
                                     "sesión que anotar.")
                          .arg(action);
            return false;
        }
        // Left for last, so mistakes in the other options are reported before the database option
        // is looked at.
        return readExistingDatabase(parser, message);
    }

    int run(CommandSession &session, QString &message) override
    {
        Database &database = session.server().database();
        // approve, reject and renew take no user argument: the database carries the code, so it
        // has to be set before any of them runs.
        database.setUserCode(m_userCode);
        PendingChanges pending(database);
        switch (m_action) {
        case Action::List: {
            // List is the one case that checks the company here; the deciding actions hand the
            // company over together with the change's number.
            session.requireCompany(m_companyCode);
            const QList<Proposal> proposals = pending.list(m_companyCode, m_everyOne);
            write(session.output(),
                QStringLiteral("Empresa %1. %2.\n")
                    .arg(m_companyCode)
                    .arg(PendingTerms::approvalLabel(pending.approvalRequired(m_companyCode))));
            // This line follows the heading, so a company with nothing waiting still shows its
            // approval setting. The loop below then has nothing to do.
            if (proposals.isEmpty())
                write(session.output(), QStringLiteral("No hay cambios pendientes.\n"));
            for (const Proposal &proposal : proposals)
                write(session.output(), proposal.description());
            return 0;
        }
        case Action::Approve:
            write(session.output(), pending.approve(m_companyCode, m_changeId) + u'\n');
            return 0;
        case Action::Reject:
            write(session.output(), pending.reject(m_companyCode, m_changeId, m_why) + u'\n');
            return 0;
        case Action::Renew:
            write(session.output(), pending.renew(m_companyCode, m_changeId) + u'\n');
            return 0;
        // One failed change does not hide the others. With three applied and one problem, the
        // count of three is printed, the problem goes to `message` and the result is 1, which lets
        // a timer notice it. Several problems are put one per line.
        case Action::Apply: {
            const PendingChanges::DueResult result = pending.applyDue();
            write(session.output(), PendingTerms::appliedDue(result.applied) + u'\n');
            if (result.problems.isEmpty())
                return 0;
            message = result.problems.join(u'\n');
            return 1;
        }
        }
        // Every case above returns, so this is reached only if m_action holds no named value; it
        // then counts as a failure.
        return 1;
    }

private:
    const QCommandLineOption m_company
        = CommandLine::companyOption(QStringLiteral("Código de la empresa."));
    const QCommandLineOption m_id { QStringLiteral("id"), QStringLiteral("Número del cambio."),
        QStringLiteral("número") };
    const QCommandLineOption m_reason { QStringLiteral("reason"),
        QStringLiteral("Por qué se rechaza o retira el cambio."), QStringLiteral("texto") };
    const QCommandLineOption m_due { QStringLiteral("due"),
        QStringLiteral("Con apply: los cambios cuya fecha llegó.") };
    const QCommandLineOption m_all { QStringLiteral("all"),
        QStringLiteral("Con list: también los cambios ya decididos.") };
    const QCommandLineOption m_user { QStringLiteral("user"),
        QStringLiteral("El usuario de la suite que aprueba, rechaza o aplica (por omisión, el "
                       "nombre de inicio de sesión, en mayúsculas)."),
        QStringLiteral("código") };

    // The initial value never reaches run() after a successful read(), which assigns an action or
    // fails.
    Action m_action = Action::List;
    int m_companyCode = 0; // not for apply --due, which takes every company
    qint64 m_changeId = 0; // --id
    QString m_why; // --reason
    bool m_everyOne = false; // --all
    // The login name is looked up when the command object is built and may be empty; read()
    // decides whether that matters.
    QString m_userCode = loginUserCode(); // --user
};

} // namespace

std::unique_ptr<Subcommand> settingsCommand()
{
    return std::make_unique<SettingsCommand>();
}

std::unique_ptr<Subcommand> pendingCommand()
{
    return std::make_unique<PendingCommand>();
}
