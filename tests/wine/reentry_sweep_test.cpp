// The browser may re-enter the plug-in from any message the panel passes on to it: end the
// instance (NPP_Destroy), take its window away (NPP_SetWindow(NULL)) or give it another
// window. Its procedure may be below the panel's (the window's own) or above it (a browser
// that subclasses the plug-in's window after NPP_SetWindow sees even the panel's own
// messages first).
//
// The sweep: for each phase of the panel's life, the messages that reach the browser's
// procedure are recorded once; then the phase runs again for every one of them at its 1st,
// 2nd and 3rd occurrence, with the browser ending, detaching or moving the instance right
// there. Each trial must end without a use of freed memory or any access violation, with no
// thread timer, no timer on a window the instance does not hold, no repaint of the whole
// desktop, no error box, no datagram sent for an instance that is gone or detached, no
// control left on a window the instance no longer holds, the windows, GDI objects and
// allocations back where they were, and a panel given a window again showing its server.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wine/dialog_driver.h"
#include "tests/wine/support/process_counts.h"
#include "tests/wine/window_support.h"

using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;

namespace {

enum Act { DESTROY, DETACH, MOVE, ACT_COUNT };
const char* const ACT_NAMES[ACT_COUNT] = {"destroy", "detach", "move"};

enum Order { BELOW, ABOVE };
const char* const ORDER_NAMES[] = {"below", "above"};

// A message as the sweep tells occurrences apart: a list's notification by its list and
// code, a command by its id and code, a parent notification by its event.
struct Passed {
    UINT message;
    UINT_PTR from;
    int code;
    bool operator==(const Passed& other) const {
        return message == other.message && from == other.from && code == other.code;
    }
};

Passed passedOf(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam != 0) {
        const NMHDR* header = (const NMHDR*)lParam;
        return {message, header->idFrom, (int)header->code};
    }
    if (message == WM_COMMAND) return {message, LOWORD(wParam), HIWORD(wParam)};
    if (message == WM_PARENTNOTIFY) return {message, 0, LOWORD(wParam)};
    return {message, 0, 0};
}

std::string describe(const Passed& passed) {
    struct Name {
        UINT message;
        const char* name;
    };
    static const Name names[] = {
        {WM_PAINT, "WM_PAINT"},           {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_NCPAINT, "WM_NCPAINT"},       {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
        {WM_NOTIFYFORMAT, "WM_NOTIFYFORMAT"}, {WM_NOTIFY, "WM_NOTIFY"},
        {WM_COMMAND, "WM_COMMAND"},       {WM_CTLCOLORBTN, "WM_CTLCOLORBTN"},
        {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"}, {WM_CTLCOLORDLG, "WM_CTLCOLORDLG"},
        {WM_TIMER, "WM_TIMER"},           {WM_ENTERIDLE, "WM_ENTERIDLE"},
        {WM_INITMENU, "WM_INITMENU"},     {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
        {WM_MENUSELECT, "WM_MENUSELECT"}, {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"},
        {WM_EXITMENULOOP, "WM_EXITMENULOOP"}, {WM_UNINITMENUPOPUP, "WM_UNINITMENUPOPUP"},
        {WM_CONTEXTMENU, "WM_CONTEXTMENU"}, {WM_SETCURSOR, "WM_SETCURSOR"},
        {WM_NCHITTEST, "WM_NCHITTEST"},   {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"}, {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_CANCELMODE, "WM_CANCELMODE"},
        {WM_ENABLE, "WM_ENABLE"},         {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},     {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_DRAWITEM, "WM_DRAWITEM"},     {WM_MEASUREITEM, "WM_MEASUREITEM"},
        {WM_SERVERREPLY, "WM_SERVERREPLY"}, {WM_SERVERNAME, "WM_SERVERNAME"},
        {WM_GETDLGCODE, "WM_GETDLGCODE"}, {WM_UPDATEUISTATE, "WM_UPDATEUISTATE"},
        {WM_CHANGEUISTATE, "WM_CHANGEUISTATE"}, {WM_QUERYUISTATE, "WM_QUERYUISTATE"},
        {WM_GETFONT, "WM_GETFONT"},       {WM_SETREDRAW, "WM_SETREDRAW"},
    };
    std::ostringstream text;
    const char* name = NULL;
    for (const Name& n : names)
        if (n.message == passed.message) name = n.name;
    if (name != NULL)
        text << name;
    else
        text << "message 0x" << std::hex << passed.message << std::dec;
    if (passed.message == WM_NOTIFY) text << "(from " << passed.from << ", code " << passed.code << ")";
    if (passed.message == WM_COMMAND) text << "(id " << passed.from << ", code " << passed.code << ")";
    if (passed.message == WM_PARENTNOTIFY) text << "(event 0x" << std::hex << passed.code << std::dec << ")";
    return text.str();
}

// ---- what the plug-in calls, counted through its imports

struct Calls {
    int threadTimers;     // SetTimer without a window
    int foreignTimers;    // SetTimer on a window that holds no instance
    int desktopRepaints;  // InvalidateRect of no window: the whole screen
    int errorBoxes;
    int sends;            // datagrams sent
};
Calls calls;
LONG accessViolations = 0;

typedef UINT_PTR(WINAPI* SetTimerFunction)(HWND, UINT_PTR, UINT, TIMERPROC);
typedef BOOL(WINAPI* InvalidateRectFunction)(HWND, const RECT*, BOOL);
typedef int(WINAPI* SendFunction)(SOCKET, const char*, int, int);
typedef int(WINAPI* SendToFunction)(SOCKET, const char*, int, int, const sockaddr*, int);
SetTimerFunction realSetTimer = NULL;
InvalidateRectFunction realInvalidateRect = NULL;
SendFunction realSend = NULL;
SendToFunction realSendTo = NULL;

UINT_PTR WINAPI countingSetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC procedure) {
    if (window == NULL)
        calls.threadTimers++;
    else if (GetPropA(window, INSTANCE_PROPERTY) == NULL)
        calls.foreignTimers++;
    return realSetTimer(window, id, period, procedure);
}

BOOL WINAPI countingInvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (window == NULL) {
        calls.desktopRepaints++;
        return FALSE;
    }
    return realInvalidateRect(window, rect, erase);
}

int WINAPI countingMessageBoxA(HWND, LPCSTR, LPCSTR, UINT) {
    calls.errorBoxes++;
    return IDOK;
}

int WINAPI countingMessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) {
    calls.errorBoxes++;
    return IDOK;
}

int WINAPI countingSend(SOCKET sock, const char* bytes, int length, int flags) {
    calls.sends++;
    return realSend(sock, bytes, length, flags);
}

int WINAPI countingSendTo(SOCKET sock, const char* bytes, int length, int flags, const sockaddr* to, int toLength) {
    calls.sends++;
    return realSendTo(sock, bytes, length, flags, to, toLength);
}

LONG CALLBACK countAccessViolation(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        InterlockedIncrement(&accessViolations);
        fprintf(stderr, "access violation at %p\n", exception->ExceptionRecord->ExceptionAddress);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

template <typename Function>
void patch(HMODULE module, const char* dll, const char* name, void* replacement, Function* real) {
    void* previous = fstest::patchImport(module, dll, name, replacement);
    if (previous != NULL && previous != replacement) *real = (Function)previous;
}

void countPluginCalls(HMODULE module) {
    patch(module, "user32.dll", "SetTimer", (void*)countingSetTimer, &realSetTimer);
    patch(module, "user32.dll", "InvalidateRect", (void*)countingInvalidateRect, &realInvalidateRect);
    void* unused = NULL;
    patch(module, "user32.dll", "MessageBoxA", (void*)countingMessageBoxA, &unused);
    patch(module, "user32.dll", "MessageBoxW", (void*)countingMessageBoxW, &unused);
    patch(module, "ws2_32.dll", "send", (void*)countingSend, &realSend);
    patch(module, "ws2_32.dll", "sendto", (void*)countingSendTo, &realSendTo);
    static PVOID handler = AddVectoredExceptionHandler(1, countAccessViolation);
    (void)handler;
}

// ---- one trial

struct Trial {
    Order order;
    Act act;
    Passed armed;
    int occurrence;  // the act comes at this occurrence of armed; 0 only records
    Embed* embed;
    HWND window;
    HWND other;  // the window a move gives the instance
    bool running;  // the phase runs: messages count
    int seen;
    bool acted;
    int sendsAtAct;
    std::vector<Passed> passed;
};
Trial* trial = NULL;

const char NEXT_PROCEDURE[] = "sweep.next";

void performAct(Trial& t) {
    t.acted = true;
    switch (t.act) {
    case DESTROY: t.embed->destroy(); break;
    case DETACH: t.embed->setWindow(NULL); break;
    case MOVE: t.embed->setWindow(t.other); break;
    default: break;
    }
    t.sendsAtAct = calls.sends;
}

// The browser's procedure: below the panel's it is the window's own, above it a subclass.
LRESULT CALLBACK browserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC next = (WNDPROC)GetPropA(window, NEXT_PROCEDURE);
    Trial* t = trial;
    if (t != NULL && t->running && window == t->window) {
        Passed passed = passedOf(message, wParam, lParam);
        t->passed.push_back(passed);
        if (!t->acted && t->occurrence > 0 && passed == t->armed && ++t->seen == t->occurrence) performAct(*t);
    }
    if (message == WM_NCDESTROY) {
        RemovePropA(window, NEXT_PROCEDURE);
        SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)next);
    }
    return CallWindowProcA(next, window, message, wParam, lParam);
}

void putBrowserProcedureOn(HWND window) {
    WNDPROC next = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)browserProc);
    SetPropA(window, NEXT_PROCEDURE, (HANDLE)next);
}

// Above the panel's, the browser subclasses once the instance has its window.
void subclassNow(Trial& t) {
    if (t.order == ABOVE) putBrowserProcedureOn(t.window);
}

bool shownOn(Embed& embed, HWND window) {
    PluginInstance* record = embed.record();
    return record != NULL && record->hwnd == window && record->statusText[0] == '\0' && record->hostName[0] != '\0' &&
           record->playersList != NULL && (GetWindowLongPtrA(record->playersList, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool waitShownOn(Embed& embed, HWND window, int timeoutMs = 3000) {
    return fstest::pumpUntil([&] { return shownOn(embed, window); }, timeoutMs);
}

// ---- the phases

struct Phase {
    const char* name;
    void (*prepare)(Trial&);  // brings the panel to where the phase starts, browser in place
    void (*run)(Trial&);      // the phase itself
};

void attachAndShow(Trial& t) {
    t.embed->setWindow(t.window);
    waitShownOn(*t.embed, t.window);
    subclassNow(t);
}

// The first paint of a window: the browser above the panel's procedure is met again when
// the instance comes back to a window it was taken off.
void prepareFirstPaint(Trial& t) {
    if (t.order == BELOW) return;
    attachAndShow(t);
    t.embed->setWindow(NULL);
}

void runFirstPaint(Trial& t) { t.embed->setWindow(t.window); }

void runRefresh(Trial& t) { SendMessageA(t.window, WM_COMMAND, IDC_REFRESH, 0); }

void prepareReply(Trial& t) {
    attachAndShow(t);
    SendMessageA(t.window, WM_COMMAND, IDC_REFRESH, 0);
}

void runReply(Trial& t) {
    fstest::pumpUntil([&] { return t.acted || shownOn(*t.embed, t.window); }, 2000);
}

void runDetach(Trial& t) { t.embed->setWindow(NULL); }

void runDialog(Trial& t, int command) {
    fstest::DialogDriver driver({[](HWND dialog) { fstest::pressButton(dialog, IDOK); }});
    SendMessageA(t.window, WM_COMMAND, (WPARAM)command, 0);
}

void runOptions(Trial& t) { runDialog(t, IDM_OPTIONS); }

void runAbout(Trial& t) { runDialog(t, IDC_ABOUT); }

void CALLBACK closeMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(NULL, timer);
    EndMenu();
}

void runPopupMenu(Trial& t) {
    RECT place;
    GetWindowRect(t.window, &place);
    SetTimer(NULL, 0, 60, closeMenu);
    SendMessageA(t.window, WM_CONTEXTMENU, (WPARAM)t.window, MAKELPARAM(place.left + 20, place.top + 20));
}

void prepareAutoRefresh(Trial& t) {
    attachAndShow(t);
    SendMessageA(t.window, WM_COMMAND, IDM_AUTOREFRESH, 0);
}

// The auto-refresh timer's message, as the window's message loop dispatches it.
void runAutoRefresh(Trial& t) { SendMessageA(t.window, WM_TIMER, TIMER_AUTOREFRESH, 0); }

const Phase PHASES[] = {
    {"FirstPaint", prepareFirstPaint, runFirstPaint},
    {"Refresh", attachAndShow, runRefresh},
    {"ReplyTaken", prepareReply, runReply},
    {"Detach", attachAndShow, runDetach},
    {"OptionsDialog", attachAndShow, runOptions},
    {"AboutDialog", attachAndShow, runAbout},
    {"PopupMenu", attachAndShow, runPopupMenu},
    {"AutoRefresh", prepareAutoRefresh, runAutoRefresh},
};
const int PHASE_COUNT = sizeof PHASES / sizeof PHASES[0];

int childCount(HWND window) {
    int count = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT)) count++;
    return count;
}

// The controls the record holds, each a live child of the window it holds.
std::string strayControls(PluginInstance* record) {
    HWND controls[] = {record->refreshButton, record->aboutButton, record->joinButton, record->rulesList,
                       record->playersList};
    std::string found;
    for (HWND control : controls) {
        if (control == NULL) continue;
        if (!IsWindow(control))
            found += " a dead control;";
        else if (record->hwnd == NULL || GetParent(control) != record->hwnd)
            found += " a control of another window;";
    }
    return found;
}

struct Counts {
    int gdi, windows, allocations;
    bool operator==(const Counts& other) const {
        return gdi == other.gdi && windows == other.windows && allocations == other.allocations;
    }
};

Counts counts() { return {fstest::gdiObjects(), fstest::threadWindows(), PluginHost::liveAllocations()}; }

std::string countsText(const Counts& c) {
    std::ostringstream text;
    text << c.gdi << " GDI objects, " << c.windows << " windows, " << c.allocations << " allocations";
    return text.str();
}

class Sweep {
public:
    Sweep(PluginHost& host, FakeUdpServer& server) : host_(host), server_(server) {}

    // Runs the phase; answers what went wrong, "" when nothing did. With occurrence 0 the
    // trial only records what reached the browser's procedure.
    std::string run(const Phase& phase, Trial& t) {
        Counts before = counts();
        int usesBefore = PluginHost::freedMemoryUses();
        LONG violationsBefore = accessViolations;
        std::string faults;
        {
            Embed embed(host_, fswin::KINGPIN_MIME, {{"server", "127.0.0.1:" + server_.portText()}}, 500, 200, false);
            t.embed = &embed;
            t.window = embed.window();
            t.other = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 200, embed.frame(), NULL,
                                      NULL, NULL);
            if (t.order == BELOW) putBrowserProcedureOn(t.window);
            trial = &t;
            phase.prepare(t);
            calls = Calls();
            t.running = true;
            phase.run(t);
            t.running = false;
            fstest::pumpFor(40);  // what the phase left queued: a reply, a repaint
            faults += checkAfterPhase(t);
            if (t.acted) faults += checkFollowUp(t);
            trial = NULL;
            embed.destroy();
            DestroyWindow(t.other);
        }
        Counts after = counts();
        fstest::pumpUntil([&] { return (after = counts()) == before; }, 1500);
        if (!(after == before)) faults += " left " + countsText(after) + " (before: " + countsText(before) + ");";
        if (PluginHost::freedMemoryUses() != usesBefore) faults += " used freed memory;";
        if (accessViolations != violationsBefore) faults += " access violation;";
        return faults;
    }

private:
    static std::string checkAfterPhase(Trial& t) {
        std::string faults;
        if (calls.threadTimers != 0) faults += " a thread timer;";
        if (calls.foreignTimers != 0) faults += " a timer on a window no instance holds;";
        if (calls.desktopRepaints != 0) faults += " repainted the whole screen;";
        if (calls.errorBoxes != 0) faults += " an error box;";
        if (!t.acted) return faults;
        if (t.act != MOVE && calls.sends != t.sendsAtAct) faults += " sent a query for a gone or detached instance;";
        if (childCount(t.window) != 0) faults += " controls left on the window taken away;";
        if (t.act == DESTROY) {
            if (childCount(t.other) != 0) faults += " controls on a window never given;";
            return faults;
        }
        PluginInstance* record = t.embed->record();
        HWND held = t.act == MOVE ? t.other : NULL;
        if (record->hwnd != held) faults += " the record holds another window than the browser's last;";
        if (t.act == DETACH && childCount(t.other) != 0) faults += " controls on a window never given;";
        faults += strayControls(record);
        return faults;
    }

    // A panel given a window again shows its server, at the latest after a refresh.
    static std::string checkFollowUp(Trial& t) {
        if (t.act == DESTROY) return "";
        HWND window = t.act == MOVE ? t.other : t.window;
        if (t.act == DETACH) t.embed->setWindow(window);
        if (!waitShownOn(*t.embed, window, 1000)) SendMessageA(window, WM_COMMAND, IDC_REFRESH, 0);
        std::string faults;
        if (!waitShownOn(*t.embed, window)) {
            PluginInstance* record = t.embed->record();
            faults += " not shown again on its window (status \"" + std::string(record->statusText) + "\");";
        }
        if (childCount(window) != 5) faults += " " + std::to_string(childCount(window)) + " controls on its window;";
        faults += strayControls(t.embed->record());
        return faults;
    }

    PluginHost& host_;
    FakeUdpServer& server_;
};

// The first panel, dialog and move of a process load classes, fonts and caches that stay:
// a phase is run once as it is and once with the instance moved at its first message
// before anything is counted.
void warmUp(Sweep& sweep, const Phase& phase, Order order) {
    Trial plain = Trial();
    plain.order = order;
    sweep.run(phase, plain);
    if (plain.passed.empty()) return;
    Trial moved = Trial();
    moved.order = order;
    moved.act = MOVE;
    moved.armed = plain.passed[0];
    moved.occurrence = 1;
    sweep.run(phase, moved);
}

// ---- the faults found so far, each one trial

struct FaultCase {
    const char* name;
    int phase;
    Order order;
    Act act;
    Passed at;
    int occurrence;
};

const int FIRST_PAINT = 0, REFRESH = 1, REPLY_TAKEN = 2, DETACHING = 3;

const FaultCase FAULT_CASES[] = {
    {"EndedFromThePlayersListsRowDeletionAtARefresh", REFRESH, ABOVE, DESTROY,
     {WM_NOTIFY, IDC_PLAYERSLIST, (int)LVN_DELETEITEM}, 1},
    {"EndedFromTheRulesListsSecondRowDeletionAtADetach", DETACHING, BELOW, DESTROY,
     {WM_NOTIFY, IDC_RULESLIST, (int)LVN_DELETEITEM}, 2},
    {"EndedFromRefreshsRepaintAsAReplyIsTaken", REPLY_TAKEN, BELOW, DESTROY, {WM_CTLCOLORBTN, 0, 0}, 1},
    {"DetachedAtRefreshsRepaintAsAReplyIsTaken", REPLY_TAKEN, BELOW, DETACH, {WM_CTLCOLORBTN, 0, 0}, 1},
    {"EndedAtTheRefreshsRepaint", REFRESH, BELOW, DESTROY, {WM_ERASEBKGND, 0, 0}, 1},
    {"DetachedAtTheRefreshsRepaintOfItsButton", REFRESH, BELOW, DETACH, {WM_CTLCOLORBTN, 0, 0}, 1},
    {"MovedWhenTheFirstPaintMadeAButton", FIRST_PAINT, BELOW, MOVE, {WM_PARENTNOTIFY, 0, WM_CREATE}, 1},
    {"DetachedWhenTheFirstPaintMadeAList", FIRST_PAINT, BELOW, DETACH, {WM_NOTIFYFORMAT, 0, 0}, 1},
};

class ReentryFault : public ::testing::TestWithParam<FaultCase> {
protected:
    ReentryFault() : server(fswin::answer(fswin::goodReply())) { countPluginCalls(host.module); }
    PluginHost host;
    FakeUdpServer server;
};

TEST_P(ReentryFault, EndsSoundly) {
    const FaultCase& c = GetParam();
    Sweep sweep(host, server);
    warmUp(sweep, PHASES[c.phase], c.order);
    Trial t = Trial();
    t.order = c.order;
    t.act = c.act;
    t.armed = c.at;
    t.occurrence = c.occurrence;
    EXPECT_EQ("", sweep.run(PHASES[c.phase], t));
    EXPECT_TRUE(t.acted) << "the browser's procedure never got " << describe(c.at);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReentryFault, ::testing::ValuesIn(FAULT_CASES),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

class ReentryFaults : public ::testing::Test {
protected:
    ReentryFaults() : server(fswin::answer(fswin::goodReply())) {}
    PluginHost host;
    FakeUdpServer server;
};

// A browser procedure above the panel's that keeps the numbers of the plug-in's own
// notifications for messages of its own: the panel hears of its reply all the same.
LRESULT CALLBACK keepsPrivateNumbers(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC next = (WNDPROC)GetPropA(window, NEXT_PROCEDURE);
    if (message == WM_SERVERREPLY || message == WM_SERVERNAME) return 0;
    return CallWindowProcA(next, window, message, wParam, lParam);
}

TEST_F(ReentryFaults, NotificationsDoNotPassThroughTheBrowsersWindow) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        Embed embed(this->host, fswin::KINGPIN_MIME, {{"server", std::string(host) + ":" + server.portText()}});
        ASSERT_TRUE(waitShownOn(embed, embed.window()));
        WNDPROC next = (WNDPROC)SetWindowLongPtrA(embed.window(), GWLP_WNDPROC, (LONG_PTR)keepsPrivateNumbers);
        SetPropA(embed.window(), NEXT_PROCEDURE, (HANDLE)next);
        SendMessageA(embed.window(), WM_COMMAND, IDC_REFRESH, 0);
        EXPECT_TRUE(waitShownOn(embed, embed.window())) << "status \"" << embed.record()->statusText << "\"";
        embed.destroy();
        SetWindowLongPtrA(embed.window(), GWLP_WNDPROC, (LONG_PTR)next);
        RemovePropA(embed.window(), NEXT_PROCEDURE);
    }
}

// ---- the sweep

struct SweepParameter {
    int phase;
    Order order;
};

std::string parameterName(const ::testing::TestParamInfo<SweepParameter>& info) {
    return std::string(PHASES[info.param.phase].name) + "_BrowserProcedure" +
           (info.param.order == BELOW ? "Below" : "Above");
}

class ReentrySweep : public ::testing::TestWithParam<SweepParameter> {
protected:
    ReentrySweep() : server(fswin::answer(fswin::goodReply())) {
        countPluginCalls(host.module);
        Sweep sweep(host, server);
        warmUp(sweep, PHASES[GetParam().phase], GetParam().order);
    }

    PluginHost host;
    FakeUdpServer server;
};

// Each occurrence that the recording saw, up to the third, of each message.
std::vector<std::pair<Passed, int> > occurrencesOf(const std::vector<Passed>& passed) {
    std::vector<std::pair<Passed, int> > found;
    for (const Passed& p : passed) {
        int count = 0;
        for (const std::pair<Passed, int>& f : found) count += f.first == p;
        if (count < 3) found.push_back({p, count + 1});
    }
    return found;
}

TEST_P(ReentrySweep, EveryMessageThePanelPassesOn) {
    const Phase& phase = PHASES[GetParam().phase];
    Order order = GetParam().order;
    Sweep sweep(host, server);
    Trial recording = Trial();
    recording.order = order;
    std::string recordingFaults = sweep.run(phase, recording);
    ASSERT_EQ("", recordingFaults) << "the phase itself, with no browser act";
    // Above the panel's, the browser's procedure sees at least the message that starts the
    // phase; below it, a dialog's phase may pass nothing on to it.
    if (order == ABOVE) ASSERT_FALSE(recording.passed.empty()) << "nothing reached the browser's procedure";
    std::vector<std::pair<Passed, int> > targets = occurrencesOf(recording.passed);

    std::ostringstream report;
    int trials = 0, failed = 0, unreached = 0;
    for (const std::pair<Passed, int>& target : targets) {
        for (int act = 0; act < ACT_COUNT; act++) {
            Trial t = Trial();
            t.order = order;
            t.act = (Act)act;
            t.armed = target.first;
            t.occurrence = target.second;
            std::string faults = sweep.run(phase, t);
            trials++;
            failed += !faults.empty();
            unreached += !t.acted;
            report << "  " << phase.name << ", browser " << ORDER_NAMES[order] << ", " << ACT_NAMES[act] << " at "
                   << describe(target.first) << " #" << target.second << ": "
                   << (!faults.empty() ? "FAILED:" + faults : t.acted ? "ok" : "not reached") << "\n";
        }
    }
    printf("%s, browser %s: %d messages passed on, %d trials, %d not reached, %d failed\n", phase.name,
           ORDER_NAMES[order], (int)recording.passed.size(), trials, unreached, failed);
    EXPECT_EQ(0, failed) << failed << " of " << trials << " trials failed; every trial:\n" << report.str();
}

std::vector<SweepParameter> everyPhaseAndOrder() {
    std::vector<SweepParameter> parameters;
    for (int phase = 0; phase < PHASE_COUNT; phase++)
        for (Order order : {BELOW, ABOVE}) parameters.push_back({phase, order});
    return parameters;
}

INSTANTIATE_TEST_SUITE_P(Phases, ReentrySweep, ::testing::ValuesIn(everyPhaseAndOrder()), parameterName);

}  // namespace
