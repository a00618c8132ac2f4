#pragma once

#include "ReportObjects.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QString>

#include <unordered_map>

// The Qt font for a report font at a given point size. Hinting is off so that text measures the
// same on screen, printer and PDF; shaping is off so that no ligatures are formed.
// Arial, Times New Roman and Courier New are drawn with the Liberation face of the same metrics
// (Liberation Sans, Serif, Mono), never with whatever face the machine's font configuration
// offers for the name, so a report lays out the same on every machine; only where that face is
// not installed does the family as named stand.
QFont toQFont(const ReportFont &font, qreal pointSize);

// Font measurements in millimetres, made once per distinct font (family, size, bold, italic)
// and kept for the life of the measurer.
class TextMeasurer {
public:
    struct Metrics {
        QFont font; // at its own point size
        QFontMetricsF metrics; // taken on a fine-grained device; see mmPerUnit
        qreal mmPerUnit; // millimetres per unit of `metrics`
        qreal ascentMm;
        qreal lineSpacingMm;
    };

    TextMeasurer();
    ~TextMeasurer();

    const Metrics &metrics(const ReportFont &font);
    qreal widthMm(const Metrics &metrics, const QString &text) const;
    struct Line {
        QString text;
        qreal widthMm;
    };
    // Breaks one paragraph into lines no wider than `widthMm`, at word boundaries where it can
    // and anywhere inside a word longer than the width.
    QList<Line> wrap(const Metrics &metrics, const QString &paragraph, qreal widthMm) const;

private:
    struct Key {
        QString family;
        qreal sizePt;
        bool bold;
        bool italic;
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct KeyHash {
        size_t operator()(const Key &key) const;
    };
    std::unordered_map<Key, Metrics, KeyHash> m_cache;
};
