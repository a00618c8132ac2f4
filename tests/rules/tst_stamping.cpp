/*
 * Checks the stamp that a rule carries: who changed it, when, and whether it was added or
 * modified. A test builds its own database, seeds the masters, opens a session on it and then
 * begins a change with append or edit, which is the moment the stamp is written. The user comes
 * from the global gStCodiUsua, so a test that needs a certain user sets it before it begins the
 * change. From there the tests follow the stamp into the database, back out through a cancel, or
 * to a refusal when the user code does not fit. Rows repeat each test for the available backends.
 */
#include "RecordRulesFixture.h"

#include <QSignalSpy>

using namespace RulesTest;
using namespace VardelTest;

namespace {

// The cancel test expects this time back, so it must equal the act_hora that storeRule gives its
// rule.
const QDateTime formerTime(QDate(2024, 2, 1), QTime(8, 0));

// The data fields written while `action` runs, in order.
template <class Action> QStringList writtenFields(DataSet *dataSet, Action &&action)
{
    QStringList written;
    QObject::connect(dataSet, &DataSet::dataChanged, dataSet, [&written](Field *field) {
        // The signal may come without a field, which leaves no name to list.
        if (field && !field->isCalculated())
            written << field->fieldName();
    });
    action();
    // The lambda holds a reference to the local list, so the connection has to end before this
    // function returns.
    QObject::disconnect(dataSet, &DataSet::dataChanged, dataSet, nullptr);
    return written;
}

// Reads the stamp by SQL and not through the data set, so a test sees what was applied and not
// what is held in memory. It takes the first row only, so callers keep a single rule in the table.
// Trimming lets a padded user column compare equal.
QVariantList storedStamp(Database &database)
{
    QSqlQuery query(database.connection());
    query.exec(QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR FROM NM_ICIMP"));
    query.next();
    return { query.value(0).toString().trimmed(), query.value(1).toDateTime(),
        query.value(2).toString(), query.value(3).toInt() };
}

} // namespace

class TestStamping : public QObject {
    Q_OBJECT
private slots:
    void aChangeIsStampedWhenItBegins_data();
    void aChangeIsStampedWhenItBegins();
    void thePostedStampReachesTheDatabaseToTheMillisecond_data();
    void thePostedStampReachesTheDatabaseToTheMillisecond();
    void cancellingAnEditRestoresTheFormerStamp_data() { addBackendRows(); }
    void cancellingAnEditRestoresTheFormerStamp();
    void aUserCodeThatDoesNotFitIsRefusedNotCut_data();
    void aUserCodeThatDoesNotFitIsRefusedNotCut();
    void aUserCodeOfEightWindows1252CharactersFits_data() { addBackendRows(); }
    void aUserCodeOfEightWindows1252CharactersFits();
};

void TestStamping::aChangeIsStampedWhenItBegins_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("company");
    for (Backend backend : availableBackends()) {
        QTest::newRow(
            rowName("a new rule takes the current company, user, time and A", backend).constData())
            << backend << false << QStringList { "cod_empr", "act_usua", "act_hora", "act_esta" }
            << "A" << 2;
        // The edit row expects no cod_empr among the written fields, so even rewriting the same
        // company would fail it.
        QTest::newRow(
            rowName("an edited rule takes user, time and M and keeps its company", backend)
                .constData())
            << backend << true << QStringList { "act_usua", "act_hora", "act_esta" } << "M" << 1;
    }
}

void TestStamping::aChangeIsStampedWhenItBegins()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(bool, editing);
    QFETCH(QStringList, written);
    QFETCH(QString, operation);
    QFETCH(int, company);
    seedMasters(database.database());
    storeRule(database.database(), 1, 10, QStringLiteral("C"));
    Session session(database);
    // The tag differs from the stored rule's company to tell the cases apart: an append must take
    // 2, an edit must stay at 1.
    HostApplication::instance()->setTag(2);
    gStCodiUsua = QStringLiteral("MARTA");
    DataSet *rules = session.rules.QryNmIcimp;

    // The exact time can't be known beforehand, so two clock readings bracket the change. Equal
    // values pass, as all three may fall within one millisecond.
    const QDateTime before = QDateTime::currentDateTime();
    QCOMPARE(writtenFields(rules, [&] { editing ? rules->edit() : rules->append(); }), written);
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(session.field("cod_empr")->asInteger(), company);
    QCOMPARE(session.field("act_usua")->asString(), QStringLiteral("MARTA"));
    QCOMPARE(session.field("act_esta")->asString(), operation);
    const QDateTime stamped = session.field("act_hora")->asDateTime();
    QVERIFY2(
        before <= stamped && stamped <= after, qPrintable(stamped.toString(Qt::ISODateWithMs)));
}

void TestStamping::thePostedStampReachesTheDatabaseToTheMillisecond_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("editing");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a new rule", backend).constData()) << backend << false;
        QTest::newRow(rowName("an edit that changes nothing else", backend).constData())
            << backend << true;
    }
}

void TestStamping::thePostedStampReachesTheDatabaseToTheMillisecond()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(bool, editing);
    seedMasters(database.database());
    // Only the edit needs a stored rule. The new case starts from an empty table, so either way
    // storedStamp finds one row.
    if (editing)
        storeRule(database.database(), 1, 10, QStringLiteral("C"));
    Session session(database);
    DataSet *rules = session.rules.QryNmIcimp;
    if (editing)
        rules->edit();
    else
        session.typeNew({ QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("510506"),
            QStringLiteral("250505"), {} });
    // Read before posting, so that a stamp renewed by the post would differ from this one and
    // fail.
    const QDateTime stamped = session.field("act_hora")->asDateTime();
    rules->postAndApply();

    const QVariantList stored = storedStamp(database.database());
    QCOMPARE(stored.at(0).toString(), QStringLiteral("PRUEBA"));
    // The text form keeps three digits of milliseconds, so a column that rounds 08:00:00.123 to
    // the whole second fails here.
    QCOMPARE(
        stored.at(1).toDateTime().toString(Qt::ISODateWithMs), stamped.toString(Qt::ISODateWithMs));
    // The edit types nothing, so finding M in the table shows that the stamp alone is enough for
    // the row to be posted.
    QCOMPARE(stored.at(2).toString(), QString::fromLatin1(editing ? "M" : "A"));
    QCOMPARE(stored.at(3).toInt(), 1);
}

void TestStamping::cancellingAnEditRestoresTheFormerStamp()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    storeRule(database.database(), 1, 10, QStringLiteral("C"));
    Session session(database);
    DataSet *rules = session.rules.QryNmIcimp;
    rules->edit();
    session.field("obs_erva")->setAsString(QStringLiteral("CAMBIO"));
    // Without this check the A found after the cancel could mean that the edit never stamped
    // anything.
    QCOMPARE(session.field("act_esta")->asString(), QStringLiteral("M"));
    rules->cancel();

    QCOMPARE(rules->state(), DataSet::State::Browse);
    QCOMPARE(session.field("act_usua")->asString(), QStringLiteral("ANTES"));
    QCOMPARE(session.field("act_hora")->asDateTime(), formerTime);
    QCOMPARE(session.field("act_esta")->asString(), QStringLiteral("A"));
    QCOMPARE(session.field("obs_erva")->asString(), QStringLiteral("GUARDADA"));
    // A cancelled edit must leave nothing waiting to be applied.
    QCOMPARE(rules->changeCount(), 0);
}

void TestStamping::aUserCodeThatDoesNotFitIsRefusedNotCut_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("reason");
    const QString megabyte(1024 * 1024, u'X');
    for (Backend backend : availableBackends()) {
        // Passes the code twice, as the user and as the quoted text, because short codes are
        // quoted whole. The megabyte row needs a different quotation and is therefore added
        // without this helper.
        auto row
            = [backend](const char *name, bool editing, const QString &user, const char *reason) {
                  QTest::newRow(rowName(name, backend).constData())
                      << backend << editing << user << user << QString::fromUtf8(reason);
              };
        row("nine characters on a new rule", false, QStringLiteral("ADMINISTR"),
            "tiene 9 caracteres y el campo 'Usuario' admite como máximo 8");
        row("nine characters on an edit", true, QStringLiteral("ADMINISTR"),
            "tiene 9 caracteres y el campo 'Usuario' admite como máximo 8");
        row("a character outside Windows-1252 on a new rule", false, QStringLiteral("ΩMEGA"),
            "contiene el carácter 'Ω'");
        row("a character outside Windows-1252 on an edit", true, QStringLiteral("ΩMEGA"),
            "contiene el carácter 'Ω'");
        // The code is five UTF-16 units long and would fit in eight, so the refusal comes from the
        // character alone.
        row("an emoji is quoted whole, both halves of its pair", false, QStringLiteral("MAR😀"),
            "contiene el carácter '😀'");
        // QString::arg replaces markers call after call, so a code inserted first could have its
        // own %1 or %2 filled by the next call.
        row("a code holding %1 and %2 is quoted as it is", false, QStringLiteral("AB%1%2CDEFG"),
            "tiene 11 caracteres y el campo 'Usuario' admite como máximo 8");
        row("a code holding %2 alone is quoted as it is", true, QStringLiteral("%2ABCDEFGHI"),
            "tiene 11 caracteres y el campo 'Usuario' admite como máximo 8");
        // The message shows 60 letters and an ellipsis but must still count 1048576 characters.
        QTest::newRow(
            rowName("a megabyte code is quoted cut and counted whole", backend).constData())
            << backend << false << megabyte << megabyte.left(60) + u'…'
            << QStringLiteral("tiene %1 caracteres y el campo 'Usuario' admite como máximo 8")
                   .arg(megabyte.size());
    }
}

void TestStamping::aUserCodeThatDoesNotFitIsRefusedNotCut()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(bool, editing);
    QFETCH(QString, user);
    QFETCH(QString, quoted);
    QFETCH(QString, reason);
    seedMasters(database.database());
    storeRule(database.database(), 1, 10, QStringLiteral("C"));
    Session session(database);
    gStCodiUsua = user;
    DataSet *rules = session.rules.QryNmIcimp;

    // The same refusal is expected from edit and append, before either changes the data set.
    const QString message = errorOf([&] { editing ? rules->edit() : rules->append(); });
    QVERIFY2(message.startsWith(QStringLiteral("El código de usuario '%1' ").arg(quoted)),
        qPrintable(message.left(400)));
    QVERIFY2(message.contains(reason), qPrintable(message.left(400)));
    // Keeps the message short whatever the length of the code; the megabyte row is the one that
    // tests it.
    QVERIFY2(message.size() < 400, qPrintable(QString::number(message.size())));
    // No change is under way, so none can be posted under the stored stamp.
    QCOMPARE(rules->state(), DataSet::State::Browse);
    // A refused append must not leave a blank row beside the stored rule.
    QCOMPARE(rules->recordCount(), 1);
    QCOMPARE(session.field("act_usua")->asString(), QStringLiteral("ANTES"));
    QCOMPARE(session.field("act_esta")->asString(), QStringLiteral("A"));
}

void TestStamping::aUserCodeOfEightWindows1252CharactersFits()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    Session session(database);
    // Eight characters, though ten bytes in UTF-8: É and Ñ take one byte each in Windows-1252, so
    // the limit must not be measured in UTF-8.
    gStCodiUsua = QStringLiteral("JOSÉPEÑA");
    session.typeNew({ QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("510506"),
        QStringLiteral("250505"), {} });
    session.rules.QryNmIcimp->postAndApply();
    QCOMPARE(storedStamp(database.database()).at(0).toString(), QStringLiteral("JOSÉPEÑA"));
}

QTEST_GUILESS_MAIN(TestStamping)
#include "tst_stamping.moc"
