#pragma once

#include "PreparedStatement.h"

#include <QArrayData>
#include <QHash>

struct sqlite3;
struct sqlite3_stmt;

// A statement run through SQLite's own interface on the connection Qt opened: text travels as
// UTF-8 and nothing is described again at every run, which keeps a lookup by key close to what
// SQLite itself costs.
class SqliteStatement : public PreparedStatement {
public:
    SqliteStatement(sqlite3 *connection, SqlStatement statement); // raises SqlError
    ~SqliteStatement() override;

    void run(const QVariantList &values) override;
    bool returnsRows() const override;
    QList<ReportedColumn> reportedColumns() override;
    bool next() override;
    QVariant value(int column) const override;
    QVariant typedValue(int column, FieldType type, const SqlDialect &dialect) const override;
    void readRow(QVariant *cells, const FieldType *types, qsizetype count,
        const SqlDialect &dialect) const override;
    int rowsAffected() const override;
    void finish() override;

private:
    [[noreturn]] void fail();
    void step();
    // The common cases read straight into `cell` (null on entry); false leaves it to the dialect.
    bool readDirect(int column, FieldType type, QVariant &cell) const;
    QString text(const char *utf8, int bytes) const;
    void releaseTextBlock() const;

    sqlite3 *m_connection = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    bool m_rowPending = false; // the run's first step found a row not yet read
    bool m_onRow = false;
    int m_changes = 0;
    // The texts of a run share blocks: one allocation for many values instead of one each. A
    // value keeps its block alive; changing it copies it out first, as with any shared text.
    mutable QTypedArrayData<char16_t> *m_textBlock = nullptr;
    mutable char16_t *m_textFree = nullptr;
    mutable qsizetype m_textLeft = 0;
    mutable int m_runTexts = 0; // texts read since the run began
    mutable qsizetype m_runTextUnits = 0; // units of them that went into blocks
    // The time stamps a run read, by their stored text: rules written together carry the same
    // one, and making a local time from its text asks the C library for the zone, which checks
    // the zone's file each time. Forgotten at the next run.
    mutable QHash<QByteArray, QVariant> m_runTimes;
};
