// The browser's table that NP_Initialize keeps, with the thin layer that calls through
// it, and the library's own module, from which every resource is loaded.
#include "core/browser.h"

// The library's module handle; code that loads resources passes it to the loader, so it must be
// set before the first load.
HINSTANCE moduleInstance = NULL;
// The table last handed to keepBrowserFuncs. Only hostMinorVersion, NPN_Version and
// browserHasScripting test it for null; every other call below reads an entry through it and needs
// a table kept first.
static NPNetscapeFuncs* hostFuncs = NULL;
// Raised on every keepBrowserFuncs call, including one with null, so the count changes each time
// the table is replaced.
static int tablesKept = 0;

// Stores the pointer as given, with no check of its own: a null table is kept and counted like any
// other, and after that only the null-testing calls may be made.
void keepBrowserFuncs(NPNetscapeFuncs* table) {
    hostFuncs = table;
    tablesKept++;
}

int browserTableCount(void) { return tablesKept; }

// Takes the minor version from the low byte of the table's version, and 0 without a table. For
// example, a version of 0x000E gives 14, so a missing table fails every minor-version gate below.
static int hostMinorVersion() { return hostFuncs != NULL ? (hostFuncs->version & 0xFF) : 0; }

// Fills all four outputs, none of which may be null: the plug-in's values come from npapi.h's
// constants, and the host's major is the high byte of its version, or 0 without a table.
void NPN_Version(int* pluginMajor, int* pluginMinor, int* hostMajor, int* hostMinor) {
    *pluginMajor = NP_VERSION_MAJOR;
    *pluginMinor = NP_VERSION_MINOR;
    *hostMajor = hostFuncs != NULL ? hostFuncs->version >> 8 : 0;
    *hostMinor = hostMinorVersion();
}

// A bare pass-through: the result, and what happens with a null url or window, are the host's.
NPError NPN_GetURL(NPP instance, const char* url, const char* window) {
    return hostFuncs->geturl(instance, url, window);
}

NPError NPN_PostURL(NPP instance, const char* url, const char* window, uint32_t len, const char* buf, NPBool file) {
    return hostFuncs->posturl(instance, url, window, len, buf, file);
}

NPError NPN_RequestRead(NPStream* stream, NPByteRange* rangeList) {
    return hostFuncs->requestread(stream, rangeList);
}

// The three stream calls are gated on minor 8. An older host, or no table at all, gets
// NPERR_INCOMPATIBLE_VERSION_ERROR without its entry being read.
NPError NPN_NewStream(NPP instance, NPMIMEType type, const char* window, NPStream** stream) {
    if (hostMinorVersion() < 8) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    return hostFuncs->newstream(instance, type, window, stream);
}

int32_t NPN_Write(NPP instance, NPStream* stream, int32_t len, void* buffer) {
    // Write answers a byte count rather than an NPError, so its refusal is -1.
    if (hostMinorVersion() < 8) return -1;
    return hostFuncs->write(instance, stream, len, buffer);
}

NPError NPN_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
    if (hostMinorVersion() < 8) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    return hostFuncs->destroystream(instance, stream, reason);
}

// The calls from here through NPN_GetJavaPeer have no version gate and call the entry exactly as
// the host filled it.
void NPN_Status(NPP instance, const char* message) { hostFuncs->status(instance, message); }

const char* NPN_UserAgent(NPP instance) { return hostFuncs->uagent(instance); }

void* NPN_MemAlloc(uint32_t size) { return hostFuncs->memalloc(size); }

void NPN_MemFree(void* ptr) { hostFuncs->memfree(ptr); }

void NPN_ReloadPlugins(NPBool reloadPages) { hostFuncs->reloadplugins(reloadPages); }

void* NPN_GetJavaEnv(void) { return hostFuncs->getJavaEnv(); }

void* NPN_GetJavaPeer(NPP instance) { return hostFuncs->getJavaPeer(instance); }

// The notify variants need minor 9, the minor the plug-in itself states in NP_VERSION_MINOR.
NPError NPN_GetURLNotify(NPP instance, const char* url, const char* window, void* notifyData) {
    if (hostMinorVersion() < 9) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    return hostFuncs->geturlnotify(instance, url, window, notifyData);
}

NPError NPN_PostURLNotify(NPP instance, const char* url, const char* window, uint32_t len, const char* buf,
                          NPBool file, void* notifyData) {
    if (hostMinorVersion() < 9) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    return hostFuncs->posturlnotify(instance, url, window, len, buf, file, notifyData);
}

// The only entry tested before it is called: a host that leaves getvalue null gets
// NPERR_GENERIC_ERROR, and value is not written.
NPError NPN_GetValue(NPP instance, int variable, void* value) {
    if (hostFuncs->getvalue == NULL) return NPERR_GENERIC_ERROR;
    return hostFuncs->getvalue(instance, variable, value);
}

// Tests three things in turn: a table is kept, its major is exactly 0 with a minor of at least 14,
// and its size field reaches the end of setexception. On 64-bit that end is 320 + 8 = 328 bytes,
// and on 32-bit 160 + 4 = 164, the whole struct in both cases, so a shorter table answers 0.
int browserHasScripting(void) {
    return hostFuncs != NULL && (hostFuncs->version >> 8) == 0 && hostMinorVersion() >= NPVERS_HAS_NPRUNTIME_SCRIPTING &&
           hostFuncs->size >= offsetof(NPNetscapeFuncs, setexception) + sizeof hostFuncs->setexception;
}

// Like every call below, reads an entry past forceredraw that a short table does not hold.
void NPN_GetStringIdentifiers(const NPUTF8** names, int32_t nameCount, NPIdentifier* identifiers) {
    hostFuncs->getstringidentifiers(names, nameCount, identifiers);
}

NPIdentifier NPN_GetIntIdentifier(int32_t index) { return hostFuncs->getintidentifier(index); }

// The object comes back holding one reference; the caller gives it up through NPN_ReleaseObject.
NPObject* NPN_CreateObject(NPP instance, NPClass* aClass) { return hostFuncs->createobject(instance, aClass); }

NPObject* NPN_RetainObject(NPObject* object) { return hostFuncs->retainobject(object); }

void NPN_ReleaseObject(NPObject* object) { hostFuncs->releaseobject(object); }

bool NPN_Invoke(NPP instance, NPObject* object, NPIdentifier method, const NPVariant* args, uint32_t argCount,
                NPVariant* result) {
    return hostFuncs->invoke(instance, object, method, args, argCount, result);
}

bool NPN_GetProperty(NPP instance, NPObject* object, NPIdentifier property, NPVariant* result) {
    return hostFuncs->getproperty(instance, object, property, result);
}

// Hands the variant's contents back to the host, such as a string it allocated or an object
// reference it holds.
void NPN_ReleaseVariantValue(NPVariant* variant) { hostFuncs->releasevariantvalue(variant); }
