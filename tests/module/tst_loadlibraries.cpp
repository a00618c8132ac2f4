// What an outside host maps by loading the module and showing its screen: not the libraries of
// the tools the user may never open. The built library is opened with dlopen and loaded through
// the public C header, on a new demo database.

#include "VNmIcimp.h"

#include "ShownErrors.h"
#include "Ugnnorma.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>

namespace {

// Borrows the string's own buffer, so the string must outlive the use of the pointer.
const char16_t *text(const QString &string)
{
    return reinterpret_cast<const char16_t *>(string.utf16());
}

// The file names of every object mapped into the process.
QStringList mappedObjects()
{
    QStringList names;
    // The callback is a plain C function pointer and cannot capture, so the list travels through
    // the data argument.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            // The main program is listed with an empty name and is left out.
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<QStringList *>(data)->append(
                    QFileInfo(QFile::decodeName(info->dlpi_name)).fileName());
            // Zero continues the walk; another value would end it at the first object.
            return 0;
        },
        &names);
    return names;
}

} // namespace

class TestLoadLibraries : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void showingTheScreenMapsNoLibraryOfTheWorkbooks_data();
    void showingTheScreenMapsNoLibraryOfTheWorkbooks();

private:
    void *m_library = nullptr;
    VOpLoadDllWFn m_load = nullptr;
    VOpUnLoadDllFn m_unload = nullptr;
    // Lives as long as the test object, so all rows work on the same database file.
    QTemporaryDir m_dir;
};

void TestLoadLibraries::initTestCase()
{
    const QString path = qEnvironmentVariable("VARDEL_MODULE_PATH");
    QVERIFY2(!path.isEmpty(), "VARDEL_MODULE_PATH names the built module");
    m_library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_library, dlerror());
    m_load = reinterpret_cast<VOpLoadDllWFn>(dlsym(m_library, "VOpLoadDllW"));
    m_unload = reinterpret_cast<VOpUnLoadDllFn>(dlsym(m_library, "VOpUnLoadDll"));
    QVERIFY(m_load && m_unload);
    QVERIFY(m_dir.isValid());
}

void TestLoadLibraries::cleanupTestCase()
{
    // This runs even when initTestCase failed before the library was opened, so the handle can
    // still be null.
    if (m_library)
        dlclose(m_library);
}

void TestLoadLibraries::showingTheScreenMapsNoLibraryOfTheWorkbooks_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("the module's own reader and writer of workbooks") << "libvardel_xlsx.so";
    QTest::newRow("the library that writes workbooks") << "libxlsxwriter.so";
    QTest::newRow("the library that reads them as zip files") << "libzip.so";
    QTest::newRow("the TLS library both bring") << "libcrypto.so";
}

void TestLoadLibraries::showingTheScreenMapsNoLibraryOfTheWorkbooks()
{
    QFETCH(QString, library);
    // With the company set by the host, the empty company text in the login plays no part.
    Application()->setTag(1);
    VardelTest::ShownErrors errors;
    const QString database = m_dir.filePath(QStringLiteral("demo.sqlite"));
    // The temporary strings live until the end of this statement, so their pointers hold for the
    // whole call.
    const uintptr_t handle = m_load(0, text(QStringLiteral("sqlite")), text(QString()),
        text(database), text(QStringLiteral("ADMIN")), text(QString()), text(QString()),
        text(QString()), text(QStringLiteral("1.0;2024-02-01")));
    QVERIFY(handle != 0);
    QWidget *form = QWidget::find(WId(handle));
    QVERIFY(form);
    form->show();
    // Waits until the window is really on screen, so that libraries mapped by showing it are
    // counted too.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(errors.all(), QStringList());

    // Taken while the form is still open. The unload and the tag reset come before the check,
    // because a failing check returns at once and would skip them.
    const QStringList mapped = mappedObjects();
    m_unload();
    Application()->setTag(0);
    // Compares by prefix, so a file name with a version after ".so" matches too. On failure the
    // whole list of mapped names is printed.
    QVERIFY2(std::none_of(mapped.cbegin(), mapped.cend(),
                 [&library](const QString &name) { return name.startsWith(library); }),
        qPrintable(mapped.join(u' ')));
}

QTEST_MAIN(TestLoadLibraries)
#include "tst_loadlibraries.moc"
