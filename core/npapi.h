// Our own declarations of the Netscape plug-in interface, written from its public
// contract. Field order is exactly what browsers lay out; only what the plug-in and
// its test hosts use is declared, plus the fields that keep later members in place.
#ifndef FRAGSCOPE_NPAPI_H
#define FRAGSCOPE_NPAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define NP_EXPORT_CALL __stdcall
#else
#define NP_EXPORT_CALL
#endif

typedef int16_t NPError;
typedef int16_t NPReason;
typedef unsigned char NPBool;
typedef char* NPMIMEType;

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

enum { NP_EMBED = 1, NP_FULL = 2 };

// The table version the plug-in states: major 0 in the high byte, minor 9 in the low.
enum { NP_VERSION_MAJOR = 0, NP_VERSION_MINOR = 9 };

typedef struct _NPP {
    void* pdata;  // the plug-in's instance record
    void* ndata;  // the browser's
} NPP_t;
typedef NPP_t* NPP;

typedef struct _NPRect {
    uint16_t top;
    uint16_t left;
    uint16_t bottom;
    uint16_t right;
} NPRect;

typedef enum { NPWindowTypeWindow = 1, NPWindowTypeDrawable = 2 } NPWindowType;

typedef struct _NPWindow {
    void* window;  // the platform window handle (HWND on Windows)
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    NPRect clipRect;
    NPWindowType type;
} NPWindow;

typedef struct _NPSavedData {
    int32_t len;
    void* buf;
} NPSavedData;

typedef struct _NPStream {
    void* pdata;
    void* ndata;
    const char* url;
    uint32_t end;
    uint32_t lastmodified;
    void* notifyData;
} NPStream;

typedef struct _NPByteRange {
    int32_t offset;
    uint32_t length;
    struct _NPByteRange* next;
} NPByteRange;

typedef struct _NPFullPrint {
    NPBool pluginPrinted;
    NPBool printOne;
    void* platformPrint;
} NPFullPrint;

typedef struct _NPEmbedPrint {
    NPWindow window;
    void* platformPrint;
} NPEmbedPrint;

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
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, NPSavedData** save);
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, NPWindow* window);
typedef NPError (*NPP_NewStreamProcPtr)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                        uint16_t* stype);
typedef NPError (*NPP_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPP_StreamAsFileProcPtr)(NPP instance, NPStream* stream, const char* fname);
typedef int32_t (*NPP_WriteReadyProcPtr)(NPP instance, NPStream* stream);
typedef int32_t (*NPP_WriteProcPtr)(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
typedef void (*NPP_PrintProcPtr)(NPP instance, NPPrint* platformPrint);
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void* event);
typedef void (*NPP_URLNotifyProcPtr)(NPP instance, const char* url, NPReason reason, void* notifyData);
typedef NPError (*NPP_GetValueProcPtr)(NPP instance, int variable, void* value);
typedef NPError (*NPP_SetValueProcPtr)(NPP instance, int variable, void* value);

typedef struct _NPPluginFuncs {
    uint16_t size;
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
    void* javaClass;
    NPP_GetValueProcPtr getvalue;
    NPP_SetValueProcPtr setvalue;
} NPPluginFuncs;

// Entries of the browser table: plain C calls.
typedef NPError (*NPN_GetURLProcPtr)(NPP instance, const char* url, const char* window);
typedef NPError (*NPN_PostURLProcPtr)(NPP instance, const char* url, const char* window, uint32_t len,
                                      const char* buf, NPBool file);
typedef NPError (*NPN_RequestReadProcPtr)(NPStream* stream, NPByteRange* rangeList);
typedef NPError (*NPN_NewStreamProcPtr)(NPP instance, NPMIMEType type, const char* window, NPStream** stream);
typedef int32_t (*NPN_WriteProcPtr)(NPP instance, NPStream* stream, int32_t len, void* buffer);
typedef NPError (*NPN_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPN_StatusProcPtr)(NPP instance, const char* message);
typedef const char* (*NPN_UserAgentProcPtr)(NPP instance);
typedef void* (*NPN_MemAllocProcPtr)(uint32_t size);
typedef void (*NPN_MemFreeProcPtr)(void* ptr);
typedef uint32_t (*NPN_MemFlushProcPtr)(uint32_t size);
typedef void (*NPN_ReloadPluginsProcPtr)(NPBool reloadPages);
typedef void* (*NPN_GetJavaEnvProcPtr)(void);
typedef void* (*NPN_GetJavaPeerProcPtr)(NPP instance);
typedef NPError (*NPN_GetURLNotifyProcPtr)(NPP instance, const char* url, const char* window, void* notifyData);
typedef NPError (*NPN_PostURLNotifyProcPtr)(NPP instance, const char* url, const char* window, uint32_t len,
                                            const char* buf, NPBool file, void* notifyData);
typedef NPError (*NPN_GetValueProcPtr)(NPP instance, int variable, void* value);
typedef NPError (*NPN_SetValueProcPtr)(NPP instance, int variable, void* value);
typedef void (*NPN_InvalidateRectProcPtr)(NPP instance, NPRect* rect);
typedef void (*NPN_InvalidateRegionProcPtr)(NPP instance, void* region);
typedef void (*NPN_ForceRedrawProcPtr)(NPP instance);

typedef struct _NPNetscapeFuncs {
    uint16_t size;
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
} NPNetscapeFuncs;

// The layout browsers build and read, pinned for the two pointer sizes, so that a
// declaration that drifts fails the build of the 32-bit library, which no test runs.
#define NP_LAYOUT(type, member, offset32, offset64) \
    static_assert(offsetof(type, member) == (sizeof(void*) == 4 ? (offset32) : (offset64)), #type "." #member)
#define NP_SIZE(type, size32, size64) \
    static_assert(sizeof(type) == (sizeof(void*) == 4 ? (size32) : (size64)), "size of " #type)

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "a 32-bit or 64-bit build");

NP_SIZE(NPP_t, 8, 16);
NP_LAYOUT(NPP_t, pdata, 0, 0);
NP_LAYOUT(NPP_t, ndata, 4, 8);

NP_SIZE(NPRect, 8, 8);
NP_SIZE(NPWindow, 32, 40);
NP_LAYOUT(NPWindow, window, 0, 0);
NP_LAYOUT(NPWindow, x, 4, 8);
NP_LAYOUT(NPWindow, y, 8, 12);
NP_LAYOUT(NPWindow, width, 12, 16);
NP_LAYOUT(NPWindow, height, 16, 20);
NP_LAYOUT(NPWindow, clipRect, 20, 24);
NP_LAYOUT(NPWindow, type, 28, 32);

NP_SIZE(NPFullPrint, 8, 16);
NP_LAYOUT(NPFullPrint, pluginPrinted, 0, 0);
NP_LAYOUT(NPFullPrint, printOne, 1, 1);
NP_LAYOUT(NPFullPrint, platformPrint, 4, 8);
NP_SIZE(NPEmbedPrint, 36, 48);
NP_LAYOUT(NPEmbedPrint, platformPrint, 32, 40);
NP_SIZE(NPPrint, 40, 56);
NP_LAYOUT(NPPrint, mode, 0, 0);
NP_LAYOUT(NPPrint, print, 4, 8);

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

NP_SIZE(NPNetscapeFuncs, 88, 176);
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

#undef NP_LAYOUT
#undef NP_SIZE

// The three exports, called by browsers as stdcall functions.
typedef NPError(NP_EXPORT_CALL* NP_GetEntryPointsFunc)(NPPluginFuncs* table);
typedef NPError(NP_EXPORT_CALL* NP_InitializeFunc)(NPNetscapeFuncs* table);
typedef NPError(NP_EXPORT_CALL* NP_ShutdownFunc)(void);

#endif
