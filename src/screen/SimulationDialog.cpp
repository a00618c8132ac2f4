/*
 * Runs a posting simulation over an amounts file and shows its outcome on four tabs, from which it
 * can be saved, previewed, printed or compared. What the tabs show comes from m_result and
 * m_journal: runFile() empties both, fills them only when the whole run succeeds, and calls
 * showResults() so that grids, labels and buttons follow. The grids hold no data of their own;
 * their models call back into the dialog for each row. The actions on a finished run either test
 * for a result or are reached through a button that showResults() enables only with one.
 */
#include "SimulationDialog.h"

#include "AsOfTerms.h"
#include "Exceptions.h"
#include "Guarded.h"
#include "JournalCompareDialog.h"
#include "ModalDialogs.h"
#include "Money.h"
#include "ReportOutput.h"
#include "ReportPreview.h"
#include "ReportProgressDialog.h"
#include "SimulationReport.h"
#include "SimulationTerms.h"
#include "TabularMessages.h"
#include "TextFunctions.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

using SimulationTables::Table;

namespace {

// Also compared with the filter the file dialog reports as selected, so the texts offered and the
// texts tested have to be the same constants.
const QString csvFilter = QStringLiteral("Archivos CSV (*.csv)");
const QString xlsxFilter = QStringLiteral("Libros XLSX (*.xlsx)");

} // namespace

// One table of the results, read row by row from the dialog's lists as the grid paints.
class SimulationDialog::ResultModel : public QAbstractTableModel {
public:
    using Count = std::function<qsizetype()>;
    using Row = std::function<QVariantList(qsizetype row)>;

    // The header and the amount columns are taken for Reader::Person, so `row` has to deliver its
    // values for the same reader, or columns and alignment would not fit.
    ResultModel(Table table, Count count, Row row, QObject *parent)
        : QAbstractTableModel(parent)
        , m_table(table)
        , m_header(SimulationTables::header(table, SimulationTables::Reader::Person))
        , m_amounts(SimulationTables::amountColumns(table, SimulationTables::Reader::Person))
        , m_count(std::move(count))
        , m_row(std::move(row))
    { }

    Table table() const { return m_table; }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_count());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_header.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // This test also protects m_row: the dialog's row functions read m_result without checking
        // it, and while there is no result the count is 0, so no row is asked for.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::TextAlignmentRole) {
            // Right-aligned are the amount columns and any cell whose value is an int; a code held
            // as text stays left. The type is looked at in the value itself, before toString()
            // turns it into text.
            const bool right = m_amounts.contains(index.column())
                || m_row(index.row()).value(index.column()).typeId() == QMetaType::Int;
            return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole)
            return {};
        // Each cell builds its whole row and takes one value from it, so nothing of a long journal
        // is stored twice.
        return m_row(index.row()).value(index.column()).toString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_header.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    Table m_table;
    QStringList m_header;
    QList<qsizetype> m_amounts;
    Count m_count;
    Row m_row;
};

SimulationDialog::SimulationDialog(
    DataProvider *provider, DataProvider *companyProvider, int company, QWidget *parent)
    : QDialog(parent)
    , m_provider(provider)
    , m_companyProvider(companyProvider)
    , m_company(company)
{
    setObjectName(QStringLiteral("DlgSimulacion"));
    setWindowTitle(QStringLiteral("Simulación de contabilización"));
    resize(900, 520);

    auto *open = new QPushButton(QStringLiteral("&Abrir..."), this);
    open->setObjectName(QStringLiteral("BtnAbrir"));
    m_fileLabel = new QLabel(this);
    m_fileLabel->setObjectName(QStringLiteral("LblArchivo"));
    m_balanceLabel = new QLabel(this);
    m_balanceLabel->setObjectName(QStringLiteral("LblCuadre"));
    m_balanceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabResultados"));
    // The grids are read by the user: amounts as money, the journal's accounts with their names.
    // "Guardar..." writes the tables for programs.
    constexpr auto person = SimulationTables::Reader::Person;
    // One entry per tab, in tab order. The count functions answer 0 without a result, and the row
    // functions rely on that. They capture the dialog, which owns the models holding them through
    // tabs, page and grid.
    const struct {
        const char *page;
        const char *grid;
        QStringView caption;
        Table table;
        ResultModel::Count count;
        ResultModel::Row row;
    } tables[] = {
        { "TbShtCuentas", "GrdCuentas", SimulationTerms::accountsHeading, Table::Accounts,
            [this] { return m_result ? m_result->accounts.size() : 0; },
            [this](
                qsizetype r) { return SimulationTables::row(m_result->accounts.at(r), person); } },
        { "TbShtGastos", "GrdGastos", SimulationTerms::expensesHeading, Table::Expenses,
            [this] { return m_result ? m_result->expenses.size() : 0; },
            [this](
                qsizetype r) { return SimulationTables::row(m_result->expenses.at(r), person); } },
        { "TbShtAsiento", "GrdAsiento", SimulationTerms::journalHeading, Table::Journal,
            [this] { return m_journal.size(); },
            [this](qsizetype r) { return SimulationTables::row(m_journal.at(r), person); } },
        { "TbShtHallazgos", "GrdHallazgos", SimulationTerms::findingsHeading, Table::Findings,
            [this] { return m_result ? m_result->findings.size() : 0; },
            [this](
                qsizetype r) { return SimulationTables::row(m_result->findings.at(r), person); } },
    };
    for (const auto &entry : tables) {
        auto *page = new QWidget(m_tabs);
        page->setObjectName(QString::fromLatin1(entry.page));
        auto *grid = new QTableView(page);
        grid->setObjectName(QString::fromLatin1(entry.grid));
        auto *model = new ResultModel(entry.table, entry.count, entry.row, grid);
        grid->setModel(model);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->verticalHeader()->hide();
        // Rows of one height: a grid of a million journal lines does not measure each of them.
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        m_tabs->addTab(page, entry.caption.toString());
        // Appended in the order of addTab(), so a tab's index is also the index of its model;
        // currentTable() depends on it.
        m_grids << grid;
        m_models << model;
    }

    auto *buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(QStringLiteral("&Guardar..."), QDialogButtonBox::ActionRole);
    m_save->setObjectName(QStringLiteral("BtnGuardar"));
    m_preview = buttons->addButton(QStringLiteral("&Vista previa"), QDialogButtonBox::ActionRole);
    m_preview->setObjectName(QStringLiteral("BtnVistaPrevia"));
    m_print = buttons->addButton(QStringLiteral("&Imprimir"), QDialogButtonBox::ActionRole);
    m_print->setObjectName(QStringLiteral("BtnImprimir"));
    m_compare
        = buttons->addButton(AsOfTerms::compareCaption.toString(), QDialogButtonBox::ActionRole);
    m_compare->setObjectName(QStringLiteral("BtnComparar"));
    QPushButton *close
        = buttons->addButton(QStringLiteral("&Cerrar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnCerrar"));

    auto *top = new QHBoxLayout;
    top->addWidget(open);
    top->addWidget(m_fileLabel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_balanceLabel);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    // Failures of a run or a save arrive as exceptions, which must not leave a slot into Qt's
    // event delivery, hence guarded().
    connect(open, &QPushButton::clicked, this, guarded(this, &SimulationDialog::askAndRun));
    connect(m_save, &QPushButton::clicked, this, guarded(this, &SimulationDialog::askAndSave));
    connect(m_preview, &QPushButton::clicked, this, guarded(this, &SimulationDialog::preview));
    connect(m_print, &QPushButton::clicked, this, guarded(this, &SimulationDialog::print));
    connect(m_compare, &QPushButton::clicked, this, guarded(this, &SimulationDialog::compare));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only now do all the labels, grids and buttons exist that this call touches; it leaves save,
    // preview, print and compare disabled until a run succeeds.
    showResults();
}

SimulationDialog::~SimulationDialog() = default;

void SimulationDialog::setFooter(const QString &userCode, const QString &programName)
{
    m_userCode = userCode;
    m_programName = programName;
}

void SimulationDialog::setChainCheck(RuleSetAsOf::ChainCheck chain)
{
    m_chain = std::move(chain);
    // The compare button depends on the check as well as on a result, so its state is worked out
    // again here.
    showResults();
}

void SimulationDialog::compare()
{
    // m_file is the file of the last run and belongs to the result on show, because runFile()
    // replaces both; the button is enabled only with a result and a chain check.
    JournalCompareDialog dialog(m_provider, m_company, m_file, m_chain, this);
    dialog.choose();
}

// The file question is queued before exec() starts and delivered by its loop, so the call returns
// only when the dialog closes, whatever became of the run.
int SimulationDialog::simulate()
{
    // Inside the dialog's own loop, as the rule review does: an unload that comes meanwhile
    // waits for the dialog, and the simulation stops at its next report of progress.
    QMetaObject::invokeMethod(
        this, guarded(this, &SimulationDialog::askAndRun), Qt::QueuedConnection);
    return ModalDialogs::exec(*this);
}

bool SimulationDialog::runFile(const QString &path)
{
    // The old run is cleared and the empty state shown before the new one starts, so a cancelled
    // or refused run finds nothing of it left. m_file is kept even then, and the label goes on
    // naming the file that was tried.
    m_result.reset();
    m_journal.clear();
    m_file = path;
    m_status.clear();
    showResults();

    QProgressDialog progress(QStringLiteral("Simulando %1...").arg(QFileInfo(path).fileName()),
        QStringLiteral("Cancelar"), 0, 0, this);
    progress.setObjectName(QStringLiteral("PrgSimulacion"));
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // With a range of 0 to 0 the value 0 equals the maximum, which auto-reset would take as the
    // end of the work.
    progress.setAutoReset(false);
    // Shown at once, and its events handled here: with a busy bar (a file's lines are not
    // counted beforehand) the progress dialog never shows itself or lets Cancelar be clicked.
    progress.show();
    progress.setValue(0);
    SimulationError error;
    // Lines are gathered here and reach m_journal only after success; a run stopped after 500
    // journal lines drops them with this local list.
    QList<JournalLine> journal;
    std::optional<SimulationResult> result = PostingSimulation::run(
        m_provider, m_company, path, [&journal](const JournalLine &line) { journal.append(line); },
        [&progress](int linesRead) {
            progress.setLabelText(
                QStringLiteral("Líneas leídas: %1").arg(spanishNumber(linesRead)));
            progress.setValue(linesRead);
            // Lets a click on Cancelar arrive before the line below asks for it. Returning false
            // stops the run, for that click or because the dialogs are being closed.
            QCoreApplication::processEvents();
            return !progress.wasCanceled() && !ModalDialogs::isClosing();
        },
        error);
    // Closing a QProgressDialog counts as cancelling it, so from here on the outcome is read from
    // `result` and `error`, not from wasCanceled().
    progress.close();
    if (!result) {
        // Cancelling is the user's choice and ends with false; a refusal is raised with its
        // message. Both leave their text in m_status, which showResults() puts where the balance
        // would stand.
        m_status = error.cancelled ? SimulationTerms::cancelled.toString() : error.message;
        showResults();
        if (error.cancelled)
            return false;
        throw Exception(error.message);
    }
    m_result = std::move(result);
    m_journal = std::move(journal);
    showResults();
    return true;
}

void SimulationDialog::showResults()
{
    // Models first: the columns are sized by their contents, which have to be the new ones.
    for (ResultModel *model : std::as_const(m_models))
        model->reload();
    for (QTableView *grid : std::as_const(m_grids))
        grid->resizeColumnsToContents();
    QString file = m_file.isEmpty() ? QString() : QFileInfo(m_file).fileName();
    if (const QString note = TabularMessages::separatorNote(m_result ? m_result->separator : '\0');
        !note.isEmpty())
        file += QStringLiteral(" (%1)").arg(note);
    m_fileLabel->setText(file);
    if (m_result) {
        const SimulationResult &result = *m_result;
        m_balanceLabel->setText(
            QStringLiteral("%1   %2: %3   %4: %5   %6: %7   (%8)")
                .arg((result.balanced() ? SimulationTerms::balanced : SimulationTerms::unbalanced)
                         .toString(),
                    SimulationTerms::totalDebit.toString(), Money::spanish(result.totalDebit),
                    SimulationTerms::totalCredit.toString(), Money::spanish(result.totalCredit),
                    SimulationTerms::difference.toString(), Money::spanish(result.difference()),
                    SimulationTerms::summary(
                        result.lines, result.postedLines, result.findingCount())));
        // The findings tab holds the first findings only: the label counts the others.
        if (const QStringList omitted = result.omittedNotes(); !omitted.isEmpty())
            m_balanceLabel->setText(m_balanceLabel->text() + u'\n' + omitted.join(u' '));
    } else {
        // Empty before the first run and while one is under way, otherwise the reason there is no
        // result.
        m_balanceLabel->setText(m_status);
    }
    for (QPushButton *button : { m_save, m_preview, m_print })
        button->setEnabled(m_result.has_value());
    m_compare->setEnabled(m_result.has_value() && m_chain);
}

Table SimulationDialog::currentTable() const
{
    return m_models.at(m_tabs->currentIndex())->table();
}

void SimulationDialog::askAndRun()
{
    // Set back on every way out, the exception from runFile() included, so isRunning() does not
    // stay true after a refused file.
    const QScopedValueRollback running(m_running, true);
    QFileDialog dialog(this, QStringLiteral("Abrir los importes de la nómina"), QString(),
        QStringLiteral("Importes (*.csv *.xlsx);;%1;;%2").arg(csvFilter, xlsxFilter));
    dialog.setObjectName(QStringLiteral("DlgAbrirImportes"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    runFile(dialog.selectedFiles().constFirst());
}

void SimulationDialog::save(Table table, TableFormat format, const QString &path) const
{
    if (!m_result)
        throw Exception(QStringLiteral("No hay resultados que guardar: simule antes un archivo."));
    QString error;
    if (!SimulationTables::save(format, path, table, m_journal, *m_result, error))
        throw Exception(error);
}

void SimulationDialog::askAndSave()
{
    QFileDialog dialog(this,
        QStringLiteral("Guardar %1").arg(m_tabs->tabText(m_tabs->currentIndex())), QString(),
        QStringLiteral("%1;;%2").arg(csvFilter, xlsxFilter));
    dialog.setObjectName(QStringLiteral("DlgGuardarResultados"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The suffix added to a bare name follows the chosen filter: "totales" becomes "totales.csv",
    // or "totales.xlsx" once the XLSX filter is picked.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(
            filter == xlsxFilter ? QStringLiteral("xlsx") : QStringLiteral("csv"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The name says the format where it has one of the two suffixes; otherwise the filter does.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // "totales.csv" under the XLSX filter is written as CSV and "totales.xlsx" under the CSV
    // filter as XLSX; "totales.txt" has neither suffix, so the filter decides.
    const bool xlsx
        = suffix == u"xlsx" || (suffix != u"csv" && dialog.selectedNameFilter() == xlsxFilter);
    save(currentTable(), xlsx ? TableFormat::Xlsx : TableFormat::Csv, path);
}

void SimulationDialog::preview()
{
    if (!m_result)
        return;
    // Built anew for each preview from the current run; the company header and the footer go in
    // before report() is taken.
    SimulationReport listing(*m_result, m_journal);
    listing.loadCompany(m_companyProvider);
    listing.setFooter(m_userCode, m_programName);
    ReportPreview::showReport(listing.report(), this);
}

void SimulationDialog::print()
{
    if (!m_result)
        return;
    SimulationReport listing(*m_result, m_journal);
    listing.loadCompany(m_companyProvider);
    listing.setFooter(m_userCode, m_programName);
    // Its callback is passed into the printing, so this object has to live until that call
    // returns.
    ReportProgressDialog progress(this);
    printReportChoosingPrinter(listing.report(), this, progress.callback());
}
