/*
 * Implements the dialog driver. Each driver becomes the active one on construction, remembering
 * the one it displaced, and starts a 40 ms thread timer; its destructor kills the timer and
 * reinstates the previous driver. Every timer tick goes to the active driver. The driver
 * enumerates the thread's windows for a visible, enabled window of the standard dialog class
 * "#32770", ignores the one it handled last, and runs the next scripted step on it or cancels it.
 * The helpers read control texts for steps to check.
 */
#include "tests/wine/dialog_driver.h"

namespace fstest {

namespace {

DialogDriver* activeDriver = NULL;

struct DialogSearch {
    HWND found;
};

BOOL CALLBACK findActiveDialog(HWND window, LPARAM context) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    // Hidden or disabled dialogs are passed over, so the owner of a nested dialog, disabled while
    // the nested one runs, is never chosen.
    if (lstrcmpA(className, "#32770") != 0 || !IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
    ((DialogSearch*)context)->found = window;
    return FALSE;
}

// Windows keeps the static text of a message box under this id.
const int MESSAGE_BOX_TEXT_ID = 0xFFFF;

}  // namespace

DialogDriver::DialogDriver(std::vector<DialogStep> steps)
    : previous_(activeDriver), steps_(std::move(steps)), next_(0), unexpected_(0), lastDialog_(NULL), timer_(0),
      running_(false) {
    activeDriver = this;
    timer_ = SetTimer(NULL, 0, 40, onTimer);
}

DialogDriver::~DialogDriver() {
    KillTimer(NULL, timer_);
    activeDriver = previous_;
}

void CALLBACK DialogDriver::onTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (activeDriver != NULL) activeDriver->tick();
}

void DialogDriver::tick() {
    if (running_) return;  // a step that runs a nested modal loop
    DialogSearch search = {NULL};
    EnumThreadWindows(GetCurrentThreadId(), findActiveDialog, (LPARAM)&search);
    // The dialog just handled can still be open on the next tick, because the button press is only
    // posted; this check keeps it from getting a second step.
    if (search.found == NULL || search.found == lastDialog_) return;
    lastDialog_ = search.found;
    if (next_ >= steps_.size()) {
        unexpected_++;
        pressButton(search.found, IDCANCEL);
        return;
    }
    running_ = true;
    // The index advances before the step runs, so stepsRun already counts a step that is still
    // inside a nested modal loop.
    steps_[next_++](search.found);
    running_ = false;
}

void pressButton(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

std::string windowText(HWND window) {
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string itemText(HWND dialog, int id) { return windowText(GetDlgItem(dialog, id)); }

std::string messageBoxText(HWND box) { return itemText(box, MESSAGE_BOX_TEXT_ID); }

}  // namespace fstest
