// The client-side filter parser and evaluator on arbitrary text: a parse either succeeds or
// raises EDatabaseError, binding and matching never crash, and nesting stays bounded.

#include "Exceptions.h"
#include "FilterExpression.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        FilterExpression expression = FilterExpression::parse(text);
        // Three columns of each kind the datasets use; other names are unknown fields.
        expression.bind([](const QString &name) -> std::optional<FilterColumn> {
            const QString lower = name.toLower();
            if (lower == QLatin1String("cod_conc"))
                return FilterColumn { 0, FilterColumnType::Number, false };
            if (lower == QLatin1String("tip_conc"))
                return FilterColumn { 1, FilterColumnType::Text, true };
            if (lower == QLatin1String("act_hora"))
                return FilterColumn { 2, FilterColumnType::DateTime, false };
            return std::nullopt;
        });
        const QVariantList rows[] = {
            { 5, QStringLiteral("C"), QDateTime::currentDateTime() },
            { QVariant(), QVariant(), QVariant() },
            { -32768, QStringLiteral("ñ'"), QDateTime() },
        };
        for (const QVariantList &row : rows)
            expression.matches(row);
    } catch (const EDatabaseError &) { }
    return 0;
}
