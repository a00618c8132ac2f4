// A host that knows the module only through its C header: it opens the built library with
// dlopen, hands the login over as load arguments (company and user included, since it has no
// other way to name them), and sees the screen only through the widgets under the handle.

#include "VNmIcimp.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>

namespace {
// The pointer goes into the string's own zero-ended buffer and nothing is copied, so the string
// must outlive its use and stay unchanged meanwhile.
const char16_t *text(const QString &string)
{
    return reinterpret_cast<const char16_t *>(string.utf16());
}

// The length comes from vnmStringLength and not from a search for the ending zero. The characters
// are copied, so the caller may free the BSTR afterwards.
QString fromHostString(BSTR string)
{
    return QString(reinterpret_cast<const QChar *>(string), vnmStringLength(string));
}

// Finds a column by its visible title, so the test does not depend on the order of the columns.
// Returns -1 when no title matches.
int columnTitled(const QAbstractItemModel &model, const QString &title)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal).toString() == title)
            return column;
    }
    return -1;
}
} // namespace

// The library is opened once, in initTestCase, and its functions are kept as pointers. Each test
// then loads the screen through them, and cleanup unloads it, so the next test starts with nothing
// loaded.
class TestOutsideHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void theScreenShowsTheLoginCompanysConceptRules_data();
    void theScreenShowsTheLoginCompanysConceptRules();
    void aCompanyThatIsNoCodeIsRefusedAndTheCorrectedLoadWorks();
    void qtButtonsReadInSpanishWhileTheModuleIsLoaded();

private:
    uintptr_t load(bool wide, const QString &company, const QString &user);
    // The concept rules of `company` as "concept/expense/account", read with SQL of our own.
    QStringList conceptRulesInDatabase(int company);

    QTemporaryDir m_folder;
    QString m_database;
    void *m_library = nullptr;
    VOpLoadDllFn m_load = nullptr;
    VOpLoadDllWFn m_loadW = nullptr;
    VOpUnLoadDllFn m_unload = nullptr;
    getServerStringFn m_guidNet = nullptr;
    getServerStringWFn m_publicTokenW = nullptr;
    CambiarTamanoFn m_resize = nullptr;
    CambiarTamanoWFn m_resizeW = nullptr;
    CambiarAlturaFn m_setHeight = nullptr;
};

void TestOutsideHost::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Just a path in the new temporary folder: this host does not create the database. The rows
    // that a test later reads from it with SQL are there because of the module's load.
    m_database = m_folder.filePath(QStringLiteral("nomina.sqlite"));
    const QString path = qEnvironmentVariable("VARDEL_MODULE_PATH");
    QVERIFY2(!path.isEmpty(), "VARDEL_MODULE_PATH names the built module");
    // RTLD_NOW resolves the library's functions at once, so a missing one fails here and not in
    // the middle of a test. RTLD_LOCAL keeps its names out of the global scope, and the host has
    // to ask for each by name.
    m_library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_library, dlerror());
    // Takes the member by reference and casts the address to that member's own type, so one lambda
    // serves functions of different signatures. It returns false when the library does not export
    // the name.
    const auto resolve = [this](auto &function, const char *name) {
        function
            = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(m_library, name));
        return function != nullptr;
    };
    QVERIFY(resolve(m_load, "VOpLoadDll"));
    QVERIFY(resolve(m_loadW, "VOpLoadDllW"));
    QVERIFY(resolve(m_unload, "VOpUnLoadDll"));
    QVERIFY(resolve(m_guidNet, "getServerGuidNet"));
    QVERIFY(resolve(m_publicTokenW, "getServerPublicTW"));
    QVERIFY(resolve(m_resize, "CambiarTamano"));
    QVERIFY(resolve(m_resizeW, "CambiarTamanoW"));
    QVERIFY(resolve(m_setHeight, "CambiarAltura"));
}

// Qt Test calls this after each test, also after a failed one. Two tests have already unloaded by
// then, so VOpUnLoadDll must accept a call with nothing loaded.
void TestOutsideHost::cleanup()
{
    m_unload();
}

// Passes the same eight values through either entry point and returns the handle, which is 0 when
// the load is refused. The order is the module's: the driver first, the database third, the user
// fourth and the company sixth.
uintptr_t TestOutsideHost::load(bool wide, const QString &company, const QString &user)
{
    const QString strings[] = { QStringLiteral("sqlite"), QString(), m_database, user, QString(),
        company, QString(), QStringLiteral("1.0;24/12/2025") };
    // The text pointers lead into the strings array, which lives until this function returns and
    // so covers the call.
    if (wide) {
        return m_loadW(0, text(strings[0]), text(strings[1]), text(strings[2]), text(strings[3]),
            text(strings[4]), text(strings[5]), text(strings[6]), text(strings[7]));
    }
    // The BSTR entry point needs strings in the module's layout, so each value is copied first.
    // The host owns the copies and frees them after the call, which is why the handle is kept in a
    // variable instead of returned directly.
    BSTR copies[8];
    for (int i = 0; i < 8; ++i)
        copies[i] = vnmAllocStringLen(text(strings[i]), uint32_t(strings[i].size()));
    const uintptr_t handle = m_load(
        0, copies[0], copies[1], copies[2], copies[3], copies[4], copies[5], copies[6], copies[7]);
    for (BSTR copy : copies)
        vnmFreeString(copy);
    return handle;
}

// Gives the expected content of the grid by a route that does not pass through the module. The
// list is sorted because the query sets no order. A database fault ends the run through qFatal.
QStringList TestOutsideHost::conceptRulesInDatabase(int company)
{
    QStringList rules;
    {
        // The connection has a name of its own, so the default one is not touched. The inner block
        // destroys the query and the connection object before removeDatabase, which Qt requires to
        // release the connection cleanly.
        QSqlDatabase database
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        database.setDatabaseName(m_database);
        if (!database.open())
            qFatal("%s", qPrintable(database.lastError().text()));
        QSqlQuery query(database);
        query.prepare(QStringLiteral("SELECT cod_conc, cod_gast, cod_cuen FROM nm_icimp "
                                     "WHERE cod_empr = ? AND tip_conc = 'C'"));
        query.addBindValue(company);
        if (!query.exec())
            qFatal("%s", qPrintable(query.lastError().text()));
        while (query.next()) {
            rules.append(QStringLiteral("%1/%2/%3")
                             .arg(query.value(0).toString(), query.value(1).toString(),
                                 query.value(2).toString().trimmed()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    rules.sort();
    return rules;
}

void TestOutsideHost::theScreenShowsTheLoginCompanysConceptRules_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("company");
    QTest::newRow("company 1 named through the BSTR load") << false << 1;
    QTest::newRow("company 2 named through the text load") << true << 2;
    QTest::newRow("company 2 named through the BSTR load") << false << 2;
}

// Follows one whole session: load, compare the grid with the database, begin a rule and cancel it,
// resize, read the identity strings and unload.
void TestOutsideHost::theScreenShowsTheLoginCompanysConceptRules()
{
    QFETCH(bool, wide);
    QFETCH(int, company);
    const QString user = QStringLiteral("OPERADOR");

    const uintptr_t handle = load(wide, QString::number(company), user);
    QVERIFY(handle != 0);
    // The handle is a window id that Qt can look up because module and host share the process. The
    // QPointer turns null when the widget is destroyed, which the last check uses.
    QPointer<QWidget> form = QWidget::find(WId(handle));
    QVERIFY(form);

    auto *companies = form->findChild<QComboBox *>(QStringLiteral("cmbEmpresa"));
    QVERIFY(companies);
    QVERIFY2(companies->currentText().startsWith(QStringLiteral("%1 - ").arg(company)),
        qPrintable(companies->currentText()));

    auto *grid = form->findChild<QTableView *>(QStringLiteral("DBGFrm"));
    QVERIFY(grid);
    const QAbstractItemModel &model = *grid->model();
    const int conceptColumn = columnTitled(model, QStringLiteral("Concepto"));
    const int expenseColumn = columnTitled(model, QStringLiteral("Gasto"));
    const int accountColumn = columnTitled(model, QStringLiteral("Cuenta Contable"));
    QVERIFY(conceptColumn >= 0 && expenseColumn >= 0 && accountColumn >= 0);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown.append(QStringLiteral("%1/%2/%3")
                         .arg(model.index(row, conceptColumn).data().toString(),
                             model.index(row, expenseColumn).data().toString(),
                             model.index(row, accountColumn).data().toString().trimmed()));
    }
    shown.sort();
    // Both lists have the same "concept/expense/account" form, trimmed and sorted, so they can be
    // compared directly. The check that follows keeps two empty lists from passing as equal.
    const QStringList expected = conceptRulesInDatabase(company);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(shown, expected);
    auto *count = form->findChild<QLabel *>(QStringLiteral("LblRegistros"));
    QVERIFY(count);
    QCOMPARE(count->text(), QString::number(expected.size()));

    // A new rule is stamped with the login's user.
    auto *insert = form->findChild<QAbstractButton *>(QStringLiteral("nbInsert"));
    auto *stampedUser = form->findChild<QLineEdit *>(QStringLiteral("DBEUsuario"));
    QVERIFY(insert && stampedUser);
    // The user appears as soon as the rule is begun, before any save. The rule is then cancelled,
    // so it is not left open for the steps that follow.
    insert->click();
    QCOMPARE(stampedUser->text(), user);
    form->findChild<QAbstractButton *>(QStringLiteral("nbCancel"))->click();

    m_resize(800, 600);
    QCOMPARE(form->size(), QSize(800, 600));
    // The text version also takes hexadecimal with a dollar sign: $1E0 is 1 x 256 + 14 x 16 = 480.
    // The next call changes the height alone, and the width stays at 640.
    m_resizeW(u"640", u"$1E0");
    QCOMPARE(form->size(), QSize(640, 480));
    m_setHeight(500);
    QCOMPARE(form->size(), QSize(640, 500));

    // The module allocates this string and the host frees it. The token below arrives as a plain
    // pointer, which the host reads and does not free.
    BSTR guid = nullptr;
    m_guidNet(&guid);
    QCOMPARE(fromHostString(guid), QStringLiteral("{266880E2-830E-4840-A303-4491B05283D1}"));
    vnmFreeString(guid);
    const char16_t *token = nullptr;
    m_publicTokenW(&token);
    QCOMPARE(QString::fromUtf16(token), QStringLiteral("5b1a90c4d27f3e88"));

    // Unloading destroys the form, so the host must not use the widget after this call.
    m_unload();
    QVERIFY(form.isNull());
}

void TestOutsideHost::aCompanyThatIsNoCodeIsRefusedAndTheCorrectedLoadWorks()
{
    // One value is not a number and the other is zero, and both give the handle 0. The two calls
    // also cover both entry points.
    QCOMPARE(load(true, QStringLiteral("uno"), QStringLiteral("OPERADOR")), uintptr_t(0));
    QCOMPARE(load(false, QStringLiteral("0"), QStringLiteral("OPERADOR")), uintptr_t(0));
    // Nothing was left loaded: the host loads again at once, with the company it names now.
    const uintptr_t handle = load(false, QStringLiteral("2"), QStringLiteral("OPERADOR"));
    QVERIFY(handle != 0);
    QWidget *form = QWidget::find(WId(handle));
    QVERIFY(form);
    auto *companies = form->findChild<QComboBox *>(QStringLiteral("cmbEmpresa"));
    QVERIFY(companies);
    QVERIFY2(companies->currentText().startsWith(QStringLiteral("2 - ")),
        qPrintable(companies->currentText()));
}

void TestOutsideHost::qtButtonsReadInSpanishWhileTheModuleIsLoaded()
{
    // This host has Qt's texts in no language of its own.
    const auto cancelText = [] {
        return QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text();
    };
    // Read before the load, as this is the text that must come back after the unload.
    const QString hostsOwn = cancelText();
    QVERIFY(load(true, QStringLiteral("1"), QStringLiteral("OPERADOR")) != 0);

    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmar"),
        QStringLiteral("¿Desea guardar los cambios?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.show();
    QStringList texts;
    // The ampersand marks the shortcut key and is not part of the word, so it is removed before
    // comparing.
    for (QMessageBox::StandardButton button :
        { QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel })
        texts.append(box.button(button)->text().remove(u'&'));
    QCOMPARE(texts,
        QStringList({ QStringLiteral("Sí"), QStringLiteral("No"), QStringLiteral("Cancelar") }));

    // The texts live in the module's libraries: the unload takes them out with the module.
    m_unload();
    QCOMPARE(cancelText(), hostsOwn);
}

QTEST_MAIN(TestOutsideHost)
#include "tst_outsidehost.moc"
