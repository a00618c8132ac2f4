/*
 * Shows what a prepared import would do and, on Aplicar, hands the same preview to RuleImport to
 * be written. The constructor builds the widgets and ends in fillGrid(), which turns each held
 * line into a grid row; showLines() then hides rows by the check box and fits the columns. A
 * changed account carries its former value in the item under previousValueRole, and ChangeDelegate
 * reads it back to draw both values in one cell. withProgress() serves both the static check,
 * which needs no dialog, and the apply, so the two are stopped in the same way.
 */
#include "ImportPreviewDialog.h"

#include "Exceptions.h"
#include "GridFit.h"
#include "Guarded.h"
#include "ImportDialogTerms.h"
#include "ImportTerms.h"
#include "ModalDialogs.h"
#include "PreviewListing.h"
#include "RuleColumns.h"
#include "TabularMessages.h"
#include "TextFunctions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int accountColumn = 5;
constexpr int counterAccountColumn = 6;
// Pixels of the detail's column at the least: some 50 characters a line.
constexpr int leastDetailWidth = 320;

// Gives an empty side of a change a visible text. Without it a rule that had no counter account
// would have nothing to strike through, and one that loses it would show no new value.
QString valueOrEmpty(const QString &value)
{
    return value.isEmpty() ? ImportDialogTerms::emptyValue.toString() : value;
}

// A changed cell: the value before, struck through and grey, then the new one in bold, on a
// background of their own; the cells of other lines as any cell is drawn.
class ChangeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const QVariant before = index.data(ImportPreviewDialog::previousValueRole);
        if (!before.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString after = cell.text;
        // The style draws the cell with its text emptied: the background and the selection still
        // come out as usual, and the two values go on top. Left in place, the new value would be
        // drawn twice.
        cell.text.clear();
        cell.widget->style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        const QRect area = cell.rect.adjusted(textMargin, 0, -textMargin, 0);
        painter->save();
        QFont struck = cell.font;
        struck.setStrikeOut(true);
        painter->setFont(struck);
        painter->setPen(cell.palette.color(QPalette::Disabled, QPalette::Text));
        const QString old = before.toString();
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, old);
        QFont bold = cell.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(cell.palette.color(QPalette::Text));
        // The new value starts where the old one and a space end, measured in the struck font. In
        // a cell whose left edge is at 200 the old text starts at 204; if it takes 70 pixels with
        // its space, the new one starts at 274.
        const int shift = QFontMetrics(struck).horizontalAdvance(old + u' ');
        painter->drawText(area.adjusted(shift, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, after);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QVariant before = index.data(ImportPreviewDialog::previousValueRole);
        if (before.isValid()) {
            QFont bold = option.font;
            bold.setBold(true);
            // The base class measures only the item's own text, the new value, so the width is
            // worked out again for both. An old value of 50 pixels with its space and a bold new
            // one of 40 ask for 50 + 40 + 16 = 106.
            size.setWidth(QFontMetrics(option.font).horizontalAdvance(before.toString() + u' ')
                + QFontMetrics(bold).horizontalAdvance(index.data().toString()) + 4 * textMargin);
        }
        return size;
    }

private:
    static constexpr int textMargin = 4;
};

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
    // With auto reset on, reaching the maximum would reset and hide the dialog while `work` may
    // still have something to finish.
    progress.setAutoReset(false);
    progress.setValue(0);
    // The callable given to `work` returns false once it should stop. What `work` then returns is
    // passed on unchanged, and an exception from it leaves through here, taking the progress
    // dialog down with it.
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
    // A widget that is not yet visible gets its resize event only when it is shown, so
    // resizeEvent() does not run here, before m_grid exists.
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
    m_grid->verticalHeader()->hide();
    m_grid->setItemDelegate(new ChangeDelegate(m_grid));

    m_onlyChanges = new QCheckBox(ImportDialogTerms::onlyChanges.toString(), this);
    m_onlyChanges->setObjectName(QStringLiteral("ChkSoloCambios"));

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

    auto *top = new QHBoxLayout;
    top->addWidget(heading, 1);
    top->addWidget(m_onlyChanges);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid);
    layout->addWidget(more);
    layout->addWidget(m_separator);
    layout->addWidget(counts);
    layout->addWidget(m_reason);
    layout->addWidget(buttons);

    connect(m_apply, &QPushButton::clicked, this, guarded(this, &ImportPreviewDialog::apply));
    connect(m_onlyChanges, &QCheckBox::toggled, this, [this] { showLines(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes last because it goes on to showLines(), which reads m_onlyChanges and lays out m_grid.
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
    // The disabled button does not cover a direct call, so the condition is tested again here.
    if (!m_preview.canApply())
        return false;
    // The outcome is kept in m_result before it is judged, so result() also tells of a cancelled
    // or refused apply.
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
    // Reached by a refused apply: the dialog is not accepted, and the message and details go to
    // whoever called.
    throw Exception(m_result.message, m_result.details);
}

void ImportPreviewDialog::fillGrid()
{
    // Row n of the grid is line n of m_preview.lines; showLines() relies on it, so the rows must
    // not be sorted or removed on their own.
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
        // The cells whose value changes show what they held beside what they will hold.
        for (const FieldChange &change : line.changes) {
            const int column = change.column == RuleColumns::account ? accountColumn
                : change.column == RuleColumns::counterAccount       ? counterAccountColumn
                                                                     : -1;
            if (column < 0)
                continue;
            QTableWidgetItem *item = m_grid->item(row, column);
            // For an account that goes from 5105 to 5110 the item's text becomes 5110 and the role
            // holds 5105, which is how the delegate tells old from new.
            item->setText(valueOrEmpty(onOneLine(change.after)));
            item->setData(previousValueRole, valueOrEmpty(onOneLine(change.before)));
            item->setBackground(changedBackground);
        }
    }
    showLines();
}

void ImportPreviewDialog::showLines()
{
    // The lines that leave a rule as it is stored say nothing the user must weigh.
    const bool onlyChanges = m_onlyChanges->isChecked();
    for (int row = 0; row < m_preview.lines.size(); ++row)
        m_grid->setRowHidden(
            row, onlyChanges && m_preview.lines.at(row).outcome == LineOutcome::Same);
    fitLastColumn(*m_grid, leastDetailWidth);
}

void ImportPreviewDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The detail column takes the width the others leave, so each new size needs the fit again.
    // This also corrects the fit made in the constructor, before the layout had given the grid its
    // size.
    fitLastColumn(*m_grid, leastDetailWidth);
}
