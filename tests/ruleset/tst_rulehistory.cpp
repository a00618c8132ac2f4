// The history of the rules reads back as it was written, on both engines: a company's rows
// through each filter, one rule's rows through a change of its key and after its deletion, the
// rule as it stood after any of its writes, and names beside the codes at a fixed cost.

#include "CountingProvider.h"
#include "HistoryFixture.h"
#include "HistoryListing.h"
#include "HistoryTerms.h"
#include "RuleHistory.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

using namespace VardelTest;

// Test columns hold their values in variants, and these declarations let them carry the two
// history types. They have to stay outside any namespace and ahead of the first `addColumn` that
// uses them.
Q_DECLARE_METATYPE(HistoryFilter)
Q_DECLARE_METATYPE(HistoryKey)

namespace {

// Keeps the order and any repetition, so one comparison of lists catches a row that is missing,
// doubled or out of place.
QList<qint64> sequencesOf(const QList<HistoryEntry> &entries)
{
    QList<qint64> sequences;
    for (const HistoryEntry &entry : entries)
        sequences << entry.sequence;
    return sequences;
}

// The version's fields in one line, in the order of the history's fields.
QString line(const RuleVersion &version)
{
    // The walk follows the list of history fields and not the version's own values, which gives
    // every version the same order of columns.
    QStringList fields;
    for (const HistoryTerms::HistoryField &field : HistoryTerms::fields) {
        const QString column = field.column.toString();
        // A field the version does not hold is left out, while one held with an empty value would
        // print as its name and an equals sign. That is why OBS_ERVA appears only in versions from
        // the write that set it onwards, and why an empty version gives an empty line.
        if (version.values.contains(column))
            fields << column + u'=' + version.values.value(column);
    }
    return fields.join(u' ');
}

// Fixes the company at 1, where all the histories under test live; the caller gives type, item and
// expense.
HistoryKey key(const char *letter, int item, int expense)
{
    return { 1, QLatin1String(letter), item, expense };
}

} // namespace

// Most slots read a small set of prepared rows, numbered 1001 to 1009, whose sequences the
// expectations quote directly. Others add rows of their own, fill several pages, or let the
// database record real statements. Slots with a backend column run on each available engine; those
// that only test how versions are worked out stay on SQLite.
class TestRuleHistory : public QObject {
    Q_OBJECT
private slots:
    void theCompanysHistoryPassesEachFilter_data();
    void theCompanysHistoryPassesEachFilter();
    void aRulesHistoryFollowsItsLife_data();
    void aRulesHistoryFollowsItsLife();
    void aVersionIsTheRuleAfterItsWrite_data();
    void aVersionIsTheRuleAfterItsWrite();
    void twoEditsOfOneFieldInOneInstantAreTwoWrites();
    void codesAreNamedWithOneStatementPerMaster_data() { addBackendRows(); }
    void codesAreNamedWithOneStatementPerMaster();
    void theListingsShowEveryEntry_data() { addBackendRows(); }
    void theListingsShowEveryEntry();
    void aStreamedListingIsTheListing_data();
    void aStreamedListingIsTheListing();
    void pagesHandOnEveryRowOnce_data() { addBackendRows(); }
    void pagesHandOnEveryRowOnce();
    void realWritesReadBackAsTheyHappened_data() { addBackendRows(); }
    void realWritesReadBackAsTheyHappened();
};

void TestRuleHistory::theCompanysHistoryPassesEachFilter_data()
{
    // Values are streamed into a row in the order its columns were added, so the backend has to
    // come first both here and in the loop that adds the rows.
    addBackendColumn();
    QTest::addColumn<HistoryFilter>("filter");
    QTest::addColumn<QList<qint64>>("sequences");
    struct Case {
        const char *name;
        HistoryFilter filter;
        QList<qint64> sequences;
    };
    // The filter's places are first day, last day, user, item type and field, and an empty place
    // filters nothing. With all but the last day set, the rows for COD_CUEN are 1001, 1003, 1004,
    // 1007 and 1009: the type takes out 1003 and 1007, the user takes out 1004, and 1001 goes too,
    // leaving 1009. The last case shows that users match by exact case, as ANA has rows and ana
    // has none.
    const QList<Case> cases = {
        { "without a filter every row of the company comes, oldest first", {},
            { 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009 } },
        { "since a day takes that whole day", { QDate(2024, 3, 5), {}, {}, {}, {} },
            { 1004, 1005, 1006, 1007, 1008, 1009 } },
        { "until a day takes that whole day", { {}, QDate(2024, 3, 10), {}, {}, {} },
            { 1001, 1002, 1003, 1004, 1005 } },
        { "since and until take the days between",
            { QDate(2024, 3, 5), QDate(2024, 3, 12), {}, {}, {} }, { 1004, 1005, 1006 } },
        { "a user takes only that user's rows", { {}, {}, QStringLiteral("LUIS"), {}, {} },
            { 1004, 1006 } },
        { "an item type takes only its rules' rows", { {}, {}, {}, QStringLiteral("A"), {} },
            { 1003, 1007, 1008 } },
        { "a field takes only that field's rows", { {}, {}, {}, {}, QStringLiteral("COD_CUEN") },
            { 1001, 1003, 1004, 1007, 1009 } },
        { "every filter at once must hold together",
            { QDate(2024, 3, 2), {}, QStringLiteral("ANA"), QStringLiteral("C"),
                QStringLiteral("COD_CUEN") },
            { 1009 } },
        { "a user nobody is takes nothing", { {}, {}, QStringLiteral("ana"), {}, {} }, {} },
    };
    // Crosses every case with every engine, so a new case is written once and runs on both.
    for (Backend backend : availableBackends())
        for (const Case &c : cases)
            QTest::newRow(rowName(c.name, backend)) << backend << c.filter << c.sequences;
}

void TestRuleHistory::theCompanysHistoryPassesEachFilter()
{
    QFETCH(HistoryFilter, filter);
    QFETCH(QList<qint64>, sequences);
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    RuleSetTest::seedCleanMasters(database.database());
    HistoryTest::seedKnownWrites(database.database());
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    QCOMPARE(sequencesOf(RuleHistory(&provider).ofCompany(1, filter)), sequences);
    // The prepared rows belong to company 1, so company 2 must get nothing whatever the filter is.
    // This would catch a filter that loosens the condition on the company.
    QCOMPARE(RuleHistory(&provider).ofCompany(2, filter).size(), 0);
}

void TestRuleHistory::aRulesHistoryFollowsItsLife_data()
{
    addBackendColumn();
    QTest::addColumn<HistoryKey>("key");
    QTest::addColumn<qint64>("entry");
    QTest::addColumn<QList<qint64>>("sequences");
    struct Case {
        const char *name;
        HistoryKey key;
        // A plain number serves as the column's type, so zero stands for no entry and is turned
        // into an empty optional when the test runs.
        qint64 entry; // 0: none
        QList<qint64> sequences;
    };
    // The C rule is created under expense 10 by 1001 and 1002, edited by 1004, moved to expense 20
    // by 1005 and edited again by 1006; 1009 then belongs to a new rule under the freed key.
    // Asking for expense 20 therefore goes back through expense 10, while asking for expense 10
    // gives 1009 alone. Naming entry 1002 brings back the earlier holder of expense 10, up to the
    // move and without it.
    const QList<Case> cases = {
        { "a moved rule's history goes back through its old key", key("C", 2, 20), 0,
            { 1001, 1002, 1004, 1005, 1006 } },
        { "a key taken again shows only the rule that holds it now", key("C", 2, 10), 0, { 1009 } },
        { "a deleted rule's history ends with its deletion", key("A", 7, 1), 0,
            { 1003, 1007, 1008 } },
        { "from one of its rows a rule's life under that key", key("C", 2, 10), 1002,
            { 1001, 1002, 1004 } },
        { "from its deletion a deleted rule's whole life", key("A", 7, 1), 1008,
            { 1003, 1007, 1008 } },
        { "a key without history has none", key("C", 1, 1), 0, {} },
        { "an entry of another key finds nothing", key("C", 2, 20), 1003, {} },
    };
    for (Backend backend : availableBackends())
        for (const Case &c : cases)
            QTest::newRow(rowName(c.name, backend)) << backend << c.key << c.entry << c.sequences;
}

void TestRuleHistory::aRulesHistoryFollowsItsLife()
{
    // The fetched value hides the helper of the same name inside this function.
    QFETCH(HistoryKey, key);
    QFETCH(qint64, entry);
    QFETCH(QList<qint64>, sequences);
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    RuleSetTest::seedCleanMasters(database.database());
    HistoryTest::seedKnownWrites(database.database());
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    // Only a non-zero entry is passed on. Without one, the rule is looked for by its key alone.
    const QList<HistoryEntry> history
        = RuleHistory(&provider).ofRule(key, entry ? std::optional<qint64>(entry) : std::nullopt);
    QCOMPARE(sequencesOf(history), sequences);
}

void TestRuleHistory::aVersionIsTheRuleAfterItsWrite_data()
{
    QTest::addColumn<qint64>("sequence");
    QTest::addColumn<QString>("version");
    QTest::newRow("after its creation the rule holds what was created")
        << qint64(1002)
        << QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=10 COD_CUEN=510506 "
                          "COD_CTRP=250505");
    // Rows 1001 and 1002 are two fields of one creation, so both must give the same version: the
    // rule as it was once the whole write was done, never half of it.
    QTest::newRow("a row in the middle of a write stands for the whole write")
        << qint64(1001)
        << QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=10 COD_CUEN=510506 "
                          "COD_CTRP=250505");
    QTest::newRow("after an edit the edited field holds its new value")
        << qint64(1004)
        << QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=10 COD_CUEN=51 "
                          "COD_CTRP=250505");
    // The key is made of fields like the others, so the move changes COD_GAST from 10 to 20 and
    // the account 51 from the earlier edit stays.
    QTest::newRow("after a change of key the rule has its new key")
        << qint64(1005)
        << QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=20 COD_CUEN=51 "
                          "COD_CTRP=250505");
    QTest::newRow("the last write keeps what every earlier one wrote")
        << qint64(1006)
        << QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=20 COD_CUEN=51 "
                          "COD_CTRP=250505 OBS_ERVA=AJUSTE");
    // Sequence 1003 exists but belongs to the rule of type A, so it is not in the list the version
    // is looked for in.
    QTest::newRow("an entry the history does not hold has no version") << qint64(1003) << QString();
}

void TestRuleHistory::aVersionIsTheRuleAfterItsWrite()
{
    QFETCH(qint64, sequence);
    QFETCH(QString, version);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    HistoryTest::seedKnownWrites(database.database());
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    // The history is always read by the rule's latest key, even for versions from when its expense
    // was still 10. No masters are seeded, since a version is compared by codes and not by names.
    const QList<HistoryEntry> history = RuleHistory(&provider).ofRule(key("C", 2, 20));
    const RuleVersion found = RuleVersions::after(history, sequence);
    QCOMPARE(line(found), version);
    // An empty line alone would not show that the version calls itself empty, so both are checked.
    QCOMPARE(found.isEmpty(), version.isEmpty());
}

// A hand-written script can change a field and change it back within the same millisecond:
// the rows look alike but for the field, which one write never records twice.
void TestRuleHistory::twoEditsOfOneFieldInOneInstantAreTwoWrites()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    // Rows 2001 and 2002 share an instant, a user and an operation and make one creation. Rows
    // 2003 and 2004 share them too, but both are for COD_CUEN, and that repetition is what parts
    // them into two writes.
    for (const QString &statement : {
             HistoryTest::row(2001, "2024-03-01 10:00:00.000", "ANA", "A", "C", 3, 10, "COD_CUEN",
                 nullptr, "510506"),
             HistoryTest::row(2002, "2024-03-01 10:00:00.000", "ANA", "A", "C", 3, 10, "COD_CTRP",
                 nullptr, "250505"),
             HistoryTest::row(
                 2003, "2024-03-02 11:00:00.000", "?", "M", "C", 3, 10, "COD_CUEN", "510506", "51"),
             HistoryTest::row(
                 2004, "2024-03-02 11:00:00.000", "?", "M", "C", 3, 10, "COD_CUEN", "51", "510506"),
         })
        RuleSetTest::run(database.database(), statement);
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    const QList<HistoryEntry> history = RuleHistory(&provider).ofRule(key("C", 3, 10));
    // If the two edits were taken as one write, the version after 2003 would already show 510506.
    // Seeing 51 proves that the first edit stands by itself.
    QCOMPARE(line(RuleVersions::after(history, 2003)),
        QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=3 COD_GAST=10 COD_CUEN=51 COD_CTRP=250505"));
    QCOMPARE(line(RuleVersions::after(history, 2004)),
        QStringLiteral(
            "COD_EMPR=1 TIP_CONC=C COD_CONC=3 COD_GAST=10 COD_CUEN=510506 COD_CTRP=250505"));
}

void TestRuleHistory::codesAreNamedWithOneStatementPerMaster()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    RuleSetTest::seedCleanMasters(database.database());
    HistoryTest::seedKnownWrites(database.database());
    // Adds a change of concept, so that the concepts have to be looked up along with the accounts
    // and expenses. The row after it changes the counter-account to 999, a code that gets no name.
    RuleSetTest::run(database.database(),
        HistoryTest::row(
            1010, "2024-03-21 09:00:00.000", "ANA", "M", "C", 2, 10, "COD_CONC", "1", "2"));
    RuleSetTest::run(database.database(),
        HistoryTest::row(
            1011, "2024-03-21 10:00:00.000", "ANA", "M", "C", 2, 10, "COD_CTRP", "250505", "999"));
    SqlProvider inner(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    // Stands between the history and the real provider to count the statements. The count must
    // depend on how many masters are needed and not on the number of rows, so it is compared after
    // one reading of all of them.
    CountingProvider provider(&inner);
    const QList<HistoryEntry> entries = RuleHistory(&provider).ofCompany(1);
    // The rows, then the accounts, the expenses and the concepts.
    QCOMPARE(provider.statements, 4);

    // One row is picked for each kind of code: 1004 for an account, 1005 for an expense, 1010 for
    // a concept and 1011 for a counter-account.
    QStringList named;
    for (const HistoryEntry &entry : entries)
        if (entry.sequence == 1004 || entry.sequence == 1005 || entry.sequence >= 1010)
            named << HistoryTerms::codeWithName(entry.oldValue, entry.oldName)
                    + QStringLiteral(" > ")
                    + HistoryTerms::codeWithName(entry.newValue, entry.newName);
    // A code without a name is shown alone, as 999 is, with no dash after it.
    QCOMPARE(named,
        QStringList({ QStringLiteral("510506 - SUELDOS > 51 - GASTOS OPERACIONALES"),
            QStringLiteral("10 - VENTAS > 20 - PRODUCCIÓN"),
            QStringLiteral("1 - SUELDO BÁSICO > 2 - HORAS EXTRA"),
            QStringLiteral("250505 - SALARIOS POR PAGAR > 999") }));
    // Row 1006 changes the remark, which is free text and not a code. Its new name has to stay
    // null, not become an empty text.
    const auto remark = std::find_if(entries.begin(), entries.end(),
        [](const HistoryEntry &entry) { return entry.sequence == 1006; });
    QVERIFY(remark != entries.end());
    QVERIFY(remark->newName.isNull());
}

void TestRuleHistory::theListingsShowEveryEntry()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    RuleSetTest::seedCleanMasters(database.database());
    HistoryTest::seedKnownWrites(database.database());
    // The comma and the quotes in the new value force the CSV listing to enclose the field and
    // double its quotes.
    RuleSetTest::run(database.database(),
        HistoryTest::row(1010, "2024-03-21 09:00:00.000", "ANA", "M", "C", 2, 10, "OBS_ERVA",
            "AJUSTE", "PAGO, \"NOCTURNO\""));
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    const QList<HistoryEntry> entries = RuleHistory(&provider).ofCompany(1);

    // Empty parts are skipped because the text ends with a line break. What remains is the title
    // and one line for each entry, so entry 1004, the fourth, is at index 4.
    const QStringList text = HistoryListing::text(entries).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(text.size(), entries.size() + 1);
    QVERIFY(text.first().startsWith(QStringLiteral("Secuencia")));
    QCOMPARE(text.at(4).simplified(),
        QStringLiteral("1004 2024-03-05 09:00:00 LUIS nomina_luis Modificación C 2 10 Cuenta "
                       "510506 - SUELDOS 51 - GASTOS OPERACIONALES"));
    // Every column starts where its title does.
    const qsizetype fieldColumn = text.first().indexOf(QStringLiteral("Campo"));
    // Checks the blank just before the column and the first character in it. A value too wide for
    // its column, or one padded short, would push this field out of place and fail here.
    for (const QString &line : text.mid(1))
        QVERIFY2(
            line.at(fieldColumn - 1) == u' ' && line.at(fieldColumn) != u' ', qPrintable(line));

    const QStringList csv = HistoryListing::csv(entries).split(QStringLiteral("\r\n"));
    // Two more than the entries: the title comes first, and the split leaves an empty part after
    // the last line break. The tenth entry, 1010, is therefore at index 10.
    QCOMPARE(csv.size(), entries.size() + 2);
    QCOMPARE(csv.first(),
        QStringLiteral("Secuencia,Fecha,Usuario,Rol,Origen,Operación,Tipo,Concepto,Gasto,Campo,"
                       "Valor anterior,Valor nuevo"));
    // A row from before roles and origins were recorded has neither.
    QCOMPARE(csv.at(10),
        QStringLiteral("1010,2024-03-21 09:00:00,ANA,,,Modificación,C,2,10,Observaciones,AJUSTE,"
                       "\"PAGO, \"\"NOCTURNO\"\"\""));

    const QJsonArray json = QJsonDocument::fromJson(HistoryListing::json(entries)).array();
    QCOMPARE(json.size(), entries.size());
    // JSON has no title row, so index 3 is entry 1004, the same one the text listing has at index
    // 4.
    const QJsonObject edit = json.at(3).toObject();
    QCOMPARE(edit.value(QStringLiteral("sequence")).toInteger(), 1004);
    QCOMPARE(
        edit.value(QStringLiteral("time")).toString(), QStringLiteral("2024-03-05T09:00:00.000"));
    QCOMPARE(edit.value(QStringLiteral("user")).toString(), QStringLiteral("LUIS"));
    QCOMPARE(edit.value(QStringLiteral("role")).toString(), QStringLiteral("nomina_luis"));
    // A key that is absent reads as undefined, for which `isNull()` is false. This passes only if
    // the role is written out as an explicit null.
    QVERIFY(json.at(0).toObject().value(QStringLiteral("role")).isNull());
    QCOMPARE(edit.value(QStringLiteral("operation")).toString(), QStringLiteral("M"));
    QCOMPARE(edit.value(QStringLiteral("field")).toString(), QStringLiteral("COD_CUEN"));
    QCOMPARE(edit.value(QStringLiteral("field_label")).toString(), QStringLiteral("Cuenta"));
    QCOMPARE(edit.value(QStringLiteral("old_name")).toString(), QStringLiteral("SUELDOS"));
    // `toInt()` gives 0 for a JSON string, so reading 10 also proves that the code was written as
    // a number.
    QCOMPARE(edit.value(QStringLiteral("expense_code")).toInt(), 10);
    QVERIFY(json.at(0).toObject().value(QStringLiteral("old_value")).isNull());
}

void TestRuleHistory::aStreamedListingIsTheListing_data()
{
    addBackendColumn();
    // The format travels as an integer, which needs no metatype declaration, and is cast back when
    // the writer is made.
    QTest::addColumn<int>("format");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("text, aligned over every row", backend))
            << backend << int(HistoryListing::Format::Text);
        QTest::newRow(rowName("csv", backend)) << backend << int(HistoryListing::Format::Csv);
        QTest::newRow(rowName("json", backend)) << backend << int(HistoryListing::Format::Json);
    }
}

// What the shell writes a row at a time is, to the byte, the listing of the whole history.
void TestRuleHistory::aStreamedListingIsTheListing()
{
    QFETCH(int, format);
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    RuleSetTest::seedCleanMasters(database.database());
    HistoryTest::seedKnownWrites(database.database());
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleHistory history(&provider);
    const QList<HistoryEntry> entries = history.ofCompany(1);
    // Builds the expected bytes with the functions that take the whole list at once. All three
    // branches must give the same type for the lambda's return type to be deduced, so the two text
    // formats are converted to UTF-8 here.
    const auto listingOf = [](HistoryListing::Format format, const QList<HistoryEntry> &rows) {
        switch (format) {
        case HistoryListing::Format::Text:
            return HistoryListing::text(rows).toUtf8();
        case HistoryListing::Format::Csv:
            return HistoryListing::csv(rows).toUtf8();
        case HistoryListing::Format::Json:
            return HistoryListing::json(rows);
        }
        // Reached only by a value outside the three formats, so that every path returns something.
        return QByteArray();
    };

    // The empty list is tried as well, since a listing without rows must still match the whole
    // listing and hand over at least one piece.
    for (const QList<HistoryEntry> &rows : { entries, QList<HistoryEntry>() }) {
        QByteArray written;
        int pieces = 0;
        // The sink gathers the bytes and returns true to ask for more. How many pieces come is not
        // fixed; only their sum has to match.
        HistoryListing::Writer writer(HistoryListing::Format(format), [&](const QByteArray &bytes) {
            written += bytes;
            ++pieces;
            return true;
        });
        for (const HistoryEntry &entry : rows)
            QVERIFY(writer.add(entry));
        QString error;
        // The listing is complete only after `finish`, so the bytes are compared after it and not
        // while rows are still being added.
        QVERIFY2(writer.finish(error), qPrintable(error));
        QCOMPARE(written, listingOf(HistoryListing::Format(format), rows));
        QVERIFY(pieces > 0);
    }
}

// More rows than a page: each comes once, in order, named; a sink that stops ends the reading.
void TestRuleHistory::pagesHandOnEveryRowOnce()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    RuleSetTest::seedCleanMasters(database.database());
    // Two full pages and seven rows more, so the reading has to cross two page borders and end on
    // a page that is partly filled.
    const int rows = RuleHistory::pageSize * 2 + 7;
    // One transaction around all the inserts spares a commit for each row. It has to be committed
    // before the reading begins.
    database.database().connection().transaction();
    // Sequences go up by two, from 5002, so a reader that took them for consecutive numbers would
    // miss its place. All rows share one instant, which leaves the sequence as the only thing to
    // order them by. Every third row is by LUIS, the rest by ANA.
    for (int row = 1; row <= rows; ++row)
        RuleSetTest::run(database.database(),
            HistoryTest::row(5000 + 2 * row, "2024-03-01 10:00:00.000", row % 3 ? "ANA" : "LUIS",
                "M", "C", 2, 10, "COD_CUEN", "510506", "51"));
    database.database().connection().commit();
    SqlProvider inner(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    CountingProvider provider(&inner);
    RuleHistory history(&provider);

    QList<qint64> expected;
    for (int row = 1; row <= rows; ++row)
        expected << 5000 + 2 * row;
    QList<qint64> read;
    // The sink goes on only while rows arrive with their account already named. A row handed over
    // without its name would end the reading, and the list would come out short.
    history.readCompany(1, {}, [&read](const HistoryEntry &entry) {
        read << entry.sequence;
        return entry.newName == u"GASTOS OPERACIONALES";
    });
    QCOMPARE(read, expected);
    // Three pages, then the accounts.
    QCOMPARE(provider.statements, 4);
    // None of these rows changes the key, so the rule's history is the same list. It is read after
    // the statements were counted, as it would add to the count.
    QCOMPARE(sequencesOf(history.ofRule(key("C", 2, 10))), expected);

    HistoryFilter luis;
    luis.user = QStringLiteral("LUIS");
    const HistoryPage newest = history.lastOfCompany(1, luis, 5);
    // The total counts every row that passes the filter, not just the five returned. Integer
    // division gives the rows by LUIS: with a page of 100 there would be 207 rows, 69 of them his.
    QCOMPARE(newest.total, qint64(rows / 3));
    QList<qint64> lastOfLuis;
    // Starts at the fifth row from the end by LUIS and goes up in threes. With 207 rows that is
    // 195, 198, 201, 204 and 207, so the newest five are expected oldest first.
    for (int row = rows / 3 * 3 - 12; row <= rows; row += 3)
        lastOfLuis << 5000 + 2 * row;
    QCOMPARE(sequencesOf(newest.entries), lastOfLuis);
    QCOMPARE(newest.entries.constLast().newName, QStringLiteral("GASTOS OPERACIONALES"));

    read.clear();
    // Returns false on the third row of the second page. That row has already been noted, so it
    // belongs to the expected list, and no row may follow it even though its page holds more.
    history.readCompany(1, {}, [&read](const HistoryEntry &entry) {
        read << entry.sequence;
        return read.size() < RuleHistory::pageSize + 3;
    });
    QCOMPARE(read, expected.mid(0, RuleHistory::pageSize + 3));
}

// Writes another program makes by hand, as the database's own history records them.
void TestRuleHistory::realWritesReadBackAsTheyHappened()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    RuleSetTest::seedCleanMasters(database.database());
    // The condition leaves out the expense on purpose, so the same text still finds the rule after
    // the update has moved it from 10 to 20. It works because concept 2 has a single rule at any
    // moment here.
    const QString rule = QStringLiteral(" WHERE COD_EMPR = 1 AND TIP_CONC = 'C' AND COD_CONC = 2");
    // The order tells a whole life: creation, an edit of one field, a move and a remark in one
    // statement, deletion, and then a new rule under the first key with its two accounts
    // exchanged.
    for (const QString &statement : {
             RuleSetTest::ruleInsert(1, 2, 10, "C", "510506", "250505"),
             QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '51'") + rule,
             QStringLiteral("UPDATE NM_ICIMP SET COD_GAST = 20, OBS_ERVA = 'AJUSTE'") + rule,
             QStringLiteral("DELETE FROM NM_ICIMP") + rule,
             RuleSetTest::ruleInsert(1, 2, 10, "C", "250505", "510506"),
         })
        RuleSetTest::run(database.database(), statement);
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleHistory history(&provider);

    // Asks by the last key the rule had, although the rule is deleted and was created under
    // another.
    const QList<HistoryEntry> moved = history.ofRule(key("C", 2, 20));
    QStringList writes;
    for (const HistoryEntry &entry : moved)
        writes << QStringLiteral("%1 %2 %3>%4")
                      .arg(entry.operation, entry.field, entry.oldValue, entry.newValue);
    // Sixteen rows in four writes. The creation gives six, as the remark is not yet set and leaves
    // no row; the first update gives one and the second two; the deletion gives seven, the remark
    // included. A creation has no old value and a deletion no new one, so one side of the sign is
    // blank.
    QCOMPARE(writes,
        QStringList({ QStringLiteral("A COD_EMPR >1"), QStringLiteral("A COD_CONC >2"),
            QStringLiteral("A COD_CUEN >510506"), QStringLiteral("A COD_CTRP >250505"),
            QStringLiteral("A COD_GAST >10"), QStringLiteral("A TIP_CONC >C"),
            QStringLiteral("M COD_CUEN 510506>51"), QStringLiteral("M COD_GAST 10>20"),
            QStringLiteral("M OBS_ERVA >AJUSTE"), QStringLiteral("E COD_EMPR 1>"),
            QStringLiteral("E COD_CONC 2>"), QStringLiteral("E COD_CUEN 51>"),
            QStringLiteral("E COD_CTRP 250505>"), QStringLiteral("E COD_GAST 20>"),
            QStringLiteral("E TIP_CONC C>"), QStringLiteral("E OBS_ERVA AJUSTE>") }));

    // The database numbers these rows itself, so an entry is found by operation and field instead
    // of a known sequence. If none matches, the result is an empty text and the comparison fails
    // without touching the end iterator.
    auto versionAfter = [&](const QString &operation, const QString &field) {
        const auto found = std::find_if(moved.begin(), moved.end(), [&](const HistoryEntry &entry) {
            return entry.operation == operation && entry.field == field;
        });
        return found == moved.end() ? QString() : line(RuleVersions::after(moved, found->sequence));
    };
    QCOMPARE(versionAfter(QStringLiteral("M"), QStringLiteral("COD_CUEN")),
        QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=10 COD_CUEN=51 COD_CTRP=250505"));
    // The version at a deletion is the rule as it stood when it was deleted, with the move and the
    // remark, and not an empty one.
    QCOMPARE(versionAfter(QStringLiteral("E"), QStringLiteral("COD_CUEN")),
        QStringLiteral("COD_EMPR=1 TIP_CONC=C COD_CONC=2 COD_GAST=20 COD_CUEN=51 COD_CTRP=250505 "
                       "OBS_ERVA=AJUSTE"));
    // The rule that took the old key since has a history of its own.
    const QList<HistoryEntry> again = history.ofRule(key("C", 2, 10));
    // Six rows are the second insert alone. The first rule also began under expense 10, but its
    // rows must not be mixed in with those of the rule that holds the key now.
    QCOMPARE(again.size(), 6);
    QCOMPARE(again.first().operation, QStringLiteral("A"));
}

QTEST_GUILESS_MAIN(TestRuleHistory)
#include "tst_rulehistory.moc"
