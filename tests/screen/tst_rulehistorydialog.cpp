// The history of the rules on the screen: Herramientas opens a rule's history or the company's,
// the company's filters narrow it, its grid leads to a deleted rule's history, and restoring a
// version posts it through the screen's own checks and stamp, writing nothing when they refuse.

#include "ScreenSession.h"

#include "HistoryFixture.h"
#include "HistoryListing.h"
#include "HistoryTerms.h"
#include "RuleHistory.h"
#include "RuleHistoryDialog.h"
#include "RuleMessages.h"
#include "SDCOMConnection.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>

using namespace VardelTest;
using HistoryTest::row;
using ScreenTest::ScreenSession;

namespace {

// Company 1's demo rule C 2/10 (account 510515, counter-account 250505) was created with another
// account and later changed to it.
QStringList changedAccount(const char *firstAccount)
{
    return {
        row(1001, "2024-03-01 10:00:00.000", "ANA", "A", "C", 2, 10, "COD_CUEN", nullptr,
            firstAccount),
        row(1002, "2024-03-01 10:00:00.000", "ANA", "A", "C", 2, 10, "COD_CTRP", nullptr, "250505"),
        row(1003, "2024-03-05 09:00:00.000", "LUIS", "M", "C", 2, 10, "COD_CUEN", firstAccount,
            "510515"),
    };
}

// A rule of company 1 that was created and then deleted.
QStringList deletedRule(
    const char *letter, int item, int expense, const char *account, const char *counterAccount)
{
    return {
        QStringLiteral("DELETE FROM NM_ICIMP WHERE COD_EMPR = 1 AND TIP_CONC = '%1' AND COD_CONC "
                       "= %2 AND COD_GAST = %3")
            .arg(QLatin1String(letter), QString::number(item), QString::number(expense)),
        row(1001, "2024-03-01 10:00:00.000", "ANA", "A", letter, item, expense, "COD_CUEN", nullptr,
            account),
        row(1002, "2024-03-01 10:00:00.000", "ANA", "A", letter, item, expense, "COD_CTRP", nullptr,
            counterAccount),
        row(1003, "2024-03-15 09:00:00.000", "ANA", "E", letter, item, expense, "COD_CUEN", account,
            nullptr),
        row(1004, "2024-03-15 09:00:00.000", "ANA", "E", letter, item, expense, "COD_CTRP",
            counterAccount, nullptr),
    };
}

void prepare(ScreenSession &session, const QStringList &statements)
{
    Database &database = session.database().database();
    HistoryTest::createTable(database);
    for (const QString &statement : statements)
        RuleSetTest::run(database, statement);
    // The screen reads the rules again, as on opening the company.
    session.switchCompany(1);
}

// The stored rule of company 1, as "account|counter-account|remark|operation|user|time", or
// "none".
QString storedRule(ScreenSession &session, const char *letter, int item, int expense)
{
    QSqlQuery query(session.database().database().connection());
    query.prepare(QStringLiteral("SELECT COD_CUEN, COD_CTRP, COALESCE(OBS_ERVA, ''), ACT_ESTA, "
                                 "ACT_USUA, ACT_HORA FROM NM_ICIMP WHERE COD_EMPR = 1 AND "
                                 "TIP_CONC = ? AND COD_CONC = ? AND COD_GAST = ?"));
    query.addBindValue(QLatin1String(letter));
    query.addBindValue(item);
    query.addBindValue(expense);
    if (!query.exec() || !query.next())
        return QStringLiteral("none");
    QStringList values;
    for (int column = 0; column < 6; ++column)
        values << query.value(column).toString();
    return values.join(u'|');
}

// Runs Herramientas > `action` as the user does (on the current rule) and `shown` on the
// dialog once it is up; the dialog is closed after, unless `shown` closed it.
void openHistory(ScreenSession &session, const char *action,
    const std::function<void(RuleHistoryDialog &)> &shown)
{
    bool done = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<RuleHistoryDialog *>(QApplication::activeModalWidget());
        if (done || !dialog)
            return;
        done = true;
        shown(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    watcher.start();
    auto *item = session.form().findChild<QAction *>(QString::fromLatin1(action));
    QVERIFY(item);
    item->trigger();
    QVERIFY(done);
}

void click(RuleHistoryDialog &dialog, const char *button)
{
    auto *found = dialog.findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY(found);
    found->click();
}

QList<qint64> sequencesOf(const QList<HistoryEntry> &entries)
{
    QList<qint64> sequences;
    for (const HistoryEntry &entry : entries)
        sequences << entry.sequence;
    return sequences;
}

struct RuleOnScreen {
    const char *letter;
    int item;
    int expense;
};

} // namespace

Q_DECLARE_METATYPE(RuleOnScreen)

class TestRuleHistoryDialog : public QObject {
    Q_OBJECT

private slots:
    void theToolsMenuOffersBothHistories_data() { addBackendRows(); }
    void theToolsMenuOffersBothHistories();
    void aRestoredVersionIsPostedAsAnEdit_data() { addBackendRows(); }
    void aRestoredVersionIsPostedAsAnEdit();
    void aDeletedRuleIsCreatedAgainFromTheCompanysHistory_data() { addBackendRows(); }
    void aDeletedRuleIsCreatedAgainFromTheCompanysHistory();
    void aRefusedVersionWritesNothing_data();
    void aRefusedVersionWritesNothing();
    void theFiltersNarrowTheGridAndTheCsvHoldsIt_data() { addBackendRows(); }
    void theFiltersNarrowTheGridAndTheCsvHoldsIt();
};

void TestRuleHistoryDialog::theToolsMenuOffersBothHistories()
{
    SCREEN_SESSION(session, 1);
    prepare(session, changedAccount("510506"));
    auto *tools = session.form().MMnFrm()->findChild<QMenu *>(QStringLiteral("Herramientas1"));
    QVERIFY(tools);
    QStringList items;
    for (QAction *action : tools->actions())
        items << action->text().remove(u'&');
    QVERIFY(items.contains(QStringLiteral("Historial de la regla")));
    QVERIFY(items.contains(QStringLiteral("Historial de la empresa")));

    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));
    openHistory(session, "HistorialRegla1", [](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.isShowingRule());
        QCOMPARE(sequencesOf(dialog.shownEntries()).mid(dialog.shownEntries().size() - 3),
            QList<qint64>({ 1001, 1002, 1003 }));
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("GrdHistorial"));
        const int last = grid->rowCount() - 1;
        QCOMPARE(grid->item(last, 7)->text(), QStringLiteral("Cuenta"));
        QCOMPARE(grid->item(last, 8)->text(), QStringLiteral("510506 - SUELDOS - ADMINISTRACIÓN"));
        QCOMPARE(grid->item(last, 9)->text(),
            QStringLiteral("510515 - HORAS EXTRAS Y RECARGOS - ADMINISTRACIÓN"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("BtnRestaurar"))->text(),
            HistoryTerms::restoreCaption.toString());
    });
    openHistory(session, "HistorialEmpresa1",
        [](RuleHistoryDialog &dialog) { QVERIFY(!dialog.isShowingRule()); });
    QCOMPARE(session.shownErrors(), QStringList());
}

void TestRuleHistoryDialog::aRestoredVersionIsPostedAsAnEdit()
{
    SCREEN_SESSION(session, 1);
    prepare(session, changedAccount("510506"));
    QVERIFY(session.rules().locate(QStringLiteral("cod_conc;cod_gast"), QVariantList { 2, 10 }));

    openHistory(session, "HistorialRegla1", [](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.chooseEntry(1002));
        click(dialog, "BtnRestaurar");
        QVERIFY(!dialog.isVisible());
    });

    QCOMPARE(session.shownErrors(), QStringList());
    const QStringList stored = storedRule(session, "C", 2, 10).split(u'|');
    QCOMPARE(stored.mid(0, 5),
        QStringList({ QStringLiteral("510506"), QStringLiteral("250505"), QString(),
            QStringLiteral("M"), QStringLiteral("PRUEBA") }));
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    QCOMPARE(session.field("cod_cuen")->asString(), QStringLiteral("510506"));
    // The database's history has the restore as the user's edit.
    QSqlQuery written(session.database().database().connection());
    QVERIFY(written.exec(QStringLiteral(
        "SELECT OPE_HIST, CAM_HIST, VAL_ANTE, VAL_NUEV FROM NM_ICIMP_HIST WHERE USU_HIST = "
        "'PRUEBA' ORDER BY SEC_HIST")));
    QStringList rows;
    while (written.next())
        rows << QStringList { written.value(0).toString(), written.value(1).toString(),
            written.value(2).toString(), written.value(3).toString() }
                    .join(u' ');
    QCOMPARE(rows, QStringList { QStringLiteral("M COD_CUEN 510515 510506") });
}

void TestRuleHistoryDialog::aDeletedRuleIsCreatedAgainFromTheCompanysHistory()
{
    SCREEN_SESSION(session, 1);
    prepare(session, deletedRule("P", 4, 10, "510539", "253005"));
    QCOMPARE(storedRule(session, "P", 4, 10), QStringLiteral("none"));

    openHistory(session, "HistorialEmpresa1", [](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.chooseEntry(1001));
        click(dialog, "BtnVerRegla");
        QVERIFY(dialog.isShowingRule());
        QCOMPARE(sequencesOf(dialog.shownEntries()), QList<qint64>({ 1001, 1002, 1003, 1004 }));
        QVERIFY(dialog.chooseEntry(1004));
        click(dialog, "BtnRestaurar");
        QVERIFY(!dialog.isVisible());
    });

    QCOMPARE(session.shownErrors(), QStringList());
    QCOMPARE(storedRule(session, "P", 4, 10).split(u'|').mid(0, 5),
        QStringList({ QStringLiteral("510539"), QStringLiteral("253005"), QString(),
            QStringLiteral("A"), QStringLiteral("PRUEBA") }));
    QCOMPARE(session.form().PgCtrlTipo()->activePageIndex(), 2);
}

void TestRuleHistoryDialog::aRefusedVersionWritesNothing_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<RuleOnScreen>("rule");
    QTest::addColumn<qint64>("entry");
    QTest::addColumn<QString>("refusal");
    struct Case {
        const char *name;
        QStringList history;
        RuleOnScreen rule;
        qint64 entry;
        QString refusal;
    };
    const QList<Case> cases = {
        { "a version whose account left the chart", changedAccount("519999"), { "C", 2, 10 }, 1002,
            RuleMessages::accountMissing.toString() },
        { "a deleted general expense beside the item's particular ones",
            deletedRule("C", 1, 1, "510506", "250505"), { "C", 1, 1 }, 1004,
            RuleMessages::generalExpenseTaken.toString() },
    };
    for (Backend backend : availableBackends())
        for (const Case &c : cases)
            QTest::newRow(rowName(c.name, backend))
                << backend << c.history << c.rule << c.entry << c.refusal;
}

void TestRuleHistoryDialog::aRefusedVersionWritesNothing()
{
    QFETCH(QStringList, history);
    QFETCH(RuleOnScreen, rule);
    QFETCH(qint64, entry);
    QFETCH(QString, refusal);
    SCREEN_SESSION(session, 1);
    prepare(session, history);
    const QString before = storedRule(session, rule.letter, rule.item, rule.expense);
    QSqlQuery count(session.database().database().connection());
    const QString countRules = QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP");
    QVERIFY(count.exec(countRules) && count.next());
    const int rules = count.value(0).toInt();

    openHistory(session, "HistorialEmpresa1", [&](RuleHistoryDialog &dialog) {
        QVERIFY(dialog.chooseEntry(entry));
        click(dialog, "BtnRestaurar");
        // The user reads the refusal and may choose another version.
        QVERIFY(dialog.isVisible());
    });

    QCOMPARE(session.shownErrors(), QStringList { refusal });
    QCOMPARE(storedRule(session, rule.letter, rule.item, rule.expense), before);
    QVERIFY(count.exec(countRules) && count.next());
    QCOMPARE(count.value(0).toInt(), rules);
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    QCOMPARE(session.rules().changeCount(), 0);
}

void TestRuleHistoryDialog::theFiltersNarrowTheGridAndTheCsvHoldsIt()
{
    SCREEN_SESSION(session, 1);
    prepare(session,
        changedAccount("510506")
            + deletedRule("P", 4, 10, "510539", "253005")
                  .mid(1)
                  .replaceInStrings(QStringLiteral("(100"), QStringLiteral("(200")));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("historial.csv"));

    openHistory(session, "HistorialEmpresa1", [&](RuleHistoryDialog &dialog) {
        auto *type = dialog.findChild<QComboBox *>(QStringLiteral("CmbTipo"));
        type->setCurrentIndex(type->findData(QStringLiteral("P")));
        auto *field = dialog.findChild<QComboBox *>(QStringLiteral("CmbCampo"));
        field->setCurrentIndex(field->findData(QStringLiteral("COD_CTRP")));
        click(dialog, "BtnConsultar");
        QCOMPARE(sequencesOf(dialog.shownEntries()).mid(dialog.shownEntries().size() - 2),
            QList<qint64>({ 2002, 2004 }));
        for (const HistoryEntry &entry : dialog.shownEntries()) {
            QCOMPARE(entry.key.itemType, QStringLiteral("P"));
            QCOMPARE(entry.field, QStringLiteral("COD_CTRP"));
        }
        ScreenTest::whenModalShown([&](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            QVERIFY(files);
            QCOMPARE(files->objectName(), QStringLiteral("DlgExportarCsv"));
            files->selectFile(file);
            QMetaObject::invokeMethod(files, "accept");
        });
        click(dialog, "BtnExportarCsv");
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The bytes `vardel history --format csv` prints for the same rows.
        QCOMPARE(written.readAll(), HistoryListing::csv(dialog.shownEntries()).toUtf8());
    });
    QCOMPARE(session.shownErrors(), QStringList());
}

QTEST_MAIN(TestRuleHistoryDialog)
#include "tst_rulehistorydialog.moc"
