#pragma once

#include "ModuleLibrary.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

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
};

// The shell's main window: a caption bar over the area that embeds the module's form. The
// area's size goes to the module through CambiarTamano; closing the window first closes the
// form, which may refuse (the window stays), then unloads the module.
// The shell's Salir command (Ctrl+Q) closes the window; it ends the form's Archivo menu
// (the menu named "Archivo1") when the form has one.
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

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void embed(QWidget *form);

    ModuleEntryPoints m_module;
    QLabel *m_caption;
    QWidget *m_area;
    QAction *m_quit;
    QPointer<QWidget> m_form;
    bool m_loaded = false;
};
