#pragma once

#include <QTabWidget>

// A tab widget that announces a change of page in two steps, the way the maintenance screens
// expect it.
//
// `changing` comes first, while activePageIndex() still names the page being left; clearing
// `allowChange` refuses the switch and the page shown stays. `change` follows, once
// activePageIndex() names the new page. Every way of switching takes both steps: a click on a
// tab, the keyboard (arrows, Ctrl+Tab, the tabs' accelerators), the wheel and setCurrentIndex().
// Adding the first page makes it active without either signal.
//
// The tab bar has switched when `changing` runs, but nothing has been painted yet: a refusal
// puts the old page back before the screen shows the new one. Listen to `change`, not to
// QTabWidget::currentChanged, which also reports a refused switch.
class TPageControl : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(bool HotTrack READ hotTrack WRITE setHotTrack)
    Q_PROPERTY(int ActivePageIndex READ activePageIndex WRITE setActivePageIndex)
public:
    explicit TPageControl(QWidget *parent = nullptr);

    // The tabs light up under the mouse (default false).
    bool hotTrack() const { return m_hotTrack; }
    void setHotTrack(bool hotTrack);

    // -1 when there is no page.
    int activePageIndex() const { return m_activeIndex; }
    void setActivePageIndex(int index) { setCurrentIndex(index); }

signals:
    void changing(bool &allowChange);
    void change();

private:
    void pageShown(int index);

    int m_activeIndex = -1;
    bool m_hotTrack = false;
    bool m_reverting = false;
};
