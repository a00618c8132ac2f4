#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// A control's colour is one role of its palette: Base for what the user types into (edits,
// lists), Window for what only shows (labels, groups, images).
QColor controlColor(const QWidget *widget, QPalette::ColorRole role);
void setControlColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);
