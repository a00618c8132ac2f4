/*
 * Checks how a ConnectionSettings turns the text in its first field, the protocol, into an engine
 * and a dialect. Data functions supply protocol texts with the backend or the quotation expected
 * for each; the tests build the settings in place and ask backend() and dialect() for the answer.
 * An unknown protocol has to end in an EDatabaseError, whose Spanish message is then checked at
 * its start, at the quoted name and at its end.
 */
#include "ConnectionSettings.h"
#include "Exceptions.h"

#include <QTest>

// Registers the enum as a meta-type, which the column made with addColumn and the QFETCH of it
// rely on.
Q_DECLARE_METATYPE(SqlBackend)

// The login's protocol names the engine, read in one place for the whole server.
class TestConnectionSettings : public QObject {
    Q_OBJECT
private slots:
    void theProtocolNamesTheEngine_data();
    void theProtocolNamesTheEngine();
    void anUnknownProtocolIsQuotedInTheRefusal_data();
    void anUnknownProtocolIsQuotedInTheRefusal();
    void theDialectIsTheEngines();
};

void TestConnectionSettings::theProtocolNamesTheEngine_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<SqlBackend>("backend");
    QTest::newRow("no protocol means the file") << QString() << SqlBackend::SQLite;
    QTest::newRow("blanks only mean the file") << QStringLiteral("   ") << SqlBackend::SQLite;
    QTest::newRow("sqlite names the file") << QStringLiteral("sqlite") << SqlBackend::SQLite;
    QTest::newRow("the name in any case and between blanks")
        << QStringLiteral(" SQLite ") << SqlBackend::SQLite;
    QTest::newRow("postgresql names the server")
        << QStringLiteral("postgresql") << SqlBackend::PostgreSQL;
    QTest::newRow("postgres is its short name")
        << QStringLiteral("postgres") << SqlBackend::PostgreSQL;
    QTest::newRow("the server's name in any case and between blanks")
        << QStringLiteral("\tPostgreSQL ") << SqlBackend::PostgreSQL;
}

void TestConnectionSettings::theProtocolNamesTheEngine()
{
    QFETCH(QString, protocol);
    QFETCH(SqlBackend, backend);
    const ConnectionSettings settings { protocol, QStringLiteral("servidor"), {}, {}, {} };
    QCOMPARE(settings.backend(), backend);
    // The dialect is asked for its own backend, so the two ways to learn the engine cannot drift
    // apart for one protocol text.
    QCOMPARE(settings.dialect().backend(), backend);
}

void TestConnectionSettings::anUnknownProtocolIsQuotedInTheRefusal_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("another engine") << QStringLiteral("oracle") << QStringLiteral("\"oracle\"");
    QTest::newRow("a version in the name")
        << QStringLiteral("sqlite3") << QStringLiteral("\"sqlite3\"");
    QTest::newRow("a whole address instead of the protocol")
        << QStringLiteral("postgresql://nomina") << QStringLiteral("\"postgresql://nomina\"");
    // A thousand letters come back as an opening quote, 60 of them, the ellipsis and the closing
    // quote. Since the quotes and the ellipsis belong to the text looked for, a cut at 59 or 61
    // fails too.
    QTest::newRow("a long name is cut")
        << QString(1000, u'p') << u'"' + QString(60, u'p') + QStringLiteral("…\"");
}

void TestConnectionSettings::anUnknownProtocolIsQuotedInTheRefusal()
{
    QFETCH(QString, protocol);
    QFETCH(QString, quoted);
    const ConnectionSettings settings { protocol, {}, {}, {}, {} };
    // Stays empty when backend() throws nothing, and then the check of the message's start fails;
    // no separate check of the throw is needed.
    QString message;
    try {
        settings.backend();
    } catch (const EDatabaseError &error) {
        message = error.message();
    }
    QVERIFY2(
        message.startsWith(QLatin1String("El protocolo de base de datos ")), qPrintable(message));
    QVERIFY2(message.contains(quoted), qPrintable(message));
    QVERIFY2(message.endsWith(QLatin1String(" no se conoce; use sqlite o postgresql.")),
        qPrintable(message));
}

void TestConnectionSettings::theDialectIsTheEngines()
{
    // The file is this machine's own, made on first use; the server's connection can be lost.
    const SqlDialect &file
        = ConnectionSettings { QStringLiteral("sqlite"), {}, {}, {}, {} }.dialect();
    // The settings were a temporary, gone by now, so the dialect behind the reference has to
    // outlive them.
    QCOMPARE(file.isEmbedded(), true);
    QCOMPARE(file.canLoseConnection(), false);
    const SqlDialect &server
        = ConnectionSettings { QStringLiteral("postgresql"), {}, {}, {}, {} }.dialect();
    QCOMPARE(server.isEmbedded(), false);
    QCOMPARE(server.canLoseConnection(), true);
}

QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
