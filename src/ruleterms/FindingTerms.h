#pragma once

#include "TextFunctions.h"

#include <QString>
#include <QStringView>

#include <array>

// What the check of a whole rule set says about what it finds, in one place for the shell's
// command, the screen and the tests.

// How bad a finding is: an error stops the posting of the payroll, a warning posts to where it
// probably should not, a coverage finding is a payroll item that posts nowhere.
enum class Severity { Error, Warning, Coverage };

namespace FindingTerms {

// The severity as machines read it ("error", "warning", "coverage") and as people read it.
inline QString severityKey(Severity severity)
{
    static constexpr std::array<QStringView, 3> keys { u"error", u"warning", u"coverage" };
    return keys[static_cast<std::size_t>(severity)].toString();
}
inline QString severityLabel(Severity severity)
{
    static constexpr std::array<QStringView, 3> labels { u"Error", u"Aviso", u"Cobertura" };
    return labels[static_cast<std::size_t>(severity)].toString();
}

// The stable codes of the findings: what a script or a filter keys on.
inline constexpr QStringView masterCode = u"maestro";
inline constexpr QStringView noCounterAccountCode = u"contrapartida-vacia";
inline constexpr QStringView generalBesideOthersCode = u"general-y-otros";
inline constexpr QStringView groupAccountCode = u"cuenta-de-grupo";
inline constexpr QStringView sameAccountCode = u"misma-cuenta";
inline constexpr QStringView noRuleCode = u"sin-regla";
inline constexpr QStringView expenseWithoutRuleCode = u"gasto-sin-regla";
// The posting simulation's, beside noRuleCode: an amount line posted on one side only, and one
// that several stored rules answer.
inline constexpr QStringView oneSidedCode = u"sin-contrapartida";
inline constexpr QStringView ambiguousCode = u"ambigua";

// What a code says, as people read it beside the code; the code itself for one it does not know.
inline QString codeLabel(QStringView code)
{
    struct Label {
        QStringView code;
        QStringView label;
    };
    static constexpr Label labels[] = {
        { masterCode, u"Código sin maestro" },
        { noCounterAccountCode, u"Sin contrapartida" },
        { generalBesideOthersCode, u"Gasto general junto a otros" },
        { groupAccountCode, u"Cuenta de grupo" },
        { sameAccountCode, u"Misma cuenta en ambos lados" },
        { noRuleCode, u"Sin regla" },
        { expenseWithoutRuleCode, u"Gasto particular sin regla" },
        { oneSidedCode, u"Asiento de un solo lado" },
        { ambiguousCode, u"Varias reglas responden" },
    };
    for (const Label &known : labels)
        if (code == known.code)
            return known.label.toString();
    return code.toString();
}

// The code with its label, as the screen shows it: "Sin contrapartida (contrapartida-vacia)".
inline QString codeWithLabel(QStringView code)
{
    const QString label = codeLabel(code);
    return label == code ? label : QStringLiteral("%1 (%2)").arg(label, code);
}

// A missing code of a stored rule is told with the screen's refusal of it (RuleMessages).

inline constexpr QStringView noCounterAccount
    = u"La regla no tiene cuenta contrapartida: el asiento quedaría descuadrado. "
      u"Asigne la cuenta contrapartida.";

// `ofItem` is the item type's phrase ("del concepto").
inline QString generalBesideOthers(QStringView ofItem)
{
    return QStringLiteral("Gasto general junto a otras reglas %1: un gasto general excluye "
                          "cualquier otro gasto. Deje solo el gasto general o solo los "
                          "particulares.")
        .arg(ofItem);
}

// `account` is a group account of the chart; `counterAccount` says it stands as the rule's
// counter-account.
inline QString groupAccount(const QString &account, bool counterAccount = false)
{
    return QStringLiteral("La cuenta %1 %2 es una cuenta de grupo: los asientos van a la cuenta "
                          "más detallada. Elija una de sus subcuentas.")
        .arg(counterAccount ? u"contrapartida" : u"contable", account);
}

inline QString sameAccount(const QString &account)
{
    return QStringLiteral("La cuenta contable y la cuenta contrapartida son la misma (%1): el "
                          "asiento se anularía a sí mismo.")
        .arg(account);
}

// `ofItem` as above.
inline QString noRule(QStringView ofItem)
{
    return QStringLiteral("No hay ninguna regla %1: sus valores no se contabilizarán.").arg(ofItem);
}

// `ofItem` as above; `expense` the code of the particular expense.
inline QString expenseWithoutRule(QStringView ofItem, const QString &expense)
{
    return QStringLiteral("No hay regla %1 para el gasto particular %2: las líneas de nómina de "
                          "ese centro de costo no se contabilizarán.")
        .arg(ofItem, expense);
}

// An item's particular expenses without rule told at once, where naming each would pass the
// check's limit: `ofItem` as above, `expenses` how many they are.
inline QString expensesWithoutRule(QStringView ofItem, qint64 expenses)
{
    return QStringLiteral("No hay regla %1 para %2: las líneas de nómina de %3 no se "
                          "contabilizarán.")
        .arg(ofItem, spanishCount(expenses, u"gasto particular", u"gastos particulares"),
            expenses == 1 ? QStringLiteral("ese centro de costo")
                          : QStringLiteral("esos centros de costo"));
}

// The titles of a finding's columns, in the order the listings show them.
inline constexpr std::array<QStringView, 10> columnTitles { u"Gravedad", u"Código", u"Tipo",
    u"Concepto", u"Nombre", u"Gasto", u"Nombre del Gasto", u"Cuenta Contable",
    u"Cuenta Contrapartida", u"Mensaje" };

// The summary under a listing of findings.
inline QString summary(int errors, int warnings, int coverage)
{
    return QStringLiteral("Errores: %1, avisos: %2, cobertura: %3")
        .arg(QString::number(errors), QString::number(warnings), QString::number(coverage));
}

// The screen's review of the rule set.
inline constexpr QStringView reviewTitle = u"Revisión de reglas";
inline constexpr QStringView everySeverity = u"Todas las gravedades";
inline constexpr QStringView everyItemType = u"Todos los tipos";
inline constexpr QStringView reviewCancelled
    = u"Revisión cancelada: no se muestra ningún hallazgo. Pulse \"Revisar de nuevo\".";

// Under the grid: what a double click on a finding does.
inline constexpr QStringView reviewHint
    = u"Doble clic en un hallazgo para ir a su regla en la pantalla.";

inline QString reviewProgress(int company)
{
    return QStringLiteral("Revisando las reglas de la empresa %1…").arg(QString::number(company));
}

// The counts under the grid: how many of the findings the filters let through, then the summary
// of all of them.
inline QString reviewCounts(int shown, int total, const QString &summary)
{
    return QStringLiteral("%1 %2 de %3. %4")
        .arg(shown == 1 ? QStringLiteral("Se muestra") : QStringLiteral("Se muestran"),
            QString::number(shown), spanishCount(total, u"hallazgo", u"hallazgos"), summary);
}

} // namespace FindingTerms
