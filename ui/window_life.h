// The window side's life: attach, detach, the window destroyed first, the instance
// destroyed first, and the calls into the record that such an order may cut short.
#ifndef FRAGSCOPE_WINDOW_LIFE_H
#define FRAGSCOPE_WINDOW_LIFE_H

#include "panel/plugin_instance.h"

// Every call that reaches the record from outside (a window message, the browser's
// NPP_SetWindow or NPP_Destroy, a notification of the query) runs between these two. The
// browser may destroy the instance, take its window away or give it another from inside
// such a call, from any message the plug-in passes on to it. So every call that can send
// a message to the window or its controls is followed by a look at whether the instance
// still holds that window (stillHolds) before the caller goes on. The record is then taken
// off its window at once, but the controls it leaves (one of them may be inside its own
// message processing) are destroyed, and a destroyed record freed, only when the outermost
// call leaves.
void enterInstance(PluginInstance* record);
void leaveInstance(PluginInstance* record);

// The browser's NPP_SetWindow: a new window is attached (its first paint makes the
// controls and queries), the same one repainted, a null one detaches.
void UI_changeWindow(PluginInstance* record, NPWindow* window);

// What the instance owns, the instance frees: for the browser's NPP_Destroy, and again
// by the last call that leaves a destroyed instance. Taking down twice is harmless.
void UI_takeDown(PluginInstance* record);

// The instance that a plug-in window carries, or null.
PluginInstance* instanceFromWindow(HWND hwnd);

// The procedure a window had before the plug-in's was put in place, kept with the
// window for as long as the plug-in's procedure is in its chain; null when it is not.
WNDPROC previousProcedureOf(HWND hwnd);

// Takes our procedure out of a window that no instance holds, once nothing has
// subclassed it after us (ours is the window's procedure again); forgets the kept
// procedure of a window that is being destroyed.
void releaseIdleWindow(HWND hwnd, int windowGoing);

// The browser destroyed the plug-in window while the instance held it: forget the
// window and the controls that died with it.
void UI_forgetDestroyedWindow(PluginInstance* record);

#endif
