/*
 * Decodes the bytes of the bound field into a picture and writes pictures from the clipboard back
 * to it. The link's change signal runs showField, which fills m_picture; showPicture then draws
 * from m_picture alone, so a resize or a new stretch setting needs no field access. Paste, cut and
 * delete go through store, which replaces m_picture only once the link reports the write as done.
 */
#include "TDBImage.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>

TDBImage::TDBImage(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // A QLabel takes no focus by default, and without focus keyPressEvent would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setControlColor(this, QPalette::Window, QApplication::palette().color(QPalette::Base));
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
}

TDataSource *TDBImage::dataSource() const
{
    return m_link.dataSource();
}

void TDBImage::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBImage::dataField() const
{
    return m_link.dataField();
}

void TDBImage::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBImage::field() const
{
    return m_link.field();
}

QImage TDBImage::picture() const
{
    return m_picture;
}

bool TDBImage::isReadOnly() const
{
    return m_readOnly;
}

void TDBImage::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

bool TDBImage::stretch() const
{
    return m_stretch;
}

void TDBImage::setStretch(bool stretch)
{
    m_stretch = stretch;
    showPicture();
}

QColor TDBImage::color() const
{
    return controlColor(this, QPalette::Window);
}

void TDBImage::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Window, color);
}

void TDBImage::pasteFromClipboard()
{
    const QImage image = QApplication::clipboard()->image();
    // A clipboard without an image gives a null one; passed on to store, it would clear the field.
    if (!m_readOnly && !image.isNull())
        store(image);
}

void TDBImage::copyToClipboard() const
{
    if (!m_picture.isNull())
        QApplication::clipboard()->setImage(m_picture);
}

void TDBImage::clearPicture()
{
    if (!m_readOnly)
        store({});
}

void TDBImage::keyPressEvent(QKeyEvent *event)
{
    guard([&] {
        if (event->matches(QKeySequence::Paste))
            pasteFromClipboard();
        else if (event->matches(QKeySequence::Copy))
            copyToClipboard();
        else if (event->matches(QKeySequence::Cut)) {
            // The copy must come first, since clearing may leave m_picture null.
            copyToClipboard();
            clearPicture();
        } else if (event->key() == Qt::Key_Delete)
            clearPicture();
        else {
            // Returns before accept(), so a key not handled here keeps the base class's verdict
            // and can reach the parent.
            QLabel::keyPressEvent(event);
            return;
        }
        event->accept();
    });
}

void TDBImage::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showPicture();
}

void TDBImage::showField()
{
    const Field *bound = field();
    // fromData detects the format from the bytes and returns a null image when it cannot decode
    // them, which shows as empty.
    m_picture = bound && m_link.hasRecord() && !bound->isNull() ? QImage::fromData(bound->asBytes())
                                                                : QImage();
    showPicture();
}

void TDBImage::showPicture()
{
    if (m_picture.isNull()) {
        clear();
        return;
    }
    // Starts from the unscaled m_picture each time, so shrinking and enlarging the control loses
    // no detail. Stretched into 100 by 100, a 400 by 200 picture becomes 100 by 50.
    QPixmap pixmap = QPixmap::fromImage(m_picture);
    if (m_stretch)
        pixmap
            = pixmap.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(pixmap);
}

void TDBImage::store(const QImage &image)
{
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Empty bytes, as left by a null image, clear the field instead of storing a value of no
    // length.
    const auto result = m_link.write([&](Field &bound) {
        if (bytes.isEmpty())
            bound.clear();
        else
            bound.setAsBytes(bytes);
    });
    if (result == FieldDataLink::WriteResult::Written) {
        m_picture = image;
        showPicture();
    }
}
