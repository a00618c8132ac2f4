// An import checks every line as the screen checks a rule it posts, shows what it will do line by
// line, and writes all of it in one transaction or nothing, on both engines.

#include "FindingTerms.h"
#include "ImportTerms.h"
#include "ItemType.h"
#include "PreviewListing.h"
#include "RuleColumns.h"
#include "RuleExport.h"
#include "RuleFile.h"
#include "RuleImport.h"
#include "RuleMessages.h"
#include "RuleSetFixture.h"
#include "Schema.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Needed for the format to be a column of the test data, at global scope because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(TableFormat)

using namespace VardelTest;
using RuleSetTest::ruleInsert;
using RuleSetTest::run;
using RuleSetTest::seedCleanSet;

namespace {

// The order of these seven names is the order of the values in each cells({ ... }) below: type,
// concept, expense, account, counter-account, tax number, remark.
const QStringList header { QStringLiteral("tipo"), QStringLiteral("concepto"),
    QStringLiteral("gasto"), QStringLiteral("cuenta"), QStringLiteral("contrapartida"),
    QStringLiteral("nit_beneficiario"), QStringLiteral("observaciones") };

// The lines of a file with the header above, numbered from 2 as a file's body is.
QList<IncomingRule> fileOf(const QList<QStringList> &lines, const QStringList &columns = header)
{
    ImportColumns reader;
    QString error;
    // A header that cannot be read here is a mistake in the test's own data, so the program is
    // stopped at once; the refusal of headers has a test of its own.
    if (!reader.read(columns, error))
        qFatal("%s", qPrintable(error));
    QList<IncomingRule> rules;
    for (qsizetype i = 0; i < lines.size(); ++i)
        rules << reader.rule(int(i) + 2, lines.at(i));
    return rules;
}

// A fixed time in place of the clock, so that the stamps written by an import can be compared
// exactly.
const QDateTime importTime(QDate(2025, 6, 2), QTime(9, 45));

// The third member is the function the import asks for the time. The user code has seven
// characters, within the limit of eight that theUserCodeMustFitTheStamp checks.
ImportTarget target(int company = 1)
{
    return { company, QStringLiteral("IMPORTA"), [] { return importTime; }, {} };
}

// Every rule of the company, every field, in key order: what a test compares before and after.
QStringList rulesOf(Database &database, int company)
{
    SqlProvider provider(database, QStringLiteral("DtsPGeneral"), {}, {});
    // The ordering by the whole key makes two readings of the same rules equal as lists, whatever
    // order the engine would give on its own.
    const DataPacket packet = provider.execute(
        QStringLiteral("SELECT TIP_CONC, COD_CONC, COD_GAST, COD_CUEN, COD_CTRP, NIT_BENE, "
                       "OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA FROM NM_ICIMP WHERE COD_EMPR = "
                       ":P_COD_EMPR ORDER BY TIP_CONC, COD_CONC, COD_GAST"),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } });
    QStringList rules;
    for (qsizetype r = 0; r < packet.rowCount(); ++r) {
        QStringList fields;
        // A null becomes "-", which keeps it apart from an empty text. Times are written in ISO
        // form, doubles with 17 significant digits so that no difference is rounded away, and the
        // rest loses its outer blanks. The same rule then reads alike on both engines.
        for (const QVariant &value : packet.row(r))
            fields << (value.isNull() ? QStringLiteral("-")
                    : value.typeId() == QMetaType::QDateTime
                    ? value.toDateTime().toString(Qt::ISODate)
                    : value.typeId() == QMetaType::Double
                    ? QString::number(value.toDouble(), 'g', 17)
                    : value.toString().trimmed());
        rules << fields.join(u'|');
    }
    return rules;
}

// A preview line in one text: line, outcome, message, details, changes, warnings.
QString summary(const PreviewLine &line)
{
    // Indexed by the number of the LineOutcome value, so the order has to follow that enumeration.
    static const char *outcomes[] = { "new", "changed", "same", "refused" };
    QStringList changes;
    for (const FieldChange &change : line.changes)
        changes << ImportTerms::change(change.column, change.before, change.after);
    // Six parts and so five bars, including the empty parts: a new line without changes or
    // warnings reads "2|new||||". refused() and accepted() build the same shape, and a part added
    // here has to be added to both.
    return QStringList { QString::number(line.line), QLatin1String(outcomes[int(line.outcome)]),
        line.message, line.details, changes.join(u','), line.warnings.join(u',') }
        .join(u'|');
}

QStringList summaries(const ImportPreview &preview)
{
    QStringList lines;
    for (const PreviewLine &line : preview.lines)
        lines << summary(line);
    return lines;
}

// Changes and warnings are left empty: a refused line is expected to carry neither. The three
// texts are replaced in a single arg() call, so a percent sign inside a message is not taken for a
// placeholder.
QString refused(int line, const QString &message, const QString &details = {})
{
    return QStringLiteral("%1|refused|%2|%3||").arg(QString::number(line), message, details);
}

// The counterpart of refused(): message and details stay empty, and only changes and warnings can
// be given.
QString accepted(
    int line, const char *outcome, const QString &changes = {}, const QString &warnings = {})
{
    return QStringLiteral("%1|%2|||%3|%4")
        .arg(QString::number(line), QLatin1String(outcome), changes, warnings);
}

// The literals hold accents and Cyrillic letters, so they are decoded as UTF-8.
QStringList cells(std::initializer_list<const char *> values)
{
    QStringList list;
    for (const char *value : values)
        list << QString::fromUtf8(value);
    return list;
}

} // namespace

class TestRuleImport : public QObject {
    Q_OBJECT
private slots:
    void theHeaderNamesItsColumns_data();
    void theHeaderNamesItsColumns();
    void eachRefusedLineSaysWhyAndNothingIsWritten_data();
    void eachRefusedLineSaysWhyAndNothingIsWritten();
    void aLineIsWeighedOnlyWhenItWritesOverAFaultyStoredRule_data();
    void aLineIsWeighedOnlyWhenItWritesOverAFaultyStoredRule();
    void linesAreNewChangedOrTheSameAndAreWrittenStamped_data() { addBackendRows(); }
    void linesAreNewChangedOrTheSameAndAreWrittenStamped();
    void anExportImportedIntoAnEmptyCompanyGivesTheSameRules_data();
    void anExportImportedIntoAnEmptyCompanyGivesTheSameRules();
    void aStoppedCheckOrApplyWritesNothing_data() { addBackendRows(); }
    void aStoppedCheckOrApplyWritesNothing();
    void aRefusalOfTheDatabaseRollsEverythingBack_data();
    void aRefusalOfTheDatabaseRollsEverythingBack();
    void theUserCodeMustFitTheStamp();
    void aLongFileIsHeldInPartCountedAndWrittenWhole_data() { addBackendRows(); }
    void aLongFileIsHeldInPartCountedAndWrittenWhole();
    void repeatedLinesPastTheHeldOnesAreCountedAndListed_data() { addBackendRows(); }
    void repeatedLinesPastTheHeldOnesAreCountedAndListed();
    void anApplyWritesTheStoredRulesThenTheNewOnesInKeyOrder_data() { addBackendRows(); }
    void anApplyWritesTheStoredRulesThenTheNewOnesInKeyOrder();
};

void TestRuleImport::theHeaderNamesItsColumns_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("error");
    // Built from the same list the export takes its header from, so the import is tested against
    // whatever columns the export writes.
    QStringList exported;
    for (QStringView column : RuleColumns::all)
        exported << column.toString();
    QTest::newRow("the export's header is read") << exported << QString();
    // Order, capitals and outer blanks do not count, and the five names here are all that is
    // required; the tax number and the remark may be missing.
    QTest::newRow("the required columns in another order, in capitals and blanks are read")
        << QStringList { QStringLiteral(" CONTRAPARTIDA"), QStringLiteral("Cuenta "),
               QStringLiteral("gasto"), QStringLiteral("Concepto"), QStringLiteral("TIPO") }
        << QString();
    // The five required columns are all there, so the unknown one alone causes the refusal. The
    // message lists the fourteen known names in the order of the export.
    QTest::newRow("an unknown column is refused")
        << QStringList { QStringLiteral("tipo"), QStringLiteral("concepto"),
               QStringLiteral("gasto"), QStringLiteral("cuenta"), QStringLiteral("contrapartida"),
               QStringLiteral("centro") }
        << ImportTerms::unknownColumn(QStringLiteral("centro"),
               QStringLiteral("'tipo', 'concepto', 'nombre_concepto', 'gasto', 'nombre_gasto', "
                              "'cuenta', 'nombre_cuenta', 'contrapartida', "
                              "'nombre_contrapartida', 'nit_beneficiario', 'observaciones', "
                              "'usuario', 'fecha', 'operacion'"));
    // "cuenta" and "Cuenta" are the same column once capitals are ignored. The message repeats the
    // name as the file spells it.
    QTest::newRow("a repeated column is refused") << QStringList { QStringLiteral("tipo"),
        QStringLiteral("concepto"), QStringLiteral("gasto"), QStringLiteral("cuenta"),
        QStringLiteral("Cuenta"),
        QStringLiteral("contrapartida") } << ImportTerms::repeatedColumn(QStringLiteral("Cuenta"));
    QTest::newRow("missing required columns are named") << QStringList {
        QStringLiteral("tipo"), QStringLiteral("concepto"), QStringLiteral("cuenta")
    } << ImportTerms::missingColumns(QStringLiteral("'gasto', 'contrapartida'"));
}

void TestRuleImport::theHeaderNamesItsColumns()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, error);
    ImportColumns reader;
    QString message;
    // The row's error is null exactly where the header is to be accepted, so one column gives both
    // the expected result and the expected message.
    QCOMPARE(reader.read(columns, message), error.isNull());
    QCOMPARE(message, error);
}

void TestRuleImport::eachRefusedLineSaysWhyAndNothingIsWritten_data()
{
    addBackendColumn();
    QTest::addColumn<QList<QStringList>>("lines");
    QTest::addColumn<QStringList>("preview");

    const QString particular = RuleMessages::particularExpenseTaken.toString();
    const QString general = RuleMessages::generalExpenseTaken.toString();
    const QList<QStringList> fine { cells({ "C", "3", "10", "510506", "250505", "", "" }) };
    struct Case {
        const char *name;
        QList<QStringList> lines;
        QStringList preview;
    };
    const QList<Case> cases = {
        { "an unknown concept", { cells({ "C", "55", "10", "510506", "250505", "", "" }) },
            { refused(2, RuleMessages::conceptMissing.toString()) } },
        { "an unknown parafiscal", { cells({ "A", "8", "10", "510506", "250505", "", "" }) },
            { refused(2, RuleMessages::parafiscalMissing.toString()) } },
        { "an unknown expense", { cells({ "C", "3", "99", "510506", "250505", "", "" }) },
            { refused(2, RuleMessages::expenseMissing.toString()) } },
        { "an unknown account", { cells({ "C", "3", "10", "999", "250505", "", "" }) },
            { refused(2, RuleMessages::accountMissing.toString()) } },
        { "an unknown counter-account", { cells({ "C", "3", "10", "510506", "888", "", "" }) },
            { refused(2, RuleMessages::counterAccountMissing.toString()) } },
        { "an empty counter-account the chart does not answer, told as empty",
            { cells({ "C", "3", "10", "510506", "", "", "" }) },
            { refused(2, FindingTerms::noCounterAccount.toString()) } },
        { "a general expense beside a stored rule of the item",
            { cells({ "C", "2", "1", "510506", "250505", "", "" }) },
            { refused(2, general, ImportTerms::clashWithStored(10)) } },
        { "a particular expense beside a stored general one",
            { cells({ "C", "1", "10", "510506", "250505", "", "" }) },
            { refused(2, particular, ImportTerms::clashWithStored(1)) } },
        { "a particular and then a general expense of a new item refuse the later line",
            { fine.first(), cells({ "C", "3", "1", "510506", "250505", "", "" }) },
            { accepted(2, "new"), refused(3, general, ImportTerms::clashWithLine(2, 10)) } },
        { "a general and then a particular expense of a new item refuse the later line",
            { cells({ "C", "3", "1", "510506", "250505", "", "" }), fine.first() },
            { accepted(2, "new"), refused(3, particular, ImportTerms::clashWithLine(2, 1)) } },
        { "a line that repeats the key of an earlier one",
            { fine.first(), cells({ "C", "3", "10", "51", "250505", "", "" }) },
            { accepted(2, "new"), refused(3, ImportTerms::repeatedLine(2)) } },
        { "too long a remark",
            { cells({ "C", "3", "10", "510506", "250505", "",
                "12345678901234567890123456789012345678901" }) },
            { refused(2,
                ImportTerms::tooLong(QStringLiteral("observaciones"),
                    QStringLiteral("12345678901234567890123456789012345678901"), 40)) } },
        { "too long an account",
            { cells({ "C", "3", "10", "51050600000000001", "250505", "", "" }) },
            { refused(2,
                ImportTerms::tooLong(
                    QStringLiteral("cuenta"), QStringLiteral("51050600000000001"), 16)) } },
        { "a remark outside Windows-1252",
            { cells({ "C", "3", "10", "510506", "250505", "", "Пропуск" }) },
            { refused(2,
                ImportTerms::notWindows1252(QStringLiteral("observaciones"),
                    QStringLiteral("Пропуск"), QStringLiteral("П"))) } },
        { "a concept that is not a number",
            { cells({ "C", "3a", "10", "510506", "250505", "", "" }) },
            { refused(
                2, ImportTerms::notACode(QStringLiteral("concepto"), QStringLiteral("3a"))) } },
        { "an expense beyond 16 bits", { cells({ "C", "3", "40000", "510506", "250505", "", "" }) },
            { refused(
                2, ImportTerms::notACode(QStringLiteral("gasto"), QStringLiteral("40000"))) } },
        { "a tax number that is not a number",
            { cells({ "C", "3", "10", "510506", "250505", "80O123", "" }) },
            { refused(2,
                ImportTerms::notANumber(
                    QStringLiteral("nit_beneficiario"), QStringLiteral("80O123"))) } },
        { "an empty concept", { cells({ "C", "", "10", "510506", "250505", "", "" }) },
            { refused(2, ImportTerms::emptyCell(u"concepto")) } },
        { "a type that is none of the four",
            { cells({ "X", "3", "10", "510506", "250505", "", "" }) },
            { refused(
                2, ImportTerms::unknownLetter(QStringLiteral("X"), ItemTypes::letterList())) } },
        { "one refused line among good ones",
            { fine.first(), cells({ "O", "9", "1", "510506", "999", "", "" }) },
            { accepted(2, "new"), refused(3, RuleMessages::counterAccountMissing.toString()) } },
    };
    for (Backend backend : availableBackends())
        for (const Case &rule : cases)
            QTest::newRow(rowName(rule.name, backend).constData())
                << backend << rule.lines << rule.preview;
}

void TestRuleImport::eachRefusedLineSaysWhyAndNothingIsWritten()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QList<QStringList>, lines);
    QFETCH(QStringList, preview);
    seedCleanSet(database.database());
    // The cases use concept 3 as an item that has a master but no rule. Without this row their
    // lines would be refused for an unknown concept before the reason under test.
    run(database.database(),
        QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 3, 'BONIFICACIÓN', 'D')"));
    const QStringList before = rulesOf(database.database(), 1);

    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport import(&provider);
    const std::optional<ImportPreview> checked = import.check(target(), fileOf(lines));
    // check() returns no preview when it is stopped. Refused lines do not stop it; they are part
    // of the preview.
    QVERIFY(checked);
    QCOMPARE(summaries(*checked), preview);
    QVERIFY(!checked->canApply());

    // The import is applied in spite of canApply(), to show that apply() itself turns such a
    // preview down and does not rely on its caller.
    const ApplyResult result = import.apply(*checked);
    QCOMPARE(result.status, ApplyResult::Status::Refused);
    QCOMPARE(result.message, ImportTerms::nothingWritten.toString());
    QCOMPARE(rulesOf(database.database(), 1), before);
}

void TestRuleImport::aLineIsWeighedOnlyWhenItWritesOverAFaultyStoredRule_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("stored"); // a rule of company 1 stored past the checks
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<QString>("preview");
    const QString emptyCounter = FindingTerms::noCounterAccount.toString();
    const auto kept = [](QStringView code, const QString &message) {
        return ImportTerms::storedFault(code.toString(), message);
    };
    struct Case {
        const char *name;
        QString stored;
        QStringList line;
        QString preview;
    };
    const QList<Case> cases = {
        { "an unchanged rule without counter-account is the same, and told",
            ruleInsert(1, 2, 30, "C", "510506", nullptr),
            cells({ "C", "2", "30", "510506", "", "", "" }),
            accepted(2, "same", {}, kept(FindingTerms::noCounterAccountCode, emptyCounter)) },
        { "an unchanged rule whose account the chart lacks is the same, and told",
            ruleInsert(1, 2, 30, "C", "999", "250505"),
            cells({ "C", "2", "30", "999", "250505", "", "" }),
            accepted(2, "same", {},
                kept(FindingTerms::masterCode, RuleMessages::accountMissing.toString())) },
        { "an unchanged general expense beside another rule is the same, and told",
            ruleInsert(1, 2, 1, "C", "510506", "250505"),
            cells({ "C", "2", "1", "510506", "250505", "", "" }),
            accepted(2, "same", {},
                kept(FindingTerms::generalBesideOthersCode,
                    FindingTerms::generalBesideOthers(u"del concepto"))) },
        { "a changed remark of a rule without counter-account is refused as empty",
            ruleInsert(1, 2, 30, "C", "510506", nullptr),
            cells({ "C", "2", "30", "510506", "", "", "Revisada" }), refused(2, emptyCounter) },
        { "a changed account of a general expense beside another rule is written, and told",
            ruleInsert(1, 2, 1, "C", "510506", "250505"),
            cells({ "C", "2", "1", "51", "250505", "", "" }),
            accepted(2, "changed",
                ImportTerms::change(u"cuenta", QStringLiteral("510506"), QStringLiteral("51")),
                kept(FindingTerms::generalBesideOthersCode,
                    FindingTerms::generalBesideOthers(u"del concepto"))) },
    };
    for (Backend backend : availableBackends())
        for (const Case &c : cases)
            QTest::newRow(rowName(c.name, backend).constData())
                << backend << c.stored << c.line << c.preview;
}

void TestRuleImport::aLineIsWeighedOnlyWhenItWritesOverAFaultyStoredRule()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, stored);
    QFETCH(QStringList, line);
    QFETCH(QString, preview);
    seedCleanSet(database.database());
    run(database.database(), QStringLiteral("INSERT INTO NM_GACON VALUES (1, 30, 'OTROS', 'P')"));
    // As another program stored it, before the guards stood.
    const SqlDialect &dialect = database.database().dialect();
    for (const WriteGuard &guard : Schema::writeGuards())
        for (const QString &statement : dialect.schemaWriter().dropGuardStatements(guard))
            run(database.database(), statement);
    run(database.database(), stored);
    for (const WriteGuard &guard : Schema::writeGuards())
        for (const QString &statement :
            dialect.schemaWriter().guardStatements(guard, database.database().schema()))
            run(database.database(), statement);

    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport import(&provider);
    const std::optional<ImportPreview> checked = import.check(target(), fileOf({ line }));
    QVERIFY(checked);
    QCOMPARE(summaries(*checked), QStringList { preview });
}

void TestRuleImport::linesAreNewChangedOrTheSameAndAreWrittenStamped()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    run(database.database(),
        QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 3, 'BONIFICACIÓN', 'D')"));
    // The two name columns are there for the reader of the file; a name that differs from the
    // master's gives a warning and does not refuse the line.
    const QStringList columns = header
        + QStringList { QStringLiteral("nombre_concepto"), QStringLiteral("nombre_cuenta") };
    const QList<IncomingRule> file = fileOf(
        {
            // The stored rule as it is, named as its masters name it.
            cells({ "C", "1", "1", "510506", "250505", "", "", "SUELDO BÁSICO", "SUELDOS" }),
            // Another account and a remark for a stored rule.
            cells({ "C", "2", "10", "51", "250505", "", "Ventas", "", "" }),
            // A new rule whose names are not the masters'.
            cells({ "C", "3", "20", "510506", "250505", "800123456", "Nueva", "BONOS", "SUELDOS" }),
            // A new rule of a beneficiary, with an empty counter-account the check lets through
            // when the chart holds the empty code.
            cells({ "O", "9", "10", "510506", "250505", "", "", "", "" }),
        },
        columns);

    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport import(&provider);
    const std::optional<ImportPreview> preview = import.check(target(), file);
    QVERIFY(preview);
    QCOMPARE(summaries(*preview),
        (QStringList { accepted(2, "same"),
            accepted(3, "changed",
                ImportTerms::change(u"cuenta", QStringLiteral("510506"), QStringLiteral("51"))
                    + u','
                    + ImportTerms::change(u"observaciones", QString(), QStringLiteral("Ventas"))),
            accepted(4, "new", {},
                ImportTerms::nameDiffers(
                    u"nombre_concepto", QStringLiteral("BONOS"), QStringLiteral("BONIFICACIÓN"))),
            // A general expense's item has a stored rule: a particular expense beside it is new.
            refused(5, RuleMessages::particularExpenseTaken.toString(),
                ImportTerms::clashWithStored(1)) }));

    // The refused line out, the rest is written.
    QList<IncomingRule> good = file;
    // The file itself stays as it was; the shorter copy needs a new check, since the first preview
    // holds a refused line and cannot be applied.
    good.removeLast();
    const std::optional<ImportPreview> clean = import.check(target(), good);
    QVERIFY(clean && clean->canApply());
    const ApplyResult result = import.apply(*clean);
    QCOMPARE(result.status, ApplyResult::Status::Applied);
    QCOMPARE(result.message, ImportTerms::applied(1, 1, 0));
    const QString stamp = importTime.toString(Qt::ISODate);
    // Only the lines that change something are stamped: the edited rule has IMPORTA and M, the new
    // one IMPORTA and A. C|1|1 was in the file too but was the same, so it keeps its stamp of
    // 2024. C|2|20, absent from the file, is neither changed nor deleted.
    QCOMPARE(rulesOf(database.database(), 1),
        (QStringList { QStringLiteral("A|7|1|510506|250505|-|-|PRUEBA|2024-03-01T10:15:00|A"),
            QStringLiteral("C|1|1|510506|250505|-|-|PRUEBA|2024-03-01T10:15:00|A"),
            QStringLiteral("C|2|10|51|250505|-|Ventas|IMPORTA|%1|M").arg(stamp),
            QStringLiteral("C|2|20|510506|250505|-|-|PRUEBA|2024-03-01T10:15:00|A"),
            QStringLiteral("C|3|20|510506|250505|800123456|Nueva|IMPORTA|%1|A").arg(stamp),
            QStringLiteral("O|9|1|510506|250505|-|-|PRUEBA|2024-03-01T10:15:00|A"),
            QStringLiteral("P|8|1|510506|250505|-|-|PRUEBA|2024-03-01T10:15:00|A") }));
}

void TestRuleImport::anExportImportedIntoAnEmptyCompanyGivesTheSameRules_data()
{
    addBackendColumn();
    QTest::addColumn<TableFormat>("format");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a CSV file", backend).constData()) << backend << TableFormat::Csv;
        QTest::newRow(rowName("an XLSX workbook", backend).constData())
            << backend << TableFormat::Xlsx;
    }
}

void TestRuleImport::anExportImportedIntoAnEmptyCompanyGivesTheSameRules()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(TableFormat, format);
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("reglas"));
    const std::optional<int> exported = RuleExport(&provider).run(1, nullptr, format, path);
    QVERIFY(exported && *exported > 10);
    QString error;
    QList<IncomingRule> lines;
    QVERIFY2(RuleFile::read(path, lines, error), qPrintable(error));
    QCOMPARE(lines.size(), *exported);
    QCOMPARE(rulesOf(database.database(), 3), QStringList());

    RuleImport import(&provider);
    // The demo keeps one rule without counter-account, which the screen would not post either.
    const std::optional<ImportPreview> whole = import.check(target(3), lines);
    QVERIFY(whole);
    QStringList refusedLines;
    for (const PreviewLine &line : whole->lines)
        if (line.outcome == LineOutcome::Refused)
            refusedLines << summary(line);
    const auto withoutCounterAccount
        = [](const IncomingRule &line) { return line.counterAccount.isEmpty(); };
    const qsizetype bare
        = std::find_if(lines.cbegin(), lines.cend(), withoutCounterAccount) - lines.cbegin();
    QCOMPARE(refusedLines,
        QStringList { refused(int(bare) + 2, FindingTerms::noCounterAccount.toString()) });
    QCOMPARE(whole->count(LineOutcome::New), int(lines.size()) - 1);
    // The third company has the first one's masters: their names are the file's.
    QCOMPARE(whole->warningCount(), 0);
    lines.removeAt(bare);

    const std::optional<ImportPreview> preview = import.check(target(3), lines);
    QVERIFY(preview);
    QCOMPARE(preview->count(LineOutcome::New), int(lines.size()));
    QCOMPARE(import.apply(*preview).status, ApplyResult::Status::Applied);
    // The history says an import wrote them.
    QCOMPARE(RuleSetTest::historyOrigins(database.database(), 3), QStringList { "importacion" });

    // Field by field but the stamp, which is the import's.
    const auto withoutStamp = [](QStringList rules) {
        for (QString &rule : rules)
            rule = rule.section(u'|', 0, 6);
        return rules;
    };
    QStringList source = withoutStamp(rulesOf(database.database(), 1));
    source.removeIf([](const QString &rule) { return rule.section(u'|', 4, 4) == u"-"; });
    QCOMPARE(withoutStamp(rulesOf(database.database(), 3)), source);
    for (const QString &rule : rulesOf(database.database(), 3))
        QCOMPARE(rule.section(u'|', 7),
            QStringLiteral("IMPORTA|%1|A").arg(importTime.toString(Qt::ISODate)));

    // The same file again changes nothing.
    const std::optional<ImportPreview> again = import.check(target(3), lines);
    QVERIFY(again);
    QCOMPARE(again->count(LineOutcome::Same), int(lines.size()));
}

void TestRuleImport::aStoppedCheckOrApplyWritesNothing()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    run(database.database(),
        QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 3, 'BONIFICACIÓN', 'D')"));
    run(database.database(), QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 4, 'PRIMA', 'D')"));
    const QStringList before = rulesOf(database.database(), 1);
    // Two new rules and one change, so that a stop at the second of three leaves work both done
    // and undone.
    const QList<IncomingRule> file = fileOf({ cells({ "C", "3", "10", "510506", "250505", "", "" }),
        cells({ "C", "4", "10", "510506", "250505", "", "" }),
        cells({ "C", "2", "10", "51", "250505", "", "" }) });
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport import(&provider);

    QList<int> told;
    // Makes a progress callback that notes each number and returns false at the chosen one. The
    // number is captured by value because the inner function outlives this call; told is captured
    // by reference so that the test can read it. A stop of -1 is never reached.
    const auto stopAt = [&told](int stop) {
        return [&told, stop](int done, int total) {
            told << done;
            return !(done == stop && total > 0);
        };
    };
    QVERIFY(!import.check(target(), file, stopAt(2)));
    // The list ends at 2, so no line was reported after the refusal to go on.
    QCOMPARE(told, (QList<int> { 1, 2 }));

    const std::optional<ImportPreview> preview = import.check(target(), file);
    QVERIFY(preview && preview->canApply());
    told.clear();
    // At the second report a write has already been made inside the transaction, so the unchanged
    // rules below show that it was rolled back and not merely never begun.
    const ApplyResult stopped = import.apply(*preview, stopAt(2));
    QCOMPARE(stopped.status, ApplyResult::Status::Cancelled);
    QCOMPARE(stopped.message, ImportTerms::cancelled.toString());
    QCOMPARE(told, (QList<int> { 1, 2 }));
    QCOMPARE(rulesOf(database.database(), 1), before);

    // Nothing of the stopped apply stands in the way of the next one.
    told.clear();
    // The same preview is applied again. The rollback left the stored rules as they were when it
    // was checked, so it still holds.
    QCOMPARE(import.apply(*preview, stopAt(-1)).status, ApplyResult::Status::Applied);
    QCOMPARE(told, (QList<int> { 1, 2, 3 }));
    // Three lines were written but two rules were added; the third line edits a rule that was
    // there.
    QCOMPARE(rulesOf(database.database(), 1).size(), before.size() + 2);
}

void TestRuleImport::aRefusalOfTheDatabaseRollsEverythingBack_data()
{
    addBackendColumn();
    // The statement another user runs between the check and the apply, then the message expected,
    // then a text the details must contain.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("clashing");
    const QString conflict = QStringLiteral(
        "El registro fue modificado o eliminado por otro usuario. Vuelva a leerlo e intente de "
        "nuevo.");
    for (Backend backend : availableBackends()) {
        // The file adds concept 3 with expense 10, a particular one. The general expense 1 stored
        // meanwhile makes the two clash, which the earlier check could not see. The details are to
        // name the concept.
        QTest::newRow(rowName("another user gives the new line's item a general expense", backend)
                          .constData())
            << backend << ruleInsert(1, 3, 1, "C", "510506", "250505")
            << RuleMessages::particularExpenseTaken.toString() << QStringLiteral("BONIFICACIÓN");
        // Only the stamp is changed, none of the fields the file compares, and that is enough for
        // the edit to be refused as a conflict.
        QTest::newRow(rowName("another user edits the rule the file changes", backend).constData())
            << backend
            << QStringLiteral("UPDATE NM_ICIMP SET ACT_USUA = 'OTRO', ACT_ESTA = 'M' WHERE "
                              "COD_CONC = 2 AND COD_GAST = 10")
            << conflict << QString();
        // With the rule gone, the edit finds no row to change and is answered with the same
        // message as a change by another user.
        QTest::newRow(
            rowName("another user deletes the rule the file changes", backend).constData())
            << backend
            << QStringLiteral("DELETE FROM NM_ICIMP WHERE COD_CONC = 2 AND COD_GAST = 10")
            << conflict << QString();
    }
}

void TestRuleImport::aRefusalOfTheDatabaseRollsEverythingBack()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, meanwhile);
    QFETCH(QString, refusal);
    QFETCH(QString, clashing);
    seedCleanSet(database.database());
    run(database.database(),
        QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 3, 'BONIFICACIÓN', 'D')"));
    // The change is written before the insertion, which a refusal of either rolls back.
    const QList<IncomingRule> file = fileOf({ cells({ "C", "3", "10", "510506", "250505", "", "" }),
        cells({ "C", "2", "10", "51", "250505", "", "" }) });
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport import(&provider);
    const std::optional<ImportPreview> preview = import.check(target(), file);
    QVERIFY(preview && preview->canApply());

    // Run after the check and before the apply, so the preview is out of date by the time it is
    // written.
    run(database.database(), meanwhile);
    // Read after the other user's statement: the rollback has to undo the import's own writes and
    // leave that one in place.
    const QStringList before = rulesOf(database.database(), 1);
    const ApplyResult result = import.apply(*preview);
    QCOMPARE(result.status, ApplyResult::Status::Refused);
    QCOMPARE(result.message, ImportTerms::refusedByDatabase(refusal));
    // An empty text is contained in any other, so for the two conflict rows this line asks nothing
    // of the details.
    QCOMPARE(result.details.contains(clashing), true);
    QCOMPARE(rulesOf(database.database(), 1), before);
}

void TestRuleImport::theUserCodeMustFitTheStamp()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    seedCleanSet(database.database());
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport import(&provider);
    ImportTarget longUser = target();
    // Ten characters, against the eight the stamp has room for.
    longUser.userCode = QStringLiteral("IMPORTADOR");
    const std::optional<ImportPreview> preview
        = import.check(longUser, fileOf({ cells({ "C", "2", "10", "51", "250505", "", "" }) }));
    QVERIFY(preview);
    // The refusal stands on the preview as a whole, not on a line: the line itself is good, and
    // the user code would be wrong for each line of any file.
    QCOMPARE(preview->refusal,
        RuleMessages::userCodeTooLong(QStringLiteral("IMPORTADOR"), QStringLiteral("Usuario"), 8));
    QVERIFY(!preview->canApply());
    // As with a refused line, apply() has to turn the preview down by itself.
    QCOMPARE(import.apply(*preview).status, ApplyResult::Status::Refused);
}

// More new rules than a preview holds: it holds the first, hands every one to its sink, counts
// them all and writes them all.
void TestRuleImport::aLongFileIsHeldInPartCountedAndWrittenWhole()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    constexpr int lines = ImportPreview::heldLines + 50;
    run(database.database(),
        QStringLiteral("WITH RECURSIVE n(c) AS (SELECT 100 UNION ALL SELECT c + 1 FROM n WHERE c "
                       "< %1) INSERT INTO NM_CONCE SELECT 1, c, 'CONCEPTO', 'D' FROM n")
            .arg(100 + lines - 1));
    QList<QStringList> cellsOfLines;
    for (int item = 100; item < 100 + lines; ++item)
        cellsOfLines << QStringList { QStringLiteral("C"), QString::number(item),
            QStringLiteral("10"), QStringLiteral("510506"), QStringLiteral("250505"), QString(),
            QString() };
    const QList<IncomingRule> file = fileOf(cellsOfLines);
    const QStringList before = rulesOf(database.database(), 1);
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport import(&provider);

    QList<int> sunk;
    const std::optional<ImportPreview> preview = import.check(
        target(),
        [&file](const std::function<bool(const IncomingRule &)> &take) {
            for (const IncomingRule &rule : file)
                if (!take(rule))
                    return;
        },
        [&sunk](const ImportPreview &sofar, const PreviewLine &line) {
            QCOMPARE(sofar.lineCount, int(sunk.size()) + 1);
            sunk << line.line;
        });
    QVERIFY(preview);
    QCOMPARE(preview->lineCount, lines);
    QCOMPARE(preview->lines.size(), ImportPreview::heldLines);
    QCOMPARE(preview->unheldLines(), 50);
    QCOMPARE(preview->lines.last().line, ImportPreview::heldLines + 1);
    QCOMPARE(preview->count(LineOutcome::New), lines);
    QCOMPARE(sunk.size(), lines);
    QCOMPARE(sunk.last(), lines + 1);
    QVERIFY(preview->canApply());

    const ApplyResult result = import.apply(*preview);
    QCOMPARE(result.status, ApplyResult::Status::Applied);
    QCOMPARE(result.added, lines);
    QCOMPARE(rulesOf(database.database(), 1).size(), before.size() + lines);
}

// A file of one rule repeated: every line after the first is refused as a repeat, however many
// there are, and none of them is kept for writing.
void TestRuleImport::repeatedLinesPastTheHeldOnesAreCountedAndListed()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    run(database.database(),
        QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 3, 'BONIFICACIÓN', 'D')"));
    constexpr int lines = 3 * ImportPreview::heldLines;
    const IncomingRule rule
        = fileOf({ cells({ "C", "3", "10", "510506", "250505", "", "" }) }).constFirst();
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport import(&provider);

    int asked = 0;
    QStringList lastSunk;
    const std::optional<ImportPreview> preview = import.check(
        target(),
        [&](const std::function<bool(const IncomingRule &)> &take) {
            ++asked;
            IncomingRule line = rule;
            for (int number = 2; number < lines + 2; ++number) {
                line.line = number;
                if (!take(line))
                    return;
            }
        },
        [&lastSunk](const ImportPreview &, const PreviewLine &line) {
            lastSunk = QStringList { summary(line) };
        });
    QVERIFY(preview);
    QCOMPARE(asked, 2);
    QCOMPARE(preview->lineCount, lines);
    QCOMPARE(preview->lines.size(), ImportPreview::heldLines);
    QCOMPARE(preview->count(LineOutcome::New), 1);
    QCOMPARE(preview->count(LineOutcome::Refused), lines - 1);
    QCOMPARE(summary(preview->lines.at(1)), refused(3, ImportTerms::repeatedLine(2)));
    QCOMPARE(lastSunk, QStringList { refused(lines + 1, ImportTerms::repeatedLine(2)) });
    QVERIFY(preview->writes.isEmpty());
    QVERIFY(!preview->canApply());

    // A listing of the lines the preview holds says how many it leaves out.
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    PreviewListing::Writer::text(text)->write(*preview, nullptr);
    const QStringList listed = QString::fromUtf8(text.data()).split(u'\n');
    QCOMPARE(listed.size(), ImportPreview::heldLines + 4); // titles, "… y", counts, ""
    QCOMPARE(listed.at(ImportPreview::heldLines + 1),
        ImportTerms::moreLines(lines - ImportPreview::heldLines));
    QCOMPARE(listed.at(ImportPreview::heldLines + 2), ImportTerms::summary(1, 0, 0, lines - 1, 0));
    QBuffer json;
    json.open(QIODevice::WriteOnly);
    PreviewListing::Writer::json(json)->write(*preview, nullptr);
    const QJsonObject document = QJsonDocument::fromJson(json.data()).object();
    QCOMPARE(document.value(QStringLiteral("lines")).toArray().size(), ImportPreview::heldLines);
    QCOMPARE(document.value(QStringLiteral("unlisted")).toInt(), lines - ImportPreview::heldLines);
    QCOMPARE(
        document.value(QStringLiteral("summary"))[QStringLiteral("refused")].toInt(), lines - 1);
}

// The database's guards lock one item at a time: two applies writing in the same order never
// wait for each other in a circle, whatever order their files have. The history shows the order.
void TestRuleImport::anApplyWritesTheStoredRulesThenTheNewOnesInKeyOrder()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    run(database.database(),
        QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 3, 'BONIFICACIÓN', 'D')"));
    QSqlQuery query(database.database().connection());
    QVERIFY(query.exec(QStringLiteral("SELECT MAX(SEC_HIST) FROM NM_ICIMP_HIST")) && query.next());
    const qint64 before = query.value(0).toLongLong();
    const QList<IncomingRule> file = fileOf({
        cells({ "C", "3", "20", "510506", "250505", "", "" }),
        cells({ "C", "2", "20", "510506", "250505", "", "Producción" }),
        cells({ "C", "3", "10", "510506", "250505", "", "" }),
        cells({ "C", "2", "10", "510506", "250505", "", "Ventas" }),
    });
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport import(&provider);
    const std::optional<ImportPreview> preview = import.check(target(), file);
    QVERIFY(preview);
    QCOMPARE(import.apply(*preview).status, ApplyResult::Status::Applied);

    QVERIFY(query.exec(QStringLiteral("SELECT OPE_HIST, COD_CONC, COD_GAST FROM NM_ICIMP_HIST "
                                      "WHERE SEC_HIST > %1 ORDER BY SEC_HIST")
                           .arg(before)));
    QStringList writes;
    while (query.next()) {
        const QString write = QStringLiteral("%1 C %2/%3")
                                  .arg(query.value(0).toString(), query.value(1).toString(),
                                      query.value(2).toString());
        if (writes.isEmpty() || writes.last() != write)
            writes << write;
    }
    QCOMPARE(writes,
        QStringList({ QStringLiteral("M C 2/10"), QStringLiteral("M C 2/20"),
            QStringLiteral("A C 3/10"), QStringLiteral("A C 3/20") }));
}

QTEST_GUILESS_MAIN(TestRuleImport)
#include "tst_ruleimport.moc"
