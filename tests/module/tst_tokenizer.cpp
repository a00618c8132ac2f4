/*
 * Checks how a parameter string is cut into items and how the item beginning with AND is picked
 * out. The table rows go straight to tokenizeParams, which returns its result and needs no setup.
 * The last test runs TokenizarParametros instead, which reads gStParHpv and writes both that text
 * and gSlParams, so it has to set those globals before each call.
 */
#include "ParamTokenizer.h"
#include "Ugnnorma.h"

#include <QTest>

class TestTokenizer : public QObject {
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    void textPastSixteenBitPositionsIsTokenizedWhole();
    void runReplacesTheListAndRewritesTheText();
};

void TestTokenizer::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("andItem");

    QTest::newRow("three words give three items and no AND item")
        << "uno dos tres" << QStringList { "uno", "dos", "tres" } << "";
    QTest::newRow("several blanks between words and trailing blanks count as one separator")
        << "uno    dos   " << QStringList { "uno", "dos" } << "";
    QTest::newRow("a single token without blanks gives one item")
        << "solo" << QStringList { "solo" } << "";
    QTest::newRow("a quoted stretch with blanks is one trimmed item between its neighbours")
        << "antes \"  con blancos dentro \" despues"
        << QStringList { "antes", "con blancos dentro", "despues" } << "";
    QTest::newRow("a quoted AND item is kept as typed in the list and in the text")
        << "x \"and cod_empr = 1\" y" << QStringList { "x", "and cod_empr = 1", "y" }
        << "and cod_empr = 1";
    QTest::newRow("an item beginning with And in mixed case qualifies")
        << "\"And a = 1\" z" << QStringList { "And a = 1", "z" } << "And a = 1";
    QTest::newRow("of two AND items the later one wins")
        << "\"AND a = 1\" \"AND b = 2\"" << QStringList { "AND a = 1", "AND b = 2" } << "AND b = 2";
    // Only the first three letters are compared, with no word boundary needed after them.
    QTest::newRow("ANDES begins with AND and is taken")
        << "x ANDES y" << QStringList { "x", "ANDES", "y" } << "ANDES";
    QTest::newRow("AN alone does not begin with AND") << "AN" << QStringList { "AN" } << "";
    QTest::newRow("tabs belong to the token, only the blank separates")
        << "a\tb c" << QStringList { "a\tb", "c" } << "";
    // The tabs stay in the token until the blank ends it and are then trimmed from its end,
    // whereas the tab inside "a\tb" above is kept.
    QTest::newRow("control characters at a token's end are trimmed from the item")
        << "ab\t\t cd\r\n"
        << QStringList { "ab", "cd" } << "";
    QTest::newRow("items keep their case and duplicates")
        << "Uno uno Uno" << QStringList { "Uno", "uno", "Uno" } << "";
    // Quotes make an item even when nothing is between them, while a stretch of blanks makes none.
    QTest::newRow("empty quotes give an empty item")
        << "a \"\" b" << QStringList { "a", "", "b" } << "";
    QTest::newRow("leading blanks give no empty first item")
        << "   uno dos" << QStringList { "uno", "dos" } << "";
    // The tab forms a token that trims to nothing, and such a token at the start is dropped.
    QTest::newRow("leading control characters give no empty first item")
        << "\t uno" << QStringList { "uno" } << "";
    // The opening quote ends "ab", the closing one ends "c d", and "ef" follows as a plain token,
    // all without blanks between them.
    QTest::newRow("a quote inside a token ends it and opens a quoted token")
        << "ab\"c d\"ef" << QStringList { "ab", "c d", "ef" } << "";
    QTest::newRow("an unclosed quote takes the rest of the text")
        << "x \"AND a = 1 b" << QStringList { "x", "AND a = 1 b" } << "AND a = 1 b";
    QTest::newRow("a lone quote at the end gives an empty item")
        << "x \"" << QStringList { "x", "" } << "";
    QTest::newRow("a closing quote directly followed by a token splits there")
        << "\"a b\"c" << QStringList { "a b", "c" } << "";
    QTest::newRow("blanks only give no item") << "    " << QStringList {} << "";
}

void TestTokenizer::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(QString, andItem);
    const ParamTokens tokens = tokenizeParams(text);
    QCOMPARE(tokens.items, items);
    QCOMPARE(tokens.andItem, andItem);
}

void TestTokenizer::textPastSixteenBitPositionsIsTokenizedWhole()
{
    // 40,000 characters: positions past 32,767 are handled like any other.
    QString text = QString(39'000, u'x') + QStringLiteral(" mid \"AND tail\"");
    // The text is 39,000 + 15 = 39,015 characters so far, so 980 blanks and the five of " last"
    // bring it to 40,000. The last word then lies wholly past 32,767.
    text += QString(40'000 - text.size() - 5, u' ') + QStringLiteral(" last");
    QCOMPARE(text.size(), 40'000);
    const ParamTokens tokens = tokenizeParams(text);
    QCOMPARE(tokens.items.size(), 4);
    QCOMPARE(tokens.items[0].size(), 39'000);
    QCOMPARE(tokens.items.mid(1), (QStringList { "mid", "AND tail", "last" }));
    QCOMPARE(tokens.andItem, QStringLiteral("AND tail"));
}

void TestTokenizer::runReplacesTheListAndRewritesTheText()
{
    gSlParams = QStringList { "left", "over" };
    gStParHpv = QStringLiteral("p1 \"and x = 1\"");
    TokenizarParametros();
    QCOMPARE(gSlParams, (QStringList { "p1", "and x = 1" }));
    QCOMPARE(gStParHpv, QStringLiteral("and x = 1"));

    // The second run starts from the results of the first, so it shows that the old items are
    // replaced and that the text is emptied when no item begins with AND.
    gStParHpv = QStringLiteral("only words");
    TokenizarParametros();
    QCOMPARE(gSlParams, (QStringList { "only", "words" }));
    QCOMPARE(gStParHpv, QString());
}

// No application object is created, as these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestTokenizer)
#include "tst_tokenizer.moc"
