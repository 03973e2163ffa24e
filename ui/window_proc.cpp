// Not yet written: the window procedure and the query cycle.
#include "ui/ui.h"

LRESULT CALLBACK PluginWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PluginInstance* instance = instanceFromWindow(hwnd);
    if (instance == NULL || instance->prevWndProc == NULL) return DefWindowProcA(hwnd, message, wParam, lParam);
    return CallWindowProcA(instance->prevWndProc, hwnd, message, wParam, lParam);
}
