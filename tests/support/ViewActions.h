#pragma once

// What a user does to a view and reads from it, for tests that drive real widgets.

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStringList>
#include <QTest>
#include <QToolTip>
#include <QWidget>

namespace VardelTest {

// The tooltip the user reads on resting the mouse at `position` of `widget` (a view's viewport
// for its items); empty when none shows.
inline QString tooltipAt(QWidget *widget, QPoint position)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, position, widget->mapToGlobal(position));
    QApplication::sendEvent(widget, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

// The user clicks the middle of a section's title.
inline void clickTitle(QHeaderView *header, int section)
{
    const QPoint middle(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

// What a column of a table shows, top to bottom.
inline QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

} // namespace VardelTest
