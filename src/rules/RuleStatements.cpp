/*
 * Builds the SQL text for the expense and duplicate checks. The two expense statements end in the
 * item-type letter, written in by withLetter after its check; their variants for an edit then
 * append one more condition, which works because the WHERE clause comes last.
 */
#include "RuleStatements.h"

#include "Exceptions.h"
#include "ItemType.h"
#include "RuleMessages.h"

namespace {

// The statement must end with an open quote, which this closes: TIP_CONC = ' and C give TIP_CONC =
// 'C'. The letter is tested first because it becomes part of the SQL.
QString withLetter(const char *statement, const QString &letter)
{
    if (!RuleStatements::isItemTypeLetter(letter))
        throw Exception(RuleMessages::unknownLetter(letter, ItemTypes::letterList()));
    return QLatin1String(statement) + letter + u'\'';
}

// `statement` without the rule an edit moves; `alias` qualifies the rule table's columns.
QString besidesEdited(const QString &statement, QLatin1StringView alias)
{
    // NOT covers the whole key, so a rule differing in one value still counts: with old key (1,
    // 10, 5, C), rule (1, 10, 6, C) stays in the result.
    return statement
        + QStringLiteral("   AND NOT (%1COD_EMPR = :P_OLD_EMPR AND %1COD_CONC = :P_OLD_CONC AND "
                         "%1COD_GAST = :P_OLD_GAST AND %1TIP_CONC = :P_OLD_TIP_CONC)")
              .arg(alias);
}

} // namespace

namespace RuleStatements {

bool isItemTypeLetter(const QString &letter)
{
    return ItemTypes::find(letter) != nullptr;
}

QString generalExpense(const QString &letter)
{
    return withLetter(" SELECT *   FROM NM_ICIMP  WHERE COD_EMPR = :P_COD_EMPR    AND COD_CONC = "
                      ":P_COD_CONC   AND TIP_CONC = '",
        letter);
}

QString particularExpense(const QString &letter)
{
    return withLetter(" SELECT A.COD_EMPR    FROM NM_ICIMP A, NM_GACON B   WHERE A.COD_EMPR = "
                      "B.COD_EMPR     AND A.COD_GAST = "
                      "B.COD_GAST     AND B.TIP_GAST = 'G'    AND A.COD_EMPR = :P_COD_EMPR     AND "
                      "A.COD_CONC = :P_COD_CONC     "
                      "AND A.TIP_CONC = '",
        letter);
}

QString duplicate()
{
    return QStringLiteral(" SELECT *   FROM NM_ICIMP  WHERE COD_EMPR = :P_COD_EMPR    AND COD_CONC "
                          "= :P_COD_CONC   AND "
                          "COD_GAST = :P_COD_GAST   AND TIP_CONC = :P_TIP_CONC");
}

QString generalExpenseBesidesEdited(const QString &letter)
{
    return besidesEdited(generalExpense(letter), {});
}

QString particularExpenseBesidesEdited(const QString &letter)
{
    // COD_EMPR and COD_GAST exist in both joined tables, so the added condition must name A's
    // columns.
    return besidesEdited(particularExpense(letter), QLatin1StringView("A."));
}

} // namespace RuleStatements
