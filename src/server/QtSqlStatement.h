#pragma once

#include "PreparedStatement.h"

#include <QSqlQuery>

class SqlDialect;

// A statement run through Qt's driver for the engine (forward only): prepared once, or, for a
// statement without parameters, sent as it is at each run (one trip, where preparing is another).
class QtSqlStatement : public PreparedStatement {
public:
    enum class Mode { Prepared, Direct };
    QtSqlStatement(const QSqlDatabase &connection, SqlStatement statement,
        const SqlDialect &dialect, Mode mode = Mode::Prepared); // raises SqlError

    void run(const QVariantList &values) override;
    bool returnsRows() const override;
    QList<ReportedColumn> reportedColumns() override;
    bool next() override;
    QVariant value(int column) const override;
    int rowsAffected() const override;
    void finish() override;

private:
    [[noreturn]] void fail() const;

    const SqlDialect &m_dialect;
    Mode m_mode;
    QSqlQuery m_query;
};
