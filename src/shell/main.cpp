#include "CheckCommand.h"
#include "CommandLine.h"
#include "ConnectionDialog.h"
#include "CopyCommand.h"
#include "DataFolder.h"
#include "ExportCommand.h"
#include "GrantCommand.h"
#include "HistoryCommand.h"
#include "ImportCommand.h"
#include "InitCommand.h"
#include "ListingPrint.h"
#include "LoadCommand.h"
#include "Password.h"
#include "PngFile.h"
#include "QtTexts.h"
#include "ShellOptions.h"
#include "ShellWindow.h"
#include "SimulateCommand.h"
#include "SimulationPdf.h"
#include "Ugnnorma.h"
#include "UserSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {
void printError(const QString &message)
{
    std::fprintf(stderr, "vardel: %s\n", message.toLocal8Bit().constData());
}

// Installed, the module lives in the program's library folder, found from bin/ by the same
// relative path wherever the installation is; in a build tree, the shell lives in <tree>/bin and
// the module in <tree>/lib.
QString defaultModulePath(const char *argv0)
{
    QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (executable.isEmpty())
        executable = QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath();
    const QDir bin = QFileInfo(executable).absoluteDir();
    const QString installed = QDir::cleanPath(
        bin.filePath(QStringLiteral(VARDEL_INSTALLED_MODULE_DIR "/" VARDEL_DEFAULT_MODULE_NAME)));
    const QString built
        = QDir::cleanPath(bin.filePath(QStringLiteral("../lib/" VARDEL_DEFAULT_MODULE_NAME)));
    return !QFileInfo::exists(installed) && QFileInfo::exists(built) ? built : installed;
}

// Empty when the folder's name, as the environment gives it, is no valid text. A relative
// XDG_DATA_HOME is invalid by the base directory rules and is ignored.
QString defaultDatabasePath()
{
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/'))
        data = QFile::encodeName(QDir::homePath()) + "/.local/share";
    QString folder;
    if (!decodeLocalText(data, folder))
        return QString();
    return folder + QStringLiteral("/vardel/demo.sqlite");
}

// Qt translates its own texts (the command line's headings and complaints, among them) only
// within an application object: the command line is read in one, with the Spanish texts.
std::unique_ptr<QCoreApplication> commandLineApplication(int &argc, char **argv)
{
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    // The application takes the user's locale; numbers that the C library writes and reads (in
    // the libraries the commands use) keep the point.
    std::setlocale(LC_NUMERIC, "C");
    installSpanishQtTexts();
    return application;
}

// What a parsed command line ends with before anything runs: its help (0) or its usage error (2).
std::optional<int> statusUnlessRun(ParseResult result, const QString &message)
{
    switch (result) {
    case ParseResult::Help:
        std::fputs(message.toLocal8Bit().constData(), stdout);
        return 0;
    case ParseResult::Error:
        printError(message);
        return 2;
    case ParseResult::Run:
        break;
    }
    return std::nullopt;
}

// `vardel check ...`: no screen, no module.
int runCheckCommand(const QStringList &arguments)
{
    CheckOptions options;
    QString message;
    if (const std::optional<int> status
        = statusUnlessRun(parseCheckOptions(arguments, options, message), message))
        return *status;
    const QString password = options.login.protocol == u"postgresql"
        ? resolvePassword(options.login.user, options.login.server)
        : QString();
    QByteArray output;
    const int status = runCheck(options, password, output, message);
    if (!message.isEmpty()) {
        printError(message);
        return status;
    }
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    return status;
}

// `vardel init ...`: no screen, no module.
int runInitCommand(const QStringList &arguments)
{
    InitOptions options;
    QString message;
    if (const std::optional<int> status
        = statusUnlessRun(parseInitOptions(arguments, options, message), message))
        return *status;
    const QString password = options.login.protocol == u"postgresql"
        ? resolvePassword(options.login.user, options.login.server)
        : QString();
    QString report;
    const int status = runInit(options, password, report, message);
    if (!message.isEmpty()) {
        printError(message);
        return status;
    }
    std::fputs((report + u'\n').toLocal8Bit().constData(), stdout);
    return status;
}

// `vardel simulate ...`: no screen, no module. The PDF's fonts need a GUI application, which
// takes the place of the one the command line was read in.
int runSimulateCommand(const QStringList &arguments, std::unique_ptr<QCoreApplication> &application)
{
    SimulateOptions options;
    QString message;
    if (const std::optional<int> status
        = statusUnlessRun(parseSimulateOptions(arguments, options, message), message))
        return *status;
    if (options.format == SimulateOptions::Format::Pdf) {
        application.reset();
        application = guiForFonts();
        installSpanishQtTexts();
    }
    const QString password = options.login.protocol == u"postgresql"
        ? resolvePassword(options.login.user, options.login.server)
        : QString();
    QFile standardOutput;
    standardOutput.open(stdout, QIODevice::WriteOnly);
    QFile standardError;
    standardError.open(stderr, QIODevice::WriteOnly);
    const int status = runSimulate(options, password, standardOutput, standardError, message);
    standardOutput.close();
    standardError.close();
    if (!message.isEmpty())
        printError(message);
    return status;
}

// `vardel load ...`: no screen, no module.
int runLoadCommand(const QStringList &arguments)
{
    LoadOptions options;
    QString message;
    if (const std::optional<int> status
        = statusUnlessRun(parseLoadOptions(arguments, options, message), message))
        return *status;
    const QString password = options.login.protocol == u"postgresql"
        ? resolvePassword(options.login.user, options.login.server)
        : QString();
    QFile standardOutput;
    standardOutput.open(stdout, QIODevice::WriteOnly);
    const int status = runLoad(options, password, standardOutput, message);
    standardOutput.close();
    if (!message.isEmpty())
        printError(message);
    return status;
}

// What a command printed is only written once standard output takes it: a full disk or a closed
// pipe behind it is a failure, not the status the command reached.
int withOutputWritten(int status)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout))
        return status;
    printError(QStringLiteral("No se pudo escribir la salida del comando: %1.")
                   .arg(error ? QString::fromLocal8Bit(std::strerror(error))
                              : QStringLiteral("error de escritura")));
    return status == 2 ? status : 1;
}

// The module's login for `database` with `password`; a SQLite file has no roles, and the suite
// user stands in for one.
ModuleLogin moduleLogin(const QString &database, const DatabaseLogin &login,
    const QString &password, const ShellOptions &options)
{
    return { login.protocol, login.alias, login.server,
        login.user.isEmpty() && login.protocol == u"sqlite" ? options.user : login.user, password,
        QString::number(options.company), options.params,
        QStringLiteral(VARDEL_VERSION ";")
            + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
        database };
}

// A database of a server named at start is tried before the screen opens on it: what is wrong,
// a password it asks for included, is said in the connection dialog, where the user may correct
// it. Nothing, when the user gives up.
std::optional<ModuleLogin> reachableLogin(
    const ModuleLogin &login, const ShellOptions &options, UserSettings &settings)
{
    const ConnectionSettings connection
        = CommandLine::connectionSettings(options.login, login.password);
    if (connection.dialect().isEmbedded())
        return login;
    const ConnectionCheck check = ConnectionCheck::attempt(connection);
    if (check.succeeded())
        return login;
    ConnectionDialog dialog(&settings);
    dialog.setDatabase(login.database);
    dialog.showProblem(check, options.login);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (!dialog.settingsError().isEmpty())
        printError(dialog.settingsError());
    return moduleLogin(dialog.database(), dialog.login(), dialog.password(), options);
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

int main(int argc, char **argv)
{
    QList<QByteArray> bytes;
    for (int i = 0; i < argc; ++i)
        bytes.append(QByteArray(argv[i]));
    QStringList arguments;
    QString message;
    if (!decodeArguments(bytes, arguments, message)) {
        printError(message);
        return 2;
    }

    std::unique_ptr<QCoreApplication> commandLine = commandLineApplication(argc, argv);
    if (arguments.size() > 1 && arguments.at(1) == u"check")
        return withOutputWritten(runCheckCommand(arguments));
    if (arguments.size() > 1 && arguments.at(1) == u"init")
        return withOutputWritten(runInitCommand(arguments));
    if (arguments.size() > 1 && arguments.at(1) == u"history")
        return withOutputWritten(historyCommand(arguments));
    if (arguments.size() > 1 && arguments.at(1) == u"simulate")
        return withOutputWritten(runSimulateCommand(arguments, commandLine));
    if (arguments.size() > 1 && arguments.at(1) == u"load")
        return withOutputWritten(runLoadCommand(arguments));
    if (arguments.size() > 1 && arguments.at(1) == u"import")
        return withOutputWritten(importCommand(arguments));
    if (arguments.size() > 1 && arguments.at(1) == u"copy")
        return withOutputWritten(copyCommand(arguments));
    if (arguments.size() > 1 && arguments.at(1) == u"export")
        return withOutputWritten(exportCommand(arguments));
    if (arguments.size() > 1 && arguments.at(1) == u"grant")
        return withOutputWritten(grantCommand(arguments));

    ShellOptions options;
    const QString defaultDatabase = defaultDatabasePath();
    UserSettings settings;
    if (const std::optional<int> status
        = statusUnlessRun(parseShellOptions(arguments, defaultModulePath(argv[0]), defaultDatabase,
                              options, message, settings.database()),
            message))
        return *status;
    // The demo database is created on first use, but not the folders it lives in.
    if (options.database == QStringLiteral("sqlite:") + defaultDatabase
        && !makeFoldersFor(options.login.server, message)) {
        printError(message);
        return 1;
    }
    // Opening the library creates nothing: it needs no application object yet.
    ModuleLibrary module;
    if (!module.open(options.modulePath, message)) {
        printError(message);
        return 1;
    }

    const bool headless = !options.screenshot.isEmpty() || !options.printPdf.isEmpty();
    if (!hasDisplay()) {
        if (!headless) {
            printError(QStringLiteral("No hay dónde mostrar la pantalla: defina DISPLAY o "
                                      "WAYLAND_DISPLAY, o use --screenshot ARCHIVO."));
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    ModuleLogin login = moduleLogin(options.database, options.login,
        options.login.protocol == u"postgresql"
            ? resolvePassword(options.login.user, options.login.server)
            : QString(),
        options);

    // The screen's application takes the place of the command line's.
    commandLine.reset();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vardel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vardel"));
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("vardel"));
    // The suite speaks Spanish: Qt's buttons and dialogs too, before any window exists.
    installSpanishQtTexts();
    HostApplication *host = Application();
    host->setHeadless(headless || host->isHeadless());
    host->setTag(options.company);
    gStCodiUsua = options.user;
    gStCodiEmpr = QString::number(options.company);
    gStDirProgramas = options.programs;

    if (!headless && options.source != DatabaseSource::Demo) {
        const std::optional<ModuleLogin> reached = reachableLogin(login, options, settings);
        if (!reached) {
            printError(QStringLiteral("No se abrió ninguna base de datos: se canceló la conexión "
                                      "con %1.")
                           .arg(options.database));
            return 1;
        }
        login = *reached;
    }

    int status = 0;
    {
        ShellWindow window(module.entryPoints());
        window.setConnector([&](const ModuleLogin &current) -> std::optional<ModuleLogin> {
            ConnectionDialog dialog(&settings, &window);
            dialog.setDatabase(current.database);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            if (!dialog.settingsError().isEmpty())
                printError(dialog.settingsError());
            return moduleLogin(dialog.database(), dialog.login(), dialog.password(), options);
        });
        if (!window.load(login, message)) {
            window.unload();
            printError(message);
            return 1;
        }
        if (!options.printPdf.isEmpty()) {
            if (!printListingPdf(options.printPdf, options.tab, message)) {
                printError(QStringLiteral("--print-pdf: %1").arg(message));
                status = 1;
            }
        } else if (headless) {
            window.show();
            QCoreApplication::processEvents();
            if (!writePngFile(window.render(), options.screenshot, message)) {
                printError(QStringLiteral("--screenshot: %1").arg(message));
                status = 1;
            }
        } else {
            window.show();
            status = application.exec();
        }
        window.unload();
    }
    return status;
}
