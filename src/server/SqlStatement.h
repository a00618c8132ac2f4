#pragma once

#include <QString>
#include <QStringList>

class SqlDialect;

// A statement with named parameters (:NAME) rewritten for positional binding. Markers inside
// quoted text, quoted names and comments are left alone, and so is PostgreSQL's :: cast.
class SqlStatement {
public:
    SqlStatement(const QString &text, const SqlDialect &dialect);

    const QString &text() const { return m_text; } // as received
    const QString &prepared() const { return m_prepared; } // with the dialect's markers
    // Distinct parameter names in order of first appearance, as spelled there; marker n of the
    // prepared text binds parameterNames()[n - 1]. A name repeated uses the same marker.
    const QStringList &parameterNames() const { return m_parameterNames; }

private:
    QString m_text;
    QString m_prepared;
    QStringList m_parameterNames;
};
