// Dialogs run modally through ModalDialogs: a message box is as wide as its whole title, as the
// window system writes it, so that the title is not cut ("Confir... Vardel").

#include "ModalDialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TestModalDialogs : public QObject {
    Q_OBJECT
private slots:
    void aMessageBoxIsAsWideAsItsWholeTitle_data();
    void aMessageBoxIsAsWideAsItsWholeTitle();
};

void TestModalDialogs::aMessageBoxIsAsWideAsItsWholeTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("a question's short text under a title") << "Confirmar"
                                                           << "¿Desea guardar los cambios?";
    QTest::newRow("a long title over a short text")
        << "GESTION DE RECURSOS HUMANOS - Nómina - Relación Cuentas - Concepto (Centro Costo)"
        << "Grabado: 1 regla nueva, 0 cambiadas, 0 eliminadas.";
}

void TestModalDialogs::aMessageBoxIsAsWideAsItsWholeTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vardel"));
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    int shownWidth = 0;
    QTimer::singleShot(0, &box, [&] {
        shownWidth = box.width();
        box.reject();
    });
    ModalDialogs::exec(box);
    QFont bold = box.font();
    bold.setBold(true);
    const int titleWidth
        = QFontMetrics(bold).horizontalAdvance(title + QStringLiteral(" — Vardel"));
    const int screenWidth = box.screen()->availableGeometry().width();
    QVERIFY2(shownWidth >= qMin(titleWidth + 100, screenWidth * 9 / 10),
        qPrintable(QStringLiteral("%1 px for a title of %2 px").arg(shownWidth).arg(titleWidth)));
}

QTEST_MAIN(TestModalDialogs)
#include "tst_modaldialogs.moc"
