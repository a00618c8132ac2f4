// The export of a company's rules writes every stored rule once, in the screen's order, with the
// masters' names beside the codes, in a file the table reader reads back field by field; on both
// engines, in both formats, at one statement per master; and a stopped export leaves no file.

#include "CountingProvider.h"
#include "Exceptions.h"
#include "ItemType.h"
#include "RuleColumns.h"
#include "RuleExport.h"
#include "SqlProvider.h"
#include "TableReader.h"
#include "TestDatabase.h"
#include "WholeTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace VardelTest;

namespace {

// Brings a cell from either engine to the text the export is expected to write, so one expected
// list serves both. The type tests come before the plain toString, which would give dates and
// whole numbers another form.
QString textOf(const QVariant &value)
{
    if (value.isNull())
        return QString("");
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODate);
    // A whole double is printed through qint64, so 899999034.0 gives "899999034" with neither
    // fraction nor exponent; a double with a real fraction falls through to toString.
    if (value.typeId() == QMetaType::Double && std::trunc(value.toDouble()) == value.toDouble())
        return QString::number(qint64(value.toDouble()));
    const QString text = value.toString();
    // SQLite keeps the time as the text the server stores.
    const QDateTime stored = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Text that does not fit the time pattern gives an invalid QDateTime and comes back unchanged.
    // "2024-01-15 08:30:00.000" becomes "2024-01-15T08:30:00", the milliseconds dropped.
    return stored.isValid() ? stored.toString(Qt::ISODate) : text;
}

// What the export must hold for `company`, read straight from the tables: the item's name from
// the concepts or the beneficiaries of the rule's letter, in the tabs' order, item and expense.
QList<QStringList> storedRules(Database &database, int company, const QString &onlyLetter = {})
{
    QSqlQuery query(database.connection());
    // LEFT JOINs keep a rule whose master row is absent, with an empty name. The concept and
    // beneficiary joins exclude each other by the rule's letter, so COALESCE takes the one that
    // can match. The chart of accounts is joined twice, as A for the account and as K for the
    // counter-account.
    const QString statement = QStringLiteral(
        "SELECT R.TIP_CONC, R.COD_CONC, COALESCE(C.NOM_CONC, B.NOM_PROV), R.COD_GAST, G.NOM_GAST, "
        "R.COD_CUEN, A.NOM_CUEN, R.COD_CTRP, K.NOM_CUEN, R.NIT_BENE, R.OBS_ERVA, R.ACT_USUA, "
        "R.ACT_HORA, R.ACT_ESTA FROM NM_ICIMP R "
        "LEFT JOIN NM_CONCE C ON R.TIP_CONC = 'C' AND C.COD_EMPR = R.COD_EMPR AND C.COD_CONC = "
        "R.COD_CONC "
        "LEFT JOIN NM_BEPRO B ON R.TIP_CONC <> 'C' AND B.COD_EMPR = R.COD_EMPR AND B.COD_PROV = "
        "R.COD_CONC AND B.IND_PROV = R.TIP_CONC "
        "LEFT JOIN NM_GACON G ON G.COD_EMPR = R.COD_EMPR AND G.COD_GAST = R.COD_GAST "
        "LEFT JOIN NM_CTACO A ON A.COD_EMPR = R.COD_EMPR AND A.COD_CUEN = R.COD_CUEN "
        "LEFT JOIN NM_CTACO K ON K.COD_EMPR = R.COD_EMPR AND K.COD_CUEN = R.COD_CTRP "
        "WHERE R.COD_EMPR = %1")
                                  .arg(company);
    QList<QStringList> rules;
    // A failed query gives an empty list, which the caller's check for at least two rules turns
    // into a test failure instead of a comparison of nothing.
    if (!query.exec(statement)) {
        qWarning("%s", qPrintable(query.lastError().text()));
        return rules;
    }
    while (query.next()) {
        QStringList cells;
        // The bound is the number of selected columns; a column added to the statement needs it
        // raised, or its cells are left out of the comparison.
        for (int c = 0; c < 14; ++c)
            cells << textOf(query.value(c));
        if (onlyLetter.isEmpty() || cells.first() == onlyLetter)
            rules << cells;
    }
    // Item and expense are compared as numbers, so item 9 comes before item 10, which text order
    // would reverse. The tabs' order comes from ItemTypes, hence the sort here and not in the
    // statement.
    const auto order = [](const QStringList &rule) {
        return std::tuple(ItemTypes::indexOf(*ItemTypes::find(rule.at(0))), rule.at(1).toInt(),
            rule.at(3).toInt());
    };
    std::sort(rules.begin(), rules.end(),
        [&](const QStringList &a, const QStringList &b) { return order(a) < order(b); });
    return rules;
}

QStringList columns()
{
    QStringList names;
    for (const QStringView column : RuleColumns::all)
        names << column.toString();
    return names;
}

} // namespace

class TestRuleExport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each of its data rows; when it fails, that
    // run is skipped.
    void init() { QVERIFY(m_folder.isValid()); }

    void everyRuleReadsBackFieldByField_data()
    {
        addBackendColumn();
        QTest::addColumn<TableFormat>("format");
        QTest::addColumn<QString>("tab");
        for (const Backend backend : availableBackends()) {
            // The empty letter stands for no tab: storedRules then keeps every rule, and the
            // export is expected to write them all.
            QTest::newRow(rowName("every type as CSV", backend))
                << backend << TableFormat::Csv << QString();
            QTest::newRow(rowName("every type as XLSX", backend))
                << backend << TableFormat::Xlsx << QString();
            QTest::newRow(rowName("the parafiscal tab alone as CSV", backend))
                << backend << TableFormat::Csv << QStringLiteral("A");
            QTest::newRow(rowName("the other items' tab alone as XLSX", backend))
                << backend << TableFormat::Xlsx << QStringLiteral("O");
        }
    }

    void everyRuleReadsBackFieldByField()
    {
        QFETCH(TableFormat, format);
        QFETCH(QString, tab);
        VARDEL_TEST_DATABASE(database, Content::Demo);
        // The counting provider works through a pointer to this one, so it has to be declared
        // first and live longer.
        SqlProvider inner(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
        CountingProvider provider(&inner);
        // The name has no suffix, so the reader, which is given no format either, has nothing but
        // the content to tell CSV from XLSX.
        const QString path = m_folder.filePath(QStringLiteral("reglas"));

        const std::optional<int> written
            = RuleExport(&provider).run(1, ItemTypes::find(tab), format, path);

        const QList<QStringList> expected = storedRules(database.database(), 1, tab);
        // With fewer than two rules the comparison of their order would prove nothing.
        QVERIFY(expected.size() >= 2);
        QCOMPARE(written, int(expected.size()));
        const WholeTable file = readWholeTable(path);
        QCOMPARE(file.error.message, QString());
        QCOMPARE(file.header, columns());
        // The sizes are compared first because the loop below indexes both lists with the same r.
        QCOMPARE(file.rows.size(), expected.size());
        const QList<QStringList> cells = file.cells();
        for (qsizetype r = 0; r < expected.size(); ++r)
            QCOMPARE(cells.at(r), expected.at(r));
        // The rules, then once each master the names come from: expenses, the chart of accounts,
        // and the concepts or the beneficiaries (a tab of beneficiaries needs no concepts).
        QCOMPARE(provider.statements, tab.isEmpty() ? 5 : 4);
    }

    // The expected cells are written out here, whereas everyRuleReadsBackFieldByField derives them
    // from the tables; an error common to storedRules and the export would still show.
    void demoRulesShowWhatTheFormatMustKeep()
    {
        VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
        SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
        const QString path = m_folder.filePath(QStringLiteral("reglas.csv"));
        QCOMPARE(RuleExport(&provider).run(1, nullptr, TableFormat::Csv, path), 18);
        const QList<QStringList> rows = readWholeTable(path).cells();
        QCOMPARE(rows.first(),
            QStringList({ "C", "1", "SUELDO BÁSICO", "10", "GASTOS DE ADMINISTRACIÓN", "510506",
                "SUELDOS - ADMINISTRACIÓN", "250505", "SALARIOS POR PAGAR", "",
                "SUELDOS DEL PERSONAL ADMINISTRATIVO", "ADMIN", "2024-01-15T08:30:00", "A" }));
        const auto parafiscal = std::find_if(
            rows.cbegin(), rows.cend(), [](const QStringList &row) { return row.first() == u"A"; });
        // Ends the test before the iterator is dereferenced when no parafiscal rule came back.
        QVERIFY(parafiscal != rows.cend());
        QCOMPARE(parafiscal->at(2), QStringLiteral("SERVICIO NACIONAL DE APRENDIZAJE SENA"));
        QCOMPARE(parafiscal->at(9), QStringLiteral("899999034"));
    }

    void stoppedExportLeavesTheOldFile_data()
    {
        QTest::addColumn<TableFormat>("format");
        QTest::addColumn<int>("stopAtCall");
        QTest::newRow("CSV stopped before the first row") << TableFormat::Csv << 1;
        QTest::newRow("CSV stopped after the last row") << TableFormat::Csv << 2;
        QTest::newRow("XLSX stopped after the last row") << TableFormat::Xlsx << 2;
    }

    void stoppedExportLeavesTheOldFile()
    {
        QFETCH(TableFormat, format);
        QFETCH(int, stopAtCall);
        VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
        SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
        // A folder of its own, because the last check lists everything in it and m_folder also
        // holds the files of other tests.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("reglas"));
        {
            // The enclosing braces destroy the QFile, which flushes and closes it before the
            // export opens the same path.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("anterior");
        }
        int calls = 0;
        int lastTotal = -1;
        const std::optional<int> written
            = RuleExport(&provider).run(1, nullptr, format, path, [&](int, int total) {
                  lastTotal = total;
                  // The callback returns false to stop. With stopAtCall 2 the first call gives 1 <
                  // 2 and goes on, the second gives 2 < 2 and stops.
                  return ++calls < stopAtCall;
              });
        // A stopped export returns no number at all, which keeps it apart from one that wrote zero
        // rules.
        QCOMPARE(written, std::nullopt);
        QCOMPARE(calls, stopAtCall);
        QCOMPARE(lastTotal, 18);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("anterior"));
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // be noticed.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "reglas" }));
    }

    void fileThatCannotBeWrittenRaises()
    {
        VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
        SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
        try {
            // The path given is the folder itself, which exists and cannot be opened as a file.
            // Without an exception the next line fails the test.
            RuleExport(&provider).run(1, nullptr, TableFormat::Csv, m_folder.path());
            QFAIL("a folder was taken for the file");
        } catch (const Exception &error) {
            QCOMPARE(error.message(),
                QStringLiteral("No se puede escribir «%1»: es una carpeta.")
                    .arg(QDir::toNativeSeparators(m_folder.path())));
        }
    }

private:
    // Shared by the tests of the class and deleted with it; the data rows write to the same name
    // in it, one over the other.
    QTemporaryDir m_folder;
};

// Qt Test's main without a GUI application. The moc output is included after it because the class
// with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestRuleExport)
#include "tst_ruleexport.moc"
