#include "ScreenSession.h"

#include "Database.h"
#include "PreparedStatement.h"
#include "PrinterSettings.h"
#include "ReportPreview.h"
#include "TDBEdit.h"
#include "TVNavegador.h"

#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

const QString saveQuestion = QStringLiteral("¿Desea guardar los cambios?");

// The ways out of a rule being entered or edited; the listing's walk over the rows is one.
enum class Way { Tab, Company, Close, Escape, Preview, Print };

// What the user has on screen when leaving.
enum class Work {
    TypedRule, // a new "other item" rule, every code typed
    RefusedRule, // the same with an account the chart does not hold
    UntouchedRule, // a new rule, nothing typed
    TypedRemark, // a remark typed over an existing rule
    UntouchedEdit, // an existing rule put in edit mode, nothing typed
};

int countOf(ScreenSession &session, const QString &statement)
{
    Database &database = session.database().database();
    const auto query = database.prepare(statement);
    database.execute(*query, {});
    const int count = query->next() ? query->value(0).toInt() : -1;
    query->finish();
    return count;
}

int storedNewRules(ScreenSession &session)
{
    return countOf(session,
        QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = 1 AND TIP_CONC = 'O' "
                       "AND COD_CONC = 2 AND COD_GAST = 1"));
}

int storedRemarks(ScreenSession &session)
{
    return countOf(
        session, QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE OBS_ERVA = 'REVISADO'"));
}

void type(ScreenSession &session, const char *edit, const QString &text)
{
    auto *widget = session.widget<TDBEdit>(edit);
    widget->setFocus();
    QTest::keyClicks(widget, text);
}

// Puts the work on screen, through the navigator and the edits, as the user would.
void prepare(ScreenSession &session, Work work)
{
    TVNavegador *navigator = session.form().VNvgdrFrm();
    switch (work) {
    case Work::TypedRule:
    case Work::RefusedRule:
        navigator->button(TVNavegador::Insert)->click();
        type(session, "DBEdtcod_conc3", QStringLiteral("2"));
        type(session, "DBEcod_gast", QStringLiteral("1"));
        type(session, "DBEditcod_ctrp", QStringLiteral("237030"));
        type(session, "DBEcod_cuen",
            work == Work::TypedRule ? QStringLiteral("250505") : QStringLiteral("999999"));
        break;
    case Work::UntouchedRule:
        navigator->button(TVNavegador::Insert)->click();
        break;
    case Work::TypedRemark:
        session.widget<TDBEdit>("DBEobs_erva")->selectAll();
        type(session, "DBEobs_erva", QStringLiteral("revisado"));
        break;
    case Work::UntouchedEdit:
        navigator->button(TVNavegador::Edit)->click();
        session.widget("DBEobs_erva")->setFocus();
        break;
    }
}

// Takes the way out; true when the screen let the user go (another tab, another company, the form
// closed, the record no longer pending, the listing previewed or printed).
bool leave(ScreenSession &session, Way way)
{
    switch (way) {
    case Way::Tab: {
        QTabBar *bar = session.tabs().tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        return session.tabs().activePageIndex() == 0;
    }
    case Way::Company:
        session.switchCompany(2);
        return Application()->tag() == 2;
    case Way::Close:
        return session.form().close();
    case Way::Escape:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return session.rules().state() == DataSet::State::Browse;
    case Way::Preview: {
        // Closes the preview once it shows; the question, if any, comes first and is answered
        // by the test's answerer.
        bool previewed = false;
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&previewed] {
            if (auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget())) {
                previewed = true;
                preview->close();
            }
        });
        closer.start();
        session.form().spbPreview()->click();
        return previewed;
    }
    case Way::Print: {
        QTemporaryDir folder;
        const QString printed = folder.filePath(QStringLiteral("listado.pdf"));
        PrinterSettings::instance().setOutputFileName(printed);
        session.form().spbReporte()->click();
        PrinterSettings::instance().setOutputFileName(QString());
        return QFileInfo::exists(printed);
    }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Work)

class TestUnsavedWork : public QObject {
    Q_OBJECT

private slots:
    void typedWorkIsSettledBeforeLeaving_data();
    void typedWorkIsSettledBeforeLeaving();
};

void TestUnsavedWork::typedWorkIsSettledBeforeLeaving_data()
{
    addBackendColumn();
    QTest::addColumn<Way>("way");
    QTest::addColumn<Work>("work");
    QTest::addColumn<QString>("answer"); // empty: no question may come
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<int>("newRules"); // in the database afterwards
    QTest::addColumn<int>("remarks");
    QTest::addColumn<bool>("refused"); // the screen showed why it could not save

    struct WayCase {
        Way way;
        const char *name;
    };
    const WayCase ways[] = { { Way::Tab, "another tab" }, { Way::Company, "another company" },
        { Way::Close, "closing" }, { Way::Escape, "Escape" },
        { Way::Preview, "previewing the listing" }, { Way::Print, "printing the listing" } };
    struct WorkCase {
        Work work;
        const char *answer;
        bool leaves;
        int newRules;
        int remarks;
        bool refused;
        const char *name;
    };
    const WorkCase works[] = {
        { Work::TypedRule, "Sí", true, 1, 0, false, "a typed rule the user saves is posted" },
        { Work::TypedRule, "No", true, 0, 0, false, "a typed rule the user drops is gone" },
        { Work::TypedRule, "Cancelar", false, 0, 0, false,
            "a typed rule the user keeps stays on screen" },
        { Work::RefusedRule, "Sí", false, 0, 0, true,
            "a typed rule the checks refuse stays on screen with the reason" },
        { Work::UntouchedRule, "", true, 0, 0, false,
            "a new rule with nothing typed goes without a question" },
        { Work::TypedRemark, "Sí", true, 0, 1, false, "a typed remark the user saves is posted" },
        { Work::TypedRemark, "No", true, 0, 0, false, "a typed remark the user drops is gone" },
        { Work::UntouchedEdit, "", true, 0, 0, false,
            "an edit with nothing typed goes without a question" },
    };
    for (Backend backend : availableBackends()) {
        for (const WayCase &way : ways) {
            for (const WorkCase &work : works) {
                const QByteArray name = QByteArray(way.name) + ": " + work.name;
                QTest::newRow(rowName(name.constData(), backend))
                    << backend << way.way << work.work << QString::fromUtf8(work.answer)
                    << work.leaves << work.newRules << work.remarks << work.refused;
            }
        }
    }
}

void TestUnsavedWork::typedWorkIsSettledBeforeLeaving()
{
    QFETCH(Way, way);
    QFETCH(Work, work);
    QFETCH(QString, answer);
    QFETCH(bool, leaves);
    QFETCH(int, newRules);
    QFETCH(int, remarks);
    QFETCH(bool, refused);
    SCREEN_SESSION(session, 1);
    session.form().show();
    session.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&session.form()));
    session.tabs().setCurrentIndex(3);
    session.form().showEditArea();
    prepare(session, work);
    const DataSet::State pending = session.rules().state();
    QVERIFY(pending == DataSet::State::Insert || pending == DataSet::State::Edit);
    const QString typedAccount = session.field("cod_cuen")->asString();

    const QuestionAnswerer answerer(answer.isEmpty() ? QStringLiteral("Cancelar") : answer);
    QCOMPARE(leave(session, way), leaves);

    QCOMPARE(answerer.asked(), answer.isEmpty() ? QStringList() : QStringList { saveQuestion });
    QCOMPARE(storedNewRules(session), newRules);
    QCOMPARE(storedRemarks(session), remarks);
    QCOMPARE(session.shownErrors().isEmpty(), !refused);
    if (leaves) {
        QVERIFY(session.rules().state() != DataSet::State::Insert
            && session.rules().state() != DataSet::State::Edit);
        return;
    }
    // Everything as the user left it: the tab, the company, the window and what was typed.
    QCOMPARE(session.rules().state(), pending);
    QCOMPARE(session.field("cod_cuen")->asString(), typedAccount);
    QCOMPARE(session.tabs().activePageIndex(), 3);
    QCOMPARE(Application()->tag(), 1);
    QCOMPARE(session.form().cmbEmpresa()->codigo(), QStringLiteral("1"));
    QVERIFY(session.form().isVisible());
}

QTEST_MAIN(TestUnsavedWork)
#include "tst_unsavedwork.moc"
