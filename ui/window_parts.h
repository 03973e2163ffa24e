// Pieces of the plug-in window that only the window side calls: painting, list
// notifications and the small helpers the query cycle shares with them.
#ifndef FRAGSCOPE_WINDOW_PARTS_H
#define FRAGSCOPE_WINDOW_PARTS_H

#include "panel/plugin_instance.h"

// Paints the whole status panel; the caller has done the first-paint work.
void UI_paintPanel(PluginInstance* instance);
// The server title as the panel shows it, in UTF-8 (size bytes, at least SERVER_TITLE_SIZE).
void UI_composeShownTitle(const PluginInstance* instance, char* title, size_t size);

// Column clicks and custom draw of the two lists; every other notification answers 0.
LRESULT UI_handleNotify(PluginInstance* instance, const NMHDR* header);

// Sorts both lists with the instance's stored sort state (players first, then rules).
void UI_sortLists(PluginInstance* instance);

// The key a list's row at position carries (its row's index in the panel data), or -1.
int UI_rowKeyAt(HWND list, int position);

// The lists live from the first paint to the instance's end: a refresh hides and empties
// them, a reply shows them. The panel shows a reply's figures while they show.
// Emptying a list and showing it tell the window; each answers whether the instance still
// holds hwnd, its window.
int UI_hideLists(PluginInstance* instance, HWND hwnd);
int UI_showLists(PluginInstance* instance, HWND hwnd);
int UI_listsShown(const PluginInstance* instance);

// Reads the DPI of the instance's window; at a DPI other than the one the instance was
// laid out for, makes the panel's font and the logo anew for it. Answers 1 when it changed.
int UI_followWindowDpi(PluginInstance* instance);
// Frees what UI_followWindowDpi made: the next window's first paint makes it again.
void UI_forgetWindowDpi(PluginInstance* instance);
// A button's image at dpi: the resource's bitmap at 96 DPI, else the word drawn at the
// scaled size. The caller owns it.
HBITMAP UI_makeButtonImage(int resource, const char* word, int dpi);
// Puts the buttons and the lists where the layout for the window's size and the
// instance's DPI has them, with new button images when the DPI has changed.
void UI_placeControls(PluginInstance* instance, int dpiChanged);

#endif
