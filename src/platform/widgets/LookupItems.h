#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

class TDataSource;

// The rows a lookup control offers: for every row of the list source's dataset, the value of
// KeyField (what is written to the bound field) and the text of ListField (what the user
// sees; the first name when several are given separated by ';').
class LookupItems : public QObject {
    Q_OBJECT
public:
    explicit LookupItems(QObject *parent = nullptr);

    TDataSource *listSource() const;
    void setListSource(TDataSource *source);
    QString keyField() const;
    void setKeyField(const QString &fieldName);
    QString listField() const;
    void setListField(const QString &fieldName);

    const QVariantList &keys() const;
    const QStringList &texts() const;
    int indexOfKey(const QVariant &key) const; // -1 when no row has it, or the key is null

signals:
    void changed(); // keys and texts were read again

private:
    void reload();

    QPointer<TDataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QString m_keyField;
    QString m_listField;
    QVariantList m_keys;
    QStringList m_texts;
};
