#pragma once

#include "ModuleLibrary.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QLabel;

// The login handed to the module at load, as the nine arguments of its load entry point.
struct ModuleLogin {
    QString protocol;
    QString alias;
    QString server;
    QString user;
    QString password;
    QString company;
    QString params;
    QString versionAndDate;
    QString database; // as the user named it (--db, the settings, the connection dialog)
};

// The shell's main window: a caption bar over the area that embeds the module's form. The
// area's size goes to the module through CambiarTamano; closing the window first closes the
// form, which may refuse (the window stays), then unloads the module.
// The shell's Salir command (Ctrl+Q) closes the window; it ends the form's Archivo menu
// (the menu named "Archivo1") when the form has one, after the shell's "Conectar a…" command,
// which asks the connector for another database and loads the module on it in place of the
// one loaded.
class ShellWindow : public QWidget {
    Q_OBJECT
public:
    explicit ShellWindow(const ModuleEntryPoints &module, QWidget *parent = nullptr);
    ~ShellWindow() override;

    // Loads the module with `login` and embeds its form. False, with `error` set, when the
    // module refused to load (it has shown why) or its handle names no window.
    bool load(const ModuleLogin &login, QString &error);
    // Unloads the module once; later calls do nothing.
    void unload();
    bool isLoaded() const { return m_loaded; }

    // The window as it looks, caption bar and form.
    QImage render();

    QAction *quitCommand() const { return m_quit; }

    // What "Conectar a…" asks for the database to load next: a login, or nothing when the user
    // gave up. Without a connector the command is disabled.
    using Connector = std::function<std::optional<ModuleLogin>(const ModuleLogin &current)>;
    void setConnector(Connector connector);
    QAction *connectCommand() const { return m_connect; }
    // The login loaded last.
    const ModuleLogin &login() const { return m_login; }

    // Loads the module on `login` in place of what is loaded. The form is closed first, and may
    // refuse (typed work the user stays with): then nothing changes. When `login` does not load,
    // the login before is loaded again. False, with `error` set, when `login` is not the one
    // loaded afterwards.
    bool switchTo(const ModuleLogin &login, QString &error);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void embed(QWidget *form);

    ModuleEntryPoints m_module;
    QLabel *m_caption;
    QWidget *m_area;
    QAction *m_quit;
    QAction *m_connect;
    Connector m_connector;
    ModuleLogin m_login;
    QPointer<QWidget> m_form;
    bool m_loaded = false;
};
