/*
 * Adds to a Report the header, footer and data that its listings share. The bands contain only
 * placeholders: the company fields are looked up in the dataset named by companyDataSet, and the
 * footer's variables are answered by a handler that addFrameData installs. A listing calls
 * addFrameData while it is being built and later registers the source from readCompany under the
 * same dataset name, which puts the real row where the empty one was.
 */
#include "ListingFrame.h"

#include "DataProvider.h"
#include "Exceptions.h"
#include "ReportDataSource.h"

namespace {

// Hands the memo back so that its stretch, shift or alignment can be set in the same expression.
MemoObject &bold(MemoObject &memo, qreal sizePt)
{
    memo.font.sizePt = sizePt;
    memo.font.bold = true;
    return memo;
}

} // namespace

namespace ListingFrame {

void addCompanyHeader(Report &report, const QString &title, const QString &description)
{
    const QString company = companyDataSet.toString();
    ReportBand &header = report.addBand(BandKind::PageHeader, QStringLiteral("PageHeader1"), 25);
    header.addPicture(
        QStringLiteral("Picture1"), { 0, 0, 40, 25 }, company, QStringLiteral("BMP_REPO"));
    bold(header.addMemo(QStringLiteral("QryGnEmpreNOM_EMPR"), { 40, 3, 120, 5 },
             QStringLiteral("[%1.\"NOM_EMPR\"]").arg(company)),
        10)
        .stretch
        = StretchMode::MaxHeight;
    bold(header.addMemo(QStringLiteral("Memo1"), { 40, 8, 70, 4 }, title), 8);
    bold(header.addMemo(QStringLiteral("QryGnEmpreNIT_EMPR"), { 110, 8, 50, 4 },
             QStringLiteral("NIT: [%1.\"NIT_EMPR\"]").arg(company)),
        8)
        .shift
        = ShiftMode::WhenOverlapped;
    bold(header.addMemo(QStringLiteral("Memo2"), { 40, 12, 70, 4 }, description), 8);
    const struct {
        const char *name;
        qreal top;
        qreal width;
        const char *text;
    } systemMemos[] = {
        { "SysMemo1", 8, 26, "Página: [PAGE#]" },
        { "SysMemo2", 12, 26, "Fecha: [DATE]" },
        { "SysMemo3", 16, 27, "Hora: [TIME]" },
    };
    // The texts go through fromUtf8 because "Página" is not plain ASCII; the object names are.
    for (const auto &entry : systemMemos) {
        bold(header.addMemo(QString::fromLatin1(entry.name), { 170, entry.top, entry.width, 4 },
                 QString::fromUtf8(entry.text)),
            6)
            .verticalAlignment
            = VerticalAlignment::Center;
    }
}

void addPageFooter(Report &report)
{
    ReportBand &footer = report.addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), 4);
    // Each memo fills the band's height of 4; the reference returned lets a caller change the
    // alignment or the style.
    auto footerMemo = [&footer](const char *name, qreal left, qreal width,
                          const QString &text) -> MemoObject & {
        MemoObject &memo = footer.addMemo(QString::fromLatin1(name), { left, 0, width, 4 }, text);
        memo.font.sizePt = 8;
        return memo;
    };
    footerMemo("Memo3", 0, 40, QStringLiteral("Vardel: [gStNomProg]")).horizontalAlignment
        = HorizontalAlignment::Right;
    footerMemo("Memo4", 60, 50, QStringLiteral("Usuario: [gStCodUsua]"));
    footerMemo("Memo5", 110, 50, QStringLiteral("Vardel - Nómina"));
    footerMemo("Memo6", 160, 36, QStringLiteral("Telmora")).font.italic = true;
}

void addFrameData(Report &report, const QString &userCode, const QString &programName)
{
    ReportVariables &variables = report.variables();
    variables.addCategory(QStringLiteral(" Globales"));
    variables.addVariable(QStringLiteral("gStCodUsua"));
    variables.addVariable(QStringLiteral("gStNomProg"));
    // The strings are captured by reference and read at each request, so values assigned after
    // this call still print. A temporary passed here would be gone by then. Any other name leaves
    // the value untouched.
    report.setValueHandler([&userCode, &programName](const QString &name, QVariant &value) {
        if (name == QLatin1String("gStCodUsua"))
            value = userCode;
        else if (name == QLatin1String("gStNomProg"))
            value = programName;
    });
    // Declares the three columns with no rows, so the header's fields exist before a company is
    // loaded.
    report.setDataSource(companyDataSet.toString(),
        std::make_unique<MemoryReportSource>(QStringList {
            QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"), QStringLiteral("BMP_REPO") }));
}

std::unique_ptr<MemoryReportSource> readCompany(DataProvider *companyProvider, int company)
{
    const DataPacket packet = companyProvider->execute(
        QString(), { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } });
    // Checked before row(0) is read below, which needs at least one row.
    if (packet.rowCount() == 0)
        throw Exception(QStringLiteral("La empresa %1 no existe.").arg(company));
    QStringList names;
    for (const ColumnDescription &column : packet.columns)
        names << column.name;
    // The field names come from the packet itself, so they line up with the values of its first
    // row, the only one used.
    auto source = std::make_unique<MemoryReportSource>(names);
    source->appendRow(packet.row(0).toList());
    return source;
}

} // namespace ListingFrame
