// A subcommand is one class and one line of the table: the runner gives it its help (with --db
// and where the password comes from), its usage errors (2), its connection (the password found,
// the company checked through the server) and its exit status, and `vardel --help` names it.

#include "CommandLine.h"
#include "CommandRunner.h"
#include "CommandTable.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "RuleMessages.h"
#include "ShellCommand.h"
#include "Subcommand.h"
#include "TestDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace VardelTest;

namespace {

// What the last run of the trivial command was handed.
ConnectionSettings handedSettings;

// Shared by the command and by the test of its help, which rebuilds the expected paragraphs from
// it.
QString trivialDescription()
{
    return QStringLiteral("Dice hecho y termina con el estado que se le pida.");
}

// The trivial command: --status N ends with N, --company C checks the company first, --fail
// raises.
class TrivialCommand : public Subcommand {
public:
    // Gives only the command's own paragraph. The help test also expects the password's source
    // after it, which has to come from the runner's side.
    void describe(HelpDescription &description) const override
    {
        description.paragraph(trivialDescription());
    }

    void declare(QCommandLineParser &parser) const override
    {
        // --db is missing from this list although read() asks for it: the command relies on
        // getting it without declaring it.
        parser.addOptions({ m_status, m_company, m_fail });
    }

    // A false return with a message is a usage error: the tests expect exit 2 and the message
    // after "vardel: ". What run() needs is kept in the members, so read() has to come before it.
    bool read(const QCommandLineParser &parser, QString &message) override
    {
        if (!parser.isSet(databaseOption())) {
            message = QStringLiteral("trivial necesita --db.");
            return false;
        }
        // Without --status the value is empty and toInt() gives 0, so a plain run ends with
        // success.
        m_exit = parser.value(m_status).toInt();
        m_failing = parser.isSet(m_fail);
        // The order decides which complaint is heard: a database file that does not exist stops
        // the chain before the company is parsed. Without --company, m_checked keeps its 0.
        return readExistingDatabase(parser, message)
            && (!parser.isSet(m_company)
                || CommandLine::parseCompany(parser.value(m_company), m_checked, message));
    }

    int run(CommandSession &session, QString &) override
    {
        // Noted before anything can throw, so that the rows whose run fails can check the settings
        // too.
        handedSettings = session.settings();
        // 0 stands for no company asked. For a company the master lacks, this call has to end the
        // run before "hecho" is written, since that row expects an empty output.
        if (m_checked)
            session.requireCompany(m_checked);
        if (m_failing)
            throw Exception(QStringLiteral("No salió."));
        // Reached only when nothing was raised, so "hecho" in the output shows that the run got to
        // its end.
        session.output().write("hecho\n");
        return m_exit;
    }

private:
    // The option objects are members because declare() adds them to the parser and read() looks
    // their values up with the same ones.
    const QCommandLineOption m_status { QStringLiteral("status"),
        QStringLiteral("El estado de salida."), QStringLiteral("n") };
    const QCommandLineOption m_company = CommandLine::companyOption(QStringLiteral("La empresa."));
    const QCommandLineOption m_fail { QStringLiteral("fail"), QStringLiteral("Falla.") };
    int m_exit = 0;
    int m_checked = 0;
    bool m_failing = false;
};

// Each call makes a new command, so no status or company read for one run is left over for
// another.
std::unique_ptr<Subcommand> trivialCommand()
{
    return std::make_unique<TrivialCommand>();
}

// The shell's table, with the trivial command's one line added.
std::vector<CommandEntry> testTable()
{
    // A copy, so the shell's own table stays without the trivial command, as the help test checks
    // at its end.
    std::vector<CommandEntry> table(commandTable().begin(), commandTable().end());
    table.push_back({ "trivial",
        "Dice hecho: vardel trivial --db BASE (vea vardel trivial --help).", trivialCommand });
    return table;
}

// The -1 is a status no row expects, so an outcome returned without a run cannot pass for a
// success.
struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Standard output and error sent to files of their own while it lives.
class CapturedOutput {
public:
    // Works on the descriptors and not on a stream object, so it catches whatever this process
    // writes to 1 and 2. The flush comes first because text still waiting in the buffers would
    // otherwise end up in the new files.
    CapturedOutput()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_out.open();
        m_err.open();
        // These duplicates are the only way back to the real outputs once dup2 has replaced them.
        m_savedOut = dup(STDOUT_FILENO);
        m_savedErr = dup(STDERR_FILENO);
        dup2(m_out.handle(), STDOUT_FILENO);
        dup2(m_err.handle(), STDERR_FILENO);
    }

    // Covers a scope left early, by an exception for instance; after an explicit restore() it does
    // nothing.
    ~CapturedOutput() { restore(); }

    void restore()
    {
        // A negative descriptor means the outputs are already back, which makes a second call
        // harmless.
        if (m_savedOut < 0)
            return;
        // Has to happen while 1 and 2 still lead to the files: text flushed later would reach the
        // real output and be missing from the capture.
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_savedOut, STDOUT_FILENO);
        dup2(m_savedErr, STDERR_FILENO);
        close(m_savedOut);
        close(m_savedErr);
        m_savedOut = m_savedErr = -1;
    }

    // To be read after restore(), whose flush puts the last buffered text into the file.
    QByteArray out() { return written(m_out); }
    QByteArray err() { return written(m_err); }

private:
    static QByteArray written(QTemporaryFile &file)
    {
        // A second handle starts reading at the beginning. The temporary file's own handle shares
        // its position with the redirected descriptor and stands where the writing ended. A file
        // that cannot be opened reads as empty.
        QFile read(file.fileName());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

    QTemporaryFile m_out;
    QTemporaryFile m_err;
    int m_savedOut = -1;
    int m_savedErr = -1;
};

// `vardel trivial <arguments>` through the runner, with the database's password, when it has
// one, where the shell finds it.
Outcome runTrivial(const QStringList &arguments, const TestDatabase *database = nullptr)
{
    // The runner works in this same process, so the variable set here is in its environment.
    if (database && !database->settings().password.isEmpty())
        qputenv("VARDEL_PASSWORD", database->settings().password.toUtf8());
    // Has to outlive the run, because the entry found below points into this vector.
    const std::vector<CommandEntry> table = testTable();
    const CommandEntry *entry = findCommand(table, QStringLiteral("trivial"));
    if (!entry)
        return {};
    // Declared before the capture and so destroyed after it: whatever the runner puts here is
    // still alive when the outputs are restored.
    std::unique_ptr<QCoreApplication> application;
    Outcome outcome;
    CapturedOutput captured;
    outcome.status = runSubcommand(*entry,
        QStringList { QStringLiteral("vardel"), QStringLiteral("trivial") } + arguments,
        application);
    // The destructor would come too late, since both files are read before the function returns.
    captured.restore();
    outcome.out = captured.out();
    outcome.err = captured.err();
    return outcome;
}

} // namespace

// Takes the trivial command through the real parser and runner, in this process and not in a shell
// of its own. runTrivial() adds its entry to a copy of the table, redirects both outputs for the
// length of the run and returns them with the status. handedSettings carries out what run() was
// given, so the tests that look at it clear it first.
class TestCommandTable : public QObject {
    Q_OBJECT
private slots:
    void theShellsHelpNamesTheNewCommand()
    {
        const std::vector<CommandEntry> table = testTable();
        ShellOptions options;
        QString message;
        // Asking for help is a result of the parsing, and the text comes back in the message; no
        // command is run for it.
        QCOMPARE(
            parseShellOptions({ QStringLiteral("vardel"), QStringLiteral("--help") },
                QStringLiteral("/m.so"), QStringLiteral("/d.sqlite"), options, message, {}, table),
            ParseResult::Help);
        QVERIFY2(message.contains(QStringLiteral("  trivial")), qPrintable(message));
        QVERIFY2(
            message.contains(QStringLiteral("(vea vardel trivial --help).")), qPrintable(message));
        // The shell's own table does not have the command, so the help can only have taken its
        // line from the table passed in.
        QCOMPARE(findCommand(commandTable(), QStringLiteral("trivial")), nullptr);
    }

    void itsHelpHasTheDatabaseAndThePassword()
    {
        const Outcome help = runTrivial({ QStringLiteral("--help") });
        QCOMPARE(help.status, 0);
        QCOMPARE(help.err, QByteArray());
        const QString text = QString::fromUtf8(help.out);
        // Built with the same class as the command's description, so the expectation is laid out
        // the same way. The order counts: the command's paragraph, then the password's source.
        const QString description = HelpDescription()
                                        .paragraph(trivialDescription())
                                        .paragraph(CommandLine::passwordSource())
                                        .text();
        QVERIFY2(text.contains(description), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("--db <base>")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("--status <n>")), qPrintable(text));
        // Either language will do here; what matters is that the line names the program and the
        // subcommand.
        QVERIFY2(text.startsWith(QStringLiteral("Usage: vardel trivial"))
                || text.startsWith(QStringLiteral("Uso: vardel trivial")),
            qPrintable(text));
    }

    void aUsageErrorEndsWithTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // Only the end of the error is given, because the words before it are the parser's.
        QTest::newRow("an unknown option is the parser's error")
            << QStringList { QStringLiteral("--bogus") }
            << QStringLiteral("Vea vardel trivial --help.");
        // The complaint has to be about the extra argument and not about the database named before
        // it.
        QTest::newRow("an argument too many is named") << QStringList {
            QStringLiteral("--db"), QStringLiteral("sqlite:/x"), QStringLiteral("sobra")
        } << QStringLiteral("vardel: Sobra el argumento 'sobra'. Vea vardel trivial --help.");
        // This message comes from the command's read(), and nothing follows it, not even the
        // pointer to the help.
        QTest::newRow("what the command refuses is said in its words")
            << QStringList {} << QStringLiteral("vardel: trivial necesita --db.");
        QTest::newRow("a database file that does not exist is refused before the run")
            << QStringList { QStringLiteral("--db"), QStringLiteral("sqlite:/no/existe.sqlite") }
            << QStringLiteral(
                   "vardel: --db: no existe el archivo de base de datos '/no/existe.sqlite'");
    }

    void aUsageErrorEndsWithTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // Cleared so that settings noted by an earlier run are not taken for this one's.
        handedSettings = {};
        const Outcome refused = runTrivial(arguments);
        QCOMPARE(refused.status, 2);
        QCOMPARE(refused.out, QByteArray());
        // trimmed() drops the line break that closes the message, which would otherwise defeat
        // endsWith().
        QVERIFY2(QString::fromUtf8(refused.err).trimmed().endsWith(error), refused.err.constData());
        QVERIFY2(QString::fromUtf8(refused.err).startsWith(QStringLiteral("vardel: ")),
            refused.err.constData());
        QCOMPARE(handedSettings.server, QString());
    }

    void theRunEndsWithItsStatus_data()
    {
        addBackendColumn();
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QString>("error");
        for (const Backend backend : availableBackends()) {
            // A status other than 0 is no error in itself: 3 comes back as it is, with the output
            // written and nothing on standard error.
            QTest::newRow(rowName("a run ends with the status it returns", backend))
                << backend << QStringList { QStringLiteral("--status"), QStringLiteral("3") } << 3
                << QByteArray("hecho\n") << QString();
            QTest::newRow(rowName("a company the master has is let through", backend))
                << backend << QStringList { QStringLiteral("--company"), QStringLiteral("1") } << 0
                << QByteArray("hecho\n") << QString();
            // The wording is taken from RuleMessages, so the row follows a change of the text.
            QTest::newRow(rowName("a company the master lacks fails the run", backend))
                << backend << QStringList { QStringLiteral("--company"), QStringLiteral("99") } << 1
                << QByteArray() << RuleMessages::companyMissing(99);
            // An exception's text becomes the error line and the status is 1, where a usage error
            // gives 2.
            QTest::newRow(rowName("what the run raises fails it", backend))
                << backend << QStringList { QStringLiteral("--fail") } << 1 << QByteArray()
                << QStringLiteral("No salió.");
        }
    }

    void theRunEndsWithItsStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QString, error);
        VARDEL_TEST_DATABASE(database, Content::Demo);
        handedSettings = {};
        // The database goes before the row's own arguments, and its password travels through the
        // environment, not on the command line.
        const Outcome run = runTrivial(
            QStringList { QStringLiteral("--db"), databaseArgument(database) } + arguments,
            &database);
        QCOMPARE(run.status, status);
        QCOMPARE(run.out, out);
        // Compared whole: either nothing at all or one line with the prefix, so a stray warning
        // would fail the row too.
        QCOMPARE(QString::fromUtf8(run.err),
            error.isEmpty() ? QString() : QStringLiteral("vardel: %1\n").arg(error));
        // The runner found the password the shell finds, and handed it with the database.
        QCOMPARE(handedSettings.server, database.settings().server);
        QCOMPARE(handedSettings.database, database.settings().database);
        QCOMPARE(handedSettings.password, database.settings().password);
    }
};

QTEST_GUILESS_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
