/*
 * VNmIcimp.h - the C interface of the module libVNmIcimp.so.
 *
 * A host loads the library (dlopen), looks the entry points up by name (dlsym) and calls them
 * from the thread that runs its QApplication. The library exports these twelve names and
 * nothing else; no exception and no Qt type crosses this interface. The module needs nothing
 * of its host but a running QApplication.
 *
 * Order of calls: one load (VOpLoadDll or VOpLoadDllW), any number of resizes, then
 * VOpUnLoadDll, before the host closes the library. Outside that order:
 *   - a resize before a load, or after the unload, does nothing;
 *   - a second load without an unload is refused: it returns 0 and creates nothing;
 *   - a second unload does nothing.
 * A load that returns 0 for any other reason leaves the module unloaded, with whatever it had
 * created freed as VOpUnLoadDll frees it: the host may load again at once (an unload is not
 * needed, and does nothing).
 * The six identity calls work in any state.
 *
 * Errors (an object whose creation fails, a size text that is not an integer) go to the host
 * application object's error display, the one that shows errors escaping event handlers; the
 * entry point then returns 0 (load) or changes nothing (resize).
 *
 * Strings. BSTR is a COM wide string: the block comes from malloc and starts with a 32-bit
 * byte length (twice the number of UTF-16 units, terminator excluded), followed by the units
 * and one null unit; the BSTR points at the first unit, so free((char *)s - 4) releases it. A
 * null BSTR counts as an empty string. vnmAllocString and vnmFreeString below make and free
 * such strings without any symbol of the module. The W entry points take null-terminated
 * UTF-16 text instead (a null pointer counts as empty).
 */
#ifndef VNMICIMP_H
#define VNMICIMP_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef char16_t *BSTR; /* COM layout, see above */

/*
 * Load: copies the login data into the host's login globals, splits the free parameter string
 * into the host's parameter list, creates the module's objects (owned by the host's
 * application object) and returns the maintenance form's window handle (QWidget::winId(); a
 * host in the same process maps it back with QWidget::find), or 0 on failure.
 * versionAndDate is "version;date"; without a ";" the whole text is the version and the date
 * is empty. `ignored` is not used. VOpLoadDll only reads its strings; the caller keeps them.
 *
 * Current company and user. The screen shows and stamps the rules of the current company, for
 * the current user. A host that has set neither through the host library (the application
 * object's tag, gStCodiUsua) names them through the login: `company` becomes the current
 * company, and `user` the current user. `company` is then a company code, a decimal integer
 * from 1 to 32767 (blanks around it allowed); any other text is refused with a message and the
 * load returns 0; an empty one names no company, and the screen opens on none. What the host
 * set itself is kept and these arguments are then only copied into the login globals. The
 * unload forgets what was taken from the login, so that each load takes its own.
 */
uintptr_t VOpLoadDll(uint32_t ignored, BSTR protocol, BSTR alias, BSTR server, BSTR user,
    BSTR password, BSTR company, BSTR params, BSTR versionAndDate);
uintptr_t VOpLoadDllW(uint32_t ignored, const char16_t *protocol, const char16_t *alias,
    const char16_t *server, const char16_t *user, const char16_t *password, const char16_t *company,
    const char16_t *params, const char16_t *versionAndDate); /* null-terminated UTF-16 */

/*
 * Unload: closes and frees the module's objects, in the reverse order of their creation.
 * Called from an event that one of the module's modal dialogs dispatches (a host's timer while
 * a lookup or the preview is open), it closes those dialogs before it returns and frees the
 * objects once the module's code that opened them has returned to the host's event loop (or
 * when the host, at its own level, calls
 * QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete)). Until then resizes do
 * nothing and a load is refused; close the library only after that.
 */
void VOpUnLoadDll(void);

/*
 * Identity of the alternative server component. The BSTR forms free what *result held and
 * store a new string, which the caller owns. The W forms store the address of constant text
 * that belongs to the module: valid while the library is loaded, neither changed nor freed.
 */
void getServerGuidNet(BSTR *result); /* frees what *result held, stores a new string */
void getServerNameNet(BSTR *result);
void getServerPublicT(BSTR *result);
void getServerGuidNetW(const char16_t **result); /* module-owned constant text */
void getServerNameNetW(const char16_t **result);
void getServerPublicTW(const char16_t **result);

/*
 * Resize of the maintenance form, in pixels, each side from 0 to 32767; the form takes every
 * such size exactly (what does not fit is cut off). A size outside that range is reported and
 * nothing changes. CambiarTamanoW takes the two numbers as text
 * (optional sign, decimal, or hexadecimal after "$" or "0x"); a text that is not an integer in
 * the 32-bit range is reported and nothing changes.
 */
void CambiarTamano(int32_t width, int32_t height);
void CambiarTamanoW(const char16_t *width, const char16_t *height);
void CambiarAltura(int32_t height);

/* Function-pointer types for dlsym. */
typedef uintptr_t (*VOpLoadDllFn)(uint32_t, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR);
typedef uintptr_t (*VOpLoadDllWFn)(uint32_t, const char16_t *, const char16_t *, const char16_t *,
    const char16_t *, const char16_t *, const char16_t *, const char16_t *, const char16_t *);
typedef void (*VOpUnLoadDllFn)(void);
typedef void (*getServerStringFn)(BSTR *);
typedef void (*getServerStringWFn)(const char16_t **);
typedef void (*CambiarTamanoFn)(int32_t, int32_t);
typedef void (*CambiarTamanoWFn)(const char16_t *, const char16_t *);
typedef void (*CambiarAlturaFn)(int32_t);

/*
 * A new BSTR holding the `length` UTF-16 units at `units` (zero-filled when `units` is null);
 * NULL when memory runs out.
 */
static inline BSTR vnmAllocStringLen(const char16_t *units, uint32_t length)
{
    uint32_t bytes;
    char *block;
    BSTR string;
    if (length > (UINT32_MAX - 6u) / 2u)
        return NULL;
    bytes = length * 2u;
    block = (char *)malloc(4u + (size_t)bytes + 2u);
    if (!block)
        return NULL;
    memcpy(block, &bytes, 4u);
    string = (BSTR)(block + 4);
    if (units)
        memcpy(string, units, bytes);
    else
        memset(string, 0, bytes);
    string[length] = 0;
    return string;
}

/* A new BSTR holding the null-terminated `text`; NULL for NULL or when memory runs out. */
static inline BSTR vnmAllocString(const char16_t *text)
{
    uint32_t length = 0;
    if (!text)
        return NULL;
    while (text[length] != 0)
        ++length;
    return vnmAllocStringLen(text, length);
}

/* Length in UTF-16 units, read from the prefix; 0 for NULL. */
static inline uint32_t vnmStringLength(BSTR string)
{
    uint32_t bytes = 0;
    if (!string)
        return 0;
    memcpy(&bytes, (const char *)string - 4, 4u);
    return bytes / 2u;
}

/* Frees a BSTR, whoever made it (module or host); NULL is a no-op. */
static inline void vnmFreeString(BSTR string)
{
    if (string)
        free((char *)string - 4);
}

#ifdef __cplusplus
}
#endif

#endif /* VNMICIMP_H */
