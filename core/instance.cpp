// Instance creation, window attachment and destruction, and the game kind table.
#include <string.h>

#include "core/exports.h"
#include "core/game_kind.h"
#include "core/plugin_instance.h"
#include "core/settings.h"
#include "core/text.h"
#include "games/query.h"
#include "resources/resource.h"
#include "ui/ui.h"

// Slots of the shared logo cache, one per kind; a row's logoSlot indexes sharedLogos with them.
enum { LOGO_SLOT_QUAKE3, LOGO_SLOT_KINGPIN, LOGO_SLOT_HALFLIFE, LOGO_SLOT_UNREAL, LOGO_SLOT_COUNT };

// One game kind's behaviour: the query module whose entries are copied into the instance, the port
// used when the server text has none, and which logo to load and where to cache it.
struct GameKindRow {
    int kind;
    const GameModule* module;
    const char* defaultPort;
    int logoResource;
    int logoSlot;
};

// The first row also serves every kind value that has no row of its own.
static const GameKindRow gameKindRows[] = {
    {GAME_QUAKE3, &quake3Module, "27960", IDB_LOGO_QUAKE3, LOGO_SLOT_QUAKE3},
    {GAME_KINGPIN, &kingpinModule, "31510", IDB_LOGO_KINGPIN, LOGO_SLOT_KINGPIN},
    {GAME_HALFLIFE, &halfLifeModule, "27015", IDB_LOGO_HALFLIFE, LOGO_SLOT_HALFLIFE},
    {GAME_UNREAL, &unrealModule, "7777", IDB_LOGO_UNREAL, LOGO_SLOT_UNREAL},
};

// One bitmap per slot, loaded by the first instance of that kind and then shared by the later
// ones.
static HBITMAP sharedLogos[LOGO_SLOT_COUNT];

// A kind with no row, 0 for example, gets the GAME_QUAKE3 row.
static const GameKindRow* findKindRow(int kind) {
    for (size_t i = 0; i < sizeof gameKindRows / sizeof gameKindRows[0]; i++) {
        if (gameKindRows[i].kind == kind) return &gameKindRows[i];
    }
    return &gameKindRows[0];
}

// Copies the module's six entries into the record. Only a missing port is replaced, so a port
// given in the server text stays.
static void applyKindRow(PluginInstance* record, const GameKindRow* row) {
    record->sendQuery = row->module->sendQuery;
    record->handleReply = row->module->handleReply;
    record->compareCells = row->module->compareCells;
    record->getColumnTitles = row->module->getColumnTitles;
    record->getGameInfo = row->module->getGameInfo;
    record->drawPlayerCell = row->module->drawPlayerCell;
    if (record->port == NULL) record->port = row->defaultPort;
    HBITMAP* slot = &sharedLogos[row->logoSlot];
    // Each slot loads at most once. If the load fails it stays null, and the next instance of that
    // kind tries again.
    if (*slot == NULL) *slot = LoadBitmapA(moduleInstance, MAKEINTRESOURCEA(row->logoResource));
    record->logoBitmap = *slot;
}

// Deletes the slots in its own order and nulls each one, so a second call does nothing and a later
// instance loads its logo again.
void deleteSharedLogos(void) {
    static const int order[] = {LOGO_SLOT_QUAKE3, LOGO_SLOT_KINGPIN, LOGO_SLOT_UNREAL, LOGO_SLOT_HALFLIFE};
    for (size_t i = 0; i < sizeof order / sizeof order[0]; i++) {
        HBITMAP* slot = &sharedLogos[order[i]];
        if (*slot != NULL) {
            DeleteObject(*slot);
            *slot = NULL;
        }
    }
}

// Answers the record that attachWindow stored on the window, or null once restoreWindow has
// removed it.
PluginInstance* instanceFromWindow(HWND hwnd) { return (PluginInstance*)GetPropA(hwnd, INSTANCE_PROPERTY); }

NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                NPSavedData*) {
    if (instance == NULL) return NPERR_INVALID_INSTANCE_ERROR;
    // pdata is set before the null test, so after a failed allocation it is null and the other
    // entries find no record.
    PluginInstance* record = (PluginInstance*)NPN_MemAlloc(sizeof(PluginInstance));
    instance->pdata = record;
    if (record == NULL) return NPERR_OUT_OF_MEMORY_ERROR;

    // Cleared first: null handles, empty texts, and every bounded copy stays terminated.
    memset(record, 0, sizeof *record);
    record->mode = mode;
    // The memset leaves 0, which is not INVALID_SOCKET, so the empty socket is set explicitly.
    record->sock = INVALID_SOCKET;
    copyText(record->statusText, sizeof record->statusText, "Waiting for response");
    copyText(record->playerCountText, sizeof record->playerCountText, "0");
    record->rulesSortColumn = 0;
    record->playersSortColumn = 1;
    record->rulesSortOrder = 1;
    record->playersSortOrder = -1;

    // The server text is copied in first and then cut at its colon, so port points into
    // record->server and lives exactly as long as the record.
    int kind = selectGameKind(pluginType, argc, argn, argv, record->server, sizeof record->server);
    record->port = splitServerPort(record->server);
    applyKindRow(record, findKindRow(kind));
    return NPERR_NO_ERROR;
}

// Takes the instance off its window: no timer, socket notification or property of the
// instance reaches a window it no longer holds. The old procedure goes back only while
// ours is still installed, since a browser may have subclassed the window after us.
static void restoreWindow(PluginInstance* record) {
    HWND hwnd = record->hwnd;
    if (hwnd != NULL) {
        KillTimer(hwnd, TIMER_REPLY_TIMEOUT);
        KillTimer(hwnd, TIMER_AUTOREFRESH);
        closeQuerySocket(record);
        RemovePropA(hwnd, INSTANCE_PROPERTY);
        if (record->prevWndProc != NULL && (WNDPROC)GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == PluginWndProc)
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)record->prevWndProc);
    }
    // Cleared even when no window was held, so the next attach starts from nothing.
    record->prevWndProc = NULL;
    record->hwnd = NULL;
}

static void repaintAtOnce(HWND hwnd) {
    InvalidateRect(hwnd, NULL, TRUE);
    UpdateWindow(hwnd);
}

// Subclasses the browser's window. The old procedure is kept for restoreWindow, and the property
// lets instanceFromWindow find the record from the handle.
static void attachWindow(PluginInstance* record, NPWindow* window) {
    HWND hwnd = (HWND)window->window;
    record->prevWndProc = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)PluginWndProc);
    record->window = window;
    record->hwnd = hwnd;
    SetPropA(hwnd, INSTANCE_PROPERTY, record);
    // A switched-on auto refresh follows the instance to its new window.
    if (record->uiCreated && UI_isMenuItemChecked(record->popupMenu, 1))
        SetTimer(hwnd, TIMER_AUTOREFRESH, autoRefreshMilliseconds(pluginSettings.autoRefreshSeconds), NULL);
    // UpdateWindow paints at once instead of waiting for the message queue.
    repaintAtOnce(hwnd);
}

// Takes one of three paths. No usable window detaches the instance. The same handle while attached
// only repaints and stores the new NPWindow, which is the path a resize with an unchanged HWND
// takes. Any other handle detaches from the old window and attaches to the new one.
NPError NPP_SetWindow(NPP instance, NPWindow* window) {
    if (instance == NULL) return NPERR_INVALID_INSTANCE_ERROR;
    PluginInstance* record = (PluginInstance*)instance->pdata;
    if (record == NULL) return NPERR_NO_ERROR;
    int usable = window != NULL && window->window != NULL;
    if (!usable) {
        if (record->window != NULL) restoreWindow(record);
        record->window = window;
        return NPERR_NO_ERROR;
    }
    if (record->window != NULL && (HWND)window->window == record->hwnd) {
        repaintAtOnce(record->hwnd);
        record->window = window;
        return NPERR_NO_ERROR;
    }
    if (record->window != NULL) restoreWindow(record);
    attachWindow(record, window);
    return NPERR_NO_ERROR;
}

// Asks the button for its bitmap and deletes it. This has to happen before destroyControl, because
// the bitmap cannot be asked for once the button is gone.
static void deleteButtonBitmap(HWND button) {
    if (button == NULL) return;
    HGDIOBJ bitmap = (HGDIOBJ)SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0);
    if (bitmap != NULL) DeleteObject(bitmap);
}

static void destroyControl(HWND* control) {
    if (*control != NULL) DestroyWindow(*control);
    *control = NULL;
}

// Controls and menus are torn down only while a window is held. The socket and query progress are
// released in either case, and then the record goes back through NPN_MemFree.
NPError NPP_Destroy(NPP instance, NPSavedData**) {
    if (instance == NULL) return NPERR_INVALID_INSTANCE_ERROR;
    PluginInstance* record = (PluginInstance*)instance->pdata;
    if (record == NULL) return NPERR_NO_ERROR;
    if (record->window != NULL) {
        deleteButtonBitmap(record->refreshButton);
        deleteButtonBitmap(record->aboutButton);
        deleteButtonBitmap(record->joinButton);
        destroyControl(&record->refreshButton);
        destroyControl(&record->aboutButton);
        destroyControl(&record->joinButton);
        destroyControl(&record->rulesList);
        destroyControl(&record->playersList);
        if (record->menu != NULL) DestroyMenu(record->menu);
        record->menu = NULL;
        record->popupMenu = NULL;
        restoreWindow(record);
    }
    // Runs whether or not a window was held, so a record without one still has its socket closed.
    closeQuerySocket(record);
    resetQueryProgress(record->progress);
    NPN_MemFree(record);
    instance->pdata = NULL;
    return NPERR_NO_ERROR;
}
