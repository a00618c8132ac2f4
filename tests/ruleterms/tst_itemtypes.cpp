/*
 * Holds the table of item types to values written out by hand: letter, tab position, captions,
 * messages and master. The same four rows from addTypeRows() feed most of the tests, and each test
 * fetches just the columns it needs. Types are looked up by letter with ItemTypes::find() and by
 * kind with ItemTypes::of(), and both ways have to lead to the same tab position. The filter text
 * of a type is not only compared as text but also parsed and applied to sample rows through
 * passes().
 */
#include "FilterExpression.h"
#include "ItemType.h"

#include <QTest>

// A QTest column and QFETCH need a type known to the meta-type system. The macro has to stand
// outside any namespace, hence its place above the unnamed one.
Q_DECLARE_METATYPE(ItemKind)
Q_DECLARE_METATYPE(ItemMaster)

namespace {

// Whether a rule whose TIP_CONC holds `stored` passes `filter`, as the main dataset filters it.
bool passes(const QString &filter, const QString &stored)
{
    // The text is parsed first, then its column names are bound to positions, and only then can a
    // row be matched.
    FilterExpression expression = FilterExpression::parse(filter);
    expression.bind([](const QString &name) -> std::optional<FilterColumn> {
        // The filter says tip_conc while the column is TIP_CONC, so case is ignored. Any other
        // name stays unresolved.
        if (name.compare(QLatin1String("tip_conc"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        // Position 0 is the one value in the row below; a second column would need its own
        // position and its own entry there.
        return FilterColumn { 0, FilterColumnType::Text, true };
    });
    const QVariant row[] = { stored };
    return expression.matches(row);
}

// The four types as the screen and the messages know them, one row each in tab order.
void addTypeRows()
{
    // The values of each row must follow the order of these columns. Plain literals go into the
    // QString columns as UTF-8, which keeps accents such as the one in "Provisión".
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("gridTitle");
    // The & marks the letter after it as the tab's shortcut. The four captions use N, A, P and O,
    // so no two tabs share one.
    QTest::addColumn<QString>("tabCaption");
    QTest::addColumn<ItemMaster>("master");
    QTest::addColumn<QString>("missingMessage");
    QTest::addColumn<QString>("ofItem");
    QTest::newRow("payroll concepts are C on the first tab")
        << ItemKind::Concept << 0 << "C"
        << "Nombre Concepto"
        << "Conceptos &Nómina" << ItemMaster::Concepts
        << "Concepto No Existe en Maestro de Conceptos"
        << "del concepto";
    QTest::newRow("parafiscal contributions are A on the second tab")
        << ItemKind::Parafiscal << 1 << "A"
        << "Nombre Parafiscal"
        << "P&arafiscales" << ItemMaster::Beneficiaries
        << "Parafiscal No Existe en Maestro de Beneficiarios"
        << "del parafiscal";
    QTest::newRow("provisions are P on the third tab")
        << ItemKind::Provision << 2 << "P"
        << "Nombre Provisión"
        << "&Provisión" << ItemMaster::Beneficiaries
        << "Provisión No Existe en Maestro de Beneficiarios"
        << "de la provisión";
    QTest::newRow("other items are O on the fourth tab and any code is accepted")
        << ItemKind::Other << 3 << "O"
        << "Nombre Otros"
        << "&Otros" << ItemMaster::Beneficiaries << ""
        << "del otro concepto";
}

} // namespace

// Five of the tests share the rows of addTypeRows(), so a changed column or value there reaches
// all five.
class TestItemTypes : public QObject {
    Q_OBJECT

private slots:
    void thereAreFourTypes();
    void everyTypeIsFoundByItsOwnLetterOnly_data() { addTypeRows(); }
    void everyTypeIsFoundByItsOwnLetterOnly();
    void textsThatAreNoLetterFindNoType_data();
    void textsThatAreNoLetterFindNoType();
    void everyTypeIsReachedByItsKindAtItsTabPosition_data() { addTypeRows(); }
    void everyTypeIsReachedByItsKindAtItsTabPosition();
    void theFilterOfATypeShowsItsRulesAndNoOthers_data() { addTypeRows(); }
    void theFilterOfATypeShowsItsRulesAndNoOthers();
    void onlyBeneficiaryTypesHaveAnIndicator_data() { addTypeRows(); }
    void onlyBeneficiaryTypesHaveAnIndicator();
    void everyTypeSpeaksOfItselfInItsOwnWords_data() { addTypeRows(); }
    void everyTypeSpeaksOfItselfInItsOwnWords();
    void theLetterListNamesEveryLetterOnceInTabOrder();
};

void TestItemTypes::thereAreFourTypes()
{
    // The rows of addTypeRows() are written by hand, so a fifth type would go untested; this count
    // fails first and points to it.
    QCOMPARE(ItemTypes::all.size(), std::size_t(4));
}

void TestItemTypes::everyTypeIsFoundByItsOwnLetterOnly()
{
    QFETCH(ItemKind, kind);
    QFETCH(int, tab);
    QFETCH(QString, letter);
    const ItemType *found = ItemTypes::find(letter);
    // A letter that is not found gives a null pointer, and leaving the test here keeps the lines
    // below from dereferencing it.
    QVERIFY(found);
    QCOMPARE(found->kind, kind);
    QCOMPARE(ItemTypes::indexOf(*found), tab);
    QCOMPARE(found->letterText(), letter);
    // A rule row stores the letter in a one-character column; the lower case is another letter.
    QCOMPARE(ItemTypes::find(letter.toLower()), nullptr);
    // The text must be the letter and nothing more: "C " with a trailing blank is not trimmed into
    // C.
    QCOMPARE(ItemTypes::find(letter + u' '), nullptr);
}

// Near misses: "CA" joins two valid letters, and "Ó" must not be taken for O.
void TestItemTypes::textsThatAreNoLetterFindNoType_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("an empty text") << QString();
    QTest::newRow("a blank") << QStringLiteral(" ");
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
    QFETCH(ItemKind, kind);
    QFETCH(int, tab);
    QFETCH(QString, letter);
    const ItemType &type = ItemTypes::of(kind);
    QCOMPARE(type.kind, kind);
    QCOMPARE(type.letterText(), letter);
    QCOMPARE(ItemTypes::indexOf(type), tab);
    // Compares addresses, not contents: of() has to return the entry of the table itself, at its
    // tab position, and not a copy.
    QCOMPARE(&ItemTypes::all[std::size_t(tab)], &type);
}

void TestItemTypes::theFilterOfATypeShowsItsRulesAndNoOthers()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, letter);
    const QString filter = ItemTypes::of(kind).filterText();
    QCOMPARE(filter, QStringLiteral("tip_conc = '%1'").arg(letter));
    // Each filter is tried on all four letters and on texts that belong to no type. For the type C
    // only the stored "C" may pass.
    for (const char *stored : { "C", "A", "P", "O", "X", "" })
        QCOMPARE(passes(filter, QString::fromLatin1(stored)), letter == QLatin1String(stored));
}

void TestItemTypes::onlyBeneficiaryTypesHaveAnIndicator()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, letter);
    QFETCH(ItemMaster, master);
    const ItemType &type = ItemTypes::of(kind);
    QCOMPARE(type.master, master);
    // A type whose master is the concepts has no indicator; each of the others uses its own
    // letter, so the parafiscals give "A".
    QCOMPARE(type.beneficiaryIndicator(), master == ItemMaster::Concepts ? QString() : letter);
}

void TestItemTypes::everyTypeSpeaksOfItselfInItsOwnWords()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, gridTitle);
    QFETCH(QString, tabCaption);
    QFETCH(QString, missingMessage);
    QFETCH(QString, ofItem);
    const ItemType &type = ItemTypes::of(kind);
    QCOMPARE(type.gridTitle.toString(), gridTitle);
    QCOMPARE(type.tabCaption.toString(), tabCaption);
    QCOMPARE(type.ofItem.toString(), ofItem);
    QCOMPARE(type.missingMessage.toString(), missingMessage);
    // Only the other items are accepted with any code.
    QCOMPARE(type.isCheckedAgainstMaster(), kind != ItemKind::Other);
}

void TestItemTypes::theLetterListNamesEveryLetterOnceInTabOrder()
{
    // The last joining word is "u" and not "o", as Spanish requires before a word that begins with
    // the sound of o.
    QCOMPARE(ItemTypes::letterList(), QStringLiteral("C, A, P u O"));
}

QTEST_GUILESS_MAIN(TestItemTypes)
#include "tst_itemtypes.moc"
