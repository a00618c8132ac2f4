#pragma once

#include "DataProvider.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// The imputation rule record, column by column, in one place: the schema makes the table of it,
// the data module its fields, the import reads and checks its columns by it, the export, the copy
// and the restore write them. A column added here is added to all of them by its uses.
namespace RuleRecord {

inline constexpr QStringView table = u"NM_ICIMP";

enum class Column {
    Company,
    Item,
    Account,
    CounterAccount,
    Expense,
    ItemType,
    Beneficiary,
    Remarks,
    User,
    Time,
    Operation,
    Workflow,
};

struct ColumnDefinition {
    Column column;
    QStringView name; // the table's column
    QStringView field; // the data module's field
    FieldType type;
    int width; // characters of 8-bit text, for text (stored blank-padded); 0 otherwise
    bool required;
    bool key; // one of the four that identify a rule
    QStringView label; // as the screen and messages name the field
    QStringView fileColumn; // a file of rules' column; empty where files carry none
};

// In the record's order.
inline constexpr std::array<ColumnDefinition, 12> columns { {
    { Column::Company, u"COD_EMPR", u"cod_empr", FieldType::SmallInt, 0, true, true, u"Empresa",
        {} },
    { Column::Item, u"COD_CONC", u"cod_conc", FieldType::SmallInt, 0, true, true, u"Concepto",
        u"concepto" },
    { Column::Account, u"COD_CUEN", u"cod_cuen", FieldType::String, 16, true, false,
        u"Cuenta Contable", u"cuenta" },
    { Column::CounterAccount, u"COD_CTRP", u"cod_ctrp", FieldType::String, 16, false, false,
        u"Cuenta Contrapartida", u"contrapartida" },
    { Column::Expense, u"COD_GAST", u"cod_gast", FieldType::SmallInt, 0, true, true, u"Gasto",
        u"gasto" },
    { Column::ItemType, u"TIP_CONC", u"tip_conc", FieldType::String, 1, true, true,
        u"Tipo Contabilización", u"tipo" },
    { Column::Beneficiary, u"NIT_BENE", u"nit_bene", FieldType::Float, 0, false, false,
        u"Beneficiario", u"nit_beneficiario" },
    { Column::Remarks, u"OBS_ERVA", u"obs_erva", FieldType::String, 40, false, false,
        u"Observaciones", u"observaciones" },
    { Column::User, u"ACT_USUA", u"act_usua", FieldType::String, 8, true, false, u"Usuario",
        u"usuario" },
    { Column::Time, u"ACT_HORA", u"act_hora", FieldType::DateTime, 0, true, false, u"Fecha",
        u"fecha" },
    { Column::Operation, u"ACT_ESTA", u"act_esta", FieldType::String, 1, true, false, u"Operación",
        u"operacion" },
    { Column::Workflow, u"CAS_CONT", u"CAS_CONT", FieldType::Integer, 0, false, false,
        u"Secuencial Workflow", {} },
} };

constexpr const ColumnDefinition &of(Column column)
{
    return columns[static_cast<std::size_t>(column)];
}

constexpr int width(Column column)
{
    return of(column).width;
}

// Who last changed a rule, when and how: written by whoever writes, never typed.
constexpr bool isStamp(Column column)
{
    return column == Column::User || column == Column::Time || column == Column::Operation;
}

// What the user gives a rule on the screen, and so what a version of its history puts back: the
// item, expense, accounts, beneficiary and remarks. The company and the item type come from the
// screen, the stamp from the writer; nothing writes the workflow number.
constexpr bool isTyped(Column column)
{
    return column != Column::Company && column != Column::ItemType && column != Column::Workflow
        && !isStamp(column);
}

// The column called `name` in the table (any case); null for none.
inline const ColumnDefinition *named(QStringView name)
{
    for (const ColumnDefinition &definition : columns)
        if (definition.name.compare(name, Qt::CaseInsensitive) == 0)
            return &definition;
    return nullptr;
}

// The key's columns, in the record's order.
inline QStringList keyNames()
{
    QStringList names;
    for (const ColumnDefinition &definition : columns)
        if (definition.key)
            names << definition.name.toString();
    return names;
}

} // namespace RuleRecord
