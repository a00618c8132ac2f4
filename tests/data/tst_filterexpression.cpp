/*
 * Checks filters written as text against single rows of values. FilterExpression::parse reads the
 * text, bind then ties its field names to columns through the resolver below, and matches judges
 * one row, so the calls go in that order. Faults in the wording can show up in parse, while an
 * unknown field or a literal of the wrong type needs the column information that only bind
 * receives. The tables of refused expressions therefore run both calls inside one try block and
 * look at the text of the EDatabaseError.
 */
#include "Exceptions.h"
#include "FilterExpression.h"

#include <QTest>

// Columns of the rows below: 0 tip_conc (fixed text), 1 cod_conc (number), 2 nom_conc (text),
// 3 act_hora (date-time).
namespace {

// Lower-cases the name first, so TIP_CONC and tip_conc reach the same column. The first member is
// the position in the list that row() builds, so the two must change together. The flag is true
// for tip_conc alone, the column whose trailing blanks are ignored in a comparison. An unlisted
// name gives nullopt, which is how cod_xxx comes to be refused.
std::optional<FilterColumn> resolve(const QString &name)
{
    const QString lower = name.toLower();
    if (lower == u"tip_conc")
        return FilterColumn { 0, FilterColumnType::Text, true };
    if (lower == u"cod_conc")
        return FilterColumn { 1, FilterColumnType::Number, false };
    if (lower == u"nom_conc")
        return FilterColumn { 2, FilterColumnType::Text, false };
    if (lower == u"act_hora")
        return FilterColumn { 3, FilterColumnType::DateTime, false };
    return std::nullopt;
}

// Lays the values out in the order of the indexes in resolve(). The time defaults to a null
// variant, so rows that test nothing about dates can leave it out.
QVariantList row(const QVariant &type, const QVariant &code, const QVariant &name,
    const QVariant &time = QVariant())
{
    return { type, code, name, time };
}

} // namespace

// Qt Test runs each private slot as a test and fills its table from the slot of the same name
// ending in _data, so a pair has to be renamed together.
class TestFilterExpression : public QObject {
    Q_OBJECT
private slots:
    void matchesRows_data();
    void matchesRows();
    void refusesBadExpressions_data();
    void refusesBadExpressions();
    void aLongExpressionIsQuotedCut_data();
    void aValueHoldingPlaceholdersIsQuotedAsWritten_data();
    void aValueHoldingPlaceholdersIsQuotedAsWritten();
    void aLongExpressionIsQuotedCut();
    void emptyExpressionAcceptsEveryRow();
    void listsFieldNamesOnce();
    void survivesDeepNestingAndLongChains();
};

void TestFilterExpression::matchesRows_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("expected");

    const QVariantList salary = row("C", 5, "SALARIO");
    QTest::newRow("equal text matches") << "tip_conc = 'C'" << salary << true;
    QTest::newRow("equal text differs") << "tip_conc = 'A'" << salary << false;
    QTest::newRow("field names ignore case") << "TIP_CONC = 'C'" << salary << true;
    QTest::newRow("keywords ignore case") << "tip_conc = 'C' and cod_conc = 5" << salary << true;
    // The stored 'C' followed by three blanks equals the literal 'C' because resolve() marks this
    // column as fixed text.
    QTest::newRow("fixed text ignores trailing blanks")
        << "tip_conc = 'C'" << row("C   ", 5, "X") << true;
    // Only field names and keywords ignore case; the compared values do not.
    QTest::newRow("text compares with case") << "nom_conc = 'salario'" << salary << false;
    QTest::newRow("numbers compare as numbers") << "cod_conc > 0" << salary << true;
    // This row and the next show that the column's type picks the comparison: 10 is above 9 as a
    // number, but '10' sorts before '9' as text because '1' comes before '9'.
    QTest::newRow("10 is more than 9 as a number") << "cod_conc > 9" << row("C", 10, "X") << true;
    QTest::newRow("'10' is less than '9' as text") << "nom_conc < '9'" << row("C", 1, "10") << true;
    QTest::newRow("number stored as text compares as number")
        << "cod_conc >= 5" << row("C", "5", "X") << true;
    QTest::newRow("decimal literal") << "cod_conc < 5.5" << salary << true;
    QTest::newRow("negative literal") << "cod_conc > -1" << row("C", 0, "X") << true;
    QTest::newRow("not equal") << "cod_conc <> 5" << salary << false;
    QTest::newRow("less or equal on the bound") << "cod_conc <= 5" << salary << true;
    QTest::newRow("greater or equal below the bound") << "cod_conc >= 6" << salary << false;
    // Moving the field to the left must also turn the operator round: 0 < cod_conc becomes
    // cod_conc > 0, true for 5. Swapping the sides alone would give cod_conc < 0, which is false.
    QTest::newRow("value on the left side is mirrored") << "0 < cod_conc" << salary << true;
    QTest::newRow("doubled quote is one quote")
        << "nom_conc = 'O''BRIEN'" << row("C", 1, "O'BRIEN") << true;
    QTest::newRow("OR takes either side") << "tip_conc = 'A' or tip_conc = 'C'" << salary << true;
    // Grouped as 'C' or ('A' and 99), this is true through its first term. Grouping from the left
    // would end in "and cod_conc = 99" and give false, which is what the parenthesised row after
    // it expects.
    QTest::newRow("AND binds tighter than OR")
        << "tip_conc = 'C' or tip_conc = 'A' and cod_conc = 99" << salary << true;
    QTest::newRow("parentheses regroup")
        << "(tip_conc = 'C' or tip_conc = 'A') and cod_conc = 99" << salary << false;
    QTest::newRow("NOT negates") << "not tip_conc = 'A'" << salary << true;
    QTest::newRow("NOT of a parenthesis")
        << "NOT (cod_conc > 0 AND tip_conc = 'C')" << salary << false;
    QTest::newRow("IS NULL on a null value")
        << "nom_conc is null" << row("C", 1, QVariant()) << true;
    QTest::newRow("IS NULL on an empty text")
        << "nom_conc IS NULL" << row("C", 1, QString()) << true;
    QTest::newRow("IS NOT NULL on a value") << "nom_conc IS NOT NULL" << salary << true;
    QTest::newRow("a comparison with null is false")
        << "cod_conc > 0" << row("C", QVariant(), "X") << false;
    // A comparison with null yields plain false, which NOT turns into true. SQL would keep it
    // unknown and leave the row out, so a filter here can accept rows that the same WHERE clause
    // would drop.
    QTest::newRow("NOT of a comparison with null is true")
        << "not cod_conc > 0" << row("C", QVariant(), "X") << true;
    QTest::newRow("bracketed field name") << "[cod_conc] = 5" << salary << true;
    QTest::newRow("date literal") << "act_hora >= '01/02/2024'"
                                  << row("C", 1, "X", QDateTime(QDate(2024, 2, 1), QTime(8, 0)))
                                  << true;
    // The literal without a time stands for the start of its day, so 08:00 on that same day is not
    // before it.
    QTest::newRow("ISO date literal")
        << "act_hora < '2024-02-01'" << row("C", 1, "X", QDateTime(QDate(2024, 2, 1), QTime(8, 0)))
        << false;
    QTest::newRow("number literal against text compares its text")
        << "nom_conc = 12" << row("C", 1, "12") << true;
}

void TestFilterExpression::matchesRows()
{
    QFETCH(QString, expression);
    QFETCH(QVariantList, values);
    QFETCH(bool, expected);

    FilterExpression filter = FilterExpression::parse(expression);
    filter.bind(resolve);
    QCOMPARE(filter.matches(values), expected);
}

// All the rows share one resolver. The unknown field and the two literals of the wrong type are
// well formed and can be refused only once bind knows the columns.
void TestFilterExpression::refusesBadExpressions_data()
{
    QTest::addColumn<QString>("expression");

    QTest::newRow("unclosed quote") << "tip_conc = 'C";
    QTest::newRow("missing value") << "tip_conc =";
    QTest::newRow("missing operator") << "tip_conc 'C'";
    QTest::newRow("unbalanced parenthesis") << "(tip_conc = 'C'";
    QTest::newRow("stray closing parenthesis") << "tip_conc = 'C')";
    // A comparison takes one field and one value, so two values are refused even though the result
    // would be constant; the next row covers two fields.
    QTest::newRow("two values") << "1 = 1";
    QTest::newRow("two fields") << "cod_conc = nom_conc";
    QTest::newRow("dangling AND") << "tip_conc = 'C' and";
    QTest::newRow("unknown character") << "tip_conc == 'C'";
    QTest::newRow("IS without NULL") << "nom_conc is 5";
    QTest::newRow("malformed number") << "cod_conc = 12abc";
    QTest::newRow("unknown field") << "cod_xxx = 1";
    QTest::newRow("text that is no number for a number field") << "cod_conc = 'abc'";
    QTest::newRow("text that is no date for a date field") << "act_hora = 'yesterday'";
    QTest::newRow("unclosed bracket") << "[cod_conc = 1";
}

void TestFilterExpression::refusesBadExpressions()
{
    QFETCH(QString, expression);
    try {
        FilterExpression filter = FilterExpression::parse(expression);
        filter.bind(resolve);
        // QFAIL records the failure and returns, so an accepted expression never gets as far as
        // the catch block.
        QFAIL("the expression was accepted");
    } catch (const EDatabaseError &error) {
        QVERIFY2(error.message().contains(u'"' + expression + u'"'), qPrintable(error.message()));
    }
}

void TestFilterExpression::aLongExpressionIsQuotedCut_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("named");
    const QString megabyte(1024 * 1024, u'x');
    // Long text is quoted as its first 60 characters and an ellipsis.
    const QString quoted = QString(60, u'x') + u'…';
    // The opening quote takes one of the 60 characters, which leaves 59 for the letters.
    QTest::newRow("a megabyte of quoted text left open")
        << QStringLiteral("'") + megabyte
        << QStringLiteral("\"'%1\": quoted text opened at position 1")
               .arg(megabyte.left(59) + u'…');
    // Positions count from 1: "cod_conc " fills 1 to 9, so the long word starts at 10.
    QTest::newRow("a megabyte word where a comparison belongs") << QStringLiteral("cod_conc ")
            + megabyte << QStringLiteral("instead of \"%1\" at position 10").arg(quoted);
    QTest::newRow("a megabyte field name the rows do not have")
        << megabyte + QStringLiteral(" = 1") << QStringLiteral("names no field '%1'").arg(quoted);
    QTest::newRow("a megabyte text for a number field")
        << QStringLiteral("cod_conc = '%1'").arg(megabyte)
        << QStringLiteral("'%1' is not a number").arg(quoted);
    QTest::newRow("a megabyte text for a date field")
        << QStringLiteral("act_hora = '%1'").arg(megabyte)
        << QStringLiteral("'%1' is not a date and time").arg(quoted);
}

void TestFilterExpression::aLongExpressionIsQuotedCut()
{
    QFETCH(QString, expression);
    QFETCH(QString, named);
    try {
        FilterExpression filter = FilterExpression::parse(expression);
        filter.bind(resolve);
        QFAIL("the expression was accepted");
    } catch (const EDatabaseError &error) {
        const QString message = error.message();
        // The whole expression is cut by the same rule as the part at fault, so both quotations
        // are checked. Failure output is cut to 400 characters as well, or it would print the
        // megabyte.
        QVERIFY2(
            message.contains(u'"' + expression.left(60) + u'…'), qPrintable(message.left(400)));
        QVERIFY2(message.contains(named), qPrintable(message.left(400)));
        // The size limit catches an uncut copy anywhere in the message, which the two searches
        // above would miss.
        QVERIFY2(message.size() < 400, qPrintable(QString::number(message.size())));
    }
}

// QString::arg also replaces markers found in text that an earlier arg call inserted. A message
// built by chained calls would thus change a user's value that contains %1 or %2, and these rows
// demand it back as written.
void TestFilterExpression::aValueHoldingPlaceholdersIsQuotedAsWritten_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("named");
    // '50%1' with its quotes takes positions 1 to 6 and the blank is 7, so 'x' starts at 8.
    QTest::newRow("a value holding %1 where a field belongs")
        << "'50%1' 'x'"
        << "after '50%1' at position 1 instead of 'x' at position 8";
    QTest::newRow("a value holding %2 where a field belongs")
        << "'%2' 'x'"
        << "after '%2' at position 1 instead of 'x' at position 6";
    QTest::newRow("a comparison of two values holding %1 and %2") << "'a%1' = 'b%2'"
                                                                  << "near 'a%1' at position 1";
}

void TestFilterExpression::aValueHoldingPlaceholdersIsQuotedAsWritten()
{
    QFETCH(QString, expression);
    QFETCH(QString, named);
    try {
        FilterExpression filter = FilterExpression::parse(expression);
        filter.bind(resolve);
        QFAIL("the expression was accepted");
    } catch (const EDatabaseError &error) {
        QVERIFY2(error.message().contains(u'"' + expression + u'"'), qPrintable(error.message()));
        QVERIFY2(error.message().contains(named), qPrintable(error.message()));
    }
}

// Blanks alone count as no filter: bind has nothing to resolve and matches accepts the row.
void TestFilterExpression::emptyExpressionAcceptsEveryRow()
{
    FilterExpression filter = FilterExpression::parse(QStringLiteral("   "));
    filter.bind(resolve);
    QVERIFY(filter.isEmpty());
    QVERIFY(filter.matches(row("A", 1, "X")));
}

// Names are compared without case but keep the spelling and place of their first appearance, so
// COD_CONC adds nothing after cod_conc. The list is ready after parse, without bind.
void TestFilterExpression::listsFieldNamesOnce()
{
    const FilterExpression filter = FilterExpression::parse(
        QStringLiteral("cod_conc > 0 and (TIP_CONC = 'C' or COD_CONC is null)"));
    QCOMPARE(filter.fieldNames(),
        QStringList({ QStringLiteral("cod_conc"), QStringLiteral("TIP_CONC") }));
}

void TestFilterExpression::survivesDeepNestingAndLongChains()
{
    // Five levels above the limit, with the parentheses balanced, so that depth is the only reason
    // to refuse it.
    const QString deep = QString(FilterExpression::maximumNesting + 5, u'(')
        + QStringLiteral("cod_conc = 1") + QString(FilterExpression::maximumNesting + 5, u')');
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FilterExpression::parse(deep));

    // A chain of 20000 terms has no nesting and must be accepted. The value 19999 matches only the
    // last term and 20000 matches none, so both checks need the whole chain to be evaluated.
    QStringList terms;
    for (int i = 0; i < 20000; ++i)
        terms.append(QStringLiteral("cod_conc = %1").arg(i));
    FilterExpression chain = FilterExpression::parse(terms.join(QStringLiteral(" or ")));
    chain.bind(resolve);
    QVERIFY(chain.matches(row("C", 19999, "X")));
    QVERIFY(!chain.matches(row("C", 20000, "X")));
}

QTEST_GUILESS_MAIN(TestFilterExpression)
#include "tst_filterexpression.moc"
