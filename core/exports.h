// Entries between the browser and the plug-in core.
#ifndef FRAGSCOPE_EXPORTS_H
#define FRAGSCOPE_EXPORTS_H

#include "core/npapi.h"
#include "core/win.h"

// extern "C" keeps the names unmangled, and WINAPI matches the stdcall convention that npapi.h's
// export types declare for Windows.
extern "C" NPError WINAPI NP_GetEntryPoints(NPPluginFuncs* table);
// Must follow NP_GetEntryPoints, whose kept table it completes for hosts of minor 9 or later.
extern "C" NPError WINAPI NP_Initialize(NPNetscapeFuncs* table);
extern "C" NPError WINAPI NP_Shutdown(void);

// Instance entries (instance.cpp).
NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                NPSavedData* saved);
// Frees the instance record and sets pdata to null; an instance whose pdata is already null is
// accepted.
NPError NPP_Destroy(NPP instance, NPSavedData** save);
// A null window, or one with no handle, detaches the instance; the same handle again only repaints
// it.
NPError NPP_SetWindow(NPP instance, NPWindow* window);

// Process start and stop (settings_registry.cpp).
NPError NPP_Initialize(void);
// Called by NP_Shutdown while the browser table is still kept.
void NPP_Shutdown(void);
// Deletes the logo bitmaps that instances share, so no instance may still be drawing with them.
void deleteSharedLogos(void);

// The browser's services, through the table it gave NP_Initialize.
void NPN_Version(int* pluginMajor, int* pluginMinor, int* hostMajor, int* hostMinor);
// Of these, the ones without a version gate read the browser table unchecked and need
// NP_Initialize to have kept a table.
NPError NPN_GetURL(NPP instance, const char* url, const char* window);
NPError NPN_PostURL(NPP instance, const char* url, const char* window, uint32_t len, const char* buf, NPBool file);
NPError NPN_RequestRead(NPStream* stream, NPByteRange* rangeList);
NPError NPN_NewStream(NPP instance, NPMIMEType type, const char* window, NPStream** stream);
int32_t NPN_Write(NPP instance, NPStream* stream, int32_t len, void* buffer);
NPError NPN_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NPN_Status(NPP instance, const char* message);
const char* NPN_UserAgent(NPP instance);
void* NPN_MemAlloc(uint32_t size);
void NPN_MemFree(void* ptr);
void NPN_ReloadPlugins(NPBool reloadPages);
void* NPN_GetJavaEnv(void);
void* NPN_GetJavaPeer(NPP instance);
NPError NPN_GetURLNotify(NPP instance, const char* url, const char* window, void* notifyData);
NPError NPN_PostURLNotify(NPP instance, const char* url, const char* window, uint32_t len, const char* buf,
                          NPBool file, void* notifyData);

#endif
