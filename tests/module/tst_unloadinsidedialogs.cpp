// A host that unloads the module from an event one of the module's modal dialogs dispatches: a
// host's timer, say, that ends the session while the user has a lookup or the preview open. The
// built library is opened with dlopen and driven as an outside host drives it.

#include "VNmIcimp.h"

#include "Exceptions.h"
#include "ShownErrors.h"
#include "Ugnnorma.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <optional>

namespace {

// A widget or action of `parent` named `name` (an action may go by its text), pressed later from
// the event loop, so that the dialog it opens runs in a loop of its own.
bool pressLater(QWidget *parent, const QString &name)
{
    if (auto *button = parent->findChild<QAbstractButton *>(name)) {
        QTimer::singleShot(0, button, &QAbstractButton::click);
        return true;
    }
    const QList<QAction *> actions = parent->findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->objectName() == name || action->text() == name) {
            QTimer::singleShot(0, action, &QAction::trigger);
            return true;
        }
    }
    return false;
}

QString classOf(const QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className());
}

int visibleWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(
        windows.cbegin(), windows.cend(), [](QWidget *window) { return window->isVisible(); }));
}

} // namespace

class TestUnloadInsideDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unloadFromInsideADialogClosesItAndFreesTheModuleAfterwards_data();
    void unloadFromInsideADialogClosesItAndFreesTheModuleAfterwards();

private:
    uintptr_t load();

    QTemporaryDir m_folder;
    void *m_library = nullptr;
    VOpLoadDllWFn m_loadW = nullptr;
    VOpUnLoadDllFn m_unload = nullptr;
    CambiarTamanoFn m_resize = nullptr;
    std::optional<VardelTest::ShownErrors> m_errors;
};

void TestUnloadInsideDialogs::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const QString path = qEnvironmentVariable("VARDEL_MODULE_PATH");
    QVERIFY2(!path.isEmpty(), "VARDEL_MODULE_PATH names the built module");
    m_library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_library, dlerror());
    m_loadW = reinterpret_cast<VOpLoadDllWFn>(dlsym(m_library, "VOpLoadDllW"));
    m_unload = reinterpret_cast<VOpUnLoadDllFn>(dlsym(m_library, "VOpUnLoadDll"));
    m_resize = reinterpret_cast<CambiarTamanoFn>(dlsym(m_library, "CambiarTamano"));
    QVERIFY(m_loadW && m_unload && m_resize);
}

void TestUnloadInsideDialogs::init()
{
    // The application object installs its own display when it is created.
    Application()->setTag(1);
    m_errors.emplace();
    gStCodiUsua = QStringLiteral("ADMIN");
}

void TestUnloadInsideDialogs::cleanup()
{
    m_unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_errors.reset();
}

uintptr_t TestUnloadInsideDialogs::load()
{
    const QString server = m_folder.filePath(QStringLiteral("dialogs.sqlite"));
    return m_loadW(0, u"sqlite", u"vardel", reinterpret_cast<const char16_t *>(server.utf16()),
        u"usuario", u"clave", u"1", u"", u"1.0;01/01/2026");
}

void TestUnloadInsideDialogs::unloadFromInsideADialogClosesItAndFreesTheModuleAfterwards_data()
{
    // What opens the first dialog, then for each dialog on the way its class and what is pressed
    // in it to open the next; the host unloads from inside the last one.
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QStringList>("pressed");

    QTest::newRow("a lookup of the form")
        << QStringLiteral("VPFldcod_gast") << QStringList { QStringLiteral("TCaptura") }
        << QStringList {};
    QTest::newRow("the criteria entry of the form")
        << QStringLiteral("DBQbe1") << QStringList { QStringLiteral("QbeCriteriaDialog") }
        << QStringList {};
    QTest::newRow("the criteria entry opened inside a lookup")
        << QStringLiteral("VPFldcod_gast")
        << QStringList { QStringLiteral("TCaptura"), QStringLiteral("QbeCriteriaDialog") }
        << QStringList { QStringLiteral("VSDBQbe1") };
    QTest::newRow("the preview of the listing")
        << QStringLiteral("spbPreview") << QStringList { QStringLiteral("ReportPreview") }
        << QStringList {};
    QTest::newRow("the file dialog the preview opens to export a PDF")
        << QStringLiteral("spbPreview")
        << QStringList { QStringLiteral("ReportPreview"), QStringLiteral("QFileDialog") }
        << QStringList { QStringLiteral("Exportar a PDF") };
    QTest::newRow("the print dialog the preview opens")
        << QStringLiteral("spbPreview")
        << QStringList { QStringLiteral("ReportPreview"), QStringLiteral("QPrintDialog") }
        << QStringList { QStringLiteral("Imprimir") };
    QTest::newRow("the navigator's question before a delete")
        << QStringLiteral("nbDelete") << QStringList { QStringLiteral("QMessageBox") }
        << QStringList {};
}

void TestUnloadInsideDialogs::unloadFromInsideADialogClosesItAndFreesTheModuleAfterwards()
{
    QFETCH(QString, opener);
    QFETCH(QStringList, dialogs);
    QFETCH(QStringList, pressed);

    QWidget *form = QWidget::find(WId(load()));
    QVERIFY2(form, qPrintable(m_errors->all().join(u'\n')));
    m_resize(800, 600);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QSize shownSize = form->size();
    const int created = int(Application()->ownedObjects().size());
    QCOMPARE(created, 5);

    QList<QPointer<QWidget>> seen;
    QStringList seenClasses;
    int ownedJustAfterUnload = -1;
    bool hiddenJustAfterUnload = false;
    QSize sizeAfterResizeWhileUnloading;
    uintptr_t loadWhileUnloading = 1;
    // Steps through the dialogs as each comes up in its own loop; a zero timer is served by
    // whichever loop runs.
    QTimer host;
    host.setInterval(0);
    connect(&host, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        const qsizetype step = seen.size();
        if (!modal || step >= dialogs.size() || (!seen.isEmpty() && seen.last() == modal))
            return;
        seen.append(modal);
        seenClasses.append(classOf(modal));
        if (classOf(modal) != dialogs.at(step)) {
            host.stop();
            return;
        }
        if (step < pressed.size()) {
            if (!pressLater(modal, pressed.at(step)))
                host.stop();
            return;
        }
        host.stop();
        m_unload();
        ownedJustAfterUnload = int(Application()->ownedObjects().size());
        hiddenJustAfterUnload = std::none_of(seen.cbegin(), seen.cend(),
            [](const QPointer<QWidget> &dialog) { return dialog && dialog->isVisible(); });
        m_resize(321, 123);
        sizeAfterResizeWhileUnloading = form->size();
        loadWhileUnloading = load();
    });
    host.start();

    if (auto *button = form->findChild<QAbstractButton *>(opener)) {
        button->click();
    } else {
        auto *action = form->findChild<QAction *>(opener);
        QVERIFY2(action, qPrintable(opener));
        action->trigger();
    }
    host.stop();

    // Here the handler that opened the first dialog has returned: the process is still alive.
    QCOMPARE(seenClasses, dialogs);
    // Only the load tried before the objects were freed is refused.
    QCOMPARE(loadWhileUnloading, uintptr_t(0));
    QCOMPARE(m_errors->all().size(), 1);
    QVERIFY2(m_errors->all().first().contains(QStringLiteral("aún se está descargando")),
        qPrintable(m_errors->all().first()));
    QCOMPARE(sizeAfterResizeWhileUnloading, shownSize);
    QVERIFY2(hiddenJustAfterUnload, "the unload closes every open dialog before it returns");
    QCOMPARE(ownedJustAfterUnload, created);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Application()->ownedObjects().size(), 0);
    for (const QPointer<QWidget> &dialog : std::as_const(seen))
        QVERIFY2(!dialog, "every dialog is gone once the module is freed");
    QCOMPARE(visibleWindows(), 0);

    // Unloaded for good: the module loads again.
    QWidget *again = QWidget::find(WId(load()));
    QVERIFY2(again, qPrintable(m_errors->all().join(u'\n')));
}

QTEST_MAIN(TestUnloadInsideDialogs)
#include "tst_unloadinsidedialogs.moc"
