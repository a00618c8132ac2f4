/*
 * Builds the in-memory description of a report, band by band. Each add method creates an object,
 * gives its ownership to the band and returns a reference through which the caller sets fonts,
 * frames, colours and the like. Layout and painting later go through the objects in the order they
 * were added.
 */
#include "ReportObjects.h"

ReportObject::ReportObject(ObjectKind kind, QString name, const QRectF &geometry)
    : name(std::move(name))
    , geometry(geometry)
    , m_kind(kind)
{ }

ReportObject::~ReportObject() = default;

MemoObject::MemoObject(QString name, const QRectF &geometry, QString text)
    : ReportObject(ObjectKind::Memo, std::move(name), geometry)
    , text(std::move(text))
{ }

PictureObject::PictureObject(QString name, const QRectF &geometry, QString dataSet, QString field)
    : ReportObject(ObjectKind::Picture, std::move(name), geometry)
    , dataSet(std::move(dataSet))
    , field(std::move(field))
{ }

LineObject::LineObject(QString name, const QRectF &geometry)
    : ReportObject(ObjectKind::Line, std::move(name), geometry)
{ }

ShapeObject::ShapeObject(QString name, const QRectF &geometry, ShapeType type)
    : ReportObject(ObjectKind::Shape, std::move(name), geometry)
    , shapeType(type)
{ }

ReportBand::ReportBand(BandKind kind, QString name, qreal heightMm)
    : name(std::move(name))
    , heightMm(heightMm)
    , m_kind(kind)
{ }

// The returned reference stays valid as long as the band lives: a later addition may reallocate
// the vector, but that moves the pointers, not the objects on the heap. Names are not checked for
// duplicates.
MemoObject &ReportBand::addMemo(const QString &name, const QRectF &geometry, const QString &text)
{
    auto memo = std::make_unique<MemoObject>(name, geometry, text);
    // Taken before the move below, which leaves the local pointer null.
    auto &result = *memo;
    m_objects.push_back(std::move(memo));
    return result;
}

PictureObject &ReportBand::addPicture(
    const QString &name, const QRectF &geometry, const QString &dataSet, const QString &field)
{
    auto picture = std::make_unique<PictureObject>(name, geometry, dataSet, field);
    auto &result = *picture;
    m_objects.push_back(std::move(picture));
    return result;
}

LineObject &ReportBand::addLine(const QString &name, const QRectF &geometry)
{
    auto line = std::make_unique<LineObject>(name, geometry);
    auto &result = *line;
    m_objects.push_back(std::move(line));
    return result;
}

ShapeObject &ReportBand::addShape(const QString &name, const QRectF &geometry, ShapeType type)
{
    auto shape = std::make_unique<ShapeObject>(name, geometry, type);
    auto &result = *shape;
    m_objects.push_back(std::move(shape));
    return result;
}

// Linear search in insertion order, so among duplicate names the first one added wins. The band
// keeps ownership of the result.
ReportObject *ReportBand::findObject(const QString &name) const
{
    for (const auto &object : m_objects) {
        if (object->name == name)
            return object.get();
    }
    return nullptr;
}
