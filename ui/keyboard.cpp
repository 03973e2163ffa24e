// The panel from the keyboard. A browser sends a key to the window that has the focus and
// runs no dialog manager for a plug-in, so each control of the panel is subclassed and
// hands its keys here first: Tab and Shift+Tab go round the focus stops (Update, About,
// Join, the players list, the rules list) past those disabled or hidden, Enter presses the
// focused button (Space presses it by the button's own handling), F5 is Update from
// anywhere in the panel, Shift+F10 and the menu key open the popup menu. The lists keep
// their own arrows, Home, End and Page keys. No key goes on to the browser's window.
#include "ui/keyboard.h"

#include "resources/resource.h"
#include "ui/ui.h"
#include "ui/window_life.h"

enum { FOCUS_STOPS = 5 };

static HWND focusStop(const PluginInstance* instance, int stop) {
    const HWND stops[FOCUS_STOPS] = {instance->refreshButton, instance->aboutButton, instance->joinButton,
                                     instance->playersList, instance->rulesList};
    return stop >= 0 && stop < FOCUS_STOPS ? stops[stop] : NULL;
}

static int stopOf(const PluginInstance* instance, HWND control) {
    for (int stop = 0; control != NULL && stop < FOCUS_STOPS; stop++)
        if (focusStop(instance, stop) == control) return stop;
    return -1;
}

static int isButton(const PluginInstance* instance, HWND control) {
    int stop = stopOf(instance, control);
    return stop >= 0 && stop < BUTTON_COUNT;
}

static int canTakeFocus(HWND control) {
    return control != NULL && IsWindowVisible(control) && IsWindowEnabled(control);
}

// The instance whose window a control's parent is, while it holds that window.
static PluginInstance* panelInstance(HWND panel) {
    PluginInstance* instance = panel != NULL ? instanceFromWindow(panel) : NULL;
    return instance != NULL && stillHolds(instance, panel) ? instance : NULL;
}

static int shiftDown() { return GetKeyState(VK_SHIFT) < 0; }
static int controlOrAltDown() { return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0; }
static int isRepeat(LPARAM lParam) { return (lParam & 0x40000000) != 0; }

// ---- focus

// Windows hides focus rectangles from a mouse user until a key is used; a dialog manager
// shows them at the first Tab, and so does the panel.
static void showFocusMarks(const PluginInstance* instance) {
    for (int stop = 0; stop < FOCUS_STOPS; stop++) {
        HWND control = focusStop(instance, stop);
        if (control != NULL) SendMessageW(control, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    }
}

// From the stop that had the focus last, the next one (step 1) or the one before (step
// -1) that can take it, round.
static void moveFocus(PluginInstance* instance, int step) {
    for (int i = 1; i <= FOCUS_STOPS; i++) {
        int stop = ((instance->focusStop + step * i) % FOCUS_STOPS + FOCUS_STOPS) % FOCUS_STOPS;
        HWND control = focusStop(instance, stop);
        if (!canTakeFocus(control)) continue;
        showFocusMarks(instance);
        SetFocus(control);
        return;
    }
}

// To the control that had the focus last; failing that, to Update when asked.
static void passFocus(PluginInstance* instance, int orUpdate) {
    HWND last = focusStop(instance, instance->focusStop);
    if (canTakeFocus(last))
        SetFocus(last);
    else if (orUpdate && canTakeFocus(instance->refreshButton))
        SetFocus(instance->refreshButton);
}

// Update does not stand in here: the control that had the focus may only be hidden for
// the moment (the lists while a reply is awaited), and has it again when it shows.
void UI_passFocusToControl(PluginInstance* instance) { passFocus(instance, 0); }

void UI_settleFocusOf(HWND hwnd) {
    PluginInstance* instance = panelInstance(hwnd);
    if (instance != NULL && GetFocus() == hwnd) passFocus(instance, 1);
}

// The window's WM_SETFOCUS passes the focus on to the control that had it; a click gives
// it to Update when that control cannot have it.
void UI_takeFocusOnClick(PluginInstance* instance) {
    HWND hwnd = instance->hwnd;
    HWND focus = GetFocus();
    if (hwnd == NULL || (focus != NULL && IsChild(hwnd, focus))) return;
    if (focus != hwnd) SetFocus(hwnd);
    if (stillHolds(instance, hwnd) && GetFocus() == hwnd) passFocus(instance, 1);
}

// A disabled window cannot keep the focus (Windows gives it to none, and the keys would
// be lost): the panel's window takes it, until the next change of the panel gives it on.
void UI_enableControl(HWND control, BOOL enabled) {
    int hadFocus = GetFocus() == control;
    EnableWindow(control, enabled);
    if (!enabled && hadFocus && panelInstance(GetParent(control)) != NULL) SetFocus(GetParent(control));
}

static void noteFocus(HWND control) {
    PluginInstance* instance = panelInstance(GetParent(control));
    int stop = instance != NULL ? stopOf(instance, control) : -1;
    if (stop >= 0) instance->focusStop = (int8_t)stop;
}

// ---- the menu

static POINT screenPoint(HWND window, int x, int y) {
    POINT point = {x, y};
    ClientToScreen(window, &point);
    return point;
}

// Below the focused row of a list, when it is in view.
static int focusedRowPoint(HWND list, POINT* point) {
    int row = (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED);
    RECT rowBox = {LVIR_BOUNDS, 0, 0, 0};
    RECT client;
    if (row < 0 || !SendMessageA(list, LVM_GETITEMRECT, (WPARAM)row, (LPARAM)&rowBox) || !GetClientRect(list, &client))
        return 0;
    if (rowBox.bottom <= client.top || rowBox.bottom > client.bottom) return 0;
    *point = screenPoint(list, client.left, rowBox.bottom);
    return 1;
}

// Where a menu opened from the keyboard shows: under the focused button, under the
// focused row of a list (else at the list's corner), at the panel's corner while the
// panel's window has the focus itself.
static POINT keyboardMenuPoint(const PluginInstance* instance) {
    HWND focus = GetFocus();
    int stop = stopOf(instance, focus);
    if (stop < 0) return screenPoint(instance->hwnd, 0, 0);
    POINT point;
    if (!isButton(instance, focus) && focusedRowPoint(focus, &point)) return point;
    RECT box;
    GetClientRect(focus, &box);
    return screenPoint(focus, 0, isButton(instance, focus) ? box.bottom : 0);
}

void UI_openMenuAtFocus(PluginInstance* instance) {
    if (instance->popupMenu == NULL || instance->hwnd == NULL) return;
    POINT point = keyboardMenuPoint(instance);
    UI_trackPopupMenu(instance, point.x, point.y);
}

// ---- keys

// As a click: the command the button sends its parent.
static void pressButton(PluginInstance* instance, HWND button) {
    if (button == NULL || !IsWindowEnabled(button)) return;
    SendMessageA(instance->hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), (LPARAM)button);
}

static int takeKeyDown(PluginInstance* instance, HWND control, WPARAM key, LPARAM lParam) {
    switch (key) {
    case VK_TAB:
        if (controlOrAltDown()) return 0;
        moveFocus(instance, shiftDown() ? -1 : 1);
        return 1;
    case VK_RETURN:
        if (!isButton(instance, control)) return 0;
        if (!isRepeat(lParam)) pressButton(instance, control);
        return 1;
    case VK_F5:
        if (!isRepeat(lParam)) pressButton(instance, instance->refreshButton);
        return 1;
    case VK_APPS:
        return 1;  // the menu opens when the key is let go, as Windows opens it
    case VK_F10:
        if (!shiftDown() || GetKeyState(VK_MENU) < 0) return 0;
        if (!isRepeat(lParam)) UI_openMenuAtFocus(instance);
        return 1;
    default:
        return 0;
    }
}

// A key the panel acts on, in one of its controls (control) or on its own window (control
// null). Answers 1 when the panel took it; it then goes nowhere else. Shift+F10 comes as
// a system key; the characters of the keys taken are taken too.
static int takeKey(PluginInstance* instance, HWND control, UINT message, WPARAM key, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (message == WM_SYSKEYDOWN && key != VK_F10) return 0;
        return takeKeyDown(instance, control, key, lParam);
    case WM_KEYUP:
        if (key == VK_APPS) UI_openMenuAtFocus(instance);
        return key == VK_APPS || (key == VK_F10 && shiftDown());
    case WM_SYSKEYUP:
        return key == VK_F10 && shiftDown();
    case WM_CHAR:
        return key == '\t' || key == '\r' || key == '\n';
    default:
        return 0;
    }
}

LRESULT UI_onPanelKey(PluginInstance* instance, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (takeKey(instance, NULL, message, wParam, lParam)) return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A key may end the instance (a button's command, a dialog, the menu): the record lives
// until the call leaves it, and the control is not touched after a key taken.
static int takeControlKey(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    PluginInstance* instance = panelInstance(GetParent(control));
    if (instance == NULL) return 0;
    enterInstance(instance);
    int taken = takeKey(instance, control, message, wParam, lParam);
    leaveInstance(instance);
    return taken;
}

// The control's own procedure is kept in its user data, which the button and list view
// classes leave to the program that makes them.
static LRESULT CALLBACK controlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC own = (WNDPROC)GetWindowLongPtrW(control, GWLP_USERDATA);
    if (own == NULL) return DefWindowProcW(control, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE: return CallWindowProcW(own, control, message, wParam, lParam) | PANEL_DIALOG_CODE;
    case WM_SETFOCUS: noteFocus(control); break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
        if (takeControlKey(control, message, wParam, lParam)) return 0;
        break;
    default: break;
    }
    return CallWindowProcW(own, control, message, wParam, lParam);
}

// The control goes with its window, and its subclass with it. Subclassing sends nothing.
void UI_handKeysToPanel(HWND control) {
    if (control == NULL || GetWindowLongPtrW(control, GWLP_WNDPROC) == (LONG_PTR)controlProc) return;
    SetWindowLongPtrW(control, GWLP_USERDATA, GetWindowLongPtrW(control, GWLP_WNDPROC));
    SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)controlProc);
}
