/*
 * Reruns a dataset's statement with search criteria added at its end. A click goes through
 * Execute, which turns the dataset's fields into dialog entries and hands the accepted clause to
 * Vquery; both Vquery overloads meet in run, which closes, rewrites and reopens the dataset. Each
 * query starts from m_baseStatement and not from the text last run, so new criteria replace the
 * earlier ones instead of piling up.
 */
#include "TVSDBQbe.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Glyphs.h"
#include "ModalDialogs.h"
#include "QbeCriteriaDialog.h"

#include <QTimer>

TVSDBQbe::TVSDBQbe(QWidget *parent)
    : QToolButton(parent)
{
    setIcon(glyphIcon(Glyph::Query));
    setToolTip(QStringLiteral("Consulta por ejemplo"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { guard([&] { Execute(); }); });
}

TVSDBQbe::~TVSDBQbe() = default;

void TVSDBQbe::SetDataset(DataSet *dataSet)
{
    m_dataSet = dataSet;
    m_baseStatement = dataSet ? dataSet->commandText() : QString();
    m_lastCriteria.clear();
}

void TVSDBQbe::Inicializar(bool abrir)
{
    // After a query the dataset's command text includes that query's clause, so calling this then
    // makes the clause part of the base.
    m_baseStatement = m_dataSet ? m_dataSet->commandText() : QString();
    m_lastCriteria.clear();
    if (abrir)
        Vquery(QString());
}

void TVSDBQbe::setCaption(const QString &caption)
{
    setText(caption);
    setToolButtonStyle(
        caption.trimmed().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TVSDBQbe::Vquery(const QString &clause)
{
    run(m_baseStatement + clause, {});
}

void TVSDBQbe::Vquery(const QbeClause &clause)
{
    run(m_baseStatement + clause.text, clause.params);
}

void TVSDBQbe::run(const QString &statement, const QList<ParamValue> &values)
{
    if (!m_dataSet)
        throw Exception(
            QStringLiteral("La consulta por ejemplo %1 no tiene un conjunto de datos asignado.")
                .arg(objectName()));
    DataSet &dataSet = *m_dataSet;
    // The skip needs an empty value list: the same text with :QBE_1 can carry another value, so
    // equal statements with parameters may still bring other rows.
    if (!m_refrescar && dataSet.isActive() && values.isEmpty()
        && dataSet.commandText() == statement)
        return;
    dataSet.close();
    dataSet.setCommandText(statement);
    // Parameters are looked up by name once the new text is set, as they belong to that statement.
    for (const ParamValue &value : values) {
        Param &param = dataSet.params().byName(value.name);
        param.setDataType(value.type);
        param.setValue(value.value);
    }
    if (!m_permiteFiltro)
        dataSet.setFiltered(false);
    dataSet.open();
}

QList<QbeField> TVSDBQbe::queryFields() const
{
    QList<QbeField> fields;
    if (!m_dataSet)
        return fields;
    for (const Field *field : m_dataSet->fields()) {
        if (field->isCalculated()
            || m_excluirCampos.contains(field->fieldName(), Qt::CaseInsensitive))
            continue;
        fields.append({ field->fieldName(), field->dataType(), field->displayLabel() });
    }
    return fields;
}

QbeOptions TVSDBQbe::queryOptions() const
{
    QbeOptions options;
    options.statementHasWhere = m_tag != 0;
    options.upperCase = m_sqlUpperCase;
    if (m_usarFormatoFecha)
        options.dateFormat = m_formatoFecha;
    return options;
}

void TVSDBQbe::Execute()
{
    const QList<QbeField> fields = queryFields();
    // The list is also empty when there is no dataset or when each field is calculated or
    // excluded.
    if (fields.isEmpty())
        throw Exception(
            QStringLiteral("No hay campos para consultar: el conjunto de datos no está abierto."));
    QbeCriteriaDialog dialog(fields, queryOptions(), window());
    for (const QbeCriterion &criterion : std::as_const(m_lastCriteria))
        dialog.setCriterion(criterion.fieldName, criterion.op, criterion.value);
    // The zero timer fires once exec runs its event loop, so the signal is sent while the dialog
    // is up; with the dialog as context, nothing fires after it is destroyed.
    QTimer::singleShot(0, &dialog, [this, &dialog] { emit criteriaDialogShown(&dialog); });
    if (ModalDialogs::exec(dialog) != QDialog::Accepted)
        return;
    // Kept before the query runs, so the criteria are offered again even if opening the dataset
    // throws; a cancelled dialog leaves the earlier ones.
    m_lastCriteria = dialog.criteria();
    Vquery(dialog.clause());
}
