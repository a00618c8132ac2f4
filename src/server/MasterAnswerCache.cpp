#include "MasterAnswerCache.h"

#include "ChangeWatcher.h"
#include "Database.h"
#include "Exceptions.h"
#include "Schema.h"

#include <QDataStream>
#include <QIODevice>
#include <QVarLengthArray>

#include <cstring>

namespace {

// Enough for every master row of a few companies; beyond it the answers start again.
constexpr qsizetype maximumAnswers = 200000;

// The statement and its values, each with its name, declared type and the type it came in:
// 10 as a number and '10' as text are different questions.
QByteArray keyOf(const QString &text, const QList<ParamValue> &params)
{
    QByteArray key;
    QDataStream stream(&key, QIODevice::WriteOnly);
    stream << text;
    for (const ParamValue &param : params)
        stream << param.name.toUpper() << int(param.type) << param.value;
    return key;
}

// How a key's column is compared with its parameter by `=`. Only the pairs both engines compare
// alike: integer columns with integer parameters by value, text columns (their default
// collation) with text parameters exactly, blanks and case included.
enum class Comparison { Number, Text, ByTheDatabase };

// A letter, digit or underscore of ASCII: what joins a name to the text beside it.
bool isWordUnit(QChar unit)
{
    return unit.unicode() < 0x80 && (unit.isLetterOrNumber() || unit == u'_');
}

// Whether `text` holds `word` as a whole word, in any case. A plain scan: a regular expression
// per master, compiled at the screen's first statements, cost the start more than the search.
bool namesWord(const QString &text, const QString &word)
{
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !isWordUnit(text.at(at - 1)))
            && (end == text.size() || !isWordUnit(text.at(end))))
            return true;
    }
    return false;
}

bool isWholeNumber(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer;
}

Comparison comparisonOf(FieldType column, FieldType parameter)
{
    if (isWholeNumber(column) && isWholeNumber(parameter))
        return Comparison::Number;
    if (column == FieldType::String && parameter == FieldType::String)
        return Comparison::Text;
    return Comparison::ByTheDatabase;
}

void appendBytes(QByteArray &key, const void *data, qsizetype size)
{
    // Keys are made again and again in the same room: it grows once and is reused.
    const qsizetype at = key.size();
    key.resize(at + size);
    std::memcpy(key.data() + at, data, std::size_t(size));
}

// Adds `value`, a stored cell or a bound parameter, to `key` as the comparison sees it; false
// when the value is not of the type the comparison is exact for (text another tool stored in
// a number column, say).
// Written by hand, not through a stream: it is made once per lookup and once per master row.
bool addComparable(QByteArray &key, Comparison comparison, const QVariant &value)
{
    const int type = value.typeId();
    switch (comparison) {
    case Comparison::Number: {
        if (type != QMetaType::Int && type != QMetaType::LongLong)
            return false;
        const qint64 number = value.toLongLong();
        appendBytes(key, "n", 1);
        appendBytes(key, &number, sizeof number);
        return true;
    }
    case Comparison::Text: {
        if (type != QMetaType::QString)
            return false;
        const QString &text = *static_cast<const QString *>(value.constData());
        const qsizetype length = text.size();
        appendBytes(key, "t", 1);
        appendBytes(key, &length, sizeof length);
        appendBytes(key, text.constData(), length * qsizetype(sizeof(QChar)));
        return true;
    }
    case Comparison::ByTheDatabase:
        break;
    }
    return false;
}

// Whether a stored cell equals a bound value that addComparable() took for `comparison`.
bool sameComparable(const QVariant &cell, Comparison comparison, const QVariant &bound)
{
    const int type = cell.typeId();
    switch (comparison) {
    case Comparison::Number:
        return (type == QMetaType::Int || type == QMetaType::LongLong)
            && cell.toLongLong() == bound.toLongLong();
    case Comparison::Text:
        return type == QMetaType::QString
            && *static_cast<const QString *>(cell.constData())
            == *static_cast<const QString *>(bound.constData());
    case Comparison::ByTheDatabase:
        break;
    }
    return false;
}

// A key's fingerprint: the hash of its comparable form, the same in every run.
std::size_t fingerprintOf(const QByteArray &key)
{
    return qHashBits(key.constData(), std::size_t(key.size()), 0);
}

const ParamValue *parameterNamed(const QList<ParamValue> &params, const QString &name)
{
    // Mostly spelt as the statement spells it: that is asked first, as it costs least.
    for (const ParamValue &param : params)
        if (param.name == name)
            return &param;
    for (const ParamValue &param : params)
        if (param.name.compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    return nullptr;
}

bool sameParameter(const ParamValue &left, const ParamValue &right)
{
    return left.type == right.type && left.value.typeId() == right.value.typeId()
        && left.value == right.value;
}

} // namespace

// Every row of one company's master as read, found by its key columns.
struct MasterAnswerCache::Master {
    DataPacket rows;
    QList<qsizetype> keyColumns; // for each of the prefetch's keys, its column in `rows`
    unsigned masters = 0; // those its statement names
    // The first and last row of each key's fingerprint, and after each row the next of its
    // fingerprint (-1: none): the rows of a key in the order read, without a list for each key
    // and without a copy of each key. Keys of one fingerprint are told apart by their cells.
    QHash<std::size_t, std::pair<qsizetype, qsizetype>> byFingerprint;
    QList<qsizetype> nextOfKey;
    bool comparable = true; // false: every key of this master goes to the database
};

MasterAnswerCache::MasterAnswerCache(Database &database)
    : m_database(database)
{
    for (const QString &master : Schema::watchedMasters())
        m_watchedMasters << master.toUpper();
    m_everyMaster = (1u << m_watchedMasters.size()) - 1;
}

MasterAnswerCache::~MasterAnswerCache() = default;

void MasterAnswerCache::keep(const QString &statement)
{
    m_keptTexts.insert(statement.simplified(), true);
    m_decided.clear();
}

void MasterAnswerCache::prefetch(const QString &keyStatement, const QString &masterStatement,
    const QString &companyParameter, const QList<KeyColumn> &keys)
{
    keep(keyStatement);
    m_prefetches.insert(keyStatement.simplified(),
        Prefetch {
            masterStatement, mastersNamedIn(masterStatement), companyParameter, keys, {}, {} });
}

unsigned MasterAnswerCache::mastersNamedIn(const QString &text) const
{
    unsigned masters = 0;
    for (qsizetype i = 0; i < m_watchedMasters.size(); ++i)
        if (namesWord(text, m_watchedMasters.at(i)))
            masters |= 1u << i;
    // A statement that names none as written here (quoted, in another schema's spelling) may
    // read any of them.
    return masters ? masters : m_everyMaster;
}

unsigned MasterAnswerCache::mastersOf(const QStringList &names) const
{
    unsigned masters = 0;
    for (const QString &name : names) {
        const qsizetype index = m_watchedMasters.indexOf(name.toUpper());
        if (index < 0)
            return m_everyMaster;
        masters |= 1u << index;
    }
    return masters ? masters : m_everyMaster;
}

const MasterAnswerCache::Decision &MasterAnswerCache::decide(const QString &text)
{
    auto found = m_decided.constFind(text);
    if (found == m_decided.constEnd()) {
        const QString simplified = text.simplified();
        Decision decision;
        decision.kept = m_keptTexts.contains(simplified);
        if (decision.kept)
            decision.masters = mastersNamedIn(simplified);
        const auto prefetch = m_prefetches.find(simplified);
        if (prefetch != m_prefetches.end())
            decision.prefetch = &prefetch.value();
        found = m_decided.insert(text, decision);
    }
    return found.value();
}

void MasterAnswerCache::forget(unsigned masters)
{
    if ((masters & m_everyMaster) == m_everyMaster) {
        m_answers.clear();
        m_masters.clear();
        m_masterRows = 0;
        for (Prefetch &prefetch : m_prefetches)
            prefetch.lastMaster.reset();
        return;
    }
    m_answers.removeIf([masters](const auto &kept) { return kept.value().masters & masters; });
    m_masters.removeIf([masters](const auto &kept) { return kept.value()->masters & masters; });
    m_masterRows = 0;
    for (const std::shared_ptr<const Master> &master : std::as_const(m_masters))
        m_masterRows += master->rows.rowCount();
    for (Prefetch &prefetch : m_prefetches)
        if (prefetch.masters & masters)
            prefetch.lastMaster.reset();
}

const MasterAnswerCache::Master *MasterAnswerCache::masterOf(
    Prefetch &prefetch, const ParamValue &company, const Reader &read)
{
    const QList<ParamValue> companyOnly { company };
    const QByteArray masterKey = keyOf(prefetch.masterStatement, companyOnly);
    std::shared_ptr<const Master> master = m_masters.value(masterKey);
    if (!master) {
        auto made = std::make_shared<Master>();
        made->masters = prefetch.masters;
        made->rows = read(prefetch.masterStatement, companyOnly);
        for (const KeyColumn &key : prefetch.keys) {
            qsizetype column = 0;
            while (column < made->rows.columns.size()
                && made->rows.columns.at(column).name.compare(key.column, Qt::CaseInsensitive))
                ++column;
            made->keyColumns << column;
            if (column == made->rows.columns.size())
                made->comparable = false;
        }
        made->nextOfKey.fill(-1, made->rows.rowCount());
        made->byFingerprint.reserve(made->rows.rowCount());
        QByteArray &rowKey = m_key;
        for (qsizetype row = 0; made->comparable && row < made->rows.rowCount(); ++row) {
            rowKey.resize(0);
            bool isNull = false;
            for (const qsizetype column : std::as_const(made->keyColumns)) {
                const QVariant &cell = made->rows.row(row).at(column);
                const FieldType type = made->rows.columns.at(column).type;
                // A null is equal to nothing: its row is never a key's answer.
                isNull = isNull || cell.isNull();
                if (!cell.isNull() && !addComparable(rowKey, comparisonOf(type, type), cell))
                    made->comparable = false;
            }
            if (isNull)
                continue;
            const std::size_t fingerprint = fingerprintOf(rowKey);
            const auto ends = made->byFingerprint.find(fingerprint);
            if (ends == made->byFingerprint.end()) {
                made->byFingerprint.insert(fingerprint, { row, row });
                continue;
            }
            made->nextOfKey[ends->second] = row;
            ends->second = row;
        }
        const qsizetype rows = made->rows.rowCount();
        if (rows > maximumAnswers) {
            // Too big to keep: its keys are read one by one.
            made->rows = DataPacket();
            made->byFingerprint.clear();
            made->nextOfKey.clear();
            made->comparable = false;
        } else if (size() + rows > maximumAnswers) {
            forget(m_everyMaster);
        }
        m_masterRows += made->rows.rowCount();
        m_masters.insert(masterKey, made);
        master = made;
    }
    prefetch.lastCompany = company;
    prefetch.lastMaster = master;
    return master.get();
}

std::optional<DataPacket> MasterAnswerCache::fromMaster(
    Prefetch &prefetch, const QList<ParamValue> &params, const Reader &read)
{
    const ParamValue *company = parameterNamed(params, prefetch.companyParameter);
    if (!company)
        return std::nullopt;
    // The last one found for this statement is asked first.
    const bool sameAsLast = prefetch.lastMaster && sameParameter(prefetch.lastCompany, *company);
    const Master *master = sameAsLast ? prefetch.lastMaster.get() : nullptr;
    if (!master)
        master = masterOf(prefetch, *company, read);
    if (!master->comparable)
        return std::nullopt;

    // Each key as the database is given it, so compared with what it would compare.
    QByteArray &key = m_key;
    key.resize(0);
    bool isNull = false;
    QVarLengthArray<std::pair<Comparison, QVariant>, 4> bounds;
    for (qsizetype i = 0; i < prefetch.keys.size(); ++i) {
        const ParamValue *param = parameterNamed(params, prefetch.keys.at(i).parameter);
        if (!param)
            return std::nullopt;
        QVariant bound;
        try {
            bound = m_database.dialect().toDatabase(param->value, param->type, param->name);
        } catch (const Exception &) {
            return std::nullopt; // the database tells it
        }
        const FieldType columnType = master->rows.columns.at(master->keyColumns.at(i)).type;
        const Comparison comparison = comparisonOf(columnType, param->type);
        if (comparison == Comparison::ByTheDatabase)
            return std::nullopt;
        isNull = isNull || bound.isNull();
        if (!bound.isNull() && !addComparable(key, comparison, bound))
            return std::nullopt;
        bounds.append({ comparison, bound });
    }

    DataPacket packet;
    packet.columns = master->rows.columns;
    if (isNull)
        return packet;
    const auto found = master->byFingerprint.constFind(fingerprintOf(key));
    if (found == master->byFingerprint.constEnd())
        return packet;
    const auto isTheKey = [&](qsizetype row) {
        const PacketRow cells = master->rows.row(row);
        for (qsizetype i = 0; i < bounds.size(); ++i)
            if (!sameComparable(
                    cells.at(master->keyColumns.at(i)), bounds.at(i).first, bounds.at(i).second))
                return false;
        return true;
    };
    packet.cells.reserve(packet.columns.size()); // most keys have one row
    for (qsizetype row = found->first; row >= 0; row = master->nextOfKey.at(row))
        if (isTheKey(row))
            for (const QVariant &cell : master->rows.row(row))
                packet.cells.append(cell);
    return packet;
}

DataPacket MasterAnswerCache::answer(
    const QString &text, const QList<ParamValue> &params, const Reader &read)
{
    const Decision decision = decide(text);
    if (!decision.kept)
        return read(text, params);
    if (!m_watcher)
        m_watcher = m_database.dialect().changeWatcher(m_database);
    const ChangeWatcher::Changes changes = m_watcher->check();
    const ChangeWatcher::Verdict verdict = changes.verdict;
    if (verdict == ChangeWatcher::Verdict::Unsure)
        forget(m_everyMaster);
    else if (verdict == ChangeWatcher::Verdict::Changed)
        forget(mastersOf(changes.masters));
    // A master read while the watcher cannot vouch for it would be kept unwatched. Its answer
    // is asked first: the kept answers of its statement are only of keys it leaves to the
    // database. What is kept now stands, the masters that changed dropped above.
    if (verdict == ChangeWatcher::Verdict::Unsure)
        return read(text, params);
    if (decision.prefetch)
        if (std::optional<DataPacket> packet = fromMaster(*decision.prefetch, params, read))
            return *std::move(packet);
    const QByteArray key = keyOf(text, params);
    const auto found = m_answers.constFind(key);
    if (found != m_answers.constEnd())
        return found.value().packet;
    DataPacket packet = read(text, params);
    if (size() >= maximumAnswers)
        forget(m_everyMaster);
    m_answers.insert(key, Kept { packet, decision.masters });
    return packet;
}
