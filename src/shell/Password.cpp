#include "Password.h"

#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
bool libpqHasPasswordFile()
{
    const QString file = qEnvironmentVariableIsEmpty("PGPASSFILE")
        ? QDir::homePath() + QStringLiteral("/.pgpass")
        : qEnvironmentVariable("PGPASSFILE");
    return QFileInfo::exists(file);
}

// The variable's text, then gone from the environment, so that neither a program the screen
// starts nor a look at the process's environment (/proc/<pid>/environ shows the block the
// process started with, so the text is blanked in place) finds it.
QString takeSecret(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (char *text = std::getenv(name))
        std::memset(text, 0, std::strlen(text));
    qunsetenv(name);
    return value;
}

QString readWithoutEcho(const QString &prompt)
{
    std::FILE *terminal = std::fopen("/dev/tty", "r+");
    if (!terminal)
        return QString();
    const int fd = fileno(terminal);
    std::fputs(prompt.toLocal8Bit().constData(), terminal);
    std::fflush(terminal);
    termios saved {};
    const bool canHide = tcgetattr(fd, &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &hidden);
    }
    std::string line;
    for (int c = std::fgetc(terminal); c != EOF && c != '\n'; c = std::fgetc(terminal))
        line.push_back(static_cast<char>(c));
    if (canHide)
        tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", terminal);
    std::fclose(terminal);
    const QString password = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    return password;
}
} // namespace

QString resolvePassword(const QString &role, const QString &server)
{
    // Both are taken whichever is used: the one left behind would outlive the login.
    const bool given = qEnvironmentVariableIsSet("VARDEL_PASSWORD");
    const bool givenToLibpq = qEnvironmentVariableIsSet("PGPASSWORD");
    const QString password = takeSecret("VARDEL_PASSWORD");
    const QString libpqPassword = takeSecret("PGPASSWORD");
    if (given)
        return password;
    if (givenToLibpq)
        return libpqPassword;
    if (libpqHasPasswordFile() || !isatty(STDIN_FILENO))
        return QString();
    const QString who = role.isEmpty() ? server : role + u'@' + server;
    return readWithoutEcho(QStringLiteral("Contraseña de PostgreSQL para %1: ").arg(who));
}
