// Every write to the rules, through the server or by hand, leaves its history rows in the
// writing transaction, with the module's user or the unknown writer; the seal chain holds, and
// each kind of tampering is found at the row it touched; a database made before the history
// receives it with a baseline of its rules, and verifies; one made with an earlier trigger
// function receives the current one.

#include "ChainMessages.h"
#include "Exceptions.h"
#include "HistoryChain.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "TestRole.h"
#include "Ugnnorma.h"
#include "UpgradeProgress.h"
#include "VNmIcimpDmr.h"
#include "WriteOrigin.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <optional>

using namespace VardelTest;

namespace {

// What a write's expected rows say for the writer when it is not the module.
const QString unknownWriter = QStringLiteral("<desconocido>");
// Given to gStCodiUsua before a server writes. A few expected rows further down spell the name
// out, so a change here has to be made there too.
const QString moduleUser = QStringLiteral("MARTA");

// Throws instead of using QVERIFY, which in a helper would return from the helper alone and let
// the test go on over a failed step. The statement comes before the driver's error in the message.
void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        throw Exception(statement + u'\n' + query.lastError().text());
}

// Takes the first value of the first row. A query without rows counts as a failure here, so it
// suits aggregates and expressions, which give a row even over an empty table.
QString scalar(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement) || !query.next())
        throw Exception(statement + u'\n' + query.lastError().text());
    return query.value(0).toString();
}

// The rule every case starts from: company 1, item 7, expense 10, letter C.
const QList<std::pair<const char *, QVariant>> ruleValues = { { "COD_EMPR", 1 }, { "COD_CONC", 7 },
    { "COD_CUEN", QStringLiteral("510506") }, { "COD_CTRP", QStringLiteral("250505") },
    { "COD_GAST", 10 }, { "TIP_CONC", "C" }, { "NIT_BENE", 900123456.0 },
    { "OBS_ERVA", QStringLiteral("NÓMINA") }, { "ACT_USUA", QStringLiteral("PRUEBA") },
    { "ACT_HORA", QDateTime(QDate(2024, 3, 1), QTime(10, 15)) }, { "ACT_ESTA", "A" },
    { "CAS_CONT", 3 } };

// The rule's key as a condition for statements written by hand. It finds the rule only while its
// key is the one inserted, so it does not serve after an edit of the item or the expense.
const QString theRule
    = QStringLiteral("COD_EMPR = 1 AND COD_CONC = 7 AND COD_GAST = 10 AND TIP_CONC = 'C'");

// The rule's insert, edit or delete as the screen's client dataset sends it.
RowUpdate ruleUpdate(UpdateKind kind, const QString &field = {}, const QVariant &value = {})
{
    // The schema gives each field its type and tells which belong to the key. Each name in
    // ruleValues has to be a column of the table, as the lookup's result is used unchecked.
    const SchemaTable *table = Schema::table(QStringLiteral("NM_ICIMP"));
    RowUpdate update;
    update.kind = kind;
    for (const auto &[name, stored] : ruleValues) {
        UpdateField column;
        column.name = QString::fromLatin1(name);
        column.type = table->column(column.name)->type;
        column.flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
        if (table->primaryKey.contains(column.name))
            column.flags |= ProviderFlag::InKey;
        // An insert has new values only, all marked as changed, the null ones included if there
        // were any.
        if (kind == UpdateKind::Insert) {
            column.newValue = stored;
            column.changed = true;
        } else {
            // Edits and deletes carry the stored values as the old ones. ruleUpdate(Modify,
            // "COD_GAST", 20) gives COD_GAST old 10, new 20, changed; the other eleven fields have
            // the same value on both sides. A delete names no field, so none is marked as changed.
            column.oldValue = stored;
            column.changed = column.name == field;
            column.newValue = column.changed ? value : stored;
        }
        update.fields << column;
    }
    return update;
}

// Writes null as "-", the sign used in the expected rows; an empty text stays empty, so the two
// can be told apart.
QString text(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("-") : value.toString();
}

// The history rows after `after`, one line each: operation, key, field, old and new value, user.
QStringList historyAfter(Database &database, qint64 after, const QString &unknown)
{
    // Reads in the order of the history's numbers, which is part of what the tests compare: the
    // fields of one write must come in the schema's order and not just be present.
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("SELECT OPE_HIST, COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, "
                                   "CAM_HIST, VAL_ANTE, VAL_NUEV, USU_HIST FROM NM_ICIMP_HIST "
                                   "WHERE SEC_HIST > %1 ORDER BY SEC_HIST")
                        .arg(after)))
        throw Exception(query.lastError().text());
    QStringList rows;
    while (query.next()) {
        // The unknown writer differs by engine and, on PostgreSQL, by role. Putting one fixed word
        // in its place lets the data functions write their rows before any database exists.
        const QString user = query.value(8).toString();
        rows << QStringLiteral("%1 %2/%3/%4/%5 %6 %7 %8 %9")
                    .arg(query.value(0).toString(), query.value(1).toString(),
                        query.value(2).toString(), query.value(3).toString(),
                        query.value(4).toString(), query.value(5).toString(), text(query.value(6)),
                        text(query.value(7)), user == unknown ? unknownWriter : user);
    }
    return rows;
}

// Gives 0 for an empty history. As the numbers run from 1 without gaps, the result is also the
// number of rows, and the tests compare it with the count of the chain's check.
qint64 lastSequence(Database &database)
{
    return scalar(database, QStringLiteral("SELECT COALESCE(MAX(SEC_HIST), 0) FROM NM_ICIMP_HIST"))
        .toLongLong();
}

// The writer the triggers record for a write from outside the module.
QString unknownOn(TestDatabase &database)
{
    // SQLite has no users, so its triggers leave a "?". On PostgreSQL session_user is the role
    // that logged in, and it stays so inside a function that runs with its owner's rights, where
    // current_user would be the owner.
    return database.backend() == Backend::SQLite
        ? QStringLiteral("?")
        : scalar(database.database(), QStringLiteral("SELECT CAST(session_user AS TEXT)"));
}

// Rows of the inserted rule, `operation` "A" or "L", by `user`.
QStringList wholeRule(const QString &operation, const QString &key, const QString &user)
{
    // Nine of the rule's twelve fields have a row; the stamp (ACT_USUA, ACT_HORA, ACT_ESTA) has
    // none. Each text reads field, old value, new value, and the order is that of ruleValues.
    QStringList rows;
    for (const char *row :
        { "COD_EMPR - 1", "COD_CONC - 7", "COD_CUEN - 510506", "COD_CTRP - 250505", "COD_GAST - 10",
            "TIP_CONC - C", "NIT_BENE - 900123456", "OBS_ERVA - NÓMINA", "CAS_CONT - 3" })
        rows << QStringLiteral("%1 %2 %3 %4").arg(operation, key, QString::fromUtf8(row), user);
    return rows;
}

// The triggers go before the table: left on NM_ICIMP, they would make its next write fail for want
// of the table they write to. PostgreSQL wants the trigger's table named in the statement, SQLite
// does not. The trigger functions of PostgreSQL stay.
void dropHistory(TestDatabase &database)
{
    Database &connection = database.database();
    for (const QString &trigger :
        connection.dialect().schemaWriter().historyTriggerNames(Schema::ruleHistory()))
        run(connection,
            database.backend() == Backend::SQLite
                ? QStringLiteral("DROP TRIGGER %1").arg(trigger)
                : QStringLiteral("DROP TRIGGER %1 ON NM_ICIMP").arg(trigger));
    run(connection, QStringLiteral("DROP TABLE NM_ICIMP_HIST"));
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void eachWriteLeavesItsRowsInTheHistory_data();
    void eachWriteLeavesItsRowsInTheHistory();
    void theChainFindsEachTamperingAtTheRowItTouched_data();
    void theChainFindsEachTamperingAtTheRowItTouched();
    void aRoleWithoutRightsOnTheHistoryWritesItThroughTheTriggers();
    void aDatabaseWithoutHistoryReceivesItWithABaselineOfItsRules_data();
    void aDatabaseWithoutHistoryReceivesItWithABaselineOfItsRules();
    void aDatabaseWithAnEarlierHistoryFunctionReceivesTheCurrentOneWithoutABaseline();
    void aRowAppendedUnsealedIsSealedBeforeTheBaseline_data() { addBackendRows(); }
    void aRowAppendedUnsealedIsSealedBeforeTheBaseline();
    void aBaselineIsWrittenAsOneStatementWouldAndSealedInBatches_data();
    void aBaselineIsWrittenAsOneStatementWouldAndSealedInBatches();
    void aHistorySealedBeforeRolesWereRecordedHoldsAndGoesOn_data() { addBackendRows(); }
    void aHistorySealedBeforeRolesWereRecordedHoldsAndGoesOn();
    void eachWriteSaysWhereItCameFrom_data();
    void eachWriteSaysWhereItCameFrom();
    void theDemoIsItsUsersLoad_data() { addBackendRows(); }
    void theDemoIsItsUsersLoad();
    void aHistoryMadeBeforeOriginsHoldsAndGoesOn_data() { addBackendRows(); }
    void aHistoryMadeBeforeOriginsHoldsAndGoesOn();
};

void TestHistory::eachWriteLeavesItsRowsInTheHistory_data()
{
    addBackendColumn();
    // How the case writes after the rule was inserted through the server: "edit FIELD VALUE"
    // ("-" a null), "delete", "sql STATEMENT", or "none" for the insert itself.
    QTest::addColumn<QString>("write");
    QTest::addColumn<QStringList>("rows");
    const QString key = QStringLiteral("1/C/7/10");
    // One "M" row for one field. `after` is for edits of the key itself, whose row is filed under
    // the new key: the expense changed from 10 to 20 is found under 1/C/7/20.
    const auto edited = [&](const char *field, const char *from, const char *to,
                            const QString &user = moduleUser, const QString &after = {}) {
        return QStringList { QStringLiteral("M %1 %2 %3 %4 %5")
                                 .arg(after.isEmpty() ? key : after, QLatin1String(field),
                                     QString::fromUtf8(from), QString::fromUtf8(to), user) };
    };
    // Built from the insert's rows with the old and new values exchanged. "E 1/C/7/10 COD_CUEN -
    // 510506 MARTA" splits into six parts, and exchanging parts 3 and 4 gives "E 1/C/7/10 COD_CUEN
    // 510506 - MARTA". It works because no value in wholeRule() has a blank in it.
    QStringList deleted;
    for (const QString &row : wholeRule(QStringLiteral("E"), key, moduleUser)) {
        QStringList parts = row.split(u' ');
        std::swap(parts[3], parts[4]);
        deleted << parts.join(u' ');
    }
    for (Backend backend : availableBackends()) {
        const auto add
            = [backend](const char *name, const QString &write, const QStringList &rows) {
                  QTest::newRow(rowName(name, backend).constData()) << backend << write << rows;
              };
        add("an insert through the server records each field given, by the module's user",
            QStringLiteral("none"), wholeRule(QStringLiteral("A"), key, moduleUser));
        add("an edit of the account records its old and new value",
            QStringLiteral("edit COD_CUEN 520506"), edited("COD_CUEN", "510506", "520506"));
        add("an edit that clears the counter-account records no new value",
            QStringLiteral("edit COD_CTRP -"), edited("COD_CTRP", "250505", "-"));
        add("an edit of the tax number records it in figures",
            QStringLiteral("edit NIT_BENE 800456789"),
            edited("NIT_BENE", "900123456", "800456789"));
        // The value has a blank of its own, which the test allows for by taking everything after
        // the field as the value.
        add("an edit of the remark records it", QStringLiteral("edit OBS_ERVA AJUSTE AÑO"),
            edited("OBS_ERVA", "NÓMINA", "AJUSTE AÑO"));
        add("an edit of the accounting case records it", QStringLiteral("edit CAS_CONT 4"),
            edited("CAS_CONT", "3", "4"));
        add("an edit of the expense records it under the rule's new key",
            QStringLiteral("edit COD_GAST 20"),
            edited("COD_GAST", "10", "20", moduleUser, QStringLiteral("1/C/7/20")));
        add("an edit of the item records it under the rule's new key",
            QStringLiteral("edit COD_CONC 8"),
            edited("COD_CONC", "7", "8", moduleUser, QStringLiteral("1/C/8/10")));
        // A write that changes none of the nine recorded fields must leave the history
        // empty-handed, so the expected list is empty.
        add("an edit of the stamp alone leaves no row", QStringLiteral("edit ACT_ESTA M"), {});
        add("a delete through the server records each field the rule had", QStringLiteral("delete"),
            deleted);
        // The statement also touches ACT_ESTA, and still one row is expected: the stamp is passed
        // over for writes by hand as it is for the server's.
        add("an edit by hand records the writer as unknown",
            QStringLiteral("sql UPDATE NM_ICIMP SET OBS_ERVA = 'A MANO', ACT_ESTA = 'M' WHERE ")
                + theRule,
            edited("OBS_ERVA", "NÓMINA", "A MANO", unknownWriter));
        // Works on a copy, because replaceInStrings() changes the list it is called on and
        // `deleted` serves the next backend as well.
        add("a delete by hand records the writer as unknown",
            QStringLiteral("sql DELETE FROM NM_ICIMP WHERE ") + theRule,
            QStringList(deleted).replaceInStrings(moduleUser, unknownWriter));
    }
}

void TestHistory::eachWriteLeavesItsRowsInTheHistory()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, write);
    QFETCH(QStringList, rows);
    gStCodiUsua = moduleUser;
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    // Two marks are taken, before and after the insert. The "none" case compares the rows from the
    // first, the other cases those from the second, so the insert's nine rows do not have to be
    // repeated in each expected list.
    const qint64 before = lastSequence(database.database());
    rules->applyUpdates({}, { ruleUpdate(UpdateKind::Insert) });
    const qint64 inserted = lastSequence(database.database());
    const QString verb = write.section(u' ', 0, 0);
    if (verb == u"edit") {
        const QString field = write.section(u' ', 1, 1);
        const QString value = write.section(u' ', 2);
        // The value goes in as text whatever the field's type, and "-" as a null, so the row also
        // shows that an edit typed as text is recorded like the stored value.
        rules->applyUpdates({},
            { ruleUpdate(
                UpdateKind::Modify, field, value == u"-" ? QVariant() : QVariant(value)) });
    } else if (verb == u"delete") {
        rules->applyUpdates({}, { ruleUpdate(UpdateKind::Delete) });
    } else if (verb == u"sql") {
        // Runs on the test's own connection and not on the server's, as another program's
        // statement would.
        run(database.database(), write.section(u' ', 1));
    }
    const QString unknown = unknownOn(database);
    QCOMPARE(historyAfter(database.database(), verb == u"none" ? before : inserted, unknown), rows);

    // Sealed and in turn, whoever wrote.
    const ChainCheck check = HistoryChain::verify(database.database());
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
    // Equal counts mean that the numbers start at 1 and leave no gap.
    QCOMPARE(check.rows, lastSequence(database.database()));
}

void TestHistory::theChainFindsEachTamperingAtTheRowItTouched_data()
{
    addBackendColumn();
    // Statements run by hand on the history of 16 rows (an insert, an edit of two fields, an
    // insert of a second rule by hand); `kind` and `sequence` of the break, or no break when empty.
    QTest::addColumn<QStringList>("tampering");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("sequence");
    // Names the columns a copied row takes over. The role and the origin are not among them, so a
    // copy has neither.
    const QString columns = QStringLiteral(
        "SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, "
        "CAM_HIST, VAL_ANTE, VAL_NUEV, HAS_HIST");
    // Builds an insert that copies row `from` to number `to`. copyOf(5, 6, "HAS_HIST") selects 6
    // in place of SEC_HIST and the other columns as they are, from row 5; the last argument is
    // either the column, to keep the copied seal, or NULL, for a row without one.
    const auto copyOf = [&](int from, int to, const QString &seal) {
        QString copied = columns;
        copied.replace(QStringLiteral("SEC_HIST, "), QString::number(to) + QStringLiteral(", "));
        copied.replace(QStringLiteral(", HAS_HIST"), QStringLiteral(", ") + seal);
        return QStringLiteral("INSERT INTO NM_ICIMP_HIST (%1) SELECT %2 FROM NM_ICIMP_HIST WHERE "
                              "SEC_HIST = %3")
            .arg(columns, copied)
            .arg(from);
    };
    for (Backend backend : availableBackends()) {
        const auto add = [backend](const char *name, const QStringList &tampering, const char *kind,
                             int sequence) {
            QTest::newRow(rowName(name, backend).constData())
                << backend << tampering << QString::fromLatin1(kind) << sequence;
        };
        add("an untouched history holds", {}, "", 0);
        // Row 5 belongs to the first insert, in the middle of the chain. The break has to be
        // reported at that row, and not at the next one, whose seal was made over the old seal of
        // this one.
        add("a value changed is found at its row",
            { QStringLiteral("UPDATE NM_ICIMP_HIST SET VAL_NUEV = '520506' WHERE SEC_HIST = 5") },
            "changed", 5);
        add("a user changed is found at its row",
            { QStringLiteral("UPDATE NM_ICIMP_HIST SET USU_HIST = 'OTRO' WHERE SEC_HIST = 11") },
            "changed", 11);
        // On SQLite the role was null before, so this also shows that a null filled in later is
        // noticed: the role takes part in the seal.
        add("a role given to a row is found at its row",
            { QStringLiteral("UPDATE NM_ICIMP_HIST SET ROL_HIST = 'OTRO' WHERE SEC_HIST = 12") },
            "changed", 12);
        // The rows after it keep their numbers, so the jump from 6 to 8 gives the removal away.
        add("a row removed is found where it was",
            { QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST = 7") }, "missing", 7);
        // No row comes before it to show a jump, so the check has to know that a chain begins at
        // 1.
        add("the first row removed is found",
            { QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST = 1") }, "missing", 1);
        // Row 8 goes to 1008 and then to 7, closing the gap. The detour keeps a number from
        // meeting one still in use halfway through an update. With the numbers whole again only
        // the seals tell: the new row 7 was sealed after a row that is gone.
        add("a row removed and the rest renumbered is found where it was",
            { QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST = 7"),
                QStringLiteral("UPDATE NM_ICIMP_HIST SET SEC_HIST = SEC_HIST + 1000 WHERE "
                               "SEC_HIST > 7"),
                QStringLiteral("UPDATE NM_ICIMP_HIST SET SEC_HIST = SEC_HIST - 1001 WHERE "
                               "SEC_HIST > 1000") },
            "out of turn", 7);
        // Rows 6 to 16 go up by 1000 and down by 999, ending at 7 to 17, which leaves 6 free for a
        // copy of row 5. The copy brings a real seal, but one made for another place in the chain.
        add("a row put in between, the rest renumbered, is found where it was put",
            { QStringLiteral("UPDATE NM_ICIMP_HIST SET SEC_HIST = SEC_HIST + 1000 WHERE "
                             "SEC_HIST >= 6"),
                QStringLiteral("UPDATE NM_ICIMP_HIST SET SEC_HIST = SEC_HIST - 999 WHERE "
                               "SEC_HIST > 1000"),
                copyOf(5, 6, QStringLiteral("HAS_HIST")) },
            "out of turn", 6);
        // The history ends at 16, so the copy takes the next number and leaves no gap; its seal,
        // borrowed from row 3, is what does not follow from row 16.
        add("a row put in at the end with a made-up seal is found",
            { copyOf(3, 17, QStringLiteral("HAS_HIST")) }, "out of turn", 17);
        if (backend == Backend::PostgreSQL)
            add("a row put in at the end without a seal is found where every row is sealed by "
                "the triggers",
                { copyOf(3, 17, QStringLiteral("NULL")) }, "unsealed", 17);
        else
            // What the chain cannot see: the server seals what other programs wrote.
            add("a row put in at the end without a seal is sealed by the next transaction",
                { copyOf(3, 17, QStringLiteral("NULL")) }, "", 0);
    }
}

void TestHistory::theChainFindsEachTamperingAtTheRowItTouched()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QStringList, tampering);
    QFETCH(QString, kind);
    QFETCH(int, sequence);
    gStCodiUsua = moduleUser;
    {
        VNmIcimpDmr server(database.settings());
        DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
        rules->applyUpdates({}, { ruleUpdate(UpdateKind::Insert) });
        // The history gets 9 rows from the insert, 2 from this edit and 5 from the insert by hand
        // below, which gives values to five recorded fields: 16 in all. The row numbers in the
        // data function count on this order.
        RowUpdate edit
            = ruleUpdate(UpdateKind::Modify, QStringLiteral("COD_CUEN"), QStringLiteral("510510"));
        // Field 7, counted from 0, is OBS_ERVA in ruleValues; another order there would change a
        // different field here. ruleUpdate() marks one field, so the second is marked by hand.
        edit.fields[7].newValue = QStringLiteral("OTRA");
        edit.fields[7].changed = true;
        rules->applyUpdates({}, { edit });
        run(database.database(),
            QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, "
                           "TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 9, '510506', 10, "
                           "'C', 'PRUEBA', '2024-02-01 08:00:00.000', 'A')"));
    }
    // Checks the 16 rows before anything is tampered with, so a wrong starting point does not pass
    // for a break found.
    QCOMPARE(HistoryChain::verify(database.database()).rows, 16);
    for (const QString &statement : tampering)
        run(database.database(), statement);

    const ChainCheck check = HistoryChain::verify(database.database());
    // Turns the kind into the word used in the data rows, so that a failure prints a name; no
    // break gives an empty text, which is what the untouched history expects.
    const QHash<ChainBreak::Kind, QString> kinds
        = { { ChainBreak::Kind::Missing, QStringLiteral("missing") },
              { ChainBreak::Kind::Changed, QStringLiteral("changed") },
              { ChainBreak::Kind::OutOfTurn, QStringLiteral("out of turn") },
              { ChainBreak::Kind::Unsealed, QStringLiteral("unsealed") } };
    QCOMPARE(check.breaks ? kinds.value(check.breaks->kind) : QString(), kind);
    // Comes after the comparison of the kind, so a break that was expected and not found has
    // already failed the test; here only the cases that expect none leave.
    if (!check.breaks)
        return;
    QCOMPARE(check.breaks->sequence, sequence);
    // Maps each kind to the function that writes its message. The expected text is thus made by
    // the same functions the program uses, and what is checked is that the right one was called
    // with the right row number.
    const QHash<QString, QString (*)(qint64)> messages
        = { { QStringLiteral("missing"), &ChainMessages::missing },
              { QStringLiteral("changed"), &ChainMessages::changed },
              { QStringLiteral("out of turn"), &ChainMessages::outOfTurn },
              { QStringLiteral("unsealed"), &ChainMessages::unsealed } };
    QCOMPARE(check.breaks->message, messages.value(kind)(sequence));
}

void TestHistory::aRoleWithoutRightsOnTheHistoryWritesItThroughTheTriggers()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::EmptySchema);
    TestRole clerk(database, QStringLiteral("historia"), RoleRights::Data, QStringLiteral("x"));
    // Leaves the role able to write the rules and read the history, but not to write the history
    // itself.
    run(database.database(),
        QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON NM_ICIMP_HIST FROM %1").arg(clerk.name()));

    gStCodiUsua = moduleUser;
    {
        VNmIcimpDmr server(clerk.settings());
        server.provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleUpdate(UpdateKind::Insert) });
        // By hand the role cannot touch the history.
        QSqlQuery query(server.database().connection());
        // Shows that the revoke took effect; without it, the rows found below would prove nothing
        // about the triggers.
        QVERIFY(!query.exec(QStringLiteral("DELETE FROM NM_ICIMP_HIST")));
        // Runs on the very connection on which the server has just written as MARTA. The row must
        // show the unknown writer, so the module's user may hold for the server's own write only
        // and not linger in the session.
        QVERIFY(
            query.exec(QStringLiteral("UPDATE NM_ICIMP SET OBS_ERVA = 'A MANO' WHERE ") + theRule));
    }
    // The writer of the second row is compared with the clerk's name: the role that logged in,
    // though the trigger writes with rights the clerk does not have.
    QStringList rows = wholeRule(QStringLiteral("A"), QStringLiteral("1/C/7/10"), moduleUser);
    rows << QStringLiteral("M 1/C/7/10 OBS_ERVA NÓMINA A MANO %1").arg(unknownWriter);
    QCOMPARE(historyAfter(database.database(), 0, clerk.name()), rows);
    QCOMPARE(HistoryChain::verify(database.database()).rows, 10);
}

void TestHistory::aDatabaseWithoutHistoryReceivesItWithABaselineOfItsRules_data()
{
    addBackendColumn();
    // Tells the two starting points apart: no history at all, or one with nine sealed rows whose
    // triggers are gone.
    QTest::addColumn<bool>("tableKept");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a database made before the history", backend).constData())
            << backend << false;
        QTest::newRow(
            rowName("a database whose history triggers were dropped", backend).constData())
            << backend << true;
    }
}

void TestHistory::aDatabaseWithoutHistoryReceivesItWithABaselineOfItsRules()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(bool, tableKept);
    Database &connection = database.database();
    qint64 kept = 0;
    // Here the rule is recorded by a server first and the triggers are dropped afterwards, so
    // `kept` is 9 and the baseline has to go on from there.
    if (tableKept) {
        gStCodiUsua = moduleUser;
        VNmIcimpDmr server(database.settings());
        server.provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleUpdate(UpdateKind::Insert) });
        kept = lastSequence(connection);
        for (const QString &trigger :
            connection.dialect().schemaWriter().historyTriggerNames(Schema::ruleHistory()))
            run(connection,
                database.backend() == Backend::SQLite
                    ? QStringLiteral("DROP TRIGGER %1").arg(trigger)
                    : QStringLiteral("DROP TRIGGER %1 ON NM_ICIMP").arg(trigger));
    } else {
        // The history goes before the rule is inserted, so nothing records the insert. The
        // statement by hand gives the same values as ruleValues, which lets wholeRule() describe
        // both cases.
        dropHistory(database);
        run(connection,
            QStringLiteral(
                "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, "
                "TIP_CONC, NIT_BENE, OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT) "
                "VALUES (1, 7, '510506', '250505', 10, 'C', 900123456, 'NÓMINA', "
                "'PRUEBA', '2024-03-01 10:15:00.000', 'A', 3)"));
    }
    // Written while nothing recorded it.
    run(connection,
        QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, "
                       "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 2, '510506', 10, 'C', 'PRUEBA', "
                       "'2024-02-01 08:00:00.000', 'A')"));

    gStCodiUsua = moduleUser;
    VNmIcimpDmr server(database.settings());
    // A second opening finds the triggers in place and must add nothing; a second baseline would
    // double the rows compared below.
    VNmIcimpDmr again(database.settings()); // once is enough
    const QString unknown = unknownOn(database);
    // Item 2 was written last and is still listed first, because the baseline follows the key. It
    // has five rows, as fields without a value get none. The writer is the unknown one, though the
    // module's user is set: whoever opens the database did not write these rules.
    QStringList baseline = { QStringLiteral("L 1/C/2/10 COD_EMPR - 1 %1").arg(unknownWriter),
        QStringLiteral("L 1/C/2/10 COD_CONC - 2 %1").arg(unknownWriter),
        QStringLiteral("L 1/C/2/10 COD_CUEN - 510506 %1").arg(unknownWriter),
        QStringLiteral("L 1/C/2/10 COD_GAST - 10 %1").arg(unknownWriter),
        QStringLiteral("L 1/C/2/10 TIP_CONC - C %1").arg(unknownWriter) };
    // The rule is listed again in full even when the kept history already has its insert: with the
    // triggers gone for a time, its earlier rows no longer prove what it holds.
    baseline << wholeRule(QStringLiteral("L"), QStringLiteral("1/C/7/10"), unknownWriter);
    QCOMPARE(historyAfter(connection, kept, unknown), baseline);

    // An edit after the upgrade shows that the new triggers work and that the module's user is
    // recorded again.
    server.provider(QStringLiteral("DtsPNmIcimp"))
        ->applyUpdates({}, { ruleUpdate(UpdateKind::Modify, QStringLiteral("CAS_CONT"), 4) });
    QCOMPARE(historyAfter(connection, kept + baseline.size(), unknown),
        QStringList { QStringLiteral("M 1/C/7/10 CAS_CONT 3 4 MARTA") });
    const ChainCheck check = HistoryChain::verify(connection);
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
    // The baseline has 5 + 9 = 14 rows and the edit one, so the chain ends at 15 on a new history
    // and at 24 on the kept one, with no break between the old rows and the new.
    QCOMPARE(check.rows, kept + baseline.size() + 1);
}

void TestHistory::aDatabaseWithAnEarlierHistoryFunctionReceivesTheCurrentOneWithoutABaseline()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::EmptySchema);
    Database &connection = database.database();
    gStCodiUsua = moduleUser;
    {
        VNmIcimpDmr server(database.settings());
        server.provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleUpdate(UpdateKind::Insert) });
    }
    // Nine rows, all from the current function; whatever comes after this mark was written once
    // the function had been replaced.
    const qint64 kept = lastSequence(connection);
    // An earlier version of the function under the same triggers, here one that records nothing.
    run(connection,
        QStringLiteral("CREATE OR REPLACE FUNCTION NM_ICIMP_HIST_FN() RETURNS trigger LANGUAGE "
                       "plpgsql AS $$ BEGIN RETURN NULL; END $$"));

    // The opening has to notice the function's text, since the triggers themselves are there under
    // their right names.
    VNmIcimpDmr server(database.settings());
    server.provider(QStringLiteral("DtsPNmIcimp"))
        ->applyUpdates({}, { ruleUpdate(UpdateKind::Modify, QStringLiteral("CAS_CONT"), 4) });
    // One row and no more: had the opening taken the history for a missing one, "L" rows would
    // stand before the edit. Had it left the function as it was, there would be no row at all.
    QCOMPARE(historyAfter(connection, kept, unknownOn(database)),
        QStringList { QStringLiteral("M 1/C/7/10 CAS_CONT 3 4 MARTA") });
    const ChainCheck check = HistoryChain::verify(connection);
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
    QCOMPARE(check.rows, kept + 1);
}

namespace {

// What an opening tells of the baseline's progress, each report as "done/total".
struct RecordedProgress : UpgradeProgress {
    // The reports are kept in the order they came, so the test can look at the first, the last and
    // their number.
    QStringList reports;
    void baselineWritten(qint64 done, qint64 total) override
    {
        reports << QStringLiteral("%1/%2").arg(done).arg(total);
    }
};

// Rule `i` of the many rules below: letter, item, expense and the fields that have a value, each
// as "FIELD value", in the history's order of fields.
struct ManyRule {
    QString letter;
    int item = 0;
    int expense = 0;
    QStringList fields;
};

// Repeats in C++ what the test's INSERT computes in SQL, so a change to one has to be made in the
// other. Rule 12 has letter A, item 12 and expense 12 % 7 + 1 = 6; being even it has no
// counter-account. As a multiple of 4 and of 3 it has the tax number 900000012 and the remark
// "NÓMINA 12", and not being one of 5 it has no accounting case.
ManyRule manyRule(int i)
{
    ManyRule rule { i % 2 == 0 ? QStringLiteral("A") : QStringLiteral("C"), i, i % 7 + 1, {} };
    rule.fields << QStringLiteral("COD_EMPR 1") << QStringLiteral("COD_CONC %1").arg(i)
                << QStringLiteral("COD_CUEN 510506");
    if (i % 2 == 1)
        rule.fields << QStringLiteral("COD_CTRP 250505");
    rule.fields << QStringLiteral("COD_GAST %1").arg(rule.expense)
                << QStringLiteral("TIP_CONC %1").arg(rule.letter);
    if (i % 4 == 0)
        rule.fields << QStringLiteral("NIT_BENE %1").arg(900000000 + i);
    if (i % 3 == 0)
        rule.fields << QStringLiteral("OBS_ERVA NÓMINA %1").arg(i);
    if (i % 5 == 0)
        rule.fields << QStringLiteral("CAS_CONT %1").arg(i);
    return rule;
}

} // namespace

void TestHistory::aRowAppendedUnsealedIsSealedBeforeTheBaseline()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    Database &connection = database.database();
    gStCodiUsua = moduleUser;
    {
        VNmIcimpDmr server(database.settings());
        server.provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleUpdate(UpdateKind::Insert) });
    }
    // The nine rows sealed by the triggers; the row added by hand takes number 10.
    const qint64 kept = lastSequence(connection);
    // Without its triggers the history counts as interrupted, and the next opening writes a
    // baseline after the row added below.
    for (const QString &trigger :
        connection.dialect().schemaWriter().historyTriggerNames(Schema::ruleHistory()))
        run(connection,
            database.backend() == Backend::SQLite
                ? QStringLiteral("DROP TRIGGER %1").arg(trigger)
                : QStringLiteral("DROP TRIGGER %1 ON NM_ICIMP").arg(trigger));
    // Another program's row after the last sealed one, as a trigger would have left it.
    run(connection,
        QStringLiteral("INSERT INTO NM_ICIMP_HIST (SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, "
                       "COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, CAM_HIST, VAL_ANTE, VAL_NUEV) "
                       "VALUES (%1, '2024-03-02 09:00:00.000', 'OTRO', 'M', 1, 'C', 7, 10, "
                       "'CAS_CONT', '3', '5')")
            .arg(kept + 1));

    VNmIcimpDmr server(database.settings());
    const QStringList rows = historyAfter(connection, kept, unknownOn(database));
    // The foreign row stays as it was written, although it says 5 and the rule holds 3; the
    // baseline after it states the real value.
    QCOMPARE(rows.value(0), QStringLiteral("M 1/C/7/10 CAS_CONT 3 5 OTRO"));
    QCOMPARE(
        rows.mid(1), wholeRule(QStringLiteral("L"), QStringLiteral("1/C/7/10"), unknownWriter));
    // The chain ends at 9 + 1 + 9 = 19 rows. Each seal is made from the one before it, so the row
    // by hand had to be sealed before the first row of the baseline.
    const ChainCheck check = HistoryChain::verify(connection);
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
    QCOMPARE(check.rows, kept + rows.size());
}

void TestHistory::aBaselineIsWrittenAsOneStatementWouldAndSealedInBatches_data()
{
    addBackendColumn();
    QTest::addColumn<int>("rules");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a few rules are sealed in one batch", backend).constData())
            << backend << 40;
        QTest::newRow(rowName("rules whose rows fill more than one batch", backend).constData())
            << backend << 4500;
    }
}

void TestHistory::aBaselineIsWrittenAsOneStatementWouldAndSealedInBatches()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(int, rules);
    Database &connection = database.database();
    // With the history gone, the insert below is recorded by nothing, and the opening finds all
    // the rules still to be listed.
    dropHistory(database);
    // Letters alternate, so that the history's order of the key (company, letter, item, expense)
    // is not the table's.
    run(connection,
        QStringLiteral(
            "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) INSERT "
            "INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, NIT_BENE, "
            "OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT) SELECT 1, I, '510506', CASE WHEN "
            "I % 2 = 1 THEN '250505' END, I % 7 + 1, CASE WHEN I % 2 = 0 THEN 'A' ELSE 'C' END, "
            "CASE WHEN I % 4 = 0 THEN 900000000 + I END, CASE WHEN I % 3 = 0 THEN 'NÓMINA ' || "
            "CAST(I AS VARCHAR(8)) END, 'PRUEBA', '2024-03-01 10:15:00.000', 'A', CASE WHEN I % 5 "
            "= 0 THEN I END FROM N")
            .arg(rules));

    RecordedProgress progress;
    {
        // Reports reach `progress` while this object lives, so the server has to be opened inside
        // the block.
        const UpgradeProgressScope shown(progress);
        VNmIcimpDmr server(database.settings());
    }

    // Letters are the outer loop because the key's order puts the letter before the item. There is
    // one company and each item comes once, so the expense never decides the order.
    QStringList expected;
    for (const char *letter : { "A", "C" })
        for (int i = 1; i <= rules; ++i)
            if (const ManyRule rule = manyRule(i); rule.letter == QLatin1String(letter))
                for (const QString &field : rule.fields) {
                    // Splits at the first blank only: "OBS_ERVA NÓMINA 12" gives the field
                    // OBS_ERVA and the value "NÓMINA 12".
                    const qsizetype blank = field.indexOf(u' ');
                    expected << QStringLiteral("L 1/%1/%2/%3 %4 - %5 %6")
                                    .arg(rule.letter)
                                    .arg(rule.item)
                                    .arg(rule.expense)
                                    .arg(field.left(blank), field.mid(blank + 1), unknownWriter);
                }
    const QStringList written = historyAfter(connection, 0, unknownOn(database));
    // Compared before the contents, so a baseline that is too short or too long shows up as two
    // numbers.
    QCOMPARE(written.size(), expected.size());
    QCOMPARE(written, expected);
    QCOMPARE(lastSequence(connection), qint64(expected.size()));
    // Every seal is the one the row before it and the row's own content make.
    const ChainCheck check = HistoryChain::verify(connection);
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
    QCOMPARE(check.rows, qint64(expected.size()));

    // With 40 rules, the five fields that each rule has make 200 rows, and the others add 20
    // counter-accounts, 10 tax numbers, 13 remarks and 8 accounting cases: 251 in all. The first
    // report is then "0/251" and the last "251/251".
    const QString total = QString::number(expected.size());
    // Told before the first batch and after each of them.
    QCOMPARE(progress.reports.value(0), QStringLiteral("0/") + total);
    QCOMPARE(progress.reports.value(progress.reports.size() - 1), total + u'/' + total);
    QCOMPARE(progress.reports.size(), expected.size() > 30000 ? 3 : 2);
}

void TestHistory::aHistorySealedBeforeRolesWereRecordedHoldsAndGoesOn()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    Database &connection = database.database();
    run(connection, QStringLiteral("ALTER TABLE NM_ICIMP_HIST DROP COLUMN ROL_HIST"));
    // Two rows as the earlier version sealed them: without a role.
    QVariant previous;
    for (int sequence = 1; sequence <= 2; ++sequence) {
        // The sealed values as texts, in the order the seal takes them: number, time, user,
        // operation, company, letter, item, expense, field, old and new value. They have to agree
        // with what the INSERT stores, as the check makes the seal again from the stored row; the
        // time, for one, is written alike in both.
        const QVariantList content = { QString::number(sequence),
            QStringLiteral("2024-03-01 10:00:00.000"), QStringLiteral("ANA"), QStringLiteral("A"),
            QStringLiteral("1"), QStringLiteral("C"), QStringLiteral("2"), QStringLiteral("10"),
            sequence == 1 ? QStringLiteral("COD_EMPR") : QStringLiteral("COD_CUEN"), QVariant(),
            sequence == 1 ? QStringLiteral("1") : QStringLiteral("510506") };
        // For the first row `previous` is a null value, as nothing comes before it; the second row
        // is sealed over the first one's seal.
        const QString seal = HistoryChain::sealOf(previous, content);
        run(connection,
            QStringLiteral("INSERT INTO NM_ICIMP_HIST (SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, "
                           "COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, CAM_HIST, VAL_ANTE, VAL_NUEV, "
                           "HAS_HIST) VALUES (%1, '2024-03-01 10:00:00.000', 'ANA', 'A', 1, 'C', "
                           "2, 10, '%2', NULL, '%3', '%4')")
                .arg(QString::number(sequence), content.at(8).toString(), content.at(10).toString(),
                    seal));
        previous = seal;
    }

    gStCodiUsua = moduleUser;
    VNmIcimpDmr server(database.settings());
    server.provider(QStringLiteral("DtsPNmIcimp"))
        ->applyUpdates({}, { ruleUpdate(UpdateKind::Insert) });
    const ChainCheck check = HistoryChain::verify(connection);
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
    // Two rows sealed in the earlier way and nine from the insert. One check has to accept both,
    // so a row without a role must still give the seal it was given when the column did not exist.
    QCOMPARE(check.rows, 11);
    // The role from the rows the upgraded history wrote on, where the engine has roles.
    const QString role
        = database.backend() == Backend::SQLite ? QStringLiteral("-") : unknownOn(database);
    QSqlQuery query(connection.connection());
    QVERIFY(query.exec(QStringLiteral("SELECT SEC_HIST, ROL_HIST FROM NM_ICIMP_HIST ORDER BY "
                                      "SEC_HIST")));
    QStringList roles;
    while (query.next())
        roles << QStringLiteral("%1 %2").arg(query.value(0).toString(), text(query.value(1)));
    QStringList expected = { QStringLiteral("1 -"), QStringLiteral("2 -") };
    for (int sequence = 3; sequence <= 11; ++sequence)
        expected << QStringLiteral("%1 %2").arg(sequence).arg(role);
    // The old rows have to stay at null: filling in a role during the upgrade would change what
    // their seals were made from.
    QCOMPARE(roles, expected);
}

void TestHistory::eachWriteSaysWhereItCameFrom_data()
{
    addBackendColumn();
    // "screen": through the server a screen's connection makes; "server ORIGIN": through a
    // server made by hand, within the origin's scope ("-" none); "sql": by hand.
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("origin");
    for (Backend backend : availableBackends()) {
        // Gives the expected origin as the program's own constant, while the words after "server"
        // are written out; the two meeting in the test fixes the text stored in the history.
        const auto add = [backend](const char *name, const char *writer, QStringView origin) {
            QTest::newRow(rowName(name, backend).constData())
                << backend << QString::fromLatin1(writer) << origin.toString();
        };
        add("a post on the screen is the screen's", "screen", WriteOrigin::screen);
        add("an import says so", "server importacion", WriteOrigin::import);
        add("a copy says so", "server copia", WriteOrigin::copy);
        add("a restore says so", "server restauracion", WriteOrigin::restore);
        add("a server that says nothing is another program's", "server -", WriteOrigin::other);
        add("a statement by hand is another program's", "sql", WriteOrigin::other);
    }
}

void TestHistory::eachWriteSaysWhereItCameFrom()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, writer);
    QFETCH(QString, origin);
    gStCodiUsua = moduleUser;
    // The server made through the registry is given no settings, so the login's globals have to
    // point at this database before it is created.
    database.applyToLoginGlobals();
    const qint64 before = lastSequence(database.database());
    if (writer == u"sql") {
        run(database.database(),
            QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, "
                           "TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 7, '510506', 10, "
                           "'C', 'PRUEBA', '2024-02-01 08:00:00.000', 'A')"));
    } else {
        // The screen's server comes from the registry, as a screen gets it, and no scope is opened
        // for it here: the origin has to come from that way of creating it. The other one is
        // constructed directly and has no origin unless a scope gives it one.
        std::unique_ptr<AppServer> server = writer == u"screen"
            ? ServerRegistry::create(VNmIcimpDmr::classId(), VNmIcimpDmr::programId())
            : std::make_unique<VNmIcimpDmr>(database.settings());
        const QString scope = writer.section(u' ', 1);
        // Optional, because some cases write without a scope. Declared outside the `if`, it lasts
        // until the end of the block and so covers the write; a scope made inside the `if` would
        // be over before it.
        std::optional<WriteOrigin::Scope> within;
        if (!scope.isEmpty() && scope != u"-")
            within.emplace(scope);
        server->provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleUpdate(UpdateKind::Insert) });
    }
    // The scope has ended with the block, and the current origin must be empty again, or the next
    // write in this thread of work would inherit it.
    QCOMPARE(WriteOrigin::current(), QString());
    QSqlQuery query(database.database().connection());
    QVERIFY(
        query.exec(QStringLiteral("SELECT DISTINCT ORI_HIST FROM NM_ICIMP_HIST WHERE SEC_HIST > %1")
                       .arg(before)));
    QStringList origins;
    while (query.next())
        origins << text(query.value(0));
    // The query asks for distinct origins, so one value here means that every row of the write has
    // it; a field recorded without it would add a second one.
    QCOMPARE(origins, QStringList { origin });
    const ChainCheck check = HistoryChain::verify(database.database());
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
}

void TestHistory::theDemoIsItsUsersLoad()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QSqlQuery query(database.database().connection());
    // Grouping by user and origin gives a line for each pair, so the single line expected below
    // means that the whole demo was recorded under one user and as one kind of write.
    QVERIFY(query.exec(QStringLiteral("SELECT USU_HIST, ORI_HIST, COUNT(*) FROM NM_ICIMP_HIST "
                                      "GROUP BY USU_HIST, ORI_HIST")));
    QStringList writers;
    while (query.next())
        writers << text(query.value(0)) + u' ' + text(query.value(1));
    QCOMPARE(writers, QStringList { QStringLiteral("ADMIN carga") });
    QVERIFY(lastSequence(database.database()) > 0);
    const ChainCheck check = HistoryChain::verify(database.database());
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
}

void TestHistory::aHistoryMadeBeforeOriginsHoldsAndGoesOn()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    Database &connection = database.database();
    // The database as the version before origins left it: no ORI_HIST, and triggers (here
    // ones that record nothing) and a user's table of its own.
    if (database.backend() == Backend::SQLite) {
        // SQLite refuses to drop a column that a trigger names, so the triggers go before the
        // column does.
        for (const QString &trigger :
            connection.dialect().schemaWriter().historyTriggerNames(Schema::ruleHistory()))
            run(connection, QStringLiteral("DROP TRIGGER %1").arg(trigger));
        // This table is made again without a column for the origin. The CHECK on UNO allows a
        // single row in it.
        run(connection, QStringLiteral("DROP TABLE NM_ICIMP_HIST_USU"));
        run(connection,
            QStringLiteral("CREATE TABLE NM_ICIMP_HIST_USU (UNO INTEGER PRIMARY KEY CHECK (UNO = "
                           "1), USU_HIST VARCHAR(64) NOT NULL)"));
        run(connection, QStringLiteral("ALTER TABLE NM_ICIMP_HIST DROP COLUMN ORI_HIST"));
        // Puts back triggers with the right names and another text. The upgrade therefore meets a
        // history with outdated triggers and not one without any, and must replace them without
        // writing a baseline.
        for (const QString &trigger :
            connection.dialect().schemaWriter().historyTriggerNames(Schema::ruleHistory()))
            run(connection,
                QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON NM_ICIMP BEGIN SELECT 1; END")
                    .arg(trigger));
    } else {
        // On PostgreSQL the triggers can stay: what they record is in the function's body, so
        // replacing that body is enough to stand for an earlier version.
        run(connection,
            QStringLiteral("CREATE OR REPLACE FUNCTION NM_ICIMP_HIST_FN() RETURNS trigger LANGUAGE "
                           "plpgsql AS $$ BEGIN RETURN NULL; END $$"));
        run(connection, QStringLiteral("ALTER TABLE NM_ICIMP_HIST DROP COLUMN ORI_HIST"));
        // Rows wait in this table until the commit, so it has a column for the origin as well and
        // has to lose it too.
        run(connection, QStringLiteral("ALTER TABLE NM_ICIMP_HIST_PEND DROP COLUMN ORI_HIST"));
    }
    // Two rows as that version sealed them: without an origin.
    QVariant previous;
    for (int sequence = 1; sequence <= 2; ++sequence) {
        // Eleven values and no origin, so the seal is the one a version without that column would
        // have made. An upgrade that began to count the missing origin would break the chain at
        // row 1.
        const QVariantList content = { QString::number(sequence),
            QStringLiteral("2024-03-01 10:00:00.000"), QStringLiteral("ANA"), QStringLiteral("A"),
            QStringLiteral("1"), QStringLiteral("C"), QStringLiteral("2"), QStringLiteral("10"),
            sequence == 1 ? QStringLiteral("COD_EMPR") : QStringLiteral("COD_CUEN"), QVariant(),
            sequence == 1 ? QStringLiteral("1") : QStringLiteral("510506") };
        const QString seal = HistoryChain::sealOf(previous, content);
        run(connection,
            QStringLiteral("INSERT INTO NM_ICIMP_HIST (SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, "
                           "COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, CAM_HIST, VAL_ANTE, VAL_NUEV, "
                           "HAS_HIST) VALUES (%1, '2024-03-01 10:00:00.000', 'ANA', 'A', 1, 'C', "
                           "2, 10, '%2', NULL, '%3', '%4')")
                .arg(QString::number(sequence), content.at(8).toString(), content.at(10).toString(),
                    seal));
        previous = seal;
    }

    // Opened again, it is brought up to date and goes on with origins.
    gStCodiUsua = moduleUser;
    VNmIcimpDmr server(database.settings());
    {
        // The scope is opened after the server and covers the write alone, so the opening and its
        // upgrade run without an origin.
        const WriteOrigin::Scope importing(WriteOrigin::import);
        server.provider(QStringLiteral("DtsPNmIcimp"))
            ->applyUpdates({}, { ruleUpdate(UpdateKind::Insert) });
    }
    // The nine rows of the insert follow the two old ones directly, which shows that the upgrade
    // itself wrote nothing into the history.
    QCOMPARE(historyAfter(connection, 2, unknownOn(database)),
        wholeRule(QStringLiteral("A"), QStringLiteral("1/C/7/10"), moduleUser));
    QSqlQuery query(connection.connection());
    QVERIFY(query.exec(QStringLiteral("SELECT SEC_HIST, ORI_HIST FROM NM_ICIMP_HIST ORDER BY "
                                      "SEC_HIST")));
    QStringList origins;
    while (query.next())
        origins << QStringLiteral("%1 %2").arg(query.value(0).toString(), text(query.value(1)));
    QStringList expected { QStringLiteral("1 -"), QStringLiteral("2 -") };
    // Two old rows and nine new ones: numbers 3 to 11 have the origin, while 1 and 2 must still be
    // null, since writing one into them would change what was sealed.
    for (int sequence = 3; sequence <= 11; ++sequence)
        expected << QStringLiteral("%1 importacion").arg(sequence);
    QCOMPARE(origins, expected);
    // The rows sealed without an origin hold beside those sealed with one.
    const ChainCheck check = HistoryChain::verify(connection);
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
    QCOMPARE(check.rows, 11);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
