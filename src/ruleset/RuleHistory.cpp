/*
 * Reads the history table back as writes and lives of rules. Rows come from the database ordered
 * by sequence, one per field, and `writesOf` groups neighbours that belong to one write. `ofRule`
 * uses those groups to walk backwards from a key to the rule's creation, querying again under the
 * former key wherever a write moved the rule; `ofCompany` just filters. Both add the masters'
 * names last. `RuleVersions::after` replays the groups forwards to rebuild the rule at a chosen
 * write, so it relies on the oldest-first order.
 */
#include "RuleHistory.h"

#include "BatchMasterLookup.h"
#include "DataProvider.h"
#include "HistoryTerms.h"
#include "ItemType.h"

#include <QSet>
#include <QTime>

#include <algorithm>

namespace {

// `entryOf` reads these columns by position, and the trailing space lets a WHERE follow directly.
const QString historyColumns
    = QStringLiteral("SELECT SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, COD_EMPR, TIP_CONC, COD_CONC, "
                     "COD_GAST, CAM_HIST, VAL_ANTE, VAL_NUEV FROM NM_ICIMP_HIST ");

// Accepts a date-time value or its text, first with a space before the hour, then in ISO form;
// text in neither form gives an invalid QDateTime.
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

// Keeps null apart from empty text: `addNames` gives a null value no name, while an empty one is
// still looked up where the field has a master.
QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

HistoryEntry entryOf(const PacketRow &row)
{
    HistoryEntry entry;
    entry.sequence = row.at(0).toLongLong();
    entry.time = timeOf(row.at(1));
    entry.user = textOf(row.at(2));
    entry.operation = textOf(row.at(3));
    entry.key = { row.at(4).toInt(), textOf(row.at(5)), row.at(6).toInt(), row.at(7).toInt() };
    // Upper case, because field names are compared exactly with constants such as COD_GAST further
    // down.
    entry.field = textOf(row.at(8)).toUpper();
    entry.oldValue = textOf(row.at(9));
    entry.newValue = textOf(row.at(10));
    return entry;
}

QList<ParamValue> keyParams(const HistoryKey &key)
{
    return {
        { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, key.company },
        { QStringLiteral("P_TIP_CONC"), FieldType::String, key.itemType },
        { QStringLiteral("P_COD_CONC"), FieldType::SmallInt, key.item },
        { QStringLiteral("P_COD_GAST"), FieldType::SmallInt, key.expense },
    };
}

// The rows one write left: the trigger writes them one after the other, all with the same time,
// user, operation and key.
bool sameWrite(const HistoryEntry &earlier, const HistoryEntry &later)
{
    return later.sequence == earlier.sequence + 1 && later.operation == earlier.operation
        && later.time == earlier.time && later.user == earlier.user && later.key == earlier.key;
}

struct Write {
    qsizetype first = 0;
    qsizetype last = 0; // inclusive
};

// Two writes of one rule within the same instant by the same user look alike row by row; a
// write records each field once, so a field seen again starts the next write.
QList<Write> writesOf(const QList<HistoryEntry> &entries)
{
    QList<Write> writes;
    QSet<QString> fieldsOfWrite;
    // Example: rows 10 COD_CUEN, 11 OBS_ERVA and 12 COD_CUEN with the same time, user, operation
    // and key give the writes {0, 1} and {2, 2}. `writes` is empty for the first row, so `i - 1`
    // is not read there.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &field = entries.at(i).field;
        if (!writes.isEmpty() && sameWrite(entries.at(i - 1), entries.at(i))
            && !fieldsOfWrite.contains(field)) {
            writes.last().last = i;
        } else {
            writes.append({ i, i });
            fieldsOfWrite.clear();
        }
        fieldsOfWrite.insert(field);
    }
    return writes;
}

bool startsLife(const QString &operation)
{
    return operation == HistoryTerms::inserted || operation == HistoryTerms::baseline;
}

// The key the rule had before `write`, when the write moved it; nullopt otherwise.
std::optional<HistoryKey> keyBefore(const QList<HistoryEntry> &entries, const Write &write)
{
    const HistoryEntry &first = entries.at(write.first);
    if (first.operation != HistoryTerms::modified)
        return std::nullopt;
    // Starts from the key after the write and puts back the old value of each key column that
    // changed: a rule now at item 5, expense 20 with a row COD_CONC from 4 to 5 was at item 4,
    // expense 20.
    HistoryKey before = first.key;
    bool moved = false;
    for (qsizetype i = write.first; i <= write.last; ++i) {
        const HistoryEntry &entry = entries.at(i);
        const HistoryTerms::HistoryField *field = HistoryTerms::field(entry.field);
        if (!field || !field->isKey || entry.oldValue == entry.newValue)
            continue;
        moved = true;
        if (entry.field == u"COD_EMPR")
            before.company = entry.oldValue.toInt();
        else if (entry.field == u"TIP_CONC")
            before.itemType = entry.oldValue;
        else if (entry.field == u"COD_CONC")
            before.item = entry.oldValue.toInt();
        else if (entry.field == u"COD_GAST")
            before.expense = entry.oldValue.toInt();
    }
    return moved ? std::optional<HistoryKey>(before) : std::nullopt;
}

// Turns an absent or null name into an empty one that is not null, since null is kept for fields
// without a master.
QString nameOf(const std::optional<QString> &name)
{
    return name ? (name->isNull() ? QStringLiteral("") : *name) : QStringLiteral("");
}

} // namespace

RuleHistory::RuleHistory(DataProvider *provider)
    : m_provider(provider)
{ }

QList<HistoryEntry> RuleHistory::rowsOf(const QString &statement, const QList<ParamValue> &params)
{
    const DataPacket packet = m_provider->execute(statement, params);
    QList<HistoryEntry> entries;
    entries.reserve(packet.rowCount());
    for (qsizetype r = 0; r < packet.rowCount(); ++r)
        entries.append(entryOf(packet.row(r)));
    return entries;
}

QList<HistoryEntry> RuleHistory::ofCompany(int company, const HistoryFilter &filter)
{
    QString statement = historyColumns + QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR");
    QList<ParamValue> params { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } };
    if (filter.since) {
        statement += QStringLiteral(" AND FEC_HIST >= :P_DESDE");
        params.append({ QStringLiteral("P_DESDE"), FieldType::DateTime,
            QDateTime(*filter.since, QTime(0, 0)) });
    }
    if (filter.until) {
        statement += QStringLiteral(" AND FEC_HIST < :P_HASTA");
        // Half-open range: until 31 March becomes before 1 April 00:00, so times during the last
        // day still count.
        params.append({ QStringLiteral("P_HASTA"), FieldType::DateTime,
            QDateTime(filter.until->addDays(1), QTime(0, 0)) });
    }
    if (!filter.user.isEmpty()) {
        statement += QStringLiteral(" AND USU_HIST = :P_USU_HIST");
        params.append({ QStringLiteral("P_USU_HIST"), FieldType::String, filter.user });
    }
    if (!filter.itemType.isEmpty()) {
        statement += QStringLiteral(" AND TIP_CONC = :P_TIP_CONC");
        params.append({ QStringLiteral("P_TIP_CONC"), FieldType::String, filter.itemType });
    }
    if (!filter.field.isEmpty()) {
        statement += QStringLiteral(" AND CAM_HIST = :P_CAM_HIST");
        params.append({ QStringLiteral("P_CAM_HIST"), FieldType::String, filter.field });
    }
    QList<HistoryEntry> entries = rowsOf(statement + QStringLiteral(" ORDER BY SEC_HIST"), params);
    addNames(entries);
    return entries;
}

QList<HistoryEntry> RuleHistory::ofRule(const HistoryKey &key, std::optional<qint64> entry)
{
    const QString statement = historyColumns
        + QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR AND TIP_CONC = :P_TIP_CONC AND COD_CONC = "
                         ":P_COD_CONC AND COD_GAST = :P_COD_GAST ORDER BY SEC_HIST");
    // Gathered newest life part first, each part oldest first.
    QList<QList<HistoryEntry>> parts;
    // Each pass handles one key the rule had, from the newest back to the oldest. `before` drops
    // strictly from pass to pass, which ends the loop even when a rule returns to a key it had
    // earlier.
    HistoryKey current = key;
    std::optional<qint64> before; // the rows under `current` end before this one
    for (;;) {
        QList<HistoryEntry> rows = rowsOf(statement, keyParams(current));
        if (before) {
            // After the move the former key may have been taken by another rule; its later rows
            // are cut off here. The search relies on rows sorted by sequence.
            const auto end = std::find_if(rows.begin(), rows.end(),
                [&](const HistoryEntry &row) { return row.sequence >= *before; });
            rows.erase(end, rows.end());
        }
        const QList<Write> writes = writesOf(rows);
        if (writes.isEmpty())
            break;
        qsizetype start = writes.size() - 1;
        qsizetype end = start;
        // `entry` picks the write in the first pass alone; under former keys the walk begins at
        // the last write left before the move.
        if (entry && !before) {
            start = -1;
            for (qsizetype w = 0; w < writes.size() && start < 0; ++w)
                for (qsizetype i = writes.at(w).first; i <= writes.at(w).last; ++i)
                    if (rows.at(i).sequence == *entry)
                        start = w;
            if (start < 0)
                break;
            // The life goes on after the entry until its deletion or a new rule's creation.
            end = start;
            while (end + 1 < writes.size()
                && rows.at(writes.at(end).first).operation != HistoryTerms::deleted
                && !startsLife(rows.at(writes.at(end + 1).first).operation))
                ++end;
        }
        qsizetype first = start;
        std::optional<HistoryKey> moved;
        // Walks back write by write until the creation or initial state, a change of key, the
        // oldest write, or a write preceded by a deletion. `first` ends on the oldest write of
        // this part, and `moved` is set just when that write changed the key.
        for (;;) {
            const QString &operation = rows.at(writes.at(first).first).operation;
            if (startsLife(operation))
                break;
            moved = keyBefore(rows, writes.at(first));
            if (moved || first == 0)
                break;
            // A deletion before is the end of an earlier rule's life under the same key.
            if (rows.at(writes.at(first - 1).first).operation == HistoryTerms::deleted)
                break;
            --first;
        }
        parts.prepend(
            rows.mid(writes.at(first).first, writes.at(end).last - writes.at(first).first + 1));
        if (!moved)
            break;
        current = *moved;
        // Example: a rule created at item 4 in rows 1 to 5 and moved to item 5 in row 9. The pass
        // for item 5 begins at row 9; the next reads item 4 and keeps rows below 9.
        before = rows.at(writes.at(first).first).sequence;
    }
    QList<HistoryEntry> entries;
    for (const QList<HistoryEntry> &part : parts)
        entries += part;
    addNames(entries);
    return entries;
}

void RuleHistory::addNames(QList<HistoryEntry> &entries)
{
    BatchMasterLookup masters(m_provider);
    auto name = [&masters](const HistoryEntry &entry, const QString &value) -> QString {
        if (value.isNull())
            return QString();
        const int company = entry.key.company;
        if (entry.field == u"COD_CUEN" || entry.field == u"COD_CTRP")
            return nameOf(masters.accountName(company, value));
        if (entry.field == u"COD_GAST") {
            const std::optional<ExpenseRow> expense = masters.expense(company, value.toInt());
            return expense ? nameOf(expense->name) : QStringLiteral("");
        }
        if (entry.field == u"COD_CONC") {
            // An item code is ambiguous without its type: the letter decides whether concepts or
            // beneficiaries are searched.
            const ItemType *type = ItemTypes::find(entry.key.itemType);
            if (!type)
                return QStringLiteral("");
            if (type->master == ItemMaster::Concepts)
                return nameOf(masters.conceptName(company, value.toInt()));
            return nameOf(
                masters.beneficiaryName(company, value.toInt(), type->beneficiaryIndicator()));
        }
        return QString();
    };
    for (HistoryEntry &entry : entries) {
        entry.oldName = name(entry, entry.oldValue);
        entry.newName = name(entry, entry.newValue);
    }
}

namespace RuleVersions {

// Plays the history forward, laying each write over the values so far, and stops after the write
// that contains `sequence`, so asking for the first row of a write gives the same version as
// asking for its last. With COD_CUEN set to 5105 in write one and 5110 in write two, a row of
// write one gives 5105.
RuleVersion after(const QList<HistoryEntry> &ruleHistory, qint64 sequence)
{
    const QList<Write> writes = writesOf(ruleHistory);
    RuleVersion version;
    for (const Write &write : writes) {
        const HistoryEntry &first = ruleHistory.at(write.first);
        bool chosen = false;
        for (qsizetype i = write.first; i <= write.last; ++i)
            chosen = chosen || ruleHistory.at(i).sequence == sequence;
        // A new life starts empty; otherwise fields of an earlier rule under the same key would
        // carry over.
        if (startsLife(first.operation))
            version.values.clear();
        version.key = first.key;
        for (qsizetype i = write.first; i <= write.last; ++i) {
            const HistoryEntry &entry = ruleHistory.at(i);
            if (entry.field.isEmpty())
                continue;
            // A deletion leaves nothing new: its version is the rule it removed.
            version.values.insert(entry.field,
                first.operation == HistoryTerms::deleted ? entry.oldValue : entry.newValue);
        }
        // The four key columns are filled from the key, since a write that kept the key need not
        // have recorded them.
        if (chosen) {
            version.values.insert(QStringLiteral("COD_EMPR"), QString::number(version.key.company));
            version.values.insert(QStringLiteral("TIP_CONC"), version.key.itemType);
            version.values.insert(QStringLiteral("COD_CONC"), QString::number(version.key.item));
            version.values.insert(QStringLiteral("COD_GAST"), QString::number(version.key.expense));
            return version;
        }
    }
    return {};
}

} // namespace RuleVersions
