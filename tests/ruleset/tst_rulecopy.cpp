// A copy between companies is the source's rules, translated by a map of codes, imported into the
// target: refused where the target lacks a code, written all or nothing, on both engines.

#include "ImportTerms.h"
#include "RuleCopy.h"
#include "RuleMessages.h"
#include "RuleSetFixture.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QTest>

using namespace VardelTest;
using RuleSetTest::ruleInsert;
using RuleSetTest::run;
using RuleSetTest::seedCleanSet;

namespace {

// The request's clock returns this one instant, so a run never takes its time from the machine.
const QDateTime copyTime(QDate(2025, 7, 1), QTime(16, 5));

// Company 2 with the masters of company 1, but its accounts under other codes when
// `otherAccounts`; its one concept of its own stays.
void seedTarget(Database &database, bool otherAccounts)
{
    // With `otherAccounts` each code gains a digit, 510506 becoming 5105060 and 250505 becoming
    // 2505050, so the codes the source's rules use are not among the accounts inserted here and
    // must be mapped.
    const QString account = otherAccounts ? QStringLiteral("5105060") : QStringLiteral("510506");
    const QString payable = otherAccounts ? QStringLiteral("2505050") : QStringLiteral("250505");
    // Only masters go in, no rules, so a rule later read from company 2 was either copied or
    // inserted by the test itself. The account names differ from the source's in case and blanks
    // alone: 'Sueldos ' for SUELDOS, and two blanks inside SALARIOS  POR PAGAR. Warnings about
    // names and suggestions by name both depend on that.
    for (const QString &statement : {
             QStringLiteral("INSERT INTO NM_CONCE VALUES (2, 1, 'SUELDO BÁSICO', 'D')"),
             QStringLiteral("INSERT INTO NM_CONCE VALUES (2, 2, 'HORAS EXTRA', 'D')"),
             QStringLiteral("INSERT INTO NM_BEPRO VALUES (2, 7, 'SENA', 'A', 800)"),
             QStringLiteral("INSERT INTO NM_BEPRO VALUES (2, 8, 'CESANTÍAS', 'P', 801)"),
             QStringLiteral("INSERT INTO NM_GACON VALUES (2, 1, 'ADMINISTRACIÓN', 'G')"),
             QStringLiteral("INSERT INTO NM_GACON VALUES (2, 20, 'PRODUCCIÓN', 'P')"),
             QStringLiteral("INSERT INTO NM_CTACO VALUES (2, '%1', 'Sueldos ')").arg(account),
             QStringLiteral("INSERT INTO NM_CTACO VALUES (2, '%1', 'SALARIOS  POR PAGAR')")
                 .arg(payable),
         })
        run(database, statement);
}

// The part every copy shares: from company 1 to company 2, signed COPIA, which is the user the
// copied rows are expected to show. Types, map and replacement are left alone, and each test sets
// those it needs before the check.
CopyRequest request()
{
    CopyRequest copy;
    copy.source = 1;
    copy.target = { 2, QStringLiteral("COPIA"), [] { return copyTime; }, {} };
    return copy;
}

// Reads the stored rules back as text, one line for each, such as C|2|10|510506|250505|COPIA|A.
// The sort by type, concept and expense fixes the order on both engines, so a whole list can be
// compared at once, with the rules of type A ahead of those of type C.
QStringList rulesOf(Database &database, int company)
{
    SqlProvider provider(database, QStringLiteral("DtsPGeneral"), {}, {});
    const DataPacket packet = provider.execute(
        QStringLiteral(
            "SELECT TIP_CONC, COD_CONC, COD_GAST, COD_CUEN, COD_CTRP, ACT_USUA, ACT_ESTA "
            "FROM NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR ORDER BY TIP_CONC, COD_CONC, "
            "COD_GAST"),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } });
    QStringList rules;
    for (qsizetype r = 0; r < packet.rowCount(); ++r) {
        QStringList fields;
        // A null turns into a dash, so it cannot pass for an empty text, and trimming keeps a
        // column's outer blanks out of the comparison.
        for (const QVariant &value : packet.row(r))
            fields << (value.isNull() ? QStringLiteral("-") : value.toString().trimmed());
        rules << fields.join(u'|');
    }
    return rules;
}

// Keeps the refused lines only, in the preview's order, each as type, item, expense and message.
// An empty list therefore means that nothing was refused, not that the preview has lines; the
// tests count the new lines as well for that reason.
QStringList refusals(const ImportPreview &preview)
{
    QStringList lines;
    for (const PreviewLine &line : preview.lines)
        if (line.outcome == LineOutcome::Refused)
            lines << QStringLiteral("%1 %2 %3: %4")
                         .arg(line.incoming.itemType, line.incoming.item, line.incoming.expense,
                             line.message);
    return lines;
}

// The order is the preview's own and nothing is filtered out, so a code suggested twice would show
// twice and fail the comparison.
QStringList suggestionsOf(const ImportPreview &preview)
{
    QStringList lines;
    for (const CodeSuggestion &suggestion : preview.suggestions)
        lines << QStringList { suggestion.master, suggestion.code, suggestion.suggested,
            suggestion.name }
                     .join(u'|');
    return lines;
}

} // namespace

// Each copy test builds its own database, seeds the source and the target, checks the request into
// a preview, hands that same preview to the import and reads company 2 back. Qt Test runs a slot
// once for every row its `_data` partner adds, here one for each engine. The map file test has its
// own rows and touches no database.
class TestRuleCopy : public QObject {
    Q_OBJECT
private slots:
    void codesTheTargetHasAreKept_data() { addBackendRows(); }
    void codesTheTargetHasAreKept();
    void codesTheTargetLacksAreRefusedUnlessMapped_data() { addBackendRows(); }
    void codesTheTargetLacksAreRefusedUnlessMapped();
    void aCopyTheExpenseRuleRefusesWritesNothing_data() { addBackendRows(); }
    void aCopyTheExpenseRuleRefusesWritesNothing();
    void aReplacingCopyDeletesTheTargetsRulesOfItsTypesFirst_data() { addBackendRows(); }
    void aReplacingCopyDeletesTheTargetsRulesOfItsTypesFirst();
    void aMapFileIsReadLineByLine_data();
    void aMapFileIsReadLineByLine();
};

void TestRuleCopy::codesTheTargetHasAreKept()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    seedTarget(database.database(), false);
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    CopyRequest copy = request();
    // Only the types asked for; the other item type's beneficiary is not in the target.
    copy.types = { &ItemTypes::of(ItemKind::Concept), &ItemTypes::of(ItemKind::Parafiscal) };

    const std::optional<ImportPreview> preview = RuleCopy(&provider).check(copy);
    QVERIFY(preview);
    QCOMPARE(refusals(*preview), QStringList());
    // Three concept rules and one parafiscal rule, the same four that are read back after the
    // import. A difference of name does not take a line out of this count.
    QCOMPARE(preview->count(LineOutcome::New), 4);
    // The target names its accounts otherwise: information only.
    QCOMPARE(preview->lines.first().warnings,
        (QStringList { ImportTerms::nameDiffers(
                           u"nombre_cuenta", QStringLiteral("SUELDOS"), QStringLiteral("Sueldos")),
            ImportTerms::nameDiffers(u"nombre_contrapartida", QStringLiteral("SALARIOS POR PAGAR"),
                QStringLiteral("SALARIOS  POR PAGAR")) }));
    // The import receives the preview and not the request, so what is written is what was checked.
    QCOMPARE(RuleImport(&provider).apply(*preview).status, ApplyResult::Status::Applied);
    // The history says a copy wrote them, after the target's own rules written by hand.
    QCOMPARE(
        RuleSetTest::historyOrigins(database.database(), 2).constLast(), QStringLiteral("copia"));
    QCOMPARE(rulesOf(database.database(), 2),
        (QStringList { QStringLiteral("A|7|1|510506|250505|COPIA|A"),
            QStringLiteral("C|1|1|510506|250505|COPIA|A"),
            QStringLiteral("C|2|10|510506|250505|COPIA|A"),
            QStringLiteral("C|2|20|510506|250505|COPIA|A") }));
}

void TestRuleCopy::codesTheTargetLacksAreRefusedUnlessMapped()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    // Both accounts are renumbered, so every source rule carries two codes the target lacks.
    seedTarget(database.database(), true);
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    CopyRequest copy = request();
    copy.types = { &ItemTypes::of(ItemKind::Concept) };

    const std::optional<ImportPreview> unmapped = RuleCopy(&provider).check(copy);
    // Codes that are missing still give a preview: the refusals are in its lines, and an absent
    // preview would be a failure of another kind.
    QVERIFY(unmapped);
    const QString account = ImportTerms::missingInTarget(u"cuenta", QStringLiteral("510506"), 2);
    // All three rules use both missing accounts, yet each refusal speaks of 510506 alone.
    QCOMPARE(refusals(*unmapped),
        (QStringList { QStringLiteral("C 1 1: ") + account, QStringLiteral("C 2 10: ") + account,
            QStringLiteral("C 2 20: ") + account }));
    // By name, case, accents and blanks aside; each missing code once.
    QCOMPARE(suggestionsOf(*unmapped),
        (QStringList { QStringLiteral("cuenta|510506|5105060|Sueldos"),
            QStringLiteral("cuenta|250505|2505050|SALARIOS  POR PAGAR") }));
    // Applying a preview with refused lines must leave the target as it was, which is shown by the
    // empty list that follows.
    QCOMPARE(RuleImport(&provider).apply(*unmapped).status, ApplyResult::Status::Refused);
    QCOMPARE(rulesOf(database.database(), 2), QStringList());
    // Captures the request by reference and asks again on each call, so it sees the map as filled
    // up to that moment. The three calls below rely on this to watch the list shrink from two
    // codes to one and then to none.
    const auto missing = [&] {
        QStringList codes;
        for (const MissingCode &code : RuleCopy(&provider).missingCodes(copy))
            codes << QStringList { CodeRemap::masterName(code.master), code.code, code.name,
                code.suggested, code.suggestedName }
                         .join(u'|');
        return codes;
    };
    // The counter-account too, which no refusal names: a rule is refused for its first code.
    const QString payable
        = QStringLiteral("cuenta|250505|SALARIOS POR PAGAR|2505050|SALARIOS  POR PAGAR");
    QCOMPARE(missing(),
        (QStringList { QStringLiteral("cuenta|510506|SUELDOS|5105060|Sueldos"), payable }));

    // A translated code leaves the list and the other stays, so the list tells what is still to be
    // mapped.
    copy.remap.add(CodeRemap::Master::Account, QStringLiteral("510506"), QStringLiteral("5105060"));
    QCOMPARE(missing(), QStringList { payable });
    copy.remap.add(CodeRemap::Master::Account, QStringLiteral("250505"), QStringLiteral("2505050"));
    QCOMPARE(missing(), QStringList());
    // The check has to be made again, because the earlier preview was worked out with an empty map
    // and still holds its refusals.
    const std::optional<ImportPreview> mapped = RuleCopy(&provider).check(copy);
    QVERIFY(mapped);
    QCOMPARE(refusals(*mapped), QStringList());
    QCOMPARE(RuleImport(&provider).apply(*mapped).status, ApplyResult::Status::Applied);
    // Only the two account columns are translated. Concepts and expenses keep their codes, since
    // the target has those and the map says nothing of them.
    QCOMPARE(rulesOf(database.database(), 2),
        (QStringList { QStringLiteral("C|1|1|5105060|2505050|COPIA|A"),
            QStringLiteral("C|2|10|5105060|2505050|COPIA|A"),
            QStringLiteral("C|2|20|5105060|2505050|COPIA|A") }));
}

void TestRuleCopy::aCopyTheExpenseRuleRefusesWritesNothing()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    seedTarget(database.database(), false);
    // The target already posts concept 1 to a particular expense.
    run(database.database(), ruleInsert(2, 1, 20, "C", "510506", "250505"));
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    CopyRequest copy = request();
    copy.types = { &ItemTypes::of(ItemKind::Concept) };
    // Taken before the check, so the last comparison covers both the check and the refused import.
    const QStringList before = rulesOf(database.database(), 2);

    const std::optional<ImportPreview> preview = RuleCopy(&provider).check(copy);
    QVERIFY(preview);
    // The source posts concept 1 to expense 1, a general one, while the target's stored rule posts
    // it to expense 20. Only that line clashes; the rules of concept 2 do not.
    QCOMPARE(refusals(*preview),
        QStringList { QStringLiteral("C 1 1: ") + RuleMessages::generalExpenseTaken.toString() });
    // Two lines are good on their own and would be written if lines were applied one by one. The
    // refused status and the unchanged rules show that one refusal holds back the whole copy.
    QCOMPARE(preview->count(LineOutcome::New), 2);
    QCOMPARE(RuleImport(&provider).apply(*preview).status, ApplyResult::Status::Refused);
    QCOMPARE(rulesOf(database.database(), 2), before);
}

void TestRuleCopy::aReplacingCopyDeletesTheTargetsRulesOfItsTypesFirst()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    seedTarget(database.database(), false);
    // Three stored rules, each for a different point: concept 1 would clash with the source's
    // general expense, concept 5 has no counterpart among the copied rules, and the rule of type A
    // lies outside the types asked for.
    run(database.database(), ruleInsert(2, 1, 20, "C", "510506", "250505"));
    run(database.database(), ruleInsert(2, 5, 10, "C", "510506", "250505"));
    run(database.database(), ruleInsert(2, 7, 20, "A", "510506", "250505"));
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    CopyRequest copy = request();
    copy.types = { &ItemTypes::of(ItemKind::Concept) };
    copy.replace = true;
    // What the dialog says will go, before the check.
    QCOMPARE(RuleCopy(&provider).storedRuleCount(2, copy.types), 2);
    // An empty list of types counts the rules of all types, so the rule of type A joins the two of
    // type C.
    QCOMPARE(RuleCopy(&provider).storedRuleCount(2, {}), 3);

    const std::optional<ImportPreview> preview = RuleCopy(&provider).check(copy);
    QVERIFY(preview);
    // The replaced rules count for nothing: the stored particular expense of concept 1 is no
    // clash.
    QCOMPARE(refusals(*preview), QStringList());
    // Concepts 1 and 5 are both to go. The second proves that replacing works by item type, not by
    // matching the keys of the incoming rules.
    QCOMPARE(preview->replaced.size(), 2);
    QCOMPARE(preview->count(LineOutcome::New), 3);
    const ApplyResult result = RuleImport(&provider).apply(*preview);
    QCOMPARE(result.status, ApplyResult::Status::Applied);
    // The message reports three rules written and two deleted, the same numbers the preview gave.
    QCOMPARE(result.message, ImportTerms::applied(3, 0, 2));
    // The rule of type A is still there with its first user, PRUEBA, so it was neither deleted nor
    // rewritten. Neither C|1|20 nor C|5|10 is left.
    QCOMPARE(rulesOf(database.database(), 2),
        (QStringList { QStringLiteral("A|7|20|510506|250505|PRUEBA|A"),
            QStringLiteral("C|1|1|510506|250505|COPIA|A"),
            QStringLiteral("C|2|10|510506|250505|COPIA|A"),
            QStringLiteral("C|2|20|510506|250505|COPIA|A") }));
}

// Each row gives a header, the lines after it and the message expected. A map that reads well is
// marked by a null text, not just an empty one, because the test tells success from failure by
// `isNull()`.
void TestRuleCopy::aMapFileIsReadLineByLine_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<QStringList>>("lines");
    QTest::addColumn<QString>("error");
    const QStringList header { QStringLiteral("maestro"), QStringLiteral("codigo_origen"),
        QStringLiteral("codigo_destino") };
    // The account 0510 keeps its leading zero, as an account code is text, and the master's name
    // is accepted with a capital, as in Gasto.
    QTest::newRow("a map of every master is read")
        << header
        << QList<QStringList> { { QStringLiteral("cuenta"), QStringLiteral("0510"),
                                    QStringLiteral("510") },
               { QStringLiteral("Gasto"), QStringLiteral("10"), QStringLiteral("20") },
               { QStringLiteral("otro"), QStringLiteral("9"), QStringLiteral("19") } }
        << QString();
    QTest::newRow("a header without the target's column is refused")
        << QStringList { QStringLiteral("maestro"), QStringLiteral("codigo_origen") }
        << QList<QStringList> {} << ImportTerms::missingColumns(QStringLiteral("'codigo_destino'"));
    QTest::newRow("an unknown master is refused with its line")
        << header
        << QList<QStringList> { { QStringLiteral("centro"), QStringLiteral("1"),
               QStringLiteral("2") } }
        << ImportTerms::badMapMaster(2, QStringLiteral("centro"), CodeRemap::masterList());
    QTest::newRow("an expense that is not a number is refused with its line")
        << header
        << QList<QStringList> { { QStringLiteral("gasto"), QStringLiteral("1"),
               QStringLiteral("diez") } }
        << ImportTerms::badMapCode(2, QStringLiteral("diez"));
    QTest::newRow("a code translated twice is refused with the later line")
        << header
        << QList<QStringList> { { QStringLiteral("gasto"), QStringLiteral("10"),
                                    QStringLiteral("20") },
               { QStringLiteral("gasto"), QStringLiteral("010"), QStringLiteral("30") } }
        << ImportTerms::repeatedMapCode(3, QStringLiteral("gasto"), QStringLiteral("10"));
}

void TestRuleCopy::aMapFileIsReadLineByLine()
{
    QFETCH(QStringList, header);
    QFETCH(QList<QStringList>, lines);
    QFETCH(QString, error);
    CodeRemap remap;
    QString message;
    bool read = remap.readHeader(header, message);
    for (qsizetype i = 0; read && i < lines.size(); ++i)
        read = remap.readLine(int(i) + 2, lines.at(i), message);
    QCOMPARE(message, error);
    // Comparing the texts cannot tell a null message from an empty one, so the result of the
    // reading is checked on its own.
    QCOMPARE(read, error.isNull());
    // These lookups fit the codes of the first data row, the one row that reads well and has
    // lines. Another good row with other codes would need expectations of its own.
    if (read && !lines.isEmpty()) {
        QCOMPARE(
            remap.find(CodeRemap::Master::Account, QStringLiteral("0510")), QStringLiteral("510"));
        QCOMPARE(
            remap.find(CodeRemap::Master::Expense, QStringLiteral("10")), QStringLiteral("20"));
        QCOMPARE(remap.find(CodeRemap::Master::Other, QStringLiteral("9")), QStringLiteral("19"));
        // Code 9 was mapped for another master only. Finding nothing here shows that each master
        // has its own translations.
        QCOMPARE(remap.find(CodeRemap::Master::Concept, QStringLiteral("9")), std::nullopt);
    }
}

// Runs the tests with a core application, so no display is needed. The moc include after it is
// required because the class with `Q_OBJECT` is declared in a source file.
QTEST_GUILESS_MAIN(TestRuleCopy)
#include "tst_rulecopy.moc"
