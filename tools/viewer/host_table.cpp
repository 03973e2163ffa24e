/*
 * Builds the function table that a plug-in calls back into. URL and stream requests all fail,
 * status text and repaints go to the embed's window, and getvalue hands out only the script window
 * object. Memory comes from malloc, with a file-wide counter that rises for each block given out
 * and falls for each block freed; hostBlocksOutstanding reports it, so blocks the plug-in never
 * gave back show up.
 */
#include "tools/viewer/host_table.h"

#include <stdlib.h>
#include <string.h>

#include "core/win.h"
#include "tools/viewer/script_host.h"
#include "tools/viewer/viewer.h"

namespace {

long blocksOutstanding = 0;

void* hostMemAlloc(uint32_t size) {
    // A request of zero bytes still gets a block of one byte, and only blocks that malloc actually
    // returned are counted.
    void* block = malloc(size > 0 ? size : 1);
    if (block != NULL) blocksOutstanding++;
    return block;
}

void hostMemFree(void* block) {
    // Freeing NULL leaves the count unchanged, so it tracks only the non-null blocks handed out.
    if (block == NULL) return;
    free(block);
    blocksOutstanding--;
}

// Nothing is held back for release, so no bytes are ever reported freed.
uint32_t hostMemFlush(uint32_t) { return 0; }

// The viewer loads no URLs and opens no streams.
NPError hostGetURL(NPP, const char*, const char*) { return NPERR_GENERIC_ERROR; }
NPError hostPostURL(NPP, const char*, const char*, uint32_t, const char*, NPBool) { return NPERR_GENERIC_ERROR; }
NPError hostRequestRead(NPStream*, NPByteRange*) { return NPERR_GENERIC_ERROR; }
NPError hostNewStream(NPP, NPMIMEType, const char*, NPStream**) { return NPERR_GENERIC_ERROR; }
int32_t hostWrite(NPP, NPStream*, int32_t, void*) { return -1; }
NPError hostDestroyStream(NPP, NPStream*, NPReason) { return NPERR_GENERIC_ERROR; }
NPError hostGetURLNotify(NPP, const char*, const char*, void*) { return NPERR_GENERIC_ERROR; }
NPError hostPostURLNotify(NPP, const char*, const char*, uint32_t, const char*, NPBool, void*) {
    return NPERR_GENERIC_ERROR;
}

void hostStatus(NPP instance, const char* message) { setEmbedStatus(instance, message); }
const char* hostUserAgent(NPP) { return "Fragscope viewer/1.0"; }
void hostReloadPlugins(NPBool) {}
void* hostGetJavaEnv(void) { return NULL; }
void* hostGetJavaPeer(NPP) { return NULL; }
// The page's window is the one value the viewer gives: scripts make their lists with it.
NPError hostGetValue(NPP, int variable, void* value) {
    // value must point at an NPObject* slot; any other variable, or a null slot, fails.
    if (variable != NPNVWindowNPObject || value == NULL) return NPERR_GENERIC_ERROR;
    *(NPObject**)value = scriptWindowObject();
    return NPERR_NO_ERROR;
}
NPError hostSetValue(NPP, int, void*) { return NPERR_GENERIC_ERROR; }

void hostInvalidateRect(NPP instance, NPRect* rect) {
    HWND hwnd = embedWindow(instance);
    if (hwnd == NULL) return;
    // A null rectangle repaints the whole window; the background is erased in both cases.
    if (rect == NULL) {
        InvalidateRect(hwnd, NULL, TRUE);
        return;
    }
    RECT r = {rect->left, rect->top, rect->right, rect->bottom};
    InvalidateRect(hwnd, &r, TRUE);
}

// The region is not read: the whole window is invalidated instead.
void hostInvalidateRegion(NPP instance, void*) { hostInvalidateRect(instance, NULL); }

void hostForceRedraw(NPP instance) {
    HWND hwnd = embedWindow(instance);
    if (hwnd != NULL) UpdateWindow(hwnd);
}

}  // namespace

void fillHostTable(NPNetscapeFuncs* table, uint16_t version) {
    // Zeroing first leaves null every entry that is set neither here nor by fillScriptingEntries.
    memset(table, 0, sizeof *table);
    table->size = sizeof *table;
    table->version = version;
    table->geturl = hostGetURL;
    table->posturl = hostPostURL;
    table->requestread = hostRequestRead;
    table->newstream = hostNewStream;
    table->write = hostWrite;
    table->destroystream = hostDestroyStream;
    table->status = hostStatus;
    table->uagent = hostUserAgent;
    table->memalloc = hostMemAlloc;
    table->memfree = hostMemFree;
    table->memflush = hostMemFlush;
    table->reloadplugins = hostReloadPlugins;
    table->getJavaEnv = hostGetJavaEnv;
    table->getJavaPeer = hostGetJavaPeer;
    table->geturlnotify = hostGetURLNotify;
    table->posturlnotify = hostPostURLNotify;
    table->getvalue = hostGetValue;
    table->setvalue = hostSetValue;
    table->invalidaterect = hostInvalidateRect;
    table->invalidateregion = hostInvalidateRegion;
    table->forceredraw = hostForceRedraw;
    fillScriptingEntries(table);
}

long hostBlocksOutstanding(void) { return blocksOutstanding; }
