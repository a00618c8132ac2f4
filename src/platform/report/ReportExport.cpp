/*
 * Turns a laid-out report into plain text, HTML or CSV. Pages come one at a time from the layouter
 * and go to a writer that gathers the whole output in one string. Each band is first split into
 * rows of text cells, which the chosen format then renders. Writing to a file adds encoding and
 * replacement of the target, both done only after the last page, so a cancelled or failed export
 * does not reach the file.
 */
#include "ReportExport.h"

#include "Exceptions.h"
#include "ReplacingFile.h"
#include "SpreadsheetText.h"
#include "TextFunctions.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct TextCell {
    qreal left;
    QString text;
};

// The texts of a band, grouped into rows by the top of their memo (to a tenth of a mm).
QList<QList<TextCell>> bandRows(const LayoutBand &band)
{
    // The map's order puts rows from top to bottom. Rounding to tenths joins nearly level memos:
    // tops of 12.31 and 12.34 both get key 123, while 12.36 gets 124 and a row of its own.
    std::map<qint64, QList<TextCell>> rows;
    for (const auto &item : band.items) {
        if (item.object->kind() != ObjectKind::Memo)
            continue;
        const qint64 key = std::llround(item.rect.top() * 10);
        rows[key].append({ item.rect.left(), item.text() });
    }
    QList<QList<TextCell>> result;
    for (auto &[top, cells] : rows) {
        // The stable sort keeps cells with the same left edge in the order the layout gave them.
        std::stable_sort(cells.begin(), cells.end(),
            [](const TextCell &a, const TextCell &b) { return a.left < b.left; });
        result.append(cells);
    }
    return result;
}

// Places cells on a character grid measured from the left margin: with a margin of 10 mm, a cell
// at 50 mm starts at column (50 - 10) / 2 = 20. A text that runs past the next cell's column is
// not cut; it pushes that cell to the right.
QString plainRow(const QList<TextCell> &cells, qreal pageLeft)
{
    QString line;
    for (const auto &cell : cells) {
        const qsizetype column = std::llround((cell.left - pageLeft) / CharacterWidthMm);
        if (!line.isEmpty())
            line += u' ';
        if (line.size() < column)
            line += QString(column - line.size(), u' ');
        line += QString(cell.text).replace(u'\n', u' ');
    }
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

// A report's texts carry no type: a text that is a plain number is one, any other that a
// spreadsheet would run as a formula goes behind an apostrophe.
QString csvValue(QString text, QChar separator)
{
    // Line breaks go first so that a record stays on one line. The apostrophe must be added before
    // quoting, so that it ends up inside the quotes.
    text.replace(u'\n', u' ');
    if (!SpreadsheetText::isNumber(text))
        text = SpreadsheetText::guarded(text);
    // Blanks at either end also call for quotes. Inner quotes are doubled: a"b becomes "a""b".
    if (text.contains(separator) || text.contains(u'"') || text.startsWith(u' ')
        || text.endsWith(u' '))
        return u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return text;
}

// Consulted for CSV only; a band kind not named here is left out of that format.
bool carriesData(BandKind kind)
{
    return kind == BandKind::ColumnHeader || kind == BandKind::MasterData
        || kind == BandKind::Footer || kind == BandKind::ReportSummary;
}

// Builds the output in a fixed order: the constructor writes the HTML head, page() is called once
// per page in printing order, and finish() comes last. The report is held by reference and must
// outlive the writer.
class TextWriter {
public:
    TextWriter(const Report &report, ExportFormat format, const ExportOptions &options)
        : m_report(report)
        , m_format(format)
        , m_options(options)
    {
        if (m_format == ExportFormat::Html) {
            const QString title
                = (m_options.title.isEmpty() ? report.title : m_options.title).toHtmlEscaped();
            const char *charset
                = m_options.encoding == QStringConverter::Utf8 ? "utf-8" : "iso-8859-1";
            // Both values go in through a single arg() call, so a title that itself contains %1 is
            // not substituted again.
            m_text += QStringLiteral(
                "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"%1\">\n<title>%2</title>\n"
                "<style>table{border-collapse:collapse;margin-bottom:2em}"
                "td{padding:0 .5em;vertical-align:top}</style>\n</head>\n<body>\n")
                          .arg(QLatin1StringView(charset), title);
        }
    }

    void page(const LayoutPage &page)
    {
        const qreal pageLeft = m_report.contentRectMm().left();
        if (m_format == ExportFormat::Html)
            m_text += QStringLiteral("<table class=\"page\" id=\"page%1\">\n").arg(page.number);
        for (const auto &band : page.bands) {
            const BandKind kind = band.band->kind();
            // Column headers repeat on later pages of a printout; taking them from page 1 alone
            // keeps them from turning up among the data rows.
            if (m_format == ExportFormat::Csv
                && (!carriesData(kind) || (kind == BandKind::ColumnHeader && page.number > 1)))
                continue;
            for (const auto &row : bandRows(band)) {
                switch (m_format) {
                case ExportFormat::PlainText:
                    m_text += plainRow(row, pageLeft) + u'\n';
                    break;
                case ExportFormat::Html:
                    m_text += QStringLiteral("<tr>");
                    // Escaping comes before the line breaks are replaced; the other way round, the
                    // br tags would be escaped and shown as text.
                    for (const auto &cell : row)
                        m_text += QStringLiteral("<td>%1</td>")
                                      .arg(cell.text.toHtmlEscaped().replace(
                                          u'\n', QStringLiteral("<br>")));
                    m_text += QStringLiteral("</tr>\n");
                    break;
                case ExportFormat::Csv: {
                    QStringList values;
                    for (const auto &cell : row)
                        values.append(csvValue(cell.text, m_options.separator));
                    m_text += values.join(m_options.separator) + u'\n';
                    break;
                }
                }
            }
        }
        // CSV gets no page mark, so its rows run on from one page to the next.
        if (m_format == ExportFormat::Html)
            m_text += QStringLiteral("</table>\n");
        else if (m_format == ExportFormat::PlainText)
            m_text += u'\f';
    }

    // Moves the text out, so call it once, after the last page.
    QString finish()
    {
        if (m_format == ExportFormat::Html)
            m_text += QStringLiteral("</body>\n</html>\n");
        return std::move(m_text);
    }

private:
    const Report &m_report;
    ExportFormat m_format;
    ExportOptions m_options;
    QString m_text;
};

// Drives layout and writer in step, reusing one page object. Progress is reported after a page is
// written; when it answers false, the text gathered so far is dropped and nullopt returned. An
// empty progress function means no reports and no way to cancel.
std::optional<QString> exportText(const Report &report, ExportFormat format,
    const ExportOptions &options, const ReportProgress &progress,
    const LayoutOptions &layoutOptions)
{
    ReportLayouter layouter(report, layoutOptions);
    TextWriter writer(report, format, options);
    LayoutPage page;
    while (layouter.nextPage(page)) {
        writer.page(page);
        if (progress && !progress(page.number))
            return std::nullopt;
    }
    return writer.finish();
}

} // namespace

QString exportReportText(const Report &report, ExportFormat format, const ExportOptions &options,
    const LayoutOptions &layoutOptions)
{
    // Without a progress function nothing can cancel, so the optional holds a text here.
    return *exportText(report, format, options, {}, layoutOptions);
}

bool exportReport(const Report &report, const QString &fileName, ExportFormat format,
    const ExportOptions &options, const ReportProgress &progress,
    const LayoutOptions &layoutOptions)
{
    // Checked before the layout runs, so a wrong folder is reported at once and not after a long
    // export. A relative name is resolved against the current directory.
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    if (!folder.isDir()) {
        throw Exception(
            QStringLiteral("No se puede escribir «%1»: la carpeta «%2» no existe.")
                .arg(cutPathForMessage(fileName), cutPathForMessage(folder.filePath())));
    }
    const auto text = exportText(report, format, options, progress, layoutOptions);
    if (!text)
        return false;

    QStringEncoder encoder(options.encoding);
    const QByteArray bytes = encoder.encode(*text);
    // Characters the encoding lacks, such as € in Latin-1, raise an error instead of being
    // replaced unnoticed. This has to precede the replacement below, which then leaves an existing
    // file as it was.
    if (encoder.hasError()) {
        throw Exception(QStringLiteral(
            "«%1»: el texto del informe tiene caracteres que la codificación elegida no admite.")
                            .arg(cutPathForMessage(fileName)));
    }
    replaceFileWith(fileName, bytes);
    return true;
}
