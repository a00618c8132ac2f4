#include "ImportPreviewDialog.h"

#include "Exceptions.h"
#include "ImportDialogTerms.h"
#include "ImportTerms.h"
#include "ModalDialogs.h"
#include "PreviewListing.h"
#include "TabularMessages.h"
#include "TextFunctions.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Runs `work` with a progress that a click on Cancelar, or the module closing, stops.
template <class Work>
auto withProgress(
    QWidget *parent, const char *name, const QString &title, const QString &label, Work work)
{
    QProgressDialog progress(label, QStringLiteral("Cancelar"), 0, 1, parent);
    progress.setObjectName(QString::fromLatin1(name));
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setValue(0);
    return work([&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done); // lets the cancel button be clicked
        return !progress.wasCanceled() && !ModalDialogs::isClosing();
    });
}

} // namespace

ImportPreviewDialog::ImportPreviewDialog(
    DataProvider *provider, ImportPreview preview, const QString &what, QWidget *parent)
    : QDialog(parent)
    , m_import(provider)
    , m_preview(std::move(preview))
{
    setObjectName(QStringLiteral("DlgVistaPrevia"));
    setWindowTitle(what);
    resize(960, 460);

    auto *heading = new QLabel(ImportDialogTerms::previewOf(m_preview.company), this);
    heading->setObjectName(QStringLiteral("LblResumen"));

    const QStringList titles { ImportTerms::lineTitle.toString(),
        ImportTerms::outcomeTitle.toString(), ImportTerms::typeTitle.toString(),
        ImportTerms::itemTitle.toString(), ImportTerms::expenseTitle.toString(),
        ImportTerms::accountTitle.toString(), ImportTerms::counterAccountTitle.toString(),
        ImportTerms::detailTitle.toString() };
    m_grid = new QTableWidget(0, int(titles.size()), this);
    m_grid->setObjectName(QStringLiteral("GrdVistaPrevia"));
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false); // one line per rule; the whole detail is in the tooltip

    auto *more = new QLabel(this);
    more->setObjectName(QStringLiteral("LblMasLineas"));
    if (const int unheld = m_preview.unheldLines(); unheld > 0)
        more->setText(ImportTerms::moreLines(unheld));
    more->setVisible(!more->text().isEmpty());

    m_separator = new QLabel(this);
    m_separator->setObjectName(QStringLiteral("LblSeparador"));
    m_separator->hide();

    auto *counts = new QLabel(this);
    counts->setObjectName(QStringLiteral("LblConteo"));
    QString countText = ImportTerms::summary(m_preview.count(LineOutcome::New),
        m_preview.count(LineOutcome::Changed), m_preview.count(LineOutcome::Same),
        m_preview.count(LineOutcome::Refused), m_preview.warningCount());
    if (!m_preview.replaced.isEmpty())
        countText += u'\n' + ImportTerms::replacing(int(m_preview.replaced.size()));
    counts->setText(countText);

    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("LblMotivo"));
    m_reason->setWordWrap(true);
    if (!m_preview.refusal.isNull())
        m_reason->setText(m_preview.refusal);
    else if (const int refused = m_preview.count(LineOutcome::Refused))
        m_reason->setText(ImportDialogTerms::cannotApply(refused));
    m_reason->setVisible(!m_reason->text().isEmpty());

    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(QStringLiteral("&Aplicar"), QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("BtnAplicar"));
    m_apply->setEnabled(m_preview.canApply());
    QPushButton *cancel
        = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_grid);
    layout->addWidget(more);
    layout->addWidget(m_separator);
    layout->addWidget(counts);
    layout->addWidget(m_reason);
    layout->addWidget(buttons);

    connect(m_apply, &QPushButton::clicked, this, [this] { guard([this] { apply(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fillGrid();
}

void ImportPreviewDialog::setSeparator(char separator)
{
    m_separator->setText(TabularMessages::separatorNote(separator));
    m_separator->setVisible(!m_separator->text().isEmpty());
}

std::optional<ImportPreview> ImportPreviewDialog::checkWithProgress(QWidget *parent,
    const QString &title, int company,
    const std::function<std::optional<ImportPreview>(const RuleImport::Progress &)> &check)
{
    return withProgress(
        parent, "PrgRevisionLineas", title, ImportDialogTerms::checkProgress(company), check);
}

int ImportPreviewDialog::run()
{
    return ModalDialogs::exec(*this);
}

bool ImportPreviewDialog::apply()
{
    if (!m_preview.canApply())
        return false;
    m_result = withProgress(this, "PrgAplicar", windowTitle(),
        ImportDialogTerms::applyProgress.toString(), [this](const RuleImport::Progress &progress) {
            return m_import.apply(m_preview, progress);
        });
    switch (m_result.status) {
    case ApplyResult::Status::Applied:
        accept();
        return true;
    case ApplyResult::Status::Cancelled:
        m_reason->setText(ImportDialogTerms::applyCancelled.toString());
        m_reason->show();
        return false;
    case ApplyResult::Status::Refused:
        break;
    }
    throw Exception(m_result.message, m_result.details);
}

void ImportPreviewDialog::fillGrid()
{
    m_grid->setRowCount(int(m_preview.lines.size()));
    for (int row = 0; row < m_preview.lines.size(); ++row) {
        const PreviewLine &line = m_preview.lines.at(row);
        const IncomingRule &in = line.incoming;
        const QStringList values { QString::number(line.line),
            PreviewListing::outcomeLabel(line.outcome), in.itemType, in.item, in.expense,
            in.account, in.counterAccount, PreviewListing::detail(line) };
        for (int column = 0; column < values.size(); ++column) {
            auto *item = new QTableWidgetItem(onOneLine(values.at(column)));
            item->setToolTip(values.at(column));
            if (line.outcome == LineOutcome::Refused)
                item->setForeground(QColor(0xb0, 0x00, 0x20));
            m_grid->setItem(row, column, item);
        }
    }
    m_grid->resizeColumnsToContents();
}
