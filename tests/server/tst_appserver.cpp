/*
 * Checks the application server from creation to answer, plus the rewriting of named SQL
 * parameters into positional ones. A server is either created through ServerRegistry, after the
 * test database's settings have been put in the login globals, or built directly from those
 * settings. Path lookups go through call() with a single argument list, and the answer is read
 * back from that list's fifth element. Failures are checked by the text of the raised error, which
 * has to name what was asked for.
 */
#include "CommaText.h"
#include "Exceptions.h"
#include "RaisedError.h"
#include "SqlDialect.h"
#include "SqlStatement.h"
#include "TestDatabase.h"
#include "Ugnnorma.h"
#include "VNmIcimpDmr.h"

#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

namespace {

// Seven codes but only four distinct ones, so an answer that dropped duplicates would come out
// three entries short.
const QString programList = QStringLiteral(
    "\"VNmConce\",\"VNmBepro\",\"VNmBepro\",\"VNmBepro\",\"VNmGacon\",\"VNmctaco\",\"VNmctaco\"");

} // namespace

// Qt Test finds a test's rows by name, running X_data before X, so the two slots of a pair have to
// be renamed together.
class TestAppServer : public QObject {
    Q_OBJECT
private slots:
    void theClassIsFoundByEitherIdentifier_data();
    void theClassIsFoundByEitherIdentifier();
    void anUnknownClassIsNamed();
    void everyProviderIsOffered();
    void programPathsAnswerInTheOrderReceived_data();
    void programPathsAnswerInTheOrderReceived();
    void theProgramListIsReadAsThePlatformReadsCommaText_data();
    void theProgramListIsReadAsThePlatformReadsCommaText();
    // The rows come from the shared helper, and the test body names no backend of its own, unlike
    // the tests here that fix SQLite.
    void programPathsComeFromTheProgramTable_data() { addBackendRows(); }
    void programPathsComeFromTheProgramTable();
    void aLateBoundCallNeedsAKnownMethod_data();
    void aLateBoundCallNeedsAKnownMethod();
    void namedParametersBecomePositional_data();
    void namedParametersBecomePositional();
};

void TestAppServer::theClassIsFoundByEitherIdentifier_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("programId");
    // Each row fills one identifier and leaves the other null, so the lookup has to succeed on
    // either one alone.
    QTest::newRow("by class identifier") << "{9C2F4225-0A4C-4C85-B328-5089C1E4ABF2}" << QString();
    QTest::newRow("by class identifier in lower case")
        << "{9c2f4225-0a4c-4c85-b328-5089c1e4abf2}" << QString();
    QTest::newRow("by program identifier") << QString() << "VNmIcimp.VNmIcimpDmr";
}

void TestAppServer::theClassIsFoundByEitherIdentifier()
{
    QFETCH(QString, classId);
    QFETCH(QString, programId);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    // create() receives only the two identifiers, so the connection settings have to be in the
    // login globals before it is called.
    database.applyToLoginGlobals();
    const std::unique_ptr<AppServer> server = ServerRegistry::create(classId, programId);
    // qobject_cast gives null for a null pointer as well as for an object of another class, so
    // this one check covers both a missing and a wrong server.
    QVERIFY(qobject_cast<VNmIcimpDmr *>(server.get()));
}

void TestAppServer::anUnknownClassIsNamed()
{
    const QString message = errorOf([] {
        // Neither identifier is registered, so nothing can match by the other route; the error has
        // to quote the program identifier.
        ServerRegistry::create(QStringLiteral("{00000000-0000-0000-0000-000000000000}"),
            QStringLiteral("Otro.Servidor"));
    });
    QVERIFY2(message.contains(QLatin1String("Otro.Servidor")), qPrintable(message));
}

void TestAppServer::everyProviderIsOffered()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    VNmIcimpDmr server(database.settings());
    // The comparison covers order and count as well as names, so adding, removing or moving a
    // provider means changing this list.
    QCOMPARE(server.providerNames(),
        QStringList({ "DtsPNmIcimp", "DtsPNmConce", "DtsPNmIcgco", "DtsPNmBepro", "DtsPNmIccco",
            "DtsPRptGnEmpre", "DtsPTemporal", "DtsPGeneral" }));
    // The name is in lower case while the list has DtsPNmIcimp: provider lookup ignores case.
    QVERIFY(server.provider(QStringLiteral("dtspnmicimp")));
    QVERIFY(errorOf([&] {
        server.provider(QStringLiteral("DtsPNoExiste"));
    }).contains(QLatin1String("DtsPNoExiste")));
}

void TestAppServer::programPathsAnswerInTheOrderReceived_data()
{
    QTest::addColumn<QString>("programs");
    QTest::addColumn<QString>("answer");
    QTest::newRow("the seven programs of the screen, repeats kept")
        << programList
        << "\"Nómina/Maestros/Conceptos de Nómina\",\"Nómina/Maestros/Beneficiarios\",\"Nómina/Maestros/Beneficiarios\","
           "\"Nómina/Maestros/Beneficiarios\",\"Nómina/Maestros/Gastos y Centros de Costo\","
           "\"Contabilidad/Maestros/Plan de Cuentas\",\"Contabilidad/Maestros/Plan de Cuentas\"";
    // The middle code has no path and answers with an empty quoted item, so the third path still
    // lines up with the third code.
    QTest::newRow("a program without a path keeps its place")
        << "\"VNmGacon\",\"VNmNoExiste\",\"VNmctaco\""
        << "\"Nómina/Maestros/Gastos y Centros de Costo\",\"\",\"Contabilidad/Maestros/Plan de Cuentas\"";
    QTest::newRow("unquoted codes separated by blanks")
        << "VNmGacon VNmctaco"
        << "\"Nómina/Maestros/Gastos y Centros de Costo\","
           "\"Contabilidad/Maestros/Plan de Cuentas\"";
    QTest::newRow("codes compare without regard to case")
        << "\"vnmctaco\""
        << "\"Contabilidad/Maestros/Plan de Cuentas\"";
    QTest::newRow("an empty list gives an empty answer") << QString() << QString();
    QTest::newRow("a comma and a blank at the end add no program")
        << "\"VNmGacon\", "
        << "\"Nómina/Maestros/Gastos y Centros de Costo\"";
}

void TestAppServer::programPathsAnswerInTheOrderReceived()
{
    QFETCH(QString, programs);
    QFETCH(QString, answer);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    database.applyToLoginGlobals();
    const std::unique_ptr<AppServer> server = ServerRegistry::create(VNmIcimpDmr::classId(), {});
    // Element 0 is itself a list holding one text, so all the codes travel as a single string.
    // Element 4 starts as an invalid variant and is filled by the call.
    QVariantList arguments { QVariant(QVariantList { programs }), QStringLiteral("ADMIN clave 1S"),
        QStringLiteral("S"), QStringLiteral("ADMIN"), QVariant() };
    server->call(QStringLiteral("BuscarPathProgramaArreglo"), arguments);
    QCOMPARE(arguments.at(4).toList(), QVariantList { answer });
    // Elements 2 and 3 have to come back with the values they went in with; only the fifth carries
    // the answer.
    QCOMPARE(arguments.at(2).toString(), QStringLiteral("S"));
    QCOMPARE(arguments.at(3).toString(), QStringLiteral("ADMIN"));
}

void TestAppServer::theProgramListIsReadAsThePlatformReadsCommaText_data()
{
    // Rows give input only. The expected count is worked out in the test by splitting the same
    // text, so a new row needs no answer written beside it.
    QTest::addColumn<QString>("programs");
    QTest::newRow("a comma and a blank at the end") << "VNmGacon, ";
    QTest::newRow("a comma at the end") << "VNmGacon,";
    QTest::newRow("blanks around the commas") << " VNmGacon ,  VNmctaco , VNmConce ";
    QTest::newRow("two commas in a row") << "VNmGacon,,VNmctaco";
    QTest::newRow("a quoted code with a blank and a comma") << "\"VNm Gacon, otro\",VNmctaco";
    QTest::newRow("a doubled quote inside quotes") << "\"VNm\"\"Gacon\",VNmctaco";
    QTest::newRow("an unclosed quote") << "VNmGacon,\"VNmctaco, VNmConce";
    QTest::newRow("tabs and line breaks as separators") << "VNmGacon\tVNmctaco\r\nVNmConce";
}

// The screen splits the answer as a comma text (CommaText.h); one path per program it sent.
void TestAppServer::theProgramListIsReadAsThePlatformReadsCommaText()
{
    QFETCH(QString, programs);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    database.applyToLoginGlobals();
    VNmIcimpDmr server(database.settings());
    QVariantList arguments { QVariant(QVariantList { programs }), QStringLiteral("ADMIN clave 1S"),
        QString(), QString(), QVariant() };
    server.call(QStringLiteral("BuscarPathProgramaArreglo"), arguments);
    const QStringList codes = splitCommaText(programs);
    // value(0) yields an invalid variant when the list is empty, where at(0) would be out of
    // range, so a missing answer reaches the size check as empty text.
    const QStringList paths = splitCommaText(arguments.at(4).toList().value(0).toString());
    QCOMPARE(paths.size(), codes.size());
    // Matching sizes alone would not notice paths in the wrong order. In the row with blanks
    // around the commas VNmctaco has index 1, so path 1 must be its path; rows without that code
    // get the size check only.
    const int index = int(codes.indexOf(QStringLiteral("VNmctaco")));
    if (index >= 0)
        QCOMPARE(paths.at(index), QStringLiteral("Contabilidad/Maestros/Plan de Cuentas"));
}

void TestAppServer::programPathsComeFromTheProgramTable()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    // The row is inserted by the test itself, with quotes and a comma in its path, so the expected
    // answer can only come from the table and has to be escaped.
    QSqlQuery query(database.database().connection());
    QVERIFY(query.exec(
        QStringLiteral("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, PAT_PROG) "
                       "VALUES ('VNmConce', 'Conceptos', 'Nómina/Los \"Conceptos\", todos')")));
    VNmIcimpDmr server(database.settings());
    QVariantList arguments { QVariant(QVariantList { QStringLiteral("\"VNmConce\",\"VNmBepro\"") }),
        QStringLiteral("ADMIN secreta 1S"), QString(), QString(), QVariant() };
    server.call(QStringLiteral("BuscarPathProgramaArreglo"), arguments);
    // The stored path comes back in quotes with each inner quote doubled, and its comma stays
    // inside the item. VNmBepro was not inserted, so it answers with an empty item.
    QCOMPARE(arguments.at(4).toList(),
        QVariantList { QStringLiteral("\"Nómina/Los \"\"Conceptos\"\", todos\",\"\"") });
}

void TestAppServer::aLateBoundCallNeedsAKnownMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("argumentCount");
    QTest::newRow("a method the server does not have") << "BorrarTodo" << 0;
    // The successful calls in this file pass five arguments, so four is one too few.
    QTest::newRow("a known method with too few arguments") << "BuscarPathProgramaArreglo" << 4;
    // QObject declares deleteLater as a slot, so a lookup by name over all of the object's slots
    // would find it; call() has to refuse it.
    QTest::newRow("a slot of every object is not a server method") << "deleteLater" << 0;
}

void TestAppServer::aLateBoundCallNeedsAKnownMethod()
{
    QFETCH(QString, method);
    QFETCH(int, argumentCount);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    VNmIcimpDmr server(database.settings());
    // Parentheses matter: they make a list of that many invalid variants, whereas braces would
    // make a list holding the number itself.
    QVariantList arguments(argumentCount);
    QVERIFY(errorOf([&] { server.call(method, arguments); }).contains(method));
}

void TestAppServer::namedParametersBecomePositional_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("markers in order")
        << "WHERE A = :P_COD_EMPR AND B = :P_COD_CONC"
        << "WHERE A = ?1 AND B = ?2" << QStringList { "P_COD_EMPR", "P_COD_CONC" };
    // Names compare without regard to case: :x finds :X, takes ?1 again, and the name list keeps
    // one entry in the first spelling.
    QTest::newRow("a repeated name reuses its marker")
        << "WHERE A = :X OR B = :x"
        << "WHERE A = ?1 OR B = ?1" << QStringList { "X" };
    // The doubled quote in it''s does not end the literal, so :C is still text and D becomes the
    // first parameter.
    QTest::newRow("quoted text and names are left alone")
        << "SELECT ':A', \":B\", 'it''s :C' WHERE D = :D"
        << "SELECT ':A', \":B\", 'it''s :C' WHERE D = ?1" << QStringList { "D" };
    QTest::newRow("comments are left alone") << "-- :A\nSELECT /* :B */ :C"
                                             << "-- :A\nSELECT /* :B */ ?1" << QStringList { "C" };
    QTest::newRow("a cast is not a parameter") << "SELECT X::TEXT, :Y"
                                               << "SELECT X::TEXT, ?1" << QStringList { "Y" };
    // One colon is inside quotes and the other is followed by a blank, so no name starts at either
    // and the name list is empty.
    QTest::newRow("a lone colon stays") << "SELECT ': ' || : 1"
                                        << "SELECT ': ' || : 1" << QStringList {};
}

void TestAppServer::namedParametersBecomePositional()
{
    QFETCH(QString, text);
    QFETCH(QString, prepared);
    QFETCH(QStringList, names);
    const SqlStatement statement(text, SqlDialect::of(SqlBackend::SQLite));
    QCOMPARE(statement.prepared(), prepared);
    QCOMPARE(statement.parameterNames(), names);
    const SqlStatement forPostgres(text, SqlDialect::of(SqlBackend::PostgreSQL));
    // PostgreSQL numbers the same way with another sign, so ?1 becomes $1. Every question mark in
    // the expected text is swapped, so a row must not hold one that is meant to stay.
    QCOMPARE(forPostgres.prepared(), QString(prepared).replace(u'?', u'$'));
}

QTEST_GUILESS_MAIN(TestAppServer)
#include "tst_appserver.moc"
