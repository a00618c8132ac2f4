#pragma once

#include "ConnectionSettings.h"
#include "DataProvider.h"
#include "PreparedStatement.h"
#include "SqlDialect.h"
#include "WriteLockWait.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <optional>

// What a new database receives besides the schema.
enum class InitialData { Demo, None };

// One open connection to the module's database, with the dialect of its engine and the
// prepared statements it has run. A SQLite file that does not exist is created (readable only by
// its owner) with the schema and the initial data; a PostgreSQL database gets the tables it
// lacks. Either receives the columns, write guards and history it lacks, or whose functions are
// of an earlier version. Used from one thread.
class Database {
public:
    // Raises EDatabaseError naming the file, or the server and database, when the database
    // cannot be opened or reached, when a file is not a database of the module (the file is
    // then left as it was), or when the database lacks tables or guards that the role may not
    // create (nothing is created; the message says who can bring it up to date).
    static std::unique_ptr<Database> open(
        const ConnectionSettings &settings, InitialData initialData = InitialData::Demo);
    ~Database();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const SqlDialect &dialect() const { return m_dialect; }
    // The schema the module's tables live in (SqlDialect::schemaStatement()), as found when the
    // database was opened; empty where the engine has none.
    const QString &schema() const { return m_schema; }
    QSqlDatabase connection() const;
    QString description() const; // "el archivo ..." / "la base de datos ... en ..."

    // The prepared statement for `text`, prepared on first use and kept (the least recently
    // used ones are dropped beyond a few hundred). Raises SqlError quoting the text when it does
    // not prepare.
    std::shared_ptr<PreparedStatement> prepare(const QString &text);

    // Binds `params` by name to the statement's markers and runs it. Raises EDatabaseError
    // naming a missing parameter, or SqlError quoting the statement and the engine's message.
    void execute(PreparedStatement &statement, const QList<ParamValue> &params);

    // Runs a statement without parameters (schema, transactions). Raises EDatabaseError.
    void run(const QString &text);

    // Whether insertRows() can send many rows in one statement on this engine.
    bool insertsRowsAtOnce() const;
    // Inserts `rows`, each with a value for each of `columns` in their order (converted as
    // execute() converts a parameter of the column's type), into `table` with one statement
    // (SqlDialect::insertRowsStatement()). False, with nothing sent, where the engine takes rows
    // one by one or a value has no form to travel in (a byte string, an infinity). Raises as
    // execute() does.
    struct RowColumn {
        QString name;
        FieldType type;
    };
    bool insertRows(
        const QString &table, const QList<RowColumn> &columns, const QList<QVariantList> &rows);

    // Begins a write transaction. While another connection holds the write lock it waits: as
    // `wait` says where one is set (each attempt then waits only briefly, so that the screen
    // stays alive), else as long as the engine does; then raises EDatabaseError saying that
    // another program is writing (WriteLockTerms).
    void beginWriting();
    // The wait of every later beginWriting(); null: the engine's own.
    void setWriteLockWait(std::shared_ptr<WriteLockWait> wait);

    // Columns of `table` as the engine reports them (upper case); empty when it has no such table.
    // Raises EDatabaseError when the connection to the server is lost.
    QStringList columnsOf(const QString &table);

    // Called at the start of each request: a connection to the server that was lost is opened
    // again, without the statements prepared on it and the columns read through it. Raises
    // EDatabaseError naming the server when it still cannot be reached.
    void reopenIfLost();

    // Raises EDatabaseError saying that the connection to the server was lost, when it was or
    // when `kind`, what a statement just failed with, says so.
    void raiseIfLost(SqlError::Kind kind = SqlError::Kind::Other) const;

    // Raises EDatabaseError naming the file when the database's file no longer stands at its
    // path (moved, renamed or deleted while open): what would be written there would not be found.
    void requireFileInPlace() const;

    // The module's user code that every writing transaction hands to the database session, for
    // the rules' history to record; `source` is asked at each transaction (the application
    // server's follows the login). Empty, or none set: the history records the writer as
    // unknown (the role on PostgreSQL, "?" on SQLite).
    void setUserCode(const QString &code);
    void setUserCodeSource(std::function<QString()> source);
    QString userCode() const;

    // Where the writes of each transaction come from, for the history beside the user: the
    // current WriteOrigin of the thread, else this database's default (the application server
    // of a screen's connection says WriteOrigin::screen). Empty: the history records the write
    // as another program's.
    void setDefaultWriteOrigin(QStringView origin) { m_defaultOrigin = origin.toString(); }
    QString writeOrigin() const;
    // The date from which the writes of rules that follow take effect ("vigente desde"): a
    // later one than today makes them proposals that wait for it (PendingChanges). None: at once.
    void setEffectiveFrom(const std::optional<QDate> &date) { m_effectiveFrom = date; }
    const std::optional<QDate> &effectiveFrom() const { return m_effectiveFrom; }
    // How many proposals the writes of rules through this connection have become so far.
    quint64 proposalsWritten() const { return m_proposalsWritten; }
    void noteProposal() { ++m_proposalsWritten; }

    [[noreturn]] void fail(const QString &what, const QSqlError &error) const;

    // Takes note that the connection to the server was lost, as learnt outside a statement: the
    // next request opens it again.
    void noteLost() { m_lost = true; }
    // Which session of the connection is open: a new number each time it is opened again.
    quint64 session() const { return m_session; }
    // The statements sent to the database so far (run by execute() or run()).
    quint64 statementsRun() const { return m_statementsRun; }

private:
    Database(const SqlDialect &dialect, QString connectionName, QString description);
    void createMissingTables(InitialData initialData);
    bool schemaIsCurrent(); // with one statement
    bool ask(const QString &text); // whether the statement gives a row; false when it fails
    void applyDueChanges();
    void writeBaseline();

    const SqlDialect &m_dialect;
    QString m_connectionName;
    QString m_description;
    QHash<QString, std::shared_ptr<PreparedStatement>> m_statements;
    QHash<QString, QStringList> m_tableColumns;
    quint64 m_uses = 0;
    mutable bool m_lost = false; // learnt from a failure; reopened on the next request
    quint64 m_session = 1;
    quint64 m_statementsRun = 0;
    std::function<QString()> m_userCode;
    QString m_defaultOrigin;
    std::shared_ptr<WriteLockWait> m_writeLockWait;
    QString m_schema;
    std::optional<QDate> m_effectiveFrom;
    quint64 m_proposalsWritten = 0;
    // Whether the opening found a change that waits at its date; unset where it did not ask.
    std::optional<bool> m_dueChanges;
};

// A write transaction: begun on construction, rolled back on destruction unless committed. It
// hands the database's user code to the session for the history, and seals the history rows
// written meanwhile before committing where the engine cannot seal them itself. Every write of
// the module, a library's included, goes through one.
class Transaction {
public:
    explicit Transaction(Database &database);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit(); // raises EDatabaseError when the engine refuses

    // From here on the history records `user` and `origin` for this transaction's writes,
    // whatever the database said at its start; for writes the database itself makes (the
    // installation's baseline and demo), once the history's objects exist.
    void handOver(const QString &user, QStringView origin);

private:
    Database &m_database;
    bool m_open = false;
    bool m_userHandedOver = false;
};
