#pragma once

#include "DataProvider.h"
#include "Exceptions.h"
#include "SqlStatement.h"

#include <QList>
#include <QVariant>

// A failed statement, with what kind of failure the engine reported.
class SqlError : public EDatabaseError {
public:
    // Busy: another connection holds the write lock and the engine stopped waiting for it.
    enum class Kind { Other, UniqueViolation, ConnectionLost, Busy };
    SqlError(QString message, Kind kind, QString guardCode = {})
        : EDatabaseError(std::move(message))
        , m_kind(kind)
        , m_guardCode(std::move(guardCode))
    { }
    Kind kind() const { return m_kind; }
    // The code of the write guard that refused the row (GuardRefusal::code); empty for any other
    // failure.
    const QString &guardCode() const { return m_guardCode; }

private:
    Kind m_kind;
    QString m_guardCode;
};

// A column as the engine reports it, before the schema is consulted.
struct ReportedColumn {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters; 0 when the engine does not say
    bool untyped = false; // no declared type, nor a row to read one from
};

// A statement prepared once on a connection and run again and again. Runs bind values in the
// order of the statement's markers; a run leaves the statement positioned before its first row.
// Errors raise SqlError carrying the engine's own message.
class PreparedStatement {
public:
    explicit PreparedStatement(SqlStatement statement)
        : m_statement(std::move(statement))
    { }
    virtual ~PreparedStatement() = default;
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    const SqlStatement &statement() const { return m_statement; }

    virtual void run(const QVariantList &values) = 0;
    virtual bool returnsRows() const = 0;
    virtual QList<ReportedColumn> reportedColumns() = 0;
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0; // null for SQL NULL
    // The value as the dialect hands it to a packet for a column of `type`. An engine may read
    // the common cases straight into their final form (one conversion, not two).
    virtual QVariant typedValue(int column, FieldType type, const SqlDialect &dialect) const;
    // The current row's first `count` columns into `cells`, which are null on entry, column i
    // as typedValue() reads it for `types[i]`. One call per row rather than one per cell.
    virtual void readRow(
        QVariant *cells, const FieldType *types, qsizetype count, const SqlDialect &dialect) const;
    virtual int rowsAffected() const = 0;
    // Ends the run: the engine lets go of what the run holds (a read transaction included).
    virtual void finish() = 0;

    // Kept with the statement by whoever runs it: what its first run taught about its result.
    bool described = false;
    QList<ColumnDescription> columns;
    QList<bool> widthFromValues; // per column: a text the schema does not size
    quint64 lastUse = 0;
    qsizetype lastRowCount = 0; // rows of the last run: room reserved for the next

private:
    SqlStatement m_statement;
};
