#pragma once

#include <QString>

// The statements the checks before posting send to the general-purpose dataset, with their
// parameters P_COD_EMPR, P_COD_CONC (and P_COD_GAST, P_TIP_CONC, or the edited rule's former
// key), all bound, never spliced.
// The item-type letter is the one value written into the text itself, so only C, A, P and O
// are ever accepted for it.
namespace RuleStatements {

bool isItemTypeLetter(const QString &letter);

// Every rule of the company for the item and `letter`, whatever its expense. Raises Exception
// for a letter outside C, A, P, O.
QString generalExpense(const QString &letter);
// The rules of the company for the item and `letter` whose expense is general. Raises as above.
QString particularExpense(const QString &letter);
// The rule with the same four key values.
QString duplicate();

// The two expense statements without the rule an edit moves, the one whose key was
// P_OLD_EMPR, P_OLD_CONC, P_OLD_GAST and P_OLD_TIP_CONC before the edit. Raise as above.
QString generalExpenseBesidesEdited(const QString &letter);
QString particularExpenseBesidesEdited(const QString &letter);

} // namespace RuleStatements
