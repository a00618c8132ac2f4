#pragma once

#include "PreparedStatement.h"

#include <QSqlQuery>

class SqlDialect;

// A statement run through Qt's driver for the engine (forward only, prepared once).
class QtSqlStatement : public PreparedStatement {
public:
    QtSqlStatement(const QSqlDatabase &connection, SqlStatement statement,
        const SqlDialect &dialect); // raises SqlError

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
    QSqlQuery m_query;
};
