// The panel from the keyboard: the focus among its controls, the keys it takes, and the
// focus kept in the panel when a control that has it is disabled or hidden.
#ifndef FRAGSCOPE_KEYBOARD_H
#define FRAGSCOPE_KEYBOARD_H

#include "panel/plugin_instance.h"

// What the panel answers a dialog manager (a host's IsDialogMessage) for its window and
// its controls: every key comes to the panel.
enum { PANEL_DIALOG_CODE = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS };

// Makes a new control of the panel window one of its focus stops: its keys go to the
// panel's key handling first.
void UI_handKeysToPanel(HWND control);

// A key message to the panel's own window, which has the focus while none of its
// controls can take it: the panel's keys act, the rest get the system's default; none
// goes on to the browser.
LRESULT UI_onPanelKey(PluginInstance* instance, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The panel's window got the focus: it goes on to the control that had it last; while
// that one cannot take it, the window keeps it (and takes the keys).
void UI_passFocusToControl(PluginInstance* instance);
// A click on the panel: the panel takes the focus unless a control of it has it.
void UI_takeFocusOnClick(PluginInstance* instance);
// After a change of the panel (a refresh, a reply, a timeout), for the window a repaint
// is for: the focus the window kept goes to the control that had it, else to Update.
void UI_settleFocusOf(HWND hwnd);
// Enables or disables a control of the panel; a disabled control's focus stays in the panel.
void UI_enableControl(HWND control, BOOL enabled);

// The popup menu, opened from the keyboard at the control that has the focus.
void UI_openMenuAtFocus(PluginInstance* instance);

#endif
