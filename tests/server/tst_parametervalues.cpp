/*
 * Drives SqlDialect::toDatabase with values that do not fit their type and compares the message of
 * the EConvertError it raises with the exact text expected. Each case is run for both backends by
 * its dialect alone, with no database opened.
 */
#include "Exceptions.h"
#include "SqlDialect.h"

#include <QDateTime>
#include <QTest>

Q_DECLARE_METATYPE(SqlBackend)

// A value bound for a parameter that its type cannot take is refused, naming the start of
// the value and the parameter, on either engine.
class TestParameterValues : public QObject {
    Q_OBJECT
private slots:
    void aValueThatDoesNotFitIsNamedShortly_data();
    void aValueThatDoesNotFitIsNamedShortly();
};

void TestParameterValues::aValueThatDoesNotFitIsNamedShortly_data()
{
    QTest::addColumn<SqlBackend>("backend");
    // Kept as an int because only SqlBackend is declared as a metatype here; the test turns it
    // back into a FieldType.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    const QString megabyte(1024 * 1024, u'x');
    for (const auto &engine : { std::pair { SqlBackend::SQLite, "SQLite" },
             std::pair { SqlBackend::PostgreSQL, "PostgreSQL" } }) {
        auto row = [&](const char *what) -> QTestData & {
            return QTest::addRow("%s, %s", what, engine.second) << engine.first;
        };
        row("a word for an integer")
            << int(FieldType::Integer) << QVariant(QStringLiteral("doce"))
            << QStringLiteral("'doce' no es un valor válido para COD_CONC.");
        // A small integer ends at 32767, so this is a proper number that is refused for its range
        // alone.
        row("a number beyond a small integer")
            << int(FieldType::SmallInt) << QVariant(40000)
            << QStringLiteral("'40000' no es un valor válido para COD_CONC.");
        // The message may hold the first 60 letters and an ellipsis, not the whole 1,048,576.
        row("a megabyte of letters for an integer is quoted cut")
            << int(FieldType::Integer) << QVariant(megabyte)
            << QStringLiteral("'%1…' no es un valor válido para COD_CONC.").arg(megabyte.left(60));
        row("a megabyte of letters for a date is quoted cut")
            << int(FieldType::DateTime) << QVariant(megabyte)
            << QStringLiteral("'%1…' no es un valor válido para COD_CONC.").arg(megabyte.left(60));
    }
}

void TestParameterValues::aValueThatDoesNotFitIsNamedShortly()
{
    QFETCH(SqlBackend, backend);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    // Stays empty if nothing is raised, so a value wrongly accepted fails the comparison below.
    QString raised;
    try {
        SqlDialect::of(backend).toDatabase(value, FieldType(type), QStringLiteral("COD_CONC"));
    } catch (const EConvertError &error) {
        raised = error.message();
    }
    QCOMPARE(raised, message);
}

QTEST_GUILESS_MAIN(TestParameterValues)
#include "tst_parametervalues.moc"
