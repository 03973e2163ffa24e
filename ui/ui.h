// Window-side operations: the window procedure, controls, lists, menu, dialogs, joining.
#ifndef FRAGSCOPE_UI_H
#define FRAGSCOPE_UI_H

#include "panel/plugin_instance.h"

LRESULT CALLBACK PluginWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The window side hears of the query's notifications directly (1), from the plug-in's
// start to its stop (0).
void UI_listenToQueries(int listen);

// Invalidates the whole window and paints it before returning.
void UI_repaintAtOnce(HWND hwnd);
// Starts the auto-refresh timer on the instance's window when the switch is on: for a
// window the instance has just been given.
void UI_followAutoRefresh(PluginInstance* instance);

// Makes the buttons on hwnd, the instance's window. A button made for a window the
// instance no longer holds (the browser took it away as the button told it of its birth)
// is destroyed at once; one that cannot be made leaves the panel without it.
void UI_createButtons(PluginInstance* instance, HWND hwnd);
void UI_loadPopupMenu(PluginInstance* instance);
void UI_createLists(PluginInstance* instance);
// The rules list's column titles; the players list's are the game's.
extern const char* const UI_RULE_COLUMN_TITLES[2];
void UI_fitColumns(PluginInstance* instance);
// Sort callbacks of the two lists; their parameter is the sort column's cells read
// before the sort (see controls.cpp).
int CALLBACK UI_compareRules(LPARAM key1, LPARAM key2, LPARAM snapshot);
int CALLBACK UI_comparePlayers(LPARAM key1, LPARAM key2, LPARAM snapshot);

int UI_isMenuItemChecked(HMENU menu, int position);
int UI_isMenuItemGrayed(HMENU menu, int position);
void UI_setMenuItemChecked(HMENU menu, int position, int on);
void UI_setMenuItemGrayed(HMENU menu, int position, int on);

// Puts the rows of the panel data that the lists have not shown yet into them, each at
// the top, keyed by its index in the panel data. A list tells the window of every row it
// takes in: answers whether the instance still holds hwnd, its window.
int UI_takeNewRows(PluginInstance* instance, HWND hwnd);

// What a list shows, in its order (after sorting): how many rows (none while the lists
// are hidden), and the index in rows of the one at a position, or -1.
int UI_shownRowCount(const PluginInstance* instance, HWND list);
int UI_shownRowAt(const PluginInstance* instance, HWND list, const PanelRows* rows, int position);

// A refresh asked for by the page, as a click on Refresh would make it: only while the
// button could be clicked (no query under way, no dialog or menu open) and at most once a
// second of the panel's last refresh. Answers 1 when a query went out or waits for the
// server's address.
int UI_refreshFromPage(PluginInstance* instance);

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The instance whose options dialog started last; its game is the one Browse picks for.
extern PluginInstance* optionsInstance;

// A modal loop run for an instance: a dialog, a message box or the tracked popup menu.
// The browser may destroy the instance from a message the loop dispatches; teardown
// then ends the loop and marks it, and the code after the loop leaves the record alone.
struct ModalLoop {
    ModalLoop* outer;
    HWND dialog;          // our dialog, once it has started
    const char* boxText;  // a message box, found by its text
    int tracksMenu;       // the popup menu is open
    int instanceGone;
};

// Runs a dialog from the plug-in's resources, owned by the plug-in window, with the
// instance as its creation parameter. Answers 0 when the instance was destroyed meanwhile.
int UI_runDialog(PluginInstance* instance, int resource, DLGPROC procedure);
// A message box owned by the plug-in window; answers as UI_runDialog.
int UI_messageBox(PluginInstance* instance, const char* text, const char* caption, UINT type);
// Tracks the popup menu at a screen point; answers as UI_runDialog.
int UI_trackPopupMenu(PluginInstance* instance, int x, int y);
// Called by a dialog procedure when its dialog starts for the instance.
void UI_noteDialogStarted(PluginInstance* instance, HWND dialog);
// Ends every modal loop still running for the instance; teardown calls it first.
void UI_endModalLoops(PluginInstance* instance);

// The join button: starts the game's executable connected to the instance's server.
void UI_joinGame(PluginInstance* instance);
int launchGame(const char* exePath, const char* commandLine, const char* connectText);

#endif
