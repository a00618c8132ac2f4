#include "Conversions.h"
#include "Exceptions.h"
#include "TextFunctions.h"

#include <QTest>

class TestConversions : public QObject {
    Q_OBJECT
private slots:
    void acceptedIntegers_data();
    void acceptedIntegers();
    void refusedTexts_data();
    void refusedTexts();
    void errorNamesTheText();
    void errorCutsALongText();
    void cutForMessageKeepsAReadableStart_data();
    void cutForMessageKeepsAReadableStart();
    void cutPathForMessageKeepsARealPathWhole_data();
    void cutPathForMessageKeepsARealPathWhole();
    void trimRemovesBlanksAndControlsOnly_data();
    void trimRemovesBlanksAndControlsOnly();
    void upperCaseTouchesAsciiLettersOnly();
    void spanishNumbersGroupThreesFromTheRight_data();
    void spanishNumbersGroupThreesFromTheRight();
    void onOneLineShowsEachLineBreakOnce_data();
    void onOneLineShowsEachLineBreakOnce();
};

void TestConversions::acceptedIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain decimal") << "800" << 800;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("plus sign") << "+15" << 15;
    QTest::newRow("minus sign") << "-15" << -15;
    QTest::newRow("largest value") << "2147483647" << 2147483647;
    // The literal 2147483648 does not fit an int and negating it would not give an int either, so
    // the smallest value is reached by subtraction.
    QTest::newRow("smallest value") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("dollar hexadecimal") << "$FF" << 255;
    QTest::newRow("lower-case 0x hexadecimal") << "0x1f" << 31;
    QTest::newRow("upper-case 0X hexadecimal") << "0X1F" << 31;
    // The sign comes before the prefix: $10 is 16, and the minus makes it -16.
    QTest::newRow("negative hexadecimal") << "-$10" << -16;
    QTest::newRow("largest hexadecimal") << "$7FFFFFFF" << 2147483647;
}

void TestConversions::acceptedIntegers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(StrToInt(text), value);
    QCOMPARE(TryStrToInt(text), std::optional<int>(value));
}

void TestConversions::refusedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("digits followed by a letter") << "12a";
    QTest::newRow("empty text") << "";
    QTest::newRow("sign alone") << "-";
    QTest::newRow("two signs") << "--1";
    QTest::newRow("hexadecimal prefix alone") << "$";
    QTest::newRow("0x alone") << "0x";
    QTest::newRow("leading blank") << " 1";
    QTest::newRow("trailing blank") << "1 ";
    QTest::newRow("decimal point") << "1.5";
    QTest::newRow("one past the largest value") << "2147483648";
    QTest::newRow("one below the smallest value") << "-2147483649";
    // $80000000 is 2147483648, one more than an int holds. It must be refused, not wrapped round
    // to the negative number that has the same bits.
    QTest::newRow("hexadecimal past the signed range") << "$80000000";
    QTest::newRow("far too many digits") << "99999999999999999999999";
    // Unicode classes these as decimal digits, so a check made with QChar::isDigit would let them
    // in. Only 0 to 9 may count.
    QTest::newRow("non-ASCII digits") << QStringLiteral("١٢");
    QTest::newRow("hexadecimal digit in a decimal number") << "1F";
}

void TestConversions::refusedTexts()
{
    QFETCH(QString, text);
    // The same text must give an empty optional here and an EConvertError below; callers may pick
    // either form and get the same verdict.
    QCOMPARE(TryStrToInt(text), std::nullopt);
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(text));
}

void TestConversions::errorNamesTheText()
{
    try {
        StrToInt(QStringLiteral("12a"));
        // Reached only when StrToInt returns. Without it a conversion that wrongly succeeds would
        // leave the try block and pass, as the comparison sits in the handler.
        QFAIL("no error raised");
    } catch (const EConvertError &error) {
        QCOMPARE(error.message(), QStringLiteral("'12a' is not a valid integer value"));
    }
}

void TestConversions::errorCutsALongText()
{
    // A text of 1,048,576 digits fails as too large for an int, and the message may quote only its
    // first 60 characters followed by the ellipsis.
    const QString megabyte(1024 * 1024, u'9');
    try {
        StrToInt(megabyte);
        QFAIL("no error raised");
    } catch (const EConvertError &error) {
        QCOMPARE(error.message(),
            QStringLiteral("'%1…' is not a valid integer value").arg(megabyte.left(60)));
    }
}

void TestConversions::cutForMessageKeepsAReadableStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("cut");
    const QString sixty(60, u'a');
    QTest::newRow("an empty text stays empty") << QString() << 60 << QString();
    QTest::newRow("a short text comes back whole") << "800px" << 60 << "800px";
    QTest::newRow("a text of exactly the length comes back whole") << sixty << 60 << sixty;
    QTest::newRow("one character more is cut and marked") << sixty + u'b' << 60 << sixty + u'…';
    QTest::newRow("a megabyte keeps its first characters")
        << QString(1024 * 1024, u'x') << 60 << QString(60, u'x') + u'…';
    // The character U+1F600 takes two UTF-16 units. After 59 letters its first unit would be
    // number 60 and its second number 61, so a plain cut at 60 would leave half a character. The
    // cut moves back to 59 and the mark follows.
    QTest::newRow("a character pair at the cut is left out whole")
        << QString(59, u'a') + QStringLiteral("\U0001F600tail") << 60 << QString(59, u'a') + u'…';
    // Here 58 letters and the two units make exactly 60, so the pair stays and only "tail" goes.
    QTest::newRow("a character pair before the cut is kept")
        << QString(58, u'a') + QStringLiteral("\U0001F600tail") << 60
        << QString(58, u'a') + QStringLiteral("\U0001F600…");
    QTest::newRow("another length") << "ochocientos" << 4 << "ocho…";
}

void TestConversions::cutForMessageKeepsAReadableStart()
{
    QFETCH(QString, text);
    QFETCH(int, maximum);
    QFETCH(QString, cut);
    QCOMPARE(cutForMessage(text, maximum), cut);
}

void TestConversions::cutPathForMessageKeepsARealPathWhole_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cut");
    // 12 characters of start, twelve names of 12 with 11 slashes between them (155) and 12
    // characters of file name make 179: far over the 60 used for other texts, but under the 200
    // that paths are allowed.
    const QString deep = QStringLiteral("/srv/nomina/")
        + QStringList(12, QStringLiteral("contabilidad")).join(u'/')
        + QStringLiteral("/listado.pdf");
    QTest::newRow("a deep real path comes back whole") << deep << deep;
    QTest::newRow("a path of 200 characters comes back whole")
        << QString(200, u'p') << QString(200, u'p');
    QTest::newRow("a path of 201 characters is cut at 200")
        << QString(201, u'p') << QString(200, u'p') + u'…';
    // The five characters of "/tmp/" count towards the 200, which leaves 195 of the x.
    QTest::newRow("a megabyte path keeps its start") << QStringLiteral("/tmp/")
            + QString(1024 * 1024, u'x') << QStringLiteral("/tmp/") + QString(195, u'x') + u'…';
}

void TestConversions::cutPathForMessageKeepsARealPathWhole()
{
    QFETCH(QString, path);
    QFETCH(QString, cut);
    QCOMPARE(cutPathForMessage(path), cut);
}

void TestConversions::trimRemovesBlanksAndControlsOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("blanks both sides") << "  a b  "
                                       << "a b";
    QTest::newRow("tabs, returns and other controls") << "\t\r\n\x01x\x1f"
                                                      << "x";
    QTest::newRow("only blanks") << "   "
                                 << "";
    // QString::trimmed() would remove the no-break space, because QChar::isSpace() accepts it.
    // Trim must not be replaced by it.
    QTest::newRow("no-break space is kept")
        << QStringLiteral("\u00a0x\u00a0") << QStringLiteral("\u00a0x\u00a0");
    // The length is given because a null unit ends an ordinary string literal: without the 3 the
    // view would be empty and the row would test nothing.
    QTest::newRow("null units are trimmed") << QStringView(u"\0a\0", 3).toString() << "a";
}

void TestConversions::trimRemovesBlanksAndControlsOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(Trim(text), trimmed);
}

void TestConversions::upperCaseTouchesAsciiLettersOnly()
{
    // The accented letters stay in lower case, where QString::toUpper() would give Ñ and Ú.
    QCOMPARE(UpperCaseAscii(u"and Andes ñú 1z"), QStringLiteral("AND ANDES ñú 1Z"));
}

void TestConversions::spanishNumbersGroupThreesFromTheRight_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("three figures stay together") << qint64(999) << "999";
    QTest::newRow("four figures are grouped") << qint64(1234) << "1.234";
    QTest::newRow("five figures are grouped") << qint64(12345) << "12.345";
    QTest::newRow("six figures make two groups") << qint64(268435456) << "268.435.456";
    QTest::newRow("ten figures leave one in front") << qint64(1073741824) << "1.073.741.824";
    QTest::newRow("a negative number keeps its sign in front")
        << qint64(-1073741824) << "-1.073.741.824";
    QTest::newRow("the smallest number is grouped whole")
        << std::numeric_limits<qint64>::min() << "-9.223.372.036.854.775.808";
    QTest::newRow("zero") << qint64(0) << "0";
}

void TestConversions::spanishNumbersGroupThreesFromTheRight()
{
    QFETCH(qint64, number);
    QFETCH(QString, text);
    QCOMPARE(spanishNumber(number), text);
}

void TestConversions::onOneLineShowsEachLineBreakOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("a line feed") << "uno\ndos"
                                 << "uno⏎dos";
    QTest::newRow("a carriage return and line feed are one break") << "uno\r\ndos"
                                                                   << "uno⏎dos";
    QTest::newRow("a carriage return alone") << "uno\rdos"
                                             << "uno⏎dos";
    QTest::newRow("a line feed then a carriage return are two") << "uno\n\rdos"
                                                                << "uno⏎⏎dos";
    QTest::newRow("text without breaks stays") << "uno dos"
                                               << "uno dos";
}

void TestConversions::onOneLineShowsEachLineBreakOnce()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(onOneLine(text), line);
}

QTEST_APPLESS_MAIN(TestConversions)
#include "tst_conversions.moc"
