/*
 * Checks the table of item types from three sides: finding a type by its letter, the row filter
 * that a type produces, and the texts it carries. Most expected values are worked out from
 * ItemTypes::all itself, so a type added to the table is tested without new data rows. The filters
 * are not compared as strings: they are parsed and run against a row of one column, so only their
 * effect counts.
 */
#include "FilterExpression.h"
#include "ItemType.h"
#include "RuleMessages.h"

#include <QSet>
#include <QTest>

namespace {

// Whether a rule whose TIP_CONC holds `stored` passes `filter`, as the main dataset filters it.
bool passes(const QString &filter, const QString &stored)
{
    FilterExpression expression = FilterExpression::parse(filter);
    // tip_conc, in any mix of case, is the one name that resolves, and it resolves to position 0,
    // the only element of the row built below. A filter naming another column gets no column at
    // all.
    expression.bind([](const QString &name) -> std::optional<FilterColumn> {
        if (name.compare(QLatin1String("tip_conc"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return FilterColumn { 0, FilterColumnType::Text, true };
    });
    const QVariant row[] = { stored };
    return expression.matches(row);
}

} // namespace

class TestItemTypes : public QObject {
    Q_OBJECT

private slots:
    void everyTypeIsFoundByItsOwnLetterOnly_data();
    void everyTypeIsFoundByItsOwnLetterOnly();
    void textsThatAreNoLetterFindNoType_data();
    void textsThatAreNoLetterFindNoType();
    void everyTypeIsReachedByItsKindAtItsTabPosition();
    void theFilterOfATypeShowsItsRulesAndNoOthers_data();
    void theFilterOfATypeShowsItsRulesAndNoOthers();
    void onlyBeneficiaryTypesHaveAnIndicator();
    void everyTypeSpeaksOfItselfInItsOwnWords();
    void theLetterListNamesEveryLetterOnceInTabOrder();
};

void TestItemTypes::everyTypeIsFoundByItsOwnLetterOnly_data()
{
    QTest::addColumn<int>("index");
    // The data row carries the position and not the type, since an int can travel in a test column
    // as it is.
    for (const ItemType &type : ItemTypes::all)
        QTest::addRow("letter %s", qPrintable(type.letterText())) << ItemTypes::indexOf(type);
}

void TestItemTypes::everyTypeIsFoundByItsOwnLetterOnly()
{
    QFETCH(int, index);
    const ItemType &type = ItemTypes::all[index];
    const ItemType *found = ItemTypes::find(type.letterText());
    QVERIFY(found);
    QCOMPARE(ItemTypes::indexOf(*found), index);
    // A rule row stores the letter in a one-character column; the lower case is another letter.
    QCOMPARE(ItemTypes::find(type.letterText().toLower()), nullptr);
    // The text is not trimmed before the lookup: a letter followed by a blank is two characters
    // and finds nothing.
    QCOMPARE(ItemTypes::find(type.letterText() + u' '), nullptr);
}

void TestItemTypes::textsThatAreNoLetterFindNoType_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("an empty text") << QString();
    QTest::newRow("a blank") << QStringLiteral(" ");
    // A lookup that read just the first character would wrongly find a type here.
    QTest::newRow("the letters of two types") << QStringLiteral("CA");
    QTest::newRow("an expense type letter") << QStringLiteral("G");
    QTest::newRow("a digit") << QStringLiteral("1");
    QTest::newRow("a letter with an accent") << QStringLiteral("Ó");
}

void TestItemTypes::textsThatAreNoLetterFindNoType()
{
    QFETCH(QString, text);
    QCOMPARE(ItemTypes::find(text), nullptr);
}

void TestItemTypes::everyTypeIsReachedByItsKindAtItsTabPosition()
{
    // Equal letters collapse in the set, so a size below that of the table means two types share a
    // letter.
    QSet<QChar> letters;
    for (const ItemType &type : ItemTypes::all) {
        // The addresses are compared: of() has to return the entry of the table itself, not a
        // copy. The next check ties the enum values to the table order, so moving an entry in one
        // without the other fails.
        QCOMPARE(&ItemTypes::of(type.kind), &type);
        QCOMPARE(ItemTypes::indexOf(type), static_cast<int>(type.kind));
        letters.insert(QChar(type.letter));
    }
    QCOMPARE(letters.size(), qsizetype(ItemTypes::all.size()));
}

void TestItemTypes::theFilterOfATypeShowsItsRulesAndNoOthers_data()
{
    QTest::addColumn<int>("index");
    for (const ItemType &type : ItemTypes::all)
        QTest::addRow("the %s tab", qPrintable(type.letterText())) << ItemTypes::indexOf(type);
}

void TestItemTypes::theFilterOfATypeShowsItsRulesAndNoOthers()
{
    QFETCH(int, index);
    const QString filter = ItemTypes::all[index].filterText();
    // Each filter meets the letter of every type, and only the letter at its own index may pass.
    for (const ItemType &other : ItemTypes::all)
        QCOMPARE(passes(filter, other.letterText()), ItemTypes::indexOf(other) == index);
    // A letter that belongs to no type, and a rule with no letter, pass no type's filter.
    QCOMPARE(passes(filter, QStringLiteral("X")), false);
    QCOMPARE(passes(filter, QString()), false);
}

void TestItemTypes::onlyBeneficiaryTypesHaveAnIndicator()
{
    for (const ItemType &type : ItemTypes::all) {
        // The indicator follows the master, not the kind: empty for Concepts, the type's own
        // letter for any other master.
        if (type.master == ItemMaster::Concepts)
            QCOMPARE(type.beneficiaryIndicator(), QString());
        else
            QCOMPARE(type.beneficiaryIndicator(), type.letterText());
    }
}

void TestItemTypes::everyTypeSpeaksOfItselfInItsOwnWords()
{
    QSet<QString> titles;
    QSet<QString> captions;
    QSet<QString> phrases;
    QSet<QString> messages;
    // Counts the types that have a missing message to show. The set of messages must reach this
    // size, which proves them distinct without asking anything of a type that is not checked.
    int checked = 0;
    for (const ItemType &type : ItemTypes::all) {
        titles.insert(type.gridTitle.toString());
        captions.insert(type.tabCaption.toString());
        phrases.insert(type.ofItem.toString());
        // Every tab is reached by its own key.
        QCOMPARE(type.tabCaption.count(u'&'), qsizetype(1));
        if (type.isCheckedAgainstMaster()) {
            ++checked;
            messages.insert(type.missingMessage.toString());
        }
    }
    const qsizetype types = qsizetype(ItemTypes::all.size());
    QCOMPARE(titles.size(), types);
    QCOMPARE(captions.size(), types);
    QCOMPARE(phrases.size(), types);
    QCOMPARE(messages.size(), qsizetype(checked));
    // The other items are accepted with any code.
    QCOMPARE(ItemTypes::of(ItemKind::Other).isCheckedAgainstMaster(), false);
    // Together with the line above, this makes Other the single exception.
    QCOMPARE(checked, int(types) - 1);
}

void TestItemTypes::theLetterListNamesEveryLetterOnceInTabOrder()
{
    const QString list = ItemTypes::letterList();
    // The search for each letter starts after the one before it. With types P and Q in that order,
    // the list "Q u P" finds P at 4 and then looks for Q from 5, which gives -1 and fails.
    qsizetype from = 0;
    for (const ItemType &type : ItemTypes::all) {
        const qsizetype at = list.indexOf(QChar(type.letter), from);
        QVERIFY2(at >= 0, qPrintable(list));
        QCOMPARE(list.count(QChar(type.letter)), qsizetype(1));
        from = at + 1;
    }
    // The last letter is joined by " u ". Counting is case-sensitive, so this small u is never
    // taken for a type's letter.
    QVERIFY2(list.endsWith(QStringLiteral(" u ") + ItemTypes::all.back().letterText()),
        qPrintable(list));
}

QTEST_GUILESS_MAIN(TestItemTypes)
#include "tst_itemtypes.moc"
