#include "ShellOptions.h"

#include "TextFunctions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
QString decoded(QStringView text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

bool parsePostgres(QStringView rest, DatabaseLogin &login, QString &error)
{
    login.protocol = QStringLiteral("postgresql");
    QStringView query;
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.sliced(mark + 1);
        rest = rest.first(mark);
    }
    QStringView path;
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        path = rest.sliced(slash + 1);
        rest = rest.first(slash);
    }
    QString host;
    QString port;
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) {
        const QStringView userInfo = rest.first(at);
        if (userInfo.contains(u':')) {
            error = QStringLiteral("--db: the password does not go into the URI; "
                                   "give it in VARDEL_PASSWORD or at the prompt");
            return false;
        }
        login.user = decoded(userInfo);
        rest = rest.sliced(at + 1);
    }
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) {
            error = QStringLiteral("--db: unclosed '[' in the host");
            return false;
        }
        host = rest.first(close + 1).toString();
        rest = rest.sliced(close + 1);
        if (rest.startsWith(u':'))
            port = rest.sliced(1).toString();
        else if (!rest.isEmpty()) {
            error = QStringLiteral("--db: unexpected text after the host");
            return false;
        }
    } else if (const qsizetype colon = rest.lastIndexOf(u':'); colon >= 0) {
        host = decoded(rest.first(colon));
        port = rest.sliced(colon + 1).toString();
    } else {
        host = decoded(rest);
    }
    login.alias = decoded(path);

    const QUrlQuery parameters(query.toString());
    for (const auto &[key, value] : parameters.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host")
            host = value;
        else if (key == u"port")
            port = value;
        else if (key == u"user")
            login.user = value;
        else if (key == u"dbname")
            login.alias = value;
        else if (key == u"password") {
            error = QStringLiteral("--db: the password does not go into the URI; "
                                   "give it in VARDEL_PASSWORD or at the prompt");
            return false;
        } else {
            error = QStringLiteral("--db: unsupported URI parameter '%1'").arg(cutForMessage(key));
            return false;
        }
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number < 1 || number > 65535) {
            error = QStringLiteral("--db: '%1' is not a port number").arg(cutForMessage(port));
            return false;
        }
    }
    login.server = port.isEmpty() ? host : host + u':' + port;
    return true;
}
} // namespace

QString loginUserCode(uid_t uid)
{
    QString name = qEnvironmentVariable("USER").trimmed();
    if (name.isEmpty()) {
        const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 1024);
        passwd entry {};
        passwd *found = nullptr;
        int status = 0;
        while ((status = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
            buffer.resize(buffer.size() * 2);
        if (status == 0 && found && found->pw_name)
            name = QFile::decodeName(found->pw_name).trimmed();
    }
    return name.toUpper();
}

QString loginUserCode()
{
    return loginUserCode(getuid());
}

bool decodeLocalText(const QByteArray &bytes, QString &text)
{
    text = QFile::decodeName(bytes);
    return QFile::encodeName(text) == bytes;
}

bool decodeArguments(const QList<QByteArray> &arguments, QStringList &decoded, QString &error)
{
    decoded.clear();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString text;
        if (!decodeLocalText(arguments.at(i), text)) {
            error = QStringLiteral("argument %1 (\"%2\") is not valid text in the local encoding "
                                   "(UTF-8): as a file name it would name another file. Rename the "
                                   "file, or give its name in UTF-8.")
                        .arg(QString::number(i), cutPathForMessage(text));
            return false;
        }
        decoded.append(text);
    }
    return true;
}

bool parseDatabase(const QString &text, DatabaseLogin &login, QString &error)
{
    login = DatabaseLogin();
    if (text.startsWith(u"sqlite:")) {
        const QString path = text.mid(7);
        if (path.isEmpty()) {
            error = QStringLiteral("--db: sqlite: needs a file path (sqlite:PATH)");
            return false;
        }
        login.protocol = QStringLiteral("sqlite");
        login.server = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        return true;
    }
    for (const QStringView scheme : { u"postgresql://", u"postgres://" }) {
        if (text.startsWith(scheme))
            return parsePostgres(QStringView(text).sliced(scheme.size()), login, error);
    }
    error = QStringLiteral("--db: '%1' is neither sqlite:PATH nor a postgresql:// URI")
                .arg(cutPathForMessage(text));
    return false;
}

ParseResult parseShellOptions(const QStringList &arguments, const QString &defaultModule,
    const QString &defaultDatabase, ShellOptions &options, QString &message,
    const QString &savedDatabase)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Loads the imputation-rules module and shows its screen.\n"
        "vardel check --db DATABASE --company N [--tab LETTER] [--format text|csv|json] checks "
        "the stored rules of a company without a screen (see vardel check --help).\n"
        "vardel init --db DATABASE [--demo] makes a new database ready, with the demo data or "
        "empty (see vardel init --help).\n"
        "vardel history --db DATABASE --company N [--since DATE] [--until DATE] [--rule "
        "TYPE:ITEM:EXPENSE] [--format text|csv|json] lists the history of a company's rules "
        "(see vardel history --help).\n"
        "vardel history --verify --db DATABASE checks that the history's seal chain holds.\n"
        "vardel simulate --db DATABASE --company N --amounts FILE [--format text|csv|json|pdf] "
        "[--out FILE] shows the journal a payroll run's totals would post (see vardel simulate "
        "--help).\n"
        "vardel load --db DATABASE --master NAME [--company N] [--dry-run] [--format text|json] "
        "FILE loads a master of a company from CSV or XLSX (see vardel load --help).\n"
        "vardel import --db DATABASE --company N FILE [--dry-run] [--format text|json] imports "
        "a CSV or XLSX file of rules, all of them or none (see vardel import --help).\n"
        "vardel copy --db DATABASE --from N --to M [--tab LETTERS] [--map FILE] [--replace] "
        "[--dry-run] [--format text|json] copies one company's rules into another (see vardel "
        "copy --help).\n"
        "vardel export --db DATABASE --company N [--tab LETTER] --format csv|xlsx --out FILE "
        "writes a company's rules to a file (see vardel export --help).\n"
        "vardel grant --db DATABASE --role ROLE --level lectura|edicion gives a PostgreSQL login "
        "role one of the module's levels (see vardel grant --help).\n"
        "The PostgreSQL password comes from VARDEL_PASSWORD, libpq's PGPASSWORD or password "
        "file, or a prompt; never from the command line."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows these options."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH or a postgresql:// URI (default: the database "
                       "the user's settings name, saved by Archivo > Conectar a..., else "
                       "sqlite:%1).")
            .arg(defaultDatabase),
        QStringLiteral("database"));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("Code of the suite user (default: the login name, from USER or the "
                       "password database, upper-cased)."),
        QStringLiteral("code"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Current company code (default: 1)."), QStringLiteral("code"));
    const QCommandLineOption params(QStringLiteral("params"),
        QStringLiteral("Free parameter string for the module."), QStringLiteral("text"));
    const QCommandLineOption module(QStringLiteral("module"),
        QStringLiteral("Module library to load (default: %1).").arg(defaultModule),
        QStringLiteral("path"));
    const QCommandLineOption programs(QStringLiteral("programs"),
        QStringLiteral("Folder of the suite's programs that the field labels open (an absolute "
                       "path; default: VARDEL_PROGRAMS). Without it the labels open nothing; a "
                       "program named outside it is never started."),
        QStringLiteral("folder"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
        QStringLiteral("Loads the module, saves the screen as PNG to FILE, unloads and exits "
                       "(works without a display)."),
        QStringLiteral("file"));
    const QCommandLineOption printPdf(QStringLiteral("print-pdf"),
        QStringLiteral("Writes the listing as it would print to "
                       "FILE and exits."),
        QStringLiteral("file"));
    QStringList letters;
    for (const ItemType &type : ItemTypes::all)
        letters << type.letterText();
    const QString lastLetter = letters.last();
    const QString tabDefault = ShellOptions().tab;
    const QCommandLineOption tab(QStringLiteral("tab"),
        QStringLiteral("Item type of --print-pdf: %1 or %2 (default: %3).")
            .arg(letters.mid(0, letters.size() - 1).join(QStringLiteral(", ")), lastLetter,
                tabDefault),
        letters.join(u'|'));
    parser.addOptions(
        { help, db, user, company, params, module, programs, screenshot, printPdf, tab });

    if (!parser.parse(arguments)) {
        // The parser quotes an unknown option whole.
        message = cutForMessage(parser.errorText(), 200) + QStringLiteral("\nSee --help.");
        return ParseResult::Error;
    }
    if (parser.isSet(help)) {
        // Without an application object the parser cannot name the program.
        message = parser.helpText().replace(
            QStringLiteral("<executable_name>"), QStringLiteral("vardel"));
        return ParseResult::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("Unexpected argument '%1'. See --help.")
                      .arg(cutForMessage(parser.positionalArguments().first()));
        return ParseResult::Error;
    }

    options.source = parser.isSet(db) ? DatabaseSource::Option
        : savedDatabase.isEmpty()     ? DatabaseSource::Demo
                                      : DatabaseSource::Settings;
    if (options.source == DatabaseSource::Demo && defaultDatabase.isEmpty()) {
        message = QStringLiteral("the folder of the default database (XDG_DATA_HOME, or HOME) is "
                                 "not valid text in the local encoding (UTF-8); give --db");
        return ParseResult::Error;
    }
    switch (options.source) {
    case DatabaseSource::Option:
        options.database = parser.value(db);
        break;
    case DatabaseSource::Settings:
        options.database = savedDatabase;
        break;
    case DatabaseSource::Demo:
        options.database = QStringLiteral("sqlite:") + defaultDatabase;
        break;
    }
    if (!parseDatabase(options.database, options.login, message)) {
        if (options.source == DatabaseSource::Settings)
            message = QStringLiteral("the database your settings name: %1").arg(message);
        return ParseResult::Error;
    }
    if (parser.isSet(user))
        options.user = parser.value(user);
    // Every rule the user posts carries the code: without one, nothing could be saved.
    if (options.user.trimmed().isEmpty()) {
        message = parser.isSet(user)
            ? QStringLiteral("--user: the user code is empty")
            : QStringLiteral("no user code: USER is not set and the password database has no "
                             "name for this process's user; give --user CODE");
        return ParseResult::Error;
    }
    if (parser.isSet(company)) {
        bool ok = false;
        options.company = parser.value(company).toInt(&ok);
        if (!ok) {
            message = QStringLiteral("--company: '%1' is not a company code (an integer)")
                          .arg(cutForMessage(parser.value(company)));
            return ParseResult::Error;
        }
    }
    options.params = parser.value(params);
    options.modulePath = parser.isSet(module) ? parser.value(module) : defaultModule;
    const QString programsFolder
        = parser.isSet(programs) ? parser.value(programs) : qEnvironmentVariable("VARDEL_PROGRAMS");
    if (!programsFolder.isEmpty()) {
        if (!QDir::isAbsolutePath(programsFolder)) {
            message = QStringLiteral("%1: '%2' is not an absolute folder")
                          .arg(parser.isSet(programs) ? QStringLiteral("--programs")
                                                      : QStringLiteral("VARDEL_PROGRAMS"),
                              cutPathForMessage(programsFolder));
            return ParseResult::Error;
        }
        options.programs = QDir::cleanPath(programsFolder);
    }
    options.screenshot = parser.value(screenshot);
    options.printPdf = parser.value(printPdf);
    if (parser.isSet(tab)) {
        options.tab = parser.value(tab);
        if (!ItemTypes::find(options.tab)) {
            message = QStringLiteral("--tab: '%1' is not one of %2")
                          .arg(cutForMessage(options.tab), letters.join(QStringLiteral(", ")));
            return ParseResult::Error;
        }
    }
    if (!options.screenshot.isEmpty() && !options.printPdf.isEmpty()) {
        message = QStringLiteral("--screenshot and --print-pdf exclude each other");
        return ParseResult::Error;
    }
    return ParseResult::Run;
}
