#include "RuleHistory.h"

#include "BatchMasterLookup.h"
#include "DataProvider.h"
#include "HistoryTerms.h"
#include "ItemType.h"

#include <QSet>
#include <QTime>

#include <utility>

namespace {

// A write that applied a proposal names it; who proposed and who approved it are the
// proposal's.
const QString historyColumns = QStringLiteral(
    "SELECT SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, "
    "CAM_HIST, VAL_ANTE, VAL_NUEV, ROL_HIST, ORI_HIST, PRO_HIST, (SELECT P.USU_PROP FROM "
    "NM_ICIMP_PROP P WHERE P.COD_EMPR = NM_ICIMP_HIST.COD_EMPR AND P.SEC_PROP = "
    "NM_ICIMP_HIST.PRO_HIST) AS PROPONE, (SELECT P.USU_APRO FROM NM_ICIMP_PROP P WHERE "
    "P.COD_EMPR = NM_ICIMP_HIST.COD_EMPR AND P.SEC_PROP = NM_ICIMP_HIST.PRO_HIST) AS APRUEBA FROM "
    "NM_ICIMP_HIST ");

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
    entry.field = textOf(row.at(8)).toUpper();
    entry.oldValue = textOf(row.at(9));
    entry.newValue = textOf(row.at(10));
    entry.role = textOf(row.at(11));
    entry.origin = textOf(row.at(12));
    entry.proposal = row.at(13).isNull() ? 0 : row.at(13).toLongLong();
    entry.proposer = textOf(row.at(14));
    entry.approver = textOf(row.at(15));
    return entry;
}

// The rows one write left: the trigger writes them one after the other, all with the same time,
// user, operation and key. Two writes of one rule within the same instant by the same user look
// alike row by row; a write records each field once, so a field seen again starts the next
// write.
bool sameWrite(
    const HistoryEntry &last, const QSet<QString> &fieldsOfWrite, const HistoryEntry &row)
{
    return row.sequence == last.sequence + 1 && row.operation == last.operation
        && row.time == last.time && row.user == last.user && row.role == last.role
        && row.origin == last.origin && row.proposal == last.proposal && row.key == last.key
        && !fieldsOfWrite.contains(row.field);
}

bool startsLife(const QString &operation)
{
    return operation == HistoryTerms::inserted || operation == HistoryTerms::baseline;
}

// The key the rule had before the write of `rows`, when the write moved it; nullopt otherwise.
std::optional<HistoryKey> keyBefore(const QList<HistoryEntry> &rows)
{
    const HistoryEntry &first = rows.constFirst();
    if (first.operation != HistoryTerms::modified)
        return std::nullopt;
    HistoryKey before = first.key;
    bool moved = false;
    for (const HistoryEntry &entry : rows) {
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

void addNames(BatchMasterLookup &masters, HistoryEntry &entry)
{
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
    entry.oldName = name(entry, entry.oldValue);
    entry.newName = name(entry, entry.newValue);
}

// The rows of one key, handed on a write at a time as they are read.
class WriteReader {
public:
    using WriteSink = std::function<bool(const QList<HistoryEntry> &write)>;

    explicit WriteReader(WriteSink sink)
        : m_sink(std::move(sink))
    { }

    bool add(const HistoryEntry &row)
    {
        if (!m_rows.isEmpty() && sameWrite(m_rows.constLast(), m_fields, row)) {
            m_rows.append(row);
            m_fields.insert(row.field);
            return true;
        }
        if (!finish())
            return false;
        m_rows = { row };
        m_fields = { row.field };
        return true;
    }
    // Hands on the last write; false when the sink stopped.
    bool finish()
    {
        if (m_rows.isEmpty())
            return true;
        const QList<HistoryEntry> write = std::exchange(m_rows, {});
        return m_sink(write);
    }

private:
    WriteSink m_sink;
    QList<HistoryEntry> m_rows;
    QSet<QString> m_fields;
};

QList<ParamValue> keyParams(const HistoryKey &key)
{
    return {
        { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, key.company },
        { QStringLiteral("P_TIP_CONC"), FieldType::String, key.itemType },
        { QStringLiteral("P_COD_CONC"), FieldType::SmallInt, key.item },
        { QStringLiteral("P_COD_GAST"), FieldType::SmallInt, key.expense },
    };
}

const QString ofKey = QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR AND TIP_CONC = :P_TIP_CONC AND "
                                     "COD_CONC = :P_COD_CONC AND COD_GAST = :P_COD_GAST");

// The company's rows a filter lets through, without their order.
QString companyRows(int company, const HistoryFilter &filter, QList<ParamValue> &params)
{
    QString condition = QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR");
    params = { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } };
    if (filter.since) {
        condition += QStringLiteral(" AND FEC_HIST >= :P_DESDE");
        params.append({ QStringLiteral("P_DESDE"), FieldType::DateTime,
            QDateTime(*filter.since, QTime(0, 0)) });
    }
    if (filter.until) {
        condition += QStringLiteral(" AND FEC_HIST < :P_HASTA");
        params.append({ QStringLiteral("P_HASTA"), FieldType::DateTime,
            QDateTime(filter.until->addDays(1), QTime(0, 0)) });
    }
    if (!filter.user.isEmpty()) {
        condition += QStringLiteral(" AND USU_HIST = :P_USU_HIST");
        params.append({ QStringLiteral("P_USU_HIST"), FieldType::String, filter.user });
    }
    if (!filter.itemType.isEmpty()) {
        condition += QStringLiteral(" AND TIP_CONC = :P_TIP_CONC");
        params.append({ QStringLiteral("P_TIP_CONC"), FieldType::String, filter.itemType });
    }
    if (!filter.field.isEmpty()) {
        condition += QStringLiteral(" AND CAM_HIST = :P_CAM_HIST");
        params.append({ QStringLiteral("P_CAM_HIST"), FieldType::String, filter.field });
    }
    return condition;
}

QList<HistoryEntry> collect(const std::function<void(const RuleHistory::Sink &)> &read)
{
    QList<HistoryEntry> entries;
    read([&entries](const HistoryEntry &entry) {
        entries.append(entry);
        return true;
    });
    return entries;
}

} // namespace

// Where one life of a rule lies among the rows of one key it had: the rows from SEC_HIST `first`
// to `last`, both in, and the key the rule had before them when the write at `first` moved it.
struct RuleHistory::LifePart {
    qint64 first = 0;
    qint64 last = 0;
    std::optional<HistoryKey> movedFrom;
};

RuleHistory::RuleHistory(DataProvider *provider)
    : m_provider(provider)
{ }

void RuleHistory::readPages(
    const QString &statement, const QList<ParamValue> &params, const Sink &sink, bool named)
{
    std::optional<BatchMasterLookup> masters;
    if (named)
        masters.emplace(m_provider);
    const QString order = QStringLiteral(" ORDER BY SEC_HIST LIMIT %1").arg(pageSize);
    const QString firstPage = historyColumns + statement + order;
    const QString nextPage
        = historyColumns + statement + QStringLiteral(" AND SEC_HIST > :P_DESPUES") + order;
    std::optional<qint64> after;
    for (;;) {
        QList<ParamValue> pageParams = params;
        if (after)
            pageParams.append({ QStringLiteral("P_DESPUES"), FieldType::Integer, *after });
        const DataPacket packet = m_provider->execute(after ? nextPage : firstPage, pageParams);
        for (qsizetype r = 0; r < packet.rowCount(); ++r) {
            HistoryEntry entry = entryOf(packet.row(r));
            if (masters)
                addNames(*masters, entry);
            if (!sink(entry))
                return;
            after = entry.sequence;
        }
        if (packet.rowCount() < pageSize)
            return;
    }
}

void RuleHistory::readCompany(int company, const HistoryFilter &filter, const Sink &sink)
{
    QList<ParamValue> params;
    const QString rows = companyRows(company, filter, params);
    readPages(rows, params, sink, true);
}

QList<HistoryEntry> RuleHistory::ofCompany(int company, const HistoryFilter &filter)
{
    return collect([&](const Sink &sink) { readCompany(company, filter, sink); });
}

HistoryPage RuleHistory::lastOfCompany(int company, const HistoryFilter &filter, int limit)
{
    QList<ParamValue> params;
    const QString rows = companyRows(company, filter, params);
    HistoryPage page;
    const DataPacket count
        = m_provider->execute(QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP_HIST ") + rows, params);
    page.total = count.rowCount() > 0 ? count.row(0).at(0).toLongLong() : 0;
    const DataPacket packet = m_provider->execute(
        historyColumns + rows + QStringLiteral(" ORDER BY SEC_HIST DESC LIMIT %1").arg(limit),
        params);
    BatchMasterLookup masters(m_provider);
    for (qsizetype r = packet.rowCount() - 1; r >= 0; --r) {
        HistoryEntry entry = entryOf(packet.row(r));
        addNames(masters, entry);
        page.entries.append(entry);
    }
    return page;
}

// Reads the rows of `key` before `before` once, a write at a time, keeping only what the life
// asked for needs: the last write that may begin it, and the write it ends with.
std::optional<RuleHistory::LifePart> RuleHistory::lifePart(
    const HistoryKey &key, std::optional<qint64> before, std::optional<qint64> entry)
{
    // The latest write so far where a life under this key may begin: a creation, a move to the
    // key, the first write, or the write after a deletion.
    std::optional<LifePart> begins;
    std::optional<LifePart> found; // with `entry`: its life, its end still growing
    bool ended = false; // with `entry`: the write ending the life has been read
    QString previousOperation;
    qint64 lastSequence = 0;
    WriteReader writes([&](const QList<HistoryEntry> &write) {
        const QString &operation = write.constFirst().operation;
        const qint64 first = write.constFirst().sequence;
        if (found) {
            // The life goes on after the entry until its deletion or a new rule's creation.
            if (previousOperation == HistoryTerms::deleted || startsLife(operation)) {
                ended = true;
                return false;
            }
            found->last = write.constLast().sequence;
        }
        const bool begin
            = startsLife(operation) || !begins || previousOperation == HistoryTerms::deleted;
        const std::optional<HistoryKey> moved
            = startsLife(operation) ? std::nullopt : keyBefore(write);
        if (begin || moved)
            begins = LifePart { first, 0, moved };
        previousOperation = operation;
        lastSequence = write.constLast().sequence;
        if (entry && !found) {
            for (const HistoryEntry &row : write)
                if (row.sequence == *entry) {
                    found = begins;
                    found->last = lastSequence;
                }
        }
        return true;
    });
    QString rows = ofKey;
    QList<ParamValue> params = keyParams(key);
    if (before) {
        rows += QStringLiteral(" AND SEC_HIST < :P_ANTES");
        params.append({ QStringLiteral("P_ANTES"), FieldType::Integer, *before });
    }
    readPages(
        rows, params, [&writes](const HistoryEntry &row) { return writes.add(row); }, false);
    if (!ended)
        writes.finish();
    if (entry)
        return found;
    if (!begins)
        return std::nullopt;
    begins->last = lastSequence;
    return begins;
}

void RuleHistory::readRule(const HistoryKey &key, std::optional<qint64> entry, const Sink &sink)
{
    // Found newest first, handed on oldest first.
    QList<std::pair<HistoryKey, LifePart>> parts;
    HistoryKey current = key;
    std::optional<qint64> before;
    for (;;) {
        const std::optional<LifePart> part
            = lifePart(current, before, before ? std::nullopt : entry);
        if (!part)
            break;
        parts.prepend({ current, *part });
        if (!part->movedFrom)
            break;
        current = *part->movedFrom;
        before = part->first;
    }
    bool going = true;
    const Sink onward = [&](const HistoryEntry &row) { return going = sink(row); };
    for (const auto &[partKey, part] : std::as_const(parts)) {
        QList<ParamValue> params = keyParams(partKey);
        params.append({ QStringLiteral("P_PRIMERA"), FieldType::Integer, part.first });
        params.append({ QStringLiteral("P_ULTIMA"), FieldType::Integer, part.last });
        readPages(ofKey + QStringLiteral(" AND SEC_HIST >= :P_PRIMERA AND SEC_HIST <= :P_ULTIMA"),
            params, onward, true);
        if (!going)
            return;
    }
}

QList<HistoryEntry> RuleHistory::ofRule(const HistoryKey &key, std::optional<qint64> entry)
{
    return collect([&](const Sink &sink) { readRule(key, entry, sink); });
}

namespace RuleVersions {

namespace {

// The version of a write, with the key it left the rule under.
RuleVersion withKey(RuleVersion version)
{
    version.values.insert(QStringLiteral("COD_EMPR"), QString::number(version.key.company));
    version.values.insert(QStringLiteral("TIP_CONC"), version.key.itemType);
    version.values.insert(QStringLiteral("COD_CONC"), QString::number(version.key.item));
    version.values.insert(QStringLiteral("COD_GAST"), QString::number(version.key.expense));
    return version;
}

} // namespace

Finder::Finder(qint64 sequence)
    : m_sequence(sequence)
{ }

bool Finder::add(const HistoryEntry &entry)
{
    if (m_found)
        return true;
    if (m_last && sameWrite(*m_last, m_fields, entry)) {
        apply(entry);
        return false;
    }
    // The write before is whole.
    if (m_chosen) {
        m_found = withKey(m_building);
        return true;
    }
    m_operation = entry.operation;
    if (startsLife(m_operation))
        m_building.values.clear();
    m_building.key = entry.key;
    m_fields.clear();
    apply(entry);
    return false;
}

void Finder::apply(const HistoryEntry &entry)
{
    m_fields.insert(entry.field);
    // A deletion leaves nothing new: its version is the rule it removed.
    if (!entry.field.isEmpty())
        m_building.values.insert(
            entry.field, m_operation == HistoryTerms::deleted ? entry.oldValue : entry.newValue);
    m_chosen = m_chosen || entry.sequence == m_sequence;
    m_last = entry;
}

RuleVersion Finder::version() const
{
    if (m_found)
        return *m_found;
    return m_chosen ? withKey(m_building) : RuleVersion();
}

RuleVersion after(const QList<HistoryEntry> &ruleHistory, qint64 sequence)
{
    Finder finder(sequence);
    for (const HistoryEntry &entry : ruleHistory)
        if (finder.add(entry))
            break;
    return finder.version();
}

} // namespace RuleVersions
