/* The module's public header compiles as plain C, and its helpers make strings in the module's
 * layout: a C host needs nothing else. */
#include "VNmIcimp.h"

static VOpLoadDllFn load = VOpLoadDll;
static VOpLoadDllWFn loadW = VOpLoadDllW;
static VOpUnLoadDllFn unload = VOpUnLoadDll;
static getServerStringFn guidNet = getServerGuidNet;
static getServerStringWFn guidNetW = getServerGuidNetW;
static CambiarTamanoFn resize = CambiarTamano;
static CambiarTamanoWFn resizeW = CambiarTamanoW;
static CambiarAlturaFn setHeight = CambiarAltura;

int vnmHeaderCheck(void)
{
    static const char16_t text[] = { 'V', 'N', 'm', 0 };
    BSTR string = vnmAllocString(text);
    uint32_t length = vnmStringLength(string);
    vnmFreeString(string);
    return (int)length + (load != 0) + (loadW != 0) + (unload != 0) + (guidNet != 0)
        + (guidNetW != 0) + (resize != 0) + (resizeW != 0) + (setHeight != 0);
}
