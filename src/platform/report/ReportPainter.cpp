/*
 * Paints laid-out pages by multiplying millimetres by the scale the caller gives. Positions, line
 * breaks and picture boxes come ready from the layout, so nothing is measured or wrapped here.
 * paint() refreshes the font cache, then draws the items in band and object order, so later ones
 * cover earlier ones. The caller's painter state is saved and restored around each page.
 */
#include "ReportPainter.h"

#include "ReportFonts.h"

#include <QPen>

namespace {
QRectF scaled(const QRectF &rect, qreal scale)
{
    return QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale);
}
} // namespace

// Builds a memo's font on first use and keeps it under the memo's address. References into an
// unordered_map survive later insertions, which is what lets m_currentFont point at an entry. At
// 150 % on a 96 dpi screen pointScale is 1.5, so a 10 pt memo asks for 15 pt.
const QFont &ReportPainter::font(const MemoObject &memo, qreal pointScale)
{
    auto found = m_fonts.find(&memo);
    if (found != m_fonts.end())
        return found->second;
    return m_fonts.emplace(&memo, toQFont(memo.font, memo.font.sizePt * pointScale)).first->second;
}

void ReportPainter::paint(QPainter &painter, const LayoutPage &page, qreal unitsPerMm)
{
    const int dpi = painter.device()->logicalDpiY();
    if (unitsPerMm != m_scale || dpi != m_dpi) {
        m_fonts.clear();
        m_scale = unitsPerMm;
        m_dpi = dpi;
    }
    // The painter may be a new one, and the restore() below undoes the last setFont(), so the
    // first memo of each page must set its font again. It also drops a pointer that clear() may
    // have left dangling.
    m_currentFont = nullptr;
    // A point size is turned into device units by the device's own resolution; this makes it
    // follow the painter's scale instead.
    const qreal pointScale = unitsPerMm / (dpi / 25.4);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto &band : page.bands) {
        for (const auto &item : band.items) {
            const ReportObject &object = *item.object;
            // The casts below rely on each subclass passing its own kind to the base constructor.
            switch (object.kind()) {
            case ObjectKind::Memo: {
                const auto &memo = static_cast<const MemoObject &>(object);
                const QFont &memoFont = font(memo, pointScale);
                if (&memoFont != m_currentFont) {
                    painter.setFont(memoFont);
                    m_currentFont = &memoFont;
                }
                paintMemo(painter, item, memo);
                break;
            }
            case ObjectKind::Picture:
                painter.drawImage(scaled(item.rect, m_scale), item.image);
                break;
            case ObjectKind::Line: {
                const auto &line = static_cast<const LineObject &>(object);
                painter.setPen(
                    QPen(line.color, line.penWidthMm * m_scale, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(item.rect.topLeft() * m_scale, item.rect.bottomRight() * m_scale);
                break;
            }
            case ObjectKind::Shape: {
                const auto &shape = static_cast<const ShapeObject &>(object);
                // A QPen of width 0 would still draw a hairline, so no outline needs NoPen.
                painter.setPen(shape.penWidthMm > 0 ? QPen(shape.color, shape.penWidthMm * m_scale)
                                                    : QPen(Qt::NoPen));
                painter.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
                const QRectF rect = scaled(item.rect, m_scale);
                if (shape.shapeType == ShapeType::Ellipse)
                    painter.drawEllipse(rect);
                else if (shape.shapeType == ShapeType::RoundedRectangle)
                    painter.drawRoundedRect(
                        rect, shape.cornerRadiusMm * m_scale, shape.cornerRadiusMm * m_scale);
                else
                    painter.drawRect(rect);
                painter.setBrush(Qt::NoBrush);
                break;
            }
            }
        }
    }
    painter.restore();
}

// The order matters: the fill goes first so that it covers neither the text nor the inner half of
// the frame, whose pen is centred on the box edge.
void ReportPainter::paintMemo(QPainter &painter, const LayoutItem &item, const MemoObject &memo)
{
    const QRectF rect = scaled(item.rect, m_scale);
    if (memo.fill.isValid())
        painter.fillRect(rect, memo.fill);
    if (!item.lines.isEmpty()) {
        painter.setPen(memo.font.color);
        for (const auto &line : item.lines) {
            // Blank lines keep their place in the list, but the later origins already allow for
            // them.
            if (!line.text.isEmpty())
                painter.drawText(line.origin * m_scale, line.text);
        }
    }
    if (memo.frame.sides)
        paintFrame(painter, rect, memo.frame);
}

void ReportPainter::paintFrame(QPainter &painter, const QRectF &rect, const ReportFrame &frame)
{
    // With only some sides drawn, the square caps extend each line by half the pen width, 0.13 mm
    // for the default 0.26 mm, so that adjoining sides fill their shared corner. The full frame is
    // a single rectangle with mitred corners.
    painter.setPen(
        QPen(frame.color, frame.widthMm * m_scale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    if (frame.sides == AllFrameSides) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
        return;
    }
    if (frame.sides & FrameSide::Left)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.sides & FrameSide::Top)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.sides & FrameSide::Right)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame.sides & FrameSide::Bottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}
