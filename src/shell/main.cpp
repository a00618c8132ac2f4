#include "CommandLine.h"
#include "CommandRunner.h"
#include "CommandTable.h"
#include "ConnectionDialog.h"
#include "DataFolder.h"
#include "DemoData.h"
#include "ListingPrint.h"
#include "PngFile.h"
#include "QtTexts.h"
#include "ShellOptions.h"
#include "ShellWindow.h"
#include "TerminalUpgradeProgress.h"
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

#include <clocale>
#include <future>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {
using CommandLine::printError;

// Installed, the module lives in the program's library folder, found from bin/ by the same
// relative path wherever the installation is; in a build tree, the shell lives in <tree>/bin and
// the module in <tree>/lib.
QString defaultModulePath(const char *argv0)
{
    // On Linux this link leads to the running binary whatever name it was started by. If it cannot
    // be read, argv[0] is used, taken from the current directory when relative.
    QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (executable.isEmpty())
        executable = QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath();
    const QDir bin = QFileInfo(executable).absoluteDir();
    const QString installed = QDir::cleanPath(
        bin.filePath(QStringLiteral(VARDEL_INSTALLED_MODULE_DIR "/" VARDEL_DEFAULT_MODULE_NAME)));
    const QString built
        = QDir::cleanPath(bin.filePath(QStringLiteral("../lib/" VARDEL_DEFAULT_MODULE_NAME)));
    // The build tree's module is chosen only when it exists and no installed one does. With
    // neither present the installed path is returned.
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
    return folder + QStringLiteral("/vardel/") + DemoData::fileName();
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

// The module's login for `database` with `password`; a SQLite file has no roles, and the suite
// user stands in for one.
ModuleLogin moduleLogin(const QString &database, const DatabaseLogin &login,
    const QString &password, const ShellOptions &options)
{
    return { login.protocol, login.alias, login.server,
        login.user.isEmpty() && !CommandLine::isServerDatabase(login) ? options.user : login.user,
        password, QString::number(options.company), options.params,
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

// A platform named in QT_QPA_PLATFORM counts as a display, so main neither refuses to start nor
// replaces the user's choice.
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
    // Whatever opens a database made before the history shows the baseline's progress here.
    TerminalUpgradeProgress terminal(stderr, isatty(STDERR_FILENO) == 1);
    const UpgradeProgressScope upgradeProgress(terminal);
    if (arguments.size() > 1)
        if (const CommandEntry *command = findCommand(commandTable(), arguments.at(1)))
            return runSubcommand(*command, arguments, commandLine);

    ShellOptions options;
    const QString defaultDatabase = defaultDatabasePath();
    UserSettings settings;
    if (const std::optional<int> status
        = CommandLine::statusUnlessRun(parseShellOptions(arguments, defaultModulePath(argv[0]),
                                           defaultDatabase, options, message, settings.database()),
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

    ModuleLogin login = moduleLogin(
        options.database, options.login, CommandLine::passwordFor(options.login), options);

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
    // Empty when the screenshot was written, or what went wrong.
    std::future<QString> screenshotWritten;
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
            // The pixels are taken: the file is compressed and written while the screen closes.
            screenshotWritten = std::async(
                std::launch::async, [image = window.render(), fileName = options.screenshot] {
                    QString error;
                    return writePngFile(image, fileName, error) ? QString() : error;
                });
        } else {
            window.show();
            status = application.exec();
        }
        window.unload();
    }
    if (screenshotWritten.valid()) {
        const QString error = screenshotWritten.get();
        if (!error.isEmpty()) {
            printError(QStringLiteral("--screenshot: %1").arg(error));
            status = 1;
        }
    }
    return status;
}
