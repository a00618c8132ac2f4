// Writes the benchmark data sets: one SQLite file per size, each with the module's schema,
// four companies, masters of 100,000 rows each (concepts, expenses, accounts, beneficiaries)
// and the given number of imputation rules, all of company 1 and item type C, so that the
// rules one company and tab show are every rule the browse statement reads.
//
//   make_bench_data FOLDER SIZE...
//   make_bench_data --check-set FOLDER       (check-100000.sqlite, for the rule-set check)
//   make_bench_data --import-set FOLDER      (import-200000.csv and the same rows as COPY reads
//                                             them, import-200000-copy.csv: rules of company 2)
//   make_bench_data --postgresql-schema      (the schema's statements for PostgreSQL, as a
//                                             database made before the rules' history has it)
//   make_bench_data --without-history FILE   (takes the history out of a copy of a data set:
//                                             a database as made before the history)
//   make_bench_data --upgrade-floor BACKEND  (sqlite or postgresql: the statements of the
//                                             upgrade's floor, one INSERT ... SELECT of the
//                                             baseline the first opening writes)
//
// Rows come from a generator with a fixed seed: the same SIZE gives the same file. A file
// already present is kept; a file is written under a temporary name and renamed when complete,
// so an interrupted run leaves nothing to be reused by mistake.

#include "Database.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <stdexcept>

namespace {

constexpr int companies = 4;
constexpr int masterRows = 100000;
constexpr int codesPerCompany = masterRows / companies; // codes are 16-bit integers

// One expense code in ten is a general expense.
constexpr bool isGeneralExpense(int code)
{
    return code % 10 == 0;
}

// The particular expense nearest above `code` (the next code, wrapping to 1). Stepping by one
// keeps (item, expense) unique: blocks of rules differ by multiples of 613 modulo 25,000, and
// none of the 40 blocks is one step from another.
constexpr int particularExpense(int code)
{
    return isGeneralExpense(code) ? code % codesPerCompany + 1 : code;
}
constexpr unsigned seed = 20240201;

const char *const words[] = { "SUELDO", "BÁSICO", "HORAS", "EXTRAS", "RECARGO", "NOCTURNO",
    "DOMINICAL", "AUXILIO", "TRANSPORTE", "VACACIONES", "PRIMA", "SERVICIOS", "CESANTÍAS",
    "INTERESES", "SALUD", "PENSIÓN", "RIESGOS", "CAJA", "COMPENSACIÓN", "APORTES", "FONDO",
    "GASTOS", "PERSONAL", "VENTAS", "PRODUCCIÓN", "ADMINISTRACIÓN", "NÓMINA", "CUENTA" };

void check(int result, int expected, sqlite3 *db, const char *what)
{
    if (result != expected) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

class Writer {
public:
    explicit Writer(sqlite3 *db)
        : m_db(db)
    { }

    sqlite3_stmt *prepare(const char *text)
    {
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(m_db, text, -1, &statement, nullptr), SQLITE_OK, m_db, text);
        return statement;
    }

    void text(sqlite3_stmt *statement, int index, const QByteArray &value)
    {
        sqlite3_bind_text(statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }

    void step(sqlite3_stmt *statement)
    {
        check(sqlite3_step(statement), SQLITE_DONE, m_db, sqlite3_sql(statement));
        sqlite3_reset(statement);
    }

private:
    sqlite3 *m_db;
};

// A name of two to four words, at most `width` characters.
QByteArray nameOf(std::mt19937 &random, int width)
{
    std::uniform_int_distribution<int> count(2, 4);
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1);
    QString name;
    for (int n = count(random); n > 0; --n) {
        if (!name.isEmpty())
            name += u' ';
        name += QString::fromUtf8(words[word(random)]);
    }
    return name.left(width).toUtf8();
}

QByteArray accountCode(int code)
{
    return QByteArray::number(5100000 + code);
}

void fill(const QString &file, int rules)
{
    std::mt19937 random(seed);
    Database::open({ QStringLiteral("sqlite"), file, {}, {}, {} }, InitialData::None);
    sqlite3 *db = nullptr;
    check(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK, db, "open");
    Writer writer(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);

    sqlite3_stmt *company = writer.prepare(
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (?, ?, ?, ?)");
    for (int c = 1; c <= companies; ++c) {
        sqlite3_bind_int(company, 1, c);
        writer.text(company, 2, "EMPRESA " + nameOf(random, 60));
        sqlite3_bind_double(company, 3, 900000000.0 + c);
        writer.text(company, 4, "EMP" + QByteArray::number(c));
        writer.step(company);
    }
    sqlite3_finalize(company);

    sqlite3_stmt *conceptRow = writer.prepare(
        "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC, TIP_CONC) VALUES (?, ?, ?, ?)");
    sqlite3_stmt *expense = writer.prepare(
        "INSERT INTO NM_GACON (COD_EMPR, COD_GAST, NOM_GAST, TIP_GAST) VALUES (?, ?, ?, ?)");
    sqlite3_stmt *account
        = writer.prepare("INSERT INTO NM_CTACO (COD_EMPR, COD_CUEN, NOM_CUEN) VALUES (?, ?, ?)");
    sqlite3_stmt *beneficiary = writer.prepare(
        "INSERT INTO NM_BEPRO (COD_EMPR, COD_PROV, NOM_PROV, IND_PROV, NIT_PROV) VALUES (?, ?, ?, ?, ?)");
    std::uniform_int_distribution<int> percent(0, 99);
    const char *const indicators[] = { "A", "P", "O" };
    for (int row = 0; row < masterRows; ++row) {
        const int c = 1 + row / codesPerCompany;
        const int code = 1 + row % codesPerCompany;
        sqlite3_bind_int(conceptRow, 1, c);
        sqlite3_bind_int(conceptRow, 2, code);
        writer.text(conceptRow, 3, nameOf(random, 40));
        writer.text(conceptRow, 4, percent(random) < 70 ? "D" : "R");
        writer.step(conceptRow);
        sqlite3_bind_int(expense, 1, c);
        sqlite3_bind_int(expense, 2, code);
        writer.text(expense, 3, nameOf(random, 40));
        writer.text(expense, 4, isGeneralExpense(code) ? "G" : "P");
        writer.step(expense);
        sqlite3_bind_int(account, 1, c);
        writer.text(account, 2, accountCode(code));
        writer.text(account, 3, nameOf(random, 60));
        writer.step(account);
        sqlite3_bind_int(beneficiary, 1, c);
        sqlite3_bind_int(beneficiary, 2, code);
        writer.text(beneficiary, 3, nameOf(random, 40));
        writer.text(beneficiary, 4, indicators[row % 3]);
        sqlite3_bind_double(beneficiary, 5, 800000000.0 + row);
        writer.step(beneficiary);
    }
    for (sqlite3_stmt *statement : { conceptRow, expense, account, beneficiary })
        sqlite3_finalize(statement);

    // Rule k: item 1 + k mod 25,000 and, per block of 25,000 rules, another particular expense,
    // so that (item, expense) never repeats and no item has a general expense beside another
    // rule, which the database refuses; accounts drawn from the company's chart; one rule in ten
    // without a counter-account, one in four with a remark.
    sqlite3_stmt *rule = writer.prepare(
        "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, NIT_BENE, OBS_ERVA, ACT_USUA, "
        "ACT_HORA, ACT_ESTA, CAS_CONT) VALUES (1, ?, ?, ?, ?, 'C', NULL, ?, 'ADMIN', ?, 'A', NULL)");
    std::uniform_int_distribution<int> anyCode(1, codesPerCompany);
    for (int k = 0; k < rules; ++k) {
        const int item = 1 + k % codesPerCompany;
        const int block = k / codesPerCompany;
        sqlite3_bind_int(rule, 1, item);
        writer.text(rule, 2, accountCode(anyCode(random)));
        if (percent(random) < 10)
            sqlite3_bind_null(rule, 3);
        else
            writer.text(rule, 3, accountCode(anyCode(random)));
        sqlite3_bind_int(
            rule, 4, particularExpense(1 + (block * 613 + item * 7) % codesPerCompany));
        if (percent(random) < 25)
            writer.text(rule, 5, nameOf(random, 40));
        else
            sqlite3_bind_null(rule, 5);
        writer.text(rule, 6, QByteArray("2024-02-01 08:00:00.000"));
        writer.step(rule);
    }
    sqlite3_finalize(rule);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, db, "commit");
    // Leave one self-contained file: the write-ahead log goes back into it.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The rule set the check walks: 100,000 rules of company 1 as a payroll holds them (2,000
// concepts, each with a rule for every one of 50 cost centres, and 20 parafiscal items with a
// general expense), a chart of 10,002 accounts under two group accounts, and a few faults of
// every kind the check finds: a missing account, no counter-account, a group account or the same
// account on both sides on one rule in a thousand each, 24 concepts without their last cost
// centre, four general expenses beside particular ones (the expense made general after its
// rules) and 140 items of the masters without any rule. Written by plain statements, not drawn.
void fillCheckSet(const QString &file)
{
    Database::open({ QStringLiteral("sqlite"), file, {}, {}, {} }, InitialData::None);
    sqlite3 *db = nullptr;
    check(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK, db, "open");
    const char *const statements[] = {
        "BEGIN",
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (1, 'EMPRESA "
        "REVISADA', 900000001, 'REV')",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) INSERT "
        "INTO NM_CTACO SELECT 1, '51' || printf('%04d', i), 'GASTO DE PERSONAL ' || i FROM n "
        "UNION ALL SELECT 1, '25' || printf('%04d', i), 'OBLIGACIÓN LABORAL ' || i FROM n",
        "INSERT INTO NM_CTACO VALUES (1, '51', 'GASTOS OPERACIONALES'), (1, '25', 'OBLIGACIONES "
        "LABORALES')",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) INSERT "
        "INTO NM_CONCE SELECT 1, i, 'CONCEPTO DE NÓMINA ' || i, 'D' FROM n",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) INSERT INTO "
        "NM_GACON SELECT 1, i, 'CENTRO DE COSTO ' || i, 'P' FROM n",
        "INSERT INTO NM_GACON VALUES (1, 51, 'ADMINISTRACIÓN GENERAL', 'G')",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) INSERT INTO "
        "NM_BEPRO SELECT 1, i, 'BENEFICIARIO ' || i, CASE WHEN i <= 40 THEN 'A' WHEN i <= 50 "
        "THEN 'P' ELSE 'O' END, 800000000 + i FROM n",
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000), e(j) AS "
        "(SELECT 1 UNION ALL SELECT j + 1 FROM e WHERE j < 50) INSERT INTO NM_ICIMP (COD_EMPR, "
        "COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) SELECT "
        "1, i, CASE (i * 50 + j) % 1000 WHEN 7 THEN '599999' WHEN 13 THEN '51' ELSE '51' || "
        "printf('%04d', 1 + (i * 50 + j) % 5000) END, CASE (i * 50 + j) % 1000 WHEN 11 THEN NULL "
        "WHEN 17 THEN '51' || printf('%04d', 1 + (i * 50 + j) % 5000) ELSE '25' || "
        "printf('%04d', 1 + (i * 50 + j) % 5000) END, j, 'C', 'ADMIN', '2024-02-01 "
        "08:00:00.000', 'A' FROM c, e WHERE NOT (i % 83 = 0 AND j = 50)",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) INSERT INTO "
        "NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, ACT_USUA, "
        "ACT_HORA, ACT_ESTA) SELECT 1, i, '51' || printf('%04d', i), '25' || printf('%04d', i), "
        "51, 'A', 'ADMIN', '2024-02-01 08:00:00.000', 'A' FROM n",
        "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
        "ACT_USUA, ACT_HORA, ACT_ESTA) SELECT 1, COD_CONC, '510001', '250001', 52, 'C', 'ADMIN', "
        "'2024-02-01 08:00:00.000', 'A' FROM NM_CONCE WHERE COD_CONC IN (500, 1000, 1500, 2000)",
        "INSERT INTO NM_GACON VALUES (1, 52, 'SEDE PRINCIPAL', 'G')",
        "COMMIT",
        "PRAGMA wal_checkpoint(TRUNCATE)",
        "ANALYZE",
    };
    for (const char *statement : statements)
        check(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK, db, statement);
    sqlite3_close(db);
}

// The rules an import into company 2, which has none, brings: 4,000 concepts with a rule for
// every one of 50 particular cost centres (the first 50 codes that are not general), both
// accounts drawn from the chart (a concept's rule needs a counter-account), one in four with a
// remark. Written
// twice: as the import reads it, and as the rows of NM_ICIMP that PostgreSQL's COPY reads, with
// a fixed audit stamp.
void writeImportSet(const QString &file, const QString &copyFile)
{
    constexpr int items = 4000;
    QList<int> costCentres;
    for (int code = 1; costCentres.size() < 50; ++code)
        if (!isGeneralExpense(code))
            costCentres << code;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> anyCode(1, codesPerCompany);
    std::uniform_int_distribution<int> percent(0, 99);
    QFile import(file);
    QFile copy(copyFile);
    if (!import.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + file.toStdString());
    import.write("tipo,concepto,gasto,cuenta,contrapartida,observaciones\n");
    for (int item = 1; item <= items; ++item)
        for (int costCentre : std::as_const(costCentres)) {
            const QByteArray account = accountCode(anyCode(random));
            const QByteArray counterAccount = accountCode(anyCode(random));
            const QByteArray remark = percent(random) < 25 ? nameOf(random, 40) : QByteArray();
            const QByteArray codes = QByteArray::number(item) + ',';
            import.write("C," + codes + QByteArray::number(costCentre) + ',' + account + ','
                + counterAccount + ',' + remark + '\n');
            copy.write("2," + codes + account + ',' + counterAccount + ','
                + QByteArray::number(costCentre) + ",C,," + remark
                + ",BENCH,2025-06-02 09:45:00.000,A,\n");
        }
    if (!import.flush() || !copy.flush())
        throw std::runtime_error("cannot write " + file.toStdString());
}

bool isHistoryTable(const QString &name)
{
    return name.startsWith(Schema::ruleHistory().historyTable, Qt::CaseInsensitive);
}

// Drops the rules' history from `file`: its triggers and every table named after it, then
// packs the file, so that it is what a database made before the history was.
bool removeHistory(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        sqlite3_close(db);
        return false;
    }
    const SqlDialect &dialect = SqlDialect::of(SqlBackend::SQLite);
    QStringList statements { QStringLiteral("BEGIN") };
    for (const QString &trigger : dialect.schemaWriter().historyTriggerNames(Schema::ruleHistory()))
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger);
    sqlite3_stmt *tables = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const QString name
            = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
        if (isHistoryTable(name))
            statements << QStringLiteral("DROP TABLE %1").arg(name);
    }
    sqlite3_finalize(tables);
    statements << QStringLiteral("COMMIT") << QStringLiteral("VACUUM");
    for (const QString &statement : std::as_const(statements))
        check(sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr),
            SQLITE_OK, db, qPrintable(statement));
    sqlite3_close(db);
    return true;
}

// The floor of the first opening of a database made before the history: the history's tables
// created and the baseline written, with the very statement the opening runs, in one INSERT ...
// SELECT; no seals, no triggers, no checks.
void printUpgradeFloor(SqlBackend backend)
{
    const SqlDialect &dialect = SqlDialect::of(backend);
    const FieldHistory history = Schema::ruleHistory();
    for (const SchemaTable &table : Schema::tables())
        if (isHistoryTable(table.name))
            std::printf("%s;\n", qPrintable(Schema::createStatement(table, dialect)));
    // The history's own tables (the user of the transaction on SQLite), which the baseline reads;
    // PostgreSQL's are kept aside for writes, not read by it, so no schema is named.
    for (const QString &statement : dialect.schemaWriter().historyStatements(history, QString()))
        if (statement.startsWith(QLatin1String("CREATE TABLE")))
            std::printf("%s;\n", qPrintable(statement));
    std::printf("%s;\n", qPrintable(dialect.schemaWriter().historyBaselineStatement(history)));
}

// Writes `file` with `write` unless it is there: under a temporary name, renamed when complete.
bool writeOnce(const QString &file, const std::function<void(const QString &)> &write)
{
    if (QFile::exists(file))
        return true;
    const QString partial = file + QStringLiteral(".partial");
    for (const char *suffix : { "", "-wal", "-shm" })
        QFile::remove(partial + QLatin1String(suffix));
    try {
        write(partial);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return false;
    }
    for (const char *suffix : { "-wal", "-shm" })
        QFile::remove(partial + QLatin1String(suffix));
    if (!QFile::rename(partial, file)) {
        std::fprintf(stderr, "cannot rename %s\n", qPrintable(partial));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 2 && arguments.at(1) == u"--postgresql-schema") {
        const SqlDialect &dialect = SqlDialect::of(SqlBackend::PostgreSQL);
        for (const SchemaTable &table : Schema::tables())
            if (!isHistoryTable(table.name))
                std::printf("%s;\n", qPrintable(Schema::createStatement(table, dialect)));
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(1) == u"--without-history")
        return removeHistory(arguments.at(2)) ? 0 : 1;
    if (arguments.size() == 3 && arguments.at(1) == u"--upgrade-floor"
        && (arguments.at(2) == u"sqlite" || arguments.at(2) == u"postgresql")) {
        printUpgradeFloor(
            arguments.at(2) == u"sqlite" ? SqlBackend::SQLite : SqlBackend::PostgreSQL);
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(1) == u"--check-set") {
        const QDir folder(arguments.at(2));
        if (!folder.exists() && !QDir().mkpath(folder.path())) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
            return 1;
        }
        return writeOnce(folder.filePath(QStringLiteral("check-100000.sqlite")), fillCheckSet) ? 0
                                                                                               : 1;
    }
    if (arguments.size() == 3 && arguments.at(1) == u"--import-set") {
        const QDir folder(arguments.at(2));
        if (!folder.exists() && !QDir().mkpath(folder.path())) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
            return 1;
        }
        const QString copyFile = folder.filePath(QStringLiteral("import-200000-copy.csv"));
        // The import's file is written last: where it stands, both are complete.
        return writeOnce(folder.filePath(QStringLiteral("import-200000.csv")),
                   [&copyFile](const QString &partial) { writeImportSet(partial, copyFile); })
            ? 0
            : 1;
    }
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: make_bench_data FOLDER SIZE...\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        bool ok = false;
        const int rules = arguments.at(i).toInt(&ok);
        if (!ok || rules <= 0 || rules > codesPerCompany * codesPerCompany) {
            std::fprintf(stderr, "not a number of rules: %s\n", qPrintable(arguments.at(i)));
            return 2;
        }
        const QString file = folder.filePath(QStringLiteral("rules-%1.sqlite").arg(rules));
        if (!writeOnce(file, [rules](const QString &partial) { fill(partial, rules); }))
            return 1;
    }
    return 0;
}
