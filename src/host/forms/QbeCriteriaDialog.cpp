/*
 * Shows a table with one row per field, holding an operator list and a text box, and turns their
 * content into a clause when the user accepts. A row's number is also its index in m_fields, which
 * is how setCriterion, criteria and clearCriteria find the right widgets. The widgets are the only
 * store of what was typed, and criteria reads them anew at each call. accept passes that reading
 * to buildQbeClause and closes the dialog only if no error is raised.
 */
#include "QbeCriteriaDialog.h"

#include "Exceptions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The static casts in the methods below depend on these columns: this one holds a QComboBox and
// the next a QLineEdit in every row.
constexpr int operatorColumn = 1;
constexpr int valueColumn = 2;
} // namespace

QbeCriteriaDialog::QbeCriteriaDialog(
    const QList<QbeField> &fields, const QbeOptions &options, QWidget *parent)
    : QDialog(parent)
    , m_fields(fields)
    , m_options(options)
    , m_table(new QTableWidget(int(fields.size()), 3, this))
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("QbeCriteriaDialog"));
    setWindowTitle(QStringLiteral("Consulta por Ejemplo"));
    m_table->setObjectName(QStringLiteral("TblCriterios"));
    m_table->setHorizontalHeaderLabels(
        { QStringLiteral("Campo"), QStringLiteral("Operador"), QStringLiteral("Valor") });
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int row = 0; row < fields.size(); ++row) {
        const QbeField &field = fields.at(row);
        auto *name = new QTableWidgetItem(field.label.isEmpty() ? field.name : field.label);
        // Leaving out the editable flag keeps the field's name read-only.
        name->setFlags(Qt::ItemIsEnabled);
        name->setData(Qt::UserRole, field.name);
        m_table->setItem(row, 0, name);
        auto *operators = new QComboBox(m_table);
        for (QbeOperator op : qbeOperators()) {
            // The same rule that Builder::add enforces with an exception; here the operators are
            // simply not offered.
            if (field.type != FieldType::String
                && (op == QbeOperator::StartsWith || op == QbeOperator::Contains))
                continue;
            // The operator travels as item data because its position is not its enum value once
            // entries are skipped: for a numeric field IsEmpty is at index 6 but has the value 8.
            operators->addItem(qbeOperatorText(op), int(op));
        }
        m_table->setCellWidget(row, operatorColumn, operators);
        auto *value = new QLineEdit(m_table);
        value->setFrame(false);
        m_table->setCellWidget(row, valueColumn, value);
    }
    m_table->resizeColumnsToContents();
    m_table->setColumnWidth(valueColumn, 220);

    m_error->setObjectName(QStringLiteral("LblError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #a01010;"));
    m_error->hide();

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QPushButton *clear = buttons->addButton(QStringLiteral("Limpiar"), QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QbeCriteriaDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QbeCriteriaDialog::reject);
    // A button with the reset role triggers neither accepted nor rejected, so it needs its own
    // connection.
    connect(clear, &QPushButton::clicked, this, &QbeCriteriaDialog::clearCriteria);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    // Grows by 26 pixels per field up to 520: 5 fields give a height of 270, while 15 would give
    // 530 and are held at 520, with the table scrolling.
    resize(520, qMin(520, 140 + 26 * int(fields.size())));
}

bool QbeCriteriaDialog::setCriterion(const QString &fieldName, QbeOperator op, const QString &value)
{
    for (int row = 0; row < m_fields.size(); ++row) {
        if (m_fields.at(row).name.compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        auto *operators = static_cast<QComboBox *>(m_table->cellWidget(row, operatorColumn));
        const int index = operators->findData(int(op));
        // Also false when the field does not offer the operator, such as Contains on a number.
        // Nothing in the row has been changed by then.
        if (index < 0)
            return false;
        operators->setCurrentIndex(index);
        static_cast<QLineEdit *>(m_table->cellWidget(row, valueColumn))->setText(value);
        return true;
    }
    return false;
}

QList<QbeCriterion> QbeCriteriaDialog::criteria() const
{
    QList<QbeCriterion> lines;
    for (int row = 0; row < m_fields.size(); ++row) {
        const auto *operators = static_cast<QComboBox *>(m_table->cellWidget(row, operatorColumn));
        const auto *value = static_cast<QLineEdit *>(m_table->cellWidget(row, valueColumn));
        const auto op = QbeOperator(operators->currentData().toInt());
        // A null test is kept whatever its text box holds; text left there is passed along and
        // Builder::add ignores it.
        if (qbeOperatorTakesValue(op) && value->text().trimmed().isEmpty())
            continue;
        // The text goes out untrimmed, since leading blanks count in text fields.
        lines.append({ m_fields.at(row).name, op, value->text() });
    }
    return lines;
}

// Resets the entry lines and the error only; m_clause keeps the result of the last accepted
// attempt.
void QbeCriteriaDialog::clearCriteria()
{
    for (int row = 0; row < m_fields.size(); ++row) {
        static_cast<QComboBox *>(m_table->cellWidget(row, operatorColumn))->setCurrentIndex(0);
        static_cast<QLineEdit *>(m_table->cellWidget(row, valueColumn))->clear();
    }
    m_error->clear();
    m_error->hide();
}

QString QbeCriteriaDialog::errorText() const
{
    return m_error->text();
}

void QbeCriteriaDialog::accept()
{
    try {
        // If buildQbeClause throws, the assignment does not take place and m_clause keeps its
        // earlier value.
        m_clause = buildQbeClause(m_fields, criteria(), m_options);
    } catch (const Exception &error) {
        m_error->setText(error.message());
        m_error->show();
        return;
    }
    // Removes the message of an earlier refusal, so errorText is empty after a successful attempt.
    m_error->clear();
    m_error->hide();
    QDialog::accept();
}
