/*
 * Lays out the comparison in the constructor as a list of bands, each bound by name to a data
 * source registered in the same report. The sections' cells hold expressions such as
 * [Section0Lines."c3"], so their values are fetched from LineSource while the report runs, whereas
 * titles, totals and the verdict are settled at construction. loadCompany and setFooter fill in
 * what the frame prints and belong between construction and running the report.
 */
#include "ComparisonReport.h"

#include "AsOfTerms.h"
#include "ComparisonListing.h"
#include "ListingFrame.h"
#include "ReportDataSource.h"

#include <functional>

namespace {

constexpr qreal RowHeight = 4.5;
// A name longer than its column is cut rather than printed over the next one.
constexpr int nameCharacters = 21;
// The last column ends at 175.8 + 19.5 = 195.3, so the titles, rules and full-width texts reach
// just past it.
constexpr qreal ContentWidth = 195.9;
const QColor LightGrey(220, 220, 220);
const QColor SkyBlue(166, 202, 240);

// A comparison's lines, read one cell at a time as a band prints.
class LineSource : public ReportDataSource {
public:
    explicit LineSource(QList<ComparedLine> lines)
        : m_lines(std::move(lines))
    { }

    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_lines.size(); }
    bool hasField(const QString &fieldName) const override { return column(fieldName) >= 0; }
    QVariant value(const QString &fieldName) const override
    {
        // An unknown field, or a read past the last line, gives a null value instead of indexing
        // out of range.
        const int index = column(fieldName);
        if (index < 0 || eof())
            return {};
        // The whole line is formatted again for each cell asked for and one entry is taken. The
        // index is bounded by lineTitles, so cells() must return at least as many entries as there
        // are titles.
        const QVariantList cells
            = ComparisonListing::cells(m_lines.at(m_row), SimulationTables::Reader::Person);
        const QString text = cells.at(index).isNull() ? QString() : cells.at(index).toString();
        // Column 1 is the name: one of 25 characters prints its first 21.
        return index == 1 ? text.left(nameCharacters) : text;
    }

private:
    static int column(const QString &fieldName)
    {
        // Field names are "c" and a column number: "c3" gives 3, while "x3", a bare "c" and a
        // number past the titles all give -1.
        bool ok = false;
        const int index = fieldName.mid(1).toInt(&ok);
        return ok && fieldName.startsWith(u'c') && index >= 0
                && index < int(AsOfTerms::lineTitles.size())
            ? index
            : -1;
    }

    QList<ComparedLine> m_lines; // shared with the result's, not copied
    qsizetype m_row = 0;
};

struct Column {
    qreal left;
    qreal width;
    HorizontalAlignment alignment;
};

constexpr auto Left = HorizontalAlignment::Left;
constexpr auto Right = HorizontalAlignment::Right;

// In the order of AsOfTerms::lineTitles: the codes, then seven amounts of 20 mm.
constexpr Column columns[] = {
    { 0, 14, Left },
    { 15, 33, Left },
    { 48, 8, Right },
    { 57, 19.5, Right },
    { 76.8, 19.5, Right },
    { 96.6, 19.5, Right },
    { 116.4, 19.5, Right },
    { 136.2, 19.5, Right },
    { 156, 19.5, Right },
    { 175.8, 19.5, Right },
};

Column cellColumn(std::size_t c)
{
    return columns[c];
}

// Returns the memo so that callers can adjust its font or fill; without wrapping, a cell keeps to
// its single row.
MemoObject &addCell(
    ReportBand &band, const QString &name, const Column &column, qreal top, const QString &text)
{
    MemoObject &memo = band.addMemo(name, { column.left, top, column.width, RowHeight }, text);
    memo.font.sizePt = 7;
    memo.horizontalAlignment = column.alignment;
    memo.wordWrap = false;
    return memo;
}

} // namespace

ComparisonReport::ComparisonReport(
    const ComparisonResult &result, int company, const QString &first, const QString &second)
    : m_result(result)
    , m_company(company)
{
    m_report.name = QStringLiteral("frxRptComparacion");
    m_report.title = QStringLiteral("Comparación de asientos");
    m_sections[0] = result.inBoth();
    m_sections[1] = result.onlyInFirst();
    m_sections[2] = result.onlyInSecond();
    // The totals are shaped as an ordinary compared line with both sides marked present, so the
    // last section prints through the same LineSource and columns as the others.
    m_totals.account = AsOfTerms::totals.toString();
    m_totals.first = result.firstTotal;
    m_totals.second = result.secondTotal;
    m_totals.first.present = m_totals.second.present = true;

    ListingFrame::addFrameData(m_report, m_userCode, m_programName);

    ListingFrame::addCompanyHeader(m_report, m_report.title, QString());
    m_report.addBand(BandKind::ColumnHeader, QStringLiteral("Header1"), 5);
    // A source of one row makes its band print once; no memo reads the field "x".
    m_report.setDataSource(QStringLiteral("SidesOnce"),
        std::make_unique<MemoryReportSource>(
            QStringList { QStringLiteral("x") }, QList<QVariantList> { { 1 } }));
    ReportBand &sides
        = m_report.addMasterData(QStringLiteral("Sides"), RowHeight, QStringLiteral("SidesOnce"));
    addCell(sides, QStringLiteral("SidesText"), { 0, ContentWidth, Left }, 0,
        AsOfTerms::sides(first, second))
        .font.sizePt
        = 8;

    const QStringView titles[]
        = { result.byExpense ? AsOfTerms::byAccountAndExpense : AsOfTerms::byAccount,
              AsOfTerms::onlyLeft, AsOfTerms::onlyRight };
    // Index 3 is the totals section, a list of exactly one line; it has no entry in titles, hence
    // the s < 3 test below.
    const QList<ComparedLine> sections[]
        = { m_sections[0], m_sections[1], m_sections[2], { m_totals } };
    for (int s = 0; s < 4; ++s) {
        const QString name = QStringLiteral("Section%1").arg(s);
        const QList<ComparedLine> &lines = sections[s];
        // Only the two one-sided sections are dropped when empty. Section 0 keeps its heading even
        // without lines, and section 3 must always be built because the verdict uses its source.
        if (s > 0 && s < 3 && lines.isEmpty())
            continue;
        const QString once = name + QStringLiteral("Once");
        m_report.setDataSource(once,
            std::make_unique<MemoryReportSource>(
                QStringList { QStringLiteral("x") }, QList<QVariantList> { { 1 } }));
        // The height is 2 + 2 * 4.5 + 1 = 12: a gap of 2, the title from 2 to 6.5, the column
        // titles from 6.5 to 11, the rule at 11 and 1 below it.
        ReportBand &heading
            = m_report.addMasterData(name + QStringLiteral("Heading"), 2 + 2 * RowHeight + 1, once);
        MemoObject &title = heading.addMemo(name + QStringLiteral("Title"),
            { 0, 2, ContentWidth, RowHeight }, (s < 3 ? titles[s] : AsOfTerms::totals).toString());
        title.font.sizePt = 9;
        title.font.bold = true;
        title.fill = SkyBlue;
        for (std::size_t c = 0; c < std::size(columns); ++c)
            addCell(heading, name + QStringLiteral("T%1").arg(c), cellColumn(c), 2 + RowHeight,
                AsOfTerms::lineTitles[c].toString())
                .font.bold
                = true;
        heading.addLine(name + QStringLiteral("Rule"), { 0, 2 + 2 * RowHeight, ContentWidth, 0 });

        const QString source = name + QStringLiteral("Lines");
        m_report.setDataSource(source, std::make_unique<LineSource>(lines));
        ReportBand &band = m_report.addMasterData(source, RowHeight, source);
        for (std::size_t c = 0; c < std::size(columns); ++c)
            addCell(band, source + QStringLiteral("c%1").arg(c), cellColumn(c), 0,
                QStringLiteral("[%1.\"c%2\"]").arg(source).arg(c));
    }
    // Borrows the one-row source registered for the totals section, so the verdict prints once.
    ReportBand &verdict = m_report.addMasterData(
        QStringLiteral("Verdict"), 2 + RowHeight, QStringLiteral("Section3Once"));
    MemoObject &text = addCell(verdict, QStringLiteral("VerdictText"), { 0, ContentWidth, Left }, 2,
        result.agree() ? AsOfTerms::agree.toString() : AsOfTerms::differ(result.differing()));
    text.font.bold = true;
    if (!result.agree())
        text.fill = LightGrey;
    ListingFrame::addPageFooter(m_report);
}

void ComparisonReport::loadCompany(DataProvider *companyProvider)
{
    // The row takes the place of the empty source registered under this name. readCompany runs
    // before the replacement, so when it raises, the empty source stays.
    m_report.setDataSource(ListingFrame::companyDataSet.toString(),
        ListingFrame::readCompany(companyProvider, m_company));
}

void ComparisonReport::setFooter(const QString &userCode, const QString &programName)
{
    // The value handler holds references to these two members, so assigning them is enough and no
    // band has to be rebuilt.
    m_userCode = userCode;
    m_programName = programName;
}
