#pragma once

#include <QColor>
#include <QFlags>
#include <QMarginsF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

// The description of a report: bands and the objects placed in them. Every length is in
// millimetres; positions are relative to the band's top-left corner.

struct ReportFont {
    QString family = QStringLiteral("Arial");
    qreal sizePt = 10; // points (1/72 inch)
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;

    friend bool operator==(const ReportFont &, const ReportFont &) = default;
};

enum class FrameSide { Left = 0x1, Top = 0x2, Right = 0x4, Bottom = 0x8 };
Q_DECLARE_FLAGS(FrameSides, FrameSide)
Q_DECLARE_OPERATORS_FOR_FLAGS(FrameSides)
constexpr FrameSides AllFrameSides = FrameSides(0xf);

struct ReportFrame {
    FrameSides sides; // none by default
    qreal widthMm = 0.26; // about one point
    QColor color = Qt::black;
};

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Center, Bottom };

// Fixed keeps the designed height. ActualHeight grows the memo to hold all its lines.
// MaxHeight grows it the same way and then down to the bottom of its band instance. RowHeight
// grows it the same way and then as tall as the tallest RowHeight memo of its row (those
// designed at the same top with the same height), so that a row of framed cells stays one
// height.
enum class StretchMode { Fixed, ActualHeight, MaxHeight, RowHeight };

// WhenOverlapped moves the object down, below any object above it (sharing some of its
// horizontal extent) that has grown into it.
enum class ShiftMode { Never, WhenOverlapped };

enum class ObjectKind { Memo, Picture, Line, Shape };

class ReportObject {
public:
    ReportObject(ObjectKind kind, QString name, const QRectF &geometry);
    virtual ~ReportObject();
    ReportObject(const ReportObject &) = delete;
    ReportObject &operator=(const ReportObject &) = delete;

    ObjectKind kind() const { return m_kind; }

    QString name;
    QRectF geometry; // left, top, width, height within the band
    ShiftMode shift = ShiftMode::Never;

private:
    ObjectKind m_kind;
};

// Text with expressions in square brackets (see ReportExpression.h), word-wrapped to its width.
class MemoObject : public ReportObject {
public:
    MemoObject(QString name, const QRectF &geometry, QString text);

    QString text;
    ReportFont font;
    HorizontalAlignment horizontalAlignment = HorizontalAlignment::Left;
    VerticalAlignment verticalAlignment = VerticalAlignment::Top;
    ReportFrame frame;
    QColor fill; // invalid: transparent
    StretchMode stretch = StretchMode::Fixed;
    bool wordWrap = true; // false: one line per paragraph, however long
    QMarginsF padding { 0.5, 0.2, 0.5, 0.2 }; // between the frame and the text
};

// An image read from a large-binary field (BMP, PNG, JPEG), scaled to fit its box with its
// aspect ratio kept, and centred. A null or unreadable value draws nothing.
class PictureObject : public ReportObject {
public:
    PictureObject(QString name, const QRectF &geometry, QString dataSet, QString field);

    QString dataSet; // user name of the dataset
    QString field;
};

// A straight line from the top-left to the bottom-right corner of its geometry; a zero width
// or height makes it vertical or horizontal.
class LineObject : public ReportObject {
public:
    LineObject(QString name, const QRectF &geometry);

    qreal penWidthMm = 0.26;
    QColor color = Qt::black;
};

enum class ShapeType { Rectangle, RoundedRectangle, Ellipse };

class ShapeObject : public ReportObject {
public:
    ShapeObject(QString name, const QRectF &geometry, ShapeType type = ShapeType::Rectangle);

    ShapeType shapeType;
    qreal penWidthMm = 0.26; // 0: no outline
    QColor color = Qt::black;
    QColor fill; // invalid: transparent
    qreal cornerRadiusMm = 2; // rounded rectangles only
};

// Printing order: page header and column header open every page, master data prints once per
// row of its dataset, the footer follows the rows, the report summary ends the report and the
// page footer closes every page at its bottom.
enum class BandKind { PageHeader, ColumnHeader, MasterData, Footer, ReportSummary, PageFooter };

class ReportBand {
public:
    ReportBand(BandKind kind, QString name, qreal heightMm);
    ReportBand(const ReportBand &) = delete;
    ReportBand &operator=(const ReportBand &) = delete;

    BandKind kind() const { return m_kind; }

    QString name;
    qreal heightMm; // designed height; stretched objects may grow an instance
    QString dataSet; // master data: user name of the dataset walked
    // Master data: the name of the band that heads its rows (their section's title and column
    // titles), printed again at the top of every page the rows continue on, and kept on the
    // page of the first row. Empty: none.
    QString repeatedHeading;

    MemoObject &addMemo(const QString &name, const QRectF &geometry, const QString &text);
    PictureObject &addPicture(
        const QString &name, const QRectF &geometry, const QString &dataSet, const QString &field);
    LineObject &addLine(const QString &name, const QRectF &geometry);
    ShapeObject &addShape(
        const QString &name, const QRectF &geometry, ShapeType type = ShapeType::Rectangle);

    const std::vector<std::unique_ptr<ReportObject>> &objects() const { return m_objects; }
    ReportObject *findObject(const QString &name) const;

private:
    BandKind m_kind;
    std::vector<std::unique_ptr<ReportObject>> m_objects;
};
