#include "Guarded.h"
#include "ShownErrors.h"

#include <QtTest>

namespace {

// A sender and a handler that raises what it is told, as a dialog's buttons and its handlers.
class Sender : public QObject {
    Q_OBJECT
signals:
    void withText(const QString &text);
};

class Handler : public QObject {
public:
    QStringList received;

    void note(const QString &text) { received << text; }
    bool refuse(const QString &text)
    {
        received << text;
        throw Exception(QStringLiteral("Se rechazó: %1.").arg(text));
    }
    void refuseFrom(QObject *sender, int row)
    {
        received << sender->objectName() << QString::number(row);
        throw Exception(QStringLiteral("Fila %1 rechazada.").arg(row));
    }
};

} // namespace

class TestGuarded : public QObject {
    Q_OBJECT
private slots:
    void aHandlerGetsTheSignalsArgumentsOrTheBoundOnes_data();
    void aHandlerGetsTheSignalsArgumentsOrTheBoundOnes();
    void aQueuedCallIsGuardedToo();
};

void TestGuarded::aHandlerGetsTheSignalsArgumentsOrTheBoundOnes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("a handler that succeeds gets the signal's text and shows nothing")
        << "note" << QStringList { QStringLiteral("gasto") } << QStringList();
    QTest::newRow("a handler that raises is shown its error, which goes no further")
        << "refuse" << QStringList { QStringLiteral("gasto") }
        << QStringList { QStringLiteral("Se rechazó: gasto.") };
    QTest::newRow("a handler with bound arguments gets those, not the signal's")
        << "bound" << QStringList { QStringLiteral("BtnAceptar"), QStringLiteral("7") }
        << QStringList { QStringLiteral("Fila 7 rechazada.") };
}

void TestGuarded::aHandlerGetsTheSignalsArgumentsOrTheBoundOnes()
{
    QFETCH(QString, how);
    QFETCH(QStringList, received);
    QFETCH(QStringList, shown);
    VardelTest::ShownErrors messages;
    Sender sender;
    sender.setObjectName(QStringLiteral("BtnAceptar"));
    Handler handler;
    if (how == u"note")
        QObject::connect(&sender, &Sender::withText, &handler, guarded(&handler, &Handler::note));
    else if (how == u"refuse")
        QObject::connect(&sender, &Sender::withText, &handler, guarded(&handler, &Handler::refuse));
    else
        QObject::connect(&sender, &Sender::withText, &handler,
            guarded(&handler, &Handler::refuseFrom, static_cast<QObject *>(&sender), 7));
    emit sender.withText(QStringLiteral("gasto"));
    QCOMPARE(handler.received, received);
    QCOMPARE(messages.all(), shown);
}

void TestGuarded::aQueuedCallIsGuardedToo()
{
    VardelTest::ShownErrors messages;
    Handler handler;
    QMetaObject::invokeMethod(&handler,
        guarded(&handler, &Handler::refuse, QStringLiteral("cuenta")), Qt::QueuedConnection);
    QCOMPARE(messages.all(), QStringList());
    QCoreApplication::sendPostedEvents(&handler, QEvent::MetaCall);
    QCOMPARE(messages.all(), QStringList { QStringLiteral("Se rechazó: cuenta.") });
    QCOMPARE(handler.received, QStringList { QStringLiteral("cuenta") });
}

QTEST_MAIN(TestGuarded)
#include "tst_guarded.moc"
