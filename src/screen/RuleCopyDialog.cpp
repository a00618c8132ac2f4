/*
 * Collects the choices for copying rules from one company to another and turns them into a
 * CopyRequest, which is checked, previewed and applied. A change of target or item type goes
 * through refreshTarget, which saves the grids' texts in m_written, rebuilds the grids from the
 * codes the target lacks and fills them from m_written again. The grids themselves hold the
 * current equivalents: request() reads them back and loadMap() writes into them. preview() builds
 * one request, has it checked and accepts the dialog only after the preview dialog was accepted.
 */
#include "RuleCopyDialog.h"

#include "Exceptions.h"
#include "Guarded.h"
#include "ImportDialogTerms.h"
#include "ImportPreviewDialog.h"
#include "ImportTerms.h"
#include "ModalDialogs.h"
#include "RuleFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are used directly as column indexes, so their order must match the header labels set
// in refreshTarget, and their number the 4 columns its grids are created with.
enum RemapColumn { SourceCode, SourceName, TargetCode, Suggestion };

QString gridName(CodeRemap::Master master)
{
    return QStringLiteral("GrdCorrespondencias_") + CodeRemap::masterName(master);
}

// Clears only the editable flag, so the cell can still be selected and copied from. The target
// code column uses a plain item instead, which leaves it as the one column the user can type in.
QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

RuleCopyDialog::RuleCopyDialog(DataProvider *provider, int source, const QString &userCode,
    const QList<Company> &companies, QWidget *parent)
    : QDialog(parent)
    , m_provider(provider)
    , m_copy(provider)
    , m_source(source)
    , m_userCode(userCode)
{
    setObjectName(QStringLiteral("DlgCopiarEmpresa"));
    setWindowTitle(ImportDialogTerms::copyTitle.toString());
    resize(720, 520);

    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("CmbEmpresaDestino"));
    // The bare number stands in as the source's name if `companies` does not list it.
    QString sourceName = QString::number(source);
    for (const Company &company : companies) {
        const QString named
            = QStringLiteral("%1 - %2").arg(QString::number(company.first), company.second);
        // The source never becomes a target. The company code travels as the item's data, and
        // request() and refreshReplaceCount() read it from there, not from the visible text.
        if (company.first == source)
            sourceName = named;
        else
            m_target->addItem(named, company.first);
    }

    auto *typeBox = new QGroupBox(ImportDialogTerms::typesCaption.toString(), this);
    auto *typeLayout = new QHBoxLayout(typeBox);
    for (const ItemType &type : ItemTypes::all) {
        auto *check = new QCheckBox(type.tabCaption.toString(), typeBox);
        check->setObjectName(QStringLiteral("ChkTipo") + type.letterText());
        // Checked before the signal is connected: toggled would otherwise run refreshTarget while
        // m_remap, m_replace and the labels it uses have not been created yet.
        check->setChecked(true);
        typeLayout->addWidget(check);
        // The slot comes from ItemTypes::indexOf, as in chosenTypes(), so the two must agree. The
        // array has four slots, so the index has to stay between 0 and 3.
        m_types[std::size_t(ItemTypes::indexOf(type))] = check;
        connect(check, &QCheckBox::toggled, this, guarded(this, &RuleCopyDialog::refreshTarget));
    }
    typeLayout->addStretch();

    auto *remapBox = new QGroupBox(ImportDialogTerms::remapCaption.toString(), this);
    m_missingText = new QLabel(remapBox);
    m_missingText->setObjectName(QStringLiteral("LblFaltantes"));
    m_missingText->setWordWrap(true);
    m_remap = new QTabWidget(remapBox);
    m_remap->setObjectName(QStringLiteral("TabCorrespondencias"));
    auto *load = new QPushButton(QStringLiteral("Cargar &correspondencias..."), remapBox);
    load->setObjectName(QStringLiteral("BtnCargarCorrespondencias"));
    auto *remapLayout = new QVBoxLayout(remapBox);
    remapLayout->addWidget(m_missingText);
    remapLayout->addWidget(m_remap);
    auto *loadRow = new QHBoxLayout;
    loadRow->addWidget(load);
    loadRow->addStretch();
    remapLayout->addLayout(loadRow);

    m_replace = new QCheckBox(ImportDialogTerms::replaceCaption.toString(), this);
    m_replace->setObjectName(QStringLiteral("ChkReemplazar"));
    m_replaceText = new QLabel(this);
    m_replaceText->setObjectName(QStringLiteral("LblReemplazo"));

    auto *buttons = new QDialogButtonBox(this);
    m_previewButton
        = buttons->addButton(QStringLiteral("&Vista previa..."), QDialogButtonBox::AcceptRole);
    m_previewButton->setObjectName(QStringLiteral("BtnVistaPrevia"));
    QPushButton *cancel
        = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));

    auto *targetRow = new QHBoxLayout;
    auto *from = new QLabel(ImportDialogTerms::copyFrom(sourceName), this);
    from->setObjectName(QStringLiteral("LblOrigen"));
    targetRow->addWidget(from);
    targetRow->addWidget(m_target, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(targetRow);
    layout->addWidget(typeBox);
    layout->addWidget(remapBox, 1);
    layout->addWidget(m_replace);
    layout->addWidget(m_replaceText);
    layout->addWidget(buttons);

    // Connected only after the combo was filled: adding the first item moves the current index
    // from -1 to 0, which would call refreshTarget before the widgets it needs exist.
    connect(m_target, &QComboBox::currentIndexChanged, this,
        guarded(this, &RuleCopyDialog::refreshTarget));
    connect(
        m_replace, &QCheckBox::toggled, this, guarded(this, &RuleCopyDialog::refreshReplaceCount));
    connect(load, &QPushButton::clicked, this, guarded(this, &RuleCopyDialog::askAndLoadMap));
    connect(m_previewButton, &QPushButton::clicked, this, guarded(this, &RuleCopyDialog::preview));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Called directly, not through guarded, so that an exception from the first lookup leaves the
    // constructor and reaches its caller.
    refreshTarget();
}

int RuleCopyDialog::run()
{
    return ModalDialogs::exec(*this);
}

// Follows the order of ItemTypes::all and returns pointers to that table's own elements, so the
// caller has nothing to free. The list is empty when no box is checked, a case the callers test
// for before they use the target.
QList<const ItemType *> RuleCopyDialog::chosenTypes() const
{
    QList<const ItemType *> types;
    for (const ItemType &type : ItemTypes::all)
        if (m_types[std::size_t(ItemTypes::indexOf(type))]->isChecked())
            types << &type;
    return types;
}

CopyRequest RuleCopyDialog::request() const
{
    CopyRequest copy;
    copy.source = m_source;
    // With no target in the combo, currentData() is invalid and toInt() gives 0, which is no
    // choice of the user's. That is why refreshTarget and preview test the combo's count before
    // they call request().
    copy.target.company = m_target->currentData().toInt();
    copy.target.userCode = m_userCode;
    copy.types = chosenTypes();
    copy.replace = m_replace->isChecked();
    for (int page = 0; page < m_remap->count(); ++page) {
        auto *grid = qobject_cast<QTableWidget *>(m_remap->widget(page));
        // The master is recovered from the text property that refreshTarget put on the grid. If
        // the name is not recognised, the loop condition fails at once and the page adds nothing.
        const std::optional<CodeRemap::Master> master
            = CodeRemap::masterNamed(grid->property("master").toString());
        for (int row = 0; master && row < grid->rowCount(); ++row) {
            // An equivalent counts only if something is left after trimming: " 430 " is added as
            // "430", while a cell of blanks adds no entry to the remap.
            const QString to = grid->item(row, TargetCode)->text().trimmed();
            if (!to.isEmpty())
                copy.remap.add(*master, grid->item(row, SourceCode)->text(), to);
        }
    }
    return copy;
}

// Copies the target column of the grids into m_written under master and source code. A newer text
// overwrites the older one, and a blank is stored too, so that a suggestion the user cleared does
// not come back. Entries of codes that are not in a grid now stay, ready for when the code is
// missing again.
void RuleCopyDialog::keepEdits()
{
    for (int page = 0; page < m_remap->count(); ++page) {
        auto *grid = qobject_cast<QTableWidget *>(m_remap->widget(page));
        const std::optional<CodeRemap::Master> master
            = CodeRemap::masterNamed(grid->property("master").toString());
        for (int row = 0; master && row < grid->rowCount(); ++row)
            m_written.insert({ int(*master), grid->item(row, SourceCode)->text() },
                grid->item(row, TargetCode)->text().trimmed());
    }
}

void RuleCopyDialog::refreshTarget()
{
    // Has to come first, because the loop below deletes the grids that hold the user's texts.
    keepEdits();
    // removeTab() only takes the page out of the tab widget and does not delete it, hence the
    // explicit delete. The remaining tabs move down, so index 0 is the next one until none is
    // left.
    while (m_remap->count() > 0) {
        QWidget *page = m_remap->widget(0);
        m_remap->removeTab(0);
        delete page;
    }
    m_missing.clear();
    const bool anyTarget = m_target->count() > 0;
    const QList<const ItemType *> types = chosenTypes();
    m_previewButton->setEnabled(anyTarget && !types.isEmpty());
    // Hidden up front, so both early returns below leave no empty tab widget on view.
    m_remap->hide();
    if (!anyTarget) {
        m_missingText->setText(ImportDialogTerms::noOtherCompany.toString());
        m_replaceText->clear();
        return;
    }
    if (types.isEmpty()) {
        m_missingText->setText(ImportDialogTerms::noTypeChosen.toString());
        refreshReplaceCount();
        return;
    }
    // Every code the target lacks, whatever is written for it: a code stays in its grid while
    // the user changes what it becomes.
    CopyRequest bare = request();
    // The tabs are gone by now, so request() had no equivalents to collect. Clearing the remap
    // keeps the lookup independent of that order of steps.
    bare.remap = {};
    m_missing = m_copy.missingCodes(bare);

    QHash<int, QTableWidget *> grids;
    for (const MissingCode &missing : std::as_const(m_missing)) {
        // The first code of a master inserts a null pointer, which the block below replaces
        // through this reference with a new grid and tab; later codes of that master find the grid
        // and only add a row. The reference is good for this pass only, since a later insertion
        // may move the hash's entries.
        QTableWidget *&grid = grids[int(missing.master)];
        if (!grid) {
            grid = new QTableWidget(0, 4, m_remap);
            grid->setObjectName(gridName(missing.master));
            grid->setProperty("master", CodeRemap::masterName(missing.master));
            grid->setHorizontalHeaderLabels({ ImportDialogTerms::sourceCodeTitle.toString(),
                ImportDialogTerms::sourceNameTitle.toString(),
                ImportDialogTerms::targetCodeTitle.toString(),
                ImportDialogTerms::suggestionTitle.toString() });
            grid->horizontalHeader()->setStretchLastSection(true);
            grid->verticalHeader()->hide();
            grid->setWordWrap(false);
            m_remap->addTab(grid, CodeRemap::masterName(missing.master));
        }
        const int row = grid->rowCount();
        grid->insertRow(row);
        // A kept text wins over the suggestion even when it is blank. With "700" suggested and the
        // cell cleared by the user, m_written holds an empty text and the rebuilt cell stays
        // empty; only a code with no entry there gets "700".
        const auto written = m_written.constFind({ int(missing.master), missing.code });
        grid->setItem(row, SourceCode, fixedItem(missing.code));
        grid->setItem(row, SourceName, fixedItem(missing.name));
        grid->setItem(row, TargetCode,
            new QTableWidgetItem(written != m_written.cend() ? *written : missing.suggested));
        grid->setItem(row, Suggestion,
            fixedItem(ImportDialogTerms::suggestion(missing.suggested, missing.suggestedName)));
    }
    for (QTableWidget *grid : std::as_const(grids))
        grid->resizeColumnsToContents();
    m_remap->setVisible(!m_missing.isEmpty());
    m_missingText->setText(m_missing.isEmpty()
            ? ImportDialogTerms::nothingMissing.toString()
            : ImportDialogTerms::missingCount(int(m_missing.size())));
    refreshReplaceCount();
}

// Kept apart from refreshTarget so that toggling the replace box updates this one label without
// rebuilding the grids. The stored rules are counted only while the box is checked; otherwise a
// fixed text is shown.
void RuleCopyDialog::refreshReplaceCount()
{
    const QList<const ItemType *> types = chosenTypes();
    if (m_target->count() == 0 || types.isEmpty()) {
        m_replaceText->clear();
        return;
    }
    m_replaceText->setText(m_replace->isChecked()
            ? ImportTerms::replacing(m_copy.storedRuleCount(m_target->currentData().toInt(), types))
            : ImportDialogTerms::keepingTargetRules.toString());
}

// The file is read completely before a cell is touched, so a failed read throws with the grids as
// they were. Codes are matched by master and source code: if the map has 10 and 11 and the grid
// only 10, the entry for 11 is ignored, and rows the map does not name keep their text.
void RuleCopyDialog::loadMap(const QString &fileName)
{
    CodeRemap map;
    QString error;
    if (!RuleFile::readMap(fileName, map, error))
        throw Exception(error);
    for (int page = 0; page < m_remap->count(); ++page) {
        auto *grid = qobject_cast<QTableWidget *>(m_remap->widget(page));
        const std::optional<CodeRemap::Master> master
            = CodeRemap::masterNamed(grid->property("master").toString());
        for (int row = 0; master && row < grid->rowCount(); ++row)
            if (const std::optional<QString> to
                = map.find(*master, grid->item(row, SourceCode)->text()))
                grid->item(row, TargetCode)->setText(*to);
    }
}

// A cancelled dialog changes nothing. An exception from loadMap passes through to the guarded
// connection of the button.
void RuleCopyDialog::askAndLoadMap()
{
    QFileDialog dialog(this, ImportDialogTerms::mapTitle.toString(), QString(),
        ImportDialogTerms::mapFilter.toString());
    dialog.setObjectName(QStringLiteral("DlgCargarCorrespondencias"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    loadMap(dialog.selectedFiles().constFirst());
}

bool RuleCopyDialog::preview()
{
    // The button is disabled in these two cases, but preview() is public and can be called without
    // it, so it checks for itself.
    if (m_target->count() == 0)
        throw Exception(ImportDialogTerms::noOtherCompany.toString());
    if (chosenTypes().isEmpty())
        throw Exception(ImportDialogTerms::noTypeChosen.toString());
    // One snapshot of the choices serves both the company passed along and the check. The lambda
    // holds it by reference, so it must outlive the call to checkWithProgress.
    const CopyRequest copy = request();
    std::optional<ImportPreview> checked = ImportPreviewDialog::checkWithProgress(this,
        windowTitle(), copy.target.company, [this, &copy](const RuleImport::Progress &progress) {
            return m_copy.check(copy, progress);
        });
    // Without a checked preview there is nothing to show: the dialog stays open with its choices,
    // and m_result is not touched.
    if (!checked)
        return false;
    ImportPreviewDialog dialog(m_provider, std::move(*checked), windowTitle(), this);
    if (dialog.run() != QDialog::Accepted)
        return false;
    m_result = dialog.result();
    // Wraps the message of the applied preview in one that names the target. This is done before
    // accept(), so that result() is complete when run() returns.
    m_result.message = ImportDialogTerms::copiedTo(m_target->currentText(), m_result.message);
    accept();
    return true;
}
