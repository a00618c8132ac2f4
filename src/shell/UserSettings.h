#pragma once

#include <QString>

// The user's own settings of the shell, in an INI file of the XDG configuration folder: which
// database the shell opens when it is started without --db (the desktop's menu entry starts it
// so). Nothing secret goes into it: a database is named without its password.
class UserSettings {
public:
    // $XDG_CONFIG_HOME/vardel/vardel.conf, or ~/.config/vardel/vardel.conf when XDG_CONFIG_HOME
    // is unset or, against the rules, relative; empty when the folder's name, as the environment
    // gives it, is no valid text.
    static QString defaultPath();

    explicit UserSettings(QString path = defaultPath());

    const QString &path() const { return m_path; }

    // The database the file names, as --db names one; empty when it names none (or there is no
    // file).
    QString database() const;
    // Names `database` (a URI without password, or sqlite:PATH) in the file, creating its folders
    // (readable by the user alone) when missing. False, with `error` set, when it cannot be
    // written.
    bool setDatabase(const QString &database, QString &error);

private:
    QString m_path;
};
