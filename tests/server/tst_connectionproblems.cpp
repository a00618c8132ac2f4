// What a refused connection tells its user, read from the server's SQLSTATE by the dialect: the
// connection dialog's cases against real servers are in tests/shell/tst_connectiondialog.

#include "ConnectionProblem.h"
#include "SqlDialect.h"

#include <QTest>

// Test data columns and QFETCH carry values by metatype, so both enums are declared here, ahead of
// the tests that use them as column types.
Q_DECLARE_METATYPE(ConnectionProblem)
Q_DECLARE_METATYPE(SqlBackend)

class TestConnectionProblems : public QObject {
    Q_OBJECT
private slots:
    void eachServerCodeNamesItsProblem_data();
    void eachServerCodeNamesItsProblem();
    void eachProblemIsSaidWithWhatItConcerns_data();
    void eachProblemIsSaidWithWhatItConcerns();
};

void TestConnectionProblems::eachServerCodeNamesItsProblem_data()
{
    QTest::addColumn<SqlBackend>("backend");
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<ConnectionProblem>("problem");
    // The backend defaults to PostgreSQL, so a row names one only when it differs, as the SQLite
    // row does.
    const auto row = [](const char *name, const char *code, ConnectionProblem problem,
                         SqlBackend backend = SqlBackend::PostgreSQL) {
        QTest::newRow(name) << backend << QString::fromLatin1(code) << problem;
    };
    row("28P01 is a wrong password", "28P01", ConnectionProblem::WrongPassword);
    row("08001 is a server that could not be reached", "08001", ConnectionProblem::Unreachable);
    row("08006 is a connection that failed", "08006", ConnectionProblem::Unreachable);
    row("57P03 is a server that takes no connections now", "57P03", ConnectionProblem::Unreachable);
    row("no code is a failure before any server answered", "", ConnectionProblem::Unreachable);
    row("3D000 is a database the server lacks", "3D000", ConnectionProblem::DatabaseMissing);
    // 28000 and 28P01 share their first two characters yet name different problems, so the whole
    // code has to be compared, not just its class.
    row("28000 is a role the server does not let in", "28000", ConnectionProblem::RoleRefused);
    row("42501 is a role without the right to connect", "42501", ConnectionProblem::NoRights);
    // A code with no meaning of its own here falls to Other instead of being taken for an
    // unreachable server.
    row("53300 (too many connections) tells nothing of the kind", "53300",
        ConnectionProblem::Other);
    // The same code as in the first row, which gives WrongPassword on PostgreSQL: the reading
    // belongs to the dialect, not to the code alone.
    row("a SQLite file has no server to refuse", "28P01", ConnectionProblem::Other,
        SqlBackend::SQLite);
}

void TestConnectionProblems::eachServerCodeNamesItsProblem()
{
    QFETCH(SqlBackend, backend);
    QFETCH(QString, sqlState);
    QFETCH(ConnectionProblem, problem);
    QCOMPARE(SqlDialect::of(backend).connectionProblem(sqlState), problem);
}

void TestConnectionProblems::eachProblemIsSaidWithWhatItConcerns_data()
{
    QTest::addColumn<ConnectionProblem>("problem");
    // Each entry is a fragment the message must contain; their order and the words between them
    // are left free.
    QTest::addColumn<QStringList>("said");
    // This has to stay identical to the description the test passes to message(), since rows look
    // for it word for word.
    const QString database = QStringLiteral("la base de datos \"nomina\" del servidor \"db1\"");
    QTest::newRow("a password the server asks for")
        << ConnectionProblem::PasswordNeeded
        << QStringList { database, QStringLiteral("contraseña del rol \"clerk1\"") };
    QTest::newRow("a wrong password")
        << ConnectionProblem::WrongPassword
        << QStringList { database, QStringLiteral("no es la del rol \"clerk1\"") };
    QTest::newRow("an unreachable server")
        << ConnectionProblem::Unreachable
        << QStringList { database, QStringLiteral("el servidor no responde") };
    // This row and the next look for the server's quoted name in the sentence itself, not for the
    // full description used by the rows above.
    QTest::newRow("a missing database")
        << ConnectionProblem::DatabaseMissing
        << QStringList { QStringLiteral("\"db1\" no tiene la base de datos \"nomina\"") };
    QTest::newRow("a role not let in")
        << ConnectionProblem::RoleRefused
        << QStringList { QStringLiteral("\"db1\" no deja entrar al rol \"clerk1\"") };
    // The last fragment is a ready command with the role filled in: for clerk1 it must read --role
    // clerk1 --level lectura.
    QTest::newRow("a role without rights names the levels it needs")
        << ConnectionProblem::NoRights
        << QStringList { QStringLiteral("El rol \"clerk1\" no tiene derechos sobre ") + database,
               QStringLiteral("nivel lectura"), QStringLiteral("edicion"),
               QStringLiteral("vardel grant --role clerk1 --level lectura") };
}

void TestConnectionProblems::eachProblemIsSaidWithWhatItConcerns()
{
    QFETCH(ConnectionProblem, problem);
    QFETCH(QStringList, said);
    // The role comes first, then the full description, then the server and database names on their
    // own, for messages that build their sentence from the separate names.
    const QString message = ConnectionTerms::message(problem, QStringLiteral("clerk1"),
        QStringLiteral("la base de datos \"nomina\" del servidor \"db1\""), QStringLiteral("db1"),
        QStringLiteral("nomina"));
    // QVERIFY2 leaves the test at the first missing fragment and prints the whole message, which
    // shows what was said instead.
    for (const QString &part : said)
        QVERIFY2(message.contains(part), qPrintable(message));
}

// No test here opens a database or needs a window: codes and names are passed in as plain values,
// so a main without a GUI is enough.
QTEST_GUILESS_MAIN(TestConnectionProblems)
#include "tst_connectionproblems.moc"
