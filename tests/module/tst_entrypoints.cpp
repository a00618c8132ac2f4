// An outside host's view of the module: the built library opened with dlopen, its entry points
// found with dlsym and called through the public C header only.

#include "VNmIcimp.h"

#include "Exceptions.h"
#include "FormaMaestro.h"
#include "QuestionAnswerer.h"
#include "ShownErrors.h"
#include "Ugnnorma.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>
#include <optional>

namespace {
// A snapshot of the globals a load writes. The test reads them directly while the module writes
// them behind dlsym, so both must share one copy of each variable.
struct Globals {
    QStringList values;
    QStringList params;
    bool operator==(const Globals &) const = default;
};

Globals currentGlobals()
{
    // The order of the list is fixed, so two snapshots compare position by position and a mismatch
    // is reported by its index.
    return { { gStProtocolo, gStAliasCnx, gStParSrv, gStParUsu, gStParPas, gStParEmp, gStParHpv,
                 gStVersionCliente, gStFechaCliente, gStServerGUID, gStServerName, gStServerGUIDNet,
                 gStServerNameNet, gStPublicKeyToken },
        gSlParams };
}

const char16_t *text(const QString &string)
{
    // The pointer leads into the string's own buffer: it is good only while that string lives
    // unchanged. A temporary passed inside a call lasts until the call has returned.
    return reinterpret_cast<const char16_t *>(string.utf16());
}

BSTR hostString(const QString &string)
{
    // The length is passed on its own, so the copy does not depend on a terminator. The caller
    // owns the result and releases it with vnmFreeString.
    return vnmAllocStringLen(text(string), uint32_t(string.size()));
}

QString fromHostString(BSTR string)
{
    // Takes the length from the BSTR itself and copies the characters, so the BSTR still belongs
    // to the caller afterwards.
    return QString(reinterpret_cast<const QChar *>(string), vnmStringLength(string));
}

// A login that loads as it stands. Each test changes just the field it is about, so a refusal can
// be traced to that field.
struct Login {
    QString protocol = QStringLiteral("sqlite");
    QString alias = QStringLiteral("vardel");
    QString server = QStringLiteral("/tmp/demo.sqlite");
    QString user = QStringLiteral("usuario");
    QString password = QStringLiteral("clave");
    QString company = QStringLiteral("1");
    QString params;
    QString versionAndDate = QStringLiteral("2.5.1;21/12/2025");
};

// Records the objects' names as they go, and whether the form was asked to close.
class Watcher : public QObject {
public:
    // Has to be called between load and unload, once for each object whose end is to be recorded.
    void watch(QObject *object)
    {
        // The name is copied into the handler now, so the handler never has to ask an object that
        // is already being destroyed.
        const QString name = object->objectName();
        connect(object, &QObject::destroyed, this, [this, name] { destroyed.append(name); });
        object->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            closed.append(watched->objectName());
        // False lets the event go on to the widget. True would swallow the close, and the watcher
        // would change what it observes.
        return false;
    }
    // Names are appended as the signals arrive, so the list is also the order of destruction.
    QStringList destroyed;
    QStringList closed;
};
} // namespace

class TestEntryPoints : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the tests, and init and cleanup around each test and each data
    // row. A _data slot is paired with its test by name, so their places in the list do not
    // matter.
    void initTestCase();
    void init();
    void cleanup();

    void exportsExactlyTheTwelveEntryPoints();
    void bothLoadEntryPointsLeaveTheSameGlobals_data();
    void bothLoadEntryPointsLeaveTheSameGlobals();
    void nullStringsCountAsEmpty();
    void loadCreatesTheFiveObjectsInOrderOwnedByTheApplication();
    void handleNamesTheMaintenanceForm();
    void unloadClosesAndFreesInReverseOrder();
    void resizeByText_data();
    void resizeByText();
    void resizeByNumbers();
    void identityStrings_data();
    void identityStrings();
    void callsOutOfOrderChangeNothing();
    void secondLoadIsRefused();
    void aFailedLoadLeavesTheModuleUnloaded_data();
    void companyAndUserComeFromTheLoginUnlessTheHostSetThem_data();
    void companyAndUserComeFromTheLoginUnlessTheHostSetThem();
    void aFailedLoadLeavesTheModuleUnloaded();
    void unloadDropsTypedWorkWithoutAQuestion_data();
    void unloadDropsTypedWorkWithoutAQuestion();

private:
    uintptr_t loadWithBstr(const Login &login);
    uintptr_t loadWithText(const Login &login);

    QString m_path;
    // The twelve function pointers below point into this library and are valid only while it stays
    // mapped.
    void *m_library = nullptr;
    VOpLoadDllFn m_load = nullptr;
    VOpLoadDllWFn m_loadW = nullptr;
    VOpUnLoadDllFn m_unload = nullptr;
    getServerStringFn m_guidNet = nullptr;
    getServerStringFn m_nameNet = nullptr;
    getServerStringFn m_publicToken = nullptr;
    getServerStringWFn m_guidNetW = nullptr;
    getServerStringWFn m_nameNetW = nullptr;
    getServerStringWFn m_publicTokenW = nullptr;
    CambiarTamanoFn m_resize = nullptr;
    CambiarTamanoWFn m_resizeW = nullptr;
    CambiarAlturaFn m_setHeight = nullptr;
    // Optional so that every test gets its own recorder: init creates it and cleanup destroys it,
    // and no message carries over into the next test.
    std::optional<VardelTest::ShownErrors> m_errors;
};

// When a check fails here Qt Test skips the tests, so none of them calls through a null pointer.
void TestEntryPoints::initTestCase()
{
    m_path = qEnvironmentVariable("VARDEL_MODULE_PATH");
    QVERIFY2(!m_path.isEmpty(), "VARDEL_MODULE_PATH names the built module");
    // RTLD_NOW binds every function at once, so an unresolved one fails here and not in the middle
    // of a test. RTLD_LOCAL keeps the module's symbols out of the global lookup; the entry points
    // are reached through dlsym.
    m_library = dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_library, dlerror());
    // The pointer's own type is deduced and used for the cast, so one lambda serves all the
    // signatures. It returns a bool and leaves the check to the caller, because a failing QVERIFY
    // returns from the function it stands in.
    const auto resolve = [this](auto &function, const char *name) {
        function
            = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(m_library, name));
        return function != nullptr;
    };
    QVERIFY(resolve(m_load, "VOpLoadDll"));
    QVERIFY(resolve(m_loadW, "VOpLoadDllW"));
    QVERIFY(resolve(m_unload, "VOpUnLoadDll"));
    QVERIFY(resolve(m_guidNet, "getServerGuidNet"));
    QVERIFY(resolve(m_nameNet, "getServerNameNet"));
    QVERIFY(resolve(m_publicToken, "getServerPublicT"));
    QVERIFY(resolve(m_guidNetW, "getServerGuidNetW"));
    QVERIFY(resolve(m_nameNetW, "getServerNameNetW"));
    QVERIFY(resolve(m_publicTokenW, "getServerPublicTW"));
    QVERIFY(resolve(m_resize, "CambiarTamano"));
    QVERIFY(resolve(m_resizeW, "CambiarTamanoW"));
    QVERIFY(resolve(m_setHeight, "CambiarAltura"));
}

void TestEntryPoints::init()
{
    Application();
    m_errors.emplace();
}

// Runs after a failed test too, so the next one starts unloaded. A test that has already unloaded
// loses nothing, since a repeated unload does nothing.
void TestEntryPoints::cleanup()
{
    m_unload();
    // The unload takes back only what came from the login. A tag or user the test set in the
    // host's place stays and must be cleared here.
    Application()->setTag(0);
    gStCodiUsua.clear();
    gStCodiEmpr.clear();
    // Goes last, so the recorder is still in place while the unload runs.
    m_errors.reset();
}

// Loads through the BSTR entry point. The strings are freed before the caller looks at the
// globals, so the module has to have made its own copies by then.
uintptr_t TestEntryPoints::loadWithBstr(const Login &login)
{
    // The array follows the parameter order of VOpLoadDll; the indexes below depend on it.
    BSTR strings[] = { hostString(login.protocol), hostString(login.alias),
        hostString(login.server), hostString(login.user), hostString(login.password),
        hostString(login.company), hostString(login.params), hostString(login.versionAndDate) };
    const uintptr_t handle = m_load(7, strings[0], strings[1], strings[2], strings[3], strings[4],
        strings[5], strings[6], strings[7]);
    // The host keeps its strings: freeing them here must be the only release.
    for (BSTR string : strings)
        vnmFreeString(string);
    return handle;
}

// Loads through the text entry point with pointers borrowed from the login, which outlives the
// call. Nothing has to be freed.
uintptr_t TestEntryPoints::loadWithText(const Login &login)
{
    return m_loadW(7, text(login.protocol), text(login.alias), text(login.server), text(login.user),
        text(login.password), text(login.company), text(login.params), text(login.versionAndDate));
}

void TestEntryPoints::exportsExactlyTheTwelveEntryPoints()
{
    QProcess nm;
    // Lists the dynamic symbol table without the symbols the module merely imports.
    nm.start(
        QStringLiteral("nm"), { QStringLiteral("-D"), QStringLiteral("--defined-only"), m_path });
    // Also fails when nm cannot be started at all.
    QVERIFY(nm.waitForFinished());
    QCOMPARE(nm.exitCode(), 0);
    QStringList names;
    for (const QString &line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(u'\n')) {
        // The symbol name is the last field of a line, after the address and the type letter. The
        // empty piece after the final line break has no fields and is skipped.
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (!fields.isEmpty())
            names.append(fields.last());
    }
    names.sort();
    QStringList expected { "VOpLoadDll", "VOpLoadDllW", "VOpUnLoadDll", "getServerGuidNet",
        "getServerNameNet", "getServerPublicT", "getServerGuidNetW", "getServerNameNetW",
        "getServerPublicTW", "CambiarTamano", "CambiarTamanoW", "CambiarAltura" };
    expected.sort();
    // Whole lists are compared, so an extra exported symbol fails the test just as a missing one
    // does. Both are sorted first, which makes the order nm prints irrelevant.
    QCOMPARE(names, expected);
}

void TestEntryPoints::bothLoadEntryPointsLeaveTheSameGlobals_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("versionAndDate");
    QTest::addColumn<QString>("parHpv");
    QTest::addColumn<QStringList>("paramList");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("date");
    // A marker put into the list before each load. It tells a list the load left alone from one it
    // emptied.
    const QStringList untouched { "untouched" };

    QTest::newRow("version and date are split at the semicolon") << ""
                                                                 << "2.5.1;21/12/2025"
                                                                 << "" << untouched << "2.5.1"
                                                                 << "21/12/2025";
    // Only the first semicolon splits: "1.0;21/12/2025;x" gives version "1.0" and date
    // "21/12/2025;x".
    QTest::newRow("a second semicolon stays in the date") << ""
                                                          << "1.0;21/12/2025;x"
                                                          << "" << untouched << "1.0"
                                                          << "21/12/2025;x";
    QTest::newRow("without a semicolon all is version and the date is empty")
        << ""
        << "1.0"
        << "" << untouched << "1.0"
        << "";
    // The quotes hold a token together and are then dropped, and the double blank adds no empty
    // item: the string gives three items, and gStParHpv keeps just the middle one.
    QTest::newRow("the parameter string is tokenized and keeps its AND item")
        << "p1  \"and cod_empr = 1\" p3"
        << "1.0;x"
        << "and cod_empr = 1" << QStringList { "p1", "and cod_empr = 1", "p3" } << "1.0"
        << "x";
    // The list is still filled with "a" and "b"; only gStParHpv ends up empty.
    QTest::newRow("a parameter string without AND item is emptied")
        << "a b"
        << "1.0;x"
        << "" << QStringList { "a", "b" } << "1.0"
        << "x";
    // Blanks alone are not tokenized, so gStParHpv keeps the blank, tab and blank, and the marker
    // survives in the list.
    QTest::newRow("a blank parameter string stays as passed and the list untouched")
        << " \t "
        << "1.0;x"
        << " \t " << untouched << "1.0"
        << "x";
}

void TestEntryPoints::bothLoadEntryPointsLeaveTheSameGlobals()
{
    QFETCH(QString, params);
    QFETCH(QString, versionAndDate);
    Login login;
    login.params = params;
    login.versionAndDate = versionAndDate;

    gSlParams = QStringList { "untouched" };
    QVERIFY(loadWithBstr(login) != 0);
    const Globals byBstr = currentGlobals();
    // Needed between the two loads, because a load is refused while the module is loaded. The
    // snapshot is taken before it.
    m_unload();

    // The marker is set again; otherwise the second load would start from the list the first one
    // left.
    gSlParams = QStringList { "untouched" };
    QVERIFY(loadWithText(login) != 0);
    const Globals byText = currentGlobals();
    QCOMPARE(byText.values, byBstr.values);
    QCOMPARE(byText.params, byBstr.params);

    // The globals now come from the text load. As both snapshots are equal, these checks hold for
    // the BSTR load as well.
    QCOMPARE(gStProtocolo, login.protocol);
    QCOMPARE(gStAliasCnx, login.alias);
    QCOMPARE(gStParSrv, login.server);
    QCOMPARE(gStParUsu, login.user);
    QCOMPARE(gStParPas, login.password);
    QCOMPARE(gStParEmp, login.company);
    QTEST(gStParHpv, "parHpv");
    QTEST(gSlParams, "paramList");
    QTEST(gStVersionCliente, "version");
    QTEST(gStFechaCliente, "date");
    // These five do not depend on the login: they are the same in every row.
    QCOMPARE(gStServerGUID, QStringLiteral("{9C2F4225-0A4C-4C85-B328-5089C1E4ABF2}"));
    QCOMPARE(gStServerName, QStringLiteral("VNmIcimp.VNmIcimpDmr"));
    QCOMPARE(gStServerGUIDNet, QStringLiteral("{266880E2-830E-4840-A303-4491B05283D1}"));
    QCOMPARE(gStServerNameNet, QStringLiteral("VNmIcimpBD.VNmIcimp"));
    QCOMPARE(gStPublicKeyToken, QStringLiteral("5b1a90c4d27f3e88"));
    QCOMPARE(m_errors->all(), QStringList());
}

void TestEntryPoints::nullStringsCountAsEmpty()
{
    // Null strings are empty ones: the globals are emptied, and a login naming no database is
    // refused with one message instead of a crash; unload afterwards frees what was made.
    gStParSrv = QStringLiteral("before");
    QCOMPARE(m_load(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        uintptr_t(0));
    // A null and an empty QString compare equal, so this accepts either. The text set beforehand
    // shows that the load really overwrote the global.
    QCOMPARE(gStParSrv, QString());
    QCOMPARE(gStProtocolo, QString());
    QCOMPARE(gStVersionCliente, QString());
    QCOMPARE(gStFechaCliente, QString());
    QCOMPARE(m_errors->all().size(), 1);
    QVERIFY2(m_errors->all().first().contains(QStringLiteral("base de datos"), Qt::CaseInsensitive)
            || m_errors->all().first().contains(QStringLiteral("servidor"), Qt::CaseInsensitive),
        qPrintable(m_errors->all().first()));
    m_unload();
    // Cleared so that the count after the second load covers that load alone.
    m_errors->clear();
    QCOMPARE(m_loadW(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        uintptr_t(0));
    QCOMPARE(gStProtocolo, QString());
    QCOMPARE(m_errors->all().size(), 1);
    m_unload();
    m_errors->clear();
}

void TestEntryPoints::loadCreatesTheFiveObjectsInOrderOwnedByTheApplication()
{
    // The application may own other objects already. What the load created is found by leaving
    // these out, which keeps the order of the rest.
    const QList<QObject *> before = Application()->ownedObjects();
    QVERIFY(loadWithText(Login()) != 0);
    QStringList names;
    for (QObject *object : Application()->ownedObjects()) {
        if (!before.contains(object))
            names.append(object->objectName());
    }
    // The list order stands for the creation order; the unload test expects exactly its reverse.
    QCOMPARE(
        names, (QStringList { "DtmNmIcimp", "DtmReporte", "FrmNmIcimp", "RptNmIcimp", "Captura" }));
    QCOMPARE(gStNombProg, QStringLiteral("VNmIcimp"));
}

void TestEntryPoints::handleNamesTheMaintenanceForm()
{
    const uintptr_t handle = loadWithBstr(Login());
    // The handle is a native window id. QWidget::find turns it back into the widget of this
    // process, or null if there is none.
    QWidget *widget = QWidget::find(WId(handle));
    QVERIFY(widget);
    // Gives null for a widget of another class, so the next check also proves the type.
    auto *form = qobject_cast<TfrmFormaMaestro *>(widget);
    QVERIFY(form);
    QCOMPARE(form->objectName(), QStringLiteral("FrmNmIcimp"));
    QCOMPARE(form->windowTitle(),
        QStringLiteral("GESTION DE RECURSOS HUMANOS - Nómina - Relación Cuentas - Concepto "
                       "(Centro Costo)"));
    QCOMPARE(form->helpContext(), 560301306);
    // The size the form starts with. The resize tests use it as the sign that nothing changed.
    QCOMPARE(form->size(), QSize(715, 491));
}

void TestEntryPoints::unloadClosesAndFreesInReverseOrder()
{
    const QList<QObject *> before = Application()->ownedObjects();
    QVERIFY(loadWithText(Login()) != 0);
    Watcher watcher;
    // A QPointer turns null when its object is destroyed, so it can be asked after the unload
    // without touching freed memory.
    QList<QPointer<QObject>> created;
    for (QObject *object : Application()->ownedObjects()) {
        if (!before.contains(object)) {
            watcher.watch(object);
            created.append(object);
        }
    }
    QCOMPARE(created.size(), 5);
    m_unload();
    QCOMPARE(watcher.destroyed,
        (QStringList { "Captura", "RptNmIcimp", "FrmNmIcimp", "DtmReporte", "DtmNmIcimp" }));
    // The filter sits on all five objects, so this also shows that no other one received a close
    // event.
    QCOMPARE(watcher.closed, QStringList { "FrmNmIcimp" });
    for (const QPointer<QObject> &object : created)
        QVERIFY(object.isNull());
}

void TestEntryPoints::resizeByText_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("error");
    QTest::newRow("800 and 600 reach the form as width and height")
        << "800"
        << "600" << QSize(800, 600) << "";
    // Both prefixes mean base 16: $320 is 3*256 + 2*16 = 800, and 0x258 is 2*256 + 5*16 + 8 = 600.
    QTest::newRow("hexadecimal texts are integers too") << "$320"
                                                        << "0x258" << QSize(800, 600) << "";
    QTest::newRow("a width that is not an integer is reported and nothing changes")
        << "12a"
        << "600" << QSize(715, 491) << "'12a' is not a valid integer value";
    // The width is valid here and still not applied: both texts must convert before the form is
    // touched, so there is no half resize.
    QTest::newRow("a height that is not an integer is reported and nothing changes")
        << "800"
        << "6 0" << QSize(715, 491) << "'6 0' is not a valid integer value";
    // The message quotes the text as given, which leaves an empty pair of quotes.
    QTest::newRow("an empty text is not an integer")
        << ""
        << "600" << QSize(715, 491) << "'' is not a valid integer value";
}

void TestEntryPoints::resizeByText()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QSize, size);
    QFETCH(QString, error);
    QWidget *form = QWidget::find(WId(loadWithText(Login())));
    QVERIFY(form);
    m_resizeW(text(width), text(height));
    QCOMPARE(form->size(), size);
    // A bad text has to end as exactly one shown message and must not leave the entry point as an
    // exception.
    QCOMPARE(m_errors->all(), error.isEmpty() ? QStringList() : QStringList { error });
}

void TestEntryPoints::resizeByNumbers()
{
    QWidget *form = QWidget::find(WId(loadWithText(Login())));
    QVERIFY(form);
    m_resize(640, 480);
    QCOMPARE(form->size(), QSize(640, 480));
    m_setHeight(300);
    // Only the height changes; the width stays at the 640 set just before.
    QCOMPARE(form->size(), QSize(640, 300));
}

void TestEntryPoints::identityStrings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("server component class") << "GuidNet"
                                            << "{266880E2-830E-4840-A303-4491B05283D1}";
    QTest::newRow("server component type name") << "NameNet"
                                                << "VNmIcimpBD.VNmIcimp";
    QTest::newRow("public key token") << "PublicT"
                                      << "5b1a90c4d27f3e88";
}

void TestEntryPoints::identityStrings()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Picks the BSTR form and, below, the pointer form of the same string. A name that is neither
    // of the first two falls through to the public key token.
    const getServerStringFn give = name == u"GuidNet" ? m_guidNet
        : name == u"NameNet"                          ? m_nameNet
                                                      : m_publicToken;
    const getServerStringWFn point = name == u"GuidNet" ? m_guidNetW
        : name == u"NameNet"                            ? m_nameNetW
                                                        : m_publicTokenW;

    // Twice on one variable that first holds the host's own string: each call releases what
    // the variable held (the sanitizer build reports any leak or double free).
    BSTR result = hostString(QStringLiteral("held by the host"));
    give(&result);
    give(&result);
    QCOMPARE(fromHostString(result), expected);
    // The terminator lies just past the counted length, so a host may also read the result as
    // plain zero-terminated text.
    QCOMPARE(result[vnmStringLength(result)], u'\0');
    // The last string handed out belongs to the caller, who must free it.
    vnmFreeString(result);

    const char16_t *first = nullptr;
    const char16_t *second = nullptr;
    // The pointer form hands out no ownership, so nothing is freed here. It is called once before
    // and once after a load.
    point(&first);
    QVERIFY(loadWithText(Login()) != 0);
    point(&second);
    QCOMPARE(QString::fromUtf16(first), expected);
    // Compares the addresses, not the texts: a host may keep the pointer across a load.
    QCOMPARE(second, first);
    QCOMPARE(m_errors->all(), QStringList());
}

void TestEntryPoints::callsOutOfOrderChangeNothing()
{
    const QList<QObject *> before = Application()->ownedObjects();
    m_resize(100, 100);
    // Neither text is an integer, yet no message is expected: without a form the call has nothing
    // to report.
    m_resizeW(u"12a", u"x");
    m_setHeight(50);
    m_unload();
    m_unload();
    QCOMPARE(Application()->ownedObjects(), before);
    QCOMPARE(m_errors->all(), QStringList());

    QWidget *form = QWidget::find(WId(loadWithText(Login())));
    QVERIFY(form);
    // The sizes asked for before the load were not kept for later: the form opens at its own size.
    QCOMPARE(form->size(), QSize(715, 491));
    m_unload();
    m_resize(100, 100);
    m_unload();
    QCOMPARE(Application()->ownedObjects(), before);
    QCOMPARE(m_errors->all(), QStringList());
}

void TestEntryPoints::secondLoadIsRefused()
{
    const uintptr_t handle = loadWithText(Login());
    QVERIFY(handle != 0);
    const QList<QObject *> loaded = Application()->ownedObjects();
    Login other;
    other.server = QStringLiteral("/elsewhere.sqlite");
    // A refusal returns 0, not the handle of the form that is already open.
    QCOMPARE(loadWithBstr(other), uintptr_t(0));
    QCOMPARE(Application()->ownedObjects(), loaded);
    // The refusal comes before any login value is stored, so the globals still describe the first
    // login.
    QCOMPARE(gStParSrv, Login().server);
    QCOMPARE(m_errors->all().size(), 1);
    // The message has to name the entry point the host must call first.
    QVERIFY2(m_errors->all().first().contains(QStringLiteral("VOpUnLoadDll")),
        qPrintable(m_errors->all().first()));

    m_unload();
    // The login refused above is accepted now, so it was the loaded state that stood in the way
    // and not the login.
    QVERIFY(loadWithBstr(other) != 0);
    QCOMPARE(gStParSrv, other.server);
}

void TestEntryPoints::aFailedLoadLeavesTheModuleUnloaded_data()
{
    QTest::addColumn<QString>("server");
    // Chooses the entry point: true for the text load, false for the BSTR load.
    QTest::addColumn<bool>("wide");
    QTest::newRow("a database in a folder that does not exist, through the BSTR load")
        << "/nonexistent-folder/demo.sqlite" << false;
    QTest::newRow("a database in a folder that does not exist, through the text load")
        << "/nonexistent-folder/demo.sqlite" << true;
    QTest::newRow("a database named by no text at all") << "" << true;
}

void TestEntryPoints::aFailedLoadLeavesTheModuleUnloaded()
{
    QFETCH(QString, server);
    QFETCH(bool, wide);
    const QList<QObject *> before = Application()->ownedObjects();
    Login failing;
    failing.server = server;

    QCOMPARE(wide ? loadWithText(failing) : loadWithBstr(failing), uintptr_t(0));
    // One failure gives one message, even though several objects may have to be undone.
    QCOMPARE(m_errors->all().size(), 1);
    // Whatever the load had created before it failed is gone, as an unload would leave it.
    QCOMPARE(Application()->ownedObjects(), before);

    // The host corrects its login and loads again, with no unload in between.
    m_errors->clear();
    const uintptr_t handle = wide ? loadWithText(Login()) : loadWithBstr(Login());
    QVERIFY(handle != 0);
    QCOMPARE(m_errors->all(), QStringList());
    // A value other than 0 is not enough: the handle must name a living widget.
    QVERIFY(QWidget::find(WId(handle)));
}

void TestEntryPoints::companyAndUserComeFromTheLoginUnlessTheHostSetThem_data()
{
    // Tag 0 and an empty user mean that the host set nothing. The last three columns tell whether
    // the load succeeds and what tag and user it leaves.
    QTest::addColumn<int>("hostTag");
    QTest::addColumn<QString>("hostUser");
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("codiUsua");
    const QString none;
    QTest::newRow("a host that set neither gets the login's company and user")
        << 0 << none << "2" << true << 2 << "usuario";
    QTest::newRow("blanks around the company code are allowed")
        << 0 << none << " 3 " << true << 3 << "usuario";
    QTest::newRow("a host that set the company keeps it")
        << 1 << none << "2" << true << 1 << "usuario";
    QTest::newRow("a host that set the user keeps it") << 0 << "luis"
                                                       << "2" << true << 2 << "luis";
    // "uno" would be refused if it were read. The tag is already 1, so the text is not looked at
    // and the load succeeds.
    QTest::newRow("a host that set the company never reads the login's")
        << 1 << none << "uno" << true << 1 << "usuario";
    // Unlike "0", an empty text is no error: the load succeeds and the tag stays 0.
    QTest::newRow("an empty company names none") << 0 << none << "" << true << 0 << "usuario";
    // A refused company leaves the user unset too, so a failed load stores neither.
    QTest::newRow("a company that is no number is refused")
        << 0 << none << "uno" << false << 0 << none;
    QTest::newRow("a company with a decimal part is refused")
        << 0 << none << "1.5" << false << 0 << none;
    QTest::newRow("company zero is refused") << 0 << none << "0" << false << 0 << none;
    QTest::newRow("a negative company is refused") << 0 << none << "-1" << false << 0 << none;
    // 32768 is one past the upper limit of 32767 that the message names.
    QTest::newRow("a company beyond the small integers is refused")
        << 0 << none << "32768" << false << 0 << none;
    // A text filled in with QString::arg can itself hold a place marker, which a further arg call
    // would replace. The message must still show %1 as the host wrote it.
    QTest::newRow("a company holding %1 is refused and quoted as given")
        << 0 << none << "%1" << false << 0 << none;
    QTest::newRow("a company holding %2 is refused and quoted as given")
        << 0 << none << "7%2" << false << 0 << none;
}

void TestEntryPoints::companyAndUserComeFromTheLoginUnlessTheHostSetThem()
{
    QFETCH(int, hostTag);
    QFETCH(QString, hostUser);
    QFETCH(QString, company);
    QFETCH(bool, loads);
    // Tag and user are set before the load, because the load decides by them whether the login's
    // values are used.
    Application()->setTag(hostTag);
    gStCodiUsua = hostUser;
    Login login;
    login.company = company;

    const uintptr_t handle = loadWithText(login);
    QCOMPARE(handle != 0, loads);
    QTEST(Application()->tag(), "tag");
    QTEST(gStCodiUsua, "codiUsua");
    if (loads) {
        QCOMPARE(m_errors->all(), QStringList());
        auto *form = qobject_cast<TfrmFormaMaestro *>(QWidget::find(WId(handle)));
        QVERIFY(form);
        auto *companies = form->findChild<QComboBox *>(QStringLiteral("cmbEmpresa"));
        QVERIFY(companies);
        const int tag = Application()->tag();
        // The entry starts with the company code, so its first word must equal the tag. With tag 0
        // no company is chosen and the text is empty.
        QCOMPARE(companies->currentText().section(u' ', 0, 0),
            tag == 0 ? QString() : QString::number(tag));
    } else {
        QCOMPARE(m_errors->all().size(), 1);
        QVERIFY2(m_errors->all().first().contains(u'"' + company + u'"')
                && m_errors->all().first().contains(QStringLiteral("entre 1 y 32767")),
            qPrintable(m_errors->all().first()));
    }

    // The unload forgets what came from the login, and only that.
    m_unload();
    // With host tag 0 and company "2" the tag goes 0, 2, 0; with host tag 1 it stays 1 throughout.
    // Refused rows must end at the host's values as well.
    QCOMPARE(Application()->tag(), hostTag);
    QCOMPARE(gStCodiUsua, hostUser);
}

void TestEntryPoints::unloadDropsTypedWorkWithoutAQuestion_data()
{
    QTest::addColumn<QString>("edit"); // the edit typed into; empty: nothing typed
    QTest::addColumn<QString>("typed");
    QTest::newRow("a typed remark is dropped") << "DBEobs_erva"
                                               << "revisado";
    QTest::newRow("a typed account the checks would refuse is dropped without its reason")
        << "DBEcod_cuen"
        << "999999";
    QTest::newRow("nothing typed leaves nothing") << ""
                                                  << "";
}

void TestEntryPoints::unloadDropsTypedWorkWithoutAQuestion()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    // A new folder gives each row its own database, so a row found at the end can only come from
    // this run.
    QTemporaryDir folder;
    Login login;
    login.server = folder.filePath(QStringLiteral("demo.sqlite"));
    const uintptr_t handle = loadWithText(login);
    QVERIFY(handle != 0);
    QPointer<TfrmFormaMaestro> form = qobject_cast<TfrmFormaMaestro *>(QWidget::find(WId(handle)));
    QVERIFY(form);
    form->show();
    form->activateWindow();
    // Key presses need the focus, and a widget gets it only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->showEditArea();
    if (!edit.isEmpty()) {
        auto *widget = form->findChild<QLineEdit *>(edit);
        QVERIFY(widget);
        widget->setFocus();
        // Selects what the edit holds, so the typed text replaces it and is not added to it.
        widget->selectAll();
        QTest::keyClicks(widget, typed);
    }

    // A host unloading at shutdown has nobody to answer: a question would post what was typed.
    const VardelTest::QuestionAnswerer answerer(QStringLiteral("Sí"));
    m_unload();

    QVERIFY(form.isNull());
    QCOMPARE(answerer.asked(), QStringList());
    QCOMPARE(m_errors->all(), QStringList());
    int count = -1;
    {
        // A connection of its own, under its own name, reads the file after the module has let go
        // of it. The block ends the query and the database object before removeDatabase, which
        // needs them gone.
        QSqlDatabase database
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("after-unload"));
        database.setDatabaseName(login.server);
        QVERIFY(database.open());
        QSqlQuery query(database);
        // The remark is typed in lower case and sought in upper case. SQLite compares text
        // case-sensitively, so the check relies on the form posting remarks in upper case.
        QVERIFY(
            query.exec(QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE OBS_ERVA = 'REVISADO' "
                                      "OR COD_CUEN = '999999'")));
        QVERIFY(query.next());
        count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("after-unload"));
    QCOMPARE(count, 0);
}

// Supplies a main with the QApplication that the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestEntryPoints)
#include "tst_entrypoints.moc"
