// The panel from the keyboard, driven by real input (SendInput) as a user's keys and
// clicks come: the focus a click gives, Tab and Shift+Tab round the controls that can
// take the focus, Enter and Space on the buttons, F5, the menu from the keyboard, and no
// key reaching the browser's window while the panel has the focus, none taken without it.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/wine/dialog_driver.h"
#include "tests/wine/window_support.h"

using fstest::DialogDriver;
using fstest::PluginHost;
using fswin::KingpinPanel;
using fswin::answer;
using fswin::goodReply;

namespace {

const POINT BLACK_AREA = {30, 170};  // below the logo, left of the lists, on a 500 x 200 panel

// Input this thread takes from its queue, also inside a menu's or a dialog's loop: after
// real input the test waits until every key and button it let go has been taken.
int releasesTaken = 0;

LRESULT CALLBACK countReleases(int code, WPARAM removed, LPARAM lParam) {
    const MSG* message = (const MSG*)lParam;
    if (code == HC_ACTION && removed == PM_REMOVE &&
        (message->message == WM_KEYUP || message->message == WM_SYSKEYUP || message->message == WM_LBUTTONUP))
        releasesTaken++;
    return CallNextHookEx(NULL, code, removed, lParam);
}

class InputWatch {
public:
    InputWatch() : hook_(SetWindowsHookExA(WH_GETMESSAGE, countReleases, NULL, GetCurrentThreadId())) {}
    ~InputWatch() { UnhookWindowsHookEx(hook_); }

private:
    HHOOK hook_;
};

void sendAndWait(std::vector<INPUT> inputs, int releases) {
    int before = releasesTaken;
    ASSERT_EQ(inputs.size(), SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT)));
    ASSERT_TRUE(fstest::pumpUntil([&] { return releasesTaken >= before + releases; }, 5000))
        << "the input was not taken";
    fstest::pumpFor(20);
}

INPUT keyInput(WORD key, bool up) {
    INPUT input;
    memset(&input, 0, sizeof input);
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = (WORD)MapVirtualKeyA(key, 0 /* MAPVK_VK_TO_VSC */);
    const WORD extended[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_APPS};
    for (WORD e : extended)
        if (key == e) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
    return input;
}

// A key pressed and let go, with Shift held around it when asked.
std::vector<INPUT> keyStroke(WORD key, bool shift = false) {
    std::vector<INPUT> inputs;
    if (shift) inputs.push_back(keyInput(VK_SHIFT, false));
    inputs.push_back(keyInput(key, false));
    inputs.push_back(keyInput(key, true));
    if (shift) inputs.push_back(keyInput(VK_SHIFT, true));
    return inputs;
}

// Keys sent without waiting: for a thread timer's callback inside a menu's loop.
void sendKeys(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        std::vector<INPUT> stroke = keyStroke(key);
        inputs.insert(inputs.end(), stroke.begin(), stroke.end());
    }
    SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
}

void press(WORD key, bool shift = false) { sendAndWait(keyStroke(key, shift), shift ? 2 : 1); }

void clickAt(HWND window, POINT point) {
    ClientToScreen(window, &point);
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3];
    memset(inputs, 0, sizeof inputs);
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(point.x, 65536, width) + 16;
        input.mi.dy = MulDiv(point.y, 65536, height) + 16;
        input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    }
    inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    sendAndWait(std::vector<INPUT>(inputs, inputs + 3), 1);
}

// The focus stops in tab order.
std::vector<HWND> stops(KingpinPanel& panel) {
    PluginInstance* record = panel.record();
    return {record->refreshButton, record->aboutButton, record->joinButton, record->playersList, record->rulesList};
}

const char* const STOP_NAMES[] = {"Update", "About", "Join", "players list", "rules list"};

std::string focusName(KingpinPanel& panel) {
    HWND focus = GetFocus();
    std::vector<HWND> all = stops(panel);
    for (size_t i = 0; i < all.size(); i++)
        if (all[i] == focus) return STOP_NAMES[i];
    if (focus == panel.window()) return "the panel's window";
    return focus == NULL ? "no window" : "a window outside the panel";
}

// Tab until the control has the focus, at most once round.
bool tabTo(KingpinPanel& panel, HWND control) {
    for (int i = 0; i < 6 && GetFocus() != control; i++) press(VK_TAB);
    return GetFocus() == control;
}

// A window of the page outside the panel that takes the focus when clicked and counts
// the key messages it gets.
int fieldKeys = 0;
LRESULT CALLBACK fieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) SetFocus(window);
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        fieldKeys++;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class PageField {
public:
    PageField() {
        WNDCLASSA windowClass;
        memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = fieldProc;
        windowClass.hInstance = GetModuleHandleA(NULL);
        windowClass.lpszClassName = "FragscopeTestField";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "FragscopeTestField", "", WS_CHILD | WS_VISIBLE, 700, 20, 100, 30,
                                 fstest::pageWindow(), NULL, GetModuleHandleA(NULL), NULL);
    }
    ~PageField() { DestroyWindow(window); }
    HWND window;
};

// The browser's own procedure of the plug-in's window, to which the panel passes the
// messages it does not handle: it counts the key messages it gets.
int browserKeys = 0;
LRESULT CALLBACK browserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) browserKeys++;
    return DefWindowProcA(window, message, wParam, lParam);
}

// A panel showing a reply, in a window with the browser's procedure above, with the
// keyboard focus on Update from a click on its black area.
class Focused {
public:
    explicit Focused(fstest::FakeUdpServer::Responder responder = answer(goodReply()), int delayMs = 0)
        : panel(host, responder, delayMs, 500, 200, false) {
        SetWindowLongPtrA(panel.window(), GWLP_WNDPROC, (LONG_PTR)browserProc);
        panel.embed->setWindow(panel.window());
        shown = panel.waitForShown();
        clickAt(panel.window(), BLACK_AREA);
    }
    ~Focused() {
        panel.embed->destroy();
        SetWindowLongPtrA(panel.window(), GWLP_WNDPROC, (LONG_PTR)DefWindowProcA);
    }
    InputWatch watch;
    PluginHost host;
    KingpinPanel panel;
    bool shown;
};

TEST(Keyboard, AClickOnThePanelGivesItTheFocusOnTheControlThatHadIt) {
    Focused focused;
    KingpinPanel& panel = focused.panel;
    ASSERT_TRUE(focused.shown);
    EXPECT_EQ("Update", focusName(panel)) << "a first click gives Update the focus";
    press(VK_TAB);
    EXPECT_EQ("About", focusName(panel));
    PageField field;
    clickAt(field.window, POINT{5, 5});
    EXPECT_EQ(field.window, GetFocus()) << "a click outside the panel takes the focus away";
    clickAt(panel.window(), BLACK_AREA);
    EXPECT_EQ("About", focusName(panel)) << "the control that had the focus has it again";
}

// Tab and Shift+Tab from Update, each key's focus in turn.
TEST(Keyboard, TabAndShiftTabGoRoundTheControlsThatCanTakeTheFocus) {
    const struct {
        const char* state;
        bool answers;
        std::vector<std::string> forward;
        std::vector<std::string> backward;
    } cases[] = {
        {"a reply shown", true,
         {"About", "Join", "players list", "rules list", "Update", "About"},
         {"rules list", "players list", "Join", "About", "Update", "rules list"}},
        // Join disabled, the lists hidden.
        {"timed out", false, {"About", "Update", "About"}, {"About", "Update", "About"}},
    };
    for (const auto& c : cases) {
        InputWatch watch;
        PluginHost host;
        KingpinPanel panel(host, c.answers ? answer(goodReply()) : fswin::silent());
        ASSERT_TRUE(c.answers ? panel.waitForShown() : panel.waitForStatus("Timed out")) << c.state;
        clickAt(panel.window(), BLACK_AREA);
        ASSERT_EQ("Update", focusName(panel)) << c.state;
        for (const std::string& expected : c.forward) {
            press(VK_TAB);
            EXPECT_EQ(expected, focusName(panel)) << c.state << ", Tab";
        }
        clickAt(panel.window(), BLACK_AREA);
        ASSERT_TRUE(tabTo(panel, panel.record()->refreshButton)) << c.state;
        for (const std::string& expected : c.backward) {
            press(VK_TAB, true);
            EXPECT_EQ(expected, focusName(panel)) << c.state << ", Shift+Tab";
        }
    }
}

// Each button's key does what its click does: Update queries again, About opens the about
// box, Join tries the game (none is set up here, so it says so).
TEST(Keyboard, EnterAndSpacePressTheFocusedButton) {
    Focused focused;
    KingpinPanel& panel = focused.panel;
    ASSERT_TRUE(focused.shown);
    const struct {
        int stop;
        WORD key;
    } cases[] = {{0, VK_RETURN}, {0, VK_SPACE}, {1, VK_RETURN}, {1, VK_SPACE}, {2, VK_RETURN}, {2, VK_SPACE}};
    for (const auto& c : cases) {
        std::string which = std::string(STOP_NAMES[c.stop]) + (c.key == VK_RETURN ? ", Enter" : ", Space");
        ASSERT_TRUE(panel.waitForShown()) << which;
        clickAt(panel.window(), BLACK_AREA);
        ASSERT_TRUE(tabTo(panel, stops(panel)[c.stop])) << which;
        int requests = panel.server->requestCount();
        std::string caption, text;
        DialogDriver driver({[&](HWND dialog) {
            caption = fstest::windowText(dialog);
            text = fstest::messageBoxText(dialog);
            fstest::pressButton(dialog, c.stop == 2 ? IDOK : IDCANCEL);
        }});
        press(c.key);
        if (c.stop == 0) {
            EXPECT_TRUE(fstest::pumpUntil([&] { return panel.server->requestCount() == requests + 1; })) << which;
            EXPECT_EQ(0u, driver.stepsRun()) << which;
            continue;
        }
        EXPECT_TRUE(fstest::pumpUntil([&] { return driver.stepsRun() == 1; })) << which;
        EXPECT_EQ(c.stop == 1 ? "Fragscope" : "Error", caption) << which;
        if (c.stop == 2) EXPECT_EQ(0u, text.find("Could not launch the game.")) << which << ": " << text;
        EXPECT_EQ(requests, panel.server->requestCount()) << which;
    }
}

// From a list, three presses while the reply is awaited send one query; the list hidden
// meanwhile leaves the focus with the panel, and has it again when it shows the reply.
TEST(Keyboard, F5IsUpdateFromAnywhereInThePanelOnceAQuery) {
    Focused focused(answer(goodReply()), 500);
    KingpinPanel& panel = focused.panel;
    ASSERT_TRUE(focused.shown);
    for (int i = 0; i < 3; i++) press(VK_TAB);
    ASSERT_EQ("players list", focusName(panel));
    int requests = panel.server->requestCount();
    press(VK_F5);
    press(VK_F5);
    press(VK_F5);
    EXPECT_EQ("the panel's window", focusName(panel)) << "while the lists are hidden and Update disabled";
    ASSERT_TRUE(panel.waitForShown());
    EXPECT_EQ(requests + 1, panel.server->requestCount());
    EXPECT_EQ("players list", focusName(panel)) << "the list has the focus again";
    press(VK_TAB, true);
    press(VK_TAB, true);
    ASSERT_EQ("About", focusName(panel));
    press(VK_F5);
    EXPECT_TRUE(fstest::pumpUntil([&] { return panel.server->requestCount() == requests + 2; }));
    ASSERT_TRUE(panel.waitForShown());
    EXPECT_EQ("About", focusName(panel));
}

RECT shownMenu;
std::vector<WORD> menuKeys;
void CALLBACK useMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND menu = FindWindowA("#32768", NULL);
    if (menu == NULL || !IsWindowVisible(menu)) return;
    KillTimer(NULL, timer);
    GetWindowRect(menu, &shownMenu);
    sendKeys(menuKeys);
}

bool menuShows() {
    HWND menu = FindWindowA("#32768", NULL);
    return menu != NULL && IsWindowVisible(menu);
}

// The menu opens under the focused button; Escape closes it, and its items are chosen
// with the arrows and Enter.
TEST(Keyboard, ShiftF10AndTheMenuKeyOpenTheMenuAtTheFocusedControl) {
    Focused focused;
    KingpinPanel& panel = focused.panel;
    ASSERT_TRUE(focused.shown);
    press(VK_TAB);
    ASSERT_EQ("About", focusName(panel));
    RECT about;
    GetWindowRect(panel.record()->aboutButton, &about);
    HMENU popup = panel.record()->popupMenu;
    const struct {
        const char* how;
        WORD key;
        bool shift;
        std::vector<WORD> inMenu;
        bool autoRefresh;
    } cases[] = {
        {"Shift+F10, Escape", VK_F10, true, {VK_ESCAPE}, false},
        {"the menu key, Escape", VK_APPS, false, {VK_ESCAPE}, false},
        {"Shift+F10, Down, Down, Enter", VK_F10, true, {VK_DOWN, VK_DOWN, VK_RETURN}, true},
    };
    for (const auto& c : cases) {
        memset(&shownMenu, 0, sizeof shownMenu);
        menuKeys = c.inMenu;
        UINT_PTR timer = SetTimer(NULL, 0, 50, useMenu);
        press(c.key, c.shift);
        KillTimer(NULL, timer);
        fstest::pumpUntil([] { return !menuShows(); }, 2000);
        EXPECT_NE(0, shownMenu.right - shownMenu.left) << c.how << ": no menu was shown";
        EXPECT_EQ(about.left, shownMenu.left) << c.how;
        EXPECT_EQ(about.bottom, shownMenu.top) << c.how;
        EXPECT_FALSE(menuShows()) << c.how;
        EXPECT_EQ(c.autoRefresh, fswin::menuItemState(popup, POPUP_AUTOREFRESH) & MFS_CHECKED ? true : false)
            << c.how;
        EXPECT_EQ("About", focusName(panel)) << c.how;
    }
}

// The keys of every control and of the panel's own window (while a reply is awaited)
// stay in the panel.
TEST(Keyboard, NoKeyReachesTheBrowsersWindowWhileThePanelHasTheFocus) {
    Focused focused(answer(goodReply()), 500);
    KingpinPanel& panel = focused.panel;
    ASSERT_TRUE(focused.shown);
    int before = browserKeys;
    // Enter and Space, which act, have a test of their own.
    const WORD keys[] = {'A', VK_DOWN, VK_END, VK_HOME, VK_ESCAPE};
    for (size_t stop = 0; stop < 5; stop++) {
        std::string at = focusName(panel);
        for (WORD key : keys) press(key);
        press(VK_TAB);
        EXPECT_NE(at, focusName(panel)) << at;
    }
    press(VK_F5);
    ASSERT_EQ("the panel's window", focusName(panel));
    for (WORD key : keys) press(key);
    press(VK_RETURN);
    ASSERT_TRUE(panel.waitForShown());
    EXPECT_EQ(before, browserKeys) << "keys went on to the browser's window";
}

TEST(Keyboard, ThePanelTakesNoKeyWithoutTheFocus) {
    Focused focused;
    KingpinPanel& panel = focused.panel;
    ASSERT_TRUE(focused.shown);
    PageField field;
    clickAt(field.window, POINT{5, 5});
    ASSERT_EQ(field.window, GetFocus());
    int requests = panel.server->requestCount();
    int fieldBefore = fieldKeys;
    memset(&shownMenu, 0, sizeof shownMenu);
    menuKeys = {VK_ESCAPE};
    UINT_PTR timer = SetTimer(NULL, 0, 50, useMenu);
    press(VK_F5);
    press(VK_TAB);
    press(VK_RETURN);
    press(VK_SPACE);
    press(VK_APPS);
    press(VK_F10, true);
    KillTimer(NULL, timer);
    fstest::pumpFor(200);
    EXPECT_EQ(field.window, GetFocus());
    EXPECT_EQ(requests, panel.server->requestCount()) << "F5 or Enter refreshed the panel";
    EXPECT_EQ(0, shownMenu.right - shownMenu.left) << "a menu opened";
    EXPECT_LE(fieldBefore + 12, fieldKeys) << "the keys did not reach the page's window that has the focus";
}

}  // namespace
