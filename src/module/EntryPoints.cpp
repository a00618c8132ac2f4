// The twelve C entry points of the module. Each one catches whatever its body raises and hands
// it to the host application object's error display: hosts may be written in C.

#include "VNmIcimp.h"

#include "Conversions.h"
#include "DLLUFORM.h"
#include "DNmIcimp.h"
#include "DReporte.h"
#include "Exceptions.h"
#include "LoginIdentity.h"
#include "ModalDialogs.h"
#include "ParamTokenizer.h"
#include "QtTexts.h"
#include "RNmIcimp.h"
#include "TextFunctions.h"
#include "UNmIcimp.h"
#include "Ugnnorma.h"
#include "VNmIcimpDmr.h"
#include "WideString.h"

#include <QApplication>
#include <QPixmapCache>

#include <new>
#include <utility>

namespace {
constexpr char16_t serverGuid[] = u"{9C2F4225-0A4C-4C85-B328-5089C1E4ABF2}";
constexpr char16_t serverName[] = u"VNmIcimp.VNmIcimpDmr";
constexpr char16_t serverGuidNet[] = u"{266880E2-830E-4840-A303-4491B05283D1}";
constexpr char16_t serverNameNet[] = u"VNmIcimpBD.VNmIcimp";
constexpr char16_t publicKeyToken[] = u"5b1a90c4d27f3e88";

// Set from the first step of a load to the end of the unload. A load that fails halfway unloads
// what it created before it returns.
bool loaded = false;
// Set from an unload called inside one of the module's dialogs until its objects are freed.
bool unloading = false;

// A host that has Qt's texts in no language of its own gets them in Spanish while the module is
// loaded; the unload takes them out again, as they live in a library that may go with it.
bool installedQtTexts = false;

struct Login {
    QString protocol;
    QString alias;
    QString server;
    QString user;
    QString password;
    QString company;
    QString params;
    QString versionAndDate;
};

// A host that knows only the C header names the current company and user through the login.
LoginIdentity loginIdentity;

QString fromText(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Sets `reference` and gives the object to the application object; the reference is cleared
// whenever the object goes, whoever frees it.
template <class T> void adopt(T *&reference, HostApplication *application)
{
    T *object = reference;
    application->own(object);
    QObject::connect(object, &QObject::destroyed, [&reference, object] {
        if (reference == object)
            reference = nullptr;
    });
}

template <class T> void release(T *&reference)
{
    T *object = reference;
    reference = nullptr;
    delete object;
}

uintptr_t load(const Login &login)
{
    uintptr_t handle = 0;
    bool started = false;
    const bool done = guard([&] {
        HostApplication *application = Application();
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            throw Exception(QStringLiteral(
                "El módulo VNmIcimp necesita una aplicación Qt de ventanas (QApplication) en "
                "marcha antes de cargarse."));
        if (unloading)
            throw Exception(QStringLiteral(
                "El módulo VNmIcimp aún se está descargando: sus ventanas se cierran cuando el "
                "programa vuelve a su ciclo de eventos; cárguelo de nuevo después."));
        if (loaded)
            throw Exception(QStringLiteral(
                "El módulo VNmIcimp ya está cargado: descárguelo (VOpUnLoadDll) antes de "
                "cargarlo de nuevo."));
        loaded = true;
        started = true;
        installedQtTexts = installSpanishQtTexts();

        gStParSrv = login.server;
        gStParUsu = login.user;
        gStParPas = login.password;
        gStParEmp = login.company;
        gStParHpv = login.params;
        gStAliasCnx = login.alias;
        if (!TrimView(gStParHpv).isEmpty())
            TokenizarParametros();
        gStProtocolo = login.protocol;
        gStServerGUID = QString::fromUtf16(serverGuid);
        gStServerName = QString::fromUtf16(serverName);
        gStServerGUIDNet = QString::fromUtf16(serverGuidNet);
        gStServerNameNet = QString::fromUtf16(serverNameNet);
        gStPublicKeyToken = QString::fromUtf16(publicKeyToken);
        // The module brings its own application server: the form's connection finds it by
        // these identifiers in the process's registry.
        VNmIcimpDmr::registerClass();
        // Hosts pass "version;date"; a text without ";" is all version.
        const qsizetype separator = login.versionAndDate.indexOf(u';');
        gStVersionCliente
            = login.versionAndDate.left(separator < 0 ? login.versionAndDate.size() : separator);
        gStFechaCliente = separator < 0 ? QString() : login.versionAndDate.mid(separator + 1);
        loginIdentity.take(login.company, login.user);

        DtmNmIcimp = new TDtmNmIcimp(application);
        adopt(DtmNmIcimp, application);
        DtmReporte = new TDtmReporte(application);
        adopt(DtmReporte, application);
        FrmNmIcimp = new TFrmNmIcimp(application);
        adopt(FrmNmIcimp, application);
        RptNmIcimp = new TRptNmIcimp(application);
        adopt(RptNmIcimp, application);
        // Its widgets wait for the first lookup: the first screen does not need them.
        Captura = new TCaptura(application, TCaptura::Widgets::WhenNeeded);
        adopt(Captura, application);

        handle = FrmNmIcimp->winId();
    });
    // A host that is told the load failed owes nothing: it may correct the login and load again.
    if (!done && started)
        VOpUnLoadDll();
    return handle;
}

void releaseObjects()
{
    guard([] {
        release(Captura);
        release(RptNmIcimp);
        if (FrmNmIcimp) {
            // Freed whatever the close answers or raises.
            guard([] { FrmNmIcimp->closeForGood(); });
            release(FrmNmIcimp);
        }
        release(DtmReporte);
        release(DtmNmIcimp);
    });
    // The style and the icon engine cached what they drew for the freed widgets under keys of
    // their palettes and pictures, which no later widget asks for: some 60 kB a load, kept until
    // the cache's limit evicts them and the host's own pictures with them.
    QPixmapCache::clear();
    loginIdentity.forget();
    if (std::exchange(installedQtTexts, false))
        removeSpanishQtTexts();
    loaded = false;
    unloading = false;
}

void giveString(BSTR *result, const char16_t *text)
{
    if (!result)
        return;
    guard([&] {
        BSTR fresh = SysAllocString(text);
        if (!fresh)
            throw std::bad_alloc();
        SysFreeString(*result);
        *result = fresh;
    });
}

void giveText(const char16_t **result, const char16_t *text)
{
    if (result)
        *result = text;
}
} // namespace

extern "C" {

uintptr_t VOpLoadDll(uint32_t, BSTR protocol, BSTR alias, BSTR server, BSTR user, BSTR password,
    BSTR company, BSTR params, BSTR versionAndDate)
{
    Login login;
    // Private copies: the host keeps its strings.
    if (!guard([&] {
            login = Login { fromBstr(protocol), fromBstr(alias), fromBstr(server), fromBstr(user),
                fromBstr(password), fromBstr(company), fromBstr(params), fromBstr(versionAndDate) };
        }))
        return 0;
    return load(login);
}

uintptr_t VOpLoadDllW(uint32_t, const char16_t *protocol, const char16_t *alias,
    const char16_t *server, const char16_t *user, const char16_t *password, const char16_t *company,
    const char16_t *params, const char16_t *versionAndDate)
{
    Login login;
    if (!guard([&] {
            login = Login { fromText(protocol), fromText(alias), fromText(server), fromText(user),
                fromText(password), fromText(company), fromText(params), fromText(versionAndDate) };
        }))
        return 0;
    return load(login);
}

void VOpUnLoadDll(void)
{
    if (!loaded || unloading)
        return;
    unloading = true;
    // Called from an event of one of the module's dialogs, the unload closes them and frees the
    // objects only once the code that opened them has returned: it still uses them.
    ModalDialogs::closeAll(releaseObjects);
}

void getServerGuidNet(BSTR *result)
{
    giveString(result, serverGuidNet);
}

void getServerNameNet(BSTR *result)
{
    giveString(result, serverNameNet);
}

void getServerPublicT(BSTR *result)
{
    giveString(result, publicKeyToken);
}

void getServerGuidNetW(const char16_t **result)
{
    giveText(result, serverGuidNet);
}

void getServerNameNetW(const char16_t **result)
{
    giveText(result, serverNameNet);
}

void getServerPublicTW(const char16_t **result)
{
    giveText(result, publicKeyToken);
}

void CambiarTamano(int32_t width, int32_t height)
{
    if (!FrmNmIcimp || unloading)
        return;
    guard([&] { FrmNmIcimp->CambiarTamano(width, height); });
}

void CambiarTamanoW(const char16_t *width, const char16_t *height)
{
    if (!FrmNmIcimp || unloading)
        return;
    int widthValue = 0;
    int heightValue = 0;
    if (!guard([&] {
            widthValue = StrToInt(fromText(width));
            heightValue = StrToInt(fromText(height));
        }))
        return;
    CambiarTamano(widthValue, heightValue);
}

void CambiarAltura(int32_t height)
{
    if (!FrmNmIcimp || unloading)
        return;
    guard([&] { FrmNmIcimp->CambiarAltura(height); });
}

} // extern "C"
