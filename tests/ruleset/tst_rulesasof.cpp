// A company's rules as of an instant, put together from the history on both engines: every
// write up to the instant and none after, a rule followed through a change of its key and its
// deletion, the refusals before the history and on a broken chain, and, against a copy of the
// rules taken at that instant, the rule set that stood before a restore.

#include "AsOfTerms.h"
#include "HistoryChain.h"
#include "HistoryFixture.h"
#include "HistoryTerms.h"
#include "RuleHistory.h"
#include "RuleSetAsOf.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTest>
#include <QThread>

using namespace VardelTest;

namespace {

// A rule's fields in one line, in the order of the history's fields.
QString line(const QHash<QString, QString> &values)
{
    // Walking the field table instead of the hash fixes the order, since a QHash iterates in no
    // stable order. Two hashes with the same values therefore give the same text, and a plain
    // string comparison is enough.
    QStringList fields;
    for (const HistoryTerms::HistoryField &field : HistoryTerms::fields) {
        const QString column = field.column.toString();
        // A column missing from the hash and one held as a null string are both left out, so an
        // unset field reads the same from the history and from the table. An empty string that is
        // not null still prints, as the column name and an equals sign.
        if (values.contains(column) && !values.value(column).isNull())
            fields << column + u'=' + values.value(column);
    }
    return fields.join(u' ');
}

// The rules keep the order in which the read returned them, so comparing two of these lists checks
// the order of the rules as well as their fields.
QStringList lines(const RulesAsOf &rules)
{
    QStringList all;
    for (const AsOfRule &rule : rules.rules)
        all << line(rule.version().values);
    return all;
}

// The milliseconds are part of the format: a text without them gives an invalid QDateTime, not a
// time at .000.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Adapts the chain's verification to the callback the read takes: no value means the chain holds
// up to that sequence, a text is the message of the break. The database is captured by reference
// and has to outlive the callback.
RuleSetAsOf::ChainCheck chainOf(Database &database)
{
    return [&database](qint64 upTo) -> std::optional<QString> {
        const ChainCheck check = HistoryChain::verify(database, upTo);
        return check.breaks ? std::optional<QString>(check.breaks->message) : std::nullopt;
    };
}

// The rules of company 1 as a database holds them, as the history writes their fields.
QStringList storedRules(Database &database)
{
    // The select list follows the field table, because the values are read back by position
    // further down. NIT_BENE is asked for as a float and every other column as a string, so each
    // value gets the text form the history gives it.
    QStringList columns;
    for (const HistoryTerms::HistoryField &field : HistoryTerms::fields)
        columns << database.dialect().historyValueText(field.column.toString(),
            field.column == u"NIT_BENE" ? FieldType::Float : FieldType::String);
    QSqlQuery query(database.connection());
    // The order is C, A, P, then any other type, and by key within a type. The result is compared
    // with the read's list position by position, so the two orders must agree.
    query.exec(QStringLiteral("SELECT %1 FROM NM_ICIMP WHERE COD_EMPR = 1 ORDER BY CASE TIP_CONC "
                              "WHEN 'C' THEN 0 WHEN 'A' THEN 1 WHEN 'P' THEN 2 ELSE 3 END, "
                              "COD_CONC, COD_GAST")
                   .arg(columns.join(QStringLiteral(", "))));
    QStringList rules;
    while (query.next()) {
        QHash<QString, QString> values;
        for (int i = 0; i < int(HistoryTerms::fields.size()); ++i)
            if (!query.value(i).isNull())
                values.insert(HistoryTerms::fields[i].column.toString(), query.value(i).toString());
        rules << line(values);
    }
    return rules;
}

// The time of the last write, as the history stored it.
QDateTime lastWrite(Database &database)
{
    // The last write is the row with the highest SEC_HIST, not the one with the latest time, so
    // rows sharing a millisecond still give one definite answer.
    QSqlQuery query(database.connection());
    query.exec(QStringLiteral("SELECT %1 FROM NM_ICIMP_HIST ORDER BY SEC_HIST DESC LIMIT 1")
                   .arg(database.dialect().historyTimeText(QStringLiteral("FEC_HIST"))));
    query.next();
    return at(qPrintable(query.value(0).toString()));
}

// Writes the next statement a few milliseconds later, so that it is after any instant taken.
void laterRun(Database &database, const QString &statement)
{
    // Instants are compared to the millisecond and a write at the very instant counts. Without the
    // pause, a statement run within the same millisecond as the instant just taken would be
    // counted as part of it.
    QThread::msleep(15);
    RuleSetTest::run(database, statement);
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name ending in _data and runs the test
// once for each row that slot adds.
class TestRulesAsOf : public QObject {
    Q_OBJECT
private slots:
    void theRulesAreEveryWriteUpToTheInstant_data();
    void theRulesAreEveryWriteUpToTheInstant();
    void beforeTheHistoryThereIsNothing_data() { addBackendRows(); }
    void beforeTheHistoryThereIsNothing();
    void aBrokenChainRefusesNamingTheRow_data();
    void aBrokenChainRefusesNamingTheRow();
    void theRulesBeforeARestoreAreTheRulesStoredThen_data() { addBackendRows(); }
    void theRulesBeforeARestoreAreTheRulesStoredThen();
    void anInstantIsADayOrASecond_data();
    void anInstantIsADayOrASecond();
};

void TestRulesAsOf::theRulesAreEveryWriteUpToTheInstant_data()
{
    // The backend column has to come first: a row's values are streamed in the order the columns
    // were added, and the rows below begin with the backend.
    addBackendColumn();
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QStringList>("rules");
    // The first rule as created, with expense 10 and account 510506. The later cases follow it to
    // account 51, then to expense 20 with a note, then to its deletion's neighbour taking over the
    // old key.
    const QString movedAway
        = QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=10 COD_CUEN=510506 "
                         "COD_CTRP=250505");
    const QString beneficiary
        = QStringLiteral("COD_EMPR=1 TIP_CONC=A COD_CONC=7 COD_GAST=1 COD_CUEN=510506");
    struct Case {
        const char *name;
        const char *instant;
        QStringList rules;
    };
    // Each expected text lists its fields in the field table's order, and type C comes before type
    // A. The two cases around 09:00:00.000 on 5 March pin the boundary: at that instant the
    // account is already 51, one millisecond earlier it is still 510506.
    const QList<Case> cases = {
        { "after the first day's writes both created rules stand", "2024-03-01 12:00:00.000",
            { movedAway, beneficiary } },
        { "a write at the very instant counts", "2024-03-05 09:00:00.000",
            { QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=10 COD_CUEN=51 "
                             "COD_CTRP=250505"),
                beneficiary } },
        { "a write a millisecond after the instant does not", "2024-03-05 08:59:59.999",
            { movedAway, beneficiary } },
        { "a rule moved to another key keeps the fields the move left", "2024-03-12 10:00:00.000",
            { QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=20 COD_CUEN=51 "
                             "COD_CTRP=250505 OBS_ERVA=AJUSTE"),
                beneficiary } },
        { "a deleted rule is gone", "2024-03-15 10:00:00.000",
            { QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=20 COD_CUEN=51 "
                             "COD_CTRP=250505 OBS_ERVA=AJUSTE") } },
        { "a new rule under a key another rule left stands beside it", "2024-03-21 00:00:00.000",
            { QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=10 COD_CUEN=250505"),
                QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=20 COD_CUEN=51 "
                               "COD_CTRP=250505 OBS_ERVA=AJUSTE") } },
    };
    for (Backend backend : availableBackends())
        for (const Case &c : cases)
            QTest::newRow(rowName(c.name, backend)) << backend << at(c.instant) << c.rules;
}

void TestRulesAsOf::theRulesAreEveryWriteUpToTheInstant()
{
    QFETCH(QDateTime, instant);
    QFETCH(QStringList, rules);
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    RuleSetTest::seedCleanMasters(database.database());
    HistoryTest::seedKnownWrites(database.database());
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    QString error;
    // The known writes are numbered from 1001: no chain to verify.
    const std::optional<RulesAsOf> found = RuleSetAsOf(&provider).read(1, instant, {}, error);
    QVERIFY2(found, qPrintable(error));
    QCOMPARE(lines(*found), rules);
    QCOMPARE(found->instant, instant);
    // Company 2 has no rules, but the history has begun by then, so the answer is an empty set and
    // not a refusal.
    const std::optional<RulesAsOf> other = RuleSetAsOf(&provider).read(2, instant, {}, error);
    QVERIFY2(other, qPrintable(error));
    QCOMPARE(other->rules.size(), 0);
}

void TestRulesAsOf::beforeTheHistoryThereIsNothing()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    RuleSetTest::seedCleanMasters(database.database());
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    QString error;
    // With no history row at all the read refuses with a message of its own, distinct from the one
    // for an instant that is merely too early.
    QVERIFY(!RuleSetAsOf(&provider).read(1, at("2024-03-01 12:00:00.000"), {}, error));
    QCOMPARE(error, AsOfTerms::emptyHistory.toString());

    HistoryTest::seedKnownWrites(database.database());
    // The first known write is at 10:00 on 1 March, so this instant, the last millisecond of 29
    // February, lies before the whole history.
    const QDateTime before = at("2024-02-29 23:59:59.999");
    QVERIFY(!RuleSetAsOf(&provider).read(1, before, {}, error));
    QCOMPARE(error, AsOfTerms::beforeHistory(before, at("2024-03-01 10:00:00.000")));
    // The expected message above comes from the same helper as the real one, so this checks
    // separately that the text does show when the history begins.
    QVERIFY(error.contains(u"2024-03-01 10:00:00"));
}

void TestRulesAsOf::aBrokenChainRefusesNamingTheRow_data()
{
    addBackendColumn();
    QTest::addColumn<qint64>("changed");
    QTest::addColumn<bool>("refused");
    for (Backend backend : availableBackends()) {
        // The instant falls on row 6. Row 3 lies inside the verified stretch, row 6 is its
        // inclusive end and row 7 is the first row past it, so only the last case leaves the read
        // able to answer.
        QTest::newRow(rowName("a row changed before the instant refuses", backend))
            << backend << qint64(3) << true;
        QTest::newRow(rowName("the instant's own row changed refuses", backend))
            << backend << qint64(6) << true;
        QTest::newRow(rowName("a row changed after the instant leaves the rules be", backend))
            << backend << qint64(7) << false;
    }
}

void TestRulesAsOf::aBrokenChainRefusesNamingTheRow()
{
    QFETCH(qint64, changed);
    QFETCH(bool, refused);
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    Database &db = database.database();
    RuleSetTest::seedCleanMasters(db);
    // Six rows for the first rule, then the second rule's from row 7 on.
    RuleSetTest::run(db, RuleSetTest::ruleInsert(1, 2, 10, "C", "510506", "250505"));
    HistoryChain::verify(db);
    // Taken before the second insert, so the instant is the time of row 6, the last of the first
    // rule's rows.
    const QDateTime instant = lastWrite(db);
    laterRun(db, RuleSetTest::ruleInsert(1, 2, 20, "C", "510506", "250505"));
    HistoryChain::verify(db);
    // Changing a stored value directly in the history table leaves the row at odds with the chain
    // built over it.
    RuleSetTest::run(db,
        QStringLiteral("UPDATE NM_ICIMP_HIST SET VAL_NUEV = '999' WHERE SEC_HIST = %1")
            .arg(changed));
    SqlProvider provider(db, QStringLiteral("DtsPGeneral"), {}, {});
    QString error;
    const std::optional<RulesAsOf> found
        = RuleSetAsOf(&provider).read(1, instant, chainOf(db), error);
    QCOMPARE(!found, refused);
    if (refused) {
        // The space after the number keeps one row from passing for another: a search for row 3
        // would otherwise also match row 30.
        QVERIFY2(error.contains(QStringLiteral("SEC_HIST %1 ").arg(changed)), qPrintable(error));
        // With an empty detail the helper yields just the opening of the message, which must stand
        // before the chain's own text.
        QVERIFY(error.startsWith(AsOfTerms::chainBroken(instant, {})));
    } else {
        // The second rule was inserted after the instant, so one rule remains, and row 6 is the
        // last one taken into account.
        QCOMPARE(found->rules.size(), 1);
        QCOMPARE(found->lastSequence, qint64(6));
    }
}

void TestRulesAsOf::theRulesBeforeARestoreAreTheRulesStoredThen()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    Database &db = database.database();
    RuleSetTest::seedCleanMasters(db);
    // The expense is left out of the condition on purpose: the rule moves from 10 to 20 and back,
    // and the same condition has to find it each time. The leading space lets it be appended
    // straight to a statement.
    const QString rule = QStringLiteral(" WHERE COD_EMPR = 1 AND TIP_CONC = 'C' AND COD_CONC = 2");
    for (const QString &statement : {
             // This rule is never touched again, so it must come through the read exactly as
             // inserted.
             RuleSetTest::ruleInsert(1, 1, 1, "C", "510506", "250505"),
             RuleSetTest::ruleInsert(1, 2, 10, "C", "510506", "250505"),
             RuleSetTest::ruleInsert(1, 7, 1, "A", "510506", nullptr),
             QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '51', OBS_ERVA = 'AJUSTE'") + rule,
             QStringLiteral("UPDATE NM_ICIMP SET COD_GAST = 20") + rule,
             QStringLiteral("UPDATE NM_ICIMP SET NIT_BENE = 800 WHERE TIP_CONC = 'A'"),
         })
        laterRun(db, statement);
    // This has to be read before the restore adds its own rows to the history, or the instant
    // would include them.
    const QDateTime beforeRestore = lastWrite(db);

    // The copy taken at that instant: the whole file on SQLite, the rules' table on PostgreSQL,
    // where a database cannot be copied while it is open.
    std::unique_ptr<Database> copy;
    QTemporaryDir folder;
    if (database.backend() == Backend::SQLite) {
        // A consistent copy, the part still in the write-ahead log included.
        RuleSetTest::run(db,
            QStringLiteral("VACUUM INTO '%1'").arg(folder.filePath(QStringLiteral("copia.db"))));
        // Only the path differs from the open database's settings, and no initial data is asked
        // for, so the copy is read as it was written.
        ConnectionSettings settings = database.settings();
        settings.server = folder.filePath(QStringLiteral("copia.db"));
        copy = Database::open(settings, InitialData::None);
    } else {
        RuleSetTest::run(
            db, QStringLiteral("CREATE TABLE NM_ICIMP_COPIA AS SELECT * FROM NM_ICIMP"));
    }

    // The restore puts the rule's first version back; then more writes follow.
    SqlProvider provider(db, QStringLiteral("DtsPGeneral"), {}, {});
    // The rule is looked up by its present key, with expense 20, although it was created under 10;
    // its history is followed back through the change of key.
    const QList<HistoryEntry> life
        = RuleHistory(&provider).ofRule({ 1, QStringLiteral("C"), 2, 20 });
    // Taking the first entry of an empty list is undefined, so the test stops here if nothing was
    // found.
    QVERIFY(!life.isEmpty());
    const RuleVersion first = RuleVersions::after(life, life.constFirst().sequence);
    // Both values go in with a single arg call, so neither can be mistaken for a placeholder, and
    // the condition is appended after the substitution. The note is cleared because the rule was
    // created without one.
    laterRun(db,
        QStringLiteral("UPDATE NM_ICIMP SET COD_GAST = %1, COD_CUEN = '%2', OBS_ERVA = NULL")
                .arg(first.values.value(QStringLiteral("COD_GAST")),
                    first.values.value(QStringLiteral("COD_CUEN")))
            + rule);
    laterRun(db, QStringLiteral("DELETE FROM NM_ICIMP WHERE TIP_CONC = 'A'"));

    QString error;
    const std::optional<RulesAsOf> found
        = RuleSetAsOf(&provider).read(1, beforeRestore, chainOf(db), error);
    QVERIFY2(found, qPrintable(error));
    QStringList thenStored;
    if (copy) {
        thenStored = storedRules(*copy);
    } else {
        // storedRules always reads NM_ICIMP, so the tables trade names and it reads the copy. From
        // here on the live rules are under the other name, which is why the swap comes after the
        // read.
        RuleSetTest::run(db, QStringLiteral("ALTER TABLE NM_ICIMP RENAME TO NM_ICIMP_AHORA"));
        RuleSetTest::run(db, QStringLiteral("ALTER TABLE NM_ICIMP_COPIA RENAME TO NM_ICIMP"));
        thenStored = storedRules(db);
    }
    // Two empty lists would compare equal, so the count makes sure the stored side really holds
    // the two C rules and the A rule.
    QCOMPARE(thenStored.size(), 3);
    QCOMPARE(lines(*found), thenStored);
    // And the rules now are not those.
    if (copy)
        QVERIFY(storedRules(db) != thenStored);
}

void TestRulesAsOf::anInstantIsADayOrASecond_data()
{
    // No backend column here: parsing a text needs no database.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("instant");
    // The end of the day is taken so that every write of that day counts, one at 18:00 included;
    // midnight would leave them out. In the same way a full second takes in a write at .500.
    QTest::newRow("a day is its last millisecond")
        << QStringLiteral("2024-03-05") << at("2024-03-05 23:59:59.999");
    QTest::newRow("a second is its last millisecond")
        << QStringLiteral("2024-03-05 09:00:00") << at("2024-03-05 09:00:00.999");
    QTest::newRow("blanks around are left out")
        << QStringLiteral(" 2024-03-05 ") << at("2024-03-05 23:59:59.999");
    // The shape is right but February 2024 ends on the 29th, so the text is turned down instead of
    // rolling over into March.
    QTest::newRow("a day that does not exist is none")
        << QStringLiteral("2024-02-30") << QDateTime();
    QTest::newRow("minutes without seconds are none")
        << QStringLiteral("2024-03-05 09:00") << QDateTime();
    QTest::newRow("another order of the day is none")
        << QStringLiteral("05/03/2024") << QDateTime();
}

void TestRulesAsOf::anInstantIsADayOrASecond()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, instant);
    // A refused text comes back without a value and is turned into a null QDateTime, which is what
    // the rows for refused texts expect.
    QCOMPARE(RuleSetAsOf::parseInstant(text).value_or(QDateTime()), instant);
}

// The tests need no window system, so the main function creates only a core application. The moc
// include after it is needed because the class with Q_OBJECT is declared in a source file, not in
// a header.
QTEST_GUILESS_MAIN(TestRulesAsOf)
#include "tst_rulesasof.moc"
