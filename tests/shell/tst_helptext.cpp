// The layout of a command's help: what a terminal of 80 columns shows and what help2man reads
// into a manual page's paragraphs and lists.

#include "HelpText.h"

#include <QCommandLineParser>
#include <QTest>

// Lays out help descriptions with HelpDescription and compares the resulting text line by line:
// paragraphs filled up to 79 columns, blank lines between blocks, and items whose texts share one
// column. The calls chain on a temporary object, and text() closes the chain with the finished
// string. The usage line is tested apart, by handing commandHelp a real QCommandLineParser and
// looking at how the help begins.
class TestHelpText : public QObject {
    Q_OBJECT
private slots:
    void paragraphsWrapWithinTheLine_data();
    void paragraphsWrapWithinTheLine();
    void blocksAreSeparatedAsHelp2manReadsThem();
    void anItemsTextsStandInOneColumn();
    void aWideTermPutsItsTextOnTheLineBelow();
    void theUsageLineNamesTheCommand_data();
    void theUsageLineNamesTheCommand();
};

void TestHelpText::paragraphsWrapWithinTheLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("a short paragraph stays on its line")
        << "Carga un maestro." << QStringList { "Carga un maestro." };
    const QString word = QStringLiteral("palabra");
    QStringList words;
    for (int i = 0; i < 12; ++i)
        words << word;
    // Ten words and their spaces take 79 columns; the eleventh goes below.
    QTest::newRow("a long paragraph breaks at the last space within 79 columns") << words.join(
        u' ') << QStringList { words.mid(0, 10).join(u' '), words.mid(10).join(u' ') };
    // Nine words take 71 columns, and a space and the tenth would end exactly at 79. A break at
    // the non-breaking space would therefore fit, but the joined pair needs 87 and must go below
    // whole.
    QTest::newRow("a non-breaking space keeps its words together")
        << QString(words.mid(0, 9).join(u' ') + u' ' + word + QChar::Nbsp + word)
        << QStringList { words.mid(0, 9).join(u' '), word + QChar::Nbsp + word };
    // At 100 characters no break can make the word fit, so its line may exceed 79 columns; the
    // word is neither cut nor joined to its neighbours.
    const QString longWord(100, u'x');
    QTest::newRow("a word longer than the line stands alone")
        << QString(QStringLiteral("uno ") + longWord + QStringLiteral(" dos"))
        << QStringList { QStringLiteral("uno"), longWord, QStringLiteral("dos") };
}

void TestHelpText::paragraphsWrapWithinTheLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(HelpDescription().paragraph(text).text().split(u'\n'), lines);
}

void TestHelpText::blocksAreSeparatedAsHelp2manReadsThem()
{
    // Both terms have five letters, so the texts start at column 2 + 5 + 2 = 9. The paragraph
    // after the list also pins the blank line that closes a list.
    const QString text = HelpDescription()
                             .paragraph(QStringLiteral("Primero."))
                             .paragraph(QStringLiteral("Las clases:"))
                             .item(QStringLiteral("Error"), QStringLiteral("uno."))
                             .item(QStringLiteral("Aviso"), QStringLiteral("otro."))
                             .paragraph(QStringLiteral("Último."))
                             .text();
    // A blank line between paragraphs, none between a list and the line that leads into it; Qt
    // ends the description's last line.
    QCOMPARE(
        text, QStringLiteral("Primero.\n\nLas clases:\n  Error  uno.\n  Aviso  otro.\n\nÚltimo."));
}

void TestHelpText::anItemsTextsStandInOneColumn()
{
    // These 90 characters do not fit in the 62 columns left beside the term (79 - 17), so the text
    // needs exactly one continuation line.
    const QString longText = QStringLiteral("empresa* (código), nombre* (texto de 80), nit* "
                                            "(número), sigla* (texto de 10), y algo más.");
    const QStringList lines = HelpDescription()
                                  .item(QStringLiteral("cuentas"), QStringLiteral("cuenta*."))
                                  .item(QStringLiteral("beneficiarios"), longText)
                                  .text()
                                  .split(u'\n');
    // The widest term, its indent and two blanks: the column of every text and its
    // continuations, as help2man takes a tagged paragraph's.
    const qsizetype column = 2 + QStringLiteral("beneficiarios").size() + 2;
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("  cuentas").leftJustified(column) + "cuenta*.");
    QVERIFY(lines.at(1).startsWith(QStringLiteral("  beneficiarios  empresa*")));
    QVERIFY(lines.at(2).startsWith(QString(column, u' ')));
    QVERIFY(!lines.at(2).at(column).isSpace());
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 79, qPrintable(line));
    // Joining the two pieces with one space must give back the text, so the break replaced a
    // single space and lost nothing.
    QCOMPARE((lines.at(1).mid(column) + u' ' + lines.at(2).mid(column)), longText);
}

void TestHelpText::aWideTermPutsItsTextOnTheLineBelow()
{
    // The term has 42 characters and would push the column to 46 by the widest-term rule. The
    // column stops at 30 instead, also for the short term, which alone would need only 9.
    const QString term = QStringLiteral("un término demasiado ancho para la columna");
    const QStringList lines = HelpDescription()
                                  .item(QStringLiteral("corto"), QStringLiteral("texto."))
                                  .item(term, QStringLiteral("su texto."))
                                  .text()
                                  .split(u'\n');
    QCOMPARE(lines,
        (QStringList { QStringLiteral("  corto").leftJustified(30) + "texto.", "  " + term,
            QString(30, u' ') + "su texto." }));
}

void TestHelpText::theUsageLineNamesTheCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage");
    // An empty command stands for the program itself, so nothing comes between its name and the
    // options.
    QTest::newRow("the shell") << QString() << "Usage: vardel [options] FILE\n";
    QTest::newRow("a subcommand") << "load"
                                  << "Usage: vardel load [options] FILE\n";
}

void TestHelpText::theUsageLineNamesTheCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, usage);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A file."));
    // The test's own application names the program by its own path.
    const QString help = commandHelp(parser, command);
    QVERIFY2(help.startsWith(usage), qPrintable(help));
    // The first argument is the path this test was started with; finding it in the help would mean
    // that Qt's own program name had leaked through.
    QVERIFY(!help.contains(QCoreApplication::arguments().constFirst()));
}

QTEST_GUILESS_MAIN(TestHelpText)
#include "tst_helptext.moc"
