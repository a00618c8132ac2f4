// A careless administrator's or an attacker's `sqlite3` on the demo database's history: a value
// changed and the seals emptied from its row on. The screen's next post is refused with a message
// that names the row and says what to do, the typed rule stays in insert mode, and nothing is
// written; once the history is back as it was sealed, the same post goes through.

#include "RuleSession.h"

#include "ChainMessages.h"
#include "Database.h"
#include "HistoryChain.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Reliability;
using namespace VardelTest;

namespace {

void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        throw Exception(statement + u'\n' + query.lastError().text());
}

QVariantList typedValues(DataSet &rules)
{
    QVariantList values;
    for (Field *field : rules.fields())
        values << field->value();
    return values;
}

QString verdictOf(const ChainCheck &check)
{
    return check.breaks ? check.breaks->message : ChainMessages::holds(check.rows);
}

} // namespace

class TestHistoryTampering : public QObject {
    Q_OBJECT

private slots:
    void aPostOnAHistoryWhoseSealsWereEmptiedIsRefusedUntilItIsRestored();
};

void TestHistoryTampering::aPostOnAHistoryWhoseSealsWereEmptiedIsRefusedUntilItIsRestored()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Database &connection = database.database();
    QCOMPARE(verdictOf(HistoryChain::verify(connection)), ChainMessages::holds(349));
    // What a restore from a copy made now would put back.
    run(connection,
        QStringLiteral("CREATE TABLE COPIA AS SELECT * FROM NM_ICIMP_HIST WHERE SEC_HIST >= 17"));
    run(connection,
        QStringLiteral("UPDATE NM_ICIMP_HIST SET VAL_NUEV = '999' WHERE SEC_HIST = 17"));
    run(connection,
        QStringLiteral("UPDATE NM_ICIMP_HIST SET HAS_HIST = NULL WHERE SEC_HIST >= 17"));

    RuleSession session(database.settings());
    const QList<QVariantList> before = session.allRules();
    DataSet &rules = session.rules();
    rules.open();
    session.typeNewRule(typedRule(1, 7, 1, QStringLiteral("C"), QStringLiteral("NUEVA")));
    const QVariantList typed = typedValues(rules);
    const QString refusal = errorOf([&] { rules.postAndApply(); });

    QCOMPARE(refusal,
        ChainMessages::sealingRefused(
            ChainMessages::sealRemoved(17), session.server().database().description()));
    QCOMPARE(rules.state(), DataSet::State::Insert);
    QCOMPARE(typedValues(rules), typed);
    QCOMPARE(session.allRules(), before);
    QCOMPARE(verdictOf(HistoryChain::verify(connection)), ChainMessages::sealRemoved(17));

    run(connection, QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST >= 17"));
    run(connection, QStringLiteral("INSERT INTO NM_ICIMP_HIST SELECT * FROM COPIA"));
    rules.postAndApply();
    QCOMPARE(rules.state(), DataSet::State::Browse);
    QCOMPARE(session.allRules().size(), before.size() + 1);
    // A row for each of the seven fields the new rule has.
    QCOMPARE(verdictOf(HistoryChain::verify(connection)), ChainMessages::holds(349 + 7));
}

QTEST_GUILESS_MAIN(TestHistoryTampering)
#include "tst_historytampering.moc"
