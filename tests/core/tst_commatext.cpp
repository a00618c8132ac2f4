/*
 * Checks the comma text format from both sides: how one line of text falls apart into entries, and
 * how a list of entries is written as one line. Each test runs once for every row of the slot with
 * the same name plus _data, and fetches the columns that slot declares. The last test joins a list
 * and splits the result again, so a change to the quoting in one function that the other does not
 * follow shows up as a list that comes back different.
 */
#include "CommaText.h"

#include <QTest>

class TestCommaText : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void join_data();
    void join();
    void joinedTextSplitsBack_data();
    void joinedTextSplitsBack();
};

void TestCommaText::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("commas separate") << "a,b,c" << QStringList { "a", "b", "c" };
    QTest::newRow("blanks separate too") << "a b  c" << QStringList { "a", "b", "c" };
    QTest::newRow("blanks around commas are skipped") << " a , b " << QStringList { "a", "b" };
    QTest::newRow("control characters separate like blanks")
        << "a\tb\nc" << QStringList { "a", "b", "c" };
    QTest::newRow("a quoted entry holds commas and blanks")
        << "x,\"CAS_CONT, cod_empr\",y" << QStringList { "x", "CAS_CONT, cod_empr", "y" };
    QTest::newRow("a doubled quote stands for one")
        << "\"say \"\"hi\"\"\"" << QStringList { "say \"hi\"" };
    QTest::newRow("two commas give an empty entry") << "a,,b" << QStringList { "a", "", "b" };
    // The end of the text straight after the comma counts as one more, empty, entry. With a blank
    // between the comma and the end, as in the next row, that entry is not there.
    QTest::newRow("a comma at the end gives an empty entry") << "a," << QStringList { "a", "" };
    QTest::newRow("a comma then blanks at the end gives none") << "a, " << QStringList { "a" };
    QTest::newRow("empty quotes give an empty entry") << "\"\"" << QStringList { "" };
    QTest::newRow("an unclosed quote runs to the end") << "a,\"b c" << QStringList { "a", "b c" };
    QTest::newRow("text after a closing quote is the next entry")
        << "\"ab\"cd" << QStringList { "ab", "cd" };
    QTest::newRow("empty text gives no entry") << "" << QStringList {};
    QTest::newRow("blanks only give no entry") << "   " << QStringList {};
}

void TestCommaText::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(splitCommaText(text), entries);
}

void TestCommaText::join_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain entries are not quoted") << QStringList { "a", "b" } << "a,b";
    QTest::newRow("an entry with a blank is quoted") << QStringList { "a b", "c" } << "\"a b\",c";
    QTest::newRow("an entry with a comma is quoted") << QStringList { "a,b" } << "\"a,b\"";
    QTest::newRow("quotes are doubled inside quotes")
        << QStringList { "say \"hi\"" } << "\"say \"\"hi\"\"\"";
    QTest::newRow("a tab makes quotes") << QStringList { "a\tb" } << "\"a\tb\"";
    // A lone empty entry needs its quotes: written as nothing it would look the same as an empty
    // list, and splitting that gives no entry at all.
    QTest::newRow("one empty entry is written as empty quotes") << QStringList { "" } << "\"\"";
    QTest::newRow("an empty entry among others is left empty")
        << QStringList { "a", "", "b" } << "a,,b";
    QTest::newRow("an empty list gives an empty text") << QStringList {} << "";
}

void TestCommaText::join()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QCOMPARE(joinCommaText(entries), text);
}

void TestCommaText::joinedTextSplitsBack_data()
{
    QTest::addColumn<QStringList>("entries");
    // Each of these but "plain" depends on quoting: bare, "uno dos" and "a,b" would come back as
    // two entries each, and " lead" would lose its blank.
    QTest::newRow("blanks, commas and quotes")
        << QStringList { "uno dos", "a,b", "\"q\"", "plain", " lead" };
    QTest::newRow("one empty entry") << QStringList { "" };
    QTest::newRow("accented entries") << QStringList { "Nómina", "Relación Cuentas" };
}

void TestCommaText::joinedTextSplitsBack()
{
    QFETCH(QStringList, entries);
    QCOMPARE(splitCommaText(joinCommaText(entries)), entries);
}

QTEST_APPLESS_MAIN(TestCommaText)
#include "tst_commatext.moc"
