// The modal loops the plug-in window runs for an instance (its dialogs, message boxes
// and popup menu), kept in a chain on the instance so that destroying the instance
// ends them and the code waiting on them learns that the record is gone.
#include <string.h>

#include "core/browser.h"
#include "ui/ui.h"

enum { MESSAGE_BOX_TEXT_ID = 0xFFFF, BOX_TEXT_SIZE = 256 };

static void enterModal(PluginInstance* instance, ModalLoop* loop) {
    memset(loop, 0, sizeof *loop);
    loop->outer = instance->modalLoops;
    instance->modalLoops = loop;
}

// Loops end innermost first, so the loop that ends is always the head of the chain.
static int leaveModal(PluginInstance* instance, ModalLoop* loop) {
    if (loop->instanceGone) return 0;
    instance->modalLoops = loop->outer;
    return 1;
}

int UI_runDialog(PluginInstance* instance, int resource, DLGPROC procedure) {
    ModalLoop loop;
    enterModal(instance, &loop);
    DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(resource), instance->hwnd, procedure, (LPARAM)instance);
    return leaveModal(instance, &loop);
}

int UI_messageBox(PluginInstance* instance, const char* text, const char* caption, UINT type) {
    ModalLoop loop;
    enterModal(instance, &loop);
    loop.boxText = text;
    MessageBoxA(instance->hwnd, text, caption, type);
    return leaveModal(instance, &loop);
}

int UI_trackPopupMenu(PluginInstance* instance, int x, int y) {
    ModalLoop loop;
    enterModal(instance, &loop);
    loop.tracksMenu = 1;
    TrackPopupMenu(instance->popupMenu, 0, x, y, 0, instance->hwnd, NULL);
    return leaveModal(instance, &loop);
}

void UI_noteDialogStarted(PluginInstance* instance, HWND dialog) {
    ModalLoop* loop = instance->modalLoops;
    if (loop != NULL && loop->dialog == NULL && loop->boxText == NULL && !loop->tracksMenu) loop->dialog = dialog;
}

// A message box gives no handle to its caller: it is the dialog window of this thread
// that shows the box's text.
static BOOL CALLBACK endBoxWithText(HWND window, LPARAM text) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "#32770") != 0) return TRUE;
    char shown[BOX_TEXT_SIZE] = "";
    GetDlgItemTextA(window, MESSAGE_BOX_TEXT_ID, shown, sizeof shown);
    if (strcmp(shown, (const char*)text) == 0) EndDialog(window, IDOK);
    return TRUE;
}

void UI_endModalLoops(PluginInstance* instance) {
    for (ModalLoop* loop = instance->modalLoops; loop != NULL; loop = loop->outer) {
        loop->instanceGone = 1;
        if (loop->dialog != NULL) EndDialog(loop->dialog, 0);
        if (loop->boxText != NULL) EnumThreadWindows(GetCurrentThreadId(), endBoxWithText, (LPARAM)loop->boxText);
        if (loop->tracksMenu) EndMenu();
    }
    instance->modalLoops = NULL;
}
