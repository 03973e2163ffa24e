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
NPError NPN_GetValue(NPP instance, int variable, void* value);

// Whether the browser's table carries the scripting entries: version 14 or later, and
// long enough to hold them. The calls below are made only when it does.
int browserHasScripting(void);
// Counts the tables kept: identifiers kept from one table are not used with another.
int browserTableCount(void);
void NPN_GetStringIdentifiers(const NPUTF8** names, int32_t nameCount, NPIdentifier* identifiers);
NPObject* NPN_CreateObject(NPP instance, NPClass* aClass);
NPObject* NPN_RetainObject(NPObject* object);
void NPN_ReleaseObject(NPObject* object);
bool NPN_Invoke(NPP instance, NPObject* object, NPIdentifier method, const NPVariant* args, uint32_t argCount,
                NPVariant* result);
bool NPN_GetProperty(NPP instance, NPObject* object, NPIdentifier property, NPVariant* result);
NPIdentifier NPN_GetIntIdentifier(int32_t index);
void NPN_ReleaseVariantValue(NPVariant* variant);

#endif
