// A message-only window of the plug-in's own, one per process.
#ifndef FRAGSCOPE_NOTIFY_WINDOW_H
#define FRAGSCOPE_NOTIFY_WINDOW_H

#include "core/win.h"

// The window, made with the given procedure on its first call; null when it cannot be made.
HWND openNotifyWindow(WNDPROC procedure);
// Destroys it (what is still queued for it is dropped) and unregisters its class.
void closeNotifyWindow(void);

#endif
