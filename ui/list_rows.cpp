// Rows that the game modules add to the two lists, each tagged with a process-wide key.
#include "ui/ui.h"

#include <string.h>

uint32_t rowKeyCounter = 0;

// Inserts name at the top of list under a fresh key and answers the new row's index.
static int insertKeyedRow(HWND list, const char* text) {
    LVITEMA item;
    memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = 0;
    item.pszText = (LPSTR)text;
    item.lParam = (LPARAM)++rowKeyCounter;
    if (list == NULL) return -1;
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

static int listIsFull(HWND list) {
    return list != NULL && SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) >= LIST_MAX_ROWS;
}

void UI_addRuleRow(PluginInstance* instance, const char* name, const char* value) {
    if (listIsFull(instance->rulesList)) return;
    int row = insertKeyedRow(instance->rulesList, name);
    setCellText(instance->rulesList, row, 1, value);
}

void UI_addPlayerRow(PluginInstance* instance, const char* first, const char* second, const char* third) {
    if (listIsFull(instance->playersList)) return;
    int row = insertKeyedRow(instance->playersList, first);
    setCellText(instance->playersList, row, 1, second);
    setCellText(instance->playersList, row, 2, third);
}
