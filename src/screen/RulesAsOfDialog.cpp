/*
 * Reads a company's rules as of a chosen instant and shows them in a read-only grid, from which
 * they can be exported. The show button leads through showChosen() to showAt(), which empties the
 * dialog, reads the rules and turns each of them into a row of texts. The rules themselves stay in
 * m_rules, which the export works from, while m_rows holds the cells that the grid's model reads
 * by reference. After either of them changes, refresh() must run, so that the grid, the title, the
 * count and the export button follow.
 */
#include "RulesAsOfDialog.h"

#include "AsOfTerms.h"
#include "BatchMasterLookup.h"
#include "Exceptions.h"
#include "ExportTerms.h"
#include "Guarded.h"
#include "ModalDialogs.h"
#include "RuleColumns.h"
#include "RuleCore.h"
#include "RuleExport.h"

#include <QAbstractTableModel>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Null is tested for first because a typed null converts to its default: a null int would show as
// "0" instead of an empty cell.
QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QString nameOf(const std::optional<QString> &name)
{
    return name ? *name : QString();
}

// Null becomes nullopt, not 0, so that a missing code stays distinct from code 0.
std::optional<int> codeOf(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

std::optional<QString> accountOf(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

} // namespace

// The rules on show, a row of texts each, read as the grid paints.
class RulesAsOfDialog::RuleModel : public QAbstractTableModel {
public:
    // Keeps a reference to `rows`, not a copy: the list must live as long as the model is read,
    // and whoever changes it calls reload() afterwards.
    RuleModel(const QList<QStringList> &rows, QObject *parent)
        : QAbstractTableModel(parent)
        , m_rows(rows)
    {
        for (QStringView column : RuleColumns::all)
            m_header << column.toString();
    }

    void reload()
    {
        // The dialog has already changed the rows when this runs, so nothing stands between begin
        // and end; the reset makes the view drop its old row count.
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_header.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
            return {};
        return m_rows.at(index.row()).value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_header.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    const QList<QStringList> &m_rows;
    QStringList m_header;
};

RulesAsOfDialog::RulesAsOfDialog(
    DataProvider *provider, int company, RuleSetAsOf::ChainCheck chain, QWidget *parent)
    : QDialog(parent)
    , m_provider(provider)
    , m_company(company)
    , m_chain(std::move(chain))
{
    setObjectName(QStringLiteral("DlgReglasFecha"));
    setWindowTitle(AsOfTerms::menuItem.toString().remove(u'…'));
    resize(900, 480);

    auto *label = new QLabel(AsOfTerms::instantLabel.toString(), this);
    m_instant = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    m_instant->setObjectName(QStringLiteral("EdtFecha"));
    m_instant->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_instant->setCalendarPopup(true);
    label->setBuddy(m_instant);
    auto *show = new QPushButton(AsOfTerms::showCaption.toString(), this);
    show->setObjectName(QStringLiteral("BtnMostrar"));
    show->setDefault(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("LblReglas"));
    m_count->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_count->setWordWrap(true);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GrdReglas"));
    // The model belongs to the grid and reads m_rows, which starts empty: the dialog opens with no
    // rules until an instant is shown.
    m_model = new RuleModel(m_rows, m_grid);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(this);
    m_export
        = buttons->addButton(AsOfTerms::exportCaption.toString(), QDialogButtonBox::ActionRole);
    m_export->setObjectName(QStringLiteral("BtnExportar"));
    QPushButton *close
        = buttons->addButton(QStringLiteral("&Cerrar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnCerrar"));

    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_instant);
    top->addWidget(show);
    top->addWidget(m_count, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid);
    layout->addWidget(buttons);

    // Both slots can throw, and an exception must not pass through Qt's signal delivery, so they
    // are connected through guarded().
    connect(show, &QPushButton::clicked, this, guarded(this, &RulesAsOfDialog::showChosen));
    connect(m_export, &QPushButton::clicked, this, guarded(this, &RulesAsOfDialog::askAndExport));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    refresh();
}

RulesAsOfDialog::~RulesAsOfDialog() = default;

int RulesAsOfDialog::choose()
{
    return ModalDialogs::exec(*this);
}

void RulesAsOfDialog::showAt(const QDateTime &instant)
{
    // The former rules go before the new ones are read, so a refused read leaves an empty grid and
    // a disabled export, not the rules of another instant.
    m_rules.reset();
    m_rows.clear();
    refresh();
    QString error;
    std::optional<RulesAsOf> rules
        = RuleSetAsOf(m_provider).read(m_company, instant, m_chain, error);
    if (!rules) {
        m_count->setText(error);
        throw Exception(error);
    }
    // Named by the masters as they are now, as the export names them.
    BatchMasterLookup masters(m_provider);
    const DataPacket packet = rules->packet();
    for (qsizetype r = 0; r < packet.rowCount(); ++r) {
        const PacketRow rule = packet.row(r);
        const QString letter = textOf(rule.at(0));
        const RuleNames names = RuleCore::names({ codeOf(rule.at(1)), codeOf(rule.at(2)),
                                                    accountOf(rule.at(3)), accountOf(rule.at(4)) },
            { m_company, letter, QString() }, masters);
        const QVariant time = rule.at(8);
        // Ten packet columns become fourteen cells: columns 1 to 4 are each followed by the name
        // found for them, and column 8 is written as a time to the second. The order has to match
        // RuleColumns::all, since header and cells are paired by position only.
        m_rows << QStringList { letter, textOf(rule.at(1)), nameOf(names.item), textOf(rule.at(2)),
            nameOf(names.expense), textOf(rule.at(3)), nameOf(names.account), textOf(rule.at(4)),
            nameOf(names.counterAccount), textOf(rule.at(5)), textOf(rule.at(6)),
            textOf(rule.at(7)),
            time.isNull() ? QString()
                          : time.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            textOf(rule.at(9)) };
    }
    m_rules = std::move(rules);
    m_instant->setDateTime(instant);
    refresh();
}

void RulesAsOfDialog::showChosen()
{
    // The edit shows seconds: the instant is the end of the second it shows.
    const QDateTime shown = m_instant->dateTime();
    // With 10:15:30.250 in the edit, 749 ms are added and the rules are read as of 10:15:30.999.
    // An edit already at .999 gets 0 ms added, so showing again does not slip into the next
    // second.
    showAt(shown.addMSecs(999 - shown.time().msec()));
}

void RulesAsOfDialog::exportTo(TableFormat format, const QString &path) const
{
    if (!m_rules)
        throw Exception(AsOfTerms::nothingShown.toString());
    // The export takes the rules' packet, not the grid's cells.
    RuleExport(m_provider).run(m_company, m_rules->packet(), nullptr, format, path);
}

void RulesAsOfDialog::askAndExport()
{
    QFileDialog dialog(this, AsOfTerms::exportCaption.toString().remove(u'…'), QString(),
        QStringLiteral("Archivos CSV (*.csv);;Libros XLSX (*.xlsx)"));
    dialog.setObjectName(QStringLiteral("DlgExportarReglas"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalDialogs::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().constFirst();
    const bool xlsx = dialog.selectedNameFilter().contains(u"xlsx")
        || path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    if (!path.contains(u'.'))
        path += xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    exportTo(xlsx ? TableFormat::Xlsx : TableFormat::Csv, path);
    // m_rules can be read here without a test, because exportTo() has thrown if it is empty.
    m_count->setText(ExportTerms::written(int(m_rules->rules.size()), path));
}

void RulesAsOfDialog::refresh()
{
    m_model->reload();
    m_grid->resizeColumnsToContents();
    // Without rules the title and the label are left alone; after a refusal the label gets its
    // text from showAt().
    if (m_rules) {
        setWindowTitle(AsOfTerms::dialogTitle(m_company, m_rules->instant));
        m_count->setText(AsOfTerms::ruleCount(m_rules->rules.size()));
    }
    m_export->setEnabled(m_rules.has_value());
}
