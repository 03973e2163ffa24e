// The panel's name for accessibility clients (Active Accessibility and UI Automation take
// a window's text as its name), which says what the panel shows; the window the browser
// gave keeps its own text meanwhile. The controls are named by their window texts where
// they are made.
#ifndef FRAGSCOPE_WINDOW_NAMES_H
#define FRAGSCOPE_WINDOW_NAMES_H

#include "panel/plugin_instance.h"

// Names the instance's window by what the panel shows now, and tells accessibility
// clients when that has changed; for the window a repaint is for.
void UI_nameShownPanel(HWND hwnd);

// The window's own text: kept when the instance takes the window, taken off the record
// when the instance leaves it, and given back last, to the window if it is still alive
// (the record keeps it instead when the browser has given the instance the same window
// again meanwhile). A null window only frees the text.
void UI_keepWindowText(PluginInstance* record, HWND hwnd);
WCHAR* UI_takeKeptWindowText(PluginInstance* record);
void UI_giveBackWindowText(PluginInstance* record, HWND hwnd, WCHAR* text);

#endif
