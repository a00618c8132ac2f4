#include "PageControl.h"

#include <QSignalBlocker>
#include <QTabBar>

TPageControl::TPageControl(QWidget *parent)
    : QTabWidget(parent)
{
    // QTabWidget reports a switch only once it is done; the "changing" step is taken here,
    // before anything is painted, with the index of the page being left still at hand.
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::pageShown);
}

void TPageControl::setHotTrack(bool hotTrack)
{
    m_hotTrack = hotTrack;
    tabBar()->setAttribute(Qt::WA_Hover, hotTrack);
}

void TPageControl::pageShown(int index)
{
    if (m_reverting || index == m_activeIndex)
        return;
    if (m_activeIndex < 0 || index < 0) {
        m_activeIndex = index;
        return;
    }
    bool allowChange = true;
    emit changing(allowChange);
    if (!allowChange) {
        m_reverting = true;
        const QSignalBlocker blocker(this);
        setCurrentIndex(m_activeIndex);
        m_reverting = false;
        return;
    }
    m_activeIndex = index;
    emit change();
}
