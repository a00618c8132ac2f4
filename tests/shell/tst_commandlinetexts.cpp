// What the command line says to its user: the help of the shell and of every subcommand it names,
// and their complaints about a command line, Qt's own parts among them, in Spanish, with the
// options under the names they are typed with.

#include "ShellCommand.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

// Runs the shell as a child of the test and reads what it prints. initTestCase has to come first:
// it collects the subcommand names from the shell's own help into m_subcommands, and both data
// functions build their rows from that list through commands(). A subcommand that the help
// mentions is therefore tested without an edit here. Each test function then makes one run per row
// with run() and judges its exit status and both outputs.
class TestCommandLineTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theHelpIsSpanish_data();
    void theHelpIsSpanish();
    void usageErrorsAreSpanish_data();
    void usageErrorsAreSpanish();

private:
    // "" for the shell itself, then every subcommand its help names as "vardel NAME --help".
    QStringList commands() const;
    // An empty command is left out of the argument list, not passed on as an empty first argument.
    ShellRun run(const QString &command, const QStringList &arguments) const;

    // One directory serves all the runs, and Qt removes it along with the test object.
    QTemporaryDir m_home;
    QStringList m_subcommands;
};

void TestCommandLineTexts::initTestCase()
{
    QVERIFY(m_home.isValid());
    const ShellRun help = runShell({ QStringLiteral("--help") }, m_home.path());
    QCOMPARE(help.exitCode, 0);
    // The help wraps its lines where it must, between the words of a mention too.
    QRegularExpressionMatchIterator mentions
        = QRegularExpression(QStringLiteral("vardel\\s+([a-z][a-z-]*)\\s+--help"))
              .globalMatch(QString::fromUtf8(help.out));
    while (mentions.hasNext()) {
        // The capture is the name alone, "check" out of "vardel check --help". A plain "vardel
        // --help" does not match, since a name has to begin with a letter.
        const QString subcommand = mentions.next().captured(1);
        if (!m_subcommands.contains(subcommand))
            m_subcommands << subcommand;
    }
    // Without this floor, a help that no longer matched the pattern would leave hardly any rows,
    // and the tests would pass on next to nothing. Further subcommands are welcome.
    for (const char *known :
        { "check", "export", "import", "copy", "history", "simulate", "init", "load" })
        QVERIFY2(m_subcommands.contains(QLatin1String(known)), known);
}

QStringList TestCommandLineTexts::commands() const
{
    return QStringList { QString() } + m_subcommands;
}

ShellRun TestCommandLineTexts::run(const QString &command, const QStringList &arguments) const
{
    return runShell(
        command.isEmpty() ? arguments : QStringList { command } + arguments, m_home.path());
}

void TestCommandLineTexts::theHelpIsSpanish_data()
{
    QTest::addColumn<QString>("command");
    for (const QString &command : commands())
        QTest::addRow("the help of vardel %s", qPrintable(command)) << command;
}

void TestCommandLineTexts::theHelpIsSpanish()
{
    QFETCH(QString, command);
    const ShellRun help = run(command, { QStringLiteral("--help") });
    QCOMPARE(help.exitCode, 0);
    QCOMPARE(help.err, QString());
    const QString text = QString::fromUtf8(help.out);
    const QString program
        = command.isEmpty() ? QStringLiteral("vardel") : QStringLiteral("vardel ") + command;
    // For "check" the text has to open with "Uso: vardel check [opciones]". A failure prints the
    // first 200 characters, enough to see the line that was wrong.
    QVERIFY2(text.startsWith(QStringLiteral("Uso: %1 [opciones]").arg(program)),
        qPrintable(text.left(200)));
    QVERIFY2(text.contains(QStringLiteral("\n\nOpciones:\n  -h, --help  ")), qPrintable(text));
    // Only a subcommand has to explain its exit status; the shell's own help may leave it out.
    QVERIFY2(
        text.contains(QStringLiteral("Estado de salida:")) || command.isEmpty(), qPrintable(text));
    // "<database>", "Exit status" and "Displays help" hold none of the words searched for below,
    // so only this list catches them.
    for (const char *english : { "Usage:", "Options:", "Arguments:", "[options]", "<database>",
             "Exit status", "Displays help" })
        QVERIFY2(!text.contains(QLatin1String(english)), english);
    // Option names and values stay as they are typed ("--as-of"); around them, no English word.
    const QString words = QString(text).remove(QRegularExpression(QStringLiteral("--[a-z-]+")));
    // The word boundaries keep "or" from being found inside "por". A hyphen is a boundary too,
    // which is why the option names had to go first.
    const QRegularExpressionMatch word
        = QRegularExpression(QStringLiteral("\\b(the|is|are|of|and|or|with|without|when|which|not|"
                                            "file|default|usage|options|arguments)\\b"),
            QRegularExpression::CaseInsensitiveOption)
              .match(words);
    QVERIFY2(!word.hasMatch(), qPrintable(word.captured()));
    QVERIFY2(text.contains(QStringLiteral("--db <base>")), qPrintable(text));
}

void TestCommandLineTexts::usageErrorsAreSpanish_data()
{
    // The complaint column leaves out the "vardel: " in front and the last line break, which the
    // test adds for every row.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    for (const QString &command : commands()) {
        const QString name = command.isEmpty() ? QStringLiteral("vardel") : command;
        const QString seeHelp = command.isEmpty()
            ? QStringLiteral("Vea vardel --help.")
            : QStringLiteral("Vea vardel %1 --help.").arg(command);
        QTest::addRow("%s names an unknown option", qPrintable(name))
            << command << QStringList { QStringLiteral("--bogus") }
            << QStringLiteral("La opción 'bogus' no existe.\n") + seeHelp;
        // Several unknown options share one plural message, without their dashes and in the order
        // typed.
        QTest::addRow("%s names every unknown option", qPrintable(name))
            << command << QStringList { QStringLiteral("--bogus"), QStringLiteral("--otra") }
            << QStringLiteral("Estas opciones no existen: bogus, otra.\n") + seeHelp;
        // Nothing follows --db here, so the parser has no value to take.
        QTest::addRow("%s says a value is missing", qPrintable(name))
            << command << QStringList { QStringLiteral("--db") }
            << QStringLiteral("Falta el valor de '--db'.\n") + seeHelp;
        // A value on --help turns the request into a usage error: exit 2 and no help on standard
        // output.
        QTest::addRow("%s says an option takes no value", qPrintable(name))
            << command << QStringList { QStringLiteral("--help=si") }
            << QStringLiteral("La opción '--help' no lleva valor.\n") + seeHelp;
    }
}

void TestCommandLineTexts::usageErrorsAreSpanish()
{
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    const ShellRun result = run(command, arguments);
    QCOMPARE(result.exitCode, 2);
    // The prefix is the program's name even for a subcommand. For "check" the whole of it is
    // "vardel: La opción 'bogus' no existe.", a line break, "Vea vardel check --help." and a last
    // line break.
    QCOMPARE(result.err, QStringLiteral("vardel: ") + complaint + u'\n');
    QCOMPARE(result.out, QByteArray());
}

QTEST_GUILESS_MAIN(TestCommandLineTexts)
#include "tst_commandlinetexts.moc"
