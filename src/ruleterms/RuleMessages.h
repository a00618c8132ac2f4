#pragma once

#include "TextFunctions.h"

#include <QString>
#include <QStringView>

// What the user reads when a rule is refused, in one place for the screen's checks, the server's
// insert guard and the tests. A line break inside a message is one carriage return.
namespace RuleMessages {

// A code of the rule missing from its master.
inline constexpr QStringView expenseMissing = u"Gasto No Existe en Maestro de Gastos";
inline constexpr QStringView accountMissing
    = u"Cuenta Contable No Existe en Maestro de Cuentas Contables";
inline constexpr QStringView counterAccountMissing
    = u"Cuenta Contrapartida No Existe en Maestro de Cuentas Contables";
inline constexpr QStringView conceptMissing = u"Concepto No Existe en Maestro de Conceptos";
inline constexpr QStringView parafiscalMissing
    = u"Parafiscal No Existe en Maestro de Beneficiarios";
inline constexpr QStringView provisionMissing = u"Provisión No Existe en Maestro de Beneficiarios";

// A general expense excludes every other expense of the same item; the server's insert guard
// refuses with the same two texts.
inline constexpr QStringView generalExpenseTaken
    = u"No puede ingresar un gasto general.\rYa existen otro gastos relacionados al mismo concepto.";
inline constexpr QStringView particularExpenseTaken = u"No puede ingresar un gasto particular.\rYa "
                                                      u"existe un gasto general relacionado al "
                                                      u"mismo concepto.";
// The server's guard on the expenses' master: a new kind that leaves a stored rule with a
// general expense beside other rules of its item.
inline constexpr QStringView expenseKindBreaksRules
    = u"No puede cambiar el tipo del gasto.\rUna regla de imputación con este gasto quedaría con "
      u"un gasto general junto a otras reglas.";
// An edit that turns a rule into a copy of another one.
inline constexpr QStringView duplicateRule
    = u"No puede ingresar un gasto particular.\rYa existe este registro!.";

// The server's answer when a write reaches a key another rule holds: `ofItem` is the item
// type's phrase ("del concepto"), the other arguments the codes, each with its name when the
// master has one; `counterAccount` comes from counterAccountPhrase().
// A command run on a company that the companies' master does not hold.
inline QString companyMissing(int company)
{
    return QStringLiteral("La empresa %1 no existe en el maestro de empresas.").arg(company);
}

inline QString repeatedRule(const QString &ofItem, const QString &item, const QString &expense,
    const QString &account, const QString &counterAccount)
{
    return QStringLiteral("Ya existe una regla %1 %2 con el gasto %3: cuenta contable %4, %5. "
                          "Cambie el código o el gasto, o corrija la regla que ya existe.")
        .arg(ofItem, item, expense, account, counterAccount);
}

// The counter-account part of repeatedRule(); an empty `named` says the rule has none.
inline QString counterAccountPhrase(const QString &named)
{
    return named.isEmpty() ? QStringLiteral("sin cuenta contrapartida")
                           : QStringLiteral("cuenta contrapartida ") + named;
}

// The login's user code cannot be stamped on the rule: `code` is longer than the audit field
// `fieldLabel` of `fieldSize` characters.
inline QString userCodeTooLong(const QString &code, const QString &fieldLabel, int fieldSize)
{
    return QStringLiteral(
        "El código de usuario '%1' tiene %2 caracteres y el campo '%3' admite como máximo %4: "
        "no se puede registrar quién hace el cambio.")
        .arg(cutForMessage(code), QString::number(code.size()), fieldLabel,
            QString::number(fieldSize));
}

// As above, `code` holds `character` (a whole one: a character pair of UTF-16 is one), which
// 8-bit text cannot carry.
inline QString userCodeNotWindows1252(
    const QString &code, QStringView character, const QString &fieldLabel)
{
    return QStringLiteral(
        "El código de usuario '%1' contiene el carácter '%2', que el campo '%3' no admite "
        "(solo caracteres de Windows-1252): no se puede registrar quién hace el cambio.")
        .arg(code, character, fieldLabel);
}

// The checks that ask the server have nowhere to send their statements.
inline constexpr QStringView noGeneralDataSet = u"No se puede verificar la regla: no hay conjunto "
                                                u"de datos general para consultar el servidor.";

// `letter` is no item type; `letters` lists the item types' letters ("C, A, P u O").
inline QString unknownLetter(const QString &letter, const QString &letters)
{
    return QStringLiteral("Tipo de contabilización '%1' no válido: debe ser %2. "
                          "Elija la pestaña del tipo de concepto y vuelva a grabar.")
        .arg(letter, letters);
}

} // namespace RuleMessages
