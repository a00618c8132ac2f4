/*
 * Turns the program's raw arguments into checked options for the screen. decodeArguments() makes
 * strings of the bytes, refusing those that would not survive the trip back; parseShellOptions()
 * reads the options from such strings, chooses the database among the command line, the saved
 * settings and the demo, and has parseDatabase() split it into a login. Each stops at its first
 * error with a message for the user. loginUserCode() supplies a user code from the environment or
 * the system's user database.
 */
#include "ShellOptions.h"

#include "CommandLine.h"
#include "CommandTable.h"
#include "ConnectionSettings.h"
#include "HelpText.h"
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
// Called on parts already cut out of the URI, so an escaped delimiter stays part of its text: in
// "ana%40sur@srv" the user is "ana@sur".
QString decoded(QStringView text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Shared by the two places a URI can carry a password, after the user's name and as a parameter.
// Command-line arguments can be seen in the system's process list.
QString passwordInUri()
{
    return QStringLiteral("--db: la contraseña no va en el URI; dela en VARDEL_PASSWORD o cuando "
                          "se pregunte");
}

// Takes what follows "://" and cuts it from the outside in: parameters, database name, user, then
// server and port. For "ana@srv:5433/ventas?user=eva" the server is "srv:5433", the alias "ventas"
// and the user "eva", since parameters are applied last.
bool parsePostgres(QStringView rest, DatabaseLogin &login, QString &error)
{
    login.protocol = ConnectionSettings::protocolName(SqlBackend::PostgreSQL);
    QStringView query;
    // Parameters go first, so that a '/' or '@' inside one of their values is not taken for a
    // delimiter of the main part.
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.sliced(mark + 1);
        rest = rest.first(mark);
    }
    QStringView path;
    // The first slash ends the server part; further ones belong to the database name. Cutting it
    // before the user also keeps an '@' in that name out of the search below.
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        path = rest.sliced(slash + 1);
        rest = rest.first(slash);
    }
    QString host;
    QString port;
    // The last '@' separates, so one left unescaped in the user's name stays there: "a@b@srv"
    // gives user "a@b".
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) {
        const QStringView userInfo = rest.first(at);
        // Looked for before decoding: a plain ':' announces a password, even an empty one, while
        // "%3A" is a colon within the name.
        if (userInfo.contains(u':')) {
            error = passwordInUri();
            return false;
        }
        login.user = decoded(userInfo);
        rest = rest.sliced(at + 1);
    }
    // A bracketed IPv6 server contains colons itself, so its port can be found only after the
    // closing bracket.
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) {
            error = QStringLiteral("--db: falta cerrar el '[' del servidor");
            return false;
        }
        // The brackets stay on the host; without them the port appended at the end could not be
        // told from the address.
        host = rest.first(close + 1).toString();
        rest = rest.sliced(close + 1);
        if (rest.startsWith(u':'))
            port = rest.sliced(1).toString();
        else if (!rest.isEmpty()) {
            error = QStringLiteral("--db: sobra texto después del servidor");
            return false;
        }
    } else if (const qsizetype colon = rest.lastIndexOf(u':'); colon >= 0) {
        // "srv:" leaves the port empty, which is treated further down as no port given.
        host = decoded(rest.first(colon));
        port = rest.sliced(colon + 1).toString();
    } else {
        host = decoded(rest);
    }
    // With no path the alias stays empty; no default name is filled in here.
    login.alias = decoded(path);

    // Values found here replace the ones from the main part, and a repeated key keeps its last
    // value.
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
            error = passwordInUri();
            return false;
        } else {
            // An unknown parameter is an error rather than ignored: dropping something like
            // sslmode=require would connect on other terms than the user asked for.
            error = QStringLiteral("--db: el URI no admite el parámetro '%1'")
                        .arg(cutForMessage(key));
            return false;
        }
    }
    // Checked after the parameters, so it covers a port from either place. 0 and 65536 are both
    // refused.
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number < 1 || number > 65535) {
            error = QStringLiteral("--db: '%1' no es un número de puerto").arg(cutForMessage(port));
            return false;
        }
    }
    login.server = port.isEmpty() ? host : host + u':' + port;
    return true;
}
} // namespace

// `uid` counts only when USER is unset or blank; otherwise the variable decides. An empty result
// means that no name was found, and callers have to handle it.
QString loginUserCode(uid_t uid)
{
    QString name = qEnvironmentVariable("USER").trimmed();
    if (name.isEmpty()) {
        // sysconf may answer -1 for no fixed limit; the buffer then starts at 1024 bytes.
        const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 1024);
        passwd entry {};
        passwd *found = nullptr;
        int status = 0;
        // ERANGE means that the entry did not fit, so the buffer doubles, 1024 to 2048 and on,
        // until it does. Any other status ends the loop.
        while ((status = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
            buffer.resize(buffer.size() * 2);
        // A user missing from the database gives status 0 with a null `found`, so both are tested.
        // The name points into the buffer and is copied into a QString before the buffer goes.
        if (status == 0 && found && found->pw_name)
            name = QFile::decodeName(found->pw_name).trimmed();
    }
    return name.toUpper();
}

// Uses the real user id, not the effective one: the person who started the process.
QString loginUserCode()
{
    return loginUserCode(getuid());
}

// `text` is filled even when the result is false, and decodeArguments() relies on that to quote
// the bad argument.
bool decodeLocalText(const QByteArray &bytes, QString &text)
{
    text = QFile::decodeName(bytes);
    // Bytes that cannot be decoded are replaced, so encoding the text again gives different bytes;
    // comparing the two finds the loss.
    return QFile::encodeName(text) == bytes;
}

// The number in the message is the position in the list counted from 0. After a failure `decoded`
// holds the arguments before the bad one.
bool decodeArguments(const QList<QByteArray> &arguments, QStringList &decoded, QString &error)
{
    decoded.clear();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString text;
        if (!decodeLocalText(arguments.at(i), text)) {
            error = QStringLiteral("El argumento %1 (\"%2\") no es texto válido en la codificación "
                                   "local (UTF-8): como nombre de archivo nombraría otro archivo. "
                                   "Cambie el nombre del archivo, o dé su nombre en UTF-8.")
                        .arg(QString::number(i), cutPathForMessage(text));
            return false;
        }
        decoded.append(text);
    }
    return true;
}

// Starting from a fresh login keeps fields of an earlier call from leaking in, for example an old
// user into an SQLite login.
bool parseDatabase(const QString &text, DatabaseLogin &login, QString &error)
{
    login = DatabaseLogin();
    if (text.startsWith(u"sqlite:")) {
        // 7 is the length of "sqlite:". The rest is a file path, not a URI: percent signs are kept
        // as they are.
        const QString path = text.mid(7);
        if (path.isEmpty()) {
            error = QStringLiteral("--db: sqlite: necesita la ruta de un archivo (sqlite:RUTA)");
            return false;
        }
        login.protocol = ConnectionSettings::protocolName(SqlBackend::SQLite);
        // Made absolute so that the login does not depend on a later change of working directory.
        // Whether the file exists is not checked here.
        login.server = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        return true;
    }
    // Neither scheme is a prefix of the other, so the order does not matter. The comparison is
    // case-sensitive.
    for (const QStringView scheme : { u"postgresql://", u"postgres://" }) {
        if (text.startsWith(scheme))
            return parsePostgres(QStringView(text).sliced(scheme.size()), login, error);
    }
    error = QStringLiteral("--db: '%1' no es sqlite:RUTA ni un URI postgresql://")
                .arg(cutPathForMessage(text));
    return false;
}

// `message` carries the help text on Help and the reason on Error. On Error `options` may be
// partly filled and should not be used.
ParseResult parseShellOptions(const QStringList &arguments, const QString &defaultModule,
    const QString &defaultDatabase, ShellOptions &options, QString &message,
    const QString &savedDatabase, std::span<const CommandEntry> commands)
{
    QCommandLineParser parser;
    HelpDescription description;
    description
        .paragraph(
            QStringLiteral("Carga el módulo de las reglas de imputación y muestra su pantalla."))
        .paragraph(QStringLiteral("Estas órdenes hacen su trabajo sin pantalla y terminan:"));
    // The commands serve the help text alone: a command's name among `arguments` would be refused
    // below as a surplus argument.
    for (const CommandEntry &command : commands)
        description.item(command.nameText(), command.summaryText());
    description.paragraph(CommandLine::passwordSource());
    parser.setApplicationDescription(description.text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Base de datos: sqlite:RUTA o un URI postgresql:// (por omisión, la que "
                       "nombra la configuración del usuario, guardada por Archivo > Conectar a..., "
                       "y si no, sqlite:%1).")
            .arg(defaultDatabase),
        QStringLiteral("base"));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("Código del usuario de la suite (por omisión, el nombre de inicio de "
                       "sesión, de USER o de la base de usuarios del sistema, en mayúsculas)."),
        QStringLiteral("código"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Código de la empresa actual (por omisión, 1)."), QStringLiteral("código"));
    const QCommandLineOption params(QStringLiteral("params"),
        QStringLiteral("Cadena libre de parámetros para el módulo."), QStringLiteral("texto"));
    const QCommandLineOption module(QStringLiteral("module"),
        QStringLiteral("Biblioteca del módulo que se carga (por omisión, %1).").arg(defaultModule),
        QStringLiteral("ruta"));
    const QCommandLineOption programs(QStringLiteral("programs"),
        QStringLiteral("Carpeta de los programas de la suite que abren las etiquetas de los "
                       "campos (una ruta absoluta; por omisión, VARDEL_PROGRAMS). Sin ella las "
                       "etiquetas no abren nada; un programa nombrado fuera de ella nunca se "
                       "inicia."),
        QStringLiteral("carpeta"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
        QStringLiteral("Carga el módulo, guarda la pantalla como PNG en el archivo, descarga el "
                       "módulo y termina (no necesita servidor gráfico)."),
        QStringLiteral("archivo"));
    const QCommandLineOption printPdf(QStringLiteral("print-pdf"),
        QStringLiteral("Escribe en el archivo el listado tal como se imprimiría, y termina."),
        QStringLiteral("archivo"));
    // The item types' letters feed the help, the value name and the error message, so all three
    // follow the table.
    QStringList letters;
    for (const ItemType &type : ItemTypes::all)
        letters << type.letterText();
    // Taken from a fresh ShellOptions, so the help names the default that really applies.
    const QString tabDefault = ShellOptions().tab;
    const QCommandLineOption tab(QStringLiteral("tab"),
        QStringLiteral("Tipo de concepto de --print-pdf: %1 (por omisión, %2).")
            .arg(CommandLine::oneOf(letters), tabDefault),
        letters.join(u'|'));
    parser.addOptions(
        { help, db, user, company, params, module, programs, screenshot, printPdf, tab });

    // parse() returns its failure to the caller, where process() would print and end the program
    // itself.
    if (!parser.parse(arguments)) {
        // The parser quotes an unknown option whole.
        message = cutForMessage(parser.errorText(), 200) + u'\n' + CommandLine::seeHelp({});
        return ParseResult::Error;
    }
    // Answered before the remaining checks, so help is available even with an unusable database or
    // no user code.
    if (parser.isSet(help)) {
        message = commandHelp(parser, {});
        return ParseResult::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("Sobra el argumento '%1'. %2")
                      .arg(cutForMessage(parser.positionalArguments().first()),
                          CommandLine::seeHelp({}));
        return ParseResult::Error;
    }

    // An explicit --db wins, then a saved database, then the demo. An empty --db still counts as
    // given and fails in parseDatabase().
    options.source = parser.isSet(db) ? DatabaseSource::Option
        : savedDatabase.isEmpty()     ? DatabaseSource::Demo
                                      : DatabaseSource::Settings;
    // The missing default matters only here: with --db or a saved database it would not be used.
    if (options.source == DatabaseSource::Demo && defaultDatabase.isEmpty()) {
        message = QStringLiteral("La carpeta de la base de datos por omisión (XDG_DATA_HOME, o "
                                 "HOME) no es texto válido en la codificación local (UTF-8); dé "
                                 "--db.");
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
        // Otherwise the message would speak of --db to a user who never typed it.
        if (options.source == DatabaseSource::Settings)
            message
                = QStringLiteral("La base de datos que nombra su configuración: %1").arg(message);
        return ParseResult::Error;
    }
    if (parser.isSet(user))
        options.user = parser.value(user);
    // Every rule the user posts carries the code: without one, nothing could be saved.
    if (options.user.trimmed().isEmpty()) {
        // Tells an empty --user from a login without a name, since the remedies differ. The
        // emptiness test trims, but the code is stored as given.
        message = parser.isSet(user)
            ? QStringLiteral("--user: el código de usuario está vacío")
            : QStringLiteral("No hay código de usuario: USER no está definida y la base de "
                             "usuarios del sistema no tiene nombre para el usuario de este "
                             "proceso; dé --user CÓDIGO.");
        return ParseResult::Error;
    }
    // Any whole number passes, negative ones included; whether the company exists is not asked
    // here.
    if (parser.isSet(company)) {
        bool ok = false;
        options.company = parser.value(company).toInt(&ok);
        if (!ok) {
            message = QStringLiteral("--company: '%1' no es un código de empresa (un entero)")
                          .arg(cutForMessage(parser.value(company)));
            return ParseResult::Error;
        }
    }
    // value() gives an empty text for an absent option without a default, so this one,
    // --screenshot and --print-pdf need no isSet() test.
    options.params = parser.value(params);
    options.modulePath = parser.isSet(module) ? parser.value(module) : defaultModule;
    // Being set is what counts: `--programs ""` overrides the variable and leaves the labels
    // without a folder.
    const QString programsFolder
        = parser.isSet(programs) ? parser.value(programs) : qEnvironmentVariable("VARDEL_PROGRAMS");
    if (!programsFolder.isEmpty()) {
        // A relative folder would mean different programs depending on where the process was
        // started.
        if (!QDir::isAbsolutePath(programsFolder)) {
            message = QStringLiteral("%1: '%2' no es una carpeta absoluta")
                          .arg(parser.isSet(programs) ? QStringLiteral("--programs")
                                                      : QStringLiteral("VARDEL_PROGRAMS"),
                              cutPathForMessage(programsFolder));
            return ParseResult::Error;
        }
        options.programs = QDir::cleanPath(programsFolder);
    }
    options.screenshot = parser.value(screenshot);
    options.printPdf = parser.value(printPdf);
    // Checked even without --print-pdf, so a mistyped letter is reported rather than passed over.
    if (parser.isSet(tab)) {
        options.tab = parser.value(tab);
        if (!ItemTypes::find(options.tab)) {
            message = QStringLiteral("--tab: '%1' no es %2")
                          .arg(cutForMessage(options.tab), CommandLine::noneOf(letters));
            return ParseResult::Error;
        }
    }
    // The test looks at the values, so an option given with an empty file name counts as absent.
    if (!options.screenshot.isEmpty() && !options.printPdf.isEmpty()) {
        message = QStringLiteral("--screenshot y --print-pdf se excluyen");
        return ParseResult::Error;
    }
    return ParseResult::Run;
}
