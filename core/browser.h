// The browser's services, through the table it gave NP_Initialize, and the library's
// own module handle.
#ifndef FRAGSCOPE_BROWSER_H
#define FRAGSCOPE_BROWSER_H

#include "core/npapi.h"
#include "core/win.h"

extern HINSTANCE moduleInstance;

// Kept by NP_Initialize; null after NP_Shutdown.
void keepBrowserFuncs(NPNetscapeFuncs* table);

void NPN_Version(int* pluginMajor, int* pluginMinor, int* hostMajor, int* hostMinor);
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
