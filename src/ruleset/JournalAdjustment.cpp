/*
 * Turns a journal comparison into the entries that carry its difference, and explains them by the
 * rule writes recorded between two instants. The amounts and the explanation come by separate
 * paths: lines() works from the comparison alone, while changes() reads the history table and
 * heading() puts its result into words. They meet in save(), which takes the finished heading and
 * lines. Nothing is kept between calls, so the caller must see that the instants and the
 * comparison belong together.
 */
#include "JournalAdjustment.h"

#include "AsOfTerms.h"
#include "DataProvider.h"
#include "HistoryTerms.h"
#include "SimulationTables.h"
#include "TableWriter.h"

namespace {

// Accepts a time the provider hands over as a date or as text. The form with a blank between date
// and time is tried first, then ISO 8601; text in neither form gives an invalid QDateTime.
QDateTime timeOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString();
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time;
}

// The history's rows of one write follow each other with the same time, user, operation and key.
bool sameWrite(
    const RuleChange &change, qint64 lastSequence, qint64 sequence, const RuleChange &row)
{
    // The history holds a row per column, so a column seen twice means a second write, even within
    // the same instant. Rows 10 and 11 for columns A and B are one write; a row 12 for A again
    // starts another. `row` must carry one field, as constFirst() needs it.
    return sequence == lastSequence + 1 && row.user == change.user && row.time == change.time
        && row.operation == change.operation && row.letter == change.letter
        && row.item == change.item && row.expense == change.expense
        && !change.fields.contains(row.fields.constFirst());
}

} // namespace

namespace JournalAdjustment {

QList<JournalLine> lines(const ComparisonResult &comparison)
{
    QList<JournalLine> adjustment;
    for (const ComparedLine &line : comparison.lines) {
        const qint64 difference = line.difference();
        // Equal balances need no entry, even where the debits and credits behind them differ.
        if (difference == 0)
            continue;
        JournalLine entry;
        entry.line = int(adjustment.size()) + 1;
        entry.expenseCode = line.expense.value_or(0);
        entry.account = line.account;
        // One side takes the amount and the other stays 0, so neither is negative. A first balance
        // of 500 and a second of 300 give -200, hence a credit of 200.
        entry.debit = difference > 0 ? difference : 0;
        entry.credit = difference < 0 ? -difference : 0;
        adjustment << entry;
    }
    return adjustment;
}

qint64 balance(const QList<JournalLine> &lines)
{
    qint64 sum = 0;
    for (const JournalLine &line : lines)
        sum += line.debit - line.credit;
    return sum;
}

QList<RuleChange> changes(
    DataProvider *provider, int company, const QDateTime &after, const QDateTime &through)
{
    // The lower bound is exclusive and the upper inclusive, so consecutive periods share no write.
    // The order by sequence is what lets the loop below join neighbouring rows.
    const DataPacket rows = provider->execute(
        QStringLiteral("SELECT SEC_HIST, USU_HIST, FEC_HIST, OPE_HIST, TIP_CONC, COD_CONC, "
                       "COD_GAST, CAM_HIST FROM NM_ICIMP_HIST WHERE COD_EMPR = :P_COD_EMPR AND "
                       "FEC_HIST > :P_DESDE AND FEC_HIST <= :P_HASTA AND OPE_HIST <> :P_INICIAL "
                       "ORDER BY SEC_HIST"),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company },
            { QStringLiteral("P_DESDE"), FieldType::DateTime, after },
            { QStringLiteral("P_HASTA"), FieldType::DateTime, through },
            { QStringLiteral("P_INICIAL"), FieldType::String,
                HistoryTerms::baseline.toString() } });
    QList<RuleChange> changes;
    qint64 lastSequence = 0;
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        const PacketRow row = rows.row(r);
        const qint64 sequence = row.at(0).toLongLong();
        RuleChange change { row.at(1).toString(), timeOf(row.at(2)), row.at(3).toString(),
            row.at(4).toString(), row.at(5).toInt(), row.at(6).toInt(),
            { row.at(7).toString().toUpper() } };
        // Compared with the last change only: its fields grow while the rows continue it, and
        // lastSequence moves on with every row, joined or not.
        if (!changes.isEmpty() && sameWrite(changes.constLast(), lastSequence, sequence, change))
            changes.last().fields << change.fields;
        else
            changes << change;
        lastSequence = sequence;
    }
    return changes;
}

QString heading(const QString &run, const QString &first, const QString &second,
    const QList<RuleChange> &changes)
{
    QStringList told;
    for (const RuleChange &change : changes) {
        QStringList fields;
        for (const QString &field : change.fields)
            fields << HistoryTerms::fieldLabel(field);
        told << AsOfTerms::adjustmentChange(change.user, change.time,
            QStringLiteral("%1 %2 %3/%4")
                .arg(HistoryTerms::operationLabel(change.operation), change.letter,
                    QString::number(change.item), QString::number(change.expense)),
            fields.join(QStringLiteral(", ")));
    }
    QString text = AsOfTerms::adjustmentHeading(run, first, second, changes.size());
    if (!told.isEmpty())
        text += QStringLiteral(": ") + told.join(QStringLiteral("; "));
    return text;
}

bool save(TableFormat format, const QString &path, const QString &heading,
    const QList<JournalLine> &lines, QString &error)
{
    const std::unique_ptr<TableWriter> writer = TableWriter::create(format, path, error);
    if (!writer)
        return false;
    // Set before anything is written, so that it holds for the rows that follow.
    writer->setNumberColumns(SimulationTables::amountColumns(SimulationTables::Table::Journal));
    if (!writer->writeHeader({ heading }, error))
        return false;
    QVariantList titles;
    for (const QString &title : SimulationTables::header(SimulationTables::Table::Journal))
        titles << title;
    if (!writer->writeRow(titles, error))
        return false;
    for (const JournalLine &line : lines)
        if (!writer->writeRow(SimulationTables::row(line), error))
            return false;
    // Reached only once every row is written; an earlier failure returns without finishing the
    // writer.
    return writer->finish(error);
}

} // namespace JournalAdjustment
