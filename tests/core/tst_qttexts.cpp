/*
 * Checks that the texts Qt itself puts on buttons, menus and dialogs appear in Spanish once
 * installSpanishQtTexts() has run, and are English again after removeSpanishQtTexts(). Qt asks the
 * translator installed last first and goes on to earlier ones when it gets a null string. The
 * tests use that order: a recording translator placed beneath the Spanish texts collects what
 * falls through them, and one that plays the host shows that a translation already present is left
 * in charge. All of this is state of the whole application, so it is taken out after each test.
 */
#include "QtTexts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

// Answers nothing and remembers what Qt asked for. Installed before the Spanish texts, it is
// asked only for what they leave untranslated.
class UntranslatedTexts : public QTranslator {
public:
    // Qt calls this for each text it looks up and no earlier answer was found for. The text is
    // noted as "context: source", once only, so that a failure tells where the missing entry
    // belongs.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        const QString asked
            = QStringLiteral("%1: %2").arg(QLatin1String(context), QString::fromUtf8(source));
        // Paper and key names stay as Qt gives them.
        if (!asked.startsWith(u"QPageSize:") && !asked.startsWith(u"QShortcut:")
            && !texts.contains(asked))
            texts.append(asked);
        // A null string means "not translated here": Qt goes on looking and finally shows the
        // source text, so recording does not alter what the dialogs display.
        return {};
    }
    // A QTranslator with no file loaded reports itself as empty, and installTranslator() returns
    // false for an empty one. The tests verify that result.
    bool isEmpty() const override { return false; }

    // Mutable because translate() is const in QTranslator and still has to add to the list.
    mutable QStringList texts;
};

// A host's own translation of Qt's buttons.
class HostTexts : public QTranslator {
public:
    // Answers only in the context where Qt looks up the standard button captions. Everything else
    // gets a null string, as from a host that translates just a part.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return qstrcmp(context, "QPlatformTheme") == 0
            ? QStringLiteral("[host] ") + QString::fromUtf8(source)
            : QString();
    }
    bool isEmpty() const override { return false; }
};

// Takes out the ampersand that marks the shortcut letter, so that a caption compares equal
// whichever letter carries it, or none.
QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}

// Opens the context menu of `widget` as a right click does, and closes it again.
void openContextMenu(QWidget *widget)
{
    // The timer is set before the event is sent: a menu that runs its own event loop inside
    // sendEvent() would hold this function there until something closes it. The timer fires in
    // that loop and does so.
    QTimer::singleShot(0, widget, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestQtTexts : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void messageBoxAsksYesNoCancelInSpanish();
    void standardButtonsReadInSpanish_data();
    void standardButtonsReadInSpanish();
    void everyTextOfTheDialogsIsTranslated_data();
    void everyTextOfTheDialogsIsTranslated();
    void aHostsOwnTranslationWins();
};

// QtTest runs this after every test and every data row, also after a failed one, so Spanish texts
// left in by an early return do not reach the next test.
void TestQtTexts::cleanup()
{
    removeSpanishQtTexts();
}

void TestQtTexts::messageBoxAsksYesNoCancelInSpanish()
{
    QVERIFY(installSpanishQtTexts());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmar"),
        QStringLiteral("¿Desea guardar los cambios?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Shown without exec(), which would wait for an answer that nobody gives.
    box.show();
    QCOMPARE(withoutMnemonic(box.button(QMessageBox::Yes)->text()), QStringLiteral("Sí"));
    QCOMPARE(withoutMnemonic(box.button(QMessageBox::No)->text()), QStringLiteral("No"));
    QCOMPARE(withoutMnemonic(box.button(QMessageBox::Cancel)->text()), QStringLiteral("Cancelar"));
}

void TestQtTexts::standardButtonsReadInSpanish_data()
{
    QTest::addColumn<QDialogButtonBox::StandardButton>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << QDialogButtonBox::Ok << QStringLiteral("Aceptar");
    QTest::newRow("Save") << QDialogButtonBox::Save << QStringLiteral("Guardar");
    QTest::newRow("Close") << QDialogButtonBox::Close << QStringLiteral("Cerrar");
    QTest::newRow("Apply") << QDialogButtonBox::Apply << QStringLiteral("Aplicar");
    QTest::newRow("Discard") << QDialogButtonBox::Discard << QStringLiteral("Descartar");
    QTest::newRow("Retry") << QDialogButtonBox::Retry << QStringLiteral("Reintentar");
    QTest::newRow("Help") << QDialogButtonBox::Help << QStringLiteral("Ayuda");
    QTest::newRow("Yes to All") << QDialogButtonBox::YesToAll << QStringLiteral("Sí a todo");
}

void TestQtTexts::standardButtonsReadInSpanish()
{
    QFETCH(QDialogButtonBox::StandardButton, button);
    QFETCH(QString, text);
    QVERIFY(installSpanishQtTexts());
    QDialogButtonBox buttons(button);
    QCOMPARE(withoutMnemonic(buttons.button(button)->text()), text);
    // The cast through int works because QMessageBox and QDialogButtonBox give the same numbers to
    // their standard buttons. One row thus checks both classes.
    QMessageBox box(
        QMessageBox::Information, QString(), QString(), QMessageBox::StandardButton(int(button)));
    QCOMPARE(withoutMnemonic(box.button(QMessageBox::StandardButton(int(button)))->text()), text);
}

void TestQtTexts::everyTextOfTheDialogsIsTranslated_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("a message box with details") << "message box";
    QTest::newRow("the edit menu of a text field") << "line edit";
    QTest::newRow("the menu of a number field") << "spin box";
    QTest::newRow("the edit menu of a memo") << "text edit";
    QTest::newRow("the print dialog and its options") << "print";
    QTest::newRow("the page set-up dialog") << "page setup";
    QTest::newRow("the save-as dialog of the PDF export") << "save as";
}

void TestQtTexts::everyTextOfTheDialogsIsTranslated()
{
    QFETCH(QString, window);
    UntranslatedTexts untranslated;
    QVERIFY(QCoreApplication::installTranslator(&untranslated));
    QVERIFY(installSpanishQtTexts());
    untranslated.texts.clear(); // what installing asked for, before the Spanish texts were in

    if (window == u"message box") {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"),
            QStringLiteral("Falta la cuenta"), QMessageBox::Ok | QMessageBox::Cancel);
        box.setDetailedText(QStringLiteral("cod_cuen"));
        box.show();
        QCoreApplication::processEvents();
    } else if (window == u"line edit") {
        QLineEdit edit(QStringLiteral("510506"));
        edit.show();
        // The menu's texts are looked up while it is built, so it need not be opened. It belongs
        // to the caller, hence the delete.
        delete edit.createStandardContextMenu();
    } else if (window == u"spin box") {
        QSpinBox spin;
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));
        // A spin box has no public call that hands over its menu, so here the menu must really be
        // opened, on a window that is already on screen.
        openContextMenu(&spin);
    } else if (window == u"text edit") {
        QPlainTextEdit memo(QStringLiteral("Observación"));
        delete memo.createStandardContextMenu();
    } else if (window == u"print") {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        dialog.show();
        QCoreApplication::processEvents();
        const auto buttons = dialog.findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            // The button that unfolds the options is found by its Spanish caption. If that wording
            // changes, nothing is clicked and the texts of the options go unchecked without a
            // failure.
            if (withoutMnemonic(button->text()).startsWith(u"Opciones"))
                button->click();
        }
        QCoreApplication::processEvents();
    } else if (window == u"page setup") {
        QPrinter printer;
        QPageSetupDialog dialog(&printer);
        dialog.show();
        QCoreApplication::processEvents();
    } else if (window == u"save as") {
        QFileDialog dialog(nullptr, QStringLiteral("Exportar a PDF"), QDir::tempPath(),
            QStringLiteral("Documentos PDF (*.pdf)"));
        // A native dialog draws its own texts without asking Qt's translators, and nothing would
        // be recorded.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        QCoreApplication::processEvents();
    }
    QCoreApplication::removeTranslator(&untranslated);
    // Joined into one text so that a failure prints the untranslated entries, one to a line, and
    // not just a difference between two lists.
    QCOMPARE(untranslated.texts.join(u'\n'), QString());
}

void TestQtTexts::aHostsOwnTranslationWins()
{
    // Read before any translator is in, as the text that must return at the end and that the
    // host's version is built on.
    const QString english
        = QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text();
    {
        HostTexts host;
        QVERIFY(QCoreApplication::installTranslator(&host));
        // False means that nothing was installed, because the buttons already have a translation.
        // The caption below must therefore still be the host's.
        QVERIFY(!installSpanishQtTexts());
        QCOMPARE(
            QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
            QStringLiteral("[host] ") + english);
        removeSpanishQtTexts(); // installed none: takes out nothing of the host's
        QCOMPARE(
            QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
            QStringLiteral("[host] ") + english);
        QCoreApplication::removeTranslator(&host);
    }
    QVERIFY(installSpanishQtTexts());
    QVERIFY(!installSpanishQtTexts()); // installing twice is installing once
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
        QStringLiteral("Cancelar"));
    // One removal is enough although installing was called twice, since the second call added
    // nothing.
    removeSpanishQtTexts();
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
        english);
}

QTEST_MAIN(TestQtTexts)
#include "tst_qttexts.moc"
