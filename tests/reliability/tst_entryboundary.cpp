// The C entry points under input no well-behaved host sends: null pointers, empty and very long
// texts, sizes that are no numbers. The built library is opened with dlopen, as an outside host
// opens it; every call must end in a defined result or a reported error, never a crash.

// Qt exports how full its pixmap cache is (in megabytes) for its own tests; the header declares
// it only then.
#define Q_TEST_QPIXMAPCACHE

#include "VNmIcimp.h"

#include "Exceptions.h"
#include "Sanitizers.h"
#include "ShownErrors.h"
#include "Ugnnorma.h"

#include <QApplication>
#include <QFile>
#include <QPixmapCache>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>
#include <malloc.h>
#include <optional>

namespace {

// Counts UTF-16 units where it sizes a QString, so such a text takes twice as many bytes.
constexpr qsizetype megabyte = 1024 * 1024;

// The pointer belongs to the QString and is valid only while that string lives unchanged. A null
// QString still gives a pointer to an empty text, never a null pointer, so callers must pass
// nullptr themselves.
const char16_t *units(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// The entry points of one dlopen of the module.
struct Module {
    void *handle = nullptr;
    VOpLoadDllFn load = nullptr;
    VOpLoadDllWFn loadW = nullptr;
    VOpUnLoadDllFn unload = nullptr;
    getServerStringFn guidNet = nullptr;
    getServerStringWFn guidNetW = nullptr;
    CambiarTamanoFn resize = nullptr;
    CambiarTamanoWFn resizeW = nullptr;
    CambiarAlturaFn setHeight = nullptr;

    // Returns true only when the library is open and all eight entry points were found. On false,
    // dlerror() tells the reason.
    bool open(const QString &path, int flags)
    {
        handle = dlopen(QFile::encodeName(path).constData(), flags);
        if (!handle)
            return false;
        // Takes the type to cast to from the member it fills, so a symbol cannot be cast to
        // another member's type. The parameter is a reference, hence remove_reference_t.
        const auto resolve = [this](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                dlsym(handle, name));
            return function != nullptr;
        };
        // Stops at the first missing symbol. The handle stays set in that case, so close() can
        // still release it.
        return resolve(load, "VOpLoadDll") && resolve(loadW, "VOpLoadDllW")
            && resolve(unload, "VOpUnLoadDll") && resolve(guidNet, "getServerGuidNet")
            && resolve(guidNetW, "getServerGuidNetW") && resolve(resize, "CambiarTamano")
            && resolve(resizeW, "CambiarTamanoW") && resolve(setHeight, "CambiarAltura");
    }
    // Clearing the handle makes a second close() harmless. The function pointers keep their values
    // and must not be called after it.
    void close()
    {
        if (handle)
            dlclose(handle);
        handle = nullptr;
    }
};

// Eight login texts in the order of the load entry points; a null entry stands for a null
// pointer.
struct LoginTexts {
    QList<QString> texts;
    // Kept apart from the texts because a null pointer and an empty text are separate cases here,
    // and units() cannot express the first.
    QList<bool> isNull;
};

// Fills the eight places in call order. The checks rely on these positions: 2 is the server, 4 the
// password, 7 the version and date joined by a semicolon, as in "1;x".
LoginTexts loginOf(const QString &protocol, const QString &server, const QString &password,
    const QString &params, const QString &versionAndDate)
{
    return { { protocol, QStringLiteral("vardel"), server, QStringLiteral("usuario"), password,
                 QStringLiteral("1"), params, versionAndDate },
        QList<bool>(8, false) };
}

QWidget *formOf(uintptr_t handle)
{
    // A handle of 0 means the load was refused. For another number QWidget::find gives null unless
    // a widget of this process has that window id.
    return handle ? QWidget::find(WId(handle)) : nullptr;
}

long residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second field of statm is the resident size in pages. With pages of 4096 bytes, 5000
    // pages become 5000 * 4 = 20000 kB.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// What the process's heap holds, in bytes: blocks in use, whatever pages the allocator keeps.
long long heapBytesInUse()
{
    // Made signed because the caller subtracts two readings. With the unsigned type a heap that
    // shrank would appear as an enormous growth.
    return static_cast<long long>(mallinfo2().uordblks);
}

} // namespace

// Lets addColumn and QFETCH carry the type; it has to stand before their first use.
Q_DECLARE_METATYPE(LoginTexts)

class TestEntryBoundary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void anyLoginTextLoadsOrIsReported_data();
    void anyLoginTextLoadsOrIsReported();
    void aSizeTheFormCannotTakeIsReportedAndNothingMoves_data();
    void aSizeTheFormCannotTakeIsReportedAndNothingMoves();
    void extremeSizesOfAShownFormDoNotCrash_data();
    void extremeSizesOfAShownFormDoNotCrash();
    void nullResultPointersAreIgnored();
    void loadAndUnloadAThousandTimesKeepsMemoryFlat_data();
    void loadAndUnloadAThousandTimesKeepsMemoryFlat();

private:
    uintptr_t loadBoth(const LoginTexts &login, bool wide);
    QString m_path;
    QTemporaryDir m_folder;
    QString m_database;
    // Opened once in initTestCase() and used by all tests but the thousand-cycle one, which opens
    // a Module of its own for each cycle.
    Module m_module;
    // Built anew for each data row, so messages of one row never count in the next.
    std::optional<VardelTest::ShownErrors> m_errors;
};

void TestEntryBoundary::initTestCase()
{
    m_path = qEnvironmentVariable("VARDEL_MODULE_PATH");
    QVERIFY2(!m_path.isEmpty(), "VARDEL_MODULE_PATH names the built module");
    QVERIFY(m_folder.isValid());
    m_database = m_folder.filePath(QStringLiteral("boundary.sqlite"));
    QVERIFY2(m_module.open(m_path, RTLD_NOW | RTLD_LOCAL), dlerror());
}

void TestEntryBoundary::init()
{
    Application();
    m_errors.emplace();
}

void TestEntryBoundary::cleanup()
{
    // Runs after failed rows too, so the next one starts without a loaded form. It also runs when
    // nothing is loaded, as after the thousand cycles, so unloading must bear being called again.
    // The error collector goes last and still receives what unloading reports.
    m_module.unload();
    m_errors.reset();
}

// Passes the same eight texts through either entry point: plain pointers to text ending in a null
// unit, or COM strings that carry their length.
uintptr_t TestEntryBoundary::loadBoth(const LoginTexts &login, bool wide)
{
    if (wide) {
        // The pointers borrow from the login's strings, which outlive the call.
        const char16_t *p[8];
        for (int i = 0; i < 8; ++i)
            p[i] = login.isNull.at(i) ? nullptr : units(login.texts.at(i));
        return m_module.loadW(0, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }
    BSTR s[8];
    // The length is given explicitly, so a null character inside the text is passed on. An empty
    // text becomes a string of length 0, not a null pointer.
    for (int i = 0; i < 8; ++i)
        s[i] = login.isNull.at(i)
            ? nullptr
            : vnmAllocStringLen(units(login.texts.at(i)), uint32_t(login.texts.at(i).size()));
    const uintptr_t handle = m_module.load(0, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
    // The caller owns the strings and frees them once the call has returned. Null entries go
    // through here as well.
    for (BSTR string : s)
        vnmFreeString(string);
    return handle;
}

void TestEntryBoundary::anyLoginTextLoadsOrIsReported_data()
{
    QTest::addColumn<LoginTexts>("login");
    QTest::addColumn<bool>("wide");

    const QString big(megabyte, u'x');
    QString quotes;
    // Appends whole pieces of 11 characters until the megabyte is reached: 95326 pieces, 1048586
    // characters.
    while (quotes.size() < megabyte)
        quotes += QStringLiteral("\"and x\" y \"");
    QString controls(megabyte, u'\t');
    // Leaves 524288 tabs before the letter and 524287 after it, so trimming has a long way to go
    // from both ends.
    controls[megabyte / 2] = u'a';
    QString surrogates(4, QChar(0xD800));
    // Built piece by piece: "1.0", a null character, ";fecha", ten units in all. The plain entry
    // point sees only "1.0", the COM one all ten.
    QString nulls = QStringLiteral("1.0");
    nulls += QChar(0);
    nulls += QStringLiteral(";fecha");

    // Both lists hold eight null strings; only the flags tell the null pointers from the empty
    // texts.
    LoginTexts allNull { QList<QString>(8), QList<bool>(8, true) };
    LoginTexts allEmpty { QList<QString>(8), QList<bool>(8, false) };
    const LoginTexts cases[] = {
        allNull,
        allEmpty,
        loginOf(QStringLiteral("sqlite"), m_database, big, big, big + u';' + big),
        loginOf(QStringLiteral("sqlite"), m_database, QStringLiteral("clave"), quotes,
            QStringLiteral("1;x")),
        loginOf(QStringLiteral("sqlite"), m_database, QStringLiteral("clave"), controls,
            QStringLiteral(";")),
        loginOf(big, big, QStringLiteral("clave"), QString(), QStringLiteral("1;x")),
        loginOf(QStringLiteral("sqlite"), m_database, surrogates, surrogates, surrogates),
        loginOf(QStringLiteral("sqlite"), m_database, QStringLiteral("clave"), QString(), nulls),
    };
    // Matched to the cases by position, so a new case needs its name at the same place. The loop
    // below runs over the cases and reads one name for each.
    const char *names[] = {
        "every string a null pointer",
        "every string empty",
        "password, parameters, version and date of one megabyte each",
        "a megabyte of quoted AND items and an unclosed quote",
        "a megabyte of tabs around one letter",
        "a protocol and server of one megabyte",
        "lone surrogates where text is expected",
        "a version holding a null character",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each case gives two rows, one for each kind of string: 8 cases make 16 rows.
        QTest::newRow(qPrintable(QStringLiteral("%1, COM strings").arg(QLatin1String(names[i]))))
            << cases[i] << false;
        LoginTexts wideCase = cases[i];
        QTest::newRow(qPrintable(QStringLiteral("%1, plain text").arg(QLatin1String(names[i]))))
            << wideCase << true;
    }
}

void TestEntryBoundary::anyLoginTextLoadsOrIsReported()
{
    QFETCH(LoginTexts, login);
    QFETCH(bool, wide);
    const uintptr_t handle = loadBoth(login, wide);
    // Both outcomes are allowed, but neither may be silent: a refusal needs at least one message,
    // and a success needs a real form and the texts taken over unchanged.
    if (handle == 0) {
        QVERIFY2(!m_errors->all().isEmpty(), "a refused load says why");
    } else {
        QVERIFY2(formOf(handle), "the handle names the maintenance form");
        // A null pointer must arrive as an empty text. A megabyte must arrive whole, not cut
        // short.
        QCOMPARE(gStParPas, login.isNull.at(4) ? QString() : login.texts.at(4));
        QCOMPARE(gStParSrv, login.isNull.at(2) ? QString() : login.texts.at(2));
        // A plain text ends at its first null unit; a COM string carries its length.
        const QString version = login.isNull.at(7) ? QString() : login.texts.at(7);
        const QString seen = wide
            ? version.left(
                version.indexOf(QChar(0)) < 0 ? version.size() : version.indexOf(QChar(0)))
            : version;
        // Puts version and date together again and compares with what was passed: "1;x" comes back
        // as "1" + ";" + "x". Without a semicolon in the text only the version is compared, so an
        // older date does not matter.
        QCOMPARE(
            gStVersionCliente + (seen.contains(u';') ? u';' + gStFechaCliente : QString()), seen);
    }
    // Called after a refused load too, which must leave no owned objects behind either.
    m_module.unload();
    QCOMPARE(Application()->ownedObjects().size(), 0);
    // The module is still usable afterwards.
    m_errors->clear();
    // An ordinary login through the same kind of entry point must now succeed, whatever the texts
    // before it did.
    const uintptr_t again = loadBoth(loginOf(QStringLiteral("sqlite"), m_database,
                                         QStringLiteral("clave"), QString(), QStringLiteral("1;x")),
        wide);
    QVERIFY2(again != 0, qPrintable(m_errors->all().join(u'\n')));
}

void TestEntryBoundary::aSizeTheFormCannotTakeIsReportedAndNothingMoves_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("widthIsNull");
    QTest::addColumn<QString>("error");

    // Two kinds of refusal are told apart: a text that is no 32-bit integer, and a proper integer
    // outside 0 to 32767. Each row names the part of the message it expects.
    const QString noNumber = QStringLiteral("not a valid integer value");
    const QString outOfRange = QStringLiteral("debe estar entre 0 y 32767 píxeles");
    QTest::newRow("a null width counts as empty and is no number")
        << QString() << QStringLiteral("600") << true << noNumber;
    QTest::newRow("an empty width") << QString() << QStringLiteral("600") << false << noNumber;
    QTest::newRow("an empty height") << QStringLiteral("800") << QString() << false << noNumber;
    QTest::newRow("letters") << QStringLiteral("ochocientos") << QStringLiteral("600") << false
                             << noNumber;
    QTest::newRow("digits followed by letters")
        << QStringLiteral("800px") << QStringLiteral("600") << false << noNumber;
    QTest::newRow("a decimal number")
        << QStringLiteral("800.5") << QStringLiteral("600") << false << noNumber;
    QTest::newRow("blanks around the digits")
        << QStringLiteral(" 800 ") << QStringLiteral("600") << false << noNumber;
    QTest::newRow("a sign alone") << QStringLiteral("-") << QStringLiteral("600") << false
                                  << noNumber;
    // Both sides are wrong here, and still a single message is expected.
    QTest::newRow("a hexadecimal prefix alone")
        << QStringLiteral("0x") << QStringLiteral("$") << false << noNumber;
    // 2147483648 is one more than an int can hold, so it counts as no number at all. The row with
    // 2147483647 gets past the conversion and fails only on the range.
    QTest::newRow("one past the largest 32-bit integer")
        << QStringLiteral("2147483648") << QStringLiteral("600") << false << noNumber;
    QTest::newRow("one below the smallest 32-bit integer")
        << QStringLiteral("800") << QStringLiteral("-2147483649") << false << noNumber;
    QTest::newRow("twenty digits")
        << QStringLiteral("99999999999999999999") << QStringLiteral("600") << false << noNumber;
    QTest::newRow("a megabyte of digits")
        << QString(megabyte, u'9') << QStringLiteral("600") << false << noNumber;
    // Full-width digits spelling 800. Unicode classes them as digits, so a check by character
    // class alone would let them through.
    QTest::newRow("digits of another script")
        << QStringLiteral("\uFF18\uFF10\uFF10") << QStringLiteral("600") << false << noNumber;
    QTest::newRow("a lone surrogate")
        << QString(1, QChar(0xDC00)) << QStringLiteral("600") << false << noNumber;
    // $7FFFFFFF is 2147483647 in hexadecimal. The range error shows that the $ prefix is
    // understood; otherwise the row would report an invalid integer.
    QTest::newRow("the largest 32-bit integers")
        << QStringLiteral("2147483647") << QStringLiteral("$7FFFFFFF") << false << outOfRange;
    QTest::newRow("the smallest 32-bit integers")
        << QStringLiteral("-2147483648") << QStringLiteral("-2147483648") << false << outOfRange;
    QTest::newRow("a negative height")
        << QStringLiteral("800") << QStringLiteral("-1") << false << outOfRange;
    QTest::newRow("one pixel past the largest side")
        << QStringLiteral("32768") << QStringLiteral("600") << false << outOfRange;
}

void TestEntryBoundary::aSizeTheFormCannotTakeIsReportedAndNothingMoves()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, widthIsNull);
    QFETCH(QString, error);
    const uintptr_t handle
        = loadBoth(loginOf(QStringLiteral("sqlite"), m_database, QStringLiteral("clave"), QString(),
                       QStringLiteral("1;x")),
            true);
    QWidget *form = formOf(handle);
    QVERIFY(form);
    // Gives the form a known size that differs from those in the rows, so a side that moved by
    // mistake shows.
    m_module.resize(640, 480);
    const QSize before = form->size();
    // Drops what loading and the first resize may have reported, so the count below belongs to the
    // call under test.
    m_errors->clear();

    m_module.resizeW(widthIsNull ? nullptr : units(width), units(height));

    // Neither side may change when only one is wrong: with 800 and -1 the width must not become
    // 800 before the height is refused.
    QCOMPARE(form->size(), before);
    QCOMPARE(m_errors->all().size(), 1);
    // Only the first 200 characters are printed on failure, since the message may repeat a
    // megabyte of digits.
    QVERIFY2(
        m_errors->all().first().contains(error), qPrintable(m_errors->all().first().left(200)));
}

void TestEntryBoundary::extremeSizesOfAShownFormDoNotCrash_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Tells whether the size is accepted. The expected size of the form and the expected number of
    // messages both follow from it.
    QTest::addColumn<bool>("taken");

    QTest::newRow("the largest 32-bit integers are refused")
        << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << false;
    QTest::newRow("the smallest 32-bit integers are refused")
        << std::numeric_limits<int>::min() << std::numeric_limits<int>::min() << false;
    QTest::newRow("zero by zero is taken") << 0 << 0 << true;
    QTest::newRow("the longest side, one pixel high, is taken") << 32767 << 1 << true;
    QTest::newRow("the longest side, one pixel wide, is taken") << 1 << 32767 << true;
}

void TestEntryBoundary::extremeSizesOfAShownFormDoNotCrash()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, taken);
    const uintptr_t handle
        = loadBoth(loginOf(QStringLiteral("sqlite"), m_database, QStringLiteral("clave"), QString(),
                       QStringLiteral("1;x")),
            true);
    QWidget *form = formOf(handle);
    QVERIFY(form);
    m_module.resize(800, 600);
    form->show();
    // Lets the form handle its show and layout events first, so the extreme size meets a form that
    // is really on screen.
    QCoreApplication::processEvents();

    m_module.resize(width, height);
    QCoreApplication::processEvents();
    if (taken) {
        // Taken as asked: the form neither clamps it nor holds to its layout's minimum.
        QCOMPARE(form->size(), QSize(width, height));
    } else {
        QCOMPARE(form->size(), QSize(800, 600));
    }
    // Sends a valid height of 0 after an accepted size, and the refused height once more after a
    // refused one.
    m_module.setHeight(taken ? 0 : height);
    QCoreApplication::processEvents();
    // Two messages for a refused row: one from resize() and one from setHeight().
    QCOMPARE(m_errors->all().size(), taken ? 0 : 2);
    // Whatever came before, the form must still take an ordinary size.
    m_module.resize(800, 600);
    QCoreApplication::processEvents();
    QCOMPARE(form->size(), QSize(800, 600));
}

void TestEntryBoundary::nullResultPointersAreIgnored()
{
    // There is nothing to compare for a null result pointer: returning without a crash or a
    // message is the whole check.
    m_module.guidNet(nullptr);
    m_module.guidNetW(nullptr);
    // A caller's variable that holds a null string receives the text.
    BSTR result = nullptr;
    m_module.guidNet(&result);
    // The length comes from the COM string itself, so extra characters at its end would show up
    // too.
    QCOMPARE(QString(reinterpret_cast<const QChar *>(result), vnmStringLength(result)),
        QStringLiteral("{266880E2-830E-4840-A303-4491B05283D1}"));
    // The returned string belongs to the caller.
    vnmFreeString(result);
    QVERIFY(m_errors->all().isEmpty());
}

void TestEntryBoundary::loadAndUnloadAThousandTimesKeepsMemoryFlat_data()
{
    QTest::addColumn<int>("openFlags");
    QTest::addColumn<int>("cycles");
    // RTLD_NODELETE keeps the library in memory after dlclose().
    QTest::newRow("mapped once, as the shell keeps it")
        << int(RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) << 1000;
    QTest::newRow("opened and closed by the host each time") << int(RTLD_NOW | RTLD_LOCAL) << 100;
}

void TestEntryBoundary::loadAndUnloadAThousandTimesKeepsMemoryFlat()
{
    QFETCH(int, openFlags);
    QFETCH(int, cycles);
    const QString server = m_database;
    // The first tenth of the cycles is warm-up, in which caches and lazily created objects fill.
    // Growth is measured over the rest: 900 cycles of 1000, or 90 of 100.
    const int checkpoint = cycles / 10;
    struct Figures {
        long residentKb = 0;
        long long heapBytes = 0;
        int pixmapCacheMb = 0;
    };
    const auto measure = [] {
        // Objects given to deleteLater() are freed only when their event is delivered. Delivering
        // it here keeps them from being counted as left behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Figures { residentKilobytes(), heapBytesInUse(), QPixmapCache::totalUsed() };
    };
    // Room for every picture a run draws, so that what is kept shows instead of being evicted.
    const int cacheLimit = QPixmapCache::cacheLimit();
    // The limit is in kilobytes, so this is 1 GB.
    QPixmapCache::setCacheLimit(1024 * 1024);
    // Restores the limit on each way out, also when a check returns early from the middle of the
    // loop.
    const auto restoreLimit
        = qScopeGuard([cacheLimit] { QPixmapCache::setCacheLimit(cacheLimit); });
    Figures atCheckpoint;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Module module;
        QVERIFY2(module.open(m_path, openFlags), dlerror());
        const uintptr_t handle = module.loadW(0, u"sqlite", u"vardel", units(server), u"usuario",
            u"clave", u"1", u"p1 \"and cod_empr = 1\"", u"1.0;01/01/2026");
        if (handle == 0)
            QFAIL(qPrintable(
                QStringLiteral("cycle %1: %2").arg(cycle).arg(m_errors->all().join(u'\n'))));
        module.resizeW(u"800", u"600");
        // Shown and painted, as a host shows it: painting is what fills the caches.
        QWidget *form = formOf(handle);
        QVERIFY(form);
        form->show();
        // Waits until the window is really exposed; grab() then paints the whole form into a
        // picture.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->grab();
        // Must come before close(): unloading runs code of the library, which has to be open
        // still.
        module.unload();
        module.close();
        QCOMPARE(Application()->ownedObjects().size(), 0);
        if (cycle == checkpoint)
            atCheckpoint = measure();
    }
    const Figures atEnd = measure();
    QVERIFY(m_errors->all().isEmpty());
    // No window may survive its module, not even a hidden one.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    const QString figures
        = QStringLiteral("after %1 and %2 cycles: resident memory %3 and %4 kB, heap in use %5 and "
                         "%6 bytes, pixmap cache %7 and %8 MB")
              .arg(checkpoint)
              .arg(cycles)
              .arg(atCheckpoint.residentKb)
              .arg(atEnd.residentKb)
              .arg(atCheckpoint.heapBytes)
              .arg(atEnd.heapBytes)
              .arg(atCheckpoint.pixmapCacheMb)
              .arg(atEnd.pixmapCacheMb);
    qInfo("%s", qPrintable(figures));
    // Each load draws the same pictures: the cache holds them once.
    QVERIFY2(atEnd.pixmapCacheMb == atCheckpoint.pixmapCacheMb, qPrintable(figures));
#if VARDEL_UNDER_ASAN
    // The sanitizer's quarantine holds freed blocks back; its leak check stands in for these.
#else
    // What a cycle leaves behind, on average. Qt 6.4's pixmap cache keeps the name of every
    // picture it ever filed, and the style names the grid's header pictures after each new
    // widget's palette: some 3 kB a load that no module can take back. The form's own 6 kB on
    // top of that would show.
    const long long heapGrowthPerCycle
        = (atEnd.heapBytes - atCheckpoint.heapBytes) / (cycles - checkpoint);
    // The limit of 5120 bytes lies between the 3 kB that Qt keeps and the 9 kB it would be with
    // the form's own 6 kB on top. Growth of 2764800 bytes over 900 cycles gives 3072 and passes.
    QVERIFY2(heapGrowthPerCycle < 5 * 1024, qPrintable(figures));
    // A leak of 10 kB a cycle would show as 9 MB over 900 cycles. Resident memory also moves with
    // what the allocator and the loader map and give back, a megabyte or so on a busy machine, so
    // it is held to no less than 4 MB; the heap figure above catches the smaller leaks.
    const long residentAllowanceKb = qMax(long(cycles - checkpoint) * 10, 4096L);
    // With 1000 cycles the allowance is 900 * 10 = 9000 kB. With 100 cycles 90 * 10 = 900 would be
    // too tight, so the floor of 4096 kB applies.
    QVERIFY2(atEnd.residentKb - atCheckpoint.residentKb < residentAllowanceKb, qPrintable(figures));
#endif
}

QTEST_MAIN(TestEntryBoundary)
#include "tst_entryboundary.moc"
