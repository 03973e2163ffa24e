// Window-side operations: the window procedure, controls, lists, menu, dialogs, joining.
#ifndef FRAGSCOPE_UI_H
#define FRAGSCOPE_UI_H

#include "core/plugin_instance.h"

LRESULT CALLBACK PluginWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void UI_createButtons(PluginInstance* instance);
void UI_loadPopupMenu(PluginInstance* instance);
void UI_createLists(PluginInstance* instance);
void UI_fitColumns(PluginInstance* instance);
// Sort callbacks of the two lists; their parameter is the sort column's cells read
// before the sort (see controls.cpp).
int CALLBACK UI_compareRules(LPARAM key1, LPARAM key2, LPARAM snapshot);
int CALLBACK UI_comparePlayers(LPARAM key1, LPARAM key2, LPARAM snapshot);

int UI_isMenuItemChecked(HMENU menu, int position);
int UI_isMenuItemGrayed(HMENU menu, int position);
void UI_setMenuItemChecked(HMENU menu, int position, int on);
void UI_setMenuItemGrayed(HMENU menu, int position, int on);

// Rows that game modules add; each takes a fresh key from rowKeyCounter. A list takes at
// most LIST_MAX_ROWS rows, more than any one reply carries, so a server that keeps
// answering cannot grow it without bound; rows beyond are dropped.
enum { LIST_MAX_ROWS = 512 };
void UI_addRuleRow(PluginInstance* instance, const char* name, const char* value);
void UI_addPlayerRow(PluginInstance* instance, const char* first, const char* second, const char* third);
extern uint32_t rowKeyCounter;

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The instance whose options dialog started last; its game is the one Browse picks for.
extern PluginInstance* optionsInstance;

// The join button: starts the game's executable connected to the instance's server.
void UI_joinGame(PluginInstance* instance);
int launchGame(const char* exePath, const char* commandLine, const char* connectText);

#endif
