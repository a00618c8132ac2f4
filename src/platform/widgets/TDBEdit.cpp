#include "TDBEdit.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace {
constexpr int unlimitedLength = 32767; // QLineEdit's own default

bool isNumeric(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float;
}
} // namespace

TDBEdit::TDBEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
    connect(&m_link, &FieldDataLink::focusRequested, this, [this](bool &taken) {
        if (!isVisible() || !isEnabled() || focusPolicy() == Qt::NoFocus)
            return;
        setFocus(Qt::OtherFocusReason);
        taken = true;
    });
    connect(this, &QLineEdit::textEdited, this,
        [this](const QString &text) { guard([&] { userEdited(text); }); });
    connect(&m_link, &FieldDataLink::updateRecordRequested, this, [this](bool &refused) {
        if (!refused && reportRefusal())
            refused = true;
    });
}

TDataSource *TDBEdit::dataSource() const
{
    return m_link.dataSource();
}

void TDBEdit::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBEdit::dataField() const
{
    return m_link.dataField();
}

void TDBEdit::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBEdit::field() const
{
    return m_link.field();
}

QColor TDBEdit::color() const
{
    return controlColor(this, QPalette::Base);
}

void TDBEdit::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Base, color);
}

int TDBEdit::maxLength() const
{
    // With 5 set the result is 5; with -1 a String field of size 20 gives 20, and an Integer field
    // or no field gives 0.
    if (m_maxLength >= 0)
        return m_maxLength;
    const Field *bound = field();
    return bound && bound->dataType() == FieldType::String ? bound->size() : 0;
}

void TDBEdit::setMaxLength(int length)
{
    // Negative lengths become 0, so -1 stays reserved for resetMaxLength().
    m_maxLength = qMax(0, length);
    applyMaxLength();
}

void TDBEdit::resetMaxLength()
{
    m_maxLength = -1;
    applyMaxLength();
}

void TDBEdit::applyMaxLength()
{
    const int length = maxLength();
    // QLineEdit would take a limit of 0 literally and accept no text, so 0 is turned into its
    // default limit.
    QLineEdit::setMaxLength(length > 0 ? length : unlimitedLength);
}

void TDBEdit::showField()
{
    m_refusal = nullptr;
    applyMaxLength();
    const Field *bound = field();
    setAlignment(bound && isNumeric(bound->dataType()) ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    // The edit shows the field as text that writes back unchanged, not its display form.
    setText(bound && m_link.hasRecord() ? bound->asString() : QString());
}

void TDBEdit::userEdited(const QString &text)
{
    const auto result = m_link.write(
        [&](Field &bound) {
            if (text.isEmpty())
                bound.clear();
            else
                bound.setAsString(text);
        },
        &m_refusal);
    if (result == FieldDataLink::WriteResult::NotEditable)
        showField();
}

bool TDBEdit::reportRefusal()
{
    if (!m_refusal)
        return false;
    // The text stays for the user to correct, and is refused again until it is.
    const std::exception_ptr refusal = m_refusal;
    setFocus(Qt::OtherFocusReason);
    handleException(refusal);
    return true;
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The user leaving the edit (a window or menu taking the focus is no leaving): said once
    // the focus has settled, so that the message does not open inside the move.
    const Qt::FocusReason reason = event->reason();
    if (!m_refusal || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || reason == Qt::MenuBarFocusReason)
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_refusal)
            reportRefusal();
    });
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    // Escape drops a text the field refused and shows the field's value again.
    const Field *bound = field();
    if (event->key() == Qt::Key_Escape && bound && (m_refusal || text() != bound->asString())) {
        guard([this] { showField(); });
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
