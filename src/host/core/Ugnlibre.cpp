/*
 * Runs a dataset again with new parameter values: closes it, stores each value by position, and
 * reopens it.
 */
#include "Ugnlibre.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "TextFunctions.h"

namespace {

TDtmGnLibre theService;

// A null value clears the parameter whatever its type. For the two integer types the text "12" is
// stored as 12, while "abc" leaves the parameter as it was and raises at the end.
void assign(Param &param, const QVariant &value)
{
    if (value.isNull()) {
        param.setValue({});
        return;
    }
    bool converted = true;
    switch (param.dataType()) {
    case FieldType::SmallInt: {
        const int number = value.toInt(&converted);
        if (converted)
            param.setAsSmallInt(number);
        break;
    }
    case FieldType::Integer: {
        const int number = value.toInt(&converted);
        if (converted)
            param.setAsInteger(number);
        break;
    }
    case FieldType::String:
        param.setAsString(value.toString());
        break;
    default:
        param.setValue(value);
        break;
    }
    if (!converted)
        throw EConvertError(QStringLiteral("'%1' no es un valor válido para el parámetro %2.")
                                .arg(cutForMessage(value.toString()), param.name()));
}

} // namespace

TDtmGnLibre *const DtmGnLibre = &theService;

void TDtmGnLibre::ReConsultar(DataSet *dataSet, const QVariantList &values)
{
    dataSet->close();
    Params &params = dataSet->params();
    // Checked before the first value is stored, so a list that is too long changes no parameter,
    // though the dataset is already closed.
    if (values.size() > params.count())
        throw EDatabaseError(QStringLiteral("%1 recibe %2 valores para %3 parámetros.")
                                 .arg(dataSet->objectName())
                                 .arg(values.size())
                                 .arg(params.count()));
    for (int i = 0; i < int(values.size()); ++i)
        assign(params.at(i), values.at(i));
    dataSet->open();
}
