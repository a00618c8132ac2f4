/*
 * Joins an in-memory provider to a data set, so that the rows under test come from memory. The
 * constructor declares the provider's columns, adds the asked number of rows, defines the fields
 * and last ties the two together; it makes no call to open the data set. The field pointers it
 * keeps are what the calculation handler and codesShown use to find their values.
 */
#pragma once

#include "DataSet.h"
#include "MemoryProvider.h"

// A small rule table: company, item code, account, item-type letter, remark; plus one
// calculated name field that counts how often it is computed.
class Rules {
public:
    explicit Rules(int rowCount = 0)
    {
        provider.addColumn(QStringLiteral("COD_EMPR"), FieldType::SmallInt);
        provider.addColumn(QStringLiteral("COD_CONC"), FieldType::SmallInt);
        provider.addColumn(QStringLiteral("COD_CUEN"), FieldType::String, 16);
        provider.addColumn(QStringLiteral("TIP_CONC"), FieldType::String, 1);
        provider.addColumn(QStringLiteral("OBS_ERVA"), FieldType::String, 40);
        provider.addColumn(
            QStringLiteral("DTFNMCONCEPTO"), FieldType::String, 40); // no field takes it
        // Values go by position, in the order of the addColumn calls above. The letter follows i %
        // 4: rows 1, 2, 3 and 4 get A, P, O and C. Row 2 has the account 51052 and a null remark.
        for (int i = 1; i <= rowCount; ++i)
            provider.addRow({ 1, i, QStringLiteral("5105%1").arg(i), QString(QChar(u"CAPO"[i % 4])),
                QVariant(), QStringLiteral("ignorado") });

        dataSet.setObjectName(QStringLiteral("QryNmIcimp"));
        company
            = addKey(QStringLiteral("cod_empr"), FieldType::SmallInt, 0, QStringLiteral("Empresa"));
        code = addKey(
            QStringLiteral("cod_conc"), FieldType::SmallInt, 0, QStringLiteral("Concepto"));
        FieldDefinition accountDefinition = makeField(QStringLiteral("cod_cuen"), FieldType::String,
            16, FieldKind::Data, QStringLiteral("Cuenta Contable"));
        accountDefinition.required = true;
        accountDefinition.fixedChar = true;
        account = dataSet.addField(accountDefinition);
        FieldDefinition typeDefinition
            = makeField(QStringLiteral("tip_conc"), FieldType::String, 1);
        typeDefinition.fixedChar = true;
        typeDefinition.providerFlags
            = ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere;
        type = dataSet.addField(typeDefinition);
        remark = dataSet.addField(makeField(QStringLiteral("obs_erva"), FieldType::String, 40));
        // The name differs only in case from the provider column filled with "ignorado", so a
        // value taken from there instead of computed would show.
        name = dataSet.addField(makeField(
            QStringLiteral("DtfNmConcepto"), FieldType::String, 40, FieldKind::Calculated));
        // The handler captures this and uses name and code, so both must be set before it runs and
        // the object must stay where it was built. A null code still counts as a calculation.
        dataSet.setOnCalcFields([this](DataSet *) {
            ++calculations;
            name->setAsString(
                code->isNull() ? QString() : QStringLiteral("Concepto %1").arg(code->asInteger()));
        });
        dataSet.setProvider(&provider);
    }

    Field *addKey(const QString &fieldName, FieldType fieldType, int size, const QString &label)
    {
        FieldDefinition definition = makeField(fieldName, fieldType, size, FieldKind::Data, label);
        definition.required = true;
        definition.providerFlags
            = ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere;
        return dataSet.addField(definition);
    }

    QList<int> codesShown()
    {
        QList<int> codes;
        for (int row = 0; row < dataSet.recordCount(); ++row)
            codes.append(dataSet.valueAt(row, code->index()).toInt());
        return codes;
    }

    QStringList textsOf(const Field *field)
    {
        QStringList texts;
        for (int row = 0; row < dataSet.recordCount(); ++row)
            texts.append(dataSet.displayTextAt(row, field->index()));
        return texts;
    }

    // Declared before dataSet, so it is destroyed after the data set that was given its address.
    MemoryProvider provider;
    DataSet dataSet;
    Field *company = nullptr;
    Field *code = nullptr;
    Field *account = nullptr;
    Field *type = nullptr;
    Field *remark = nullptr;
    Field *name = nullptr;
    int calculations = 0;
};
