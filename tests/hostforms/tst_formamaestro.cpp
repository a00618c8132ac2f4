/*
 * Puts a maintenance form derived from TfrmFormaMaestro through its company filter, key handling,
 * edit area, menu and size limits against a demo database. A test makes its database, calls logIn
 * to fill the login globals, and only then constructs RulesForm, whose constructor already opens
 * the rules for that company. What the form shows is then compared with counts read straight from
 * the database over the test's own connection. Tests with a backend in their data rows use
 * VARDEL_TEST_DATABASE, while the others name SQLite through the _ON variant.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "FormaMaestro.h"
#include "SDCOMConnection.h"
#include "TDBEdit.h"
#include "TDBRadioGroup.h"
#include "TDataSource.h"
#include "TVNavegador.h"
#include "TVNotas.h"
#include "TVSDBQbe.h"
#include "TVardelDBgrid.h"
#include "TVsCmbCodigo.h"
#include "TestDatabase.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using namespace VardelTest;

namespace {

// A maintenance form as a module builds one: an edit area, a main dataset of rules, and its
// own key handling after the base form's.
class RulesForm : public TfrmFormaMaestro {
public:
    // Wires everything before the last step: the dataset, the edit area with its control, the data
    // source and the query entry. The rules are owned by the form and the remark by its area.
    RulesForm()
    {
        setObjectName(QStringLiteral("FrmPrueba"));
        rules = new SClientDataSet(this);
        rules->setObjectName(QStringLiteral("QryReglas"));
        rules->setProviderName(QStringLiteral("DtsPNmIcimp"));
        rules->setSMainTable(QStringLiteral("NM_ICIMP"));
        // The statement carries no company condition, since adding it is the form's work.
        // mainStatement() is later compared with this exact text, blanks at both ends included.
        rules->setCommandText(QStringLiteral(" SELECT * FROM NM_ICIMP N "));
        auto *area = new QWidget;
        remark = new TDBEdit(area);
        remark->setObjectName(QStringLiteral("DBEobs_erva"));
        remark->setDataSource(dtsFrm());
        remark->setDataField(QStringLiteral("OBS_ERVA"));
        remark->setGeometry(32, 20, 244, 22);
        area->resize(600, 180);
        setEditArea(area);
        dtsFrm()->setDataSet(rules);
        DBQbe1()->SetDataset(rules);
        // Called last and by hand, because once it returns the tests expect an open dataset
        // limited to the logged-in company.
        FormCreate(this);
    }

    // Optional: an empty function is skipped. The key comes by reference, so a handler can replace
    // it or zero it.
    std::function<void(QChar &)> ownKeyHandling;
    SClientDataSet *rules;
    TDBEdit *remark;

protected:
    void FormKeyPress(QObject *sender, QChar &key) override
    {
        // The base form goes first, so the handler below sees the key as the base left it and has
        // the last word on what the control receives.
        TfrmFormaMaestro::FormKeyPress(sender, key);
        if (ownKeyHandling)
            ownKeyHandling(key);
    }
};

// Lists each company once, in order of first appearance, so rows 2, 2, 2 give { 2 } and no rows
// give an empty list. The walk moves the dataset's cursor and leaves it at the end.
QList<int> companiesShown(DataSet &dataSet)
{
    QList<int> companies;
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        const int company = dataSet.fieldByName(QStringLiteral("COD_EMPR"))->asInteger();
        if (!companies.contains(company))
            companies << company;
    }
    return companies;
}

// Counts on the database's own connection, so the expected number does not depend on the form or
// its provider. A failed query gives -1, which cannot be taken for a company with 0 rules.
int rulesOf(Database &database, int company)
{
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = ?"));
    query.addBindValue(company);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Must run before a form is constructed. The company is stored twice, as text in gStCodiEmpr and
// as a number in the application's tag, and the two have to agree. Both outlive a test, so each
// test logs in again.
void logIn(const TestDatabase &database, int company)
{
    database.applyToLoginGlobals();
    gStServerGUID = VNmIcimpDmr::classId();
    gStServerName = VNmIcimpDmr::programId();
    gStCodiUsua = QStringLiteral("ADMIN");
    gStCodiEmpr = QString::number(company);
    Application()->setTag(company);
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name without that ending.
class TestFormaMaestro : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theFormShowsOnlyTheCurrentCompanysRules_data() { addBackendRows(); }
    void theFormShowsOnlyTheCurrentCompanysRules();
    void switchingCompanyShowsThatCompanysRules_data() { addBackendRows(); }
    void switchingCompanyShowsThatCompanysRules();
    void queryByExampleKeepsTheCompanyCondition();
    void keysReachTheFormBeforeTheControl_data();
    void keysReachTheFormBeforeTheControl();
    void editingShowsTheEditArea();
    void theMenuNamesItsPreviewCommand();
    void theFormLooksTidy();
    void theFormTakesEverySizeInRangeAndReportsAnyOther_data();
    void theFormTakesEverySizeInRangeAndReportsAnyOther();
    void anUnknownCompanyIsRefusedNamingThoseThatExist_data();
    void anUnknownCompanyIsRefusedNamingThoseThatExist();
};

void TestFormaMaestro::initTestCase()
{
    // Qt Test calls initTestCase before the other slots, so this holds for every form made in the
    // class.
    Application()->setHeadless(true);
}

void TestFormaMaestro::theFormShowsOnlyTheCurrentCompanysRules()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    logIn(database, 2);
    RulesForm form;
    QCOMPARE(form.DCOMCnction()->serverGUID(), VNmIcimpDmr::classId());
    QCOMPARE(form.rules->remoteServer(), form.DCOMCnction());
    QVERIFY(form.rules->isActive());
    // Comparing the whole list catches both another company's row and an empty result.
    QCOMPARE(companiesShown(*form.rules), QList<int> { 2 });
    // The list above would also pass with rows missing, so the count is checked against the table.
    QCOMPARE(form.rules->recordCount(), rulesOf(database.database(), 2));
    QCOMPARE(form.recordCountControl()->text(), QString::number(rulesOf(database.database(), 2)));
    // The company goes to the server as a parameter, not as text.
    QVERIFY(!form.rules->commandText().contains(QLatin1String("= 2")));
    // The company condition goes into commandText() only; the main statement stays as the form was
    // given it.
    QCOMPARE(form.mainStatement(), QStringLiteral(" SELECT * FROM NM_ICIMP N "));
    // The combo is not narrowed to the current company: it has four entries although only company
    // 2 is logged in.
    QCOMPARE(form.cmbEmpresa()->count(), 4);
    QCOMPARE(form.cmbEmpresa()->codigo(), QStringLiteral("2"));
    QCOMPARE(form.NotasVardel()->codiUsua(), QStringLiteral("ADMIN"));
    QCOMPARE(form.NotasVardel()->dataSet(), form.rules);
}

void TestFormaMaestro::switchingCompanyShowsThatCompanysRules()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    logIn(database, 1);
    RulesForm form;
    QCOMPARE(companiesShown(*form.rules), QList<int> { 1 });

    form.cmbEmpresa()->setCodigo(QStringLiteral("2"));
    // A combo box emits activated for a user's choice and not for a change made in code, so it is
    // emitted here. The code is set first so that currentIndex() is already the new one.
    emit form.cmbEmpresa()->activated(form.cmbEmpresa()->currentIndex());
    // Switching has to update the same two places that logIn fills.
    QCOMPARE(Application()->tag(), 2);
    QCOMPARE(gStCodiEmpr, QStringLiteral("2"));
    QCOMPARE(companiesShown(*form.rules), QList<int> { 2 });
    QCOMPARE(form.recordCountControl()->text(), QString::number(rulesOf(database.database(), 2)));

    // The third company has no rules yet.
    form.cmbEmpresa()->setCodigo(QStringLiteral("3"));
    emit form.cmbEmpresa()->activated(form.cmbEmpresa()->currentIndex());
    QCOMPARE(form.rules->recordCount(), 0);
    QCOMPARE(form.recordCountControl()->text(), QStringLiteral("0"));
}

void TestFormaMaestro::queryByExampleKeepsTheCompanyCondition()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    logIn(database, 1);
    RulesForm form;
    QCOMPARE(form.DBQbe1()->tag(), 1);
    const QList<QbeField> fields = form.DBQbe1()->queryFields();
    // The clause is built from the fields and options of the form's own query entry, without
    // opening its dialog.
    const QbeClause clause = buildQbeClause(fields,
        { { QStringLiteral("COD_GAST"), QbeOperator::Equal, QStringLiteral("10") } },
        form.DBQbe1()->queryOptions());
    form.DBQbe1()->Vquery(clause);
    // The loop at the end compares nothing when there are no rows, so an empty result has to fail
    // here.
    QVERIFY(form.rules->recordCount() > 0);
    // The clause names only COD_GAST, so a single company here means the company condition
    // survived the query.
    QCOMPARE(companiesShown(*form.rules), QList<int> { 1 });
    for (form.rules->first(); !form.rules->eof(); form.rules->next())
        QCOMPARE(form.rules->fieldByName(QStringLiteral("COD_GAST"))->asInteger(), 10);
}

// The last column holds the keys before the form changes them. For "a1b" with digits out, the form
// sees all three, the 1 becomes a null character, and the field ends with "ab".
void TestFormaMaestro::keysReachTheFormBeforeTheControl_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("seenByForm");
    QTest::newRow("a key left alone arrives as typed") << "ab"
                                                       << ""
                                                       << "ab"
                                                       << "ab";
    QTest::newRow("a key the form changes arrives changed") << "ab"
                                                            << "upper"
                                                            << "AB"
                                                            << "ab";
    QTest::newRow("a key the form zeroes never arrives") << "a1b"
                                                         << "digits out"
                                                         << "ab"
                                                         << "a1b";
    QTest::newRow("letters with accents pass through") << "ñá"
                                                       << "upper"
                                                       << "ÑÁ"
                                                       << "ñá";
}

void TestFormaMaestro::keysReachTheFormBeforeTheControl()
{
    QFETCH(QString, typed);
    QFETCH(QString, change);
    QFETCH(QString, received);
    QFETCH(QString, seenByForm);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    logIn(database, 1);
    RulesForm form;
    QString seen;
    // The key is recorded before it is changed, which keeps what the form saw apart from what the
    // field received.
    form.ownKeyHandling = [&](QChar &key) {
        seen += key;
        if (change == QLatin1String("upper"))
            key = key.toUpper();
        else if (change == QLatin1String("digits out") && key.isDigit())
            key = QChar();
    };
    form.show();
    form.showEditArea();
    // A plain line edit with no data field, so the check covers any control in the area and not
    // just the data-aware ones.
    auto *plain = new QLineEdit(form.editArea());
    plain->setGeometry(32, 60, 100, 22);
    plain->show();
    plain->setFocus();
    for (QChar character : typed) {
        // As the keyboard sends it: a press carrying the character's text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key(character.toUpper().unicode()), Qt::NoModifier,
            QString(character));
        // sendEvent delivers at once, so the text is complete when the loop ends and no waiting is
        // needed.
        QApplication::sendEvent(plain, &press);
    }
    QCOMPARE(plain->text(), received);
    QCOMPARE(seen, seenByForm);
}

void TestFormaMaestro::editingShowsTheEditArea()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    logIn(database, 1);
    RulesForm form;
    form.show();
    QVERIFY(!form.isEditAreaShown());
    // The same button works both ways: the first click shows the area and the second returns to
    // the grid.
    form.spbVista()->click();
    QVERIFY(form.isEditAreaShown());
    form.spbVista()->click();
    QVERIFY(!form.isEditAreaShown());

    emit form.DBGFrm()->rowDoubleClicked();
    QVERIFY(form.isEditAreaShown());
    // Back to the grid, otherwise the area would still be shown from the double click and the Edit
    // button would prove nothing.
    form.showGrid();
    form.VNvgdrFrm()->button(TVNavegador::Edit)->click();
    QCOMPARE(form.rules->state(), DataSet::State::Edit);
    QVERIFY(form.isEditAreaShown());
    // Leaves the edit state, so the audit controls below are read on a stored record.
    form.VNvgdrFrm()->button(TVNavegador::Cancel)->click();
    // The audit line shows the current rule's stamp.
    QCOMPARE(form.DBEUsuario()->text().trimmed(), QStringLiteral("ADMIN"));
    QCOMPARE(form.dbrgAuditor()->itemIndex(), 0);
}

void TestFormaMaestro::theMenuNamesItsPreviewCommand()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    logIn(database, 1);
    RulesForm form;
    QCOMPARE(form.previewCommand(), form.Imprimir3());
    // The ampersand only marks the menu's access key, so it is removed before comparing.
    QCOMPARE(form.Imprimir3()->text().remove(u'&'), QStringLiteral("Vista Preliminar"));
    QVERIFY(form.isPreviewSender(form.spbPreview()));
    QVERIFY(form.isPreviewSender(form.Imprimir3()));
    QVERIFY(!form.isPreviewSender(form.spbReporte()));
    QVERIFY(!form.isPreviewSender(form.Imprimir1()));
    QVERIFY(!form.isPreviewSender(form.PrepararPgina1()));
    // Comparing lists also fixes the order of the menu's entries.
    QCOMPARE(form.Archivo1()->actions(),
        (QList<QAction *> { form.Imprimir3(), form.PrepararPgina1(), form.Imprimir1() }));
    for (const char *name : { "GridPanel1", "PnlMenu", "PnlVardel", "PnlFrmPrncpal", "Panel2",
             "PnlGrdFrm", "pnlAuditor", "PnlStatus" })
        QVERIFY2(form.panel(name), name);
}

void TestFormaMaestro::theFormLooksTidy()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    logIn(database, 1);
    RulesForm form;
    form.CambiarTamano(715, 491);
    form.show();
    QCOMPARE(form.size(), QSize(715, 491));
    // Screenshots are optional: with the variable unset or empty, this block is skipped and only
    // the sizes are checked.
    const QString folder = qEnvironmentVariable("VARDEL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QVERIFY(form.grab().save(folder + QStringLiteral("/formamaestro.png")));
        form.showEditArea();
        QVERIFY(form.grab().save(folder + QStringLiteral("/formamaestro-edicion.png")));
    }
    // Nothing is squeezed below what it needs to show its text.
    for (QWidget *child : form.findChildren<QWidget *>()) {
        // Hidden widgets may not have been laid out, and scroll areas can show their contents by
        // scrolling, so neither has to meet its minimum hint.
        if (!child->isVisible() || qobject_cast<QScrollArea *>(child)
            || child->inherits("QAbstractScrollArea"))
            continue;
        const QSize needed = child->minimumSizeHint();
        // A widget without a minimum of its own returns an invalid size, which demands nothing.
        if (needed.isValid())
            QVERIFY2(child->width() >= needed.width() && child->height() >= needed.height(),
                qPrintable(QStringLiteral("%1 (%2) %3x%4 < %5x%6")
                               .arg(child->objectName(),
                                   QString::fromLatin1(child->metaObject()->className()))
                               .arg(child->width())
                               .arg(child->height())
                               .arg(needed.width())
                               .arg(needed.height())));
    }
}

void TestFormaMaestro::theFormTakesEverySizeInRangeAndReportsAnyOther_data()
{
    QTest::addColumn<bool>("heightOnly");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("error");
    // A default QSize is -1 x -1 and so invalid, which the test takes as "set no minimum".
    const QSize none;
    // The size before the change under test. A refused row expects it back untouched.
    const QSize before(800, 600);
    const QString outOfRange
        = QStringLiteral(" no es válida para el formulario: debe estar entre 0 y 32767 píxeles.");

    QTest::newRow("zero by zero is taken, below what the contents need")
        << false << 0 << 0 << none << QSize(0, 0) << "";
    QTest::newRow("the longest width is taken")
        << false << 32767 << 1 << none << QSize(32767, 1) << "";
    QTest::newRow("the longest height is taken")
        << false << 1 << 32767 << none << QSize(1, 32767) << "";
    QTest::newRow("a width one past the longest is reported")
        << false << 32768 << 600 << none << before << "La anchura 32768" + outOfRange;
    QTest::newRow("a negative height is reported")
        << false << 800 << -1 << none << before << "La altura -1" + outOfRange;
    // With heightOnly set, the width column is not used: the expected 800 is the width the form
    // already had.
    QTest::newRow("a height alone is taken with the width kept")
        << true << 0 << 0 << none << QSize(800, 0) << "";
    QTest::newRow("a height alone one past the longest is reported")
        << true << 0 << 32768 << none << before << "La altura 32768" + outOfRange;
    // Here 100 x 100 is within the general range but below the form's own 300 x 200, so the
    // message must name that minimum. The column holds only a part of the text.
    QTest::newRow("a size below a minimum set on the form is reported")
        << false << 100 << 100 << QSize(300, 200) << before << "admite de 300 x 200 a ";
    QTest::newRow("a height below a minimum set on the form is reported")
        << true << 0 << 100 << QSize(300, 200) << before << "admite de 300 x 200 a ";
}

void TestFormaMaestro::theFormTakesEverySizeInRangeAndReportsAnyOther()
{
    QFETCH(bool, heightOnly);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, minimum);
    QFETCH(QString, error);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    logIn(database, 1);
    RulesForm form;
    // Gives each row the same 800 x 600 start, before a minimum is set.
    form.CambiarTamano(800, 600);
    form.show();
    QCoreApplication::processEvents();
    if (minimum.isValid())
        form.setMinimumSize(minimum);

    // Stays empty unless an exception is caught, so an empty message means the size was taken.
    QString message;
    try {
        if (heightOnly)
            form.CambiarAltura(height);
        else
            form.CambiarTamano(width, height);
    } catch (const Exception &exception) {
        message = exception.message();
    }
    // Lets pending resize and layout events run, so a size corrected afterwards would be noticed.
    QCoreApplication::processEvents();

    QTEST(form.size(), "size");
    if (error.isEmpty())
        QCOMPARE(message, QString());
    else
        QVERIFY2(message.contains(error), qPrintable(message));
}

void TestFormaMaestro::anUnknownCompanyIsRefusedNamingThoseThatExist_data()
{
    // The backend column comes first because the rows below begin with the backend.
    addBackendColumn();
    QTest::addColumn<int>("company");
    QTest::addColumn<bool>("demo"); // the demo's companies, or none
    for (const Backend backend : availableBackends()) {
        QTest::newRow(rowName("a company the database does not hold", backend))
            << backend << 99 << true;
        QTest::newRow(rowName("any company of a database without companies", backend))
            << backend << 1 << false;
    }
}

void TestFormaMaestro::anUnknownCompanyIsRefusedNamingThoseThatExist()
{
    QFETCH(int, company);
    QFETCH(bool, demo);
    VARDEL_TEST_DATABASE(database, demo ? Content::Demo : Content::EmptySchema);
    logIn(database, company);
    QStringList existing;
    QSqlQuery query(database.database().connection());
    // Builds the expected list from the table in the message's own form, code, dash and trimmed
    // name.
    QVERIFY(
        query.exec(QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR")));
    while (query.next())
        existing.append(query.value(0).toString() + QStringLiteral(" - ")
            + query.value(1).toString().trimmed());
    // Checks the premise of the row: the demo has companies and the empty schema has none.
    QCOMPARE(existing.isEmpty(), !demo);

    QString message;
    try {
        // The refusal comes out of the constructor itself. If nothing is thrown, the message stays
        // empty and the next check fails.
        RulesForm form;
    } catch (const Exception &refused) {
        message = refused.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("La empresa %1 no existe").arg(company)),
        qPrintable(message));
    for (const QString &known : std::as_const(existing))
        QVERIFY2(message.contains(known), qPrintable(message));
    if (existing.isEmpty())
        QVERIFY2(
            message.contains(QStringLiteral("no hay empresas registradas")), qPrintable(message));
}

// The generated moc source is included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestFormaMaestro)
#include "tst_formamaestro.moc"
