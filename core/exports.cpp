// The library's boundary with the browser: the three exports, the plug-in table, the
// kept browser table with the thin layer that calls through it, and the stream, print
// and notification entries, which the plug-in does not need.
#include "core/exports.h"

#include "core/plugin_instance.h"

// Set by DllMain to the first module handle it sees at process attach.
HINSTANCE moduleInstance = NULL;
// The plug-in table from NP_GetEntryPoints. It is kept so that NP_Initialize can fill the entries
// that depend on the host's version.
static NPPluginFuncs* pluginFuncs = NULL;
// The browser table from NP_Initialize. It is stored before the version check, so a table that is
// refused stays kept; NP_Shutdown clears it.
static NPNetscapeFuncs* hostFuncs = NULL;

static int hostMinorVersion() { return hostFuncs != NULL ? (hostFuncs->version & 0xFF) : 0; }

// Masks the reason to its low 16 bits before the compare. Only the first attach, while no handle
// is set yet, stores one, and every call answers TRUE, so loading never fails here.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if ((reason & 0xFFFF) == DLL_PROCESS_ATTACH && moduleInstance == NULL) moduleInstance = module;
    return TRUE;
}

// The stream entries keep no state and accept any stream; only a null instance is refused.
static NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream*, NPBool, uint16_t*) {
    return instance == NULL ? NPERR_INVALID_INSTANCE_ERROR : NPERR_NO_ERROR;
}

static NPError NPP_DestroyStream(NPP instance, NPStream*, NPReason) {
    return instance == NULL ? NPERR_INVALID_INSTANCE_ERROR : NPERR_NO_ERROR;
}

static void NPP_StreamAsFile(NPP, NPStream*, const char*) {}

// Answers a fixed, large count of bytes it is ready for, and NPP_Write then reports each byte as
// taken, so the browser is never held back.
static int32_t NPP_WriteReady(NPP, NPStream*) { return 0x0FFFFFFF; }

// Takes and drops everything written to the plug-in.
static int32_t NPP_Write(NPP, NPStream*, int32_t, int32_t len, void*) { return len; }

// In full-page mode pluginPrinted is set to 0, telling the browser that the plug-in did not print
// the page itself; embedded printing is left alone.
static void NPP_Print(NPP instance, NPPrint* platformPrint) {
    if (instance == NULL || platformPrint == NULL) return;
    if (platformPrint->mode == NP_FULL) platformPrint->print.fullPrint.pluginPrinted = 0;
}

static void NPP_URLNotify(NPP, const char*, NPReason, void*) {}

// Fills every entry from newp through event, with event null, and leaves size unwritten. urlnotify
// and later entries stay as the browser set them until NP_Initialize, which needs this table kept
// first.
extern "C" NPError WINAPI NP_GetEntryPoints(NPPluginFuncs* table) {
    if (table == NULL) return NPERR_INVALID_FUNCTABLE_ERROR;
    // With a major of 0 and a minor of 9, this is 0 << 8 | 9 = 9.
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
    pluginFuncs = table;
    return NPERR_NO_ERROR;
}

// Refuses a host major above 0. For a minor of 9 or later, it sets urlnotify and clears javaClass
// in the kept plug-in table, but only when NP_GetEntryPoints has already run. It answers whatever
// NPP_Initialize answers.
extern "C" NPError WINAPI NP_Initialize(NPNetscapeFuncs* table) {
    if (table == NULL) return NPERR_INVALID_FUNCTABLE_ERROR;
    hostFuncs = table;
    if ((table->version >> 8) > NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if ((table->version & 0xFF) >= 9 && pluginFuncs != NULL) {
        pluginFuncs->urlnotify = NPP_URLNotify;
        pluginFuncs->javaClass = NULL;  // no Java class is offered
    }
    return NPP_Initialize();
}

// NPP_Shutdown runs while the browser table is still kept, so its cleanup can still call through
// it. After this, only the calls that test for a null table may be made.
extern "C" NPError WINAPI NP_Shutdown(void) {
    NPP_Shutdown();
    hostFuncs = NULL;
    return NPERR_NO_ERROR;
}

void NPN_Version(int* pluginMajor, int* pluginMinor, int* hostMajor, int* hostMinor) {
    *pluginMajor = NP_VERSION_MAJOR;
    *pluginMinor = NP_VERSION_MINOR;
    *hostMajor = hostFuncs != NULL ? hostFuncs->version >> 8 : 0;
    *hostMinor = hostMinorVersion();
}

NPError NPN_GetURL(NPP instance, const char* url, const char* window) {
    return hostFuncs->geturl(instance, url, window);
}

NPError NPN_PostURL(NPP instance, const char* url, const char* window, uint32_t len, const char* buf, NPBool file) {
    return hostFuncs->posturl(instance, url, window, len, buf, file);
}

NPError NPN_RequestRead(NPStream* stream, NPByteRange* rangeList) {
    return hostFuncs->requestread(stream, rangeList);
}

// A missing table reads as minor 0, so the stream calls refuse it instead of reading an entry.
NPError NPN_NewStream(NPP instance, NPMIMEType type, const char* window, NPStream** stream) {
    if (hostMinorVersion() < 8) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    return hostFuncs->newstream(instance, type, window, stream);
}

// The refusal is -1 here because Write returns a byte count.
int32_t NPN_Write(NPP instance, NPStream* stream, int32_t len, void* buffer) {
    if (hostMinorVersion() < 8) return -1;
    return hostFuncs->write(instance, stream, len, buffer);
}

NPError NPN_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
    if (hostMinorVersion() < 8) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    return hostFuncs->destroystream(instance, stream, reason);
}

void NPN_Status(NPP instance, const char* message) { hostFuncs->status(instance, message); }

const char* NPN_UserAgent(NPP instance) { return hostFuncs->uagent(instance); }

void* NPN_MemAlloc(uint32_t size) { return hostFuncs->memalloc(size); }

void NPN_MemFree(void* ptr) { hostFuncs->memfree(ptr); }

void NPN_ReloadPlugins(NPBool reloadPages) { hostFuncs->reloadplugins(reloadPages); }

void* NPN_GetJavaEnv(void) { return hostFuncs->getJavaEnv(); }

void* NPN_GetJavaPeer(NPP instance) { return hostFuncs->getJavaPeer(instance); }

// The notify calls need minor 9, the minor this plug-in states.
NPError NPN_GetURLNotify(NPP instance, const char* url, const char* window, void* notifyData) {
    if (hostMinorVersion() < 9) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    return hostFuncs->geturlnotify(instance, url, window, notifyData);
}

NPError NPN_PostURLNotify(NPP instance, const char* url, const char* window, uint32_t len, const char* buf,
                          NPBool file, void* notifyData) {
    if (hostMinorVersion() < 9) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    return hostFuncs->posturlnotify(instance, url, window, len, buf, file, notifyData);
}
