/*
 * Presses the lookup buttons of the edit form and checks the SQL they run, the field a choice
 * lands in, and their silence on a read-only screen. Each test opens its own session and hands
 * whenModalShown a callback before the click, because the callback has to act on the shared
 * Captura window while the click is still running. What it saw goes into local variables captured
 * by reference, which the checks read once the click has returned. The first test runs on SQLite
 * over its own table of companies; the others take their rows from addBackendRows().
 */
#include "ScreenSession.h"

#include "DataProvider.h"
#include "TVPField.h"

#include <QLineEdit>
#include <QPushButton>

using namespace VardelTest;
using ScreenTest::ScreenSession;

class TestLookupButtons : public QObject {
    Q_OBJECT

private slots:
    void clickWritesTheStatementOfTheCurrentCompany_data();
    void clickWritesTheStatementOfTheCurrentCompany();
    void counterAccountListsAccountsAndFillsTheCounterAccount_data() { addBackendRows(); }
    void counterAccountListsAccountsAndFillsTheCounterAccount();
    void aChoiceOnABrowsingRuleStartsItsEditAndLandsInTheField_data() { addBackendRows(); }
    void aChoiceOnABrowsingRuleStartsItsEditAndLandsInTheField();
    void aReadOnlyScreenOffersNoLookupAndStartsNoEdit_data() { addBackendRows(); }
    void aReadOnlyScreenOffersNoLookupAndStartsNoEdit();
};

void TestLookupButtons::clickWritesTheStatementOfTheCurrentCompany_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("company");
    QTest::addColumn<QStringList>("statement");
    QTest::addColumn<int>("rows");

    struct Lookup {
        const char *button;
        QString select;
        QString from;
        QString indicator;
        // A value of -1 leaves the count for company 1 unchecked; the other two companies are
        // expected to list nothing, whatever stands here.
        int rowsOfCompany1;
    };
    const Lookup lookups[] = {
        { "VPFldcod_gast", "select cod_gast, nom_gast, tip_gast", "from nm_gacon", {}, 4 },
        { "VPFldcod_cuen", "select cod_cuen, nom_cuen", "from nm_ctaco", {}, -1 },
        { "VPFldcod_ctrp", "select cod_cuen, nom_cuen", "from nm_ctaco", {}, -1 },
        { "VPFldcod_conc", "select cod_conc, nom_conc, tip_conc", "from nm_conce", {}, -1 },
        { "VPFldcod_para", "select cod_prov, nom_prov", "from nm_bepro", "  and ind_prov = 'A'",
            3 },
        { "VPFldcod_prov", "select cod_prov, nom_prov", "from nm_bepro", "  and ind_prov = 'P'",
            4 },
        { "VPFldcod_otro", "select cod_prov, nom_prov", "from nm_bepro", "  and ind_prov = 'O'",
            3 },
    };
    for (const Lookup &lookup : lookups) {
        for (int company : { 1, 0, -5 }) {
            // For VPFldcod_para in company -5 the third line is "where cod_empr = -5" and the
            // indicator makes a fourth; without an indicator the list stops at three.
            QStringList statement { lookup.select, lookup.from,
                QStringLiteral("where cod_empr = %1").arg(company) };
            if (!lookup.indicator.isEmpty())
                statement.append(lookup.indicator);
            QTest::addRow("%s in company %d", lookup.button, company)
                << lookup.button << company << statement
                << (company == 1 ? lookup.rowsOfCompany1 : 0);
        }
    }
}

void TestLookupButtons::clickWritesTheStatementOfTheCurrentCompany()
{
    QFETCH(QString, button);
    QFETCH(int, company);
    QFETCH(QStringList, statement);
    QFETCH(int, rows);

    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    // The company is read at the moment of the click.
    Application()->setTag(company);
    auto *lookup = session.form().findChild<TVPField *>(button);
    // A statement the button would not write is planted first, so a match below can only come from
    // the click.
    lookup->setSql({ QStringLiteral("select * from nm_icimp") });

    bool shown = false;
    int listed = -1;
    QStringList statementWhenShown;
    ScreenTest::whenModalShown([&](QWidget *modal) {
        shown = modal == Captura;
        // Read here, with the window open, to show that the statement was in place by then; the
        // same check after the click shows that it stays.
        statementWhenShown = lookup->sql();
        listed = Captura->CdsTmp()->recordCount();
        if (modal)
            modal->close();
    });
    lookup->click();

    QVERIFY(session.shownErrors().isEmpty());
    QVERIFY(shown);
    QCOMPARE(statementWhenShown, statement);
    QCOMPARE(lookup->sql(), statement);
    if (rows >= 0)
        QCOMPARE(listed, rows);
}

void TestLookupButtons::counterAccountListsAccountsAndFillsTheCounterAccount()
{
    SCREEN_SESSION(session, 1);
    // Kept because the list shows cod_cuen codes: the choice has to go to cod_ctrp and leave the
    // rule's own account alone.
    const QString account = session.field("cod_cuen")->asString();
    session.rules().edit();

    QString chosen;
    ScreenTest::whenModalShown([&](QWidget *modal) {
        if (modal != Captura)
            return;
        DataSet *listed = Captura->CdsTmp();
        // Going to the last row picks a code by position, so no account code is fixed in the test.
        listed->last();
        chosen = listed->fieldByName(QStringLiteral("cod_cuen"))->asString();
        Captura->BitBtnAceptar()->click();
    });
    session.widget<TVPField>("VPFldcod_ctrp")->click();

    QVERIFY(session.shownErrors().isEmpty());
    // An empty choice would mean the callback never reached a listed account, and it could match
    // an empty field below.
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(session.field("cod_ctrp")->asString().trimmed(), chosen.trimmed());
    QCOMPARE(session.field("cod_cuen")->asString(), account);
}

void TestLookupButtons::aChoiceOnABrowsingRuleStartsItsEditAndLandsInTheField()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    session.form().showEditArea();
    // The test starts no edit itself, so the Edit state checked later comes from the choice.
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    const QString item = session.field("cod_conc")->asString();

    QString chosen;
    ScreenTest::whenModalShown([&](QWidget *modal) {
        if (modal != Captura)
            return;
        DataSet *listed = Captura->CdsTmp();
        listed->last();
        chosen = listed->fieldByName(QStringLiteral("cod_cuen"))->asString();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    session.widget<TVPField>("VPFldcod_cuen")->click();

    QCOMPARE(session.shownErrors(), QStringList());
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(session.rules().state(), DataSet::State::Edit);
    QCOMPARE(session.field("cod_cuen")->asString(), chosen);
    QCOMPARE(session.widget<QLineEdit>("DBEcod_cuen")->text(), chosen);
    QCOMPARE(session.field("cod_conc")->asString(), item);
    QVERIFY(session.rules().isEdited());
}

void TestLookupButtons::aReadOnlyScreenOffersNoLookupAndStartsNoEdit()
{
    SCREEN_SESSION(session, 1);
    session.form().show();
    session.form().showEditArea();
    session.form().setReadOnly(QStringLiteral("Solo lectura: prueba."));
    const QString account = session.field("cod_cuen")->asString();

    bool offered = false;
    QStringList enabled;
    for (const char *name : { "VPFldcod_cuen", "VPFldcod_ctrp", "VPFldcod_gast" }) {
        auto *button = session.widget<TVPField>(name);
        // Names are collected instead of checked on the spot, so a failure lists each button left
        // enabled.
        if (button->isEnabled())
            enabled << QString::fromLatin1(name);
        ScreenTest::whenModalShown([&](QWidget *modal) {
            if (modal != Captura)
                return;
            offered = true;
            // Should a lookup open after all, the callback makes a real choice, so the state and
            // account checks would notice it too.
            Captura->CdsTmp()->last();
            QTest::keyClick(modal, Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QVERIFY(!offered);
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    QCOMPARE(session.field("cod_cuen")->asString(), account);
    QCOMPARE(enabled, QStringList());
    QCOMPARE(session.shownErrors(), QStringList());

    // Writable again, the lookups are offered again.
    session.form().setReadOnly(QString());
    QVERIFY(session.widget<TVPField>("VPFldcod_cuen")->isEnabled());
}

QTEST_MAIN(TestLookupButtons)
#include "tst_lookupbuttons.moc"
