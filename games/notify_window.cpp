// The plug-in's own message-only window, target of the receive threads' and the name
// lookups' notifications (see games/query.h).
#include "games/query.h"
#include "resources/resource.h"

static const char NOTIFY_CLASS[] = "FragscopeQueryNotify";

static HWND notifyWindow = NULL;

static LRESULT CALLBACK notifyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SERVERREPLY: relayReplyNotification(wParam, lParam); return 0;
    case WM_SERVERNAME: relayLookupAnswer(wParam, lParam); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The class belongs to the module that holds its procedure: this code's own, which is the
// plug-in library, or a test program that links the plug-in's sources beside it.
static HINSTANCE codeModule() {
    HMODULE module = NULL;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCSTR)(void*)notifyProc, &module);
    return module;
}

HWND queryNotifyWindow(void) {
    if (notifyWindow != NULL) return notifyWindow;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = notifyProc;
    windowClass.hInstance = codeModule();
    windowClass.lpszClassName = NOTIFY_CLASS;
    RegisterClassA(&windowClass);  // fails harmlessly when it is registered already
    notifyWindow = CreateWindowExA(0, NOTIFY_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, windowClass.hInstance, NULL);
    return notifyWindow;
}

// The library may be unloaded after its stop: its class goes with the window.
void closeQueryNotifyWindow(void) {
    if (notifyWindow != NULL) DestroyWindow(notifyWindow);
    notifyWindow = NULL;
    UnregisterClassA(NOTIFY_CLASS, codeModule());
}
