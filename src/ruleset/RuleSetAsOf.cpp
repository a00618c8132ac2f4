/*
 * Rebuilds one company's rules at a past or future instant by replaying the history rows in
 * sequence. RuleSetAsOf::read first fixes the last row that counts and has the chain checked, then
 * pages through the rows into a Reconstruction, which gathers consecutive rows into writes and
 * applies each to a hash of rules by key. For a future instant the approved changes are laid over
 * that hash. The rules are then sorted and moved out as AsOfRule records, which version() and
 * packet() turn into the forms other code reads. Texts stay null where a field holds nothing, and
 * an empty operation marks a rule without a stamp.
 */
#include "RuleSetAsOf.h"

#include "AsOfTerms.h"
#include "HistoryTerms.h"
#include "ItemType.h"
#include "PendingTerms.h"
#include "RuleColumns.h"

#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <array>

namespace {

// Takes a time either as a native date-time or as text, whichever the provider hands back. Text
// that fits neither format gives an invalid QDateTime, not an error.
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

// Keeps null apart from a value: QVariant::toString can turn a null number into "0", while typed()
// and version() rely on a null text to mean that the field holds nothing.
QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// Sizes Building::values and bounds the bits of Reconstruction::m_fields, a quint32, so the
// history can have at most 32 fields.
constexpr qsizetype fieldCount = HistoryTerms::fields.size();

// The comparison is case-sensitive, which is why rowOf upper-cases the name first. The -1 for an
// unknown name must be tested before it is used as an index or a shift.
int fieldIndex(const QString &column)
{
    for (qsizetype i = 0; i < fieldCount; ++i)
        if (HistoryTerms::fields[i].column == column)
            return int(i);
    return -1;
}

// Where the key's fields stand among HistoryTerms::fields.
constexpr int companyField = 0;
constexpr int letterField = 1;
constexpr int itemField = 2;
constexpr int expenseField = 3;

// Identifies a rule within one company; the company is left out because a reconstruction serves a
// single one.
struct Key {
    QString letter;
    int item = 0;
    int expense = 0;
    friend bool operator==(const Key &, const Key &) = default;
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.letter, key.item, key.expense);
}

// One rule while the history is applied.
struct Building {
    std::array<QString, fieldCount> values; // null where the field holds none
    QVariant time; // of the last write, as read
    QString user;
    QString operation; // the stamp's: "A" or "M"; empty for the initial state
};

// One row as the reconstruction reads it.
struct Row {
    qint64 sequence = 0;
    QVariant time;
    QString user;
    QString role;
    QString operation;
    Key key;
    // Stays -1 when the row names no known field; such a row still belongs to its write but sets
    // no value.
    int field = -1;
    QString oldValue;
    QString newValue;
};

// The cell positions follow the select list in RuleSetAsOf::read; a column added or moved there
// must be moved here too.
Row rowOf(const PacketRow &cells)
{
    Row row;
    row.sequence = cells.at(0).toLongLong();
    row.time = cells.at(1);
    row.user = textOf(cells.at(2));
    row.role = textOf(cells.at(3));
    row.operation = textOf(cells.at(4));
    row.key = { textOf(cells.at(5)), cells.at(6).toInt(), cells.at(7).toInt() };
    row.field = fieldIndex(textOf(cells.at(8)).toUpper());
    row.oldValue = textOf(cells.at(9));
    row.newValue = textOf(cells.at(10));
    return row;
}

// The rows of one write come one after the other with the same time, user, operation and key,
// each field once (as RuleHistory groups them).
class Reconstruction {
public:
    explicit Reconstruction(int company)
        : m_company(company)
    { }

    // Rows must arrive in ascending sequence. A row that does not continue the pending write
    // closes it first, so a write is applied only once the next one begins or finish() is called.
    void add(const Row &row)
    {
        if (!m_write.isEmpty()) {
            const Row &last = m_write.constLast();
            // A gap in the sequence, a different stamp or key, or a field already seen starts a
            // new write. The repeated field separates two edits of one rule by the same user at
            // the same time: if rows 10 and 11 both carry the same field, row 11 opens the second
            // write.
            const bool same = row.sequence == last.sequence + 1 && row.operation == last.operation
                && row.time == last.time && row.user == last.user && row.role == last.role
                && row.key == last.key && !(row.field >= 0 && (m_fields & (1u << row.field)));
            if (!same)
                finish();
        }
        m_write.append(row);
        if (row.field >= 0)
            m_fields |= 1u << row.field;
    }

    // Applies the pending write and empties the buffer and the field mask together, since a
    // leftover bit would split the next write too early. Calling it with nothing pending does
    // nothing.
    void finish()
    {
        if (m_write.isEmpty())
            return;
        apply();
        m_write.clear();
        m_fields = 0;
    }

    // Complete only after finish(). The reference is mutable so that approved changes can be
    // applied to it and the rules taken out of it, and it lives no longer than this object.
    QHash<Key, Building> &rules() { return m_rules; }

private:
    void apply()
    {
        const Row &first = m_write.constFirst();
        const QString &operation = first.operation;
        if (operation == HistoryTerms::deleted) {
            m_rules.remove(first.key);
            return;
        }
        // Starts blank, so an insertion or an initial-state write replaces whatever stood under
        // its key, while a modification continues from the earlier rule.
        Building rule;
        if (operation == HistoryTerms::modified) {
            // The rows carry the key after the write; a key field's old value says where the rule
            // stood before it.
            Key before = first.key;
            bool otherCompany = false;
            // Example: a rule moves from item 5 to item 7. Its rows carry key item 7 and the item
            // field has old value 5, so the rule is taken from under 5 and stored again under 7,
            // leaving nothing behind at 5.
            for (const Row &row : std::as_const(m_write)) {
                if (row.oldValue == row.newValue)
                    continue;
                if (row.field == companyField)
                    otherCompany = row.oldValue.toInt() != m_company;
                else if (row.field == letterField)
                    before.letter = row.oldValue;
                else if (row.field == itemField)
                    before.item = row.oldValue.toInt();
                else if (row.field == expenseField)
                    before.expense = row.oldValue.toInt();
            }
            // A rule moved in from another company brings only the fields its move changed.
            if (!otherCompany)
                rule = m_rules.take(before);
        } else if (operation != HistoryTerms::inserted && operation != HistoryTerms::baseline) {
            return; // no write of ours
        }
        // Only the fields the write names are overwritten; the others keep what the earlier rule
        // held, or stay null if there was none.
        for (const Row &row : std::as_const(m_write))
            if (row.field >= 0)
                rule.values[row.field] = row.newValue;
        // The key fields are set from the key itself, because a write need not have a row for each
        // of them.
        rule.values[companyField] = QString::number(m_company);
        rule.values[letterField] = first.key.letter;
        rule.values[itemField] = QString::number(first.key.item);
        rule.values[expenseField] = QString::number(first.key.expense);
        // The empty operation is what read(), version() and packet() test to leave the stamp out.
        if (operation == HistoryTerms::baseline) {
            rule.operation.clear();
            rule.user.clear();
            rule.time = QVariant();
        } else {
            rule.operation = operation;
            rule.user = first.user;
            rule.time = first.time;
        }
        m_rules.insert(first.key, rule);
    }

    int m_company;
    QHash<Key, Building> m_rules;
    QList<Row> m_write;
    quint32 m_fields = 0;
};

// A letter with no item type gets the position after the last tab, so its rules sort behind all
// the known ones.
int tabOf(const QString &letter)
{
    const ItemType *type = ItemTypes::find(letter);
    return type ? ItemTypes::indexOf(*type) : int(ItemTypes::all.size());
}

// Null is tested first because toInt and its like would turn a null text into 0. Text that is not
// a number also converts to 0.
QVariant typed(const QString &text, FieldType type)
{
    if (text.isNull())
        return QVariant();
    switch (type) {
    case FieldType::SmallInt:
        return text.toInt();
    case FieldType::Integer:
        return text.toLongLong();
    case FieldType::Float:
        return text.toDouble();
    case FieldType::DateTime:
        return timeOf(text);
    default:
        return text;
    }
}

// A stored value as the history writes it: the text, a whole tax number in figures.
QString canonical(const QVariant &value)
{
    if (value.isNull())
        return {};
    // A whole double is written without a decimal point or exponent, so 900123456.0 becomes
    // "900123456". Any other is written with 17 significant digits, enough to read the same double
    // back.
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        return number == double(qint64(number)) ? QString::number(qint64(number))
                                                : QString::number(number, 'g', 17);
    }
    // Blanks alone count as no value and come out null, not as an empty text.
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? QString() : text;
}

// The approved changes of `company` (NM_ICIMP_PROP) whose date `instant` reaches, applied to
// `rules` in the order they come into force, each stamped as its proposer's at its date.
void applyApproved(
    DataProvider *provider, int company, const QDateTime &instant, QHash<Key, Building> &rules)
{
    // Date first, then sequence: of two changes to one rule on the same date, the one with the
    // higher sequence is applied last and its values stand.
    const DataPacket due = provider->execute(
        QStringLiteral("SELECT OPE_PROP, TIP_CONC, COD_CONC, COD_GAST, ANT_CONC, ANT_GAST, "
                       "COD_CUEN, COD_CTRP, NIT_BENE, OBS_ERVA, USU_PROP, VIG_PROP FROM "
                       "NM_ICIMP_PROP WHERE COD_EMPR = :P_COD_EMPR AND EST_PROP = :P_EST_PROP AND "
                       "VIG_PROP <= :P_FECHA ORDER BY VIG_PROP, SEC_PROP"),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company },
            { QStringLiteral("P_EST_PROP"), FieldType::String, PendingTerms::approved.toString() },
            { QStringLiteral("P_FECHA"), FieldType::DateTime, instant } });
    for (qsizetype r = 0; r < due.rowCount(); ++r) {
        const PacketRow row = due.row(r);
        const QString operation = textOf(row.at(0));
        const QString letter = textOf(row.at(1)).trimmed();
        const Key key { letter, row.at(2).toInt(), row.at(3).toInt() };
        // A null former item means the change has no earlier rule. Otherwise the former key uses
        // the change's own letter, so a change can move a rule to another item or expense but not
        // to another item type.
        const std::optional<Key> before = row.at(4).isNull()
            ? std::nullopt
            : std::optional(Key { letter, row.at(4).toInt(), row.at(5).toInt() });
        if (operation == u"E") {
            if (before)
                rules.remove(*before);
            continue;
        }
        // Taking the earlier rule out frees its old key and carries over any field the change does
        // not set. If that rule is no longer there, the change builds on a blank one.
        Building building;
        if (before)
            building = rules.take(*before);
        building.values[companyField] = QString::number(company);
        building.values[letterField] = letter;
        building.values[itemField] = QString::number(key.item);
        building.values[expenseField] = QString::number(key.expense);
        // In the order of select columns 6 to 9, which the loop relies on. Each name must be a
        // field of the history, since fieldIndex's -1 is no valid index. A null cell clears the
        // field.
        const char *columns[] = { "COD_CUEN", "COD_CTRP", "NIT_BENE", "OBS_ERVA" };
        for (int i = 0; i < 4; ++i)
            building.values[fieldIndex(QLatin1String(columns[i]))] = canonical(row.at(6 + i));
        building.user = textOf(row.at(10));
        building.time = row.at(11);
        building.operation = operation == u"A" ? QStringLiteral("A") : QStringLiteral("M");
        rules.insert(key, building);
    }
}

} // namespace

RuleVersion AsOfRule::version() const
{
    RuleVersion version;
    version.key = key;
    // Null fields are left out of the map, so a column missing from the version means the field
    // holds nothing.
    for (qsizetype i = 0; i < fieldCount; ++i)
        if (!fields[i].isNull())
            version.values.insert(HistoryTerms::fields[i].column.toString(), fields[i]);
    if (!operation.isEmpty()) {
        version.values.insert(RuleRecord::of(RuleRecord::Column::User).name.toString(), user);
        version.values.insert(RuleRecord::of(RuleRecord::Column::Time).name.toString(),
            time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        version.values.insert(
            RuleRecord::of(RuleRecord::Column::Operation).name.toString(), operation);
    }
    return version;
}

DataPacket RulesAsOf::packet() const
{
    DataPacket packet;
    // Where each column comes from: a field of the history, or the stamp.
    QList<int> sources;
    for (RuleRecord::Column column : RuleColumns::recordColumns) {
        const RuleRecord::ColumnDefinition &definition = RuleRecord::of(column);
        packet.columns << ColumnDescription { definition.name.toString(), definition.type,
            definition.width, definition.required };
        // The stamp's columns are not fields of the history and get -1, which sends them to the
        // stamp branches below.
        sources << fieldIndex(definition.name.toString());
    }
    packet.cells.reserve(rules.size() * packet.columns.size());
    for (const AsOfRule &rule : rules)
        for (qsizetype c = 0; c < packet.columns.size(); ++c) {
            // The packet's columns were added in the order of recordColumns, so one index serves
            // both. Cells lie flat, one rule after another.
            const RuleRecord::Column column = RuleColumns::recordColumns[std::size_t(c)];
            if (sources.at(c) >= 0)
                packet.cells << typed(rule.fields[sources.at(c)], packet.columns.at(c).type);
            else if (rule.operation.isEmpty())
                packet.cells << QVariant();
            else if (column == RuleRecord::Column::User)
                packet.cells << QVariant(rule.user);
            else if (column == RuleRecord::Column::Time)
                packet.cells << QVariant(rule.time);
            else
                packet.cells << QVariant(rule.operation);
        }
    return packet;
}

RuleSetAsOf::RuleSetAsOf(DataProvider *provider)
    : m_provider(provider)
{ }

std::optional<QDateTime> RuleSetAsOf::parseInstant(const QString &text)
{
    // The patterns fix the exact shape and the Qt parsers then check the calendar: "2024-02-30"
    // matches the first one but is no valid date, so it gives nothing.
    static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression second(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    const QString trimmed = text.trimmed();
    if (day.match(trimmed).hasMatch()) {
        const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            return QDateTime(date, QTime(23, 59, 59, 999));
    } else if (second.match(trimmed).hasMatch()) {
        const QDateTime time
            = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // "2024-03-05 10:00:00" becomes 10:00:00.999, which takes in a row written at
        // 10:00:00.500.
        if (time.isValid())
            return time.addMSecs(999);
    }
    return std::nullopt;
}

std::optional<RulesAsOf> RuleSetAsOf::read(
    int company, const QDateTime &instant, const ChainCheck &chain, QString &error)
{
    // Reads the first row of the whole history, whatever its company, so a company without rows of
    // its own gives an empty rule set and not an error.
    const DataPacket first = m_provider->execute(
        QStringLiteral("SELECT FEC_HIST FROM NM_ICIMP_HIST ORDER BY SEC_HIST LIMIT 1"), {});
    if (first.rowCount() == 0) {
        error = AsOfTerms::emptyHistory.toString();
        return std::nullopt;
    }
    const QDateTime firstTime = timeOf(first.row(0).at(0));
    const QList<ParamValue> atInstant {
        { QStringLiteral("P_FECHA"), FieldType::DateTime, instant },
    };
    const DataPacket last = m_provider->execute(
        QStringLiteral("SELECT MAX(SEC_HIST) FROM NM_ICIMP_HIST WHERE FEC_HIST <= :P_FECHA"),
        atInstant);
    // MAX over no rows still returns one row, holding null, so the null test is what detects an
    // instant before the history.
    if (last.rowCount() == 0 || last.row(0).at(0).isNull()) {
        error = AsOfTerms::beforeHistory(instant, firstTime);
        return std::nullopt;
    }
    RulesAsOf result;
    result.company = company;
    result.instant = instant;
    result.lastSequence = last.row(0).at(0).toLongLong();
    // Checked before any rule is built, so a broken chain yields only the message. An empty
    // function skips the check.
    if (chain) {
        if (const std::optional<QString> broken = chain(result.lastSequence)) {
            error = AsOfTerms::chainBroken(instant, *broken);
            return std::nullopt;
        }
    }

    // The upper sequence keeps rows appended while the pages are read out of the result. The date
    // is tested as well, because a row with a lower sequence could carry a later time.
    const QString columns = QStringLiteral(
        "SELECT SEC_HIST, FEC_HIST, USU_HIST, ROL_HIST, OPE_HIST, TIP_CONC, COD_CONC, COD_GAST, "
        "CAM_HIST, VAL_ANTE, VAL_NUEV FROM NM_ICIMP_HIST WHERE COD_EMPR = :P_COD_EMPR AND "
        "SEC_HIST <= :P_ULTIMA AND FEC_HIST <= :P_FECHA");
    const QString order = QStringLiteral(" ORDER BY SEC_HIST LIMIT %1").arg(pageSize);
    // Lives across the pages, so a write whose rows are split between two pages is still put
    // together as one.
    Reconstruction reconstruction(company);
    // Sequence of the last row read; the next page starts after it. Unset for the first page,
    // whose statement has no such condition or parameter.
    std::optional<qint64> after;
    for (;;) {
        QList<ParamValue> params = atInstant;
        params.append({ QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company });
        params.append({ QStringLiteral("P_ULTIMA"), FieldType::Integer, result.lastSequence });
        if (after)
            params.append({ QStringLiteral("P_DESPUES"), FieldType::Integer, *after });
        const DataPacket page = m_provider->execute(
            columns + (after ? QStringLiteral(" AND SEC_HIST > :P_DESPUES") : QString()) + order,
            params);
        for (qsizetype r = 0; r < page.rowCount(); ++r) {
            const Row row = rowOf(page.row(r));
            reconstruction.add(row);
            after = row.sequence;
        }
        // A short page is the last one. When the rows fill their pages exactly, one more statement
        // returns none: 10000 rows take three statements.
        if (page.rowCount() < pageSize)
            break;
    }
    // The last write has no following row to close it, and it must be in place before approved
    // changes are laid over the rules.
    reconstruction.finish();
    // An instant still to come: the approved changes whose date it reaches are in force by
    // then, as the first open on their date or the timer puts them.
    if (instant > QDateTime::currentDateTime())
        applyApproved(m_provider, company, instant, reconstruction.rules());

    QHash<Key, Building> &rules = reconstruction.rules();
    // A copy of the keys, since the loop below removes entries from the hash as it goes.
    QList<Key> keys = rules.keys();
    // The hash has no stable order; comparing the whole key gives the same listing on every run.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        const int tabA = tabOf(a.letter);
        const int tabB = tabOf(b.letter);
        if (tabA != tabB)
            return tabA < tabB;
        if (a.letter != b.letter)
            return a.letter < b.letter;
        if (a.item != b.item)
            return a.item < b.item;
        return a.expense < b.expense;
    });
    result.rules.reserve(keys.size());
    for (const Key &key : std::as_const(keys)) {
        // Taken out as it is handed on, so that the rules are not held twice.
        Building building = rules.take(key);
        AsOfRule rule;
        rule.key = { company, key.letter, key.item, key.expense };
        rule.fields = std::move(building.values);
        if (!building.operation.isEmpty()) {
            // The user is cut to the width of the rule table's column, so the stamp fits the
            // column packet() describes.
            rule.user = building.user.left(RuleRecord::width(RuleRecord::Column::User));
            rule.time = timeOf(building.time);
            rule.operation = building.operation;
        }
        result.rules << std::move(rule);
    }
    return result;
}
