#pragma once

#include "ReportLayout.h"

#include <QFont>
#include <QPainter>

#include <unordered_map>

// Draws laid-out pages on any painter. The paper's top-left corner is the painter's origin;
// `unitsPerMm` says how many device units make a millimetre (a 1200 dpi PDF: 1200 / 25.4; a
// preview at 150 %: 1.5 × the screen's dots per millimetre). Fonts are kept from page to page;
// they are rebuilt only when the scale or the device resolution changes. Use one painter per
// report: fonts are remembered by memo.
class ReportPainter {
public:
    void paint(QPainter &painter, const LayoutPage &page, qreal unitsPerMm);

private:
    const QFont &font(const MemoObject &memo, qreal pointScale);
    void paintMemo(QPainter &painter, const LayoutItem &item, const MemoObject &memo);
    void paintFrame(QPainter &painter, const QRectF &rect, const ReportFrame &frame);

    qreal m_scale = 0; // device units per millimetre of the cached fonts
    int m_dpi = 0;
    std::unordered_map<const MemoObject *, QFont> m_fonts;
    const QFont *m_currentFont = nullptr;
};
