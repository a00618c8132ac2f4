/*
 * Copies the list source's dataset into two parallel lists, keys and display texts, where the same
 * position means the same row. Each setter and each connected signal of the source rebuilds both
 * lists from scratch and then emits changed, so there is no partial update to keep consistent.
 */
#include "LookupItems.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "TDataSource.h"

LookupItems::LookupItems(QObject *parent)
    : QObject(parent)
{ }

TDataSource *LookupItems::listSource() const
{
    return m_source;
}

void LookupItems::setListSource(TDataSource *source)
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        // A reload started by a signal has no caller to handle an error, so it runs under guard;
        // one started by a setter lets the error reach the caller.
        const auto reloadGuarded = [this] { guard([this] { reload(); }); };
        m_connections = {
            connect(source, &TDataSource::layoutChanged, this, reloadGuarded),
            connect(source, &TDataSource::dataSetChanged, this, reloadGuarded),
            connect(source, &TDataSource::dataChanged, this, reloadGuarded),
        };
    }
    reload();
}

QString LookupItems::keyField() const
{
    return m_keyField;
}

void LookupItems::setKeyField(const QString &fieldName)
{
    m_keyField = fieldName;
    reload();
}

QString LookupItems::listField() const
{
    return m_listField;
}

void LookupItems::setListField(const QString &fieldName)
{
    m_listField = fieldName;
    reload();
}

const QVariantList &LookupItems::keys() const
{
    return m_keys;
}

const QStringList &LookupItems::texts() const
{
    return m_texts;
}

int LookupItems::indexOfKey(const QVariant &key) const
{
    if (key.isNull())
        return -1;
    // Keys compare as text: a small-integer field and an integer column hold the same code.
    const QString text = key.toString();
    // When several rows share a key, the first one is returned.
    for (int index = 0; index < m_keys.size(); ++index) {
        if (m_keys.at(index).toString() == text)
            return index;
    }
    return -1;
}

void LookupItems::reload()
{
    // Emptied before any check, so a missing source, a closed dataset or an unknown field leaves
    // no old rows behind.
    m_keys.clear();
    m_texts.clear();
    DataSet *set = m_source ? m_source->activeDataSet() : nullptr;
    if (set && set->isActive()) {
        const Field *key = set->findField(m_keyField);
        // "Name;City" gives "Name"; a single name comes back whole.
        const Field *list = set->findField(m_listField.section(QLatin1Char(';'), 0, 0));
        if (key && list) {
            const int rows = set->recordCount();
            for (int row = 0; row < rows; ++row) {
                // Both lists grow in the same pass, which keeps their positions matched for
                // indexOfKey.
                m_keys << set->valueAt(row, key->index());
                m_texts << set->displayTextAt(row, list->index());
            }
        }
    }
    emit changed();
}
