/*
 * Paints small button pictures and a logo with QPainter at run time. glyphIcon is the cached path:
 * on the first request for a glyph it picks an ink, has a 16 x 16 pixmap painted in that ink and
 * another in grey, and keeps both in a table shared by the whole process. The table is made on
 * demand and released by a routine Qt runs when the application object goes away. vardelLogo
 * stands apart and paints a new pixmap at each call. Pixmaps need a live GUI application, so
 * neither function can be called before there is one.
 */
#include "Glyphs.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace {

// The triangle is 6 wide and 10 high, centred on y = 8, with its left edge at x. Pointing left
// with x = 6, the tip is at (6, 8) and the base at x = 12. Outline and fill come from whatever pen
// and brush the caller has set.
void drawTriangle(QPainter &painter, bool pointsLeft, qreal x)
{
    QPolygonF triangle;
    if (pointsLeft)
        triangle << QPointF(x + 6, 3) << QPointF(x, 8) << QPointF(x + 6, 13);
    else
        triangle << QPointF(x, 3) << QPointF(x + 6, 8) << QPointF(x, 13);
    painter.drawPolygon(triangle);
}

// Coordinates are fixed for a 16 x 16 canvas and nothing here scales them. The pen and brush set
// first serve the filled shapes; cases that need an open outline or a thicker stroke replace them
// and do not put them back, so a painter should draw one glyph only.
void draw(QPainter &painter, Glyph glyph, const QColor &ink)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(ink);
    switch (glyph) {
    case Glyph::First:
        painter.drawLine(QPointF(4, 3), QPointF(4, 13));
        drawTriangle(painter, true, 6);
        break;
    case Glyph::Prior:
        drawTriangle(painter, true, 5);
        break;
    case Glyph::Next:
        drawTriangle(painter, false, 5);
        break;
    case Glyph::Last:
        drawTriangle(painter, false, 4);
        painter.drawLine(QPointF(12, 3), QPointF(12, 13));
        break;
    case Glyph::Insert:
        painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8, 3), QPointF(8, 13));
        painter.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case Glyph::Delete:
        painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case Glyph::Edit:
        painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 12), QPointF(12, 4));
        painter.setPen(QPen(ink, 1));
        painter.drawLine(QPointF(3, 14), QPointF(13, 14));
        break;
    case Glyph::Post:
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF() << QPointF(3, 8) << QPointF(7, 12) << QPointF(13, 4));
        break;
    case Glyph::Cancel:
        painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case Glyph::Refresh: {
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc runs from 30 to 320 degrees, which leaves a gap of 70 degrees on the right; the
        // arrowhead sits at its upper end, near (12.3, 5.5).
        painter.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 290 * 16);
        painter.setBrush(ink);
        painter.drawPolygon(QPolygonF() << QPointF(10, 1.5) << QPointF(14, 4.5) << QPointF(10, 7));
        break;
    }
    case Glyph::Magnifier:
    case Glyph::Query:
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 1.6));
        painter.drawEllipse(QRectF(2, 2, 8, 8));
        painter.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        if (glyph == Glyph::Query) {
            painter.setPen(QPen(ink, 1));
            painter.drawLine(QPointF(4, 5), QPointF(8, 5));
            painter.drawLine(QPointF(4, 7), QPointF(8, 7));
        }
        break;
    case Glyph::Notes:
        painter.setBrush(QColor(255, 244, 170));
        painter.setPen(QPen(ink, 1));
        painter.drawPolygon(QPolygonF()
            << QPointF(2.5, 2.5) << QPointF(13.5, 2.5) << QPointF(13.5, 10) << QPointF(10, 13.5)
            << QPointF(2.5, 13.5));
        painter.drawLine(QPointF(5, 6), QPointF(11, 6));
        painter.drawLine(QPointF(5, 9), QPointF(9, 9));
        break;
    case Glyph::Print:
    case Glyph::Preview:
        painter.setBrush(Qt::white);
        painter.setPen(QPen(ink, 1));
        painter.drawRect(QRectF(4.5, 1.5, 7, 5));
        painter.setBrush(ink);
        painter.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
        // Painted after the body, which reaches down to y = 12.5, so that the sheet starting at y
        // = 10.5 shows in front of it.
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(4.5, 10.5, 7, 4));
        if (glyph == Glyph::Preview) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor(0, 90, 200), 1.4));
            painter.drawEllipse(QRectF(8, 7, 5, 5));
            painter.drawLine(QPointF(12.5, 11.5), QPointF(15, 14.5));
        }
        break;
    case Glyph::SwitchView:
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 1));
        painter.drawRect(QRectF(1.5, 2.5, 13, 11));
        painter.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
        painter.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
        painter.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
        break;
    }
}

QPixmap image(Glyph glyph, const QColor &ink)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, and the shapes do not cover the background.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, glyph, ink);
    return pixmap;
}

// Only the normal picture uses this ink; the disabled one is grey for every glyph. A glyph added
// to the enum gets the blue unless it is listed here.
QColor inkOf(Glyph glyph)
{
    switch (glyph) {
    case Glyph::Delete:
    case Glyph::Cancel:
        return QColor(170, 30, 30);
    case Glyph::Post:
    case Glyph::Insert:
        return QColor(20, 120, 40);
    default:
        return QColor(30, 50, 110);
    }
}

// Made once per process: Qt's pixmap cache files what an icon draws under the picture's
// identity, so icons made anew at every load of a module would each be filed again, and the
// names stay in the cache.
using Icons = std::array<QIcon, std::size_t(Glyph::SwitchView) + 1>;
// Null until the first glyphIcon call and again after forgetIcons. Being a plain pointer, the
// table is not left to static destruction, which may come when the application object is already
// gone.
Icons *madeIcons = nullptr;

void forgetIcons()
{
    delete madeIcons;
    // Lets a later glyphIcon call build a new table, and register this routine again, instead of
    // reading freed memory.
    madeIcons = nullptr;
}

} // namespace

QIcon glyphIcon(Glyph glyph)
{
    if (!madeIcons) {
        madeIcons = new Icons;
        // Freed with the application, while pixmaps can still be freed.
        qAddPostRoutine(forgetIcons);
    }
    // The table's size follows from SwitchView being the last enumerator. One added after it would
    // make at() throw std::out_of_range until the size is changed too.
    QIcon &icon = madeIcons->at(std::size_t(glyph));
    // Slots start as null icons and are filled on first use, so each glyph is painted once per
    // mode however often it is asked for.
    if (icon.isNull()) {
        icon.addPixmap(image(glyph, inkOf(glyph)), QIcon::Normal);
        // Without a disabled pixmap of its own, Qt would derive one from the normal picture.
        icon.addPixmap(image(glyph, QColor(160, 160, 160)), QIcon::Disabled);
    }
    return icon;
}

QPixmap vardelLogo(int width, int height)
{
    // A pixmap with a zero side is null and cannot be painted on, hence the minimum of 1.
    QPixmap pixmap(qMax(width, 1), qMax(height, 1));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(1, 1, pixmap.width() - 2, pixmap.height() - 2);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, QColor(24, 64, 128));
    fill.setColorAt(1, QColor(12, 36, 84));
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(frame, 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    // The text follows the height alone: a logo 62 high has a frame of 60 and text of 25 pixels,
    // while one 20 high would get 7 and is raised to 10.
    font.setPixelSize(qMax(10, int(frame.height() * 0.42)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(frame, Qt::AlignCenter, QStringLiteral("Vardel"));
    return pixmap;
}
