#include "MasterAnswerCache.h"

#include "ChangeWatcher.h"
#include "Database.h"

#include <QDataStream>
#include <QIODevice>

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

} // namespace

MasterAnswerCache::MasterAnswerCache(Database &database)
    : m_database(database)
{ }

MasterAnswerCache::~MasterAnswerCache() = default;

void MasterAnswerCache::keep(const QString &statement)
{
    m_keptTexts.insert(statement.simplified(), true);
    m_decided.clear();
}

bool MasterAnswerCache::isKept(const QString &text)
{
    auto found = m_decided.constFind(text);
    if (found == m_decided.constEnd())
        found = m_decided.insert(text, m_keptTexts.contains(text.simplified()));
    return found.value();
}

DataPacket MasterAnswerCache::answer(
    const QString &text, const QList<ParamValue> &params, const std::function<DataPacket()> &read)
{
    if (!isKept(text))
        return read();
    if (!m_watcher)
        m_watcher = m_database.dialect().changeWatcher(m_database);
    const ChangeWatcher::Verdict verdict = m_watcher->check();
    if (verdict != ChangeWatcher::Verdict::Unchanged)
        m_answers.clear();
    const QByteArray key = keyOf(text, params);
    if (verdict == ChangeWatcher::Verdict::Unchanged) {
        const auto found = m_answers.constFind(key);
        if (found != m_answers.constEnd())
            return found.value();
    }
    DataPacket packet = read();
    if (verdict != ChangeWatcher::Verdict::Unsure) {
        if (m_answers.size() >= maximumAnswers)
            m_answers.clear();
        m_answers.insert(key, packet);
    }
    return packet;
}
