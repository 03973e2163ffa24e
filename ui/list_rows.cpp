// The rows of the panel data put into the two lists, each tagged with its row's index in
// the panel data, and the rows a list shows read back in its order.
#include "ui/ui.h"
#include "ui/window_parts.h"

#include <limits.h>
#include <string.h>

#include "core/wide_text.h"

// A cell as the list takes it: decoded by the panel's rule, wide. A cell of the panel data
// is bounded only by its reply's datagram; the list takes its first 1023 units (a report
// view shows fewer than 260 characters of a cell).
enum { LIST_CELL_UNITS = 1024 };
typedef WideText<LIST_CELL_UNITS> ListCell;

// Inserts text at the top of list under the row's key and answers the new list row's index.
static int insertKeyedRow(HWND list, const char* text, int key) {
    ListCell wide(text);
    LVITEMW item;
    memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = 0;
    item.pszText = wide.text;
    item.lParam = (LPARAM)key;
    return (int)SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
}

static void setCellText(HWND list, int row, int column, const char* text) {
    if (row < 0) return;
    ListCell wide(text);
    LVITEMW item;
    memset(&item, 0, sizeof item);
    item.iSubItem = column;
    item.pszText = wide.text;
    SendMessageW(list, LVM_SETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
}

// The rows the list has not been given yet, in the order they were taken. A list holds
// the rows of its panel data only (both are emptied together), so a row's index is a key
// no other row of the list has.
// The list tells the window of each row it takes in: answers whether the instance still
// holds hwnd.
static int giveNewRows(PluginInstance* instance, HWND hwnd, HWND list, PanelRows* rows, int columns) {
    if (list == NULL) return 1;
    for (; rows->shown < rows->count; rows->shown++) {
        int row = insertKeyedRow(list, panelRowCell(rows, rows->shown, 0), rows->shown);
        for (int column = 1; column < columns; column++)
            setCellText(list, row, column, panelRowCell(rows, rows->shown, column));
        if (!stillHolds(instance, hwnd)) return 0;
    }
    return 1;
}

int UI_takeNewRows(PluginInstance* instance, HWND hwnd) {
    return giveNewRows(instance, hwnd, instance->rulesList, &instance->rules, 2) &&
           giveNewRows(instance, hwnd, instance->playersList, &instance->players, PLAYER_COLUMNS);
}

// The rows count only while the lists show a reply, as the panel's figures do.
int UI_shownRowCount(const PluginInstance* instance, HWND list) {
    if (list == NULL || !UI_listsShown(instance)) return 0;
    return (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
}

int UI_rowKeyAt(HWND list, int position) {
    LVITEMW item;
    memset(&item, 0, sizeof item);
    item.mask = LVIF_PARAM;
    item.iItem = position;
    if (list == NULL || !SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&item)) return -1;
    return item.lParam >= 0 && item.lParam <= INT_MAX ? (int)item.lParam : -1;
}

int UI_shownRowAt(const PluginInstance* instance, HWND list, const PanelRows* rows, int position) {
    if (position < 0 || position >= UI_shownRowCount(instance, list)) return -1;
    int key = UI_rowKeyAt(list, position);
    return key < rows->count ? key : -1;
}
