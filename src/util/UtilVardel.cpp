/*
 * Marks data-bound controls and grid columns as open or locked, and turns a form's key presses
 * into focus moves and capitals. MarcarCampos passes an owner's objects one by one to
 * MarcarControl, which finds the control's class and hands it to markEditable or markEnabled;
 * MarcarColumnas works directly on a grid's columns. Both ways match field names through listed(),
 * and so through BuscarEnArreglo. EnterComoTab stands apart and uses only the focus helpers.
 */
#include "UtilVardel.h"

#include "CodePage.h"
#include "Exceptions.h"
#include "TColumn.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBGrid.h"
#include "TDBImage.h"
#include "TDBListBox.h"
#include "TDBLookupComboBox.h"
#include "TDBLookupListBox.h"
#include "TDBMemo.h"
#include "TDBRadioGroup.h"
#include "TDBText.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {
QColor systemColor(QPalette::ColorRole role)
{
    // Read from the palette at each call, so a changed palette counts from the next marking on.
    return QApplication::palette().color(role);
}

QColor markColor(bool editable)
{
    return systemColor(editable ? QPalette::Base : QPalette::Button);
}

bool listed(const QString &fieldName, const QStringList &names)
{
    return BuscarEnArreglo(fieldName, names).value(0).toBool();
}

// Colour, then the editing state, for every kind of control alike: whoever watches a control's
// changes sees them in one order.
template <class Control>
bool markEditable(Control *control, bool editable, const QStringList &names)
{
    if (!listed(control->dataField(), names))
        return false;
    control->setColor(markColor(editable));
    control->setReadOnly(!editable);
    return true;
}

template <class Control> bool markEnabled(Control *control, bool editable, const QStringList &names)
{
    if (!listed(control->dataField(), names))
        return false;
    control->setEnabled(editable);
    return true;
}

// Climbs from the widget itself through its parents, so an editor placed inside a grid counts as
// the grid. The climb stops at the window: a grid in the window that owns a dialog is not taken.
// Null, as when nothing has the focus, gives null.
TDBGrid *enclosingGrid(QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto *grid = qobject_cast<TDBGrid *>(widget))
            return grid;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

bool takesTabFocus(const QWidget *widget, const QWidget *form)
{
    // Visibility is asked relative to the form, so the answer does not depend on the form being
    // shown yet. The ancestor test drops the form itself and widgets outside it, which the focus
    // chain of a larger window also holds.
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isEnabled()
        && widget->isVisibleTo(form) && form->isAncestorOf(widget);
}

// The next control in tab order after `from`, wrapping around inside the form.
void focusNextControl(QWidget *form)
{
    QWidget *from = form->focusWidget();
    if (!from)
        from = form;
    // The chain is a ring, so coming back to the start means no other control qualifies, and the
    // focus stays where it was.
    for (QWidget *next = from->nextInFocusChain(); next && next != from;
         next = next->nextInFocusChain()) {
        if (takesTabFocus(next, form)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
} // namespace

QVariantList BuscarEnArreglo(
    const QString &text, const QStringList &names, const QVariantList &previous)
{
    // With names A and B, searching B gives { true, 1 }; searching C with that pair as `previous`
    // gives { false, 1 }.
    QVariantList result { false, previous.value(1) };
    const qsizetype position = names.indexOf(text);
    if (position >= 0) {
        result[0] = true;
        result[1] = qint32(position);
    }
    return result;
}

bool MarcarControl(QObject *component, bool editable, const QStringList &names)
{
    // qobject_cast also accepts derived classes, so a class added here that derives from one
    // already listed must be tested before it.
    if (auto *edit = qobject_cast<TDBEdit *>(component))
        return markEditable(edit, editable, names);
    if (auto *lookupCombo = qobject_cast<TDBLookupComboBox *>(component))
        return markEditable(lookupCombo, editable, names);
    if (auto *radioGroup = qobject_cast<TDBRadioGroup *>(component))
        return markEnabled(radioGroup, editable, names);
    if (auto *checkBox = qobject_cast<TDBCheckBox *>(component))
        return markEnabled(checkBox, editable, names);
    if (auto *combo = qobject_cast<TDBComboBox *>(component))
        return markEditable(combo, editable, names);
    if (auto *image = qobject_cast<TDBImage *>(component))
        return markEditable(image, editable, names);
    if (auto *listBox = qobject_cast<TDBListBox *>(component))
        return markEditable(listBox, editable, names);
    if (auto *lookupList = qobject_cast<TDBLookupListBox *>(component))
        return markEditable(lookupList, editable, names);
    if (auto *memo = qobject_cast<TDBMemo *>(component))
        return markEditable(memo, editable, names);
    if (auto *text = qobject_cast<TDBText *>(component)) {
        if (!listed(text->dataField(), names))
            return false;
        text->setColor(markColor(editable));
        return true;
    }
    return false;
}

void MarcarCampos(bool editable, const QStringList &names, QObject *owner)
{
    if (!owner)
        return;
    const QList<QObject *> components = owner->findChildren<QObject *>();
    qsizetype marked = 0;
    // The limit counts controls marked, not names used up: with two names, two controls bound to
    // the first one end the walk before a later control of the second is reached.
    for (qsizetype index = 0; index < components.size() && marked < names.size(); ++index) {
        if (MarcarControl(components.at(index), editable, names))
            ++marked;
    }
}

void MarcarColumnas(bool editable, const QStringList &names, TDBGrid *grid)
{
    if (!grid)
        return;
    const QList<TColumn *> &columns = grid->columns();
    qsizetype marked = 0;
    for (qsizetype index = 0; index < columns.size() && marked < names.size(); ++index) {
        TColumn *column = columns.at(index);
        if (!listed(column->fieldName(), names))
            continue;
        column->setColor(systemColor(editable ? QPalette::ToolTipBase : QPalette::Button));
        column->setReadOnly(!editable);
        ++marked;
    }
}

void EnterComoTab(QObject *sender, QChar &key)
{
    auto *form = qobject_cast<QWidget *>(sender);
    // A null sender fails the cast and raises too. The base form is recognised by its class name,
    // so this code needs no header of it.
    if (!form || !(form->isWindow() || form->inherits("TfrmFormaMaestro")))
        throw EConvertError(QStringLiteral("Invalid class typecast"));
    if (key == QChar(u'\r')) {
        if (TDBGrid *grid = enclosingGrid(form->focusWidget())) {
            // With three fields, index 0 goes to 1 and index 2 back to 0. `key` is left alone on
            // this path.
            const int next
                = grid->selectedIndex() < grid->fieldCount() - 1 ? grid->selectedIndex() + 1 : 0;
            grid->setSelectedIndex(next);
            return;
        }
        key = QChar();
        focusNextControl(form);
        return;
    }
    // Every letter with a capital of its own in the code page, ñ and á as much as a; ß (no
    // single capital) and µ (whose capital is Greek) stay as typed.
    const QChar capital = key.toUpper();
    if (capital != key && CodePage::isWindows1252(key) && CodePage::isWindows1252(capital))
        key = capital;
}
