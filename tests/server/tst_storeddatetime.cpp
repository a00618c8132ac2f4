/*
 * Hands values to SqlDialect::fromDatabase as FieldType::DateTime and checks both the type and the
 * content of what comes back. Text in a date-time layout must turn into a QDateTime in local time,
 * while text that names no real moment must stay the same string. A value that already is a
 * QDateTime must come out equal. The two table-driven tests ask the SQLite dialect, the last test
 * the PostgreSQL one.
 */
#include "SqlDialect.h"

#include <QDateTime>
#include <QTest>

// Time stamps come back from SQLite as text; they must read as the same local date-time the
// stored layout names, and anything else as before.
class TestStoredDateTime : public QObject {
    Q_OBJECT
private slots:
    void storedTextReadsAsLocalDateTime_data();
    void storedTextReadsAsLocalDateTime();
    void otherTextIsHandedOnAsItIs_data();
    void otherTextIsHandedOnAsItIs();
    void aDateTimeValuePassesThrough();
};

void TestStoredDateTime::storedTextReadsAsLocalDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("a stamp with milliseconds") << QStringLiteral(
        "2024-03-01 10:15:30.250") << QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30, 250));
    QTest::newRow("the last millisecond of a year") << QStringLiteral(
        "1999-12-31 23:59:59.999") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999));
    QTest::newRow("a leap day at midnight")
        << QStringLiteral("2024-02-29 00:00:00.000") << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    QTest::newRow("the ISO layout with a T") << QStringLiteral(
        "2024-03-01T10:15:30.250") << QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30, 250));
}

void TestStoredDateTime::storedTextReadsAsLocalDateTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QVariant value
        = SqlDialect::of(SqlBackend::SQLite).fromDatabase(text, FieldType::DateTime);
    // The type is checked first because QVariant::toDateTime() parses ISO text itself: a string
    // handed on unconverted could still pass the comparison below.
    QCOMPARE(value.metaType().id(), QMetaType::QDateTime);
    QCOMPARE(value.toDateTime(), expected);
    // QDateTime compares moments, so on a machine set to UTC a UTC value would equal the expected
    // local one; the time spec needs a check of its own.
    QCOMPARE(value.toDateTime().timeSpec(), Qt::LocalTime);
}

void TestStoredDateTime::otherTextIsHandedOnAsItIs_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a minute past the hour") << QStringLiteral("2024-03-01 08:60:00.000");
    QTest::newRow("a day February does not have") << QStringLiteral("2023-02-29 08:00:00.000");
    QTest::newRow("a letter among the digits") << QStringLiteral("2024-0a-01 08:00:00.000");
    // A lenient number parser reads "-0" as 0, which would turn this text into 08:00.
    QTest::newRow("a sign among the digits") << QStringLiteral("2024-03-01 08:-0:00.000");
    QTest::newRow("no time stamp at all") << QStringLiteral("mañana");
}

void TestStoredDateTime::otherTextIsHandedOnAsItIs()
{
    QFETCH(QString, text);
    const QVariant value
        = SqlDialect::of(SqlBackend::SQLite).fromDatabase(text, FieldType::DateTime);
    QCOMPARE(value.metaType().id(), QMetaType::QString);
    QCOMPARE(value.toString(), text);
}

void TestStoredDateTime::aDateTimeValuePassesThrough()
{
    const QDateTime stamp(QDate(2024, 3, 1), QTime(10, 15, 30, 250));
    QCOMPARE(SqlDialect::of(SqlBackend::PostgreSQL)
                 .fromDatabase(stamp, FieldType::DateTime)
                 .toDateTime(),
        stamp);
}

QTEST_GUILESS_MAIN(TestStoredDateTime)
#include "tst_storeddatetime.moc"
