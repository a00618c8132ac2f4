// A change of an expense's kind and a rule written with that expense, at once from two
// processes: whichever writes first, the other waits for its transaction to end and then refuses,
// so the stored rules never break the general/particular expense rule. This process holds the
// first writer's transaction open (its progress callback is the barrier) while the second runs as
// `vardel` or as another program's plain statement; on PostgreSQL the barrier is let go once the
// second waits for a lock, on SQLite at once (one writer at a time: the second starts after it).

#include "MasterLoad.h"
#include "MasterTables.h"
#include "RuleMessages.h"
#include "Schema.h"
#include "ShellCommand.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace VardelTest;

namespace {

// The demo's company 1 has the rule C:5 of the particular expense 20; expense 40 is added,
// particular and unused. A rule C:5:40 is legal while 40 is particular, and breaks the rule
// (a general expense beside another rule of the item) once 40 is general.
constexpr int company = 1;
constexpr int item = 5;
constexpr int expense = 40;
const QString ruleFile
    = QStringLiteral("tipo,concepto,gasto,cuenta,contrapartida\nC,5,40,520518,250505\n");
const QString expenseFile = QStringLiteral("gasto,nombre,tipo\n40,GASTOS FINANCIEROS,G\n");

void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    QVERIFY2(query.exec(statement), qPrintable(statement + u'\n' + query.lastError().text()));
}

QString kindOfExpense(Database &database)
{
    QSqlQuery query(database.connection());
    if (!query.exec(
            QStringLiteral("SELECT TIP_GAST FROM NM_GACON WHERE COD_EMPR = %1 AND COD_GAST = %2")
                .arg(company)
                .arg(expense))
        || !query.next())
        return query.lastError().text();
    return query.value(0).toString();
}

int rulesOfTheExpense(Database &database)
{
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = %1 AND "
                                   "COD_CONC = %2 AND COD_GAST = %3")
                        .arg(company)
                        .arg(item)
                        .arg(expense))
        || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The insert of the rule C:5:40, as the import sends it to the server.
RowUpdate newRule()
{
    const QList<std::tuple<const char *, FieldType, QVariant>> values = {
        { "COD_EMPR", FieldType::SmallInt, company },
        { "COD_CONC", FieldType::SmallInt, item },
        { "COD_CUEN", FieldType::String, QStringLiteral("520518") },
        { "COD_CTRP", FieldType::String, QStringLiteral("250505") },
        { "COD_GAST", FieldType::SmallInt, expense },
        { "TIP_CONC", FieldType::String, QStringLiteral("C") },
        { "ACT_USUA", FieldType::String, QStringLiteral("PRUEBA") },
        { "ACT_HORA", FieldType::DateTime, QDateTime(QDate(2024, 3, 1), QTime(10, 15)) },
        { "ACT_ESTA", FieldType::String, QStringLiteral("A") },
    };
    RowUpdate update;
    update.kind = UpdateKind::Insert;
    for (const auto &[name, type, value] : values) {
        UpdateField field;
        field.name = QString::fromLatin1(name);
        field.type = type;
        field.flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
        if (Schema::table(QStringLiteral("NM_ICIMP"))->primaryKey.contains(field.name))
            field.flags |= ProviderFlag::InKey;
        field.newValue = value;
        field.changed = true;
        update.fields << field;
    }
    return update;
}

// Whether a session of this database other than `observer`'s waits for a lock.
bool anotherSessionWaits(Database &observer)
{
    QSqlQuery query(observer.connection());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                     "current_database() AND wait_event_type = 'Lock'"))
        && query.next() && query.value(0).toInt() > 0;
}

// Returns when the second writer waits for the first's transaction (PostgreSQL), or has ended
// (`ended`), or at once on SQLite, whose second writer cannot begin before the first ends. The
// deadline only keeps a broken run from hanging.
void letTheSecondWriterReachTheBarrier(
    const TestDatabase &database, Database &observer, const std::function<bool()> &ended)
{
    if (database.backend() == Backend::SQLite)
        return;
    const QDeadlineTimer deadline(60'000);
    while (!ended() && !anotherSessionWaits(observer) && !deadline.hasExpired())
        QThread::msleep(10);
}

} // namespace

class TestExpenseKindRace : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aKindChangeWaitsForAnImportOfItsExpenseAndIsRefused_data();
    void aKindChangeWaitsForAnImportOfItsExpenseAndIsRefused();
    void anImportWaitsForAKindChangeOfItsExpenseAndIsRefused_data() { addBackendRows(); }
    void anImportWaitsForAKindChangeOfItsExpenseAndIsRefused();

private:
    QTemporaryDir m_folder;
    QString m_rules;
    QString m_expenses;
};

void TestExpenseKindRace::init()
{
    QVERIFY(m_folder.isValid());
    m_rules = m_folder.filePath(QStringLiteral("reglas.csv"));
    m_expenses = m_folder.filePath(QStringLiteral("gastos.csv"));
    for (const auto &[path, text] :
        { std::pair { m_rules, ruleFile }, { m_expenses, expenseFile } }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
}

void TestExpenseKindRace::aKindChangeWaitsForAnImportOfItsExpenseAndIsRefused_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("byTheLoad"); // else by another program's plain update
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a load of the expenses", backend).constData()) << backend << true;
        QTest::newRow(rowName("another program's update", backend).constData()) << backend << false;
    }
}

void TestExpenseKindRace::aKindChangeWaitsForAnImportOfItsExpenseAndIsRefused()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(bool, byTheLoad);
    Database &observer = database.database();
    run(observer,
        QStringLiteral("INSERT INTO NM_GACON VALUES (%1, %2, 'GASTOS FINANCIEROS', 'P')")
            .arg(company)
            .arg(expense));

    // The import's transaction as its apply writes it: the server's insert of the rule.
    const std::unique_ptr<Database> importing = database.openAnother();
    SqlProvider provider(*importing, QStringLiteral("DtsPGeneral"), {}, {});
    QProcess load;
    std::thread update;
    std::atomic<bool> updated = false;
    QString updateRefusal;
    const bool applied = provider.applyUpdatesWithProgress(
        QStringLiteral("NM_ICIMP"), { newRule() }, [&](qsizetype done, qsizetype total) {
            if (done < total)
                return true;
            // The rule is written and its transaction open: now the kind changes.
            if (byTheLoad) {
                startShell(load,
                    { QStringLiteral("load"), QStringLiteral("--db"), databaseArgument(database),
                        QStringLiteral("--master"), QStringLiteral("gastos"),
                        QStringLiteral("--company"), QString::number(company), m_expenses },
                    m_folder.path(), &database);
                load.waitForStarted();
                letTheSecondWriterReachTheBarrier(database, observer, [&load] {
                    return load.state() == QProcess::NotRunning || load.waitForFinished(0);
                });
            } else {
                update = std::thread([&] {
                    const std::unique_ptr<Database> other = database.openAnother();
                    QSqlQuery query(other->connection());
                    if (!query.exec(
                            QStringLiteral("UPDATE NM_GACON SET TIP_GAST = 'G' WHERE COD_EMPR "
                                           "= %1 AND COD_GAST = %2")
                                .arg(company)
                                .arg(expense)))
                        updateRefusal
                            = Schema::guardRefusal(other->dialect().guardCodeOf(query.lastError()));
                    updated = true;
                });
                letTheSecondWriterReachTheBarrier(
                    database, observer, [&updated] { return updated.load(); });
            }
            return true;
        });
    QVERIFY(applied);

    if (byTheLoad) {
        const ShellRun loaded = finishShell(load);
        QCOMPARE(loaded.exitCode, 1);
        QVERIFY2(QString::fromUtf8(loaded.out).contains(u"el tipo no puede cambiar de P a G"),
            loaded.out.constData());
    } else {
        update.join();
        QCOMPARE(updateRefusal, Schema::expenseKindRefusal());
    }
    QCOMPARE(kindOfExpense(observer), QStringLiteral("P"));
    QCOMPARE(rulesOfTheExpense(observer), 1);
}

void TestExpenseKindRace::anImportWaitsForAKindChangeOfItsExpenseAndIsRefused()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Database &observer = database.database();
    run(observer,
        QStringLiteral("INSERT INTO NM_GACON VALUES (%1, %2, 'GASTOS FINANCIEROS', 'P')")
            .arg(company)
            .arg(expense));

    const std::unique_ptr<Database> loading = database.openAnother();
    const MasterTable *expenses = MasterTables::find(QStringLiteral("gastos"));
    QVERIFY(expenses);
    QProcess import;
    MasterLoadOptions options;
    options.company = company;
    options.progress = [&](int done, int total) {
        if (done < total)
            return true;
        // The kind is written and its transaction open: now the rule is imported.
        startShell(import,
            { QStringLiteral("import"), QStringLiteral("--db"), databaseArgument(database),
                QStringLiteral("--company"), QString::number(company), m_rules },
            m_folder.path(), &database);
        import.waitForStarted();
        letTheSecondWriterReachTheBarrier(database, observer, [&import] {
            return import.state() == QProcess::NotRunning || import.waitForFinished(0);
        });
        return true;
    };
    const MasterLoadResult loaded
        = MasterLoad(*loading, *expenses)
              .run({ QStringLiteral("gasto"), QStringLiteral("nombre"), QStringLiteral("tipo") },
                  { { 2,
                      { QString::number(expense), QStringLiteral("GASTOS FINANCIEROS"),
                          QStringLiteral("G") } } },
                  options);
    QVERIFY2(loaded.written, qPrintable(loaded.error));

    const ShellRun imported = finishShell(import);
    QCOMPARE(imported.exitCode, 1);
    const QString said = QString::fromUtf8(imported.out) + imported.err;
    QVERIFY2(said.contains(RuleMessages::generalExpenseTaken.left(
                 RuleMessages::generalExpenseTaken.indexOf(u'\r'))),
        qPrintable(said));
    QCOMPARE(kindOfExpense(observer), QStringLiteral("G"));
    QCOMPARE(rulesOfTheExpense(observer), 0);
}

QTEST_MAIN(TestExpenseKindRace)
#include "tst_expensekindrace.moc"
