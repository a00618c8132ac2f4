// Text a user types that a rule's fields refuse, and search or criteria values that look like
// SQL: the first is refused naming the field and never reaches the database, the second is
// matched as the plain value it is. Every case runs on each backend the run offers.

#include "RuleSession.h"

#include "QbeClause.h"
#include "TestDatabase.h"

#include <QTest>

using namespace Reliability;
using namespace VardelTest;

namespace {

// Shared by the stored-value test and the criterion test. The criterion test cuts off a value's
// first or last character, so a value added here needs at least two characters that are not all
// the same. With "xx", the text without its first character would be "x", which the shortened
// neighbour also contains. Each value must also fit the remark field, or typing it would be
// refused before anything is searched.
const QStringList sqlLikeValues = {
    QStringLiteral("x'; DROP TABLE NM_ICIMP; --"),
    QStringLiteral("' OR '1'='1"),
    QStringLiteral("\"; DELETE FROM NM_ICIMP; --"),
    QStringLiteral("1); DROP TABLE GN_EMPRE; --"),
    QStringLiteral("'' ; SELECT 1 /* \\' */"),
    QStringLiteral(":P_VALOR ?1 $1 %s"),
    QStringLiteral("100% _seguro_ \\"),
};

QString caseName(const QString &value)
{
    // The brackets show in a row's name where the value begins and ends, which quotes and a
    // trailing backslash would otherwise blur.
    return QStringLiteral("[%1]").arg(value);
}

} // namespace

// Qt Test runs each test once per row of the _data slot of the same name. Tests that need only a
// backend take their rows from addBackendRows(); the others add the backend column and then build
// their own rows. Each body declares its own test database and sessions, and the class has no
// members, so no test relies on what another wrote.
class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    void refusedTextNamesTheFieldAndWritesNothing_data();
    void refusedTextNamesTheFieldAndWritesNothing();
    void textOfTheCodePageTravelsWhole_data() { addBackendRows(); }
    void textOfTheCodePageTravelsWhole();
    void sqlInAValueIsStoredAndFoundAsPlainText_data();
    void sqlInAValueIsStoredAndFoundAsPlainText();
    void sqlInACriterionMatchesOnlyItself_data();
    void sqlInACriterionMatchesOnlyItself();
    void aFieldNameThatIsNoColumnIsRefused_data() { addBackendRows(); }
    void aFieldNameThatIsNoColumnIsRefused();
};

void TestBadInput::refusedTextNamesTheFieldAndWritesNothing_data()
{
    // The backend column comes first because the values streamed into a row are matched to the
    // columns in the order they were added, and each row starts with its backend.
    addBackendColumn();
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");

    struct Case {
        const char *name;
        const char *field;
        QString text;
        const char *label;
    };
    // Each text is meant to break one rule only, so that the refusal can have one cause. The
    // account has 17 characters where 16 are stored whole in another test, while "25050Б" is as
    // long as an ordinary account and differs only in its last letter. The null character sits in
    // the middle, so a check that stopped there would see just "ANTES" and accept it.
    const Case cases[] = {
        { "an account one character too long", "cod_cuen", QString(17, u'5'), "Cuenta Contable" },
        { "a remark of a megabyte", "obs_erva", QString(1024 * 1024, u'x'), "Observaciones" },
        { "a remark in Greek", "obs_erva", QStringLiteral("Ωμέγα"), "Observaciones" },
        { "a remark with an emoji", "obs_erva", QStringLiteral("listo \U0001F600"),
            "Observaciones" },
        { "a remark with a lone surrogate", "obs_erva", QString(1, QChar(0xD83D)),
            "Observaciones" },
        { "a remark with a null character", "obs_erva",
            QStringLiteral("ANTES") + QChar(u'\0') + QStringLiteral("DESPUÉS"), "Observaciones" },
        { "a user code in Chinese", "act_usua", QStringLiteral("用户"), "Usuario" },
        { "an operation of two letters", "act_esta", QStringLiteral("AM"), "Operación" },
        { "a counter-account with a Cyrillic letter", "cod_ctrp", QStringLiteral("25050Б"),
            "Cuenta Contrapartida" },
    };
    // Nine cases in two modes give eighteen rows for each backend. The label is read as UTF-8
    // because "Operación" has an accented letter; the field names are plain ASCII.
    for (Backend backend : availableBackends())
        for (bool inserting : { false, true })
            for (const Case &c : cases)
                QTest::newRow(rowName(qPrintable(QStringLiteral("%1 while %2")
                                                     .arg(QLatin1String(c.name),
                                                         inserting ? QStringLiteral("inserting")
                                                                   : QStringLiteral("editing"))),
                    backend))
                    << backend << inserting << QString::fromLatin1(c.field) << c.text
                    << QString::fromUtf8(c.label);
}

void TestBadInput::refusedTextNamesTheFieldAndWritesNothing()
{
    QFETCH(bool, inserting);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, label);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RuleSession session(database.settings());
    const QList<QVariantList> before = session.allRules();
    DataSet &rules = session.rules();
    rules.open();
    if (inserting) {
        // The demo content must not already hold the key 1/7/1/C, and must hold 1/1/10/C for the
        // editing branch; otherwise the test stops before it reaches the refusal.
        session.typeNewRule(typedRule(1, 7, 1, QStringLiteral("C")));
    } else {
        QVERIFY(session.locateRule(1, 1, 10, QStringLiteral("C")));
        rules.edit();
    }
    Field *target = rules.fieldByName(field);
    // When inserting, this is what typeNewRule() typed, such as "510506" for the account; when
    // editing, it is the stored value. The refused text must leave either one as it was.
    const QVariant typedSoFar = target->value();

    const QString message = errorOf([&] { target->setAsString(text); });

    // This also fails when nothing was raised, since the message then names no field. The printed
    // part is cut to 300 characters in case the message does carry the megabyte.
    QVERIFY2(message.contains(label), qPrintable(message.left(300)));
    QVERIFY2(message.size() < 1000, "the message does not repeat a megabyte of text");
    QCOMPARE(target->value(), typedSoFar);
    // A refusal must not end the edit or the insert: the user is still in the record and can
    // correct the field.
    QCOMPARE(rules.state(), inserting ? DataSet::State::Insert : DataSet::State::Edit);
    // What is left is a sound record: posting it writes only that.
    rules.postAndApply();
    QList<QVariantList> expected = before;
    // Read from the database, not from the dataset. After an edit all rows must equal the earlier
    // ones, so even a shortened piece of the refused text would show; after an insert only the
    // number of rows is compared.
    const QList<QVariantList> after = session.allRules();
    if (inserting)
        QCOMPARE(after.size(), before.size() + 1);
    else
        QCOMPARE(after, expected);
}

void TestBadInput::textOfTheCodePageTravelsWhole()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    // The euro sign, the curly quotes, Œ and the long dash exist in Windows-1252 but not in ISO
    // 8859-1, so a step that narrowed the text to the latter would lose them.
    const QString remark = QStringLiteral("Ñandú «€» ‘Œ’ — ¿qué? ÿ ßµ¶");
    // The longest account the field takes; one character more is among the refused cases.
    const QString account = QString(16, u'9');
    {
        // The block ends the writing session before the reader opens, so the values compared below
        // come from the database and not from the writer's dataset.
        RuleSession session(database.settings());
        session.rules().open();
        TypedRule rule = typedRule(1, 7, 1, QStringLiteral("C"), remark);
        rule.account = account;
        session.typeNewRule(rule);
        session.rules().postAndApply();
    }
    RuleSession reader(database.settings());
    reader.rules().open();
    QVERIFY(reader.locateRule(1, 7, 1, QStringLiteral("C")));
    QCOMPARE(reader.rules().fieldByName(QStringLiteral("obs_erva"))->asString(), remark);
    QCOMPARE(reader.rules().fieldByName(QStringLiteral("cod_cuen"))->asString(), account);
}

void TestBadInput::sqlInAValueIsStoredAndFoundAsPlainText_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("value");
    for (Backend backend : availableBackends())
        for (const QString &value : sqlLikeValues)
            QTest::newRow(rowName(qPrintable(caseName(value)), backend)) << backend << value;
}

void TestBadInput::sqlInAValueIsStoredAndFoundAsPlainText()
{
    QFETCH(QString, value);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RuleSession session(database.settings());
    const QList<QVariantList> companies
        = session.rowsOf(QStringLiteral("GN_EMPRE"), QStringLiteral("COD_EMPR"));
    // Taken before the insert, so that the final count can tell the one added rule from any lost
    // or extra ones.
    const int rulesBefore = int(session.allRules().size());
    session.rules().open();
    session.typeNewRule(typedRule(1, 7, 1, QStringLiteral("C"), value));
    session.rules().postAndApply();

    // A search by the remark through a dataset parameter, as the lookup dialog searches.
    DataSet search;
    search.setProvider(session.server().provider(QStringLiteral("DtsPTemporal")));
    search.setCommandText(
        QStringLiteral("SELECT COD_CONC, OBS_ERVA FROM NM_ICIMP WHERE OBS_ERVA = :P_OBS_ERVA"));
    search.params().byName(QStringLiteral("P_OBS_ERVA")).setAsString(value);
    search.open();
    QCOMPARE(search.recordCount(), 1);
    QCOMPARE(search.fieldByName(QStringLiteral("OBS_ERVA"))->asString(), value);
    search.close();
    // One character more must find nothing. This shows that the first search really filtered: a
    // value like "' OR '1'='1" run as SQL would return rows here too.
    search.params().byName(QStringLiteral("P_OBS_ERVA")).setAsString(value + u'x');
    search.open();
    QCOMPARE(search.recordCount(), 0);
    search.close();

    // The same value as a key where a number is expected is refused before any statement runs.
    DataSet conceptMaster;
    conceptMaster.setProvider(session.server().provider(QStringLiteral("DtsPNmConce")));
    conceptMaster.params().add(QStringLiteral("CODEMPR"), FieldType::SmallInt, 1);
    conceptMaster.params().add(QStringLiteral("CODCONC"), FieldType::SmallInt, value);
    // The parameter is added outside errorOf(), so the refusal has to come from open(); one raised
    // while adding it would escape and fail the test.
    QVERIFY(!errorOf([&] { conceptMaster.open(); }).isEmpty());

    QCOMPARE(session.allRules().size(), rulesBefore + 1);
    // One of the values names GN_EMPRE in a DROP, so this table is compared row by row as well.
    QCOMPARE(session.rowsOf(QStringLiteral("GN_EMPRE"), QStringLiteral("COD_EMPR")), companies);
}

void TestBadInput::sqlInACriterionMatchesOnlyItself_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("upperCase");
    // Seven values, each with and without regard to case, give fourteen rows for each backend.
    for (Backend backend : availableBackends())
        for (const QString &value : sqlLikeValues)
            for (bool upperCase : { false, true })
                QTest::newRow(rowName(
                    qPrintable(caseName(value)
                        + (upperCase ? QStringLiteral(" without regard to case") : QString())),
                    backend))
                    << backend << value << upperCase;
}

void TestBadInput::sqlInACriterionMatchesOnlyItself()
{
    QFETCH(QString, value);
    QFETCH(bool, upperCase);
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RuleSession session(database.settings());
    session.rules().open();
    session.typeNewRule(typedRule(1, 7, 1, QStringLiteral("C"), value));
    session.rules().postAndApply();
    // A neighbour whose remark only shares the value's start must not match "equal".
    session.typeNewRule(typedRule(1, 8, 1, QStringLiteral("C"), value.left(value.size() - 1)));
    session.rules().postAndApply();
    // Taken after both inserts, so the comparison at the end shows that the searches themselves
    // changed nothing.
    const QList<QVariantList> before = session.allRules();

    const QList<QbeField> fields
        = { { QStringLiteral("OBS_ERVA"), FieldType::String, QStringLiteral("Observaciones") },
              { QStringLiteral("COD_EMPR"), FieldType::SmallInt, QStringLiteral("Empresa") } };
    struct Search {
        QbeOperator op;
        QString value;
        int expected;
    };
    // For "' OR '1'='1" the neighbour's remark is "' OR '1'='". The whole value, and the value
    // without its first character, need the final 1 and so find one rule; the value without its
    // last character starts both remarks and finds two. In "100% _seguro_ \" the percent sign and
    // underscores must count as plain characters, not as LIKE wildcards.
    const Search searches[] = {
        { QbeOperator::Equal, value, 1 },
        { QbeOperator::StartsWith, value, 1 },
        { QbeOperator::Contains, value.mid(1), 1 },
        { QbeOperator::StartsWith, value.left(value.size() - 1), 2 },
    };
    // Wrong counts are gathered instead of checked at once, so that one failing search does not
    // hide the results of those after it.
    QStringList mismatches;
    for (const Search &search : searches) {
        QbeOptions options;
        options.upperCase = upperCase;
        const QbeClause clause = buildQbeClause(fields,
            { { QStringLiteral("COD_EMPR"), QbeOperator::Equal, QStringLiteral("1") },
                { QStringLiteral("OBS_ERVA"), search.op, search.value } },
            options);
        // The value may travel only in clause.params. This is checked before the statement runs,
        // so a clause with the value written into it never reaches the database.
        QVERIFY2(!clause.text.contains(search.value), qPrintable(clause.text));
        // The clause is appended directly to a statement that has no WHERE, so its text has to
        // bring its own.
        const DataPacket found = session.server()
                                     .provider(QStringLiteral("DtsPNmIcimp"))
                                     ->execute(rulesStatement + clause.text, clause.params);
        if (found.rowCount() != search.expected)
            mismatches << QStringLiteral("%1 [%2]: %3 rows, %4 expected")
                              .arg(qbeOperatorText(search.op), search.value)
                              .arg(found.rowCount())
                              .arg(search.expected);
    }
    QCOMPARE(mismatches, QStringList());
    QCOMPARE(session.allRules(), before);
}

void TestBadInput::aFieldNameThatIsNoColumnIsRefused()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RuleSession session(database.settings());
    const QList<QVariantList> before = session.allRules();
    const QList<QbeField> fields
        = { { QStringLiteral("OBS_ERVA"), FieldType::String, QStringLiteral("Observaciones") } };
    // COD_EMPR is a real column of the table but is not among the fields offered here, so it must
    // be refused too: the list of fields decides, not the table.
    const QString names[] = { QStringLiteral("OBS_ERVA = OBS_ERVA OR 1=1 --"),
        QStringLiteral("1; DROP TABLE NM_ICIMP"), QStringLiteral("COD_EMPR") };
    for (const QString &name : names)
        QVERIFY2(!errorOf([&] {
            // IsNotEmpty is given no value, which leaves the name as the only thing to refuse.
            buildQbeClause(fields, { { name, QbeOperator::IsNotEmpty, {} } });
        }).isEmpty(),
            qPrintable(name));
    // Changes name their columns too: a column the table lacks is refused, nothing is written.
    RowUpdate update;
    update.kind = UpdateKind::Insert;
    update.fields = { { QStringLiteral("COD_EMPR) VALUES (1); DROP TABLE NM_ICIMP; --"),
        FieldType::SmallInt, ProviderFlag::InUpdate, {}, 1, true } };
    QVERIFY(!errorOf([&] {
        session.server().provider(QStringLiteral("DtsPNmIcimp"))->applyUpdates({}, { update });
    }).isEmpty());
    QVERIFY(!errorOf([&] {
        // Here the table name passed with the changes carries the extra statement, where the call
        // before carried it in a column name.
        session.server()
            .provider(QStringLiteral("DtsPGeneral"))
            ->applyUpdates(QStringLiteral("NM_ICIMP; DROP TABLE GN_EMPRE"), { update });
    }).isEmpty());
    QCOMPARE(session.allRules(), before);
}

// The Q_OBJECT class is declared in a source file, so the moc output must be included after it;
// without that include the program does not link.
QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
