/*
 * Defines the login globals and the process's one HostApplication, which instance() makes on first
 * use. Objects handed to own() are held by QPointer and deleted when the Qt application announces
 * that it is about to quit; the destructor deletes what was handed over later or when no such
 * signal came. The constructor installs showMessage as the process's error display, so an error
 * ends either on standard error or in a modal box.
 */
#include "Ugnnorma.h"

#include "Exceptions.h"
#include "ModalDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

QString gStProtocolo;
QString gStAliasCnx;
QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
QString gStVersionCliente;
QString gStFechaCliente;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStNombProg;
QString gStCodiUsua;
QString gStPassUsua;
QString gStCodiEmpr;
QString gStTipoUsuario;
QString gStDirProgramas;
QStringList gSlParams;

namespace {
HostApplication *theApplication = nullptr;
}

HostApplication *HostApplication::instance()
{
    if (!theApplication)
        theApplication = new HostApplication;
    return theApplication;
}

HostApplication::HostApplication()
{
    // The platform name is empty until a QGuiApplication exists, so an object made earlier counts
    // as not headless; showMessage therefore also asks whether there is a QApplication.
    m_headless = QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal");
    setDetailedErrorDisplay(
        [this](const QString &message, const QString &details) { showMessage(message, details); });
    // Freed with the Qt application, before it tears down the widgets' platform.
    if (QCoreApplication::instance()) {
        connect(
            QCoreApplication::instance(), &QObject::destroyed, this, [] { delete theApplication; });
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            // Deleting one object may delete others in the list, as a form does its children;
            // their QPointers are then null and deleting null does nothing.
            for (const QPointer<QObject> &object : std::as_const(m_owned))
                delete object.data();
            m_owned.clear();
        });
    }
}

HostApplication::~HostApplication()
{
    for (const QPointer<QObject> &object : std::as_const(m_owned))
        delete object.data();
    // The installed display captured this object, so it has to be withdrawn before the object is
    // gone.
    setErrorDisplay({});
    if (theApplication == this)
        theApplication = nullptr;
}

void HostApplication::setTag(int tag)
{
    if (m_tag == tag)
        return;
    m_tag = tag;
    emit tagChanged(tag);
}

void HostApplication::own(QObject *object)
{
    // Objects freed since the last call leave their emptied pointers: dropped here, so that the
    // list holds no more than what lives plus what died since.
    m_owned.removeAll(nullptr);
    if (object && !m_owned.contains(object))
        m_owned.append(object);
}

QList<QObject *> HostApplication::ownedObjects() const
{
    QList<QObject *> objects;
    for (const QPointer<QObject> &object : m_owned)
        if (object)
            objects.append(object.data());
    return objects;
}

void HostApplication::setHeadless(bool headless)
{
    m_headless = headless;
}

void HostApplication::showMessage(const QString &message, const QString &details)
{
    // A message box needs a QApplication, so a console or purely graphical host gets its text on
    // standard error even when it was not marked headless.
    if (m_headless || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        if (!details.isEmpty())
            std::fprintf(stderr, "%s\n", details.toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
        QMessageBox::Ok, QApplication::activeWindow());
    box.setDetailedText(details);
    box.setDefaultButton(QMessageBox::Ok);
    // The details' button, once clicked, keeps the focus: Enter must still close the box (Space
    // opens and closes the details).
    for (QAbstractButton *button : box.buttons())
        if (auto *push = qobject_cast<QPushButton *>(button);
            push && push != box.button(QMessageBox::Ok))
            push->setAutoDefault(false);
    ModalDialogs::exec(box);
}
