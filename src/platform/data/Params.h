#pragma once

#include "DataProvider.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// A typed parameter of a dataset's statement, bound by the provider, never spliced into SQL.
class Param {
public:
    Param(QString name, FieldType type, QVariant value = {});
    const QString &name() const { return m_name; }
    FieldType dataType() const { return m_type; }
    void setDataType(FieldType type) { m_type = type; }
    const QVariant &value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    void setAsSmallInt(int value); // raises EConvertError outside -32768..32767
    void setAsInteger(int value);
    void setAsString(const QString &value);
    bool isNull() const { return m_value.isNull(); }
    ParamValue toParamValue() const;

private:
    QString m_name;
    FieldType m_type;
    QVariant m_value;
};

// Ordered parameters; names compare without regard to case.
class Params {
public:
    // The distinct :NAME markers of a statement, in order of first appearance, outside quoted
    // text ('...', "...") and comments; "::" (a type cast) is no marker.
    static QStringList markerNames(const QString &commandText);
    // Makes the list exactly `names`, in that order, keeping the type and value of a parameter
    // already declared under the same name (the very Param object: references stay valid).
    void assignNames(const QStringList &names);

    Param &add(const QString &name, FieldType type, const QVariant &value = {});
    Param *find(const QString &name);
    Param &byName(const QString &name); // raises EDatabaseError when missing
    Param &at(int index);
    int count() const;
    void clear();
    QList<ParamValue> values() const;

private:
    std::vector<std::unique_ptr<Param>> m_params;
};
