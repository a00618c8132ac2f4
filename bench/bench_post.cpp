// Posting new rules as the maintenance screen does, on a database of the benchmark's data sets
// (company 2 holds no rules there): the insertion starts (stamp), the codes are typed, and the
// rule is posted and applied (names, the four existence checks, the particular-expense check,
// the insertion). The timed loop is only the posting and applying.
//
//   bench_post postgresql SOCKET_FOLDER DATABASE ROLE COUNT
//   bench_post sqlite FILE COUNT
//   bench_post --floor-sql COUNT        (the same statements, one after another, for psql)
//   bench_post --without-history ...    (the history's triggers dropped while posting)
//
// Prints one line: rules posted and seconds. Company 2's rules are left behind: the caller
// deletes them before the next run.

#include "BenchDatabase.h"
#include "DNmIcimp.h"
#include "DataSet.h"
#include "Field.h"
#include "SDCOMConnection.h"
#include "Schema.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int company = 2;
constexpr int codesPerCompany = 25000;

// The n-th posted rule: each item once, a particular expense (one code in ten is general),
// accounts of the company's chart.
struct PostedRule {
    int item;
    int expense;
    QString account;
    QString counterAccount;
};

PostedRule postedRule(int n)
{
    const int item = 1 + n % codesPerCompany;
    int expense = 1 + (n * 7) % codesPerCompany;
    if (expense % 10 == 0)
        expense = expense % codesPerCompany + 1;
    return { item, expense, QString::number(5100000 + 1 + (n * 7919) % codesPerCompany),
        QString::number(5100000 + 1 + (n * 7919 + 1) % codesPerCompany) };
}

// What the screen sends for one posting, with the values written in: the four names twice
// (writing the letter recomputes them; the checks look the masters up again), the
// particular-expense statement and the insertion.
void printFloorStatements(int count)
{
    const QString now
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    for (int n = 0; n < count; ++n) {
        const PostedRule rule = postedRule(n);
        for (int pass = 0; pass < 2; ++pass) {
            std::printf(
                "SELECT COD_GAST, NOM_GAST, TIP_GAST FROM NM_GACON WHERE COD_EMPR = %d AND COD_GAST = %d;\n",
                company, rule.expense);
            for (const QString &account : { rule.account, rule.counterAccount })
                std::printf(
                    "SELECT COD_CUEN, NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = %d AND COD_CUEN = '%s';\n",
                    company, qPrintable(account));
            std::printf(
                "SELECT COD_CONC, NOM_CONC FROM NM_CONCE WHERE COD_EMPR = %d AND COD_CONC = %d;\n",
                company, rule.item);
        }
        std::printf(
            " SELECT A.COD_EMPR    FROM NM_ICIMP A, NM_GACON B   WHERE A.COD_EMPR = B.COD_EMPR     AND "
            "A.COD_GAST = B.COD_GAST     AND B.TIP_GAST = 'G'    AND A.COD_EMPR = %d     AND A.COD_CONC = %d"
            "     AND A.TIP_CONC = 'C';\n",
            company, rule.item);
        std::printf(
            "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, NIT_BENE, "
            "OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT) VALUES (%d, %d, '%s', '%s', %d, 'C', NULL, "
            "NULL, 'PRUEBA', '%s', 'A', NULL);\n",
            company, rule.item, qPrintable(rule.account), qPrintable(rule.counterAccount),
            rule.expense, qPrintable(now));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments();
    const bool withHistory = !(arguments.size() > 1 && arguments.at(1) == u"--without-history");
    if (!withHistory)
        arguments.removeAt(1);
    bool countGiven = false;
    const int count = arguments.last().toInt(&countGiven);
    if (!countGiven || count <= 0 || count > codesPerCompany) {
        std::fprintf(stderr,
            "usage: bench_post [--without-history] postgresql SOCKET_FOLDER DATABASE ROLE COUNT"
            " | sqlite FILE COUNT | --floor-sql COUNT   (COUNT from 1 to %d)\n",
            codesPerCompany);
        return 2;
    }
    if (arguments.size() == 3 && arguments.at(1) == u"--floor-sql") {
        printFloorStatements(count);
        return 0;
    }
    if (!useDatabase(arguments.mid(1, arguments.size() - 2))) {
        std::fprintf(stderr,
            "usage: bench_post [--without-history] postgresql SOCKET_FOLDER DATABASE ROLE COUNT"
            " | sqlite FILE COUNT | --floor-sql COUNT\n");
        return 2;
    }
    HostApplication::instance()->setTag(company);
    gStCodiUsua = QStringLiteral("PRUEBA");
    gStTipoConc = QStringLiteral("C");

    try {
        SDCOMConnection connection;
        connectToServer(connection);
        TDtmNmIcimp module;
        module.setRemoteServer(&connection);
        SClientDataSet general;
        general.setRemoteServer(&connection);
        general.setProviderName(QStringLiteral("DtsPGeneral"));
        module.setGeneralDataSet(&general);

        SClientDataSet *rules = module.QryNmIcimp;
        rules->setFilter(QStringLiteral("cod_empr = %1").arg(company));
        rules->open();
        // The server has put the history's triggers in place by now; another connection takes
        // them away for the posting and puts them back after it.
        const std::unique_ptr<Database> other
            = Database::open(ConnectionSettings::fromLoginGlobals(), InitialData::None);
        const FieldHistory history = Schema::ruleHistory();
        if (!withHistory)
            for (const QString &trigger :
                other->dialect().schemaWriter().historyTriggerNames(history))
                other->run(other->dialect().isEmbedded()
                        ? QStringLiteral("DROP TRIGGER %1").arg(trigger)
                        : QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, history.table));
        const auto field
            = [rules](const char *name) { return rules->fieldByName(QString::fromLatin1(name)); };
        qint64 elapsed = 0;
        for (int n = 0; n < count; ++n) {
            const PostedRule rule = postedRule(n);
            rules->append();
            field("cod_conc")->setAsInteger(rule.item);
            field("cod_gast")->setAsInteger(rule.expense);
            field("cod_cuen")->setAsString(rule.account);
            field("cod_ctrp")->setAsString(rule.counterAccount);
            QElapsedTimer clock;
            clock.start();
            rules->postAndApply();
            elapsed += clock.nsecsElapsed();
        }
        if (!withHistory)
            for (const QString &statement :
                other->dialect().schemaWriter().historyStatements(history, other->schema()))
                other->run(statement);
        std::printf("posts=%d seconds=%.4f\n", count, double(elapsed) / 1e9);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
