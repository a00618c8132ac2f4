#pragma once

#include "FindingTerms.h"
#include "TextFunctions.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// What the posting simulation says, in one place for the shell's command, the screen and the
// tests. Amounts arrive here already as text, as a person reads them ("1.234,00"), codes as
// numbers.
namespace SimulationTerms {

// The columns of the amounts file, by the names its header row gives them.
inline constexpr QStringView typeColumn = u"tipo";
inline constexpr QStringView itemColumn = u"concepto";
inline constexpr QStringView expenseColumn = u"gasto";
inline constexpr QStringView amountColumn = u"valor";

inline QString missingColumn(QStringView column)
{
    // The line is fixed at 1 because this refusal is about the header row. The four names are
    // spelled out again in the sentence, so renaming a column constant means changing this text
    // too.
    return QStringLiteral("Línea 1: falta la columna \"%1\". La fila de títulos del archivo de "
                          "importes debe nombrar las columnas tipo, concepto, gasto y valor.")
        .arg(column);
}

inline QString duplicateColumn(QStringView column)
{
    return QStringLiteral("Línea 1: la columna \"%1\" aparece más de una vez. Deje una sola.")
        .arg(column);
}

// `text` is the cell as written, already cut for a message.
inline QString notAnAmount(int line, const QString &text)
{
    // Text from the file may contain a percent sign. Passing both values to one arg() call
    // replaces them in a single pass, so a cell such as "%1" is quoted literally instead of being
    // filled with the line number; chained calls would not ensure that.
    return QStringLiteral("Línea %1: el valor \"%2\" no es un importe. Escriba dígitos, con un "
                          "punto antes de los decimales y sin separadores de miles (por ejemplo "
                          "-1234.50).")
        .arg(QString::number(line), text);
}

// How a file separated by semicolons, or by tabs, writes its amounts: said in each refusal of
// one of them, as the comma-separated file's way is in notAnAmount() above.
inline constexpr QStringView semicolonAmounts
    = u"En un archivo separado por punto y coma la coma separa los decimales, a lo sumo dos, y el "
      u"punto o un espacio agrupan los miles de tres en tres; un punto solo ante tres cifras y "
      u"sin coma no se lee (escriba 1234 o 1.234,00, y no 1.234).";
inline constexpr QStringView tabAmounts
    = u"En un archivo separado por tabuladores un punto o una coma separa los decimales, a lo "
      u"sumo dos, y los miles no se agrupan (escriba 1234,50 o 1234.50, y no 1.234).";

// `rule` is semicolonAmounts or tabAmounts.
inline QString notAnAmount(int line, int column, const QString &text, QStringView rule)
{
    return QStringLiteral("Línea %1, columna %2: el valor \"%3\" no es un importe. %4")
        .arg(QString::number(line), QString::number(column), text, rule);
}

// `mark` is "punto" or "coma"; `rule` as above.
inline QString ambiguousAmount(
    int line, int column, const QString &text, QStringView mark, QStringView rule)
{
    return QStringLiteral("Línea %1, columna %2: el valor \"%3\" es ambiguo: su %4 puede agrupar "
                          "miles o separar decimales, y no se adivina cuál. %5")
        .arg(QString::number(line), QString::number(column), text, mark, rule);
}

inline QString tooManyDecimals(int line, const QString &text)
{
    return QStringLiteral("Línea %1: el valor \"%2\" tiene más de dos decimales. Escriba el "
                          "importe en pesos y centavos, a lo sumo dos decimales.")
        .arg(QString::number(line), text);
}

inline QString amountTooLarge(int line, const QString &text)
{
    // Concerns one amount that is too large by itself; when the amount is acceptable but the
    // accumulated totals are not, totalTooLarge() is the text.
    return QStringLiteral("Línea %1: el valor \"%2\" es demasiado grande para sumarlo. "
                          "Revise el importe.")
        .arg(QString::number(line), text);
}

// `letters` is ItemTypes::letterList().
inline QString unknownType(int line, const QString &text, const QString &letters)
{
    return QStringLiteral("Línea %1: el tipo \"%2\" no es un tipo de concepto. Escriba %3.")
        .arg(QString::number(line), text, letters);
}

// `column` is itemColumn or expenseColumn.
inline QString notACode(int line, QStringView column, const QString &text)
{
    return QStringLiteral("Línea %1: el %2 \"%3\" no es un código. Escriba un número entero "
                          "entre -32768 y 32767.")
        .arg(QString::number(line), column, text);
}

// `amount` the amount of the line whose entry would leave the totals' range.
inline QString totalTooLarge(int line, const QString &amount)
{
    // The line named is where the sum overflowed, not necessarily a wrong one, hence the advice to
    // split the payroll rather than to correct the amount.
    return QStringLiteral("Línea %1: con el importe %2 los totales superan el mayor importe que "
                          "se puede sumar. Simule la nómina en partes.")
        .arg(QString::number(line), amount);
}

inline constexpr QStringView cancelled
    = u"Simulación cancelada: no se muestra ningún resultado. Simule de nuevo para verlo.";

// The findings. `ofItem` is the item type's phrase ("del concepto").
inline QString noRule(QStringView ofItem, int item, int expense, const QString &amount)
{
    return QStringLiteral("No hay regla %1 %2 para el gasto %3: el importe %4 no se contabiliza.")
        .arg(ofItem, QString::number(item), QString::number(expense), amount);
}

inline QString oneSided(
    QStringView ofItem, int item, int ruleExpense, const QString &account, const QString &amount)
{
    // The arguments are passed in the order of the placeholders, not of the parameters: `amount`
    // fills %4 and `account` %5. Both are text, so swapping them would compile and print the
    // amount as the account.
    return QStringLiteral("La regla %1 %2 con el gasto %3 no tiene cuenta contrapartida: el "
                          "importe %4 va solo a la cuenta %5 y el asiento queda descuadrado. "
                          "Asigne la cuenta contrapartida.")
        .arg(ofItem, QString::number(item), QString::number(ruleExpense), amount, account);
}

// `ruleExpenses` the expense codes of the rules that answer, in order.
inline QString ambiguous(QStringView ofItem, int item, int expense, const QList<int> &ruleExpenses,
    const QString &amount)
{
    // The codes are joined in the order received, without sorting or removing repeats: 10 and 20
    // become "10, 20" inside the parentheses. An empty list would leave "(las de los gastos )", so
    // the caller passes the rules that clash.
    QStringList expenses;
    for (int code : ruleExpenses)
        expenses << QString::number(code);
    // %3 is the expense of the simulated line and %4 the expenses of the rules that answer it;
    // they are kept apart because the two can differ.
    return QStringLiteral("Varias reglas %1 %2 responden al gasto %3 (las de los gastos %4): el "
                          "importe %5 no se contabiliza. Deje solo la regla del gasto general o "
                          "solo las de los particulares.")
        .arg(ofItem, QString::number(item), QString::number(expense),
            expenses.join(QStringLiteral(", ")), amount);
}

// The titles of the results' tables.
inline constexpr std::array<QStringView, 7> journalTitles { u"Línea", u"Tipo", u"Concepto",
    u"Gasto", u"Cuenta", u"Débito", u"Crédito" };
// What a person reads beside the journal's account: its name in the chart.
inline constexpr QStringView accountNameTitle = u"Nombre";
// The size is part of the type: a sixth title does not compile until the 5 is raised, but removing
// one without lowering it leaves an empty title at the end. Whoever fills the table has to supply
// its cells in this order.
inline constexpr std::array<QStringView, 5> accountTitles { u"Cuenta", u"Nombre", u"Débito",
    u"Crédito", u"Saldo" };
inline constexpr std::array<QStringView, 5> expenseTitles { u"Gasto", u"Nombre", u"Débito",
    u"Crédito", u"Saldo" };
inline constexpr std::array<QStringView, 7> findingTitles { u"Código", u"Línea", u"Tipo",
    u"Concepto", u"Gasto", u"Importe", u"Mensaje" };

// The headings of the printed results.
inline constexpr QStringView journalHeading = u"Asiento";
inline constexpr QStringView accountsHeading = u"Totales por cuenta";
inline constexpr QStringView expensesHeading = u"Totales por gasto";
inline constexpr QStringView balanceHeading = u"Cuadre";
inline constexpr QStringView findingsHeading = u"Hallazgos";
inline constexpr QStringView totalDebit = u"Total débito";
inline constexpr QStringView totalCredit = u"Total crédito";
inline constexpr QStringView difference = u"Diferencia";
inline constexpr QStringView balanced = u"El asiento cuadra.";
inline constexpr QStringView unbalanced = u"El asiento no cuadra.";
// Claims that every line was posted, so it fits only an empty list of findings.
inline constexpr QStringView noFindings = u"Ninguno: todas las líneas se contabilizan.";

// A listing that shows only the first findings says how many it shows, then counts the others
// per finding code (FindingTerms' simulation codes).
inline QString firstFindingsShown(int shown)
{
    return QStringLiteral("Se muestran los primeros %1 hallazgos; los demás se cuentan:")
        .arg(spanishNumber(shown));
}
inline QString moreFindings(int count, QStringView code)
{
    const bool one = count == 1;
    QString kind = QStringLiteral("sin regla");
    if (code == FindingTerms::oneSidedCode)
        kind = QStringLiteral("sin contrapartida");
    else if (code == FindingTerms::ambiguousCode)
        kind = one ? QStringLiteral("ambigua") : QStringLiteral("ambiguas");
    return QStringLiteral("… y %1 %2 más %3")
        .arg(spanishNumber(count), one ? QStringLiteral("línea") : QStringLiteral("líneas"), kind);
}

inline QString summary(int lines, int posted, int findings)
{
    // The three counts are printed as given; nothing here makes posted lines and findings add up
    // to the lines read.
    return QStringLiteral("Líneas: %1, contabilizadas: %2, hallazgos: %3")
        .arg(QString::number(lines), QString::number(posted), QString::number(findings));
}

} // namespace SimulationTerms
