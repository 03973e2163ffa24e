// What a page's scripts see of a panel: one object per instance, whose properties read the
// panel's texts and lists and whose one action is a refresh. Nothing that joins a game,
// changes a setting or opens a dialog is reachable from here.
//
// The browser may keep the object after it destroyed the instance: NPP_Destroy cuts the
// object loose, and every call after that fails without touching anything.
#include "plugin/scripting.h"

#include <stdlib.h>
#include <string.h>

#include "core/browser.h"
#include "core/text.h"
#include "ui/ui.h"
#include "ui/window_life.h"
#include "ui/window_parts.h"

namespace {

struct PanelObject {
    NPObject header;  // first: the browser sees an NPObject
    NPP npp;
    PluginInstance* record;  // null once the instance is destroyed or the object invalidated
    DWORD thread;            // the browser's thread, on which alone windows are touched
};

// Properties first, then methods, then the names the object uses itself.
enum Name {
    NAME_SERVER,
    NAME_STATUS,
    NAME_HOST_NAME,
    NAME_PING,
    NAME_PLAYERS,
    NAME_MAX_PLAYERS,
    NAME_GAME,
    NAME_RULE_COUNT,
    NAME_PLAYER_COUNT,
    NAME_RULE_COLUMNS,
    NAME_PLAYER_COLUMNS,
    NAME_RULE,  // the first method
    NAME_RULE_VALUE,
    NAME_PLAYER,
    NAME_REFRESH,
    NAME_ARRAY,  // the window's Array, which makes the lists that rule(i) and player(i) answer
    NAME_COUNT
};

const NPUTF8* const NAMES[NAME_COUNT] = {
    "server",      "status",        "hostName", "ping",      "players", "maxPlayers", "game",    "ruleCount",
    "playerCount", "ruleColumns", "playerColumns", "rule",  "ruleValue", "player",  "refresh",    "Array"};

// Identifiers last only as long as the browser's table they came from.
NPIdentifier identifiers[NAME_COUNT];
int identifiersOfTable = 0;

int knowNames() {
    if (identifiersOfTable != browserTableCount()) {
        memset(identifiers, 0, sizeof identifiers);
        NPN_GetStringIdentifiers((const NPUTF8**)NAMES, NAME_COUNT, identifiers);
        identifiersOfTable = browserTableCount();
    }
    return identifiers[0] != NULL;
}

int nameIndex(NPIdentifier name) {
    for (int i = 0; i < NAME_ARRAY; i++) {
        if (name != NULL && identifiers[i] == name) return i;
    }
    return -1;
}

// The instance behind the object, when a call may reach it now.
PluginInstance* liveRecord(NPObject* object) {
    PanelObject* panel = (PanelObject*)object;
    if (panel == NULL || panel->record == NULL || panel->record->released) return NULL;
    return panel->thread == GetCurrentThreadId() ? panel->record : NULL;
}

void setNull(NPVariant* result) {
    result->type = NPVariantType_Null;
    result->value.objectValue = NULL;
}

void setInt(NPVariant* result, int32_t value) {
    result->type = NPVariantType_Int32;
    result->value.intValue = value;
}

// A copy in the browser's memory, as the result's receiver frees it, decoded by the panel's
// rule into UTF-8: a UTF-8 text passes unchanged, a Windows-1252 text is converted once.
bool setString(NPVariant* result, const char* text, size_t length) {
    size_t utf8Length = decodedUtf8Length(text, length);
    char* copy = (char*)NPN_MemAlloc((uint32_t)utf8Length + 1);
    if (copy == NULL) return false;
    decodeToUtf8(text, length, copy, utf8Length + 1);
    result->type = NPVariantType_String;
    result->value.stringValue.UTF8Characters = copy;
    result->value.stringValue.UTF8Length = (uint32_t)utf8Length;
    return true;
}

// A text field of the record, read no further than its array.
bool setField(NPVariant* result, const char* field, size_t size) { return setString(result, field, strnlen(field, size)); }

// A figure of the reply: a number while the panel shows one, else null.
void setFigure(NPVariant* result, const PluginInstance* record, const char* field, size_t size) {
    int32_t value;
    if (UI_listsShown(record) && wholeNumber(field, size, &value))
        setInt(result, value);
    else
        setNull(result);
}

bool setList(NPP npp, const char* const* cells, int count, NPVariant* result);

bool getServer(NPVariant* result, const PluginInstance* record) {
    char address[sizeof record->server + 1 + sizeof record->server];
    copyText(address, sizeof address, record->server);
    appendText(address, sizeof address, ":");
    appendText(address, sizeof address, record->port);
    return setString(result, address, strlen(address));
}

bool getProperty(NPP npp, PluginInstance* record, int name, NPVariant* result) {
    switch (name) {
    case NAME_SERVER: return getServer(result, record);
    case NAME_STATUS: return setField(result, record->statusText, sizeof record->statusText);
    case NAME_HOST_NAME: return setField(result, record->hostName, sizeof record->hostName);
    case NAME_PING: setFigure(result, record, record->pingText, sizeof record->pingText); return true;
    case NAME_PLAYERS: setFigure(result, record, record->playerCountText, sizeof record->playerCountText); return true;
    case NAME_MAX_PLAYERS: setFigure(result, record, record->maxPlayersText, sizeof record->maxPlayersText); return true;
    case NAME_GAME: return setString(result, record->game->scriptName, strlen(record->game->scriptName));
    case NAME_RULE_COUNT: setInt(result, UI_shownRowCount(record, record->rulesList)); return true;
    case NAME_PLAYER_COUNT: setInt(result, UI_shownRowCount(record, record->playersList)); return true;
    case NAME_RULE_COLUMNS: return setList(npp, UI_RULE_COLUMN_TITLES, 2, result);
    case NAME_PLAYER_COLUMNS: return setList(npp, record->game->columnTitles, PLAYER_COLUMNS, result);
    default: return false;
    }
}

// An index argument: a whole number, as scripts pass numbers either way.
int indexArgument(const NPVariant* args, uint32_t argCount, int32_t* index) {
    if (argCount < 1) return 0;
    if (args[0].type == NPVariantType_Int32) {
        *index = args[0].value.intValue;
        return 1;
    }
    if (args[0].type != NPVariantType_Double) return 0;
    double number = args[0].value.doubleValue;
    if (!(number >= 0 && number <= LIST_MAX_ROWS)) return 0;
    *index = (int32_t)number;
    return *index == number;
}

// A list of texts, made by the page's own Array. Its arguments are converted before any
// script runs; the record is entered, so it outlives whatever that script does.
bool setList(NPP npp, const char* const* cells, int count, NPVariant* result) {
    static_assert((int)PLAYER_COLUMNS <= (int)ROW_MAX_CELLS, "a list of a row's cells");
    NPObject* window = NULL;
    if (NPN_GetValue(npp, NPNVWindowNPObject, &window) != NPERR_NO_ERROR || window == NULL) return false;
    NPVariant args[ROW_MAX_CELLS];
    int made = 0;
    while (made < count && setString(&args[made], cells[made], strlen(cells[made]))) made++;
    bool ok = made == count && NPN_Invoke(npp, window, identifiers[NAME_ARRAY], args, (uint32_t)count, result);
    for (int i = 0; i < made; i++) NPN_ReleaseVariantValue(&args[i]);
    NPN_ReleaseObject(window);
    return ok;
}

bool invokeRule(NPP npp, PluginInstance* record, const NPVariant* args, uint32_t argCount, NPVariant* result) {
    int32_t position;
    if (!indexArgument(args, argCount, &position)) return false;
    int row = UI_shownRowAt(record, record->rulesList, &record->rules, position);
    if (row < 0) return false;
    const char* cells[] = {panelRowCell(&record->rules, row, 0), panelRowCell(&record->rules, row, 1)};
    return setList(npp, cells, 2, result);
}

// The Player cell as the list shows it: without colour codes, quotes or group marker,
// already decoded into UTF-8 (which setString passes unchanged).
bool invokePlayer(NPP npp, PluginInstance* record, const NPVariant* args, uint32_t argCount, NPVariant* result) {
    int32_t position;
    if (!indexArgument(args, argCount, &position)) return false;
    int row = UI_shownRowAt(record, record->playersList, &record->players, position);
    if (row < 0) return false;
    char name[3 * 256];
    record->game->shownPlayerCell(panelRowCell(&record->players, row, PLAYER_COLUMNS - 1), name, sizeof name);
    const char* cells[] = {panelRowCell(&record->players, row, 0), panelRowCell(&record->players, row, 1), name};
    return setList(npp, cells, PLAYER_COLUMNS, result);
}

// Whether a rule's name, decoded as the panel shows it, is the script's UTF-8 text.
bool sameName(const char* rule, const NPString& text) {
    size_t length = strlen(rule);
    if (decodedUtf8Length(rule, length) != text.UTF8Length) return false;
    if (textCoding(rule, length) == TEXT_UTF8) return memcmp(rule, text.UTF8Characters, length) == 0;
    char decoded[3 * 256 + 1];
    if (text.UTF8Length >= sizeof decoded) return false;
    decodeToUtf8(rule, length, decoded, sizeof decoded);
    return memcmp(decoded, text.UTF8Characters, text.UTF8Length) == 0;
}

// The value of the first shown rule of that name, or null.
bool invokeRuleValue(PluginInstance* record, const NPVariant* args, uint32_t argCount, NPVariant* result) {
    if (argCount < 1 || args[0].type != NPVariantType_String) return false;
    const NPString& text = args[0].value.stringValue;
    setNull(result);
    if (text.UTF8Characters == NULL) return true;
    int count = UI_shownRowCount(record, record->rulesList);
    for (int position = 0; position < count; position++) {
        int row = UI_shownRowAt(record, record->rulesList, &record->rules, position);
        if (row >= 0 && sameName(panelRowCell(&record->rules, row, 0), text)) {
            const char* value = panelRowCell(&record->rules, row, 1);
            return setString(result, value, strlen(value));
        }
    }
    return true;
}

// A refresh from inside another call into the record (a message loop the plug-in runs)
// waits for the page to ask again.
bool invokeRefresh(PluginInstance* record, int nested, NPVariant* result) {
    result->type = NPVariantType_Bool;
    result->value.boolValue = !nested && UI_refreshFromPage(record) != 0;
    return true;
}

// ---- the class

NPObject* allocatePanel(NPP npp, NPClass*) {
    PanelObject* panel = (PanelObject*)calloc(1, sizeof(PanelObject));
    if (panel == NULL) return NULL;
    panel->npp = npp;
    panel->thread = GetCurrentThreadId();
    return &panel->header;
}

void deallocatePanel(NPObject* object) { free(object); }

void invalidatePanel(NPObject* object) { ((PanelObject*)object)->record = NULL; }

bool hasMethod(NPObject* object, NPIdentifier name) {
    int index = nameIndex(name);
    return liveRecord(object) != NULL && index >= NAME_RULE;
}

bool hasProperty(NPObject* object, NPIdentifier name) {
    int index = nameIndex(name);
    return liveRecord(object) != NULL && index >= 0 && index < NAME_RULE;
}

bool invoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t argCount, NPVariant* result) {
    PluginInstance* record = liveRecord(object);
    if (record == NULL || result == NULL || (argCount > 0 && args == NULL)) return false;
    NPP npp = ((PanelObject*)object)->npp;
    int nested = record->busy > 0;
    enterInstance(record);
    bool ok = false;
    switch (nameIndex(name)) {
    case NAME_RULE: ok = invokeRule(npp, record, args, argCount, result); break;
    case NAME_RULE_VALUE: ok = invokeRuleValue(record, args, argCount, result); break;
    case NAME_PLAYER: ok = invokePlayer(npp, record, args, argCount, result); break;
    case NAME_REFRESH: ok = invokeRefresh(record, nested, result); break;
    default: break;
    }
    leaveInstance(record);
    return ok;
}

bool getPropertyOf(NPObject* object, NPIdentifier name, NPVariant* result) {
    PluginInstance* record = liveRecord(object);
    if (record == NULL || result == NULL) return false;
    enterInstance(record);
    bool ok = getProperty(((PanelObject*)object)->npp, record, nameIndex(name), result);
    leaveInstance(record);
    return ok;
}

bool refuseInvokeDefault(NPObject*, const NPVariant*, uint32_t, NPVariant*) { return false; }
bool refuseSet(NPObject*, NPIdentifier, const NPVariant*) { return false; }
bool refuseRemove(NPObject*, NPIdentifier) { return false; }

NPClass panelClass = {
    NP_CLASS_STRUCT_VERSION,
    allocatePanel,
    deallocatePanel,
    invalidatePanel,
    hasMethod,
    invoke,
    refuseInvokeDefault,
    hasProperty,
    getPropertyOf,
    refuseSet,  // every property is read-only
    refuseRemove,
    NULL,  // enumerate
    NULL,  // construct
};

}  // namespace

// The browser releases what it is given; the record keeps a reference of its own, so that
// every request answers the same object.
NPError NPP_GetValue(NPP instance, int variable, void* value) {
    if (instance == NULL) return NPERR_INVALID_INSTANCE_ERROR;
    PluginInstance* record = (PluginInstance*)instance->pdata;
    if (variable != NPPVpluginScriptableNPObject || value == NULL || record == NULL || record->released)
        return NPERR_GENERIC_ERROR;
    if (!browserHasScripting() || !knowNames()) return NPERR_GENERIC_ERROR;
    if (record->scriptObject == NULL) {
        NPObject* object = NPN_CreateObject(instance, &panelClass);
        if (object == NULL) return NPERR_OUT_OF_MEMORY_ERROR;
        ((PanelObject*)object)->record = record;
        record->scriptObject = object;
    }
    *(NPObject**)value = NPN_RetainObject(record->scriptObject);
    return NPERR_NO_ERROR;
}

void forgetScriptObject(PluginInstance* record) {
    NPObject* object = record->scriptObject;
    if (object == NULL) return;
    record->scriptObject = NULL;
    ((PanelObject*)object)->record = NULL;
    NPN_ReleaseObject(object);
}
