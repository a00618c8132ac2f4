// The rule the user is on stays the current one when the screen reads the rules again (F5),
// by its key rather than by its place; and a rule another user changed meanwhile is shown as it
// now is when the user posts over it.

#include "ScreenSession.h"

#include "TDBEdit.h"
#include "TVardelDBgrid.h"

#include <QSqlQuery>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

void run(ScreenSession &session, const QString &statement)
{
    QSqlQuery query(session.database().database().connection());
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

// The screen shown and active, on the concepts' rule 4/1, the fifth of the tab.
bool onTheFifthRule(ScreenSession &session)
{
    session.form().show();
    session.form().activateWindow();
    if (!QTest::qWaitForWindowActive(&session.form()))
        return false;
    session.goToRow(5);
    return session.currentKey() == u"1/4/1/C";
}

// The keys of the rules the tab shows, in the order shown.
QStringList shownKeys(ScreenSession &session)
{
    QStringList keys;
    SClientDataSet &rules = session.rules();
    for (rules.first(); !rules.eof(); rules.next())
        keys << session.currentKey();
    return keys;
}

} // namespace

class TestCurrentRule : public QObject {
    Q_OBJECT

private slots:
    void f5StaysOnTheRuleWhateverMovedBeforeIt_data();
    void f5StaysOnTheRuleWhateverMovedBeforeIt();
    void aPostOverAnotherUsersChangeShowsTheRuleAsItNowIs_data() { addBackendRows(); }
    void aPostOverAnotherUsersChangeShowsTheRuleAsItNowIs();
};

void TestCurrentRule::f5StaysOnTheRuleWhateverMovedBeforeIt_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("changedKey");
    QTest::addColumn<bool>("shown");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a rule before it deleted by another user", backend))
            << backend
            << "DELETE FROM NM_ICIMP WHERE COD_EMPR = 1 AND TIP_CONC = 'C' AND COD_CONC = 1 AND "
               "COD_GAST = 30"
            << "1/1/30/C" << false;
        QTest::newRow(rowName("a rule before it added by another user", backend))
            << backend
            << "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
               "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 2, '510506', '250505', 20, 'C', 'ANA', "
               "'2024-02-01 08:00:00.000', 'A')"
            << "1/2/20/C" << true;
    }
}

void TestCurrentRule::f5StaysOnTheRuleWhateverMovedBeforeIt()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, changedKey);
    QFETCH(bool, shown);
    SCREEN_SESSION(session, 1);
    QVERIFY(onTheFifthRule(session));
    QCOMPARE(shownKeys(session).contains(changedKey), !shown);
    session.goToRow(5);
    run(session, meanwhile);

    session.form().DBGFrm()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);

    QCOMPARE(session.shownErrors(), QStringList());
    QCOMPARE(session.currentKey(), QStringLiteral("1/4/1/C"));
    // The rules were read again, the other user's change with them, and the current rule is the
    // one at its place among them (where each engine lists a new row is its own).
    const int place = session.rules().recNo();
    const QStringList keys = shownKeys(session);
    QCOMPARE(keys.contains(changedKey), shown);
    QCOMPARE(keys.indexOf(QStringLiteral("1/4/1/C")) + 1, place);
}

void TestCurrentRule::aPostOverAnotherUsersChangeShowsTheRuleAsItNowIs()
{
    SCREEN_SESSION(session, 1);
    QVERIFY(onTheFifthRule(session));
    const QString account = session.field("cod_cuen")->asString();
    run(session,
        QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '520506' WHERE COD_EMPR = 1 AND TIP_CONC "
                       "= 'C' AND COD_CONC = 4 AND COD_GAST = 1"));
    QVERIFY(account != u"520506");

    session.form().showEditArea();
    auto *remark = session.widget<TDBEdit>("DBEobs_erva");
    remark->setFocus();
    remark->selectAll();
    QTest::keyClicks(remark, QStringLiteral("mi nota"));
    QCOMPARE(session.rules().state(), DataSet::State::Edit);
    QTest::keyClick(remark, Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(session.shownErrors(),
        QStringList { QStringLiteral("Otro usuario modificó o eliminó este registro mientras "
                                     "usted lo editaba. Se muestra como está ahora; lo que "
                                     "escribió no se grabó.") });
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    QCOMPARE(session.currentKey(), QStringLiteral("1/4/1/C"));
    // As the other user left it, on screen too.
    QCOMPARE(session.field("cod_cuen")->asString(), QStringLiteral("520506"));
    QCOMPARE(session.widget<TDBEdit>("DBEcod_cuen")->text(), QStringLiteral("520506"));
    QVERIFY(remark->text() != u"MI NOTA");
}

QTEST_MAIN(TestCurrentRule)
#include "tst_currentrule.moc"
