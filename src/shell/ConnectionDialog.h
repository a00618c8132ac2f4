#pragma once

#include "AccessLevel.h"
#include "ConnectionCheck.h"
#include "ShellOptions.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class UserSettings;

// The shell's "Conectar a…" dialog: the database (a postgresql:// URI without password, or
// sqlite:PATH of an existing file) and the role's password, tried when the user presses
// Conectar. What is wrong is said in Spanish under the fields (LblMensaje) and the dialog stays;
// when the server asks for a password and none was given, the dialog asks for it. A connection
// that works closes the dialog and names its database in the user's settings, never its
// password, which stays in memory for the caller alone.
//
// Components: EdtBaseDatos, EdtContrasena (shown as dots), LblMensaje, BtnConectar, BtnCancelar.
class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    // `settings` receives the database that worked; null: nothing is saved.
    explicit ConnectionDialog(UserSettings *settings, QWidget *parent = nullptr);
    ~ConnectionDialog() override;

    // The database shown in the field, and what went wrong with it before the dialog opened.
    void setDatabase(const QString &database);
    void showProblem(const ConnectionCheck &check, const DatabaseLogin &login);

    // What Conectar does: true, the dialog accepted, when the connection works.
    bool attempt();

    // After a connection that worked: the database as given, its login and password, and the
    // level its role holds.
    QString database() const { return m_database; }
    const DatabaseLogin &login() const { return m_login; }
    QString password() const { return m_password; }
    AccessLevel level() const { return m_level; }
    // Why the settings could not be written; empty when they were (or none were given).
    QString settingsError() const { return m_settingsError; }

    QString message() const;

private:
    void say(const QString &text, const QString &details = {});

    UserSettings *m_settings;
    QLineEdit *m_databaseEdit;
    QLineEdit *m_passwordEdit;
    QLabel *m_message;
    QPushButton *m_connect;
    QString m_database;
    DatabaseLogin m_login;
    QString m_password;
    AccessLevel m_level = AccessLevel::None;
    QString m_settingsError;
};
