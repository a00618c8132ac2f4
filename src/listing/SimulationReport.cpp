/*
 * Prints a simulated posting: the journal, the totals by account and by expense, the balance and
 * the findings. The constructor registers one RowSource per table, whose functions fetch single
 * cells from the result and the journal, and then buildPage adds the bands that refer to those
 * sources by name. Table rows are therefore read while the report runs, but the summary and the
 * balance are written as fixed text at construction. loadCompany and setFooter supply the header
 * and footer values before the report is run.
 */
#include "SimulationReport.h"

#include "ListingFrame.h"
#include "Money.h"
#include "ReportDataSource.h"
#include "SimulationTables.h"
#include "SimulationTerms.h"

#include <functional>

namespace {

constexpr qreal RowHeight = 4.5;
// The right edge shared by the three column tables: 169.9 + 26, 165.9 + 30 and 112 + 83.9 all come
// to 195.9.
constexpr qreal ContentWidth = 195.9;
const QColor LightGrey(192, 192, 192);
const QColor SkyBlue(166, 202, 240);

// Rows that live elsewhere (the simulation's lists), read one cell at a time as a band prints,
// so that the listing never holds a copy of a long journal.
class RowSource : public ReportDataSource {
public:
    using Count = std::function<qsizetype()>;
    using Cell = std::function<QString(qsizetype row, int column)>;

    // `count` gives the number of rows and `cell` the text at a row and a column, the column being
    // a position in `fields`. A source without fields serves only to set how many times its band
    // prints.
    RowSource(QStringList fields, Count count, Cell cell)
        : m_fields(std::move(fields))
        , m_count(std::move(count))
        , m_cell(std::move(cell))
    { }

    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    // The count is asked again on each call, not remembered from the start.
    bool eof() const override { return m_row >= m_count(); }
    bool hasField(const QString &fieldName) const override { return column(fieldName) >= 0; }
    QVariant value(const QString &fieldName) const override
    {
        const int index = column(fieldName);
        // This guard is what lets the cell functions index their lists unchecked: they are called
        // only with a row below the count and a column that exists.
        if (index < 0 || eof())
            return {};
        return m_cell(m_row, index);
    }

private:
    // The position found here is the number the cell functions switch on, so the order of a column
    // table and the cases of its switch must change together.
    int column(const QString &fieldName) const
    {
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            if (m_fields.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    QStringList m_fields;
    Count m_count;
    Cell m_cell;
    qsizetype m_row = 0;
};

// `field` serves twice: as the field's name in the data source and as the ending of the memo's
// name in the band.
struct Column {
    const char *field;
    qreal left;
    qreal width;
    HorizontalAlignment alignment;
};

constexpr auto Left = HorizontalAlignment::Left;
constexpr auto Right = HorizontalAlignment::Right;

// The sections' columns, in the order of their titles as a person reads them
// (SimulationTables::header with Reader::Person). The names take the room the codes and the
// amounts (up to "9.999.999.999,99") leave, so that the chart's names mostly print on one line.
constexpr Column journalColumns[] = {
    { "line", 0, 12, Right },
    { "item_type", 14, 8, Left },
    { "item_code", 23, 15, Right },
    { "expense_code", 39, 14, Right },
    { "account", 55, 14, Left },
    { "account_name", 70, 72, Left },
    { "debit", 143, 26, Right },
    { "credit", 169.9, 26, Right },
};
// Used for accounts and for expenses, and its last three columns also place the amounts of the
// balance band.
constexpr Column totalColumns[] = {
    { "code", 0, 16, Left },
    { "name", 17, 86, Left },
    { "debit", 104, 30, Right },
    { "credit", 135, 30, Right },
    { "balance", 165.9, 30, Right },
};
// "message" does not end in "name", so addRows leaves it on one line and buildPage makes it wrap.
constexpr Column findingColumns[] = {
    { "code", 0, 26, Left },
    { "line", 27, 12, Right },
    { "item_type", 41, 8, Left },
    { "item_code", 50, 14, Right },
    { "expense_code", 65, 14, Right },
    { "amount", 80, 30, Right },
    { "message", 112, 83.9, Left },
};

// Takes the source's field names from the same table that places the memos, which keeps the two in
// the same order.
template <std::size_t N> QStringList fieldsOf(const Column (&columns)[N])
{
    QStringList fields;
    for (const Column &column : columns)
        fields << QString::fromLatin1(column.field);
    return fields;
}

// The name is given in full by the caller and column.field is not read here, which is why some
// callers pass a column with an empty field.
MemoObject &addCell(
    ReportBand &band, const QString &name, const Column &column, qreal top, const QString &text)
{
    MemoObject &memo = band.addMemo(name, { column.left, top, column.width, RowHeight }, text);
    memo.font.sizePt = 8;
    memo.horizontalAlignment = column.alignment;
    memo.wordWrap = false;
    return memo;
}

// A section's heading: its title on a band of colour, then its column titles over a rule.
template <std::size_t N>
void addHeading(Report &report, const QString &name, QStringView title, const Column (&columns)[N],
    const QStringList &titles)
{
    // One title per column is required, since the loop below takes titles by column position.
    Q_ASSERT(titles.size() == qsizetype(N));
    // Needs the one-row source "Once" to make the heading print a single time. The height is 2 + 2
    // * 4.5 + 1 = 12, with the title at 2, the column titles at 6.5 and the rule at 11.
    ReportBand &band = report.addMasterData(name, 2 + 2 * RowHeight + 1, QStringLiteral("Once"));
    MemoObject &heading = band.addMemo(
        name + QStringLiteral("Title"), { 0, 2, ContentWidth, RowHeight }, title.toString());
    heading.font.sizePt = 9;
    heading.font.bold = true;
    heading.fill = SkyBlue;
    for (std::size_t i = 0; i < N; ++i) {
        MemoObject &memo = addCell(band, name + QString::fromLatin1(columns[i].field), columns[i],
            2 + RowHeight, titles.at(qsizetype(i)));
        memo.font.bold = true;
    }
    band.addLine(name + QStringLiteral("Rule"), { 0, 2 + 2 * RowHeight, ContentWidth, 0 });
}

// A band per row of `dataSet`, one memo per column, under its heading band `heading`, which
// comes again on every page the rows go on to. A name is printed whole, on more lines where
// its column is too narrow for it.
template <std::size_t N>
ReportBand &addRows(
    Report &report, const QString &name, const Column (&columns)[N], const QString &heading)
{
    // The band and its data source share `name`, so it must be one registered with setDataSource;
    // a memo then reads, for instance, [Journal."debit"].
    ReportBand &band = report.addMasterData(name, RowHeight, name);
    band.repeatedHeading = heading;
    for (const Column &column : columns) {
        MemoObject &memo = addCell(band, name + QString::fromLatin1(column.field), column, 0,
            QStringLiteral("[%1.\"%2\"]").arg(name, QString::fromLatin1(column.field)));
        // Matches "account_name" in the journal and "name" in the totals; the other cells stay on
        // one line.
        if (QByteArrayView(column.field).endsWith("name")) {
            memo.wordWrap = true;
            memo.stretch = StretchMode::ActualHeight;
        }
    }
    return band;
}

QString amount(qint64 cents)
{
    return Money::spanish(cents);
}

// A journal line prints its one side; a line of amount 0 prints both as 0.00.
QString side(qint64 cents, qint64 other)
{
    // With debit 150000 and credit 0, the debit cell prints its amount and the credit cell, called
    // as side(0, 150000), stays empty. With both at 0, both print.
    return cents != 0 || other == 0 ? amount(cents) : QString();
}

// A line or finding without an item type gets an empty cell.
QString letterOf(const ItemType *type)
{
    return type ? type->letterText() : QString();
}

} // namespace

SimulationReport::SimulationReport(
    const SimulationResult &result, const QList<JournalLine> &journal)
    : m_result(result)
    , m_journal(journal)
{
    m_report.name = QStringLiteral("frxRptSimulacion");
    m_report.title = QStringLiteral("Simulación de contabilización");

    // The two strings are still empty here; the frame keeps references to them, and setFooter
    // fills them later.
    ListingFrame::addFrameData(m_report, m_userCode, m_programName);
    // One row and no fields: the section headings and the balance band are bound to it so that
    // each has a single row to print.
    m_report.setDataSource(QStringLiteral("Once"),
        std::make_unique<RowSource>(
            QStringList(), [] { return qsizetype(1); }, [](qsizetype, int) { return QString(); }));
    // The functions registered from here on capture `this`, so the listing must stay alive and at
    // the same address for as long as its report is used.
    m_report.setDataSource(QStringLiteral("Journal"),
        std::make_unique<RowSource>(
            fieldsOf(journalColumns), [this] { return m_journal.size(); },
            [this](qsizetype row, int column) {
                const JournalLine &line = m_journal.at(row);
                // The cases follow journalColumns: 0 is "line" and 6 is "debit". The default can
                // only be 7, "credit", because RowSource::value turns away any other index.
                switch (column) {
                case 0:
                    return QString::number(line.line);
                case 1:
                    return letterOf(line.type);
                case 2:
                    return QString::number(line.itemCode);
                case 3:
                    return QString::number(line.expenseCode);
                case 4:
                    return line.account;
                case 5:
                    return line.accountName;
                case 6:
                    // Each side is given the other one as well, to tell an empty side from a line
                    // whose amount is 0.
                    return side(line.debit, line.credit);
                default:
                    return side(line.credit, line.debit);
                }
            }));
    m_report.setDataSource(QStringLiteral("Accounts"),
        std::make_unique<RowSource>(
            fieldsOf(totalColumns), [this] { return m_result.accounts.size(); },
            [this](qsizetype row, int column) {
                const AccountTotal &total = m_result.accounts.at(row);
                switch (column) {
                case 0:
                    return total.account;
                case 1:
                    return total.name;
                case 2:
                    return amount(total.debit);
                case 3:
                    return amount(total.credit);
                // Column 4, the balance, is worked out from the total each time the cell is read.
                default:
                    return amount(total.balance());
                }
            }));
    // Shares the accounts' columns; only the code differs, being a number turned into text.
    m_report.setDataSource(QStringLiteral("Expenses"),
        std::make_unique<RowSource>(
            fieldsOf(totalColumns), [this] { return m_result.expenses.size(); },
            [this](qsizetype row, int column) {
                const ExpenseTotal &total = m_result.expenses.at(row);
                switch (column) {
                case 0:
                    return QString::number(total.expense);
                case 1:
                    return total.name;
                case 2:
                    return amount(total.debit);
                case 3:
                    return amount(total.credit);
                default:
                    return amount(total.balance());
                }
            }));
    m_report.setDataSource(QStringLiteral("Findings"),
        std::make_unique<RowSource>(
            fieldsOf(findingColumns), [this] { return m_result.findings.size(); },
            [this](qsizetype row, int column) {
                const SimulationFinding &finding = m_result.findings.at(row);
                // The cases follow findingColumns, from "code" at 0 to "message" at 6, which is
                // the default.
                switch (column) {
                case 0:
                    return finding.code;
                case 1:
                    return QString::number(finding.line);
                case 2:
                    return letterOf(finding.type);
                case 3:
                    return QString::number(finding.itemCode);
                case 4:
                    return QString::number(finding.expenseCode);
                case 5:
                    return amount(finding.cents);
                default:
                    return finding.message;
                }
            }));
    // Has one row when there are no findings and none otherwise, which switches the band with the
    // "no findings" text on or off without a condition in the layout.
    m_report.setDataSource(QStringLiteral("NoFindings"),
        std::make_unique<RowSource>(
            QStringList(), [this] { return qsizetype(m_result.findingCount() == 0 ? 1 : 0); },
            [](qsizetype, int) { return QString(); }));
    // The notes are taken once and kept in a member, because the count and cell functions below go
    // back to them for each row.
    m_omittedNotes = m_result.omittedNotes();
    m_report.setDataSource(QStringLiteral("OmittedFindings"),
        std::make_unique<RowSource>(
            QStringList { QStringLiteral("text") }, [this] { return m_omittedNotes.size(); },
            [this](qsizetype row, int) { return m_omittedNotes.at(row); }));

    // Comes after the sources are registered, and copies the summary and the totals into memos as
    // text; a later change to the result would not reach those.
    buildPage();
}

SimulationReport::~SimulationReport() = default;

// Adds the bands in the order the sections are to appear. Each heading's name is repeated in the
// addRows call that follows it, and the two must match for the heading to come again on the pages
// where the rows go on.
void SimulationReport::buildPage()
{
    ListingFrame::addCompanyHeader(m_report, m_report.title,
        SimulationTerms::summary(m_result.lines, m_result.postedLines, m_result.findingCount()));
    // Holds no memos; it only sets aside 5 mm.
    m_report.addBand(BandKind::ColumnHeader, QStringLiteral("Header1"), 5);

    using namespace SimulationTerms;
    using SimulationTables::Reader;
    using SimulationTables::Table;
    addHeading(m_report, QStringLiteral("JournalHeading"), journalHeading, journalColumns,
        SimulationTables::header(Table::Journal, Reader::Person));
    addRows(m_report, QStringLiteral("Journal"), journalColumns, QStringLiteral("JournalHeading"));
    addHeading(m_report, QStringLiteral("AccountsHeading"), accountsHeading, totalColumns,
        SimulationTables::header(Table::Accounts, Reader::Person));
    addRows(m_report, QStringLiteral("Accounts"), totalColumns, QStringLiteral("AccountsHeading"));
    addHeading(m_report, QStringLiteral("ExpensesHeading"), expensesHeading, totalColumns,
        SimulationTables::header(Table::Expenses, Reader::Person));
    addRows(m_report, QStringLiteral("Expenses"), totalColumns, QStringLiteral("ExpensesHeading"));

    // The height is 2 + 3 * 4.5 + 1 = 16.5: the title at 2, the captions at 6.5 and the amounts at
    // 11, ending at 15.5.
    ReportBand &balance = m_report.addMasterData(
        QStringLiteral("Balance"), 2 + 3 * RowHeight + 1, QStringLiteral("Once"));
    MemoObject &heading = balance.addMemo(QStringLiteral("BalanceTitle"),
        { 0, 2, ContentWidth, RowHeight }, balanceHeading.toString());
    heading.font.sizePt = 9;
    heading.font.bold = true;
    heading.fill = SkyBlue;
    const struct {
        const char *name;
        QStringView title;
        qint64 cents;
    } totals[] = {
        { "TotalDebit", totalDebit, m_result.totalDebit },
        { "TotalCredit", totalCredit, m_result.totalCredit },
        { "Difference", difference, m_result.difference() },
    };
    for (std::size_t i = 0; i < std::size(totals); ++i) {
        // Indexes 2, 3 and 4 are debit, credit and balance, so each total stands under the
        // matching column of the sections above; the difference, at i = 2, starts at 165.9.
        const Column &column = totalColumns[2 + i];
        const QString name = QString::fromLatin1(totals[i].name);
        addCell(balance, name + QStringLiteral("Title"), column, 2 + RowHeight,
            totals[i].title.toString())
            .font.bold
            = true;
        addCell(balance, name, column, 2 + 2 * RowHeight, amount(totals[i].cents));
    }
    // Shares the row of the amounts; it ends at 86, clear of the debit column that starts at 104.
    MemoObject &state = addCell(balance, QStringLiteral("BalanceState"), { "", 0, 86, Left },
        2 + 2 * RowHeight,
        (m_result.balanced() ? SimulationTerms::balanced : SimulationTerms::unbalanced).toString());
    state.font.bold = true;
    // The grey fill marks only a result that does not balance.
    if (!m_result.balanced())
        state.fill = LightGrey;

    addHeading(m_report, QStringLiteral("FindingsHeading"), findingsHeading, findingColumns,
        SimulationTables::header(Table::Findings, Reader::Person));
    ReportBand &findings = addRows(
        m_report, QStringLiteral("Findings"), findingColumns, QStringLiteral("FindingsHeading"));
    // addRows forms this name from the band's name and the field's, "Findings" and "message", so
    // renaming either means changing this string too. The static_cast is unchecked and relies on
    // that object being a memo.
    auto *message
        = static_cast<MemoObject *>(findings.findObject(QStringLiteral("Findingsmessage")));
    message->wordWrap = true;
    message->stretch = StretchMode::ActualHeight;
    // The findings heading prints in either case, being bound to "Once"; this line follows it when
    // there is nothing to list.
    ReportBand &none = m_report.addMasterData(
        QStringLiteral("NoFindings"), RowHeight, QStringLiteral("NoFindings"));
    addCell(none, QStringLiteral("NoFindingsText"), { "", 0, ContentWidth, Left }, 0,
        noFindings.toString());
    // Prints one line per omitted note, and nothing when there are none.
    ReportBand &omitted = m_report.addMasterData(
        QStringLiteral("OmittedFindings"), RowHeight, QStringLiteral("OmittedFindings"));
    addCell(omitted, QStringLiteral("OmittedFindingstext"), { "", 0, ContentWidth, Left }, 0,
        QStringLiteral("[OmittedFindings.\"text\"]"));

    ListingFrame::addPageFooter(m_report);
}

void SimulationReport::loadCompany(DataProvider *companyProvider)
{
    // Replaces the empty company source that addFrameData registered. If readCompany raises,
    // nothing has been replaced.
    m_report.setDataSource(ListingFrame::companyDataSet.toString(),
        ListingFrame::readCompany(companyProvider, m_result.company));
}

void SimulationReport::setFooter(const QString &userCode, const QString &programName)
{
    // Can be called again before another run: the footer's handler reads these members each time
    // it is asked.
    m_userCode = userCode;
    m_programName = programName;
}
