// Pieces of the plug-in window that only the window side calls: painting, list
// notifications and the small helpers the query cycle shares with them.
#ifndef FRAGSCOPE_WINDOW_PARTS_H
#define FRAGSCOPE_WINDOW_PARTS_H

#include "panel/plugin_instance.h"

// Paints the whole status panel; the caller has done the first-paint work.
void UI_paintPanel(PluginInstance* instance);

// Column clicks and custom draw of the two lists; every other notification answers 0.
LRESULT UI_handleNotify(PluginInstance* instance, const NMHDR* header);

// Sorts both lists with the instance's stored sort state (players first, then rules).
void UI_sortLists(PluginInstance* instance);

// Destroys a list window, if there is one, and forgets it.
void UI_destroyList(HWND* list);

// The lists live from the first paint to the instance's end: a refresh hides and empties
// them, a reply shows them. The panel shows a reply's figures while they show.
void UI_hideLists(PluginInstance* instance);
void UI_showLists(PluginInstance* instance);
int UI_listsShown(const PluginInstance* instance);

#endif
