// The rows of the panel data put into the two lists, each tagged with a process-wide key.
#include "ui/ui.h"

#include <string.h>

uint32_t rowKeyCounter = 0;

// Inserts text at the top of list under a fresh key and answers the new row's index.
static int insertKeyedRow(HWND list, const char* text) {
    LVITEMA item;
    memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = 0;
    item.pszText = (LPSTR)text;
    item.lParam = (LPARAM)++rowKeyCounter;
    return (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
}

static void setCellText(HWND list, int row, int column, const char* text) {
    if (row < 0) return;
    LVITEMA item;
    memset(&item, 0, sizeof item);
    item.iSubItem = column;
    item.pszText = (LPSTR)text;
    SendMessageA(list, LVM_SETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
}

// The rows the list has not been given yet, in the order they were taken.
static void giveNewRows(HWND list, PanelRows* rows, int columns) {
    if (list == NULL) return;
    for (; rows->shown < rows->count; rows->shown++) {
        int row = insertKeyedRow(list, panelRowCell(rows, rows->shown, 0));
        for (int column = 1; column < columns; column++)
            setCellText(list, row, column, panelRowCell(rows, rows->shown, column));
    }
}

void UI_takeNewRows(PluginInstance* instance) {
    giveNewRows(instance->rulesList, &instance->rules, 2);
    giveNewRows(instance->playersList, &instance->players, PLAYER_COLUMNS);
}
