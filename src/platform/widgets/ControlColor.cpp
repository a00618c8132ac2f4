#include "ControlColor.h"

#include <QWidget>

QColor controlColor(const QWidget *widget, QPalette::ColorRole role)
{
    return widget->palette().color(role);
}

void setControlColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::All, role, color);
    widget->setPalette(palette);
    // Window is only painted by widgets that fill their own background.
    if (role == QPalette::Window)
        widget->setAutoFillBackground(true);
}
