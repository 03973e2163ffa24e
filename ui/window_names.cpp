// The panel's name for accessibility clients, set on the browser's window with every
// repaint that changes what the panel shows. The window's own text is kept meanwhile and
// given back.
#include "ui/window_names.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "core/wide_text.h"
#include "ui/panel_name.h"
#include "ui/server_title.h"
#include "ui/window_life.h"
#include "ui/window_parts.h"

// Every window text the panel sets goes through here.
static void nameWindow(HWND window, const WCHAR* name) { SetWindowTextW(window, name); }

// The texts the panel paints, decoded as it paints them: the server title, then the
// figures while the lists show a reply, else the status.
static void composeNameOf(const PluginInstance* instance, char* name, size_t size) {
    char title[SERVER_TITLE_SIZE];
    UI_composeShownTitle(instance, title, sizeof title);
    PanelFigures figures = {instance->playerCountText, instance->maxPlayersText, instance->pingText};
    composePanelName(name, size, title, UI_listsShown(instance) ? &figures : NULL, instance->statusText);
}

// Windows announces a window's new text for the window object, Wine not at all; the
// panel announces its client object, whose name a screen reader reads. Reading and
// setting the text go on to the browser, which may call in from either.
static void namePanel(PluginInstance* instance, HWND hwnd) {
    char name[PANEL_NAME_SIZE];
    composeNameOf(instance, name, sizeof name);
    WideText<PANEL_NAME_SIZE> wide(name);
    WCHAR shown[PANEL_NAME_SIZE] = L"";
    GetWindowTextW(hwnd, shown, PANEL_NAME_SIZE);
    if (!stillHolds(instance, hwnd) || wcscmp(shown, wide.text) == 0) return;
    nameWindow(hwnd, wide.text);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// Only while the window's own text is kept, so that it can be given back.
void UI_nameShownPanel(HWND hwnd) {
    PluginInstance* instance = instanceFromWindow(hwnd);
    if (instance == NULL || !stillHolds(instance, hwnd) || instance->keptWindowText == NULL) return;
    namePanel(instance, hwnd);
}

// Reading the text sends the window a message, from which the browser may call in again:
// a text read for a window the instance no longer holds is dropped.
void UI_keepWindowText(PluginInstance* record, HWND hwnd) {
    int length = GetWindowTextLengthW(hwnd);
    if (length < 0) length = 0;
    WCHAR* text = (WCHAR*)calloc((size_t)length + 1, sizeof(WCHAR));
    if (text == NULL) return;
    GetWindowTextW(hwnd, text, length + 1);
    if (!stillHolds(record, hwnd)) {
        free(text);
        return;
    }
    free(record->keptWindowText);
    record->keptWindowText = text;
}

WCHAR* UI_takeKeptWindowText(PluginInstance* record) {
    WCHAR* text = record->keptWindowText;
    record->keptWindowText = NULL;
    return text;
}

// Giving it back sends the window a message, from which the browser may call in again:
// the record is not touched after it.
void UI_giveBackWindowText(PluginInstance* record, HWND hwnd, WCHAR* text) {
    if (text == NULL) return;
    if (hwnd != NULL && record->hwnd == hwnd) {
        free(record->keptWindowText);
        record->keptWindowText = text;
        return;
    }
    if (hwnd != NULL && IsWindow(hwnd)) nameWindow(hwnd, text);
    free(text);
}
