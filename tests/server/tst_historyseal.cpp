// Tampering that leaves rows without a seal is never sealed over: on SQLite, where the server
// seals what the triggers wrote, it seals only the rows that follow the last sealed row and the
// last row it sealed itself; a removed seal or a gap is named by the verification, and a write
// that would seal past it is refused and writes nothing. What another program appends is sealed
// as before. On PostgreSQL, where the triggers seal every row, a row without a seal is named
// as such and writes go on.

#include "ChainMessages.h"
#include "Exceptions.h"
#include "HistoryChain.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "Ugnnorma.h"
#include "VNmIcimpDmr.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

namespace {

void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        throw Exception(statement + u'\n' + query.lastError().text());
}

qint64 count(Database &database, const QString &table)
{
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next())
        throw Exception(query.lastError().text());
    return query.value(0).toLongLong();
}

// A rule of item `item` written by another program: five history rows.
QString ruleByHand(int item)
{
    return QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, "
                          "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, '510506', 10, 'C', "
                          "'PRUEBA', '2024-02-01 08:00:00.000', 'A')")
        .arg(item);
}

// The insert of a rule of item 50 as the screen sends it.
RowUpdate ruleThroughTheServer()
{
    const SchemaTable *table = Schema::table(QStringLiteral("NM_ICIMP"));
    const QList<std::pair<const char *, QVariant>> values
        = { { "COD_EMPR", 1 }, { "COD_CONC", 50 }, { "COD_CUEN", QStringLiteral("510506") },
              { "COD_GAST", 10 }, { "TIP_CONC", "C" }, { "ACT_USUA", QStringLiteral("PRUEBA") },
              { "ACT_HORA", QDateTime(QDate(2024, 3, 1), QTime(10, 15)) }, { "ACT_ESTA", "A" } };
    RowUpdate update;
    update.kind = UpdateKind::Insert;
    for (const auto &[name, value] : values) {
        UpdateField field;
        field.name = QString::fromLatin1(name);
        field.type = table->column(field.name)->type;
        if (table->primaryKey.contains(field.name))
            field.flags |= ProviderFlag::InKey;
        field.newValue = value;
        field.changed = true;
        update.fields << field;
    }
    return update;
}

QString verdictOf(const ChainCheck &check)
{
    return check.breaks ? check.breaks->message : ChainMessages::holds(check.rows);
}

const QString renumberFrom17
    = QStringLiteral("UPDATE NM_ICIMP_HIST SET SEC_HIST = SEC_HIST + 1000 WHERE SEC_HIST > 17");
const QString renumberBack
    = QStringLiteral("UPDATE NM_ICIMP_HIST SET SEC_HIST = SEC_HIST - 1001 WHERE SEC_HIST > 1000");

} // namespace

class TestHistorySeal : public QObject {
    Q_OBJECT

private slots:
    void tamperingIsNeverSealedOver_data();
    void tamperingIsNeverSealedOver();
};

void TestHistorySeal::tamperingIsNeverSealedOver_data()
{
    addBackendColumn();
    // Statements run by another program on a sealed history of 25 rows (five rules).
    QTest::addColumn<QStringList>("tampering");
    // What the verification then says.
    QTest::addColumn<QString>("verdict");
    // What the refusal of the next write through the server says of the history; empty where
    // the write goes through.
    QTest::addColumn<QString>("refusal");
    const QString changeRow17
        = QStringLiteral("UPDATE NM_ICIMP_HIST SET VAL_NUEV = '99' WHERE SEC_HIST = 17");
    const QString emptySealsFrom17
        = QStringLiteral("UPDATE NM_ICIMP_HIST SET HAS_HIST = NULL WHERE SEC_HIST >= 17");
    for (Backend backend : availableBackends()) {
        const bool sqlite = backend == Backend::SQLite;
        // Where the triggers seal every row, a row without a seal was not written by them.
        const QString unsealed17
            = sqlite ? ChainMessages::sealRemoved(17) : ChainMessages::unsealed(17);
        const QString refused17 = sqlite ? ChainMessages::sealRemoved(17) : QString();
        const auto add = [backend](const char *name, const QStringList &tampering,
                             const QString &verdict, const QString &refusal) {
            QTest::newRow(rowName(name, backend).constData())
                << backend << tampering << verdict << refusal;
        };
        add("a value changed and the seals emptied from its row on are found at that row",
            { changeRow17, emptySealsFrom17 }, unsealed17, refused17);
        add("a row removed and the rest renumbered without seals are found where it was",
            { QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST = 17"), renumberFrom17,
                renumberBack, emptySealsFrom17 },
            unsealed17, refused17);
        add("a seal emptied between sealed rows is found at its row",
            { QStringLiteral("UPDATE NM_ICIMP_HIST SET HAS_HIST = NULL WHERE SEC_HIST = 17") },
            unsealed17, refused17);
        add("the last rows' seals emptied are found through the last row the server sealed",
            { emptySealsFrom17 }, unsealed17, refused17);
        add("a sealed row removed leaves a gap that is found, and sealing after it hides nothing",
            { QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST = 17") },
            ChainMessages::missing(17), QString());
        add("a row removed among those another program wrote since is found and not sealed over",
            { ruleByHand(6), QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST = 28") },
            ChainMessages::missing(28), sqlite ? ChainMessages::missing(28) : QString());
        add("rows another program appends after the last sealed row are sealed", { ruleByHand(6) },
            ChainMessages::holds(30), QString());
        // Where the triggers seal, nothing records how far the history went.
        add("the last rows removed are found through the last row the server sealed",
            { QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST >= 17") },
            sqlite ? ChainMessages::missing(17) : ChainMessages::holds(16), refused17);
        if (sqlite)
            // The limit: with the server's record gone too, the rows read as never sealed.
            add("the last rows changed and unsealed with the server's record cannot be told from "
                "rows never sealed",
                { changeRow17, emptySealsFrom17, QStringLiteral("DELETE FROM NM_ICIMP_HIST_SEL") },
                ChainMessages::holds(25), QString());
    }
}

void TestHistorySeal::tamperingIsNeverSealedOver()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QStringList, tampering);
    QFETCH(QString, verdict);
    QFETCH(QString, refusal);
    Database &connection = database.database();
    for (int item = 1; item <= 5; ++item)
        run(connection, ruleByHand(item));
    QCOMPARE(verdictOf(HistoryChain::verify(connection)), ChainMessages::holds(25));
    for (const QString &statement : tampering)
        run(connection, statement);

    QCOMPARE(verdictOf(HistoryChain::verify(connection)), verdict);

    gStCodiUsua = QStringLiteral("MARTA");
    VNmIcimpDmr server(database.settings());
    const qint64 rules = count(connection, QStringLiteral("NM_ICIMP"));
    const qint64 rows = count(connection, QStringLiteral("NM_ICIMP_HIST"));
    QString refused;
    try {
        server.provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleThroughTheServer() });
    } catch (const EDatabaseError &error) {
        refused = error.message();
    }
    if (refusal.isEmpty()) {
        QCOMPARE(refused, QString());
        QCOMPARE(count(connection, QStringLiteral("NM_ICIMP")), rules + 1);
        return;
    }
    QCOMPARE(refused, ChainMessages::sealingRefused(refusal, server.database().description()));
    // Nothing of the write stays, and the verdict is the same.
    QCOMPARE(count(connection, QStringLiteral("NM_ICIMP")), rules);
    QCOMPARE(count(connection, QStringLiteral("NM_ICIMP_HIST")), rows);
    QCOMPARE(verdictOf(HistoryChain::verify(connection)), verdict);
}

QTEST_GUILESS_MAIN(TestHistorySeal)
#include "tst_historyseal.moc"
