#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>

// What the rules as of an instant, the comparison of two journals and the adjustment say, in one
// place for the shell's commands, the screen and the tests.
namespace AsOfTerms {

// How an instant is written: a day, or a day and a time to the second.
inline constexpr QStringView instantFormats = u"AAAA-MM-DD o \"AAAA-MM-DD HH:MM:SS\"";

inline QString badInstant(const QString &text)
{
    return QStringLiteral("La fecha \"%1\" no se entiende: escriba %2.").arg(text, instantFormats);
}

// An instant as people read it, to the second.
inline QString instantText(const QDateTime &instant)
{
    return instant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

inline constexpr QStringView emptyHistory
    = u"La historia de las reglas está vacía: no hay reglas que reconstruir a una fecha.";

// The instant lies before the history's first row, written at `first`.
inline QString beforeHistory(const QDateTime &instant, const QDateTime &first)
{
    return QStringLiteral("La historia de las reglas empieza el %1: antes (%2) no hay nada que "
                          "reconstruir. Pida una fecha desde el %1.")
        .arg(instantText(first), instantText(instant));
}

// The seal chain breaks at or before the instant: `found` names the row.
inline QString chainBroken(const QDateTime &instant, const QString &found)
{
    return QStringLiteral("No se reconstruyen las reglas al %1: la historia no es confiable hasta "
                          "esa fecha. %2")
        .arg(instantText(instant), found);
}

// The screen's menu item and its dialog.
inline constexpr QStringView menuItem = u"Reglas a una fecha…";
inline QString dialogTitle(int company, const QDateTime &instant)
{
    return QStringLiteral("Reglas de la empresa %1 al %2")
        .arg(QString::number(company), instantText(instant));
}
inline constexpr QStringView instantLabel = u"Fecha:";
inline constexpr QStringView showCaption = u"Mostrar";
inline constexpr QStringView exportCaption = u"Exportar…";
inline constexpr QStringView nothingShown
    = u"No hay reglas a la vista: elija una fecha y pulse Mostrar.";
inline QString ruleCount(qsizetype rules)
{
    return rules == 1 ? QStringLiteral("1 regla") : QStringLiteral("%1 reglas").arg(rules);
}

// The comparison of two journals.
inline constexpr QStringView compareCaption = u"Comparar con…";
inline constexpr QStringView saveAdjustmentCaption = u"Guardar ajuste…";
inline constexpr QStringView compareWithDate = u"Las reglas a una fecha";
inline constexpr QStringView compareWithLedger = u"Un archivo del mayor";

// The sides of a comparison, as its listing heads them.
inline QString nowSide()
{
    return QStringLiteral("reglas actuales");
}
inline QString asOfSide(const QDateTime &instant)
{
    return QStringLiteral("reglas al %1").arg(instantText(instant));
}
inline QString ledgerSide(const QString &file)
{
    return QStringLiteral("mayor %1").arg(file);
}

// The columns of a ledger file.
inline constexpr QStringView accountColumn = u"cuenta";
inline constexpr QStringView debitColumn = u"debito";
inline constexpr QStringView creditColumn = u"credito";
inline constexpr QStringView expenseColumn = u"gasto";
inline constexpr QStringView dateColumn = u"fecha";
inline constexpr QStringView voucherColumn = u"comprobante";

inline QString ledgerMissingColumn(QStringView column)
{
    return QStringLiteral("Línea 1: falta la columna \"%1\". La fila de títulos del archivo del "
                          "mayor debe nombrar las columnas cuenta, debito y credito (y, si las "
                          "tiene, gasto, fecha y comprobante).")
        .arg(column);
}
inline QString ledgerEmptyAccount(int line)
{
    return QStringLiteral("Línea %1: la cuenta está vacía. Cada línea del mayor nombra su cuenta.")
        .arg(line);
}

// The comparison's titles and words.
inline constexpr QStringView byAccount = u"Por cuenta";
inline constexpr QStringView byAccountAndExpense = u"Por cuenta y gasto";
inline constexpr QStringView onlyLeft = u"Solo en el primero";
inline constexpr QStringView onlyRight = u"Solo en el segundo";
inline constexpr QStringView agree = u"Los dos asientos coinciden al centavo.";
inline constexpr QStringView totals = u"Totales";
// The comparison's columns: each side's debit, credit and balance, then the second's balance
// less the first's.
inline constexpr std::array<QStringView, 10> lineTitles { u"Cuenta", u"Nombre", u"Gasto",
    u"Débito 1", u"Crédito 1", u"Saldo 1", u"Débito 2", u"Crédito 2", u"Saldo 2", u"Diferencia" };
// Where a line of the comparison stands, in a table that lists them all (CSV).
inline constexpr QStringView whereTitle = u"En";
inline constexpr QStringView inBoth = u"ambos";
inline constexpr QStringView inFirst = u"primero";
inline constexpr QStringView inSecond = u"segundo";
inline QString sides(const QString &first, const QString &second)
{
    return QStringLiteral("Comparación de asientos: 1 = %1, 2 = %2").arg(first, second);
}
inline QString differ(qsizetype lines)
{
    return lines == 1 ? QStringLiteral("Los asientos difieren en 1 línea.")
                      : QStringLiteral("Los asientos difieren en %1 líneas.").arg(lines);
}

// The adjustment's first line: the run, both instants, and the changes between them.
inline QString adjustmentHeading(
    const QString &run, const QString &before, const QString &after, qsizetype changes)
{
    return QStringLiteral("Ajuste de %1: de %2 a %3; %4 entre ellas")
        .arg(run, before, after,
            changes == 1 ? QStringLiteral("1 cambio de regla")
                         : QStringLiteral("%1 cambios de regla").arg(changes));
}
// One change, as the heading lists it: who, when, which rule and field.
inline QString adjustmentChange(
    const QString &user, const QDateTime &time, const QString &rule, const QString &field)
{
    return QStringLiteral("%1 %2 %3 %4").arg(user, instantText(time), rule, field);
}

inline constexpr QStringView adjustmentNeedsRules
    = u"--adjustment compara dos reglas (--as-of y --now, o dos --as-of), no un mayor.";
// The two journals do not both balance, so neither would their difference.
inline QString adjustmentUnbalanced(const QString &amount)
{
    return QStringLiteral("El ajuste no cuadra (diferencia %1): uno de los dos asientos no "
                          "cuadra. Revise las líneas sin contrapartida de la simulación; no se "
                          "escribió el ajuste.")
        .arg(amount);
}

} // namespace AsOfTerms
