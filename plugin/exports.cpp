// The library's boundary with the browser: the three exports, the plug-in table, the
// process's start and stop, and the stream, print and notification entries, which the
// plug-in does not need.
#include "plugin/exports.h"

#include "core/browser.h"
#include "plugin/instance.h"
#include "plugin/scripting.h"
#include "core/settings_registry.h"
#include "query/query.h"
#include "ui/shared_images.h"
#include "ui/ui.h"

static NPPluginFuncs* pluginFuncs = NULL;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if ((reason & 0xFFFF) == DLL_PROCESS_ATTACH && moduleInstance == NULL) moduleInstance = module;
    return TRUE;
}

static NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream*, NPBool, uint16_t*) {
    return instance == NULL ? NPERR_INVALID_INSTANCE_ERROR : NPERR_NO_ERROR;
}

static NPError NPP_DestroyStream(NPP instance, NPStream*, NPReason) {
    return instance == NULL ? NPERR_INVALID_INSTANCE_ERROR : NPERR_NO_ERROR;
}

static void NPP_StreamAsFile(NPP, NPStream*, const char*) {}

static int32_t NPP_WriteReady(NPP, NPStream*) { return 0x0FFFFFFF; }

// Takes and drops everything written to the plug-in.
static int32_t NPP_Write(NPP, NPStream*, int32_t, int32_t len, void*) { return len; }

static void NPP_Print(NPP instance, NPPrint* platformPrint) {
    if (instance == NULL || platformPrint == NULL) return;
    if (platformPrint->mode == NP_FULL) platformPrint->print.fullPrint.pluginPrinted = 0;
}

static void NPP_URLNotify(NPP, const char*, NPReason, void*) {}

// The process's start: the settings read, the list views' classes and the socket layer.
static NPError NPP_Initialize(void) {
    readSettings();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0) {
        MessageBoxA(NULL, "Winsock 2 could not be started. Fragscope requires\tWin95B or higher.", "Winsock error",
                    MB_OK | MB_ICONERROR);
        return NPERR_GENERIC_ERROR;
    }
    UI_listenToQueries(1);
    return NPERR_NO_ERROR;
}

// The process's stop.
static void NPP_Shutdown(void) {
    // No query thread outlives the plug-in, whatever instances the browser left.
    endAllQueries();
    closeQueryNotifyWindow();
    UI_listenToQueries(0);
    UI_deleteSharedImages();
    writeSettings();
    WSACleanup();
    forgetAllLookups();  // the socket layer writes into no lookup's buffer once it has stopped
}

extern "C" NPError WINAPI NP_GetEntryPoints(NPPluginFuncs* table) {
    if (table == NULL) return NPERR_INVALID_FUNCTABLE_ERROR;
    table->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
    table->newp = NPP_New;
    table->destroy = NPP_Destroy;
    table->setwindow = NPP_SetWindow;
    table->newstream = NPP_NewStream;
    table->destroystream = NPP_DestroyStream;
    table->asfile = NPP_StreamAsFile;
    table->writeready = NPP_WriteReady;
    table->write = NPP_Write;
    table->print = NPP_Print;
    table->event = NULL;
    // A table too short for the entry is left as it is.
    if (table->size >= offsetof(NPPluginFuncs, getvalue) + sizeof table->getvalue) table->getvalue = NPP_GetValue;
    pluginFuncs = table;
    return NPERR_NO_ERROR;
}

extern "C" NPError WINAPI NP_Initialize(NPNetscapeFuncs* table) {
    if (table == NULL) return NPERR_INVALID_FUNCTABLE_ERROR;
    keepBrowserFuncs(table);
    if ((table->version >> 8) > NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if ((table->version & 0xFF) >= 9 && pluginFuncs != NULL) {
        pluginFuncs->urlnotify = NPP_URLNotify;
        pluginFuncs->javaClass = NULL;  // no Java class is offered
    }
    return NPP_Initialize();
}

extern "C" NPError WINAPI NP_Shutdown(void) {
    NPP_Shutdown();
    keepBrowserFuncs(NULL);
    return NPERR_NO_ERROR;
}
