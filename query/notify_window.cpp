// The plug-in's own message-only window (see query/query.h): made once, on the browser's
// thread, with the procedure that the query mechanics give it.
#include "query/notify_window.h"

static const char NOTIFY_CLASS[] = "FragscopeQueryNotify";

static HWND notifyWindow = NULL;
static HINSTANCE notifyModule = NULL;

// The class belongs to the module that holds the procedure: the plug-in library, or a
// test program that links the plug-in's sources beside it.
static HINSTANCE moduleOf(WNDPROC procedure) {
    HMODULE module = NULL;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCSTR)(void*)procedure, &module);
    return module;
}

HWND openNotifyWindow(WNDPROC procedure) {
    if (notifyWindow != NULL) return notifyWindow;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = moduleOf(procedure);
    windowClass.lpszClassName = NOTIFY_CLASS;
    RegisterClassA(&windowClass);  // fails harmlessly when it is registered already
    notifyWindow = CreateWindowExA(0, NOTIFY_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, windowClass.hInstance, NULL);
    if (notifyWindow != NULL) notifyModule = windowClass.hInstance;
    return notifyWindow;
}

// The library may be unloaded after its stop: its class goes with the window.
void closeNotifyWindow(void) {
    if (notifyWindow == NULL) return;
    DestroyWindow(notifyWindow);
    notifyWindow = NULL;
    UnregisterClassA(NOTIFY_CLASS, notifyModule);
    notifyModule = NULL;
}
