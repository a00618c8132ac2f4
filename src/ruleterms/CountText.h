#pragma once

#include <QString>

// A count as people read it in Spanish, its thousands apart by points: "20.799.000", "1.000",
// "999". Written out here rather than through the locale, which leaves a first group of four
// digits unseparated ("1073.741.824").
inline QString groupedCount(qint64 count)
{
    QString digits = QString::number(count).remove(u'-');
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return count < 0 ? u'-' + digits : digits;
}
