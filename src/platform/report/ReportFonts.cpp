#include "ReportFonts.h"

#include <QHash>
#include <QImage>
#include <QTextLayout>

namespace {
// Metrics taken at this resolution leave rounding far below what a printed page shows.
constexpr qreal MeasureDpi = 720;

const QImage &measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(MeasureDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// The family a report font of `family` is drawn with: its stand-in when it has one.
QString standInFamily(const QString &family)
{
    // The listings' layouts name these families and are measured in them: each stand-in has the
    // same metrics, so a text takes the room its layout gave it.
    static const QHash<QString, QString> standIns {
        { QStringLiteral("arial"), QStringLiteral("Liberation Sans") },
        { QStringLiteral("times new roman"), QStringLiteral("Liberation Serif") },
        { QStringLiteral("courier new"), QStringLiteral("Liberation Mono") },
    };
    return standIns.value(family.toLower(), family);
}
} // namespace

QFont toQFont(const ReportFont &font, qreal pointSize)
{
    QFont result;
    // The named family follows its stand-in only for a machine without the stand-in.
    const QString family = standInFamily(font.family);
    result.setFamilies(
        family == font.family ? QStringList { family } : QStringList { family, font.family });
    result.setPointSizeF(pointSize > 0 ? pointSize : 1);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: a PDF's text must read back as written ("fi", not one glyph), and plain
    // listing text needs no shaping.
    result.setStyleStrategy(QFont::PreferNoShaping);
    return result;
}

TextMeasurer::TextMeasurer() = default;
TextMeasurer::~TextMeasurer() = default;

size_t TextMeasurer::KeyHash::operator()(const Key &key) const
{
    return qHashMulti(0, key.family, key.sizePt, key.bold, key.italic);
}

const TextMeasurer::Metrics &TextMeasurer::metrics(const ReportFont &font)
{
    const Key key { font.family, font.sizePt, font.bold, font.italic };
    auto found = m_cache.find(key);
    if (found != m_cache.end())
        return found->second;

    const QFont qfont = toQFont(font, font.sizePt);
    const QFontMetricsF metrics(qfont, &measuringDevice());
    const qreal mmPerUnit = 25.4 / MeasureDpi;
    Metrics entry { qfont, metrics, mmPerUnit, metrics.ascent() * mmPerUnit,
        metrics.lineSpacing() * mmPerUnit };
    return m_cache.emplace(key, std::move(entry)).first->second;
}

qreal TextMeasurer::widthMm(const Metrics &metrics, const QString &text) const
{
    return metrics.metrics.horizontalAdvance(text) * metrics.mmPerUnit;
}

QList<TextMeasurer::Line> TextMeasurer::wrap(
    const Metrics &metrics, const QString &paragraph, qreal widthMm) const
{
    const qreal naturalWidth = paragraph.isEmpty() ? 0 : this->widthMm(metrics, paragraph);
    if (naturalWidth <= widthMm)
        return { { paragraph, naturalWidth } };

    QTextLayout layout(paragraph, metrics.font, &measuringDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<Line> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(widthMm / metrics.mmPerUnit);
        // Blanks where a line breaks are not printed.
        QString text = paragraph.mid(line.textStart(), line.textLength());
        while (text.endsWith(u' '))
            text.chop(1);
        lines.append({ text, this->widthMm(metrics, text) });
    }
    layout.endLayout();
    return lines;
}
