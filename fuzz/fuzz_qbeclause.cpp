// The criteria entry's clause builder on arbitrary criteria: it builds a clause or refuses
// with EDatabaseError or EConvertError, and whatever the user typed reaches the clause only as
// a bound parameter, never as statement text.

#include "Exceptions.h"
#include "QbeClause.h"

#include <cstddef>
#include <cstdint>

namespace {
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const QList<QbeField> &fields()
{
    static const QList<QbeField> list = {
        { QStringLiteral("COD_CONC"), FieldType::SmallInt, QStringLiteral("Concepto") },
        { QStringLiteral("COD_CUEN"), FieldType::String, QStringLiteral("Cuenta Contable") },
        { QStringLiteral("NIT_BENE"), FieldType::Float, QStringLiteral("Beneficiario") },
        { QStringLiteral("ACT_HORA"), FieldType::DateTime, QStringLiteral("Fecha") },
        { QStringLiteral("CAS_CONT"), FieldType::Integer, QString() },
    };
    return list;
}
} // namespace

// Input: a byte of options, then criteria separated by a newline, each "<field byte><operator
// byte><value text>"; field bytes past the list name a field the dataset does not have.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QbeOptions options;
    options.statementHasWhere = data[0] & 1;
    options.upperCase = data[0] & 2;
    options.dateFormat = (data[0] & 4) ? QStringLiteral("yyyy-MM-dd") : QString();
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QList<QbeOperator> operators = qbeOperators();
    QList<QbeCriterion> criteria;
    for (const QByteArray &line : rest.split('\n')) {
        if (line.size() < 2)
            continue;
        const int fieldIndex = static_cast<unsigned char>(line[0]) % (fields().size() + 1);
        QbeCriterion criterion;
        criterion.fieldName = fieldIndex < fields().size() ? fields()[fieldIndex].name
                                                           : QString::fromUtf8(line.left(1));
        criterion.op = operators[static_cast<unsigned char>(line[1]) % operators.size()];
        criterion.value = QString::fromUtf8(line.mid(2));
        criteria.append(criterion);
    }
    try {
        const QbeClause clause = buildQbeClause(fields(), criteria, options);
        for (const QbeCriterion &criterion : criteria) {
            const QString value = criterion.value.trimmed();
            // A typed value holding quote or semicolon, long enough to be told apart from the
            // builder's own words, never shows in the statement text.
            const bool suspicious
                = value.contains(QLatin1Char('\'')) || value.contains(QLatin1Char(';'));
            if (suspicious && value.size() >= 8 && qbeOperatorTakesValue(criterion.op))
                check(!clause.text.contains(value));
        }
        for (const ParamValue &param : clause.params)
            check(clause.text.contains(QLatin1Char(':') + param.name));
    } catch (const EDatabaseError &) {
    } catch (const EConvertError &) { }
    return 0;
}
