/*
 * Lists the recorded changes of one rule or of a whole company, and lets the user restore a
 * version or export the listing as CSV. showRule and showCompany load m_entries and record what is
 * shown, in m_rule and m_ruleEntry or in m_filter; fillGrid then draws it. Row n of the grid is
 * m_entries[n], which is how a selection finds its entry. The grid holds a limited number of rows,
 * so export and restore read the history again. The constructor reads nothing, so one of the two
 * show methods has to be called to fill the dialog.
 */
#include "RuleHistoryDialog.h"

#include "Exceptions.h"
#include "Guarded.h"
#include "HistoryListing.h"
#include "HistoryTerms.h"
#include "ItemType.h"
#include "ModalDialogs.h"
#include "ReplacingFile.h"
#include "ValueText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Returns the widget under its own type, so that a widget can be created, named and assigned in
// one expression.
template <class Widget> Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The column of the write's time, by HistoryTerms::columnTitles.
constexpr int timeColumn = 1;

// Starts with today's date and disabled; the constructor connects its check box to setEnabled, so
// the date can be edited only while that box is checked.
QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *edit = named(new QDateEdit(QDate::currentDate(), parent), name);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setCalendarPopup(true);
    edit->setEnabled(false);
    return edit;
}

} // namespace

RuleHistoryDialog::RuleHistoryDialog(
    DataProvider *provider, int company, Restore restore, QWidget *parent)
    : QDialog(parent)
    , m_history(provider)
    , m_company(company)
    , m_restore(std::move(restore))
{
    setObjectName(QStringLiteral("DlgHistorial"));
    setWindowTitle(HistoryTerms::dialogTitle.toString());
    resize(960, 460);

    m_title = named(new QLabel(this), "LblHistorial");
    m_useSince = named(new QCheckBox(QStringLiteral("Desde:"), this), "ChkDesde");
    m_since = dateEdit(this, "DteDesde");
    m_useUntil = named(new QCheckBox(QStringLiteral("Hasta:"), this), "ChkHasta");
    m_until = dateEdit(this, "DteHasta");
    m_user = named(new QLineEdit(this), "EdtUsuario");
    m_user->setPlaceholderText(QStringLiteral("Todos"));
    m_itemType = named(new QComboBox(this), "CmbTipo");
    // This entry carries no data, so showCompany reads an empty text from it; the entries below
    // carry the type's letter. The field combo works the same way with column names.
    m_itemType->addItem(QStringLiteral("Todos"));
    for (const ItemType &type : ItemTypes::all)
        m_itemType->addItem(type.tabCaption.toString().remove(u'&'), type.letterText());
    m_field = named(new QComboBox(this), "CmbCampo");
    m_field->addItem(QStringLiteral("Todos"));
    for (const HistoryTerms::HistoryField &field : HistoryTerms::fields)
        m_field->addItem(field.label.toString(), field.column.toString());
    m_query = named(new QPushButton(QStringLiteral("C&onsultar"), this), "BtnConsultar");

    m_grid = named(
        new QTableWidget(0, int(HistoryListing::columnTitles().size()), this), "GrdHistorial");
    m_grid->setHorizontalHeaderLabels(HistoryListing::columnTitles());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_rows = named(new QLabel(this), "LblFilas");
    m_rows->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    m_showRule
        = named(buttons->addButton(QStringLiteral("&Ver la regla"), QDialogButtonBox::ActionRole),
            "BtnVerRegla");
    m_restoreButton = named(
        buttons->addButton(HistoryTerms::restoreCaption.toString(), QDialogButtonBox::ActionRole),
        "BtnRestaurar");
    // Without a restore callback the button stays visible but disabled.
    m_restoreButton->setEnabled(bool(m_restore));
    QPushButton *exportButton = named(
        buttons->addButton(QStringLiteral("&Exportar CSV..."), QDialogButtonBox::ActionRole),
        "BtnExportarCsv");
    named(buttons->addButton(QStringLiteral("&Cerrar"), QDialogButtonBox::RejectRole), "BtnCerrar");

    // The filters narrow the company's history only, and go with their captions.
    m_filters = named(new QWidget(this), "PnlFiltros");
    auto *filters = new QHBoxLayout(m_filters);
    filters->setContentsMargins(0, 0, 0, 0);
    // These widgets were created as children of the dialog. Adding them to this layout moves them
    // under m_filters, so fillGrid can hide the whole row by hiding that panel.
    filters->addWidget(m_useSince);
    filters->addWidget(m_since);
    filters->addWidget(m_useUntil);
    filters->addWidget(m_until);
    filters->addWidget(new QLabel(QStringLiteral("Usuario:"), m_filters));
    filters->addWidget(m_user);
    filters->addWidget(new QLabel(QStringLiteral("Tipo:"), m_filters));
    filters->addWidget(m_itemType);
    filters->addWidget(new QLabel(QStringLiteral("Campo:"), m_filters));
    filters->addWidget(m_field);
    filters->addWidget(m_query);
    filters->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_filters);
    layout->addWidget(m_grid);
    layout->addWidget(m_rows);
    layout->addWidget(buttons);

    connect(m_useSince, &QCheckBox::toggled, m_since, &QWidget::setEnabled);
    connect(m_useUntil, &QCheckBox::toggled, m_until, &QWidget::setEnabled);
    // Changed filters take effect only with this button; until then the grid and the export stay
    // with the filter used last.
    connect(m_query, &QPushButton::clicked, this, guarded(this, &RuleHistoryDialog::showCompany));
    connect(
        m_showRule, &QPushButton::clicked, this, guarded(this, &RuleHistoryDialog::showChosenRule));
    connect(m_grid, &QTableWidget::cellDoubleClicked, this,
        guarded(this, &RuleHistoryDialog::showChosenRule));
    // The dialog closes only if askAndRestore ended without an error and returned true. A refusal
    // or an exception leaves it open with the listing as it was.
    connect(m_restoreButton, &QPushButton::clicked, this, [this] {
        bool restoredVersion = false;
        if (guard([&] { restoredVersion = askAndRestore(); }) && restoredVersion)
            accept();
    });
    connect(exportButton, &QPushButton::clicked, this,
        guarded(this, &RuleHistoryDialog::askAndExportCsv));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void RuleHistoryDialog::showRule(const HistoryKey &key, std::optional<qint64> entry)
{
    // A rule's life is read whole to find where it lies; only its newest rows stay.
    QList<HistoryEntry> newest;
    qint64 total = 0;
    m_history.readRule(key, entry, [&](const HistoryEntry &row) {
        // Works as a sliding window: once shownRows entries are held, the oldest goes before the
        // next is added, while the total keeps counting. With room for 3 and five rows read, rows
        // 3, 4 and 5 remain and the total is 5.
        if (newest.size() == shownRows)
            newest.removeFirst();
        newest.append(row);
        ++total;
        return true;
    });
    // The members change only after the reading has ended, so an exception while reading leaves
    // the earlier listing and its mode intact.
    m_entries = std::move(newest);
    m_total = total;
    m_rule = key;
    m_ruleEntry = entry;
    m_title->setText(HistoryTerms::ruleTitle(key.itemType, key.item, key.expense));
    fillGrid();
}

void RuleHistoryDialog::showCompany()
{
    HistoryFilter filter;
    // A date limits the listing only while its box is checked; otherwise the filter's date is left
    // unset, whatever the edit shows.
    if (m_useSince->isChecked())
        filter.since = m_since->date();
    if (m_useUntil->isChecked())
        filter.until = m_until->date();
    filter.user = m_user->text().trimmed();
    filter.itemType = m_itemType->currentData().toString();
    filter.field = m_field->currentData().toString();
    HistoryPage page = m_history.lastOfCompany(m_company, filter, shownRows);
    m_entries = std::move(page.entries);
    m_total = page.total;
    // Keeps the filter that produced this listing. The export uses it instead of the widgets,
    // which the user may have changed since.
    m_filter = filter;
    // An empty m_rule is what marks the company listing for fillGrid, readShown and restoreChosen.
    m_rule.reset();
    m_ruleEntry.reset();
    m_title->setText(HistoryTerms::companyTitle(m_company));
    fillGrid();
}

// Repeats the reading behind the current listing without the shownRows limit, so an export also
// gets the entries the grid had to leave out.
void RuleHistoryDialog::readShown(const RuleHistory::Sink &sink)
{
    if (m_rule)
        m_history.readRule(*m_rule, m_ruleEntry, sink);
    else
        m_history.readCompany(m_company, m_filter, sink);
}

int RuleHistoryDialog::run()
{
    return ModalDialogs::exec(*this);
}

void RuleHistoryDialog::fillGrid()
{
    // The filters and the button that leads to a rule make sense only in the company listing, so
    // both go once a single rule is shown.
    m_filters->setVisible(!m_rule);
    m_showRule->setVisible(!m_rule);
    m_grid->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        const HistoryEntry &entry = m_entries.at(row);
        QStringList values = HistoryListing::columnsOf(entry);
        // As the screen shows times, where the listings write them for programs.
        values[timeColumn] = ValueText::formatDateTime(entry.time);
        for (int column = 0; column < values.size(); ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(values.at(column)));
    }
    m_grid->resizeColumnsToContents();
    // Selects the last row, the newest entry. This also makes it the current row, so chosenEntry()
    // has an answer as soon as a listing with entries is shown.
    if (!m_entries.isEmpty())
        m_grid->selectRow(int(m_entries.size()) - 1);
    const bool cut = m_total > m_entries.size();
    m_rows->setVisible(cut);
    // The label is empty when nothing was left out. When the listing was cut, it says how many of
    // the total are shown, and only the company listing adds the advice to narrow the search,
    // because a rule's listing has no filters.
    m_rows->setText(!cut ? QString()
            : m_rule     ? HistoryTerms::newestShown(m_entries.size(), m_total)
                         : HistoryTerms::newestShown(m_entries.size(), m_total) + u' '
                + HistoryTerms::narrowToSeeEarlier.toString());
}

// Looks for the entry among the loaded rows only. If it is older than those kept, the result is
// false and the selection stays where it was.
bool RuleHistoryDialog::chooseEntry(qint64 sequence)
{
    for (int row = 0; row < m_entries.size(); ++row)
        if (m_entries.at(row).sequence == sequence) {
            m_grid->selectRow(row);
            return true;
        }
    return false;
}

// Returns null when no row is current, as in an empty grid, where currentRow() is -1. The pointer
// leads into m_entries and is good only until showRule or showCompany replaces that list, so
// callers copy the entry before they go on.
const HistoryEntry *RuleHistoryDialog::chosenEntry() const
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_entries.size())
        return nullptr;
    return &m_entries.at(row);
}

void RuleHistoryDialog::showChosenRule()
{
    const HistoryEntry *entry = chosenEntry();
    if (!entry)
        throw Exception(HistoryTerms::noEntryChosen.toString());
    const HistoryEntry chosen = *entry;
    // The sequence goes along with the key so that the rule's history is followed from this very
    // entry. fillGrid then selects the newest row, and the call after this one moves the selection
    // back to the chosen entry if it is among the rows shown.
    showRule(chosen.key, chosen.sequence);
    chooseEntry(chosen.sequence);
}

void RuleHistoryDialog::restoreChosen()
{
    if (!m_restore)
        return;
    const HistoryEntry *entry = chosenEntry();
    if (!entry)
        throw Exception(HistoryTerms::noEntryChosen.toString());
    // The company's grid holds rows of many rules: the version is the chosen row's rule's. The
    // rule's history is read through to its last row, which says the key the rule holds now.
    const HistoryEntry chosen = *entry;
    // The finder is told the chosen sequence and is fed the rule's whole history, while `last`
    // ends up holding its final row. Both come from a single reading.
    RuleVersions::Finder finder(chosen.sequence);
    std::optional<HistoryEntry> last;
    const auto follow = [&](const HistoryEntry &row) {
        finder.add(row);
        last = row;
        return true;
    };
    // A rule's listing is read again with the key and entry it was opened with; from the company
    // listing, the chosen row supplies its own.
    if (m_rule)
        m_history.readRule(*m_rule, m_ruleEntry, follow);
    else
        m_history.readRule(chosen.key, chosen.sequence, follow);
    const RuleVersion version = finder.version();
    if (version.isEmpty() || !last)
        throw Exception(HistoryTerms::noVersion.toString());
    // A history that ends in a deletion means there is no rule at present, so the callback gets no
    // current key. Otherwise it gets the key of the last row, which may differ from the chosen
    // row's: if a rule was recorded under key A and later under B, restoring the first version
    // passes B.
    const std::optional<HistoryKey> current = last->operation == HistoryTerms::deleted
        ? std::nullopt
        : std::optional<HistoryKey>(last->key);
    m_restore(version, current);
}

// Returns true only after the user agreed and restoreChosen came back without an exception; false
// means the user declined.
bool RuleHistoryDialog::askAndRestore()
{
    const HistoryEntry *entry = chosenEntry();
    if (!entry)
        throw Exception(HistoryTerms::noEntryChosen.toString());
    // Copied so that the question and the closing message name the same entry, whatever happens to
    // m_entries in between.
    const HistoryEntry chosen = *entry;
    const QString when = ValueText::formatDateTime(chosen.time);
    QMessageBox question(QMessageBox::Question, windowTitle(),
        HistoryTerms::restoreQuestion(
            chosen.key.itemType, chosen.key.item, chosen.key.expense, when),
        QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("MsgRestaurar"));
    question.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
    question.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    // Enter on the open question declines, so a restore takes a deliberate choice of the other
    // button.
    question.setDefaultButton(QMessageBox::No);
    ModalDialogs::exec(question);
    if (question.clickedButton() != question.button(QMessageBox::Yes))
        return false;
    restoreChosen();
    // Reached only if restoreChosen did not throw, so the message never follows a failed restore.
    QMessageBox done(QMessageBox::Information, windowTitle(),
        HistoryTerms::restored(chosen.key.itemType, chosen.key.item, chosen.key.expense, when),
        QMessageBox::Ok, this);
    done.setObjectName(QStringLiteral("MsgRestaurado"));
    done.button(QMessageBox::Ok)->setText(QStringLiteral("&Aceptar"));
    ModalDialogs::exec(done);
    return true;
}

void RuleHistoryDialog::exportCsv(const QString &fileName)
{
    ReplacingFile file(fileName);
    file.openForWriting();
    HistoryListing::Writer csv(HistoryListing::Format::Csv, [&file](const QByteArray &bytes) {
        file.writeAll(bytes);
        return true;
    });
    // The writer's own answer is handed back to the reader for each entry, so it has a say in
    // whether the reading goes on.
    readShown([&csv](const HistoryEntry &entry) { return csv.add(entry); });
    QString error;
    if (!csv.finish(error))
        throw Exception(error);
    // Comes last on purpose: an exception while reading or writing, or a failed finish(), leaves
    // the method before the target is replaced.
    file.replaceTarget();
}

void RuleHistoryDialog::askAndExportCsv()
{
    QFileDialog dialog(this, QStringLiteral("Exportar el historial"), QString(),
        QStringLiteral("Archivos CSV (*.csv)"));
    dialog.setObjectName(QStringLiteral("DlgExportarCsv"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one from the file dialog: "history" comes back as
    // "history.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalDialogs::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportCsv(dialog.selectedFiles().constFirst());
}
