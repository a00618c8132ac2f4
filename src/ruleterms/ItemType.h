#pragma once

#include "RuleMessages.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// The four kinds of payroll item a rule imputes, each with everything the system says and asks
// about it. Every place that needs a letter or one of these texts takes it from here.
enum class ItemKind { Concept, Parafiscal, Provision, Other };

// Where an item's code must exist and where its name comes from: a payroll concept, or a
// beneficiary whose indicator is the item type's letter.
enum class ItemMaster { Concepts, Beneficiaries };

struct ItemType {
    ItemKind kind;
    char16_t letter; // TIP_CONC of the rule
    QStringView gridTitle; // the title of the grid's item-name column on this type's tab
    QStringView tabCaption; // with its accelerator
    ItemMaster master;
    QStringView missingMessage; // empty: any item code is accepted
    QStringView ofItem; // "del concepto", as a message names such an item

    QString letterText() const { return QString(QChar(letter)); }
    // The main dataset's filter that shows the rules of this type only.
    QString filterText() const { return QStringLiteral("tip_conc = '%1'").arg(QChar(letter)); }
    // IND_PROV of the beneficiaries that stand for such items; empty for concepts.
    QString beneficiaryIndicator() const
    {
        return master == ItemMaster::Beneficiaries ? letterText() : QString();
    }
    bool isCheckedAgainstMaster() const { return !missingMessage.isEmpty(); }
};

namespace ItemTypes {

// In the order of the screen's tabs.
inline constexpr std::array<ItemType, 4> all { {
    { ItemKind::Concept, u'C', u"Nombre Concepto", u"Conceptos &Nómina", ItemMaster::Concepts,
        RuleMessages::conceptMissing, u"del concepto" },
    { ItemKind::Parafiscal, u'A', u"Nombre Parafiscal", u"P&arafiscales", ItemMaster::Beneficiaries,
        RuleMessages::parafiscalMissing, u"del parafiscal" },
    { ItemKind::Provision, u'P', u"Nombre Provisión", u"&Provisión", ItemMaster::Beneficiaries,
        RuleMessages::provisionMissing, u"de la provisión" },
    { ItemKind::Other, u'O', u"Nombre Otros", u"&Otros", ItemMaster::Beneficiaries, {},
        u"del otro concepto" },
} };

inline const ItemType &of(ItemKind kind)
{
    return all[static_cast<std::size_t>(kind)];
}

// The type whose letter is `letter`, exactly (one character, upper case); null for any other text.
inline const ItemType *find(QStringView letter)
{
    if (letter.size() != 1)
        return nullptr;
    for (const ItemType &type : all)
        if (letter.front() == QChar(type.letter))
            return &type;
    return nullptr;
}

// Position of `type` in all (the tab's page index).
inline int indexOf(const ItemType &type)
{
    return static_cast<int>(&type - all.data());
}

// "C, A, P u O", for messages that name the accepted letters.
inline QString letterList()
{
    QStringList letters;
    for (const ItemType &type : all)
        letters << type.letterText();
    const QString last = letters.takeLast();
    return letters.join(QStringLiteral(", ")) + QStringLiteral(" u ") + last;
}

} // namespace ItemTypes
