#pragma once

#include "JournalComparison.h"
#include "PostingSimulation.h"
#include "TableReader.h"

#include <QDateTime>
#include <QList>
#include <QString>

class DataProvider;

// One write of the history between two instants, as an adjustment names it.
struct RuleChange {
    QString user;
    QDateTime time;
    QString operation; // HistoryTerms' letter
    QString letter;
    int item = 0;
    int expense = 0;
    QStringList fields; // the columns of NM_ICIMP it recorded, in its order
};

// The entries that bring a posted journal to another (the same run posted by the rules of a
// later instant): per account and expense the second's balance less the first's, debited where
// it is more and credited where it is less; the journal of the difference, never a re-post of
// the run. When both journals balance, so does it.
namespace JournalAdjustment {

// Its lines, in the comparison's order, numbered from 1, without an item.
QList<JournalLine> lines(const ComparisonResult &comparison);

// The balance of `lines`: 0 when they balance.
qint64 balance(const QList<JournalLine> &lines);

// The writes of `company`'s rules after `after` up to `through`, oldest first (the history's
// initial state is no change). Raises what the provider raises.
QList<RuleChange> changes(
    DataProvider *provider, int company, const QDateTime &after, const QDateTime &through);

// The line that heads the adjustment: the run, both sides and every change between them.
QString heading(const QString &run, const QString &first, const QString &second,
    const QList<RuleChange> &changes);

// Writes the heading, then the simulation's journal columns and `lines`, to `path` (nothing
// appears there unless it all succeeds). False with `error` set.
bool save(TableFormat format, const QString &path, const QString &heading,
    const QList<JournalLine> &lines, QString &error);

} // namespace JournalAdjustment
