// Not yet written: buttons, lists and the popup menu.
#include "ui/ui.h"

void UI_createButtons(PluginInstance*) {}
void UI_loadPopupMenu(PluginInstance*) {}
void UI_createLists(PluginInstance*) {}
void UI_fitColumns(PluginInstance*) {}
int CALLBACK UI_compareRules(LPARAM, LPARAM, LPARAM) { return 0; }
int CALLBACK UI_comparePlayers(LPARAM, LPARAM, LPARAM) { return 0; }
int UI_findRowByKey(HWND, LPARAM) { return -1; }
int UI_isMenuItemChecked(HMENU, int) { return 0; }
int UI_isMenuItemGrayed(HMENU, int) { return 0; }
void UI_setMenuItemChecked(HMENU, int, int) {}
void UI_setMenuItemGrayed(HMENU, int, int) {}
