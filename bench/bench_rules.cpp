// The record rules as a user waits for them, over masters of 100,000 rows each (expenses,
// accounts, concepts, beneficiaries), beside the floor of the same statements through reused
// prepared statements of the sqlite3 C API, each in its own implicit transaction:
//
//   Post   a valid new concept rule: the stamp when the insertion starts, then posting and
//          applying it. Posting writes the letter, which recomputes the four names (four
//          lookups), runs the four existence checks (four lookups) and the particular-expense
//          statement, then the rule is inserted. The floor runs those nine statements and one
//          INSERT. Typing the codes in between is not timed (it recomputes the names too).
//          Beside it, the same post without the rules' history (its triggers dropped).
//   Names  the four names of one rule when it becomes the current rule; the floor runs the
//          four lookups.
//
// On a shared machine, compare medians of interleaved runs:
//   bench_rules --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true

#include "DNmIcimp.h"
#include "Database.h"
#include "Field.h"
#include "RatioReporter.h"
#include "SDCOMConnection.h"
#include "Schema.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr int rowCount = 100000;
constexpr int codesPerCompany = 25000; // the integer codes are 16-bit: four companies of them
constexpr int nameRules = 1000; // stored rules (of company 2) the names benchmark walks
constexpr int screenRules = 500; // rules the posting dataset holds at most

QString databaseFile;

int rowFor(std::int64_t n)
{
    return int((n * 7919) % rowCount);
}

QString accountCode(int row)
{
    return QString::number(100000 + row);
}

// A code of company 1, spread over its 25,000.
int codeFor(std::int64_t n)
{
    return 1 + int((n * 7919) % codesPerCompany);
}

// The key of the n-th posted rule: every (item, expense) pair once.
int postedItem(std::int64_t n)
{
    return 1 + int(n % codesPerCompany);
}

int postedExpense(std::int64_t n)
{
    return 1 + int((n / codesPerCompany) % codesPerCompany);
}

void check(int result, int expected, const char *what)
{
    if (result != expected) {
        std::fprintf(stderr, "%s: sqlite3 error %d\n", what, result);
        std::exit(1);
    }
}

void createDatabase()
{
    Database::open({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} }, InitialData::None);
    sqlite3 *db = nullptr;
    check(sqlite3_open(databaseFile.toUtf8().constData(), &db), SQLITE_OK, "open");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (1, 'PRIMERA', 1, "
        "'UNO'), "
        "(2, 'SEGUNDA', 2, 'DOS'), (3, 'TERCERA', 3, 'TRES'), (4, 'CUARTA', 4, 'CUATRO')",
        nullptr, nullptr, nullptr);
    const char *const inserts[] = {
        "INSERT INTO NM_CTACO (COD_EMPR, COD_CUEN, NOM_CUEN) VALUES (1, ?1, 'CUENTA AUXILIAR "
        "NÚMERO ' || ?1)",
        "INSERT INTO NM_GACON (COD_EMPR, COD_GAST, NOM_GAST, TIP_GAST) VALUES (?2, ?3, 'CENTRO DE "
        "COSTO ' || ?3, 'P')",
        "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC, TIP_CONC) VALUES (?2, ?3, 'CONCEPTO "
        "DE NÓMINA ' || ?3, 'D')",
        "INSERT INTO NM_BEPRO (COD_EMPR, COD_PROV, NOM_PROV, IND_PROV) VALUES (?2, ?3, "
        "'BENEFICIARIO ' || ?3, 'A')",
    };
    for (const char *text : inserts) {
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(db, text, -1, &statement, nullptr), SQLITE_OK, text);
        for (int row = 0; row < rowCount; ++row) {
            const QByteArray code = accountCode(row).toUtf8();
            sqlite3_bind_text(statement, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(statement, 2, 1 + row / codesPerCompany);
            sqlite3_bind_int(statement, 3, 1 + row % codesPerCompany);
            check(sqlite3_step(statement), SQLITE_DONE, text);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_stmt *rule = nullptr;
    check(sqlite3_prepare_v2(db,
              "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
              "ACT_USUA, "
              "ACT_HORA, ACT_ESTA) VALUES (2, ?, ?, ?, ?, 'C', 'PRUEBA', '2024-02-01 "
              "08:00:00.000', 'A')",
              -1, &rule, nullptr),
        SQLITE_OK, "rule");
    for (int n = 0; n < nameRules; ++n) {
        const QByteArray account = accountCode(rowFor(n)).toUtf8();
        const QByteArray counterAccount = accountCode(rowFor(n + 1)).toUtf8();
        sqlite3_bind_int(rule, 1, n + 1);
        sqlite3_bind_text(rule, 2, account.constData(), int(account.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(
            rule, 3, counterAccount.constData(), int(counterAccount.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(rule, 4, codeFor(n));
        check(sqlite3_step(rule), SQLITE_DONE, "rule");
        sqlite3_reset(rule);
    }
    sqlite3_finalize(rule);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The floor: the same statements through the sqlite3 C API, prepared once.
class Floor {
public:
    Floor()
    {
        sqlite3_open_v2(databaseFile.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        m_expense = prepare("SELECT COD_GAST, NOM_GAST, TIP_GAST FROM NM_GACON WHERE COD_EMPR = ? "
                            "AND COD_GAST = ?");
        m_account = prepare("SELECT COD_CUEN, NOM_CUEN\r\nFROM NM_CTACO\r\nWHERE COD_EMPR = ?\r\n  "
                            "AND COD_CUEN = ?\r\n");
        m_concept = prepare(
            "SELECT COD_CONC, NOM_CONC FROM NM_CONCE WHERE COD_EMPR = ? AND COD_CONC = ?");
        m_particular = prepare(" SELECT A.COD_EMPR    FROM NM_ICIMP A, NM_GACON B   WHERE "
                               "A.COD_EMPR = B.COD_EMPR     AND "
                               "A.COD_GAST = B.COD_GAST     AND B.TIP_GAST = 'G'    AND A.COD_EMPR "
                               "= ?     AND A.COD_CONC = "
                               "?     AND A.TIP_CONC = 'O'");
        m_insert = prepare("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, "
                           "COD_GAST, TIP_CONC, NIT_BENE, "
                           "OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT) VALUES (?, ?, ?, ?, "
                           "?, 'O', ?, ?, ?, ?, ?, ?)");
        m_begin = prepare("BEGIN IMMEDIATE");
        m_user = prepare("INSERT OR REPLACE INTO NM_ICIMP_HIST_USU (UNO, USU_HIST, ORI_HIST) "
                         "VALUES (1, ?, 'pantalla')");
        m_clearUser = prepare("DELETE FROM NM_ICIMP_HIST_USU");
        m_commit = prepare("COMMIT");
        m_unsealed
            = prepare("SELECT U.F, U.L, U.C, (SELECT MAX(SEC_HIST) FROM NM_ICIMP_HIST), "
                      "(SELECT P.SEC_HIST FROM NM_ICIMP_HIST P WHERE P.SEC_HIST < U.F ORDER BY "
                      "P.SEC_HIST DESC LIMIT 1), (SELECT P.HAS_HIST FROM NM_ICIMP_HIST P WHERE "
                      "P.SEC_HIST < U.F ORDER BY P.SEC_HIST DESC LIMIT 1) FROM (SELECT "
                      "MIN(SEC_HIST) AS F, MAX(SEC_HIST) AS L, COUNT(*) AS C FROM "
                      "NM_ICIMP_HIST WHERE HAS_HIST IS NULL) AS U");
        m_keepSealed = prepare("CREATE TABLE IF NOT EXISTS NM_ICIMP_HIST_SEL (UNO INTEGER PRIMARY "
                               "KEY CHECK (UNO = 1), SEC_HIST INTEGER NOT NULL)");
        step(m_keepSealed); // so that the next statement prepares
        m_sealedUpTo = prepare("SELECT COALESCE(MAX(SEC_HIST), 0) FROM NM_ICIMP_HIST_SEL");
        m_rows = prepare("SELECT CAST(H.SEC_HIST AS TEXT), CAST(H.FEC_HIST AS TEXT), "
                         "CAST(H.USU_HIST AS TEXT), CAST(H.OPE_HIST AS TEXT), "
                         "CAST(H.COD_EMPR AS TEXT), CAST(H.TIP_CONC AS TEXT), "
                         "CAST(H.COD_CONC AS TEXT), CAST(H.COD_GAST AS TEXT), "
                         "CAST(H.CAM_HIST AS TEXT), CAST(H.VAL_ANTE AS TEXT), "
                         "CAST(H.VAL_NUEV AS TEXT), CAST(H.ROL_HIST AS TEXT), "
                         "CAST(H.ORI_HIST AS TEXT) FROM NM_ICIMP_HIST H "
                         "WHERE H.SEC_HIST > ? AND H.SEC_HIST <= ? ORDER BY H.SEC_HIST");
        m_seal = prepare("UPDATE NM_ICIMP_HIST SET HAS_HIST = CAST(substr(?1, (SEC_HIST - ?2 - 1) "
                         "* 64 + 1, 64) AS TEXT) WHERE SEC_HIST > ?2 AND SEC_HIST <= ?3");
        m_noteSealed = prepare("INSERT INTO NM_ICIMP_HIST_SEL (UNO, SEC_HIST) VALUES (1, ?) ON "
                               "CONFLICT (UNO) DO UPDATE SET SEC_HIST = excluded.SEC_HIST");
    }
    ~Floor()
    {
        for (sqlite3_stmt *statement :
            { m_expense, m_account, m_concept, m_particular, m_insert, m_begin, m_user, m_clearUser,
                m_commit, m_unsealed, m_keepSealed, m_sealedUpTo, m_rows, m_seal, m_noteSealed })
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    // Rows found by the four name lookups.
    int names(int expense, const QByteArray &account, const QByteArray &counterAccount, int item)
    {
        return lookup(m_expense, expense) + lookup(m_account, account)
            + lookup(m_account, counterAccount) + lookup(m_concept, item);
    }

    int particularExpenseRules(int item) { return lookup(m_particular, item); }

    // The rule's insert in a writing transaction as the server writes it: the user handed to
    // the history, the insert (whose triggers write the rule's history rows), the user taken
    // back, then the seal: the check that the unsealed rows follow the last sealed one, their
    // texts read, each one's SHA-256 after the one before, the seals written in one statement
    // and the last row sealed noted.
    void insert(int item, int expense, const QByteArray &account, const QByteArray &counterAccount)
    {
        const QByteArray time = QDateTime::currentDateTime()
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                    .toUtf8();
        step(m_begin);
        sqlite3_bind_text(m_user, 1, "PRUEBA", 6, SQLITE_STATIC);
        step(m_user);
        sqlite3_bind_int(m_insert, 1, 1);
        sqlite3_bind_int(m_insert, 2, item);
        sqlite3_bind_text(m_insert, 3, account.constData(), int(account.size()), SQLITE_STATIC);
        sqlite3_bind_text(
            m_insert, 4, counterAccount.constData(), int(counterAccount.size()), SQLITE_STATIC);
        sqlite3_bind_int(m_insert, 5, expense);
        sqlite3_bind_null(m_insert, 6);
        sqlite3_bind_null(m_insert, 7);
        sqlite3_bind_text(m_insert, 8, "PRUEBA", 6, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 9, time.constData(), int(time.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 10, "A", 1, SQLITE_STATIC);
        sqlite3_bind_null(m_insert, 11);
        step(m_insert);
        step(m_clearUser);
        seal();
        step(m_commit);
    }

private:
    void step(sqlite3_stmt *statement)
    {
        const int result = sqlite3_step(statement);
        if (result != SQLITE_DONE && result != SQLITE_ROW)
            check(result, SQLITE_DONE, sqlite3_sql(statement));
        sqlite3_reset(statement);
    }

    void seal()
    {
        check(sqlite3_step(m_unsealed), SQLITE_ROW, "unsealed");
        const qint64 first = sqlite3_column_int64(m_unsealed, 0);
        const qint64 last = sqlite3_column_int64(m_unsealed, 1);
        QByteArray previous(reinterpret_cast<const char *>(sqlite3_column_text(m_unsealed, 5)),
            sqlite3_column_bytes(m_unsealed, 5));
        sqlite3_reset(m_unsealed);
        step(m_keepSealed);
        check(sqlite3_step(m_sealedUpTo), SQLITE_ROW, "sealed up to");
        const bool follows = first > sqlite3_column_int64(m_sealedUpTo, 0);
        sqlite3_reset(m_sealedUpTo);
        if (!follows)
            check(SQLITE_ERROR, SQLITE_OK, "the history does not follow");
        QByteArray seals;
        sqlite3_bind_int64(m_rows, 1, first - 1);
        sqlite3_bind_int64(m_rows, 2, last);
        while (sqlite3_step(m_rows) == SQLITE_ROW) {
            QByteArray text = previous.isEmpty()
                ? QByteArray("-")
                : QByteArray::number(previous.size()) + ':' + previous;
            for (int i = 0; i < sqlite3_column_count(m_rows); ++i) {
                if (sqlite3_column_type(m_rows, i) == SQLITE_NULL) {
                    if (i < 11)
                        text += '-';
                    continue;
                }
                const QByteArray value(
                    reinterpret_cast<const char *>(sqlite3_column_text(m_rows, i)),
                    sqlite3_column_bytes(m_rows, i));
                if (i == 12)
                    text += 'o'; // the origin, marked
                text += QByteArray::number(QString::fromUtf8(value).size()) + ':' + value;
            }
            previous = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
            seals += previous;
        }
        sqlite3_reset(m_rows);
        sqlite3_bind_blob(m_seal, 1, seals.constData(), int(seals.size()), SQLITE_STATIC);
        sqlite3_bind_int64(m_seal, 2, first - 1);
        sqlite3_bind_int64(m_seal, 3, last);
        step(m_seal);
        sqlite3_bind_int64(m_noteSealed, 1, last);
        step(m_noteSealed);
    }

    sqlite3_stmt *prepare(const char *text)
    {
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(m_db, text, -1, &statement, nullptr), SQLITE_OK, text);
        return statement;
    }

    int lookup(sqlite3_stmt *statement, int code)
    {
        sqlite3_bind_int(statement, 1, 1);
        sqlite3_bind_int(statement, 2, code);
        return rows(statement);
    }

    int lookup(sqlite3_stmt *statement, const QByteArray &code)
    {
        sqlite3_bind_int(statement, 1, 1);
        sqlite3_bind_text(statement, 2, code.constData(), int(code.size()), SQLITE_STATIC);
        return rows(statement);
    }

    static int rows(sqlite3_stmt *statement)
    {
        int found = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
            ++found;
        }
        sqlite3_reset(statement);
        return found;
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_expense = nullptr;
    sqlite3_stmt *m_account = nullptr;
    sqlite3_stmt *m_concept = nullptr;
    sqlite3_stmt *m_particular = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_user = nullptr;
    sqlite3_stmt *m_clearUser = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    sqlite3_stmt *m_unsealed = nullptr;
    sqlite3_stmt *m_keepSealed = nullptr;
    sqlite3_stmt *m_sealedUpTo = nullptr;
    sqlite3_stmt *m_rows = nullptr;
    sqlite3_stmt *m_seal = nullptr;
    sqlite3_stmt *m_noteSealed = nullptr;
};

// The data module on the server, as the maintenance screen sets it up: current company 1,
// the concepts tab, the general-purpose dataset of the base form.
struct Rules {
    Rules()
    {
        gStProtocolo = QStringLiteral("sqlite");
        gStParSrv = databaseFile;
        gStCodiUsua = QStringLiteral("PRUEBA");
        gStTipoConc = QStringLiteral("C");
        HostApplication::instance()->setTag(1);
        connection.setServerGUID(VNmIcimpDmr::classId());
        connection.setServerName(VNmIcimpDmr::programId());
        module.setRemoteServer(&connection);
        general.setRemoteServer(&connection);
        general.setProviderName(QStringLiteral("DtsPGeneral"));
        module.setGeneralDataSet(&general);
    }
    ~Rules()
    {
        module.setRemoteServer(nullptr);
        general.setRemoteServer(nullptr);
    }

    Field *field(const char *name) const
    {
        return module.QryNmIcimp->fieldByName(QString::fromLatin1(name));
    }

    SDCOMConnection connection;
    TDtmNmIcimp module;
    SClientDataSet general;
};

std::int64_t postedRules = 0;
std::int64_t floorRules = 0;

void postFloor(benchmark::State &state)
{
    Floor floor;
    for (auto _ : state) {
        const std::int64_t n = floorRules++;
        const int item = postedItem(n);
        const int expense = postedExpense(n);
        const QByteArray account = accountCode(rowFor(n)).toUtf8();
        const QByteArray counterAccount = accountCode(rowFor(n + 1)).toUtf8();
        int found = floor.names(expense, account, counterAccount, item);
        found += floor.names(expense, account, counterAccount, item);
        if (found != 8 || floor.particularExpenseRules(item) != 0) {
            state.SkipWithError("a lookup did not find its row");
            break;
        }
        floor.insert(item, expense, account, counterAccount);
    }
}

// Posting as the screen does; `withHistory` false drops the history's triggers first, which
// leaves the post as it was before the history (but for the server's look for rows to seal).
void postRule(benchmark::State &state, bool withHistory)
{
    Rules rules;
    // Another connection, as another user's: it clears the posted rules, and its commit seals
    // the history rows of the delete, so that no timed post pays for them.
    const std::unique_ptr<Database> other
        = Database::open(ConnectionSettings { QStringLiteral("sqlite"), databaseFile, {}, {}, {} },
            InitialData::None);
    const auto clearRules = [&other] {
        Transaction transaction(*other);
        other->run(QStringLiteral("DELETE FROM NM_ICIMP WHERE COD_EMPR = 1"));
        transaction.commit();
    };
    clearRules();
    if (!withHistory)
        for (const QString &trigger :
            other->dialect().schemaWriter().historyTriggerNames(Schema::ruleHistory()))
            other->run(QStringLiteral("DROP TRIGGER %1").arg(trigger));
    DataSet *dataSet = rules.module.QryNmIcimp;
    dataSet->setFilter(QStringLiteral("cod_empr = 1"));
    dataSet->open();
    for (auto _ : state) {
        const std::int64_t n = postedRules++;
        dataSet->append();
        state.PauseTiming();
        // A screen shows the rules of one company and tab, a few hundred at most: the posted
        // rules are cleared now and then, so that the dataset keeps that size.
        if (n % screenRules == screenRules - 1) {
            dataSet->cancel();
            dataSet->close();
            clearRules();
            dataSet->open();
            dataSet->append();
        }
        rules.field("cod_conc")->setAsInteger(postedItem(n));
        rules.field("cod_gast")->setAsInteger(postedExpense(n));
        rules.field("cod_cuen")->setAsString(accountCode(rowFor(n)));
        rules.field("cod_ctrp")->setAsString(accountCode(rowFor(n + 1)));
        state.ResumeTiming();
        try {
            dataSet->postAndApply();
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    dataSet->cancel();
    dataSet->close();
    // The next server to open the file puts the triggers back.
}

// A new rule's four codes typed right after a post, as a user enters rules one after another:
// the post (untimed) writes the rule and its history, and the next user action types the codes
// of the next rule, whose names come from the masters read before the post. Counted: the
// statements the server sent while typing.
void typeAfterPost(benchmark::State &state)
{
    Rules rules;
    Database &server = static_cast<VNmIcimpDmr *>(rules.connection.appServer())->database();
    // Cleared through the server's own connection, which hears its writes row by row: a write
    // by another connection would make the server read the masters again, and what is timed
    // would be that read, not typing after a post.
    const auto clearRules = [&server] {
        Transaction transaction(server);
        server.run(QStringLiteral("DELETE FROM NM_ICIMP WHERE COD_EMPR = 1"));
        transaction.commit();
    };
    clearRules();
    DataSet *dataSet = rules.module.QryNmIcimp;
    dataSet->setFilter(QStringLiteral("cod_empr = 1"));
    dataSet->open();
    const Field *names[] = { rules.field("DtfNmbGasto"), rules.field("DtfNmbCuenta"),
        rules.field("DtfNmbContrapa"), rules.field("DtfNmConcepto") };
    std::int64_t n = 0;
    quint64 statements = 0;
    const auto type = [&rules](std::int64_t rule) {
        rules.field("cod_conc")->setAsInteger(postedItem(rule));
        rules.field("cod_gast")->setAsInteger(postedExpense(rule));
        rules.field("cod_cuen")->setAsString(accountCode(rowFor(rule)));
        rules.field("cod_ctrp")->setAsString(accountCode(rowFor(rule + 1)));
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (n % screenRules == screenRules - 2) {
            dataSet->close();
            clearRules();
            dataSet->open();
        }
        dataSet->append();
        type(n++);
        try {
            dataSet->postAndApply();
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
        QCoreApplication::processEvents(); // the next rule is the user's next action
        dataSet->append();
        const quint64 before = server.statementsRun();
        state.ResumeTiming();
        type(n);
        for (const Field *name : names)
            benchmark::DoNotOptimize(name->asString());
        state.PauseTiming();
        statements += server.statementsRun() - before;
        if (names[1]->isNull()) {
            state.SkipWithError("a name was not found");
            break;
        }
        dataSet->cancel();
        state.ResumeTiming();
    }
    state.counters["statements"]
        = state.iterations() ? double(statements) / double(state.iterations()) : 0;
    dataSet->close();
}

void namesFloor(benchmark::State &state)
{
    Floor floor;
    std::int64_t n = 0;
    for (auto _ : state) {
        const int rule = int(n++ % nameRules);
        const QByteArray account = accountCode(rowFor(rule)).toUtf8();
        const QByteArray counterAccount = accountCode(rowFor(rule + 1)).toUtf8();
        if (floor.names(codeFor(rule), account, counterAccount, rule + 1) != 4) {
            state.SkipWithError("a lookup did not find its row");
            break;
        }
    }
}

void namesOfRule(benchmark::State &state)
{
    Rules rules;
    DataSet *dataSet = rules.module.QryNmIcimp;
    dataSet->setFilter(QStringLiteral("cod_empr = 2"));
    dataSet->open();
    const Field *names[] = { rules.field("DtfNmbGasto"), rules.field("DtfNmbCuenta"),
        rules.field("DtfNmbContrapa"), rules.field("DtfNmConcepto") };
    for (auto _ : state) {
        dataSet->next();
        if (dataSet->eof())
            dataSet->first();
        for (const Field *name : names) {
            if (name->isNull()) {
                state.SkipWithError("a name was not found");
                return;
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    databaseFile = folder.filePath(QStringLiteral("reglas.sqlite"));
    createDatabase();
    VNmIcimpDmr::registerClass();

    benchmark::RegisterBenchmark("NamesOfOneRule/sqlite3_reused_statements", namesFloor)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NamesOfOneRule/QryNmIcimpCalcFields", namesOfRule)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("TypingAfterPost/fourCodes", typeAfterPost)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PostNewRule/sqlite3_reused_statements", postFloor)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PostNewRule/postAndApply", [](benchmark::State &state) {
        postRule(state, true);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PostNewRule/postAndApply_without_history",
        [](benchmark::State &state) { postRule(state, false); })
        ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printRatio("Names of one rule", "NamesOfOneRule/QryNmIcimpCalcFields",
        "NamesOfOneRule/sqlite3_reused_statements", 1.5);
    reporter.printRatio("Typing a new rule's codes after a post", "TypingAfterPost/fourCodes",
        "NamesOfOneRule/sqlite3_reused_statements", 2.0);
    reporter.printRatio("Posting a new rule", "PostNewRule/postAndApply",
        "PostNewRule/sqlite3_reused_statements", 2.0);
    reporter.printRatio("Posting a new rule with its history", "PostNewRule/postAndApply",
        "PostNewRule/postAndApply_without_history", 1.3);
    return 0;
}
