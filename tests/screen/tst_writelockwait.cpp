// Another program writing the database's file while the user saves a rule: the screen waits with
// a progress that says whom it waits for, saves once the other program is done, and saves nothing
// when the user stops waiting.

#include "ScreenSession.h"

#include "TDBEdit.h"
#include "TVNavegador.h"
#include "WriteLockWait.h"

#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

int storedRemarks(ScreenSession &session)
{
    Database &database = session.database().database();
    const auto query = database.prepare(
        QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE OBS_ERVA = 'REVISADO'"));
    database.execute(*query, {});
    const int count = query->next() ? query->value(0).toInt() : -1;
    query->finish();
    return count;
}

// A remark typed over the first rule, as the user types it.
void typeRemark(ScreenSession &session)
{
    session.form().show();
    session.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&session.form()));
    session.form().showEditArea();
    auto *remark = session.widget<TDBEdit>("DBEobs_erva");
    remark->setFocus();
    remark->selectAll();
    QTest::keyClicks(remark, QStringLiteral("revisado"));
    QCOMPARE(session.rules().state(), DataSet::State::Edit);
}

// Acts once on the waiting progress as soon as it shows, keeping what it said.
class ProgressWatch {
public:
    explicit ProgressWatch(std::function<void(QProgressDialog &)> action)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<QProgressDialog *>(window);
                if (!progress || progress->objectName() != u"PrgEsperaEscritura"
                    || !progress->isVisible())
                    continue;
                m_timer.stop();
                label = progress->labelText();
                action(*progress);
                return;
            }
        });
        m_timer.start();
    }

    QString label; // empty while it never showed

private:
    QTimer m_timer;
};

bool waitingProgressLeft()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
        [](QWidget *window) { return window->objectName() == u"PrgEsperaEscritura"; });
}

} // namespace

class TestWriteLockWait : public QObject {
    Q_OBJECT
private slots:
    void aSaveWaitsForAnotherWriterAndThenGoesThrough();
    void stoppingTheWaitSavesNothingAndKeepsTheTyping();
};

void TestWriteLockWait::aSaveWaitsForAnotherWriterAndThenGoesThrough()
{
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    typeRemark(session);
    const std::unique_ptr<Database> other = session.database().openAnother();
    other->run(QStringLiteral("BEGIN IMMEDIATE"));

    // The other program is done once the screen shows that it waits.
    ProgressWatch watch([&other](QProgressDialog &) { other->run(QStringLiteral("COMMIT")); });
    session.form().VNvgdrFrm()->button(TVNavegador::Post)->click();

    QCOMPARE(watch.label, WriteLockTerms::waiting(session.database().database().description()));
    QCOMPARE(session.shownErrors(), QStringList());
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    QCOMPARE(storedRemarks(session), 1);
    QVERIFY(!waitingProgressLeft());
}

void TestWriteLockWait::stoppingTheWaitSavesNothingAndKeepsTheTyping()
{
    ScreenSession session(Backend::SQLite, 1);
    QVERIFY2(session.isValid(), qPrintable(session.errorString()));
    typeRemark(session);
    const std::unique_ptr<Database> other = session.database().openAnother();
    other->run(QStringLiteral("BEGIN IMMEDIATE"));

    ProgressWatch watch([](QProgressDialog &progress) { progress.cancel(); });
    session.form().VNvgdrFrm()->button(TVNavegador::Post)->click();
    other->run(QStringLiteral("ROLLBACK"));

    const QString description = session.database().database().description();
    QCOMPARE(watch.label, WriteLockTerms::waiting(description));
    QCOMPARE(session.shownErrors(), QStringList { WriteLockTerms::stopped(description) });
    QCOMPARE(session.rules().state(), DataSet::State::Edit);
    QCOMPARE(session.field("obs_erva")->asString(), QStringLiteral("REVISADO"));
    QCOMPARE(storedRemarks(session), 0);
    QVERIFY(!waitingProgressLeft());
}

QTEST_MAIN(TestWriteLockWait)
#include "tst_writelockwait.moc"
