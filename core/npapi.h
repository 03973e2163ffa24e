// Our own declarations of the Netscape plug-in interface, written from its public
// contract. Field order is exactly what browsers lay out; only what the plug-in and
// its test hosts use is declared, plus the fields that keep later members in place.
#ifndef FRAGSCOPE_NPAPI_H
#define FRAGSCOPE_NPAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
// Browsers on Windows call the three exports as stdcall; elsewhere the macro is empty and the
// default convention applies.
#define NP_EXPORT_CALL __stdcall
#else
#define NP_EXPORT_CALL
#endif

// 16-bit, as every error value below fits.
typedef int16_t NPError;
typedef int16_t NPReason;
// One byte wide; any nonzero value counts as true.
typedef unsigned char NPBool;
typedef char* NPMIMEType;

// The codes every NPError-typed entry answers; 0 alone means success.
enum {
    NPERR_NO_ERROR = 0,
    NPERR_GENERIC_ERROR = 1,
    NPERR_INVALID_INSTANCE_ERROR = 2,
    NPERR_INVALID_FUNCTABLE_ERROR = 3,
    NPERR_MODULE_LOAD_FAILED_ERROR = 4,
    NPERR_OUT_OF_MEMORY_ERROR = 5,
    NPERR_INVALID_PLUGIN_ERROR = 6,
    NPERR_INVALID_PLUGIN_DIR_ERROR = 7,
    NPERR_INCOMPATIBLE_VERSION_ERROR = 8
};

// The mode NPP_New receives and NPPrint.mode holds: embedded in a page, or filling the whole
// window.
enum { NP_EMBED = 1, NP_FULL = 2 };

// The table version the plug-in states: major 0 in the high byte, minor 9 in the low.
enum { NP_VERSION_MAJOR = 0, NP_VERSION_MINOR = 9 };

// The browser creates one per instance. The plug-in uses pdata to carry its record from one NPP
// call to the next.
typedef struct _NPP {
    void* pdata;  // the plug-in's instance record
    void* ndata;  // the browser's
} NPP_t;
typedef NPP_t* NPP;

// Four 16-bit unsigned edges in top, left, bottom, right order, 8 bytes on either build.
typedef struct _NPRect {
    uint16_t top;
    uint16_t left;
    uint16_t bottom;
    uint16_t right;
} NPRect;

// Window means a platform window handle; Drawable means a surface to draw on.
typedef enum { NPWindowTypeWindow = 1, NPWindowTypeDrawable = 2 } NPWindowType;

// The area the browser gives the plug-in: x and y are signed, and width and height unsigned.
typedef struct _NPWindow {
    void* window;  // the platform window handle (HWND on Windows)
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    NPRect clipRect;
    NPWindowType type;
} NPWindow;

// A buffer a plug-in may hand back when it is destroyed, with len counting its bytes.
typedef struct _NPSavedData {
    int32_t len;
    void* buf;
} NPSavedData;

// The browser owns the stream and its url; pdata is the plug-in's slot and ndata the browser's.
typedef struct _NPStream {
    void* pdata;
    void* ndata;
    const char* url;
    uint32_t end;
    uint32_t lastmodified;
    void* notifyData;
} NPStream;

// The ranges asked for through NPN_RequestRead, chained through next and ended by null.
typedef struct _NPByteRange {
    int32_t offset;
    uint32_t length;
    struct _NPByteRange* next;
} NPByteRange;

// The two single-byte flags sit side by side, and then the pointer is aligned, at 4 on 32-bit and
// 8 on 64-bit.
typedef struct _NPFullPrint {
    NPBool pluginPrinted;
    NPBool printOne;
    void* platformPrint;
} NPFullPrint;

// A full NPWindow, 32 or 40 bytes, followed by the platform pointer.
typedef struct _NPEmbedPrint {
    NPWindow window;
    void* platformPrint;
} NPEmbedPrint;

// mode takes 2 bytes, but the union is pointer-aligned, so it starts at 4 or 8. The union is as
// large as NPEmbedPrint, giving 4 + 36 = 40 and 8 + 48 = 56.
typedef struct _NPPrint {
    uint16_t mode;  // NP_FULL or NP_EMBED
    union {
        NPFullPrint fullPrint;
        NPEmbedPrint embedPrint;
    } print;
} NPPrint;

// Entries of the plug-in table: plain C calls.
typedef NPError (*NPP_NewProcPtr)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc,
                                  char* argn[], char* argv[], NPSavedData* saved);
// The entry types carry no calling-convention macro, so they use the compiler's default, unlike
// the three exports.
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, NPSavedData** save);
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, NPWindow* window);
typedef NPError (*NPP_NewStreamProcPtr)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                        uint16_t* stype);
typedef NPError (*NPP_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPP_StreamAsFileProcPtr)(NPP instance, NPStream* stream, const char* fname);
// Answers how many bytes the plug-in will take in the next write.
typedef int32_t (*NPP_WriteReadyProcPtr)(NPP instance, NPStream* stream);
// offset is where buffer starts in the stream, and the answer is how many of len bytes were
// consumed.
typedef int32_t (*NPP_WriteProcPtr)(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
typedef void (*NPP_PrintProcPtr)(NPP instance, NPPrint* platformPrint);
// NP_GetEntryPoints leaves this entry null.
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void* event);
typedef void (*NPP_URLNotifyProcPtr)(NPP instance, const char* url, NPReason reason, void* notifyData);
typedef NPError (*NPP_GetValueProcPtr)(NPP instance, int variable, void* value);
typedef NPError (*NPP_SetValueProcPtr)(NPP instance, int variable, void* value);

// The browser allocates this table and the plug-in fills it. The two 16-bit fields share the first
// 4 bytes, and 14 pointer-wide entries follow, starting at the pointer's alignment. That gives 4 +
// 14 × 4 = 60 on 32-bit and 8 + 14 × 8 = 120 on 64-bit.
typedef struct _NPPluginFuncs {
    uint16_t size;
    // Major in the high byte, minor in the low; NP_GetEntryPoints writes 9.
    uint16_t version;
    NPP_NewProcPtr newp;
    NPP_DestroyProcPtr destroy;
    NPP_SetWindowProcPtr setwindow;
    NPP_NewStreamProcPtr newstream;
    NPP_DestroyStreamProcPtr destroystream;
    NPP_StreamAsFileProcPtr asfile;
    NPP_WriteReadyProcPtr writeready;
    NPP_WriteProcPtr write;
    NPP_PrintProcPtr print;
    NPP_HandleEventProcPtr event;
    NPP_URLNotifyProcPtr urlnotify;
    // The plug-in's Java class, or null.
    void* javaClass;
    // Neither NP_GetEntryPoints nor NP_Initialize writes getvalue or setvalue.
    NPP_GetValueProcPtr getvalue;
    NPP_SetValueProcPtr setvalue;
} NPPluginFuncs;

// Scripting: the objects, identifiers and values that a page's scripts and the plug-in
// hand each other. An object starts with this header; its class says what it does.
typedef char NPUTF8;
typedef void* NPIdentifier;  // the browser's handle of a property or method name, or of an index

// A byte length follows the pointer, giving 8 bytes on 32-bit and 16 on 64-bit.
typedef struct _NPString {
    const NPUTF8* UTF8Characters;  // not terminated
    uint32_t UTF8Length;
} NPString;

// Declared ahead, so that NPObject can point at its class before NPClass is complete.
struct NPClass;

// The header every scripting object starts with. On 64-bit the 32-bit count is followed by 4 bytes
// of padding, giving 16.
typedef struct NPObject {
    struct NPClass* _class;
    uint32_t referenceCount;
} NPObject;

// Numbered 0 to 6 in this order; type decides which member of NPVariant's union is valid.
typedef enum {
    NPVariantType_Void,
    NPVariantType_Null,
    NPVariantType_Bool,
    NPVariantType_Int32,
    NPVariantType_Double,
    NPVariantType_String,
    NPVariantType_Object
} NPVariantType;

// Void and Null carry no value, so their union is not read.
typedef struct _NPVariant {
    NPVariantType type;
    union {
        bool boolValue;
        int32_t intValue;
        double doubleValue;
        NPString stringValue;  // allocated with NPN_MemAlloc when handed over
        NPObject* objectValue;
    } value;
} NPVariant;

typedef NPObject* (*NPAllocateFunctionPtr)(NPP npp, struct NPClass* aClass);
typedef void (*NPDeallocateFunctionPtr)(NPObject* npobj);
typedef void (*NPInvalidateFunctionPtr)(NPObject* npobj);
// hasMethod and hasProperty only answer whether a name is known; invoke and getProperty do the
// work.
typedef bool (*NPHasMethodFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPInvokeFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t argCount,
                                    NPVariant* result);
typedef bool (*NPInvokeDefaultFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                           NPVariant* result);
typedef bool (*NPHasPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPGetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, NPVariant* result);
typedef bool (*NPSetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* value);
typedef bool (*NPRemovePropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
// Answers an identifier array and its count to the caller.
typedef bool (*NPEnumerationFunctionPtr)(NPObject* npobj, NPIdentifier** value, uint32_t* count);
typedef bool (*NPConstructFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                       NPVariant* result);

// The class version with every member below.
enum { NP_CLASS_STRUCT_VERSION = 3 };

// structVersion tells the browser how many members it may read: version 1 stops at removeProperty,
// 2 adds enumerate, and 3 adds construct. There are 13 pointer-wide slots, with the version padded
// to one on 64-bit, giving 52 or 104 bytes.
typedef struct NPClass {
    uint32_t structVersion;
    NPAllocateFunctionPtr allocate;
    NPDeallocateFunctionPtr deallocate;
    NPInvalidateFunctionPtr invalidate;
    NPHasMethodFunctionPtr hasMethod;
    NPInvokeFunctionPtr invoke;
    NPInvokeDefaultFunctionPtr invokeDefault;
    NPHasPropertyFunctionPtr hasProperty;
    NPGetPropertyFunctionPtr getProperty;
    NPSetPropertyFunctionPtr setProperty;
    NPRemovePropertyFunctionPtr removeProperty;
    NPEnumerationFunctionPtr enumerate;  // from class version 2
    NPConstructFunctionPtr construct;    // from class version 3
} NPClass;

// Values of NPP_GetValue and NPN_GetValue used here.
enum { NPPVpluginScriptableNPObject = 15 };
// NPNV values go to NPN_GetValue and NPPV values to NPP_GetValue, so both being 15 is no clash.
enum { NPNVWindowNPObject = 15 };

// The browser table carries the scripting entries from this version on.
enum { NPVERS_HAS_NPRUNTIME_SCRIPTING = 14 };

// Entries of the browser table: plain C calls.
typedef NPError (*NPN_GetURLProcPtr)(NPP instance, const char* url, const char* window);
// file says whether buf names a file to post rather than holding the data itself; len counts buf's
// bytes.
typedef NPError (*NPN_PostURLProcPtr)(NPP instance, const char* url, const char* window, uint32_t len,
                                      const char* buf, NPBool file);
typedef NPError (*NPN_RequestReadProcPtr)(NPStream* stream, NPByteRange* rangeList);
typedef NPError (*NPN_NewStreamProcPtr)(NPP instance, NPMIMEType type, const char* window, NPStream** stream);
// Answers a byte count, not an NPError; NPN_Write's own refusal is -1.
typedef int32_t (*NPN_WriteProcPtr)(NPP instance, NPStream* stream, int32_t len, void* buffer);
typedef NPError (*NPN_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPN_StatusProcPtr)(NPP instance, const char* message);
typedef const char* (*NPN_UserAgentProcPtr)(NPP instance);
// Memory from here goes back through memfree, as NPP_New's instance record does through
// NPN_MemFree.
typedef void* (*NPN_MemAllocProcPtr)(uint32_t size);
typedef void (*NPN_MemFreeProcPtr)(void* ptr);
typedef uint32_t (*NPN_MemFlushProcPtr)(uint32_t size);
typedef void (*NPN_ReloadPluginsProcPtr)(NPBool reloadPages);
typedef void* (*NPN_GetJavaEnvProcPtr)(void);
typedef void* (*NPN_GetJavaPeerProcPtr)(NPP instance);
typedef NPError (*NPN_GetURLNotifyProcPtr)(NPP instance, const char* url, const char* window, void* notifyData);
typedef NPError (*NPN_PostURLNotifyProcPtr)(NPP instance, const char* url, const char* window, uint32_t len,
                                            const char* buf, NPBool file, void* notifyData);
// Some hosts leave this entry null, which is why NPN_GetValue tests it before calling.
typedef NPError (*NPN_GetValueProcPtr)(NPP instance, int variable, void* value);
typedef NPError (*NPN_SetValueProcPtr)(NPP instance, int variable, void* value);
typedef void (*NPN_InvalidateRectProcPtr)(NPP instance, NPRect* rect);
typedef void (*NPN_InvalidateRegionProcPtr)(NPP instance, void* region);
typedef void (*NPN_ForceRedrawProcPtr)(NPP instance);

// Turns a name into the browser's identifier for it; the identifier is valid only with the table
// it came from.
typedef NPIdentifier (*NPN_GetStringIdentifierProcPtr)(const NPUTF8* name);
typedef void (*NPN_GetStringIdentifiersProcPtr)(const NPUTF8** names, int32_t nameCount, NPIdentifier* identifiers);
typedef NPIdentifier (*NPN_GetIntIdentifierProcPtr)(int32_t intid);
typedef bool (*NPN_IdentifierIsStringProcPtr)(NPIdentifier identifier);
typedef NPUTF8* (*NPN_UTF8FromIdentifierProcPtr)(NPIdentifier identifier);  // freed with NPN_MemFree
typedef int32_t (*NPN_IntFromIdentifierProcPtr)(NPIdentifier identifier);
typedef NPObject* (*NPN_CreateObjectProcPtr)(NPP npp, NPClass* aClass);  // with one reference
typedef NPObject* (*NPN_RetainObjectProcPtr)(NPObject* obj);
typedef void (*NPN_ReleaseObjectProcPtr)(NPObject* obj);
typedef bool (*NPN_InvokeProcPtr)(NPP npp, NPObject* obj, NPIdentifier methodName, const NPVariant* args,
                                  uint32_t argCount, NPVariant* result);
typedef bool (*NPN_InvokeDefaultProcPtr)(NPP npp, NPObject* obj, const NPVariant* args, uint32_t argCount,
                                         NPVariant* result);
// Runs script text in the context of obj and writes what it evaluates to into result.
typedef bool (*NPN_EvaluateProcPtr)(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
typedef bool (*NPN_GetPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName, NPVariant* result);
typedef bool (*NPN_SetPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName, const NPVariant* value);
typedef bool (*NPN_RemovePropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
typedef bool (*NPN_HasPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
typedef bool (*NPN_HasMethodProcPtr)(NPP npp, NPObject* obj, NPIdentifier methodName);
typedef void (*NPN_ReleaseVariantValueProcPtr)(NPVariant* variant);
// The last entry: browserHasScripting requires the table's size to reach past it.
typedef void (*NPN_SetExceptionProcPtr)(NPObject* obj, const NPUTF8* message);

// The browser builds and owns this table, and the plug-in keeps only a pointer to it. The 16-bit
// size and version are followed by 40 pointer-wide entries: 4 + 40 × 4 = 164 on 32-bit, and 8 + 40
// × 8 = 328 on 64-bit.
typedef struct _NPNetscapeFuncs {
    // How many bytes the browser actually built. An older browser's table can be shorter than this
    // struct, and entries past size hold nothing of its.
    uint16_t size;
    // Major in the high byte, minor in the low; NP_Initialize refuses any major above 0.
    uint16_t version;
    NPN_GetURLProcPtr geturl;
    NPN_PostURLProcPtr posturl;
    NPN_RequestReadProcPtr requestread;
    NPN_NewStreamProcPtr newstream;
    NPN_WriteProcPtr write;
    NPN_DestroyStreamProcPtr destroystream;
    NPN_StatusProcPtr status;
    NPN_UserAgentProcPtr uagent;
    NPN_MemAllocProcPtr memalloc;
    NPN_MemFreeProcPtr memfree;
    NPN_MemFlushProcPtr memflush;
    NPN_ReloadPluginsProcPtr reloadplugins;
    NPN_GetJavaEnvProcPtr getJavaEnv;
    NPN_GetJavaPeerProcPtr getJavaPeer;
    NPN_GetURLNotifyProcPtr geturlnotify;
    NPN_PostURLNotifyProcPtr posturlnotify;
    NPN_GetValueProcPtr getvalue;
    NPN_SetValueProcPtr setvalue;
    NPN_InvalidateRectProcPtr invalidaterect;
    NPN_InvalidateRegionProcPtr invalidateregion;
    NPN_ForceRedrawProcPtr forceredraw;
    // Scripting, from version 14 on; a host's table may end before them.
    NPN_GetStringIdentifierProcPtr getstringidentifier;
    // Fills identifiers with nameCount entries, one for each name, in order.
    NPN_GetStringIdentifiersProcPtr getstringidentifiers;
    NPN_GetIntIdentifierProcPtr getintidentifier;
    NPN_IdentifierIsStringProcPtr identifierisstring;
    NPN_UTF8FromIdentifierProcPtr utf8fromidentifier;
    NPN_IntFromIdentifierProcPtr intfromidentifier;
    NPN_CreateObjectProcPtr createobject;
    NPN_RetainObjectProcPtr retainobject;
    NPN_ReleaseObjectProcPtr releaseobject;
    NPN_InvokeProcPtr invoke;
    NPN_InvokeDefaultProcPtr invokeDefault;
    NPN_EvaluateProcPtr evaluate;
    NPN_GetPropertyProcPtr getproperty;
    NPN_SetPropertyProcPtr setproperty;
    NPN_RemovePropertyProcPtr removeproperty;
    NPN_HasPropertyProcPtr hasproperty;
    NPN_HasMethodProcPtr hasmethod;
    NPN_ReleaseVariantValueProcPtr releasevariantvalue;
    NPN_SetExceptionProcPtr setexception;
} NPNetscapeFuncs;

// The layout browsers build and read, pinned for the two pointer sizes, so that a
// declaration that drifts fails the build of the 32-bit library, which no test runs.
#define NP_LAYOUT(type, member, offset32, offset64) \
    static_assert(offsetof(type, member) == (sizeof(void*) == 4 ? (offset32) : (offset64)), #type "." #member)
// The same choice for a whole struct's size, which includes its trailing padding.
#define NP_SIZE(type, size32, size64) \
    static_assert(sizeof(type) == (sizeof(void*) == 4 ? (size32) : (size64)), "size of " #type)

// Every pinned number assumes one of these two pointer sizes, so any other stops the build here.
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "a 32-bit or 64-bit build");

// Two pointers: 2 × 4 = 8 or 2 × 8 = 16.
NP_SIZE(NPP_t, 8, 16);
NP_LAYOUT(NPP_t, pdata, 0, 0);
NP_LAYOUT(NPP_t, ndata, 4, 8);

NP_SIZE(NPRect, 8, 8);
// On 32-bit: a pointer, four 32-bit fields, an 8-byte NPRect and the 4-byte type, 4 + 16 + 8 + 4 =
// 32. On 64-bit the same fields reach 36, padded to 40 for the pointer's alignment.
NP_SIZE(NPWindow, 32, 40);
NP_LAYOUT(NPWindow, window, 0, 0);
NP_LAYOUT(NPWindow, x, 4, 8);
NP_LAYOUT(NPWindow, y, 8, 12);
NP_LAYOUT(NPWindow, width, 12, 16);
NP_LAYOUT(NPWindow, height, 16, 20);
NP_LAYOUT(NPWindow, clipRect, 20, 24);
NP_LAYOUT(NPWindow, type, 28, 32);

// Two bytes of flags, padding up to the pointer, and then the pointer: 4 + 4 = 8 or 8 + 8 = 16.
NP_SIZE(NPFullPrint, 8, 16);
NP_LAYOUT(NPFullPrint, pluginPrinted, 0, 0);
NP_LAYOUT(NPFullPrint, printOne, 1, 1);
NP_LAYOUT(NPFullPrint, platformPrint, 4, 8);
// The pointer follows the NPWindow: 32 + 4 = 36 or 40 + 8 = 48.
NP_SIZE(NPEmbedPrint, 36, 48);
NP_LAYOUT(NPEmbedPrint, platformPrint, 32, 40);
NP_SIZE(NPPrint, 40, 56);
NP_LAYOUT(NPPrint, mode, 0, 0);
NP_LAYOUT(NPPrint, print, 4, 8);

// Each entry is pinned, not only the size, because one entry that moves shifts every entry after
// it.
NP_SIZE(NPPluginFuncs, 60, 120);
NP_LAYOUT(NPPluginFuncs, size, 0, 0);
NP_LAYOUT(NPPluginFuncs, version, 2, 2);
NP_LAYOUT(NPPluginFuncs, newp, 4, 8);
NP_LAYOUT(NPPluginFuncs, destroy, 8, 16);
NP_LAYOUT(NPPluginFuncs, setwindow, 12, 24);
NP_LAYOUT(NPPluginFuncs, newstream, 16, 32);
NP_LAYOUT(NPPluginFuncs, destroystream, 20, 40);
NP_LAYOUT(NPPluginFuncs, asfile, 24, 48);
NP_LAYOUT(NPPluginFuncs, writeready, 28, 56);
NP_LAYOUT(NPPluginFuncs, write, 32, 64);
NP_LAYOUT(NPPluginFuncs, print, 36, 72);
NP_LAYOUT(NPPluginFuncs, event, 40, 80);
NP_LAYOUT(NPPluginFuncs, urlnotify, 44, 88);
NP_LAYOUT(NPPluginFuncs, javaClass, 48, 96);
NP_LAYOUT(NPPluginFuncs, getvalue, 52, 104);
NP_LAYOUT(NPPluginFuncs, setvalue, 56, 112);

// setexception ends exactly where the struct does (160 + 4 = 164, 320 + 8 = 328), and
// browserHasScripting relies on that when it compares the host's size.
NP_SIZE(NPNetscapeFuncs, 164, 328);
NP_LAYOUT(NPNetscapeFuncs, size, 0, 0);
NP_LAYOUT(NPNetscapeFuncs, version, 2, 2);
NP_LAYOUT(NPNetscapeFuncs, geturl, 4, 8);
NP_LAYOUT(NPNetscapeFuncs, posturl, 8, 16);
NP_LAYOUT(NPNetscapeFuncs, requestread, 12, 24);
NP_LAYOUT(NPNetscapeFuncs, newstream, 16, 32);
NP_LAYOUT(NPNetscapeFuncs, write, 20, 40);
NP_LAYOUT(NPNetscapeFuncs, destroystream, 24, 48);
NP_LAYOUT(NPNetscapeFuncs, status, 28, 56);
NP_LAYOUT(NPNetscapeFuncs, uagent, 32, 64);
NP_LAYOUT(NPNetscapeFuncs, memalloc, 36, 72);
NP_LAYOUT(NPNetscapeFuncs, memfree, 40, 80);
NP_LAYOUT(NPNetscapeFuncs, memflush, 44, 88);
NP_LAYOUT(NPNetscapeFuncs, reloadplugins, 48, 96);
NP_LAYOUT(NPNetscapeFuncs, getJavaEnv, 52, 104);
NP_LAYOUT(NPNetscapeFuncs, getJavaPeer, 56, 112);
NP_LAYOUT(NPNetscapeFuncs, geturlnotify, 60, 120);
NP_LAYOUT(NPNetscapeFuncs, posturlnotify, 64, 128);
NP_LAYOUT(NPNetscapeFuncs, getvalue, 68, 136);
NP_LAYOUT(NPNetscapeFuncs, setvalue, 72, 144);
NP_LAYOUT(NPNetscapeFuncs, invalidaterect, 76, 152);
NP_LAYOUT(NPNetscapeFuncs, invalidateregion, 80, 160);
NP_LAYOUT(NPNetscapeFuncs, forceredraw, 84, 168);
// The scripting block starts right after forceredraw: 84 + 4 = 88 and 168 + 8 = 176.
NP_LAYOUT(NPNetscapeFuncs, getstringidentifier, 88, 176);
NP_LAYOUT(NPNetscapeFuncs, getstringidentifiers, 92, 184);
NP_LAYOUT(NPNetscapeFuncs, getintidentifier, 96, 192);
NP_LAYOUT(NPNetscapeFuncs, identifierisstring, 100, 200);
NP_LAYOUT(NPNetscapeFuncs, utf8fromidentifier, 104, 208);
NP_LAYOUT(NPNetscapeFuncs, intfromidentifier, 108, 216);
NP_LAYOUT(NPNetscapeFuncs, createobject, 112, 224);
NP_LAYOUT(NPNetscapeFuncs, retainobject, 116, 232);
NP_LAYOUT(NPNetscapeFuncs, releaseobject, 120, 240);
NP_LAYOUT(NPNetscapeFuncs, invoke, 124, 248);
NP_LAYOUT(NPNetscapeFuncs, invokeDefault, 128, 256);
NP_LAYOUT(NPNetscapeFuncs, evaluate, 132, 264);
NP_LAYOUT(NPNetscapeFuncs, getproperty, 136, 272);
NP_LAYOUT(NPNetscapeFuncs, setproperty, 140, 280);
NP_LAYOUT(NPNetscapeFuncs, removeproperty, 144, 288);
NP_LAYOUT(NPNetscapeFuncs, hasproperty, 148, 296);
NP_LAYOUT(NPNetscapeFuncs, hasmethod, 152, 304);
NP_LAYOUT(NPNetscapeFuncs, releasevariantvalue, 156, 312);
NP_LAYOUT(NPNetscapeFuncs, setexception, 160, 320);

// A pointer and a 32-bit length, with the 64-bit build padding the length out to 16.
NP_SIZE(NPString, 8, 16);
NP_LAYOUT(NPString, UTF8Characters, 0, 0);
NP_LAYOUT(NPString, UTF8Length, 4, 8);
// On 64-bit the count is followed by 4 bytes of padding, giving 16.
NP_SIZE(NPObject, 8, 16);
NP_LAYOUT(NPObject, _class, 0, 0);
NP_LAYOUT(NPObject, referenceCount, 4, 8);
// The value's double keeps it at 8 bytes on both.
NP_SIZE(NPVariant, 16, 24);
NP_LAYOUT(NPVariant, type, 0, 0);
// The union is 8 bytes on 32-bit, where the double and NPString are both 8, and 16 on 64-bit,
// where NPString is largest, giving 16 and 24.
NP_LAYOUT(NPVariant, value, 8, 8);
// 13 slots of 4 bytes is 52; on 64-bit the version is padded to 8 before 12 pointers, giving 8 +
// 96 = 104.
NP_SIZE(NPClass, 52, 104);
NP_LAYOUT(NPClass, structVersion, 0, 0);
NP_LAYOUT(NPClass, allocate, 4, 8);
NP_LAYOUT(NPClass, deallocate, 8, 16);
NP_LAYOUT(NPClass, invalidate, 12, 24);
NP_LAYOUT(NPClass, hasMethod, 16, 32);
NP_LAYOUT(NPClass, invoke, 20, 40);
NP_LAYOUT(NPClass, invokeDefault, 24, 48);
NP_LAYOUT(NPClass, hasProperty, 28, 56);
NP_LAYOUT(NPClass, getProperty, 32, 64);
NP_LAYOUT(NPClass, setProperty, 36, 72);
NP_LAYOUT(NPClass, removeProperty, 40, 80);
NP_LAYOUT(NPClass, enumerate, 44, 88);
NP_LAYOUT(NPClass, construct, 48, 96);

#undef NP_LAYOUT
#undef NP_SIZE

// The three exports, called by browsers as stdcall functions.
typedef NPError(NP_EXPORT_CALL* NP_GetEntryPointsFunc)(NPPluginFuncs* table);
// The types a host such as the test hosts uses to call the exports once it has looked them up by
// name.
typedef NPError(NP_EXPORT_CALL* NP_InitializeFunc)(NPNetscapeFuncs* table);
typedef NPError(NP_EXPORT_CALL* NP_ShutdownFunc)(void);

#endif
