// Drives modal dialogs and message boxes of the test's own thread: a thread timer, which
// every modal loop dispatches, finds each new visible and enabled dialog window and runs
// the next step of a script on it. A driver made while another lives takes over until it
// ends; a dialog that appears after the last step is cancelled and counted.
#ifndef FRAGSCOPE_TEST_DIALOG_DRIVER_H
#define FRAGSCOPE_TEST_DIALOG_DRIVER_H

#include <functional>
#include <string>
#include <vector>

#include "core/win.h"

namespace fstest {

typedef std::function<void(HWND dialog)> DialogStep;

class DialogDriver {
public:
    explicit DialogDriver(std::vector<DialogStep> steps);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    size_t stepsRun() const { return next_; }
    // Dialogs that appeared after the script had ended; each was cancelled.
    int unexpectedDialogs() const { return unexpected_; }

private:
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD);
    void tick();

    DialogDriver* previous_;  // drivers nest: the inner one runs until it ends
    std::vector<DialogStep> steps_;
    size_t next_;
    int unexpected_;
    HWND lastDialog_;
    UINT_PTR timer_;
    bool running_;
};

// Presses a button the way a click does: WM_COMMAND with BN_CLICKED, posted so that the
// step returns before the dialog reacts.
void pressButton(HWND dialog, int id);
std::string windowText(HWND window);
std::string itemText(HWND dialog, int id);
// The text of a message box (its static text control).
std::string messageBoxText(HWND box);

}  // namespace fstest

#endif
