#pragma once

#include <QChar>
#include <QStringList>
#include <QVariantList>

class QObject;
class TDBGrid;

// Screen utilities shared by the maintenance screens: locked fields and Enter as Tab.
// Field names compare exactly: case counts and nothing is trimmed.

// Searches `text` in `names`. The result is a pair: element 0 (bool) tells whether it was
// found, element 1 (int) the position of the first equal entry from 0. Element 1 is written
// only when found; otherwise it is what element 1 of `previous` held (null when none).
QVariantList BuscarEnArreglo(
    const QString &text, const QStringList &names, const QVariantList &previous = {});

// Marks one data-aware control whose DataField is in `names` as open (editable true: the
// window colour, editable) or locked (false: the button-face colour, read-only). Check boxes
// and radio groups are enabled or disabled instead and keep their colour; a TDBText only takes
// the colour. Returns false, changing nothing, for any other component or field.
bool MarcarControl(QObject *component, bool editable, const QStringList &names);

// Marks the controls of `owner` bound to the listed fields, at most as many as there are
// names: with one name only the first control bound to it is marked. The owner's components
// are its descendant objects in tree order: its children in creation order, each followed by
// its own descendants (the order of QObject::findChildren).
void MarcarCampos(bool editable, const QStringList &names, QObject *owner);

// Marks the grid's columns whose FieldName is listed: open columns take the tooltip
// background colour and become editable, locked ones the button-face colour and read-only.
void MarcarColumnas(bool editable, const QStringList &names, TDBGrid *grid);

// A form's key-press routine. Enter in a TDBGrid selects the next column, wrapping to the
// first, and the grid still receives the key; Enter anywhere else becomes QChar() and moves
// the focus to the next control in tab order. Any other key that is a lower-case letter of
// Windows-1252 becomes its capital when the code page has it (ñ gives Ñ, ÿ gives Ÿ); every
// other character stays (ß, µ, digits). `sender` must be a form: a window, or a widget derived
// from the suite's base form; anything else raises EConvertError.
void EnterComoTab(QObject *sender, QChar &key);
