/*
 * Checks the printed report of a simulated payroll posting, from the order and place of its bands
 * to the text of the finished PDF. A small run with hand-written results feeds a report whose
 * company header comes from memory; the report is laid out into pages, and the tests compare band
 * names, rectangles and texts on them. Tests on balance, long names and page breaks fill in a
 * result and journal of their own. The two company tests alone read from a test database. Amounts
 * are whole cents throughout, and the report prints 123456789 as 1.234.567,89.
 */
#include "DemoData.h"
#include "Exceptions.h"
#include "FindingTerms.h"
#include "ItemType.h"
#include "PdfText.h"
#include "ReportDataSource.h"
#include "ReportLayout.h"
#include "ReportOutput.h"
#include "SimulationReport.h"
#include "SimulationTerms.h"
#include "TestDatabase.h"
#include "VNmIcimpDmr.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace VardelTest;

namespace {

// Lengths here are in millimetres, and the expected places below are built from these four
// constants. The first section therefore starts at 10 + 25 + 5 = 40.
constexpr qreal Margin = 10;
constexpr qreal BodyTop = Margin + 25 + 5; // below the page and column headers
// The 12 mm are a gap of 2, a title row and a row of column titles of 4.5 each, and 1 mm before
// the first data row. The first journal heading starts at 40, so its title lies at 42, its column
// titles at 46.5 and the first journal row at 52.
constexpr qreal HeadingHeight = 12; // a section's title and column titles
constexpr qreal RowHeight = 4.5;

// Journal lines and findings keep this plain pointer and do not own it, so the type behind it has
// to outlive them. The report prints it as "C", and the parafiscal type below as "A".
const ItemType *payrollConcept()
{
    return &ItemTypes::of(ItemKind::Concept);
}
const ItemType *parafiscal()
{
    return &ItemTypes::of(ItemKind::Parafiscal);
}

// Account and name are read as Latin-1, which suits the plain ASCII names used here. A name with
// accents in this UTF-8 source would come out garbled, so the test with such names sets
// accountName afterwards. Exactly one of debit and credit is non-zero in the entries made here.
JournalLine entry(int line, const ItemType *type, int item, int expense, const char *account,
    qint64 debit, qint64 credit, const char *name = "SUELDOS")
{
    return { line, type, item, expense, QString::fromLatin1(account), debit, credit,
        QString::fromLatin1(name) };
}

// A small run: a salary on a general expense, a parafiscal on a particular one, a refund (a
// negative amount, the other way round), a line without rule and a rule without
// counter-account, which leaves the journal unbalanced.
struct SmallRun {
    // The result's totals and the journal are separate literals and nothing here derives one from
    // the other. Whoever changes an entry has to carry the change into the accounts, the expenses,
    // both totals and the texts the tests expect.
    SimulationResult result;
    QList<JournalLine> journal;

    SmallRun()
    {
        journal = {
            entry(2, payrollConcept(), 1, 1, "510506", 123456789, 0, "SUELDOS"),
            entry(2, payrollConcept(), 1, 1, "250505", 0, 123456789, "SALARIOS POR PAGAR"),
            entry(3, parafiscal(), 5, 20, "510568", 4166667, 0, "APORTES ARL"),
            entry(3, parafiscal(), 5, 20, "237005", 0, 4166667, "APORTES SALUD"),
            entry(4, payrollConcept(), 1, 1, "510506", 0, 50000, "SUELDOS"),
            entry(4, payrollConcept(), 1, 1, "250505", 50000, 0, "SALARIOS POR PAGAR"),
            entry(6, payrollConcept(), 7, 1, "510527", 30000, 0, "AUXILIO DE TRANSPORTE"),
        };
        result.company = 1;
        result.lines = 5;
        result.postedLines = 4;
        // Each row is code, name, debit and credit, summed over the journal. For 250505 that is
        // 50000 from the refund against 123456789 from the salary, so its printed balance is
        // -123406789 cents, or -1.234.067,89.
        result.accounts = {
            { "237005", "APORTES SALUD", 0, 4166667 },
            { "250505", "SALARIOS POR PAGAR", 50000, 123456789 },
            { "510506", "SUELDOS", 123456789, 50000 },
            { "510527", "AUXILIO DE TRANSPORTE", 30000, 0 },
            { "510568", "APORTES ARL", 4166667, 0 },
        };
        // Expense 1 collects the salary, the refund and the one-sided line: 123456789 + 50000 +
        // 30000 = 123536789 debit against 123456789 + 50000 = 123506789 credit. The 30000 left
        // over is the whole imbalance of the run, as expense 20 balances.
        result.expenses
            = { { 1, "ADMINISTRACION", 123536789, 123506789 }, { 20, "VENTAS", 4166667, 4166667 } };
        SimulationFinding noRule;
        noRule.code = FindingTerms::noRuleCode.toString();
        noRule.line = 5;
        noRule.type = payrollConcept();
        noRule.itemCode = 99;
        noRule.expenseCode = 1;
        noRule.cents = 1500;
        noRule.message = SimulationTerms::noRule(payrollConcept()->ofItem, 99, 1, "15,00");
        SimulationFinding oneSided;
        oneSided.code = FindingTerms::oneSidedCode.toString();
        oneSided.line = 6;
        oneSided.type = payrollConcept();
        oneSided.itemCode = 7;
        oneSided.expenseCode = 1;
        oneSided.cents = 30000;
        oneSided.account = "510527";
        oneSided.message
            = SimulationTerms::oneSided(payrollConcept()->ofItem, 7, 1, "510527", "300,00");
        result.findings = { noRule, oneSided };
        // The debit sum is 127703456 and the credit sum 127673456, printed as 1.277.034,56 and
        // 1.276.734,56.
        result.totalDebit = 123456789 + 4166667 + 50000 + 30000;
        result.totalCredit = 123456789 + 4166667 + 50000;
    }
};

QByteArray png()
{
    return DemoData::logo(1);
}

// Bundles a run with the report made from it. The run has to be declared before the report,
// because members are initialised in declaration order and the report's initialiser reads the
// run's result and journal.
struct Listing {
    SmallRun run;
    SimulationReport listing { run.result, run.journal };

    Listing()
    {
        // The header's company as the server gives it (companyHeaderFromTheServer reads it).
        auto company = std::make_unique<MemoryReportSource>(
            QStringList { "COD_EMPR", "NOM_EMPR", "NIT_EMPR", "INI_EMPR", "BMP_REPO" });
        // Values follow the order of the column names above. The tax number is a floating-point
        // value, as 900123456.0, yet has to print without decimals as "NIT: 900123456".
        company->appendRow({ 1, "INDUSTRIAS ANDINAS DEL VALLE S.A.S.", 900123456.0, "IAV", png() });
        // The report takes over the source here, so its row has to be appended before this call.
        listing.report().setDataSource("QryGnEmpre", std::move(company));
    }

    // Lays the report out afresh on each call and returns the pages by value. Their bands and
    // items still point to the objects they were made from, so tests keep the Listing alive while
    // they read the pages.
    QList<LayoutPage> pages() const
    {
        LayoutOptions options;
        // A fixed moment instead of the clock keeps the header's date constant: 7 March 2024
        // prints as "Fecha: 07/03/2024".
        options.now = QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9));
        return *layoutReport(listing.report(), options);
    }
};

// One name for each printed instance, in page order, so a section with seven rows gives its band's
// name seven times.
QStringList bandNames(const LayoutPage &page)
{
    QStringList names;
    for (const auto &band : page.bands)
        names.append(band.band->name);
    return names;
}

// The texts of a band instance's memos by object name, left to right.
QStringList texts(const LayoutBand &band)
{
    QStringList result;
    // Pictures and other objects are skipped, but a memo with no text still gives an empty entry.
    // Joined with bars, a journal row without credit therefore ends in a bare "|", which shows on
    // which side the amount stands.
    for (const LayoutItem &item : band.items)
        if (item.object->kind() == ObjectKind::Memo)
            result << item.text();
    return result;
}

} // namespace

// Qt Test finds the tests through these private slots and calls a slot ending in _data first, then
// runs its test once for each row added. Each test builds its own report, so none depends on
// another having run.
class TestSimulationReport : public QObject {
    Q_OBJECT

private slots:
    void sectionsPrintInOrderUnderTheCompanyHeader();
    void memosLandAtTheirPlace_data();
    void memosLandAtTheirPlace();
    void everyAmountEndsAtItsColumnsRightEdge();
    void sectionRowsHoldTheResults();
    void theBalanceCheckSaysWhetherTheJournalBalances_data();
    void theBalanceCheckSaysWhetherTheJournalBalances();
    void aLongFindingMessageGrowsItsRow();
    void theChartsLongNamesPrintOnOneLineAndTheLargestAmountsWhole();
    void aLongJournalRunsOverPagesWithEveryLineOnce();
    void footerShowsUserAndProgram();
    void companyHeaderFromTheServer_data() { addBackendRows(); }
    void companyHeaderFromTheServer();
    void aMissingCompanyIsRefused_data() { addBackendRows(); }
    void aMissingCompanyIsRefused();
    void thePdfShowsTheTotals();
};

void TestSimulationReport::sectionsPrintInOrderUnderTheCompanyHeader()
{
    const Listing listing;
    const auto pages = listing.pages();
    QCOMPARE(pages.size(), 1);
    QStringList expected { "PageHeader1", "Header1", "JournalHeading" };
    // The counts come from the run itself, so a new journal line or account needs no change here.
    // The two expense rows and two findings further down are written out and do.
    for (int i = 0; i < listing.run.journal.size(); ++i)
        expected << "Journal";
    expected << "AccountsHeading";
    for (int i = 0; i < listing.run.result.accounts.size(); ++i)
        expected << "Accounts";
    expected << "ExpensesHeading"
             << "Expenses"
             << "Expenses"
             << "Balance"
             << "FindingsHeading"
             << "Findings"
             << "Findings"
             << "PageFooter1";
    QCOMPARE(bandNames(pages[0]), expected);
}

void TestSimulationReport::memosLandAtTheirPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("instance"); // of the memo on the page, from 0
    QTest::addColumn<QRectF>("rect"); // on the page
    QTest::addColumn<QString>("text");

    // Each section's start is the one before plus its rows and the next heading. Seven journal
    // rows from 52 put the accounts at 52 + 31.5 + 12 = 95.5; five accounts, a heading and two
    // expenses put the balance at 139; its 16.5 mm and a heading put the findings at 167.5. Adding
    // a row to the small run shifts everything below it.
    const qreal h = Margin;
    const qreal journal = BodyTop + HeadingHeight;
    const qreal accounts = journal + 7 * RowHeight + HeadingHeight;
    const qreal balance = accounts + 5 * RowHeight + HeadingHeight + 2 * RowHeight;
    const qreal findings = balance + 2 + 3 * RowHeight + 1 + HeadingHeight;
    // Name and instance together form the row's label, such as "Journalcredit 4", so each pair
    // should be listed once.
    auto row = [](const char *name, int instance, const QRectF &rect, const QString &text) {
        QTest::addRow("%s %d", name, instance)
            << QString::fromLatin1(name) << instance << rect << text;
    };
    row("QryGnEmpreNOM_EMPR", 0, { 50, h + 3, 120, 22 }, "INDUSTRIAS ANDINAS DEL VALLE S.A.S.");
    row("Memo1", 0, { 50, h + 8, 70, 4 }, "Simulación de contabilización");
    row("QryGnEmpreNIT_EMPR", 0, { 120, h + 8, 50, 4 }, "NIT: 900123456");
    row("Memo2", 0, { 50, h + 12, 70, 4 }, SimulationTerms::summary(5, 4, 2));
    row("SysMemo2", 0, { 180, h + 12, 26, 4 }, "Fecha: 07/03/2024");
    row("JournalHeadingTitle", 0, { 10, BodyTop + 2, 195.9, RowHeight }, "Asiento");
    row("JournalHeadingdebit", 0, { 153, BodyTop + 2 + RowHeight, 26, RowHeight }, "Débito");
    row("JournalHeadingaccount_name", 0, { 80, BodyTop + 2 + RowHeight, 72, RowHeight }, "Nombre");
    row("Journalline", 0, { 10, journal, 12, RowHeight }, "2");
    row("Journalitem_type", 2, { 24, journal + 2 * RowHeight, 8, RowHeight }, "A");
    row("Journalaccount", 2, { 65, journal + 2 * RowHeight, 14, RowHeight }, "510568");
    row("Journalaccount_name", 2, { 80, journal + 2 * RowHeight, 72, RowHeight }, "APORTES ARL");
    // The debit column ends at 179 and the credit column at 205.9, the right edge of the 195.9 mm
    // wide body that starts at 10. The zero side of a journal line prints as an empty text, not as
    // 0,00.
    row("Journaldebit", 0, { 153, journal, 26, RowHeight }, "1.234.567,89");
    row("Journalcredit", 0, { 179.9, journal, 26, RowHeight }, "");
    row("Journalcredit", 1, { 179.9, journal + RowHeight, 26, RowHeight }, "1.234.567,89");
    row("Journalcredit", 4, { 179.9, journal + 4 * RowHeight, 26, RowHeight }, "500,00");
    row("Accountsname", 1, { 27, accounts + RowHeight, 86, RowHeight }, "SALARIOS POR PAGAR");
    row("Accountsbalance", 1, { 175.9, accounts + RowHeight, 30, RowHeight }, "-1.234.067,89");
    // The balance band has a 2 mm gap, then three rows: titles lie in the second, at 145.5, and
    // values in the third, at 150.
    row("TotalDebitTitle", 0, { 114, balance + 2 + RowHeight, 30, RowHeight }, "Total débito");
    row("TotalDebit", 0, { 114, balance + 2 + 2 * RowHeight, 30, RowHeight }, "1.277.034,56");
    row("TotalCredit", 0, { 145, balance + 2 + 2 * RowHeight, 30, RowHeight }, "1.276.734,56");
    row("Difference", 0, { 175.9, balance + 2 + 2 * RowHeight, 30, RowHeight }, "300,00");
    row("BalanceState", 0, { 10, balance + 2 + 2 * RowHeight, 86, RowHeight },
        SimulationTerms::unbalanced.toString());
    row("Findingscode", 0, { 10, findings, 26, RowHeight }, "sin-regla");
    row("Findingsline", 0, { 37, findings, 12, RowHeight }, "5");
    row("Findingsamount", 0, { 90, findings, 30, RowHeight }, "15,00");
}

void TestSimulationReport::memosLandAtTheirPlace()
{
    QFETCH(QString, name);
    QFETCH(int, instance);
    QFETCH(QRectF, rect);
    QFETCH(QString, text);

    const Listing listing;
    const auto pages = listing.pages();
    const QList<const LayoutItem *> items = pages.at(0).findItems(name);
    // Stops the test before at() is called with an index out of range, which happens when fewer
    // instances print than the row expects.
    QVERIFY(instance < items.size());
    const LayoutItem *item = items.at(instance);
    QCOMPARE(item->rect.left(), rect.left());
    QCOMPARE(item->rect.width(), rect.width());
    // Tops are long sums of row heights, in which floating-point rounding may differ from the sum
    // made here, hence the small tolerance. The rect's height is not compared.
    QVERIFY2(qAbs(item->rect.top() - rect.top()) < 1e-9,
        qPrintable(QStringLiteral("top %1, expected %2").arg(item->rect.top()).arg(rect.top())));
    QCOMPARE(item->text(), text);
}

void TestSimulationReport::everyAmountEndsAtItsColumnsRightEdge()
{
    const Listing listing;
    const auto pages = listing.pages();
    int amounts = 0;
    for (const LayoutBand &band : pages.at(0).bands) {
        for (const LayoutItem &item : band.items) {
            // Picks amounts by their form: groups of three digits split by dots, a comma and two
            // decimals. The anchors leave out messages that merely contain an amount, as well as
            // the empty side of a journal line.
            if (!QRegularExpression(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d\\d$"))
                     .match(item.text())
                     .hasMatch())
                continue;
            ++amounts;
            // The cast is unchecked and relies on memos being the only objects whose text has the
            // form of an amount.
            const auto &memo = static_cast<const MemoObject &>(*item.object);
            QCOMPARE(memo.horizontalAlignment, HorizontalAlignment::Right);
            const LayoutLine &line = item.lines.constFirst();
            // The text's end is its start plus its measured width, and it has to meet the memo's
            // right edge less the padding within 0.01 mm. This tests the drawn position, which the
            // alignment property alone would not prove.
            QVERIFY2(
                qAbs(line.origin.x() + line.widthMm - (item.rect.right() - memo.padding.right()))
                    < 0.01,
                qPrintable(item.name()));
        }
    }
    // The journal's seven lines, five accounts and two expenses of three amounts each, three
    // totals and two findings.
    QCOMPARE(amounts, 7 + 5 * 3 + 2 * 3 + 3 + 2);
}

void TestSimulationReport::sectionRowsHoldTheResults()
{
    const Listing listing;
    // Copies the page, because pages() returns a temporary list and a reference into it would
    // dangle after this statement.
    const LayoutPage page = listing.pages().at(0);
    QStringList journal;
    for (const LayoutBand *band : page.bandsOf("Journal"))
        journal << texts(*band).join(u'|');
    QCOMPARE(journal,
        QStringList({ "2|C|1|1|510506|SUELDOS|1.234.567,89|",
            "2|C|1|1|250505|SALARIOS POR PAGAR||1.234.567,89",
            "3|A|5|20|510568|APORTES ARL|41.666,67|", "3|A|5|20|237005|APORTES SALUD||41.666,67",
            "4|C|1|1|510506|SUELDOS||500,00", "4|C|1|1|250505|SALARIOS POR PAGAR|500,00|",
            "6|C|7|1|510527|AUXILIO DE TRANSPORTE|300,00|" }));
    QStringList expenses;
    for (const LayoutBand *band : page.bandsOf("Expenses"))
        expenses << texts(*band).join(u'|');
    QCOMPARE(expenses,
        QStringList({ "1|ADMINISTRACION|1.235.367,89|1.235.067,89|300,00",
            "20|VENTAS|41.666,67|41.666,67|0,00" }));
    QStringList findings;
    for (const LayoutBand *band : page.bandsOf("Findings"))
        findings << texts(*band).mid(0, 6).join(u'|');
    // The first six columns run from the code to the amount. The message is left out here, since
    // it may hold line breaks, and has its own test.
    QCOMPARE(
        findings, QStringList({ "sin-regla|5|C|99|1|15,00", "sin-contrapartida|6|C|7|1|300,00" }));
    QCOMPARE(texts(*page.bandsOf("AccountsHeading").constFirst()),
        QStringList({ "Totales por cuenta", "Cuenta", "Nombre", "Débito", "Crédito", "Saldo" }));
}

// The debit is always 130000 cents, so the credits give differences of 0, 30000 and -1 cents. The
// last one shows that a single cent is enough to unbalance and that the sign is kept.
void TestSimulationReport::theBalanceCheckSaysWhetherTheJournalBalances_data()
{
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<bool>("findingsListed");
    QTest::newRow("equal totals balance")
        << qint64(130000) << SimulationTerms::balanced.toString() << "0,00" << false;
    QTest::newRow("more debit than credit does not")
        << qint64(100000) << SimulationTerms::unbalanced.toString() << "300,00" << true;
    QTest::newRow("more credit than debit does not, the difference negative")
        << qint64(130001) << SimulationTerms::unbalanced.toString() << "-0,01" << true;
}

void TestSimulationReport::theBalanceCheckSaysWhetherTheJournalBalances()
{
    QFETCH(qint64, credit);
    QFETCH(QString, state);
    QFETCH(QString, difference);
    QFETCH(bool, findingsListed);

    SimulationResult result;
    result.company = 1;
    result.totalDebit = 130000;
    result.totalCredit = credit;
    if (findingsListed)
        result.findings = SmallRun().result.findings;
    // The journal stays empty although the totals are not, which shows that the balance section
    // prints the totals of the result and does not add up the journal.
    const QList<JournalLine> journal;
    const SimulationReport listing(result, journal);
    const auto pages = *layoutReport(listing.report());
    const LayoutPage &page = pages.at(0);
    QCOMPARE(page.findItem("BalanceState")->text(), state);
    QCOMPARE(page.findItem("TotalDebit")->text(), QStringLiteral("1.300,00"));
    QCOMPARE(page.findItem("Difference")->text(), difference);
    // Without findings the section says there are none instead of listing rows.
    QCOMPARE(page.bandsOf("Findings").size(), findingsListed ? 2 : 0);
    QCOMPARE(page.bandsOf("NoFindings").size(), findingsListed ? 0 : 1);
    if (!findingsListed)
        QCOMPARE(page.findItem("NoFindingsText")->text(), SimulationTerms::noFindings.toString());
    // An empty journal still prints its heading, without rows and, unlike the findings, without a
    // band in their place.
    QCOMPARE(page.bandsOf("Journal").size(), 0);
    QCOMPARE(page.bandsOf("JournalHeading").size(), 1);
}

void TestSimulationReport::aLongFindingMessageGrowsItsRow()
{
    const Listing listing;
    const LayoutPage page = listing.pages().at(0);
    const QList<const LayoutBand *> rows = page.bandsOf("Findings");
    QCOMPARE(rows.size(), 2);
    // The one-sided line's message takes more than one line of the column, and the row grows to
    // hold them all; the next band starts below it.
    const LayoutItem *message = page.findItems("Findingsmessage").at(1);
    QVERIFY(message->lines.size() > 1);
    // Wrapping puts line breaks into the item's text, possibly where a space stood. Both sides are
    // compared without spaces, so the check is that no word was lost, wherever the lines break.
    QCOMPARE(message->text().remove(u'\n').remove(u' '),
        QString(listing.run.result.findings.at(1).message).remove(u' '));
    QVERIFY(rows.at(1)->rect.height() > RowHeight);
    // The message is the tallest memo of its row, so the row has to end exactly where the message
    // does.
    QCOMPARE(rows.at(1)->rect.bottom(), message->rect.bottom());
}

void TestSimulationReport::theChartsLongNamesPrintOnOneLineAndTheLargestAmountsWhole()
{
    // The longest names of the demo's chart, beside amounts of ten figures.
    const char *const names[] = { "INTERESES SOBRE CESANTÍAS - ADMINISTRACIÓN",
        "HORAS EXTRAS Y RECARGOS - ADMINISTRACIÓN", "APORTES A ENTIDADES PROMOTORAS DE SALUD" };
    const qint64 largest = 999999999999;
    SimulationResult result;
    QList<JournalLine> journal;
    for (const char *name : names) {
        // The default name is only a placeholder, replaced on the next line with a UTF-8 reading
        // that keeps the accented letters.
        journal << entry(2, payrollConcept(), 1, 1, "510533", largest, 0);
        journal.last().accountName = QString::fromUtf8(name);
        result.accounts.append({ "510533", QString::fromUtf8(name), largest, largest });
    }
    result.totalDebit = largest;
    result.totalCredit = largest;
    const SimulationReport listing(result, journal);
    const LayoutPage page = layoutReport(listing.report())->at(0);
    // Offending texts are gathered instead of failing at the first, so that the comparison with an
    // empty list reports which names wrapped or which amounts did not fit.
    QStringList wrapped;
    QStringList cut;
    for (const char *memo : { "Journalaccount_name", "Accountsname" })
        for (const LayoutItem *item : page.findItems(QString::fromLatin1(memo)))
            if (item->lines.size() != 1)
                wrapped << item->text();
    for (const char *memo : { "Journaldebit", "Accountsdebit", "Accountsbalance", "TotalDebit" })
        for (const LayoutItem *item : page.findItems(QString::fromLatin1(memo)))
            if (item->lines.size() != 1 || item->lines.constFirst().widthMm > item->rect.width())
                cut << item->text();
    QCOMPARE(wrapped, QStringList());
    QCOMPARE(cut, QStringList());
    // Besides the format of the largest amount, this proves that debit memos were found at all;
    // the loops above pass over a name without items in silence.
    QCOMPARE(page.findItems(QStringLiteral("Journaldebit")).at(0)->text(),
        QStringLiteral("9.999.999.999,99"));
}

void TestSimulationReport::aLongJournalRunsOverPagesWithEveryLineOnce()
{
    SimulationResult result;
    QList<JournalLine> journal;
    // Line numbers run from 2 to 121 and amounts from 1,00 to 120,00, so each row can be told
    // apart and a lost, repeated or misplaced one shows up.
    for (int i = 0; i < 120; ++i)
        journal << entry(i + 2, payrollConcept(), 1, 1, "510506", 100 * (i + 1), 0);
    const SimulationReport listing(result, journal);
    const auto pages = *layoutReport(listing.report());
    // 225.4 mm between the headers and the page footer: the heading and 47 lines on every page,
    // since each page the journal goes on to heads it again.
    QCOMPARE(pages.size(), 3);
    QStringList lines;
    for (const LayoutPage &page : pages) {
        QCOMPARE(bandNames(page).mid(0, 2), QStringList({ "PageHeader1", "Header1" }));
        QCOMPARE(bandNames(page).last(), QStringLiteral("PageFooter1"));
        QCOMPARE(page.findItem("SysMemo1")->text(), QStringLiteral("Página: %1").arg(page.number));
        for (const LayoutItem *item : page.findItems("Journalline"))
            lines << item->text();
    }
    // The heading and 47 rows take 12 + 47 * 4.5 = 223.5 mm, and a 48th row would need 228. Two
    // full pages hold 94 lines, which leaves 26 for the third.
    QCOMPARE(pages.at(0).bandsOf("Journal").size(), 47);
    QCOMPARE(pages.at(1).bandsOf("Journal").size(), 47);
    for (const LayoutPage &page : pages) {
        QCOMPARE(bandNames(page).at(2), QStringLiteral("JournalHeading"));
        QCOMPARE(texts(*page.bandsOf("JournalHeading").constFirst()),
            QStringList({ "Asiento", "Línea", "Tipo", "Concepto", "Gasto", "Cuenta", "Nombre",
                "Débito", "Crédito" }));
    }
    // The sections after the journal begin on its last page, each under its own heading once.
    QCOMPARE(pages.at(2).bandsOf("AccountsHeading").size(), 1);
    QStringList expected;
    for (int i = 0; i < 120; ++i)
        expected << QString::number(i + 2);
    QCOMPARE(lines, expected);
    QCOMPARE(pages.at(2).findItems("Journaldebit").constLast()->text(), QStringLiteral("120,00"));
}

void TestSimulationReport::footerShowsUserAndProgram()
{
    Listing listing;
    // The footer has to be set before the layout, as pages() reads the report when it is called.
    listing.listing.setFooter("PRUEBA", "VNmIcimp");
    const LayoutPage page = listing.pages().at(0);
    QCOMPARE(page.findItem("Memo3")->text(), QStringLiteral("Vardel: VNmIcimp"));
    QCOMPARE(page.findItem("Memo4")->text(), QStringLiteral("Usuario: PRUEBA"));
}

void TestSimulationReport::companyHeaderFromTheServer()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    SmallRun run;
    SimulationReport listing(run.result, run.journal);
    listing.loadCompany(server.provider(QStringLiteral("DtsPRptGnEmpre")));
    const LayoutPage page = layoutReport(listing.report())->at(0);
    // Reads the same company a second time straight from the provider, so the expected texts
    // follow the demo data and need not be repeated here. Columns are taken by position: 1 is the
    // name, 2 the tax number and 4 the logo.
    const DataPacket company = server.provider(QStringLiteral("DtsPRptGnEmpre"))
                                   ->execute({}, { { "P_COD_EMPR", FieldType::SmallInt, 1 } });
    QCOMPARE(
        page.findItem("QryGnEmpreNOM_EMPR")->text(), company.row(0).at(1).toString().trimmed());
    QCOMPARE(page.findItem("QryGnEmpreNIT_EMPR")->text(),
        QStringLiteral("NIT: %1").arg(company.row(0).at(2).toLongLong()));
    // Makes sure the demo company has a logo, since the picture expected next would otherwise have
    // nothing to show.
    QVERIFY(!company.row(0).at(4).isNull());
    QCOMPARE(page.findItems("Picture1").size(), 1);
}

void TestSimulationReport::aMissingCompanyIsRefused()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    SimulationResult result;
    result.company = 99;
    const QList<JournalLine> journal;
    SimulationReport listing(result, journal);
    // The refusal has to come from loadCompany itself, before any layout. QFAIL is reached only if
    // nothing was thrown, and an exception of another type is not caught here.
    try {
        listing.loadCompany(server.provider(QStringLiteral("DtsPRptGnEmpre")));
        QFAIL("a missing company was accepted");
    } catch (const Exception &error) {
        QCOMPARE(error.message(), QStringLiteral("La empresa 99 no existe."));
    }
}

void TestSimulationReport::thePdfShowsTheTotals()
{
    const Listing listing;
    QTemporaryDir folder;
    const QString file = folder.filePath("simulacion.pdf");
    QVERIFY(writeReportPdf(listing.listing.report(), file));
    // Reads the text back out of the written file, so the whole way through the PDF writer is
    // covered, accented letters included. The folder and the file in it are removed when the test
    // ends.
    const QString text = pdfText(file);
    // The state of the balance is spelled out here instead of taken from SimulationTerms, so a
    // change of that wording needs a change here too. Each text doubles as the failure message,
    // which names the one that is absent.
    for (const char *expected :
        { "Simulación de contabilización", "Totales por cuenta", "SALARIOS POR PAGAR",
            "1.277.034,56", "1.276.734,56", "El asiento no cuadra.", "sin-contrapartida" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
}

QTEST_MAIN(TestSimulationReport)
#include "tst_simulationreport.moc"
