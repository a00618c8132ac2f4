/*
 * Checks buildQbeClause, which turns query-by-example rows (field, operator, typed value) into a
 * WHERE fragment plus bound parameters. The data-driven slots take their rows from the matching
 * _data slot, pass one criterion each, and compare either the resulting text and parameters or the
 * message of the exception raised. A value that does not fit its field must surface as
 * EConvertError, a field name that cannot be used as EDatabaseError. The slots share only the
 * constant field list, so they can run in any order.
 */
#include "Exceptions.h"
#include "QbeClause.h"

#include <QDateTime>
#include <QTest>

// Lets the operator travel inside a QVariant as a test data column. The macro specializes a Qt
// template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(QbeOperator)

namespace {

// The first string goes into the SQL, the last one into messages: a bad COD_CONC value is reported
// against "Concepto". Expected results hang on the types; 40000 is refused for COD_CONC because it
// is a SmallInt.
const QList<QbeField> ruleFields = {
    { QStringLiteral("COD_CONC"), FieldType::SmallInt, QStringLiteral("Concepto") },
    { QStringLiteral("COD_CUEN"), FieldType::String, QStringLiteral("Cuenta Contable") },
    { QStringLiteral("NIT_BENE"), FieldType::Float, QStringLiteral("Beneficiario") },
    { QStringLiteral("ACT_HORA"), FieldType::DateTime, QStringLiteral("Fecha") },
    { QStringLiteral("CAS_CONT"), FieldType::Integer, QStringLiteral("Secuencial Workflow") },
    { QStringLiteral("BMP_REPO"), FieldType::Blob, QStringLiteral("Logo") },
};

// Flattens the parameters in order, so that one string comparison covers their number, names,
// order and values. An empty list gives an empty string, which is what rows that bind nothing
// expect.
QString paramsText(const QList<ParamValue> &params)
{
    QStringList parts;
    for (const ParamValue &param : params)
        parts << param.name + u'=' + param.value.toString();
    return parts.join(u'|');
}

} // namespace

class TestQbeClause : public QObject {
    Q_OBJECT
private slots:
    void composesConditionsWithBoundValues_data();
    void composesConditionsWithBoundValues();
    void refusesValuesThatDoNotFitTheirField_data();
    void refusesValuesThatDoNotFitTheirField();
    void namesOnlyTheGivenFields_data();
    void namesOnlyTheGivenFields();
    void aValueNeverReachesTheText();
};

void TestQbeClause::composesConditionsWithBoundValues_data()
{
    // Each row below must stream its values in this column order and with these types; string
    // literals are stored as QString.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QbeOperator>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("hasWhere");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("params");

    // The spaces around 12 are dropped before conversion, so the bound value prints as plain 12.
    QTest::newRow("an integer equal to a value, on a statement without WHERE")
        << "COD_CONC" << QbeOperator::Equal << " 12 " << false << false
        << " WHERE COD_CONC = :QBE_1"
        << "QBE_1=12";
    QTest::newRow("on a statement with a WHERE the criteria join with AND")
        << "COD_CONC" << QbeOperator::Greater << "5" << true << false << " AND COD_CONC > :QBE_1"
        << "QBE_1=5";
    QTest::newRow("a field named in another letter case takes the field's own name")
        << "cod_cuen" << QbeOperator::Equal << "510506" << false << false
        << " WHERE COD_CUEN = :QBE_1"
        << "QBE_1=510506";
    // Each wildcard in the value gets a backslash and one unescaped % is added at the end: 51_0%
    // becomes 51\_0\%%. Without the escapes, _ would match any character.
    QTest::newRow("text starting with a value escapes the wildcards it holds")
        << "COD_CUEN" << QbeOperator::StartsWith << "51_0%" << false << false
        << " WHERE COD_CUEN LIKE :QBE_1 ESCAPE '\\'"
        << "QBE_1=51\\_0\\%%";
    // Both sides are folded by UPPER in the SQL, so the bound value keeps the case it was typed
    // in.
    QTest::newRow("text containing a value without regard to case")
        << "COD_CUEN" << QbeOperator::Contains << "ab" << false << true
        << " WHERE UPPER(COD_CUEN) LIKE UPPER(:QBE_1) ESCAPE '\\'"
        << "QBE_1=%ab%";
    QTest::newRow("a decimal number typed with a comma")
        << "NIT_BENE" << QbeOperator::LessOrEqual << "860,5" << false << false
        << " WHERE NIT_BENE <= :QBE_1"
        << "QBE_1=860.5";
    // The range is half open: 15 January at 23:59 matches, midnight of the 16th does not. Plain
    // equality would find only rows stamped exactly at midnight.
    QTest::newRow("a date without time means the whole day")
        << "ACT_HORA" << QbeOperator::Equal << "15/01/2024" << false << false
        << " WHERE (ACT_HORA >= :QBE_1 AND ACT_HORA < :QBE_2)"
        << "QBE_1=2024-01-15T00:00:00.000|QBE_2=2024-01-16T00:00:00.000";
    // The operator changes along with the bound: > on the 15th at midnight would still let in the
    // rest of that day.
    QTest::newRow("after a day starts with the next one")
        << "ACT_HORA" << QbeOperator::Greater << "15/01/2024" << false << false
        << " WHERE ACT_HORA >= :QBE_1"
        << "QBE_1=2024-01-16T00:00:00.000";
    QTest::newRow("a date with its time compares to the second")
        << "ACT_HORA" << QbeOperator::Less << "15/01/2024 08:31:00" << false << false
        << " WHERE ACT_HORA < :QBE_1"
        << "QBE_1=2024-01-15T08:31:00.000";
    // The value is blank here too, but this operator needs none, so the condition is kept, unlike
    // in the next row.
    QTest::newRow("empty takes no value and binds nothing")
        << "CAS_CONT" << QbeOperator::IsEmpty << "" << false << false << " WHERE CAS_CONT IS NULL"
        << "";
    // With no criterion left, not even the word WHERE is produced, so appending the text leaves a
    // statement unchanged.
    QTest::newRow("a line without a value is left out")
        << "COD_CONC" << QbeOperator::Equal << "   " << false << false << ""
        << "";
}

void TestQbeClause::composesConditionsWithBoundValues()
{
    QFETCH(QString, field);
    QFETCH(QbeOperator, op);
    QFETCH(QString, value);
    QFETCH(bool, hasWhere);
    QFETCH(bool, upperCase);
    QFETCH(QString, text);
    QFETCH(QString, params);
    QbeOptions options;
    options.statementHasWhere = hasWhere;
    options.upperCase = upperCase;
    const QbeClause clause = buildQbeClause(ruleFields, { { field, op, value } }, options);
    QCOMPARE(clause.text, text);
    // Dates in this string still have the form QVariant gives them; the loop swaps each for a
    // fixed format before the comparison, so the expected strings do not depend on it.
    QString bound = paramsText(clause.params);
    // Dates print in ISO form with milliseconds.
    for (const ParamValue &param : clause.params)
        if (param.value.metaType().id() == QMetaType::QDateTime)
            bound.replace(
                param.value.toString(), param.value.toDateTime().toString(Qt::ISODateWithMs));
    QCOMPARE(bound, params);
}

void TestQbeClause::refusesValuesThatDoNotFitTheirField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QbeOperator>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters for an integer")
        << "COD_CONC" << QbeOperator::Equal << "12a"
        << "El valor \"12a\" no sirve para el campo Concepto: debe ser un número entero.";
    // A signed 16-bit integer ends at 32767. The message is the same as for letters.
    QTest::newRow("an integer beyond a small integer's range")
        << "COD_CONC" << QbeOperator::Equal << "40000"
        << "El valor \"40000\" no sirve para el campo Concepto: debe ser un número entero.";
    QTest::newRow("SQL words for a number")
        << "NIT_BENE" << QbeOperator::Equal << "1 OR 1=1"
        << "El valor \"1 OR 1=1\" no sirve para el campo Beneficiario: debe ser un número.";
    // February 2024 has 29 days; the date must be refused, not rolled over into March.
    QTest::newRow("a day that does not exist")
        << "ACT_HORA" << QbeOperator::Equal << "31/02/2024"
        << "El valor \"31/02/2024\" no sirve para el campo Fecha: debe ser una fecha.";
    // The value 1 would suit the field, so the refusal can come only from the operator.
    QTest::newRow("a text operator on a number")
        << "COD_CONC" << QbeOperator::StartsWith << "1"
        << "\"Empieza por\" sólo se aplica a campos de texto; Concepto no lo es.";
    QTest::newRow("a value for binary data") << "BMP_REPO" << QbeOperator::Equal << "x"
                                             << "El campo Logo no se puede consultar por valor.";
    // Long enough to show that a message quotes just the first 60 characters and an ellipsis,
    // however much was typed.
    const QString megabyte(1024 * 1024, u'9');
    QTest::newRow("a megabyte of digits for an integer is quoted cut")
        << "COD_CONC" << QbeOperator::Equal << megabyte
        << QStringLiteral(
               "El valor \"%1…\" no sirve para el campo Concepto: debe ser un número entero.")
               .arg(megabyte.left(60));
    // The offending x is the last character, far past the cut, so the message shows digits only.
    QTest::newRow("a megabyte of digits and a letter for a date is quoted cut")
        << "ACT_HORA" << QbeOperator::Equal << megabyte + u'x'
        << QStringLiteral("El valor \"%1…\" no sirve para el campo Fecha: debe ser una fecha.")
               .arg(megabyte.left(60));
}

void TestQbeClause::refusesValuesThatDoNotFitTheirField()
{
    QFETCH(QString, field);
    QFETCH(QbeOperator, op);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // Stays empty if nothing is thrown, which fails the comparison because every row expects a
    // message.
    QString raised;
    try {
        buildQbeClause(ruleFields, { { field, op, value } });
    } catch (const EConvertError &error) {
        raised = error.message();
    }
    QCOMPARE(raised, message);
}

void TestQbeClause::namesOnlyTheGivenFields_data()
{
    QTest::addColumn<QList<QbeField>>("fields");
    QTest::addColumn<QString>("fieldName");
    // The criterion asks for exactly this listed name, so a lookup alone would accept it; the
    // refusal has to come from checking the form of the name.
    const QList<QbeField> oddlyNamed
        = { { QStringLiteral("COD_CONC) OR (1=1"), FieldType::String, {} } };
    QTest::newRow("a field the dataset does not have") << ruleFields << "COD_EMPR";
    QTest::newRow("a field name that is not a plain identifier")
        << oddlyNamed << "COD_CONC) OR (1=1";
    QTest::newRow("a megabyte field name") << ruleFields << QString(1024 * 1024, u'F');
}

void TestQbeClause::namesOnlyTheGivenFields()
{
    QFETCH(QList<QbeField>, fields);
    QFETCH(QString, fieldName);
    QString raised;
    try {
        buildQbeClause(fields, { { fieldName, QbeOperator::Equal, QStringLiteral("1") } });
        // Reached only when no exception was raised, and reports that directly instead of as a
        // mismatch on an empty message.
        QFAIL("the field was taken");
    } catch (const EDatabaseError &error) {
        raised = error.message();
    }
    // Named by the start of what was asked for, at a readable length.
    QVERIFY2(raised.contains(u'"' + fieldName.left(60)), qPrintable(raised.left(400)));
    // Quoting the megabyte name in full would exceed a million characters. A failure prints just
    // the length.
    QVERIFY2(raised.size() < 200, qPrintable(QString::number(raised.size())));
}

void TestQbeClause::aValueNeverReachesTheText()
{
    const QString hostile = QStringLiteral("x' OR '1'='1'; DELETE FROM NM_ICIMP; --");
    const QbeClause clause = buildQbeClause(ruleFields,
        { { QStringLiteral("COD_CUEN"), QbeOperator::Equal, hostile },
            { QStringLiteral("COD_CONC"), QbeOperator::GreaterOrEqual, QStringLiteral("1") } });
    // Exact equality shows that no part of the value got into the SQL, and that placeholder
    // numbers run on from one criterion to the next.
    QCOMPARE(clause.text, QStringLiteral(" WHERE COD_CUEN = :QBE_1 AND COD_CONC >= :QBE_2"));
    QCOMPARE(clause.params.size(), 2);
    // The value is bound as typed, with its quotes neither doubled nor removed.
    QCOMPARE(clause.params.at(0).value.toString(), hostile);
    // Each parameter carries the type of its field, which the text comparisons in the other tests
    // cannot show.
    QCOMPARE(clause.params.at(0).type, FieldType::String);
    QCOMPARE(clause.params.at(1).type, FieldType::SmallInt);
}

// Runs the slots under QCoreApplication, so no display is needed. The moc file is included
// afterwards because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestQbeClause)
#include "tst_qbeclause.moc"
