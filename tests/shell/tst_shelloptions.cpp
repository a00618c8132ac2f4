/*
 * Checks how the command line, the environment and a database string become the shell's settings,
 * and what the messages say when one of them is refused. Nearly all tests are tables: a _data
 * function adds the rows, and the function with the same base name runs once for each row. Refused
 * rows hold a fragment that the message must contain, and where the input is a megabyte long the
 * fragment shows where the quote is cut. Some tests change the environment of the process itself,
 * which later rows share, so the variables are put back or removed before the next row runs.
 */
#include "Password.h"
#include "ShellOptions.h"

#include <QFile>

#include <QTest>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace {

// The process's login name as the system's own tool prints it.
QString loginNameFromId()
{
    // Asks a separate program, so the expected name does not come from the same lookup that is
    // under test.
    FILE *pipe = popen("id -un", "r");
    if (!pipe)
        return {};
    // fgets stores at most 255 characters and the closing zero. The newline it keeps is dropped by
    // trimmed().
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    // Any failure gives an empty name, which the caller has to check for.
    return read ? QString::fromLocal8Bit(line).trimmed() : QString();
}

// A user id the password database has no entry for.
uid_t uidWithoutEntry()
{
    // Counts up from 61000 to the first id without an entry: if 61000 and 61001 are taken, the
    // result is 61002.
    uid_t uid = 61000;
    while (getpwuid(uid))
        ++uid;
    return uid;
}

} // namespace

class TestShellOptions : public QObject {
    Q_OBJECT
private slots:
    void databaseMapsOntoTheLogin_data();
    void databaseMapsOntoTheLogin();
    void refusedDatabases_data();
    void refusedDatabases();
    void defaultsAndOptions();
    void refusedOptions_data();
    void refusedOptions();
    void passwordLeavesTheEnvironmentOnceRead_data();
    void passwordLeavesTheEnvironmentOnceRead();
    void programsFolder_data();
    void programsFolder();
    void argumentsMustBeValidText_data();
    void argumentsMustBeValidText();
    void theLoginNameIsTheDefaultUserCode_data();
    void theLoginNameIsTheDefaultUserCode();
    void theShellNeedsAUserCode_data();
    void theShellNeedsAUserCode();
};

void TestShellOptions::theLoginNameIsTheDefaultUserCode_data()
{
    QTest::addColumn<QByteArray>("environment"); // USER; null: unset
    QTest::addColumn<bool>("hasEntry"); // whether the password database knows the user
    QTest::addColumn<QString>("code");
    const QString ownName = loginNameFromId();
    // If the name could not be read, the rows below would expect an empty code and say nothing
    // about the password database.
    QVERIFY(!ownName.isEmpty());
    QTest::newRow("USER names the user, upper-cased")
        << QByteArray("ana.maria") << true << "ANA.MARIA";
    // The id has no entry in this row, so the code can only have come from USER.
    QTest::newRow("USER comes before the password database") << QByteArray("ana") << false << "ANA";
    QTest::newRow("without USER the password database names the user")
        << QByteArray() << true << ownName.toUpper();
    // Set but blank, unlike the null value of the row before, which removes the variable.
    QTest::newRow("a blank USER counts as unset") << QByteArray("  ") << true << ownName.toUpper();
    QTest::newRow("without USER and without an entry there is none") << QByteArray() << false << "";
}

void TestShellOptions::theLoginNameIsTheDefaultUserCode()
{
    QFETCH(QByteArray, environment);
    QFETCH(bool, hasEntry);
    QFETCH(QString, code);
    // The old value is put back before the comparison, because a failing QCOMPARE returns at once
    // and would leave the changed USER to the rows that follow.
    const QByteArray saved = qgetenv("USER");
    // Kept apart from the value, so that a USER set to empty text is put back as set and not
    // removed.
    const bool wasSet = qEnvironmentVariableIsSet("USER");
    // isNull() and not isEmpty(): a null value stands for an unset variable, an empty one would be
    // a variable set to nothing.
    if (environment.isNull())
        qunsetenv("USER");
    else
        qputenv("USER", environment);
    // The entry is taken away by choosing another user id. With USER "ana" and no entry the result
    // is "ANA".
    const QString found = loginUserCode(hasEntry ? getuid() : uidWithoutEntry());
    if (wasSet)
        qputenv("USER", saved);
    else
        qunsetenv("USER");
    QCOMPARE(found, code);
}

void TestShellOptions::theShellNeedsAUserCode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("defaultUser");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("error");
    QTest::newRow("--user comes before the login name")
        << QStringList { "vardel", "--user", "ana" } << "PEDRO"
        << "ana"
        << "";
    // The user column is compared only in rows with an empty error, so in the refused rows below
    // it has no effect.
    QTest::newRow("without --user the login name is the code")
        << QStringList { "vardel" } << "PEDRO"
        << "PEDRO"
        << "";
    QTest::newRow("without --user and without a login name the shell does not start")
        << QStringList { "vardel" } << ""
        << ""
        << "dé --user CÓDIGO";
    // The default PEDRO is there, yet an empty option does not fall back on it: giving --user with
    // nothing is an error.
    QTest::newRow("an empty --user is refused") << QStringList { "vardel", "--user", "" } << "PEDRO"
                                                << ""
                                                << "--user: el código de usuario está vacío";
    QTest::newRow("a blank --user is refused")
        << QStringList { "vardel", "--user", "  " } << "PEDRO"
        << ""
        << "--user: el código de usuario está vacío";
}

void TestShellOptions::theShellNeedsAUserCode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, defaultUser);
    QFETCH(QString, user);
    QFETCH(QString, error);
    ShellOptions options;
    // The default goes in before parsing. The parser replaces it when --user is given and
    // otherwise leaves it, so "PEDRO" with --user ana ends as "ana", in the case it was typed.
    options.user = defaultUser;
    QString message;
    const ParseResult result = parseShellOptions(arguments, "/m.so", "/d.sqlite", options, message);
    if (error.isEmpty()) {
        QCOMPARE(result, ParseResult::Run);
        QCOMPARE(options.user, user);
    } else {
        QCOMPARE(result, ParseResult::Error);
        QVERIFY2(message.contains(error), qPrintable(message));
    }
}

void TestShellOptions::argumentsMustBeValidText_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain ASCII is taken") << QByteArray("sqlite:/data/demo.sqlite") << true;
    // C3 A9 is the two-byte UTF-8 form of é.
    QTest::newRow("an accent in UTF-8 is taken")
        << QByteArray("sqlite:/data/caf\xc3\xa9.sqlite") << true;
    // E9 alone opens a three-byte sequence in UTF-8, and the dot after it cannot continue one.
    QTest::newRow("an accent in Latin-1 is refused")
        << QByteArray("sqlite:/data/caf\xe9.sqlite") << false;
    // E2 82 are the first two bytes of three, and a dot stands where the third should be.
    QTest::newRow("a sequence cut short is refused") << QByteArray("/data/x\xe2\x82.png") << false;
    // C0 AF spells the slash, 2F, in two bytes, which UTF-8 forbids. The literal is split because
    // the "e" of "etc" would otherwise be read as another hex digit of \xaf.
    QTest::newRow("an overlong slash is refused") << QByteArray("/data/\xc0\xaf"
                                                                "etc")
                                                  << false;
    // ED A0 80 would be U+D800, half of a surrogate pair, which UTF-8 may not hold.
    QTest::newRow("an encoded surrogate is refused")
        << QByteArray("/data/\xed\xa0\x80.pdf") << false;
    // If the name were put into the message with one QString::arg() and others followed, its %1
    // and %2 could be taken for places to fill. They must come out unchanged.
    QTest::newRow("a name in Latin-1 holding %1 and %2 is quoted as it is")
        << QByteArray("/data/%2%1caf\xe9.sqlite") << false;
    QTest::newRow("a megabyte name in Latin-1 is refused and quoted cut")
        << QByteArray("/data/\xe9") + QByteArray(1024 * 1024, 'x') << false;
}

void TestShellOptions::argumentsMustBeValidText()
{
    QFETCH(QByteArray, argument);
    QFETCH(bool, taken);
    QStringList decoded;
    QString error;
    // The argument under test comes third, so it is number 2 in the message, counting the program
    // name as 0.
    QCOMPARE(decodeArguments({ "vardel", "--db", argument }, decoded, error), taken);
    if (taken) {
        QCOMPARE(decoded.size(), 3);
        // Encoding the text again must give the same bytes, or the path would name another file
        // than the one the user typed.
        QCOMPARE(QFile::encodeName(decoded.at(2)), argument);
    } else {
        // As decoded, a byte that is no UTF-8 shown as the replacement character.
        QVERIFY2(error.contains(
                     QStringLiteral("El argumento 2 (\"") + QFile::decodeName(argument).left(100)),
            qPrintable(error.left(400)));
        QVERIFY2(error.contains(QStringLiteral("UTF-8")), qPrintable(error.left(400)));
        // The check above wants the first 100 characters quoted, and this one sets the upper
        // limit: a megabyte of input still gives fewer than 600 characters.
        QVERIFY2(error.size() < 600, qPrintable(QString::number(error.size())));
    }
}

void TestShellOptions::passwordLeavesTheEnvironmentOnceRead_data()
{
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("libpqs");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("ours alone is the password")
        << QByteArray("Cl4ve-De-Prueba-7731") << QByteArray() << QByteArray("Cl4ve-De-Prueba-7731");
    QTest::newRow("libpq's alone is the password")
        << QByteArray() << QByteArray("Pg-Clave-4410") << QByteArray("Pg-Clave-4410");
    // Both variables are set here. The one not used must be removed too, or its password would
    // stay in the environment.
    QTest::newRow("ours comes first, and libpq's goes too")
        << QByteArray("Cl4ve-De-Prueba-7731") << QByteArray("Pg-Clave-4410")
        << QByteArray("Cl4ve-De-Prueba-7731");
}

void TestShellOptions::passwordLeavesTheEnvironmentOnceRead()
{
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, libpqs);
    QFETCH(QByteArray, password);
    // An empty column leaves its variable alone, so the row counts on it not being set already.
    // The checks below make sure that both are gone when a row ends.
    if (!ours.isEmpty())
        qputenv("VARDEL_PASSWORD", ours);
    if (!libpqs.isEmpty())
        qputenv("PGPASSWORD", libpqs);
    QCOMPARE(resolvePassword(QStringLiteral("ana"), QStringLiteral("db")),
        QString::fromLatin1(password));
    QVERIFY(!qEnvironmentVariableIsSet("VARDEL_PASSWORD"));
    QVERIFY(!qEnvironmentVariableIsSet("PGPASSWORD"));
    // Programs started from here inherit nothing of them, and neither does a look at the process.
    QFile environment(QStringLiteral("/proc/self/environ"));
    QVERIFY(environment.open(QIODevice::ReadOnly));
    const QByteArray block = environment.readAll();
    // The empty value is let through first, because a byte array always contains an empty one and
    // the row would fail for a password it never set.
    for (const QByteArray &secret : { ours, libpqs })
        QVERIFY(secret.isEmpty() || !block.contains(secret));
}

void TestShellOptions::databaseMapsOntoTheLogin_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::newRow("an SQLite file") << "sqlite:/data/demo.sqlite"
                                    << "sqlite"
                                    << ""
                                    << "/data/demo.sqlite"
                                    << "";
    // The step back is resolved in the text: /data/x/../demo.sqlite becomes /data/demo.sqlite.
    QTest::newRow("an SQLite path is made absolute and clean") << "sqlite:/data/x/../demo.sqlite"
                                                               << "sqlite"
                                                               << ""
                                                               << "/data/demo.sqlite"
                                                               << "";
    // The name after the slash becomes the alias, host and port stay joined in the server, and the
    // part before the @ becomes the user.
    QTest::newRow("a full PostgreSQL URI") << "postgresql://nomina@db.example:5433/vardel"
                                           << "postgresql"
                                           << "vardel"
                                           << "db.example:5433"
                                           << "nomina";
    // Without a port the server is the bare host, with no colon after it.
    QTest::newRow("the short scheme") << "postgres://db/vardel"
                                      << "postgresql"
                                      << "vardel"
                                      << "db"
                                      << "";
    QTest::newRow("no host means libpq's default") << "postgresql:///vardel"
                                                   << "postgresql"
                                                   << "vardel"
                                                   << ""
                                                   << "";
    // A plain slash would end the host part, so the folder comes encoded: %2Ftmp%2Fpg is decoded
    // to /tmp/pg, and the port follows as in /tmp/pg:5432.
    QTest::newRow("a percent-encoded socket folder") << "postgresql://%2Ftmp%2Fpg:5432/vardel"
                                                     << "postgresql"
                                                     << "vardel"
                                                     << "/tmp/pg:5432"
                                                     << "";
    // dbname takes the place of the "x" in the path. The separate host and port are joined in the
    // same form as those of a URI, /run/pg:6000.
    QTest::newRow("query parameters override the URI")
        << "postgresql:///x?host=/run/pg&port=6000&user=ana&dbname=vardel"
        << "postgresql"
        << "vardel"
        << "/run/pg:6000"
        << "ana";
}

void TestShellOptions::databaseMapsOntoTheLogin()
{
    QFETCH(QString, database);
    DatabaseLogin login;
    QString error;
    QVERIFY2(parseDatabase(database, login, error), qPrintable(error));
    // QTEST fetches the expected value from the column it names, so only the input needs a QFETCH
    // above.
    QTEST(login.protocol, "protocol");
    QTEST(login.alias, "alias");
    QTEST(login.server, "server");
    QTEST(login.user, "user");
}

void TestShellOptions::refusedDatabases_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("error");
    // The message has to name the variable that takes the password, and the test below also checks
    // that the password itself is not repeated.
    QTest::newRow("a password in the user part") << "postgresql://ana:secreto@db/vardel"
                                                 << "VARDEL_PASSWORD";
    QTest::newRow("a password as a parameter") << "postgresql://db/vardel?password=secreto"
                                               << "VARDEL_PASSWORD";
    // An unknown parameter is an error that names it, so a setting the parser does not handle is
    // not dropped without a word.
    QTest::newRow("an unknown parameter") << "postgresql://db/vardel?sslmode=require"
                                          << "sslmode";
    QTest::newRow("a port that is not a number") << "postgresql://db:abc/vardel"
                                                 << "abc";
    QTest::newRow("sqlite without a path") << "sqlite:"
                                           << "sqlite:RUTA";
    QTest::newRow("an unknown scheme") << "mysql://db/vardel"
                                       << "mysql://db/vardel";
    const QString megabyte(1024 * 1024, u'x');
    // A quoted piece ends after 60 characters with an ellipsis. With fewer or more than 60 the
    // fragment still has to match at the cut, so a smaller limit in the parser fails these rows.
    const QString quoted = QString(60, u'x') + u'…';
    QTest::newRow("a megabyte parameter name is quoted cut")
        << QStringLiteral("postgresql://db/vardel?%1=1").arg(megabyte) << quoted;
    QTest::newRow("a megabyte port is quoted cut")
        << QStringLiteral("postgresql://db:%1/vardel").arg(megabyte) << quoted;
    // Here the text starts with /data/, so the fragment checks only the opening quote and the
    // first characters. The limit on the message's length covers the cut.
    QTest::newRow("a megabyte in no known form is quoted cut")
        << QStringLiteral("/data/") + megabyte << QStringLiteral("'/data/xxx");
}

void TestShellOptions::refusedDatabases()
{
    QFETCH(QString, database);
    QFETCH(QString, error);
    DatabaseLogin login;
    QString message;
    QVERIFY(!parseDatabase(database, login, message));
    QVERIFY2(message.contains(error), qPrintable(message.left(400)));
    // "secreto" is the password in the first two rows. An error may end up in a terminal or a log,
    // so it must not hold it.
    QVERIFY2(!message.contains(QStringLiteral("secreto")), qPrintable(message.left(400)));
    // Applies to the short rows too, but it is the megabyte ones that would break it if the input
    // were quoted whole.
    QVERIFY2(message.size() < 400, qPrintable(QString::number(message.size())));
}

void TestShellOptions::defaultsAndOptions()
{
    ShellOptions options;
    QString message;
    // With the program name alone, the module and the database come from the two defaults passed
    // in. The default database is a bare path, without "sqlite:".
    QCOMPARE(
        parseShellOptions({ "vardel" }, "/m/libVNmIcimp.so", "/d/demo.sqlite", options, message),
        ParseResult::Run);
    QCOMPARE(options.modulePath, QStringLiteral("/m/libVNmIcimp.so"));
    QCOMPARE(options.login.server, QStringLiteral("/d/demo.sqlite"));
    QCOMPARE(options.company, 1);

    // A fresh object, so that nothing set by the first call can pass for a value read from these
    // options.
    ShellOptions given;
    QCOMPARE(parseShellOptions({ "vardel", "--db", "sqlite:/x.sqlite", "--user", "ANA", "--company",
                                   "3", "--params", "a \"and b\"", "--module", "/other.so",
                                   "--screenshot", "out.png" },
                 "/m/libVNmIcimp.so", "/d/demo.sqlite", given, message),
        ParseResult::Run);
    QCOMPARE(given.login.server, QStringLiteral("/x.sqlite"));
    QCOMPARE(given.user, QStringLiteral("ANA"));
    QCOMPARE(given.company, 3);
    // The quotes inside the value are kept and the text is not split at its spaces.
    QCOMPARE(given.params, QStringLiteral("a \"and b\""));
    QCOMPARE(given.modulePath, QStringLiteral("/other.so"));
    QCOMPARE(given.screenshot, QStringLiteral("out.png"));
}

void TestShellOptions::refusedOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // There is no option for a password, so this one is refused like any other unknown name.
    QTest::newRow("an unknown option") << QStringList { "vardel", "--password", "x" } << "password";
    QTest::newRow("a company that is not an integer")
        << QStringList { "vardel", "--company", "A" } << "--company";
    QTest::newRow("an unknown tab") << QStringList { "vardel", "--tab", "X" } << "--tab";
    QTest::newRow("a stray argument") << QStringList { "vardel", "extra" } << "extra";
    const QString megabyte(1024 * 1024, u'x');
    const QString quoted = QString(60, u'x') + u'…';
    QTest::newRow("a megabyte option is quoted cut")
        << QStringList { "vardel", QStringLiteral("--") + megabyte } << quoted;
    // The whole form is checked: the option's name, then the first 60 characters and the ellipsis
    // between single quotes.
    QTest::newRow("a megabyte company is quoted cut")
        << QStringList { "vardel", "--company", megabyte } << "--company: '" + quoted + "'";
    QTest::newRow("a megabyte tab is quoted cut")
        << QStringList { "vardel", "--tab", megabyte } << "--tab: '" + quoted + "'";
    QTest::newRow("a megabyte stray argument is quoted cut")
        << QStringList { "vardel", megabyte } << "'" + quoted + "'";
}

void TestShellOptions::refusedOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    ShellOptions options;
    QString message;
    QCOMPARE(
        parseShellOptions(arguments, "/m.so", "/d.sqlite", options, message), ParseResult::Error);
    // The message is cut to 400 characters in the test's own output as well, so a failure does not
    // print a megabyte.
    QVERIFY2(message.contains(error), qPrintable(message.left(400)));
    QVERIFY2(message.size() < 400, qPrintable(QString::number(message.size())));
}

void TestShellOptions::programsFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");
    QTest::newRow("neither the option nor the variable: no folder")
        << QStringList { "vardel" } << QByteArray() << ""
        << "";
    // The closing slash is removed, so the folder has one form whichever way it was written.
    QTest::newRow("the variable names the folder")
        << QStringList { "vardel" } << QByteArray("/opt/vardel/programas/")
        << "/opt/vardel/programas"
        << "";
    // Shows two rules at once: /srv/nomina/../programas is cleaned to /srv/programas, and it wins
    // over the variable's /opt/otros.
    QTest::newRow("the option comes before the variable")
        << QStringList { "vardel", "--programs", "/srv/nomina/../programas" }
        << QByteArray("/opt/otros") << "/srv/programas"
        << "";
    QTest::newRow("a relative option is refused")
        << QStringList { "vardel", "--programs", "programas" } << QByteArray() << ""
        << "--programs: 'programas'";
    // The message starts with the variable's name and not the option's, so the user knows which of
    // the two to correct.
    QTest::newRow("a relative variable is refused")
        << QStringList { "vardel" } << QByteArray("./bin") << ""
        << "VARDEL_PROGRAMS: './bin'";
    // A folder is quoted up to 200 characters, while the other refused values above are cut at 60.
    QTest::newRow("a relative option of a megabyte is refused and quoted cut")
        << QStringList { "vardel", "--programs", QString(1024 * 1024, u'p') } << QByteArray() << ""
        << QStringLiteral("--programs: '%1…'").arg(QString(200, u'p'));
}

void TestShellOptions::programsFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, environment);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    // An empty column removes the variable, so a value from the environment the tests were started
    // in cannot change the row.
    if (environment.isEmpty())
        qunsetenv("VARDEL_PROGRAMS");
    else
        qputenv("VARDEL_PROGRAMS", environment);
    ShellOptions options;
    QString message;
    const ParseResult result = parseShellOptions(arguments, "/m.so", "/d.sqlite", options, message);
    // Removed before the comparisons, since a failing one returns at once and the other tests also
    // call parseShellOptions.
    qunsetenv("VARDEL_PROGRAMS");
    if (error.isEmpty()) {
        QCOMPARE(result, ParseResult::Run);
        QCOMPARE(options.programs, folder);
    } else {
        QCOMPARE(result, ParseResult::Error);
        QVERIFY2(message.contains(error), qPrintable(message));
    }
}

// Creates no application object, so what is tested here must not need an event loop or a window.
QTEST_APPLESS_MAIN(TestShellOptions)
#include "tst_shelloptions.moc"
