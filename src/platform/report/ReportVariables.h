#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A report's variables, grouped in categories. As in the stored list they come from, an entry
// whose name starts with a blank is a category and the variables after it belong to it.
// Names compare exactly, letter case included.
class ReportVariables {
public:
    void addCategory(const QString &name); // a leading blank is added when missing
    // Adds a variable to the last category (or to none); a null value means "no value": the
    // report's value handler is asked for it.
    void addVariable(const QString &name, const QVariant &value = {});

    bool contains(const QString &name) const;
    QVariant value(const QString &name) const; // null when undeclared or without a value
    void setValue(const QString &name, const QVariant &value); // raises Exception if undeclared

    QStringList categories() const; // with their leading blank
    QStringList variables(const QString &category) const; // empty category: those outside any
    QString categoryOf(const QString &name) const;

private:
    struct Entry {
        QString name;
        QVariant value;
    };
    const Entry *find(const QString &name) const;

    QList<Entry> m_entries;
};
