// The plug-in window's procedure and the query cycle: first paint, refresh, reply,
// reply timeout, auto refresh, the menu switches and the context menu.
#include "core/settings.h"
#include "core/text.h"
#include "query/query.h"
#include "query/receive_thread.h"
#include "resources/resource.h"
#include "ui/keyboard.h"
#include "ui/ui.h"
#include "ui/window_life.h"
#include "ui/window_names.h"
#include "ui/window_parts.h"

// No window is no repaint: a null window would repaint the whole screen.
void UI_repaintAtOnce(HWND hwnd) {
    if (hwnd == NULL) return;
    UI_nameShownPanel(hwnd);
    UI_settleFocusOf(hwnd);
    InvalidateRect(hwnd, NULL, TRUE);
    UpdateWindow(hwnd);
}

// A button repaints as it is enabled or disabled, and the colours it asks its parent for
// go on to the browser, which may end the instance or move it right there. Answers
// whether the instance still holds hwnd.
static int enableControl(PluginInstance* instance, HWND hwnd, HWND control, BOOL enabled) {
    if (control != NULL) UI_enableControl(control, enabled);
    return stillHolds(instance, hwnd);
}

static void sendCommandToSelf(PluginInstance* instance, int id) {
    if (instance->hwnd != NULL) SendMessageA(instance->hwnd, WM_COMMAND, (WPARAM)id, 0);
}

static void toggleMenuCheck(HMENU menu, int position) {
    UI_setMenuItemChecked(menu, position, !UI_isMenuItemChecked(menu, position));
}

// ---- query cycle

// The reply timer runs from the send; while the server's name is being looked up no
// datagram has gone out yet, and the timer starts when the lookup's answer sends it.
static void armReplyTimer(PluginInstance* instance) {
    if (instance->hwnd == NULL) return;
    KillTimer(instance->hwnd, TIMER_REPLY_TIMEOUT);
    if (!queryAwaitsAddress(instance)) SetTimer(instance->hwnd, TIMER_REPLY_TIMEOUT, REPLY_TIMEOUT_MS, NULL);
}

// The lists are emptied with the rows they show; their emptying tells the window of every
// row. Answers whether the instance still holds hwnd.
static int forgetReply(PluginInstance* instance, HWND hwnd) {
    if (!UI_hideLists(instance, hwnd)) return 0;
    clearPanelRows(&instance->rules);
    clearPanelRows(&instance->players);
    return 1;
}

// A refresh that the browser cuts short (it ends the instance or moves it while the lists
// empty or a button repaints) sends nothing: the next window's first paint queries.
static void onRefresh(PluginInstance* instance) {
    HWND hwnd = instance->hwnd;
    instance->refreshTick = GetTickCount();
    instance->refreshed = 1;
    UI_setMenuItemGrayed(instance->popupMenu, POPUP_OSPMODE, 1);
    instance->ospServer = 0;
    copyText(instance->statusText, sizeof instance->statusText, "Waiting for response");
    instance->pingText[0] = '\0';
    if (!forgetReply(instance, hwnd)) return;
    if (!enableControl(instance, hwnd, instance->refreshButton, FALSE)) return;
    if (!enableControl(instance, hwnd, instance->joinButton, FALSE)) return;
    // A failed send starts no new wait; a reply timer still running fires as before.
    if (instance->game->sendQuery(instance)) armReplyTimer(instance);
    UI_repaintAtOnce(hwnd);
}

// The name looked up for the query has come back: the query goes out now, or the panel
// shows why it cannot. A lookup the instance no longer waits for changes nothing.
static void onServerName(PluginInstance* instance, WPARAM task, LPARAM result) {
    int sent = completeServerLookup(instance, task, result);
    if (sent < 0) return;
    if (sent)
        armReplyTimer(instance);
    else
        KillTimer(instance->hwnd, TIMER_REPLY_TIMEOUT);
    UI_repaintAtOnce(instance->hwnd);
}

// Answers whether the instance still holds hwnd.
static int showGoodReply(PluginInstance* instance, HWND hwnd) {
    if (!enableControl(instance, hwnd, instance->joinButton, TRUE)) return 0;
    UI_fitColumns(instance);
    if (!stillHolds(instance, hwnd)) return 0;
    UI_sortLists(instance);
    if (!stillHolds(instance, hwnd)) return 0;
    // An OSP server's reply offers the OSP display; any other takes the item away.
    if (instance->ospServer) UI_setMenuItemGrayed(instance->popupMenu, POPUP_OSPMODE, 0);
    if (UI_isMenuItemGrayed(instance->popupMenu, POPUP_OSPMODE))
        DeleteMenu(instance->popupMenu, POPUP_OSPMODE, MF_BYPOSITION);
    return 1;
}

static void dropFailedReply(PluginInstance* instance, HWND hwnd) {
    closeQuerySocket(instance);
    if (forgetReply(instance, hwnd)) UI_repaintAtOnce(hwnd);
}

// A shown list redraws itself on every row it gets (a game that answers in several
// datagrams adds rows to shown lists); the rows of one datagram are drawn once, when
// they have been taken in, fitted and sorted. Hidden lists draw nothing until shown.
// Answers whether the instance still holds hwnd.
static int holdListDrawing(PluginInstance* instance, HWND hwnd, BOOL hold) {
    if (!UI_listsShown(instance)) return 1;
    HWND lists[] = {instance->playersList, instance->rulesList};
    for (HWND list : lists) {
        if (list == NULL) continue;
        SendMessageA(list, WM_SETREDRAW, !hold, 0);
        if (!stillHolds(instance, hwnd)) return 0;
        if (!hold) InvalidateRect(list, NULL, TRUE);
    }
    return 1;
}

// A datagram read ends the wait: the reply timer stops, Refresh works again, and shown
// lists hold their drawing until its rows are taken.
// Answers 0 when the instance has left the window meanwhile.
static int startTaking(PluginInstance* instance, HWND hwnd) {
    KillTimer(hwnd, TIMER_REPLY_TIMEOUT);
    if (!enableControl(instance, hwnd, instance->refreshButton, TRUE)) return 0;
    UI_createLists(instance);
    if (!stillHolds(instance, hwnd)) return 0;
    return holdListDrawing(instance, hwnd, TRUE);
}

// Takes the datagrams that wait, each into the panel data and its rows into the held
// lists, until a read finds none (the receive thread then watches the socket again); at
// most DATAGRAMS_PER_NOTIFICATION, after which the thread is told to notify what waits
// still. Answers 1 when at least one was taken and none waits: the reply is then shown.
// Answers 0 when none was taken, when more waits, when a datagram was refused (the panel
// then says so) or when the instance has left its window.
static int takeWaitingDatagrams(PluginInstance* instance, HWND hwnd) {
    int taken = 0;
    while (instance->sock != INVALID_SOCKET) {
        if (taken == DATAGRAMS_PER_NOTIFICATION) {
            resumeWatching(instance);
            return 0;
        }
        int result = instance->game->handleReply(instance);
        if (result == NO_DATAGRAM) break;
        if (taken++ == 0 && !startTaking(instance, hwnd)) return 0;
        if (!result) {
            dropFailedReply(instance, hwnd);
            return 0;
        }
        if (!UI_takeNewRows(instance, hwnd)) return 0;
    }
    return taken > 0;
}

// The lists exist from the first paint on; only a window the browser has changed since
// makes them here, on the reply's time. A game that answers in several datagrams sends
// them together: while a further one of the reply waits, the lists stay held and the panel
// unpainted, and the last one fits, sorts, shows and repaints once for all of them.
// A notification posted for a socket since closed belongs to no query that waits; one
// that finds no datagram (the notification was for an earlier socket whose handle value
// the query's socket now has) changes nothing.
static void onServerReply(PluginInstance* instance, WPARAM notifiedSocket) {
    HWND hwnd = instance->hwnd;
    if (instance->sock == INVALID_SOCKET || (SOCKET)notifiedSocket != instance->sock) return;
    instance->ospDisplay = (int8_t)UI_isMenuItemChecked(instance->popupMenu, POPUP_OSPMODE);
    if (!takeWaitingDatagrams(instance, hwnd)) return;
    if (!showGoodReply(instance, hwnd)) return;
    if (!holdListDrawing(instance, hwnd, FALSE)) return;
    if (!UI_showLists(instance, hwnd)) return;
    UI_repaintAtOnce(hwnd);
}

static void onReplyTimeout(PluginInstance* instance) {
    HWND hwnd = instance->hwnd;
    closeQuerySocket(instance);
    KillTimer(hwnd, TIMER_REPLY_TIMEOUT);
    copyText(instance->statusText, sizeof instance->statusText, "Timed out");
    if (!enableControl(instance, hwnd, instance->refreshButton, TRUE)) return;
    UI_repaintAtOnce(hwnd);
}

static void onTimer(PluginInstance* instance, WPARAM timer) {
    if (timer == TIMER_REPLY_TIMEOUT)
        onReplyTimeout(instance);
    else if (timer == TIMER_AUTOREFRESH)
        sendCommandToSelf(instance, IDC_REFRESH);
}

// A page's script may ask as often as it likes; the server hears at most one query a
// second from the panel.
int UI_refreshFromPage(PluginInstance* instance) {
    HWND hwnd = instance->hwnd;
    HWND button = instance->refreshButton;
    if (hwnd == NULL || instance->modalLoops != NULL || button == NULL || !IsWindowEnabled(button)) return 0;
    if (instance->refreshed && GetTickCount() - instance->refreshTick < PAGE_REFRESH_INTERVAL_MS) return 0;
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDC_REFRESH, BN_CLICKED), (LPARAM)button);
    return stillHolds(instance, hwnd) && (instance->sock != INVALID_SOCKET || queryAwaitsAddress(instance));
}

// ---- the query's notifications, straight from the plug-in's own message window

// An instance whose window is not a panel's is read by a host without the window side:
// that window gets the notification as a message.
static void onReplyNotified(PluginInstance* instance, WPARAM socket, LPARAM event) {
    if (instanceFromWindow(instance->hwnd) != instance) {
        sendReplyMessage(instance, socket, event);
        return;
    }
    enterInstance(instance);
    onServerReply(instance, socket);
    leaveInstance(instance);
}

static void onServerNameAnswered(PluginInstance* instance, WPARAM task, LPARAM result) {
    if (instanceFromWindow(instance->hwnd) != instance) {
        sendServerNameMessage(instance, task, result);
        return;
    }
    enterInstance(instance);
    onServerName(instance, task, result);
    leaveInstance(instance);
}

static const QueryListener WINDOW_SIDE = {onReplyNotified, onServerNameAnswered};

void UI_listenToQueries(int listen) { listenToQueries(listen ? &WINDOW_SIDE : NULL); }

// ---- menu commands

void UI_followAutoRefresh(PluginInstance* instance) {
    if (instance->hwnd != NULL && UI_isMenuItemChecked(instance->popupMenu, POPUP_AUTOREFRESH))
        SetTimer(instance->hwnd, TIMER_AUTOREFRESH, autoRefreshMilliseconds(pluginSettings.autoRefreshSeconds), NULL);
}

static void onAutoRefreshToggle(PluginInstance* instance) {
    int on = !UI_isMenuItemChecked(instance->popupMenu, POPUP_AUTOREFRESH);
    UI_setMenuItemChecked(instance->popupMenu, POPUP_AUTOREFRESH, on);
    if (on)
        UI_followAutoRefresh(instance);
    else
        KillTimer(instance->hwnd, TIMER_AUTOREFRESH);
}

// Toggling twice keeps the switch as it was and restarts a running timer with the period
// the dialog may have changed; an instance destroyed while the dialog ran is left alone.
static void onOptions(PluginInstance* instance) {
    HWND hwnd = instance->hwnd;
    if (!UI_runDialog(instance, IDD_OPTIONS, OptionsDlgProc) || !stillHolds(instance, hwnd)) return;
    sendCommandToSelf(instance, IDM_AUTOREFRESH);
    if (stillHolds(instance, hwnd)) sendCommandToSelf(instance, IDM_AUTOREFRESH);
}

static void onOspModeToggle(PluginInstance* instance) {
    toggleMenuCheck(instance->popupMenu, POPUP_OSPMODE);
    sendCommandToSelf(instance, IDC_REFRESH);
}

static void onAbout(PluginInstance* instance) { UI_runDialog(instance, IDD_ABOUT, AboutDlgProc); }

// Menu items act whatever the notification code; the buttons only on a click (code 0).
static void onCommand(PluginInstance* instance, WPARAM wParam) {
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    switch (id) {
    case IDM_OPTIONS: onOptions(instance); return;
    case IDM_AUTOREFRESH: onAutoRefreshToggle(instance); return;
    case IDM_QUITBROWSER: toggleMenuCheck(instance->popupMenu, POPUP_QUITBROWSER); return;
    case IDM_OSPMODE: onOspModeToggle(instance); return;
    default: break;
    }
    if (code != 0) return;
    switch (id) {
    case IDC_REFRESH: onRefresh(instance); return;
    case IDC_ABOUT: onAbout(instance); return;
    case IDC_JOIN: UI_joinGame(instance); return;
    default: return;
    }
}

// ---- painting and the context menu

// The flag goes up before the refresh: the refresh repaints at once, and that nested
// paint must only paint. The buttons and lists are made on every window the instance is
// given, at the window's DPI; the menu, which holds the switches, is kept. Making a
// control tells the window, and the browser may end the instance or take the window away
// right then.
static void onPaint(PluginInstance* instance) {
    HWND hwnd = instance->hwnd;
    if (!instance->uiCreated) {
        instance->uiCreated = 1;
        UI_followWindowDpi(instance);
        UI_createButtons(instance, hwnd);
        if (!stillHolds(instance, hwnd)) return;
        if (instance->menu == NULL) UI_loadPopupMenu(instance);
        UI_createLists(instance);
        if (!stillHolds(instance, hwnd)) return;
        sendCommandToSelf(instance, IDC_REFRESH);
        if (!stillHolds(instance, hwnd)) return;
    }
    UI_paintPanel(instance);
}

// Screen coordinates are signed: a monitor left of or above the primary one is negative.
// A menu asked for from the keyboard comes with -1, -1.
static void onContextMenu(PluginInstance* instance, LPARAM position) {
    if (instance->popupMenu == NULL) return;
    int x = (short)LOWORD(position);
    int y = (short)HIWORD(position);
    if (x == -1 && y == -1)
        UI_openMenuAtFocus(instance);
    else
        UI_trackPopupMenu(instance, x, y);
}

// Messages the instance does not handle go on along the window's chain, to the procedure
// kept with the window, which the instance holds for as long as it holds the window.
static LRESULT forward(const PluginInstance* instance, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = instance->prevWndProc;
    if (previous == NULL) return DefWindowProcA(hwnd, message, wParam, lParam);
    return CallWindowProcA(previous, hwnd, message, wParam, lParam);
}

// Ours stayed in the chain of a window no instance holds (a browser subclassed it after
// us): it forwards everything, and leaves the chain once it is on top again.
static LRESULT forwardFromIdleWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = previousProcedureOf(hwnd);
    releaseIdleWindow(hwnd, message == WM_NCDESTROY);
    if (previous == NULL) return DefWindowProcA(hwnd, message, wParam, lParam);
    return CallWindowProcA(previous, hwnd, message, wParam, lParam);
}

// The browser destroys the window before the instance: the window's own procedure has
// the last word, then the instance forgets the window and the controls that died with it,
// unless the browser ended the instance from that last word.
static LRESULT onWindowDestroyed(PluginInstance* instance, HWND hwnd, WPARAM wParam, LPARAM lParam) {
    LRESULT result = forward(instance, hwnd, WM_NCDESTROY, wParam, lParam);
    if (stillHolds(instance, hwnd)) UI_forgetDestroyedWindow(instance);
    return result;
}

// The browser hears of the focus first; the panel then hands it on to a control.
static LRESULT onFocus(PluginInstance* instance, HWND hwnd, WPARAM wParam, LPARAM lParam) {
    LRESULT result = forward(instance, hwnd, WM_SETFOCUS, wParam, lParam);
    if (stillHolds(instance, hwnd)) UI_passFocusToControl(instance);
    return result;
}

// A click anywhere on the panel gives it the keyboard focus; the browser then sees the click.
static LRESULT onMouseDown(PluginInstance* instance, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UI_takeFocusOnClick(instance);
    if (!stillHolds(instance, hwnd)) return 0;
    return forward(instance, hwnd, message, wParam, lParam);
}

static LRESULT dispatch(PluginInstance* instance, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCHITTEST: return HTCLIENT;
    case WM_PAINT: onPaint(instance); return 0;
    case WM_NOTIFY: return UI_handleNotify(instance, (const NMHDR*)lParam);
    case WM_CONTEXTMENU: onContextMenu(instance, lParam); return 0;
    case WM_COMMAND: onCommand(instance, wParam); return 0;
    case WM_TIMER: onTimer(instance, wParam); return 0;
    case WM_SERVERREPLY: onServerReply(instance, wParam); return 0;
    case WM_SERVERNAME: onServerName(instance, wParam, lParam); return 0;
    case WM_NCDESTROY: return onWindowDestroyed(instance, hwnd, wParam, lParam);
    case WM_SETFOCUS: return onFocus(instance, hwnd, wParam, lParam);
    case WM_LBUTTONDOWN: case WM_MBUTTONDOWN: case WM_RBUTTONDOWN:
        return onMouseDown(instance, hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: return PANEL_DIALOG_CODE;
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_DEADCHAR: case WM_UNICHAR:
    case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_SYSCHAR: case WM_SYSDEADCHAR:
        return UI_onPanelKey(instance, hwnd, message, wParam, lParam);
    default: return forward(instance, hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK PluginWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PluginInstance* instance = instanceFromWindow(hwnd);
    if (instance == NULL || instance->hwnd != hwnd) return forwardFromIdleWindow(hwnd, message, wParam, lParam);
    enterInstance(instance);
    LRESULT result = dispatch(instance, hwnd, message, wParam, lParam);
    leaveInstance(instance);
    return result;
}
