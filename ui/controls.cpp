// The child controls of the plug-in window and its popup menu: the three bitmap
// buttons, the two report-view lists (columns, fitting, sorting, custom draw), their
// places at the window's size and DPI, and the menu-state operations by position.
#include <stdlib.h>
#include <string.h>

#include "core/browser.h"
#include "core/gdi_scope.h"
#include "core/text.h"
#include "core/wide_text.h"
#include "resources/resource.h"
#include "ui/keyboard.h"
#include "ui/panel_layout.h"
#include "ui/shared_images.h"
#include "ui/ui.h"
#include "ui/window_parts.h"

enum {
    SORT_TEXT_SIZE = 127,   // a cell compares on at most 126 characters
    MODULE_CELL_SIZE = 128, // the module may rewrite a cell in a buffer of this size
    DRAW_TEXT_SIZE = 128,
    PLAYER_NAME_COLUMN = 2,
};

const char* const UI_RULE_COLUMN_TITLES[2] = {"Name", "Value"};

// ---- buttons

struct ButtonRow {
    int id;
    int place;     // in the layout's buttons
    int resource;  // its image at 96 DPI
    const char* word;  // its image's lettering, drawn at other DPIs
};

static const ButtonRow BUTTON_ROWS[BUTTON_COUNT] = {
    {IDC_REFRESH, LAYOUT_REFRESH_BUTTON, IDB_UPDATE, "Update"},
    {IDC_ABOUT, LAYOUT_ABOUT_BUTTON, IDB_ABOUT, "About"},
    {IDC_JOIN, LAYOUT_JOIN_BUTTON, IDB_JOIN, "Join"},
};

static HWND* buttonOf(PluginInstance* instance, int row) {
    HWND* buttons[BUTTON_COUNT] = {&instance->refreshButton, &instance->aboutButton, &instance->joinButton};
    return buttons[row];
}

static PanelLayout currentLayout(const PluginInstance* instance) {
    RECT client;
    if (!GetClientRect(instance->hwnd, &client)) memset(&client, 0, sizeof client);
    return layoutPanel(client.right, client.bottom, instance->dpi);
}

// A control of the panel at its place: a focus stop whose keys reach the panel first, its
// name the window text that accessibility clients read.
static HWND createControl(HWND parent, const char* windowClass, int id, const char* name, DWORD style,
                          const PanelBox& place) {
    HWND control = CreateWindowExA(0, windowClass, name, WS_CHILD | WS_TABSTOP | style, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top, parent, (HMENU)(INT_PTR)id,
                                   moduleInstance, NULL);
    UI_handKeysToPanel(control);
    return control;
}

// Its word names it; the image alone is drawn.
static HWND createButton(HWND parent, int id, const char* word, const PanelBox& place) {
    return createControl(parent, "button", id, word, WS_VISIBLE | BS_DEFPUSHBUTTON | BS_BITMAP | BS_CENTER, place);
}

static HBITMAP makeButtonImage(const void* design, int dpi) {
    const ButtonRow* row = (const ButtonRow*)design;
    return UI_makeButtonImage(row->resource, row->word, dpi);
}

// Every panel at a DPI shows the same image; the instance holds it while its button shows
// it. A new image replaces the one the button showed, which is let go once the button no
// longer shows it.
static void setButtonImage(PluginInstance* instance, int row) {
    HWND button = *buttonOf(instance, row);
    if (button == NULL) return;
    HBITMAP image = UI_holdImage(&BUTTON_ROWS[row], instance->dpi, makeButtonImage);
    if (image == NULL) return;
    SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)image);
    UI_letGoImage(&instance->buttonBitmaps[row]);
    instance->buttonBitmaps[row] = image;
}

// A control made for a window the instance no longer holds goes at once; the record
// keeps only the controls of its window. Answers whether the instance still holds hwnd.
static int keepControl(PluginInstance* instance, HWND hwnd, HWND control, HWND* place) {
    if (!stillHolds(instance, hwnd)) {
        if (control != NULL) DestroyWindow(control);
        return 0;
    }
    *place = control;
    return 1;
}

void UI_createButtons(PluginInstance* instance, HWND hwnd) {
    PanelLayout layout = currentLayout(instance);
    for (int row = 0; row < BUTTON_COUNT; row++) {
        const ButtonRow& made = BUTTON_ROWS[row];
        HWND button = createButton(hwnd, made.id, made.word, layout.buttons[made.place]);
        if (!keepControl(instance, hwnd, button, buttonOf(instance, row))) return;
    }
    for (int row = 0; row < BUTTON_COUNT; row++) {
        setButtonImage(instance, row);
        if (!stillHolds(instance, hwnd)) return;
    }
    if (instance->joinButton != NULL) EnableWindow(instance->joinButton, FALSE);
}

static void moveControl(HWND control, const PanelBox& place) {
    if (control == NULL) return;
    SetWindowPos(control, NULL, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moving a control tells the window; the instance may leave it right there.
void UI_placeControls(PluginInstance* instance, int dpiChanged) {
    HWND hwnd = instance->hwnd;
    PanelLayout layout = currentLayout(instance);
    for (int row = 0; row < BUTTON_COUNT; row++) {
        moveControl(*buttonOf(instance, row), layout.buttons[BUTTON_ROWS[row].place]);
        if (!stillHolds(instance, hwnd)) return;
        if (dpiChanged) setButtonImage(instance, row);
        if (!stillHolds(instance, hwnd)) return;
    }
    moveControl(instance->playersList, layout.playersList);
    if (!stillHolds(instance, hwnd)) return;
    moveControl(instance->rulesList, layout.rulesList);
    if (!stillHolds(instance, hwnd)) return;
    if (UI_listsShown(instance)) UI_fitColumns(instance);
}

// ---- popup menu

void UI_loadPopupMenu(PluginInstance* instance) {
    HMENU menu = LoadMenuA(moduleInstance, MAKEINTRESOURCEA(IDM_POPUP));
    if (menu == NULL) return;
    HMENU popup = GetSubMenu(menu, POPUP_SUBMENU);
    if (popup == NULL) {
        DestroyMenu(menu);
        return;
    }
    instance->menu = menu;
    instance->popupMenu = popup;
}

static UINT readMenuState(HMENU menu, int position, int* found) {
    *found = 0;
    if (menu == NULL) return 0;
    MENUITEMINFOA info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    if (!GetMenuItemInfoA(menu, (UINT)position, TRUE, &info)) return 0;
    *found = 1;
    return info.fState;
}

static void writeMenuStateBits(HMENU menu, int position, UINT bits, int on) {
    int found;
    UINT state = readMenuState(menu, position, &found);
    if (!found) return;
    MENUITEMINFOA info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    info.fState = on ? (state | bits) : (state & ~bits);
    SetMenuItemInfoA(menu, (UINT)position, TRUE, &info);
}

int UI_isMenuItemChecked(HMENU menu, int position) {
    int found;
    return (int)(readMenuState(menu, position, &found) & MFS_CHECKED);
}

int UI_isMenuItemGrayed(HMENU menu, int position) {
    int found;
    return (int)(readMenuState(menu, position, &found) & MFS_GRAYED);
}

void UI_setMenuItemChecked(HMENU menu, int position, int on) { writeMenuStateBits(menu, position, MFS_CHECKED, on); }

void UI_setMenuItemGrayed(HMENU menu, int position, int on) { writeMenuStateBits(menu, position, MFS_GRAYED, on); }

// ---- lists

// The lists take every text wide, decoded by the panel's rule, and measure it so.
typedef WideText<DRAW_TEXT_SIZE> ColumnTitle;

static int stringWidth(HWND list, const WCHAR* text) {
    return (int)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, (LPARAM)text);
}

static void insertColumn(HWND list, int column, const char* title, int letterWidth) {
    ColumnTitle wide(title != NULL ? title : "");
    LVCOLUMNW info;
    memset(&info, 0, sizeof info);
    info.mask = LVCF_TEXT | LVCF_WIDTH;
    info.pszText = wide.text;
    info.cx = stringWidth(list, wide.text) + 2 * letterWidth;
    SendMessageW(list, LVM_INSERTCOLUMNW, (WPARAM)column, (LPARAM)&info);
}

static int atLeastZero(int value) { return value > 0 ? value : 0; }

// The lists start hidden: the first paint makes them, a reply shows them. The name is
// the window text accessibility clients read.
static HWND createList(HWND parent, int id, const char* name, const PanelBox& place) {
    return createControl(parent, "SysListView32", id, name, WS_CLIPCHILDREN | LVS_REPORT | LVS_SINGLESEL, place);
}

// A list made hidden and not drawing, with its columns; null when it cannot be made.
static HWND createListWithColumns(HWND parent, int id, const char* name, const PanelBox& place,
                                  const char* const* titles, int columns) {
    HWND list = createList(parent, id, name, place);
    if (list == NULL) return NULL;
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    int letter = stringWidth(list, L"A");
    for (int column = 0; column < columns; column++) insertColumn(list, column, titles[column], letter);
    return list;
}

// A list made here is new and empty: it is given every row of the panel data. Making a
// list tells the window, and the browser may take the window away right then. A list
// that cannot be made leaves the panel without it.
void UI_createLists(PluginInstance* instance) {
    HWND hwnd = instance->hwnd;
    if (hwnd == NULL) return;
    if (instance->rulesList != NULL && instance->playersList != NULL) return;
    PanelLayout layout = currentLayout(instance);
    if (instance->rulesList == NULL) {
        HWND list = createListWithColumns(hwnd, IDC_RULESLIST, "Rules", layout.rulesList, UI_RULE_COLUMN_TITLES, 2);
        if (!keepControl(instance, hwnd, list, &instance->rulesList)) return;
        instance->rules.shown = 0;  // a new list is given every row
    }
    if (instance->playersList == NULL) {
        HWND list = createListWithColumns(hwnd, IDC_PLAYERSLIST, "Players", layout.playersList,
                                          instance->game->columnTitles, PLAYER_COLUMNS);
        if (!keepControl(instance, hwnd, list, &instance->playersList)) return;
        instance->players.shown = 0;
    }
}

static int isShown(HWND list) { return list != NULL && (GetWindowLongPtrA(list, GWL_STYLE) & WS_VISIBLE) != 0; }

int UI_listsShown(const PluginInstance* instance) { return isShown(instance->playersList); }

// Removing the lists from the panel: hidden and emptied, kept for the next reply. A
// hidden list does not draw: it takes its rows without updating itself for each.
int UI_hideLists(PluginInstance* instance, HWND hwnd) {
    HWND lists[] = {instance->playersList, instance->rulesList};
    for (HWND list : lists) {
        if (list == NULL) continue;
        ShowWindow(list, SW_HIDE);
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
        if (!stillHolds(instance, hwnd)) return 0;
    }
    return 1;
}

int UI_showLists(PluginInstance* instance, HWND hwnd) {
    HWND lists[] = {instance->playersList, instance->rulesList};
    for (HWND list : lists) {
        if (list == NULL || isShown(list)) continue;
        // Drawing goes back on while the list is still hidden, so that it settles its
        // scroll bar without painting; shown, it paints once with the panel's repaint.
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        SetWindowPos(list, NULL, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
        if (!stillHolds(instance, hwnd)) return 0;
    }
    return 1;
}

static int columnWidth(HWND list, int column) {
    return (int)SendMessageA(list, LVM_GETCOLUMNWIDTH, (WPARAM)column, 0);
}

static void setColumnWidth(HWND list, int column, int width) {
    // A window too narrow for the first columns leaves the last one at zero width.
    SendMessageA(list, LVM_SETCOLUMNWIDTH, (WPARAM)column, MAKELPARAM(atLeastZero(width), 0));
}

// The room the last column gets: the list's width less the other columns and, when the
// rows need more than one page, less the upright scroll bar.
static int remainingWidth(HWND list, int usedWidth) {
    int items = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    int perPage = (int)SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0);
    if (items > perPage) usedWidth += GetSystemMetrics(SM_CXVSCROLL);
    RECT bounds;
    if (!GetWindowRect(list, &bounds)) return 0;
    return (bounds.right - bounds.left) - usedWidth;
}

void UI_fitColumns(PluginInstance* instance) {
    HWND players = instance->playersList;
    if (players != NULL) {
        int used = columnWidth(players, 0) + columnWidth(players, 1);
        setColumnWidth(players, PLAYER_NAME_COLUMN, remainingWidth(players, used));
    }
    HWND rules = instance->rulesList;
    if (rules != NULL) {
        SendMessageA(rules, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
        setColumnWidth(rules, 1, remainingWidth(rules, columnWidth(rules, 0)));
    }
}

// ---- sorting

// The sort column's cells, read before the list sorts: a list is unstable while it
// sorts, so the comparisons find their texts here by row key and never ask the list.
// They are the panel data's bytes, which the list shows decoded: sorting stays a byte rule.
struct SortCell {
    LPARAM key;
    char text[MODULE_CELL_SIZE];
};

struct SortSnapshot {
    PluginInstance* instance;
    SortCell* cells;  // ordered by key
    int count;
};

static int compareKeys(const void* a, const void* b) {
    LPARAM first = ((const SortCell*)a)->key;
    LPARAM second = ((const SortCell*)b)->key;
    return first < second ? -1 : first > second ? 1 : 0;
}

// Reads every row's key and its cell of the column in the panel data, each text at most
// textSize - 1 bytes; answers 0 when there is no room for them.
static int takeSnapshot(HWND list, const PanelRows* rows, int column, int textSize, SortSnapshot* snapshot) {
    int listRows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    snapshot->count = 0;
    snapshot->cells = listRows > 0 ? (SortCell*)calloc((size_t)listRows, sizeof(SortCell)) : NULL;
    if (snapshot->cells == NULL) return 0;
    for (int row = 0; row < listRows; row++) {
        int key = UI_rowKeyAt(list, row);
        if (key < 0) continue;
        SortCell* cell = &snapshot->cells[snapshot->count++];
        cell->key = key;
        copyText(cell->text, (size_t)textSize, panelRowCell(rows, key, column));
    }
    qsort(snapshot->cells, (size_t)snapshot->count, sizeof(SortCell), compareKeys);
    return 1;
}

// A key the snapshot does not hold reads as "", as a row the list does not have.
static void snapshotText(const SortSnapshot* snapshot, LPARAM key, char* text) {
    SortCell probe;
    probe.key = key;
    const SortCell* cell =
        (const SortCell*)bsearch(&probe, snapshot->cells, (size_t)snapshot->count, sizeof(SortCell), compareKeys);
    copyText(text, MODULE_CELL_SIZE, cell != NULL ? cell->text : "");
}

int CALLBACK UI_compareRules(LPARAM key1, LPARAM key2, LPARAM parameter) {
    const SortSnapshot* snapshot = (const SortSnapshot*)parameter;
    char text1[MODULE_CELL_SIZE];
    char text2[MODULE_CELL_SIZE];
    snapshotText(snapshot, key1, text1);
    snapshotText(snapshot, key2, text2);
    return snapshot->instance->rulesSortOrder * compareNoCase(text1, text2);
}

int CALLBACK UI_comparePlayers(LPARAM key1, LPARAM key2, LPARAM parameter) {
    const SortSnapshot* snapshot = (const SortSnapshot*)parameter;
    PluginInstance* instance = snapshot->instance;
    // The module may rewrite the texts in place: it gets copies in the full buffers it is promised.
    char text1[MODULE_CELL_SIZE];
    char text2[MODULE_CELL_SIZE];
    snapshotText(snapshot, key1, text1);
    snapshotText(snapshot, key2, text2);
    return instance->game->compareCells(text1, text2, instance->playersSortColumn, instance->playersSortOrder);
}

static void sortList(HWND list, const PanelRows* rows, int column, int textSize, PFNLVCOMPARE compare,
                     PluginInstance* instance) {
    if (list == NULL) return;
    SortSnapshot snapshot;
    snapshot.instance = instance;
    if (!takeSnapshot(list, rows, column, textSize, &snapshot)) return;
    SendMessageA(list, LVM_SORTITEMS, (WPARAM)&snapshot, (LPARAM)compare);
    free(snapshot.cells);
}

static void sortPlayers(PluginInstance* instance) {
    sortList(instance->playersList, &instance->players, instance->playersSortColumn, MODULE_CELL_SIZE,
             UI_comparePlayers, instance);
}

static void sortRules(PluginInstance* instance) {
    sortList(instance->rulesList, &instance->rules, instance->rulesSortColumn, SORT_TEXT_SIZE, UI_compareRules,
             instance);
}

void UI_sortLists(PluginInstance* instance) {
    sortPlayers(instance);
    sortRules(instance);
}

// Every click reverses the order, also on a new column.
static void onColumnClick(PluginInstance* instance, const NMLISTVIEW* click) {
    if (click->hdr.hwndFrom == instance->rulesList) {
        instance->rulesSortColumn = (int8_t)click->iSubItem;
        instance->rulesSortOrder = (int8_t)-instance->rulesSortOrder;
        sortRules(instance);
    } else if (click->hdr.hwndFrom == instance->playersList) {
        instance->playersSortColumn = (int8_t)click->iSubItem;
        instance->playersSortOrder = (int8_t)-instance->playersSortOrder;
        sortPlayers(instance);
    }
}

// ---- custom draw of the Player column

static LRESULT drawPlayerNameCell(PluginInstance* instance, const NMLVCUSTOMDRAW* draw) {
    int item = (int)draw->nmcd.dwItemSpec;
    RECT bounds;
    memset(&bounds, 0, sizeof bounds);
    bounds.left = LVIR_BOUNDS;
    SendMessageA(instance->playersList, LVM_GETITEMRECT, (WPARAM)item, (LPARAM)&bounds);
    // The cell's bytes from the panel data, by the row's key: the module decodes them.
    const char* text =
        panelRowCell(&instance->players, UI_rowKeyAt(instance->playersList, item), PLAYER_NAME_COLUMN);
    int left = draw->nmcd.rc.left + bounds.left;
    int right = draw->nmcd.rc.right + bounds.left;
    if (instance->game->drawPlayerCell(instance, draw->nmcd.hdc, left, bounds.top, right, bounds.bottom, text))
        return CDRF_SKIPDEFAULT;
    return CDRF_DODEFAULT;
}

static LRESULT onPlayersCustomDraw(PluginInstance* instance, const NMLVCUSTOMDRAW* draw) {
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return instance->game->drawPlayerCell != NULL ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (draw->iSubItem != PLAYER_NAME_COLUMN) return CDRF_DODEFAULT;
        return drawPlayerNameCell(instance, draw);
    default:
        return 0;
    }
}

LRESULT UI_handleNotify(PluginInstance* instance, const NMHDR* header) {
    if (header == NULL || header->hwndFrom == NULL) return 0;
    if (header->code == LVN_COLUMNCLICK) {
        onColumnClick(instance, (const NMLISTVIEW*)header);
        return 0;
    }
    if (header->code == (UINT)NM_CUSTOMDRAW && header->hwndFrom == instance->playersList)
        return onPlayersCustomDraw(instance, (const NMLVCUSTOMDRAW*)header);
    return 0;
}
