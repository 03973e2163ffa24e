// The instance's life as the browser sees it: made for an embed (its game, server and
// logo chosen), given windows, destroyed; and the game kind table.
#include "plugin/instance.h"

#include <string.h>

#include "core/browser.h"
#include "core/game_kind.h"
#include "core/scale.h"
#include "core/text.h"
#include "modules/modules.h"
#include "plugin/scripting.h"
#include "panel/plugin_instance.h"
#include "resources/resource.h"
#include "ui/shared_images.h"
#include "ui/window_life.h"

struct GameKindRow {
    int kind;
    const GameModule* module;
    const char* defaultPort;
    int logoResource;
};

// The first row also serves every kind value that has no row of its own.
static const GameKindRow gameKindRows[] = {
    {GAME_QUAKE3, &quake3Module, "27960", IDB_LOGO_QUAKE3},
    {GAME_KINGPIN, &kingpinModule, "31510", IDB_LOGO_KINGPIN},
    {GAME_HALFLIFE, &halfLifeModule, "27015", IDB_LOGO_HALFLIFE},
    {GAME_UNREAL, &unrealModule, "7777", IDB_LOGO_UNREAL},
};

static const GameKindRow* findKindRow(int kind) {
    for (size_t i = 0; i < sizeof gameKindRows / sizeof gameKindRows[0]; i++) {
        if (gameKindRows[i].kind == kind) return &gameKindRows[i];
    }
    return &gameKindRows[0];
}

static HBITMAP loadKindLogo(const void* design, int) {
    return LoadBitmapA(moduleInstance, MAKEINTRESOURCEA(((const GameKindRow*)design)->logoResource));
}

// Every instance of the kind shows one logo bitmap, held from its making to its destroy.
static void applyKindRow(PluginInstance* record, const GameKindRow* row) {
    record->game = row->module;
    if (record->port == NULL) record->port = row->defaultPort;
    record->logoBitmap = UI_holdImage(row, BASE_DPI, loadKindLogo);
}

NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t, int16_t argc, char* argn[], char* argv[],
                NPSavedData*) {
    if (instance == NULL) return NPERR_INVALID_INSTANCE_ERROR;
    PluginInstance* record = (PluginInstance*)NPN_MemAlloc(sizeof(PluginInstance));
    instance->pdata = record;
    if (record == NULL) return NPERR_OUT_OF_MEMORY_ERROR;

    // Cleared first: null handles, empty texts, and every bounded copy stays terminated.
    memset(record, 0, sizeof *record);
    record->sock = INVALID_SOCKET;
    copyText(record->statusText, sizeof record->statusText, "Waiting for response");
    copyText(record->playerCountText, sizeof record->playerCountText, "0");
    record->rulesSortColumn = 0;
    record->playersSortColumn = 1;
    record->rulesSortOrder = 1;
    record->playersSortOrder = -1;

    int kind = selectGameKind(pluginType, argc, argn, argv, record->server, sizeof record->server);
    record->port = splitServerPort(record->server);
    applyKindRow(record, findKindRow(kind));
    return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
    if (instance == NULL) return NPERR_INVALID_INSTANCE_ERROR;
    PluginInstance* record = (PluginInstance*)instance->pdata;
    if (record == NULL) return NPERR_NO_ERROR;
    enterInstance(record);
    UI_changeWindow(record, window);
    leaveInstance(record);
    return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData**) {
    if (instance == NULL) return NPERR_INVALID_INSTANCE_ERROR;
    PluginInstance* record = (PluginInstance*)instance->pdata;
    if (record == NULL) return NPERR_NO_ERROR;
    instance->pdata = NULL;
    forgetScriptObject(record);
    enterInstance(record);
    UI_takeDown(record);
    UI_letGoImage(&record->logoBitmap);
    record->released = 1;
    leaveInstance(record);
    return NPERR_NO_ERROR;
}
