// Herramientas > "Exportar..." as the user runs it: the choice of the current tab or every type,
// the file dialog whose filter or name's suffix gives the format, the progress that can be
// cancelled, and the count of rules written; the file holds what the export engine writes.

#include "ScreenSession.h"

#include "ExportTerms.h"
#include "ItemType.h"
#include "NonRegularFiles.h"
#include "QtTexts.h"
#include "QuestionAnswerer.h"
#include "RuleExportDialog.h"
#include "SDCOMConnection.h"
#include "WholeTable.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace VardelTest;
using ScreenTest::ScreenSession;

namespace {

// What exportFromMenu() does in each dialog. The tests fill it with braces in member order, as in
// { true, path, QString(), true } for every type, the first filter and a cancelled progress;
// moving a member would change what those calls mean, and members left out keep their defaults.
struct Answers {
    bool allTypes = false;
    QString fileName; // typed in the file dialog
    QString filter; // chosen in the file dialog; empty leaves the first
    bool cancelProgress = false;
};

// What the user could see while the export ran. An empty result together with a shown error is how
// a failed export is told from a written or cancelled one.
struct Seen {
    QString tabChoice; // the text of the current tab's choice
    QString result; // MsgExportado's, or LblResultado's, once the export ended
    bool progressShown = false;
    bool closedWhenWritten = false; // the dialog had gone when the message said it was written
};

// Opens Herramientas > "Exportar..." as the user does and answers its dialogs as `answers` say,
// then closes it.
Seen exportFromMenu(ScreenSession &session, const Answers &answers)
{
    Seen seen;
    // asked keeps the export button from being clicked twice, fileAnswered holds back the reading
    // of the result until a file was chosen, and done stops further turns from acting on the
    // dialog.
    bool asked = false;
    bool fileAnswered = false;
    bool done = false;
    // A QPointer becomes null when its object is destroyed, so the check of whether the dialog had
    // gone works for a hidden dialog and for a deleted one.
    QPointer<RuleExportDialog> exporting;
    QTimer watcher;
    // With interval zero the timer fires whenever the event loop has handled its pending events,
    // also in the nested loops of modal dialogs. That lets one watcher answer the dialogs one
    // after another.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal);
            box && box->objectName() == u"MsgExportado") {
            seen.result = box->text();
            // Noted before accept() closes the box, while the state the user sees is still on the
            // screen.
            seen.closedWhenWritten = !exporting || !exporting->isVisible();
            done = true;
            box->accept();
            return;
        }
        if (auto *progress = qobject_cast<QProgressDialog *>(modal)) {
            // Set anew on each turn that finds a progress dialog, so the last one seen decides.
            seen.progressShown = progress->objectName() == u"PrgExportacion";
            if (answers.cancelProgress)
                progress->cancel();
            return;
        }
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            if (files->objectName() != u"DlgExportarReglas")
                return;
            // The filter and the name are both set before the dialog is accepted, because the
            // format depends on the two together when the suffix does not settle it.
            if (!answers.filter.isEmpty())
                files->selectNameFilter(answers.filter);
            files->selectFile(answers.fileName);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(files, "accept");
            // Set after accept() has returned, so a question about replacing an old file, which is
            // asked from within it, has been answered by then.
            fileAnswered = true;
            return;
        }
        auto *dialog = qobject_cast<RuleExportDialog *>(modal);
        // Another modal widget is left alone, and a late turn must not read the result or press
        // the button again.
        if (!dialog || done)
            return;
        exporting = dialog;
        if (!asked) {
            // Set before the click is queued, as the timer may fire again before the click is
            // handled and would queue a second export.
            asked = true;
            auto *onlyTab = dialog->findChild<QRadioButton *>(QStringLiteral("RbtPestana"));
            seen.tabChoice = onlyTab->text();
            // Otherwise the choice the dialog opened with stays, which is the current tab's.
            if (answers.allTypes)
                dialog->findChild<QRadioButton *>(QStringLiteral("RbtTodas"))->setChecked(true);
            // Queued: the export's own dialogs then run outside this timer's turn.
            QMetaObject::invokeMethod(
                dialog->findChild<QPushButton *>(QStringLiteral("BtnExportar")), "click",
                Qt::QueuedConnection);
            return;
        }
        // Until the export ends the dialog says nothing, or the screen shows why it failed.
        const QString result = dialog->findChild<QLabel *>(QStringLiteral("LblResultado"))->text();
        // A cancelled export fills the label, while a failed one leaves it empty and adds to the
        // shown errors. The session must come here without earlier errors, or an empty label would
        // be taken for the end.
        if (!fileAnswered || (result.isEmpty() && session.shownErrors().isEmpty()))
            return;
        done = true;
        seen.result = result;
        dialog->findChild<QPushButton *>(QStringLiteral("BtnCerrar"))->click();
    });
    // Started before the action is triggered, because trigger() does not return while the modal
    // dialogs are up and nothing after it could answer them.
    watcher.start();
    session.form().findChild<QAction *>(QStringLiteral("Exportar1"))->trigger();
    return seen;
}

QString tabChoice(const char *caption)
{
    return ExportTerms::currentTabChoice.toString().arg(QString::fromUtf8(caption));
}

} // namespace

class TestRuleExportDialog : public QObject {
    Q_OBJECT

private slots:
    void theToolsMenuOffersTheExport()
    {
        ScreenSession session(Backend::SQLite, 1);
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        auto *tools = session.form().MMnFrm()->findChild<QMenu *>(QStringLiteral("Herramientas1"));
        auto *item = session.form().findChild<QAction *>(QStringLiteral("Exportar1"));
        // findChild() searches the whole form, so this shows that the action is in this menu. A
        // null item fails here, before its text is read.
        QVERIFY(tools->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("&Exportar..."));
    }

    void theChosenRulesGoToTheFileInItsFormat_data()
    {
        addBackendColumn();
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("allTypes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<TableFormat>("format");
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("choice");
        for (const Backend backend : availableBackends()) {
            QTest::newRow(rowName("the parafiscal tab to a .csv name", backend))
                << backend << "A" << false << "reglas.csv" << QString() << TableFormat::Csv << 3
                << tabChoice("Parafiscales");
            // The name has no suffix, so the filter decides. The 18 rules are those of all the
            // types together, where the 3 and 4 of the other rows are those of one tab.
            QTest::newRow(rowName("every type to a name the XLSX filter completes", backend))
                << backend << "C" << true << "reglas" << ExportTerms::fileFilterXlsx.toString()
                << TableFormat::Xlsx << 18 << tabChoice("Conceptos Nómina");
            QTest::newRow(rowName("a .xlsx name under the CSV filter is a workbook", backend))
                << backend << "P" << false << "reglas.xlsx" << ExportTerms::fileFilterCsv.toString()
                << TableFormat::Xlsx << 4 << tabChoice("Provisión");
        }
    }

    void theChosenRulesGoToTheFileInItsFormat()
    {
        QFETCH(QString, tab);
        QFETCH(bool, allTypes);
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(TableFormat, format);
        QFETCH(int, rules);
        QFETCH(QString, choice);
        SCREEN_SESSION(session, 1);
        QVERIFY(session.form().selectItemType(tab));
        QTemporaryDir folder;
        const Seen seen = exportFromMenu(session, { allTypes, folder.filePath(name), filter });

        // Listing the folder gives the name really written, for instance when the filter completes
        // "reglas", and shows that no second file lies beside it.
        const QStringList written = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        const QString path = folder.filePath(written.first());
        QCOMPARE(seen.tabChoice, choice);
        QVERIFY(seen.progressShown);
        // The message has to name the file found on disk, which may differ from the name typed.
        QCOMPARE(seen.result, ExportTerms::written(rules, path));
        // Written, the dialog is done: the message says it whole in a box of its own.
        QVERIFY(seen.closedWhenWritten);
        const WholeTable file = readWholeTable(path);
        QCOMPARE(file.error.message, QString());
        QCOMPARE(file.format, format);
        QCOMPARE(file.rows.size(), rules);
        // The first column holds the rule's type, so an export of one tab may hold no other letter
        // there. For every type the number of rows is what is checked.
        for (const TableRow &row : file.rows)
            QVERIFY(allTypes || row.cells.first() == tab);
        QCOMPARE(session.shownErrors(), QStringList());
    }

    void aCancelledExportWritesNoFile()
    {
        ScreenSession session(Backend::SQLite, 1);
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        QTemporaryDir folder;
        // The progress is cancelled after the file was chosen and accepted, so a name was known
        // and still no file may appear.
        const Seen seen = exportFromMenu(
            session, { true, folder.filePath(QStringLiteral("reglas.csv")), QString(), true });
        QCOMPARE(seen.result, ExportTerms::cancelled.toString());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    void aFileThatCannotBeWrittenRaisesAndSaysNothingWritten()
    {
        ScreenSession session(Backend::SQLite, 1);
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        QTemporaryDir folder;
        // The dialog is built directly so that its exception reaches the test. The path given is
        // the folder itself, which exists and cannot be opened as a file.
        RuleExportDialog dialog(
            session.form().DCOMCnction()->provider(QStringLiteral("DtsPGeneral")), 1,
            ItemTypes::all[0], &session.form());
        // The menu's handler shows what this raises, as every handler of the screen does.
        try {
            dialog.exportTo(folder.path(), TableFormat::Csv);
            QFAIL("a folder was taken for the file");
        } catch (const Exception &error) {
            QCOMPARE(error.message(),
                QStringLiteral("No se puede escribir «%1»: es una carpeta.")
                    .arg(QDir::toNativeSeparators(folder.path())));
        }
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("LblResultado"))->text(), QString());
    }

    void anExportTheDiskCannotHoldIsShownAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("a CSV file onto an old one keeps the old one") << "reglas.csv" << true;
        QTest::newRow("a CSV file where there was none leaves none") << "reglas.csv" << false;
        QTest::newRow("a workbook onto an old one keeps the old one") << "reglas.xlsx" << true;
        QTest::newRow("a workbook where there was none leaves none") << "reglas.xlsx" << false;
    }

    void anExportTheDiskCannotHoldIsShownAndKeepsTheOldFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, oldFile);
        ScreenSession session(Backend::SQLite, 1);
        QVERIFY2(session.isValid(), qPrintable(session.errorString()));
        QTemporaryDir folder;
        // Set up before the old file is written and filled after it, so the old file fits and the
        // export does not.
        VARDEL_SMALL_DISK(disk, folder.path(), 64);
        const QString path = folder.filePath(name);
        // Forty lines of 30 bytes, 1200 in all, so a file cut short or partly overwritten would
        // differ from it.
        const QByteArray old = QByteArray("the rules exported last month\n").repeated(40);
        if (oldFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }
        disk.fill();
        // Hidden files are listed too, so a temporary file the failed export left behind would
        // show at the end. Taken after the disk is filled, so what filling adds is in both lists.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);

        // The file dialog asks whether to replace the old file, in Spanish as the shell shows it:
        // the user says yes.
        installSpanishQtTexts();
        // The texts are installed for the whole application. The guard removes them however the
        // test is left, since a failed check returns at once.
        const auto english = qScopeGuard([] { removeSpanishQtTexts(); });
        const QuestionAnswerer replace(QStringLiteral("Sí"));
        const Seen seen = exportFromMenu(session, { true, path, QString() });
        // The question comes up only when there is a file to replace.
        QCOMPARE(replace.asked().size(), oldFile ? 1 : 0);
        QCOMPARE(seen.result, QString());
        QCOMPARE(session.shownErrors().size(), 1);
        const QString &shown = session.shownErrors().constFirst();
        // The reason is compared with the system's own text for ENOSPC, as its wording changes
        // with the platform and the locale.
        QVERIFY2(shown.contains(QDir::toNativeSeparators(path))
                && shown.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
            qPrintable(shown));
        if (oldFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), old);
        } else {
            QVERIFY(!QFile::exists(path));
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
    }

    void theFormatComesFromTheSuffixElseTheFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<TableFormat>("format");
        const QString csv = ExportTerms::fileFilterCsv.toString();
        const QString xlsx = ExportTerms::fileFilterXlsx.toString();
        // The suffix of a known format wins over the filter, whatever its case. With .txt, as with
        // no suffix at all, the filter decides.
        QTest::newRow("a .csv name under the XLSX filter") << "a.csv" << xlsx << TableFormat::Csv;
        QTest::newRow("an upper-case .XLSX name") << "a.XLSX" << csv << TableFormat::Xlsx;
        QTest::newRow("another suffix under the XLSX filter")
            << "a.txt" << xlsx << TableFormat::Xlsx;
        QTest::newRow("no suffix under the CSV filter") << "a" << csv << TableFormat::Csv;
    }

    void theFormatComesFromTheSuffixElseTheFilter()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(TableFormat, format);
        // formatOf() is static, so the rule is tested with no dialog or session open.
        QCOMPARE(RuleExportDialog::formatOf(name, filter), format);
    }
};

QTEST_MAIN(TestRuleExportDialog)
#include "tst_ruleexportdialog.moc"
