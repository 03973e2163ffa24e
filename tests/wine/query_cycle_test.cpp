// The plug-in window's query cycle driven through real messages against fake Kingpin
// servers on 127.0.0.1: the states of the cycle, the reply timer, stale socket
// notifications, the commands and the messages passed on.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tests/wine/window_support.h"

using fstest::PluginHost;
using fswin::KingpinPanel;
using fswin::answer;
using fswin::isEnabled;
using fswin::silent;

namespace {

// Status text while a query is outstanding: the first paint and a notification for another socket
// must both leave the panel in this state.
const char WAITING[] = "Waiting for response";
// The status failingSend writes; the tests expect it verbatim, so the plug-in keeps whatever
// status its sendQuery left.
const char SEND_FAILED[] = "Send error (10051)";

// Stands in for the game module's sendQuery: it writes SEND_FAILED into the record and returns 0,
// which the plug-in takes as a failed send, leaving every control disabled and starting no reply
// timer.
int failingSend(PluginInstance* record) {
    strcpy(record->statusText, SEND_FAILED);
    return 0;
}

// The four things each state of the query cycle is told apart by: the status text, whether the
// lists show, and whether Refresh and Join are enabled.
struct Observed {
    std::string status;
    bool listsPresent;
    bool refreshEnabled;
    bool joinEnabled;
};

// listsPresent is true only when both the rules and the players lists are visible; one list shown
// alone counts as absent.
Observed observe(KingpinPanel& panel) {
    PluginInstance* r = panel.record();
    return {r->statusText, IsWindowVisible(r->rulesList) && IsWindowVisible(r->playersList), isEnabled(r->refreshButton),
            isEnabled(r->joinButton)};
}

// Each field is checked on its own and tagged with the state's name, so one failure names both the
// field and the state.
void expectState(KingpinPanel& panel, const Observed& expected, const char* state) {
    Observed seen = observe(panel);
    EXPECT_EQ(expected.status, seen.status) << state;
    EXPECT_EQ(expected.listsPresent, seen.listsPresent) << state;
    EXPECT_EQ(expected.refreshEnabled, seen.refreshEnabled) << state;
    EXPECT_EQ(expected.joinEnabled, seen.joinEnabled) << state;
}

// Pumps for ms and reports whether the status ever read status meanwhile.
bool statusSeenWhilePumping(KingpinPanel& panel, const char* status, int ms) {
    // The predicate always returns false, so pumpUntil runs for the full ms; a status is seen only
    // if it is there at one of the predicate's checks.
    bool seen = false;
    fstest::pumpUntil(
        [&] {
            if (strcmp(panel.record()->statusText, status) == 0) seen = true;
            return false;
        },
        ms);
    return seen;
}

TEST(QueryCycle, FirstPaintMakesTheControlsAndSendsOneQuery) {
    PluginHost host;
    KingpinPanel panel(host, silent());
    PluginInstance* r = panel.record();
    // The controls are made exactly once, at the first paint that the panel's construction causes.
    ASSERT_EQ(1, r->uiCreated);
    // While the first query waits, the lists are hidden and Refresh and Join stay disabled; About,
    // checked next, stays enabled throughout.
    expectState(panel, {WAITING, false, false, false}, "waiting");
    EXPECT_TRUE(isEnabled(r->aboutButton));
    EXPECT_NE(INVALID_SOCKET, r->sock);

    // The three buttons stack at x = 3 with tops 18, 39 and 60, so each starts 21 pixels below the
    // last: 20 pixels of height plus a 1-pixel gap.
    const struct {
        HWND button;
        int id;
        int y;
    } buttons[] = {{r->refreshButton, IDC_REFRESH, 18}, {r->aboutButton, IDC_ABOUT, 39}, {r->joinButton, IDC_JOIN, 60}};
    for (const auto& b : buttons) {
        ASSERT_NE((HWND)NULL, b.button);
        EXPECT_EQ(b.id, GetDlgCtrlID(b.button));
        RECT place = fswin::childRect(b.button);
        EXPECT_EQ(3, place.left);
        EXPECT_EQ(b.y, place.top);
        EXPECT_EQ(55, place.right - place.left);
        EXPECT_EQ(20, place.bottom - place.top);
        // GetObjectA returns the number of bytes it wrote, which equals sizeof(BITMAP) only when
        // the button really holds a bitmap image; that bitmap is 52 by 20, inside the 55 by 20
        // button.
        HBITMAP image = (HBITMAP)SendMessageA(b.button, BM_GETIMAGE, IMAGE_BITMAP, 0);
        BITMAP info;
        ASSERT_EQ((int)sizeof info, GetObjectA(image, sizeof info, &info)) << b.id;
        EXPECT_EQ(52, info.bmWidth);
        EXPECT_EQ(20, info.bmHeight);
    }

    // Later paints only paint.
    for (int i = 0; i < 3; i++) {
        // UpdateWindow sends WM_PAINT at once, so each of the three rounds is a real repaint; the
        // request count staying at 1 shows that only the first paint queries.
        InvalidateRect(panel.window(), NULL, TRUE);
        UpdateWindow(panel.window());
    }
    fstest::pumpFor(300);
    EXPECT_EQ(1, panel.server->requestCount());
}

TEST(QueryCycle, AGoodReplyIsShownAndStopsTheReplyTimer) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()));
    ASSERT_TRUE(panel.waitForShown());
    // Shown state: the status is empty, both lists are visible, and Refresh and Join are enabled.
    expectState(panel, {"", true, true, true}, "shown");
    // The reply closes the socket at once.
    EXPECT_EQ(INVALID_SOCKET, panel.record()->sock);
    // 1600 ms is longer than the 1200-ms reply timer, so a timer still running after the reply
    // would have written "Timed out" by then.
    EXPECT_FALSE(statusSeenWhilePumping(panel, "Timed out", 1600)) << "the reply timer was left running";
    // Kingpin never offers the OSP display: its item goes at the first good reply.
    HMENU popup = panel.record()->popupMenu;
    ASSERT_EQ(3, fswin::menuItemCount(popup));
    EXPECT_EQ((UINT)IDM_OPTIONS, fswin::menuItemId(popup, 0));
    EXPECT_EQ((UINT)IDM_AUTOREFRESH, fswin::menuItemId(popup, 1));
    EXPECT_EQ((UINT)IDM_QUITBROWSER, fswin::menuItemId(popup, 2));
}

TEST(QueryCycle, ASilentServerTimesOutAfterTheReplyTimer) {
    PluginHost host;
    DWORD start = GetTickCount();
    KingpinPanel panel(host, silent());
    // The reply timer starts at the send, after start: nothing times out before start + 900
    // ms, however long making the panel took on a loaded machine.
    DWORD made = GetTickCount() - start;
    // The early window is checked only if making the panel left time before 900 ms; otherwise the
    // check would be meaningless.
    if (made < 900) EXPECT_FALSE(statusSeenWhilePumping(panel, "Timed out", (int)(900 - made)));
    ASSERT_TRUE(panel.waitForStatus("Timed out", 2500));
    DWORD elapsed = GetTickCount() - start;
    // With the 1200-ms reply timer, the time-out must land between 1100 and 2000 ms after start.
    EXPECT_GE(elapsed, 1100u);
    EXPECT_LE(elapsed, 2000u);
    // After a time-out, Refresh is enabled again but Join is not, and the lists stay hidden.
    expectState(panel, {"Timed out", false, true, false}, "timed out");
    EXPECT_EQ(INVALID_SOCKET, panel.record()->sock);
    // No good reply yet: the OSP item stays, grayed and checked.
    HMENU popup = panel.record()->popupMenu;
    ASSERT_EQ(4, fswin::menuItemCount(popup));
    // The mask keeps only the grayed and checked bits, so other state bits of the item cannot fail
    // the comparison.
    EXPECT_EQ((UINT)(MFS_GRAYED | MFS_CHECKED), fswin::menuItemState(popup, 3) & (MFS_GRAYED | MFS_CHECKED));
}

// The reply arrives but the module cannot read it: the cycle ends with "Invalid packet", the
// socket closed and no time-out later.
TEST(QueryCycle, AReplyTheModuleCannotReadFails) {
    PluginHost host;
    KingpinPanel panel(host, answer("\xff\xff\xff\xffnot a status reply"));
    ASSERT_TRUE(panel.waitForStatus("Invalid packet"));
    expectState(panel, {"Invalid packet", false, true, false}, "reply failed");
    EXPECT_EQ(INVALID_SOCKET, panel.record()->sock);
    EXPECT_FALSE(statusSeenWhilePumping(panel, "Timed out", 1500));
}

TEST(QueryCycle, AFailedSendStartsNoReplyTimer) {
    PluginHost host;
    GameModule game;
    KingpinPanel panel(host, silent(), 0, 500, 200, false);
    // The record's game module is switched to game, whose sendQuery is then replaced by
    // failingSend.
    fstest::useGameCopy(panel.record(), game).sendQuery = failingSend;
    panel.embed->setWindow(panel.window());
    expectState(panel, {SEND_FAILED, false, false, false}, "send failed");
    EXPECT_FALSE(statusSeenWhilePumping(panel, "Timed out", 1600));
    EXPECT_STREQ(SEND_FAILED, panel.record()->statusText);
}

TEST(QueryCycle, AFailedSendLeavesTheRunningReplyTimerAlone) {
    PluginHost host;
    GameModule game;
    DWORD start = GetTickCount();
    KingpinPanel panel(host, silent());
    // 600 ms into the first query's 1200-ms timer.
    fstest::pumpFor(600);
    fstest::useGameCopy(panel.record(), game).sendQuery = failingSend;
    panel.command(IDC_REFRESH);
    expectState(panel, {SEND_FAILED, false, false, false}, "send failed");
    ASSERT_TRUE(panel.waitForStatus("Timed out", 2500));
    // The first timer fires at about 1200 ms; if the failed refresh at about 600 ms had set the
    // timer again, it would fire at about 1800 ms. The 1650 bound tells the two apart.
    EXPECT_LT(GetTickCount() - start, 1650u) << "the timer of the first query was set again";
    expectState(panel, {"Timed out", false, true, false}, "timed out");
}

// The first reply reaches a socket the refresh has closed. The fake server answers one
// request at a time, so the second reply comes at 1400 ms: after the first query's
// timer would have fired (1200 ms), within the full wait the refresh started (1800 ms).
TEST(QueryCycle, ARefreshWhileAReplyIsOnItsWayStartsAFullWait) {
    PluginHost host;
    // The server delays each answer by 700 ms and answers one request at a time, so the first
    // reply comes at 700 ms and the second at 1400 ms.
    KingpinPanel panel(host, answer(fswin::goodReply()), 700);
    fstest::pumpFor(600);
    // The refresh at 600 ms closes the first socket before its reply comes at 700 ms.
    panel.command(IDC_REFRESH);
    bool timedOut = false;
    ASSERT_TRUE(fstest::pumpUntil(
        [&] {
            if (strcmp(panel.record()->statusText, "Timed out") == 0) timedOut = true;
            return IsWindowVisible(panel.record()->playersList);
        },
        2500));
    EXPECT_FALSE(timedOut);
    expectState(panel, {"", true, true, true}, "shown");
    EXPECT_EQ(2, panel.server->requestCount());
    // Three rows come from a single reply; the reply that landed on the closed socket added none.
    EXPECT_EQ(3u, fstest::listRows(panel.record()->playersList).size()) << "rows of one reply only";
}

TEST(QueryCycle, AReplyAfterTheTimeoutChangesNothing) {
    PluginHost host;
    // The answer comes 1600 ms after the request, past the 1200-ms reply timer.
    KingpinPanel panel(host, answer(fswin::goodReply()), 1600);
    ASSERT_TRUE(panel.waitForStatus("Timed out", 2500));
    // Pumping 900 ms more covers the late reply's arrival, and the panel stays timed out.
    fstest::pumpFor(900);
    expectState(panel, {"Timed out", false, true, false}, "timed out");
}

TEST(StaleNotification, OneForAClosedSocketIsIgnored) {
    PluginHost host;
    KingpinPanel panel(host, silent());
    SOCKET first = panel.record()->sock;
    ASSERT_TRUE(panel.waitForStatus("Timed out", 2500));
    // As if the datagram had come in just before the timeout closed the socket.
    PostMessageA(panel.window(), WM_SERVERREPLY, (WPARAM)first, FD_READ);
    fstest::pumpFor(200);
    expectState(panel, {"Timed out", false, true, false}, "timed out");
}

TEST(StaleNotification, OneForAnotherSocketLeavesTheWaitAlone) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()), 400);
    // A handle value different from the open socket; the notification must not end or disturb the
    // wait.
    PostMessageA(panel.window(), WM_SERVERREPLY, (WPARAM)(panel.record()->sock + 4), FD_READ);
    fstest::pumpFor(150);
    expectState(panel, {WAITING, false, false, false}, "waiting");
    // The real reply, delayed by 400 ms, still gets shown afterwards.
    ASSERT_TRUE(panel.waitForShown());
}

// The notification of the first query is already queued when a refresh closes its socket.
// The new socket may get the same handle value; its reply is still on its way.
TEST(StaleNotification, OneQueuedBeforeARefreshDoesNotEndTheNewQuery) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()), 300);
    SOCKET first = panel.record()->sock;
    // Sleep pumps no messages, so the reply's notification stays queued.
    Sleep(700);  // the first reply arrives and its notification is posted, not yet read
    MSG queued;
    // PM_NOREMOVE confirms the notification is queued without taking it, so the refresh runs with
    // it still pending.
    ASSERT_TRUE(PeekMessageA(&queued, NULL, WM_SERVERREPLY, WM_SERVERREPLY, PM_NOREMOVE));
    panel.command(IDC_REFRESH);
    // Whether the handle value is reused varies from run to run; either way the test must pass, so
    // this only prints a note.
    if (panel.record()->sock != first) printf("note: the new socket did not reuse the handle value\n");
    bool failed = false;
    ASSERT_TRUE(fstest::pumpUntil(
        [&] {
            // Any status starting with "Receive error" (13 characters) counts as the stale
            // notification ending the new query.
            if (strncmp(panel.record()->statusText, "Receive error", 13) == 0) failed = true;
            return IsWindowVisible(panel.record()->playersList);
        },
        2500))
        << panel.record()->statusText;
    EXPECT_FALSE(failed);
    expectState(panel, {"", true, true, true}, "shown");
}

TEST(Commands, ButtonsActOnlyOnAClick) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()));
    ASSERT_TRUE(panel.waitForShown());
    // A double click and an arbitrary notification code are both ignored; only BN_CLICKED
    // refreshes.
    panel.command(IDC_REFRESH, BN_DOUBLECLICKED);
    panel.command(IDC_REFRESH, 0x77);
    fstest::pumpFor(200);
    EXPECT_EQ(1, panel.server->requestCount());
    expectState(panel, {"", true, true, true}, "shown");
    panel.command(IDC_REFRESH, BN_CLICKED);
    EXPECT_TRUE(fstest::pumpUntil([&] { return panel.server->requestCount() == 2; }, 1000));
}

TEST(Commands, MenuCommandsActWhateverTheCode) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()));
    ASSERT_TRUE(panel.waitForShown());
    HMENU popup = panel.record()->popupMenu;
    // For menu commands the notification code in the high word does not matter: 1, 0 and 0x55 all
    // toggle the item.
    panel.command(IDM_QUITBROWSER, 1);
    EXPECT_EQ((UINT)MFS_CHECKED, fswin::menuItemState(popup, 2) & MFS_CHECKED);
    panel.command(IDM_QUITBROWSER, 0);
    EXPECT_EQ(0u, fswin::menuItemState(popup, 2) & MFS_CHECKED);
    panel.command(IDM_AUTOREFRESH, 0x55);
    EXPECT_EQ((UINT)MFS_CHECKED, fswin::menuItemState(popup, 1) & MFS_CHECKED);
    panel.command(IDM_AUTOREFRESH, 1);
    EXPECT_EQ(0u, fswin::menuItemState(popup, 1) & MFS_CHECKED);
}

// The OSP item is deleted after the first good reply: the toggle then changes no item
// but still refreshes, and later replies find nothing at position 3.
TEST(PopupMenu, OperationsAfterTheOspItemIsGone) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()));
    ASSERT_TRUE(panel.waitForShown());
    HMENU popup = panel.record()->popupMenu;
    ASSERT_EQ(3, fswin::menuItemCount(popup));
    UINT before[3];
    for (int i = 0; i < 3; i++) before[i] = fswin::menuItemState(popup, i);
    // The OSP toggle still sends a query (request 2) but leaves all three remaining items exactly
    // as they were.
    panel.command(IDM_OSPMODE);
    ASSERT_TRUE(panel.waitForShown());
    EXPECT_EQ(2, panel.server->requestCount());
    ASSERT_EQ(3, fswin::menuItemCount(popup));
    for (int i = 0; i < 3; i++) EXPECT_EQ(before[i], fswin::menuItemState(popup, i)) << i;
    // The value read back for an empty position 3: the later reply found no item there and changed
    // nothing.
    EXPECT_EQ(0xFFFFFFFFu, fswin::menuItemState(popup, 3));
    // The switches at positions 1 and 2 still work by position.
    panel.command(IDM_QUITBROWSER);
    EXPECT_EQ((UINT)MFS_CHECKED, fswin::menuItemState(popup, 2) & MFS_CHECKED);
    // Toggling Quit Browser at position 2 does not touch Auto Refresh at position 1.
    EXPECT_EQ(0u, fswin::menuItemState(popup, 1) & MFS_CHECKED);
}

TEST(PopupMenu, TheOspItemStaysGrayedWhileNoReplySucceeds) {
    PluginHost host;
    KingpinPanel panel(host, silent());
    HMENU popup = panel.record()->popupMenu;
    ASSERT_EQ(4, fswin::menuItemCount(popup));
    EXPECT_EQ((UINT)IDM_OSPMODE, fswin::menuItemId(popup, 3));
    // Each toggle flips the check mark while the item stays grayed; the first one also sends a new
    // query.
    panel.command(IDM_OSPMODE);
    EXPECT_TRUE(fstest::pumpUntil([&] { return panel.server->requestCount() == 2; }, 1000)) << "the toggle refreshes";
    EXPECT_EQ((UINT)MFS_GRAYED, fswin::menuItemState(popup, 3) & (MFS_GRAYED | MFS_CHECKED));
    panel.command(IDM_OSPMODE);
    EXPECT_EQ((UINT)(MFS_GRAYED | MFS_CHECKED), fswin::menuItemState(popup, 3) & (MFS_GRAYED | MFS_CHECKED));
    ASSERT_TRUE(panel.waitForStatus("Timed out", 2500));
    // Even after the time-out, the OSP item is not deleted while no reply has succeeded.
    EXPECT_EQ(4, fswin::menuItemCount(popup));
}

// ---- auto refresh

class AutoRefreshSetting {
public:
    // Sets the "Auto Refresh" period, in seconds, in the current user's registry for the plug-in
    // to read, and remembers the value that was there before.
    explicit AutoRefreshSetting(DWORD seconds) {
        RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Orvane\\srvwatch", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key_,
                        NULL);
        DWORD length = sizeof previous_;
        // had_ tells restore whether to write back the old value or to delete a value that did not
        // exist before.
        had_ = RegQueryValueExA(key_, "Auto Refresh", NULL, NULL, (BYTE*)&previous_, &length) == ERROR_SUCCESS;
        RegSetValueExA(key_, "Auto Refresh", 0, REG_DWORD, (const BYTE*)&seconds, sizeof seconds);
    }
    // Runs after the host has stopped the plug-in, which writes the settings back.
    void restore() {
        // Called after the block that holds the host ends; restoring any earlier would be
        // overwritten when the plug-in writes its settings back.
        if (had_)
            RegSetValueExA(key_, "Auto Refresh", 0, REG_DWORD, (const BYTE*)&previous_, sizeof previous_);
        else
            RegDeleteValueA(key_, "Auto Refresh");
        RegCloseKey(key_);
    }

private:
    // The key opened by the constructor and closed by restore.
    HKEY key_;
    DWORD previous_;
    bool had_;
};

// Closes whatever dialog this thread shows, from a timer that the dialog's own loop runs.
BOOL CALLBACK cancelDialog(HWND window, LPARAM closed) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    // "#32770" is the dialog window class. Only a visible dialog gets IDCANCEL.
    if (strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        *(bool*)closed = true;
    }
    // Returning TRUE goes on with the enumeration, so every window of the thread is checked.
    return TRUE;
}

// The timer callback has no context parameter, so its result lives in this global and reaches
// cancelDialog through the LPARAM.
bool dialogClosed = false;
void CALLBACK closeDialogs(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), cancelDialog, (LPARAM)&dialogClosed);
}

// The options command with its dialog cancelled as soon as it shows.
void optionsCancelled(KingpinPanel& panel) {
    dialogClosed = false;
    // A thread timer with no window: the options dialog's modal loop dispatches it every 50 ms
    // while panel.command is still inside the dialog.
    UINT_PTR closer = SetTimer(NULL, 0, 50, closeDialogs);
    panel.command(IDM_OPTIONS);
    // The dialog is modal, so command returns only after the dialog closes; the timer is stopped
    // only then.
    KillTimer(NULL, closer);
    EXPECT_TRUE(dialogClosed) << "no options dialog was shown";
}

int requestsAfter(KingpinPanel& panel, int ms) {
    fstest::pumpFor(ms);
    return panel.server->requestCount();
}

TEST(AutoRefresh, TheSwitchStartsAndStopsThePeriodicRefresh) {
    AutoRefreshSetting setting(1);
    {
        PluginHost host;
        KingpinPanel panel(host, answer(fswin::goodReply()));
        ASSERT_TRUE(panel.waitForShown());
        panel.command(IDM_AUTOREFRESH);
        // Switching auto refresh on does not query at once; the first refresh comes one 1-second
        // period later.
        EXPECT_EQ(1, panel.server->requestCount()) << "no refresh at the moment of switching on";
        EXPECT_EQ(1, requestsAfter(panel, 800));
        // 800 plus up to 800 ms: the second request is due at about 1000 ms.
        EXPECT_TRUE(fstest::pumpUntil([&] { return panel.server->requestCount() == 2; }, 800));
        EXPECT_TRUE(fstest::pumpUntil([&] { return panel.server->requestCount() == 3; }, 1300)) << "keeps running";
        panel.command(IDM_AUTOREFRESH);
        int stopped = panel.server->requestCount();
        // After switching off, no request comes in 1500 ms, more than one period.
        EXPECT_EQ(stopped, requestsAfter(panel, 1500));
    }
    setting.restore();
}

TEST(AutoRefresh, TheOptionsCommandKeepsTheSwitchAndRestartsThePeriod) {
    AutoRefreshSetting setting(1);
    {
        PluginHost host;
        KingpinPanel panel(host, answer(fswin::goodReply()));
        ASSERT_TRUE(panel.waitForShown());
        HMENU popup = panel.record()->popupMenu;

        optionsCancelled(panel);  // switched off: stays off
        EXPECT_EQ(0u, fswin::menuItemState(popup, 1) & MFS_CHECKED);
        // With the switch off, cancelling the options dialog starts no periodic refresh: still one
        // request after 1400 ms.
        EXPECT_EQ(1, requestsAfter(panel, 1400));

        panel.command(IDM_AUTOREFRESH);
        // 700 ms into the 1-second period, so an unchanged period would refresh 300 ms after the
        // dialog closes.
        fstest::pumpFor(700);
        optionsCancelled(panel);
        EXPECT_EQ((UINT)MFS_CHECKED, fswin::menuItemState(popup, 1) & MFS_CHECKED);
        int atClose = panel.server->requestCount();
        EXPECT_EQ(atClose, requestsAfter(panel, 800)) << "the period starts anew when the dialog closes";
        // The restarted period fires about 1000 ms after the close, between the 800-ms check and
        // 1600 ms.
        EXPECT_TRUE(fstest::pumpUntil([&] { return panel.server->requestCount() == atClose + 1; }, 800));
    }
    setting.restore();
}

// 4294968 seconds in milliseconds overflow 32 bits and would wrap round to 704 ms.
TEST(AutoRefresh, AnOverLongPeriodDoesNotWrapRoundToAShortOne) {
    // 4294968 × 1000 = 4294968000, and 4294968000 − 4294967296 = 704.
    AutoRefreshSetting setting(4294968);
    {
        PluginHost host;
        KingpinPanel panel(host, answer(fswin::goodReply()));
        ASSERT_TRUE(panel.waitForShown());
        panel.command(IDM_AUTOREFRESH);
        // A wrapped 704-ms period would have sent a second request within 1500 ms.
        EXPECT_EQ(1, requestsAfter(panel, 1500));
        // Switches off again before the host stops, so no timer runs on.
        panel.command(IDM_AUTOREFRESH);
    }
    setting.restore();
}

// ---- the window procedure's own answers

struct Forwarded {
    // The last message that reached recordingProc, with count totaling every message forwarded.
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int count;
} forwarded;

// A distinctive result: seeing it come back proves the plug-in passed the message on and returned
// the previous procedure's result.
const LRESULT PREVIOUS_RESULT = 0x5A5A;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_TIMER and WM_COMMAND are recorded too, so that any of them forwarded would raise the
    // count.
    if (message == WM_SIZE || message == WM_USER + 7 || message == WM_TIMER || message == WM_COMMAND) {
        forwarded = {window, message, wParam, lParam, forwarded.count + 1};
        return PREVIOUS_RESULT;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(WindowProcedure, PassesOnWhatItDoesNotHandleAndAnswersHitTests) {
    PluginHost host;
    KingpinPanel panel(host, silent(), 0, 500, 200, false);
    HWND window = panel.window();
    // Installed before setWindow attaches the plug-in, so the plug-in's procedure finds
    // recordingProc as the one to pass messages on to.
    SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)recordingProc);
    panel.embed->setWindow(window);
    // Messages sent while attaching are not counted.
    forwarded = Forwarded();

    // The lParam packs a width of 500 (0x01F4) and a height of 200 (0x00C8), the panel's size; it
    // must arrive unchanged.
    EXPECT_EQ(PREVIOUS_RESULT, SendMessageA(window, WM_SIZE, 0x1234, 0x00C801F4));
    EXPECT_EQ(1, forwarded.count);
    EXPECT_EQ(window, forwarded.window);
    EXPECT_EQ((UINT)WM_SIZE, forwarded.message);
    EXPECT_EQ((WPARAM)0x1234, forwarded.wParam);
    EXPECT_EQ((LPARAM)0x00C801F4, forwarded.lParam);
    EXPECT_EQ(PREVIOUS_RESULT, SendMessageA(window, WM_USER + 7, 1, 2));
    EXPECT_EQ(2, forwarded.count);

    // Handled messages stop here, whatever their content.
    EXPECT_EQ(0, SendMessageA(window, WM_TIMER, 99, 0));
    EXPECT_EQ(0, SendMessageA(window, WM_COMMAND, MAKEWPARAM(4242, 0), 0));
    EXPECT_EQ(2, forwarded.count);

    // Points at the corner, in the middle, with a high word that reads as negative, and far
    // outside the window all get HTCLIENT.
    const LPARAM points[] = {MAKELPARAM(0, 0), MAKELPARAM(250, 100), MAKELPARAM(0xFFF0, 0xFFF0), MAKELPARAM(3000, 5)};
    for (LPARAM point : points) EXPECT_EQ(HTCLIENT, SendMessageA(window, WM_NCHITTEST, 0, point));
    panel.embed->destroy();
}

RECT menuRect;
void CALLBACK closeMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    // "#32768" is the class of a popup menu window. The timer keeps firing until the menu is
    // visible, then takes its rectangle, stops itself and ends the menu.
    HWND menu = FindWindowA("#32768", NULL);
    if (menu == NULL || !IsWindowVisible(menu)) return;
    GetWindowRect(menu, &menuRect);
    KillTimer(NULL, timer);
    EndMenu();
}

TEST(WindowProcedure, TheContextMenuOpensAtTheSignedPoint) {
    PluginHost host;
    KingpinPanel panel(host, silent());
    const struct {
        // Coordinates are short, so -5 can be given as a signed screen x.
        short x, y;
        bool nearLeft;
    } cases[] = {{120, 90, true}, {-5, 90, true}};
    for (const auto& c : cases) {
        memset(&menuRect, 0, sizeof menuRect);
        SetTimer(NULL, 0, 100, closeMenu);
        SendMessageA(panel.window(), WM_CONTEXTMENU, (WPARAM)panel.window(),
                     MAKELPARAM((unsigned short)c.x, (unsigned short)c.y));
        EXPECT_NE(0, menuRect.right - menuRect.left) << "no menu was shown";
        // A menu at -5 may be moved onto the screen, so only non-negative x is checked exactly;
        // the bound below still catches a 65531 reading.
        if (c.x >= 0) EXPECT_EQ(c.x, menuRect.left);
        EXPECT_LT(menuRect.left, 200) << "a negative x was read as a large positive one";
        EXPECT_EQ(c.y, menuRect.top);
    }
}

}  // namespace
