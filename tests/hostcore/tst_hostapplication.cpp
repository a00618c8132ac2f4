// The host's application object as the owner of what modules hand it over a long session.

#include "Sanitizers.h"
#include "Ugnnorma.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <malloc.h>

// Drives the host's application object from two sides: the message box it shows must close on
// Enter, and objects given to own() must drop out of ownedObjects() when they are deleted
// elsewhere. The message test answers the box from a timer, because showMessage() returns only
// once the box is closed. The ownership test repeats handing over and deleting, then compares the
// heap in use before and after, so even a small remnant per object adds up to a visible figure.
class TestHostApplication : public QObject {
    Q_OBJECT
private slots:
    void objectsFreedByTheirModuleLeaveNothingBehind_data();
    void objectsFreedByTheirModuleLeaveNothingBehind();
    void enterClosesTheMessage_data();
    void enterClosesTheMessage();
};

void TestHostApplication::enterClosesTheMessage_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<bool>("detailsOpened");
    QTest::newRow("a message alone") << QString() << false;
    QTest::newRow("a message with details") << QStringLiteral("- Regla 1 con el gasto 10") << false;
    QTest::newRow("a message whose details the user opened")
        << QStringLiteral("- Regla 1 con el gasto 10") << true;
}

void TestHostApplication::enterClosesTheMessage()
{
    QFETCH(QString, details);
    QFETCH(bool, detailsOpened);
    HostApplication *application = Application();
    application->setHeadless(false);
    QString shownText;
    bool closedByEnter = false;
    QTimer answering;
    // A zero interval fires on each pass of the event loop, including the loop the modal box runs,
    // so the box is answered as soon as it is ready.
    answering.setInterval(0);
    connect(&answering, &QTimer::timeout, &answering, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The user reads the box once it is up and has the keyboard.
        if (!box || !box->isVisible() || !box->isActiveWindow())
            return;
        answering.stop();
        shownText = box->text();
        if (detailsOpened) {
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    QTest::mouseClick(button, Qt::LeftButton);
        }
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
        // Read before the fallback below: reject() would also hide the box, and the test would
        // then pass without Enter having done anything.
        closedByEnter = !box->isVisible();
        if (box->isVisible())
            box->reject();
    });
    answering.start();
    application->showMessage(QStringLiteral("No puede ingresar un gasto general."), details);
    // Put back before the checks, since a failing QCOMPARE returns from the test at once.
    application->setHeadless(true);
    QCOMPARE(shownText, QStringLiteral("No puede ingresar un gasto general."));
    QVERIFY(closedByEnter);
}

void TestHostApplication::objectsFreedByTheirModuleLeaveNothingBehind_data()
{
    QTest::addColumn<int>("objectsAtATime");
    QTest::newRow("one object at a time") << 1;
    QTest::newRow("five at a time, as a module loads them") << 5;
}

void TestHostApplication::objectsFreedByTheirModuleLeaveNothingBehind()
{
    QFETCH(int, objectsAtATime);
    HostApplication *application = Application();
    const auto handOverAndFree = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            QList<QObject *> objects;
            for (int i = 0; i < objectsAtATime; ++i) {
                objects.append(new QObject);
                application->own(objects.last());
            }
            // The list comparison covers order as well as content.
            QCOMPARE(application->ownedObjects(), objects);
            qDeleteAll(objects);
            QCOMPARE(application->ownedObjects().size(), 0);
        }
    };
    // The first rounds give the list its room.
    handOverAndFree(10);
    const size_t before = mallinfo2().uordblks;
    const int rounds = 10000;
    handOverAndFree(rounds);
    const size_t after = mallinfo2().uordblks;
#if VARDEL_UNDER_ASAN
    // The sanitizer keeps its own books; its leak check stands in for this count.
    Q_UNUSED(before);
    Q_UNUSED(after);
#else
    // A pointer kept for each freed object would be some 40 bytes apiece: 400 kB a run.
    const qint64 grown = qint64(after) - qint64(before);
    // The limit is under one byte a round, 10000 bytes in all, which leaves room for allocator
    // noise while 40 bytes per object would give 400000, or 2000000 with five objects.
    QVERIFY2(grown < rounds,
        qPrintable(
            QStringLiteral("the heap grew by %1 bytes over %2 rounds").arg(grown).arg(rounds)));
#endif
}

QTEST_MAIN(TestHostApplication)
#include "tst_hostapplication.moc"
