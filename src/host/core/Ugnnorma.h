#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// Login globals of the host. The load entry points write the first group; the host fills the
// user's own (gStCodiUsua, gStPassUsua, gStCodiEmpr, gStTipoUsuario) before loading a module.
extern QString gStProtocolo;
extern QString gStAliasCnx;
extern QString gStParSrv;
extern QString gStParUsu;
extern QString gStParPas;
extern QString gStParEmp;
extern QString gStParHpv;
extern QString gStVersionCliente;
extern QString gStFechaCliente;
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;
extern QString gStNombProg;
extern QString gStCodiUsua;
extern QString gStPassUsua;
extern QString gStCodiEmpr;
extern QString gStTipoUsuario;
// The folder of the suite's programs that field labels start (absolute), filled by the host
// like the user's globals; empty means none is configured and no program is started.
extern QString gStDirProgramas;

// The parameter list of the free parameter string. Held by value: every tokenizer run replaces
// it with a new list, and nothing is left behind to leak.
extern QStringList gSlParams;

// The host's application object: one per process, created on first use, so that any Qt host
// can load a module. Its tag is the current company code. It owns the objects a module hands
// it (widgets included, which Qt lets only widgets parent) and frees what is left at exit.
class HostApplication : public QObject {
    Q_OBJECT
public:
    static HostApplication *instance();

    int tag() const { return m_tag; }
    void setTag(int tag);

    // Takes ownership of `object`; it is deleted with the application object unless freed first.
    void own(QObject *object);
    QList<QObject *> ownedObjects() const;

    // Shows an error that escaped an event handler: a message box, or standard error when the
    // process runs headless. Installed as the process's error display on creation.
    void setHeadless(bool headless);
    bool isHeadless() const { return m_headless; }
    // A message box with `details`, when not empty, behind its "Mostrar detalles..." button.
    void showMessage(const QString &message, const QString &details = {});

signals:
    void tagChanged(int tag);

private:
    HostApplication();
    ~HostApplication() override;

    int m_tag = 0;
    bool m_headless = false;
    QList<QPointer<QObject>> m_owned;
};

inline HostApplication *Application()
{
    return HostApplication::instance();
}
