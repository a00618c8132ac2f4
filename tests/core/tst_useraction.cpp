#include "Exceptions.h"
#include "ShownErrors.h"

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

namespace {

void raise(const QString &message)
{
    throw Exception(message);
}

} // namespace

class TestUserAction : public QObject {
    Q_OBJECT
private slots:
    void oneActionShowsEachMessageOnce_data();
    void oneActionShowsEachMessageOnce();
    void separateActionsShowTheSameMessageAgain();
    void aDialogWaitingForTheUserStartsAfresh();
    void aMessageBeingShownDoesNotStartAfresh();
};

void TestUserAction::oneActionShowsEachMessageOnce_data()
{
    QTest::addColumn<QStringList>("raisedByParts");
    QTest::addColumn<QString>("raisedByTheAction");
    QTest::addColumn<QStringList>("shown");

    const QString damaged
        = QStringLiteral("No se pudo ejecutar la sentencia: database disk image is malformed");
    const QString other = QStringLiteral("La empresa 7 no existe.");
    QTest::newRow("the same error of many rows is shown once")
        << QStringList(42, damaged) << QString() << QStringList { damaged };
    QTest::newRow("different errors are each shown once, in the order raised")
        << QStringList { damaged, other, damaged, other } << QString()
        << QStringList { damaged, other };
    QTest::newRow("the action failing with what its parts showed adds nothing")
        << QStringList { damaged, damaged } << damaged << QStringList { damaged };
    QTest::newRow("the action failing with an error of its own shows it too")
        << QStringList { damaged } << other << QStringList { damaged, other };
    QTest::newRow("an action whose parts raise nothing shows its own error")
        << QStringList() << other << QStringList { other };
}

// Each part (a control showing the row, a row being calculated) is an event handler of its own
// inside the action, as the controls bound to a dataset are inside an opening.
void TestUserAction::oneActionShowsEachMessageOnce()
{
    QFETCH(QStringList, raisedByParts);
    QFETCH(QString, raisedByTheAction);
    QFETCH(QStringList, shown);
    VardelTest::ShownErrors messages;
    guard([&] {
        for (const QString &message : raisedByParts)
            guard([&] { raise(message); });
        if (!raisedByTheAction.isEmpty())
            raise(raisedByTheAction);
    });
    QCOMPARE(messages.all(), shown);
}

void TestUserAction::separateActionsShowTheSameMessageAgain()
{
    VardelTest::ShownErrors messages;
    const QString refused = QStringLiteral("Falta el gasto");
    guard([&] { raise(refused); });
    guard([&] { raise(refused); });
    {
        UserAction opening;
        guard([&] { raise(refused); });
    }
    guard([&] { raise(refused); });
    QCOMPARE(messages.all(), QStringList(4, refused));
}

// A dialog opened by an action (a lookup, the notes window) waits for the user: each thing the
// user does there is an action of its own and shows its message again.
void TestUserAction::aDialogWaitingForTheUserStartsAfresh()
{
    VardelTest::ShownErrors messages;
    const QString empty = QStringLiteral("La nota está vacía.");
    guard([&] {
        QDialog dialog;
        // The second try comes once the dialog's loop has gone back to waiting, whatever the
        // machine's load: two timers could fire in one pass of the loop.
        QTimer::singleShot(0, &dialog, [&] {
            guard([&] { raise(empty); });
            QObject::connect(
                QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                &dialog,
                [&] {
                    QTimer::singleShot(0, &dialog, [&] {
                        guard([&] { raise(empty); });
                        dialog.reject();
                    });
                },
                Qt::SingleShotConnection);
        });
        dialog.exec();
        raise(empty);
    });
    QCOMPARE(messages.all(), QStringList(2, empty));
}

// A message box waits for the user too, but on the message: the rest of the same action must
// not show the message again once it is closed.
void TestUserAction::aMessageBeingShownDoesNotStartAfresh()
{
    QStringList shown;
    setErrorDisplay([&shown](const QString &message) {
        shown << message;
        QEventLoop box;
        QTimer::singleShot(20, &box, &QEventLoop::quit);
        box.exec();
    });
    const QString damaged = QStringLiteral("database disk image is malformed");
    guard([&] {
        for (int row = 0; row < 3; ++row)
            guard([&] { raise(damaged); });
    });
    setErrorDisplay({});
    QCOMPARE(shown, QStringList { damaged });
}

QTEST_MAIN(TestUserAction)
#include "tst_useraction.moc"
