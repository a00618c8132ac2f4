/*
 * Runs CodePage::converted over a table of texts and checks two things for each: the exact result,
 * and that firstNonWindows1252 then finds nothing left to report. QTest calls the _data function
 * first and runs the test once per row.
 */
#include "CodePage.h"

#include <QTest>

// Text from outside the code page, as it is converted for display: composed, then '?' for what
// the code page still lacks, one per character.
class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void convertsTextFromOutside_data();
    void convertsTextFromOutside();
};

void TestCodePage::convertsTextFromOutside_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Spanish letters and the euro sign stay as they are")
        << QStringLiteral("AÑO € “Ñandú”") << QStringLiteral("AÑO € “Ñandú”");
    QTest::newRow("a letter and its combining accent become the one letter")
        << QStringLiteral("ADMINISTRACIO\u0301N") << QStringLiteral("ADMINISTRACIÓN");
    QTest::newRow("a letter the code page lacks becomes a question mark")
        << QStringLiteral("BAŞKENT") << QStringLiteral("BA?KENT");
    // S and U+0327 compose to U+015E, which the code page lacks, so two characters come in and one
    // question mark goes out, not "S?".
    QTest::newRow("a combining mark no letter of the code page takes becomes a question mark")
        << QStringLiteral("S\u0327ANTA") << QStringLiteral("?ANTA");
    QTest::newRow("a character outside the basic plane becomes one question mark")
        << QStringLiteral("CAJA 😀 MENOR") << QStringLiteral("CAJA ? MENOR");
    QTest::newRow("a lone surrogate becomes a question mark")
        << QString(QChar(0xD800)) + QStringLiteral("X") << QStringLiteral("?X");
    QTest::newRow("nothing stays nothing") << QString() << QString();
}

void TestCodePage::convertsTextFromOutside()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString result = CodePage::converted(text);
    QCOMPARE(result, expected);
    // Here -1 stands for no offending character.
    QCOMPARE(CodePage::firstNonWindows1252(result), qsizetype(-1));
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
