// Browsers that do not keep our test host's tidy order: they destroy an instance while
// one of its dialogs is open, take the window away or destroy it before the instance,
// subclass the plug-in window themselves, and detach in the middle of a query. Each
// order ends without a crash, without a touch of freed plug-in memory (the host's
// allocator poisons and locks what the plug-in frees) and without a leak.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/wine/dialog_driver.h"
#include "tests/wine/window_support.h"

using fstest::DialogDriver;
using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;
using fstest::ResourceCounts;

namespace {

// Wine's own workers open and close a kernel handle now and then, so a handle that was
// open when counting started may be gone at the end: a leak is a handle more, or a GDI
// object, window or allocation that differs, once two readings agree or a while passed.
bool nothingLeft(const ResourceCounts& before, const ResourceCounts& after) {
    return before.gdi == after.gdi && before.windows == after.windows && after.handles <= before.handles &&
           before.allocations == after.allocations;
}

ResourceCounts settledCounts() {
    ResourceCounts last = fstest::countResources();
    for (int i = 0; i < 20; i++) {
        fstest::pumpFor(30);
        ResourceCounts now = fstest::countResources();
        if (nothingLeft(last, now) && nothingLeft(now, last)) return now;
        last = now;
    }
    return last;
}

void expectNothingLeft(const ResourceCounts& before) {
    ResourceCounts after = fstest::countResources();
    fstest::pumpUntil(
        [&] {
            after = fstest::countResources();
            return nothingLeft(before, after);
        },
        // Wine's own pool threads (socket and timer work) linger idle for a few seconds
        // before they end with their handles; a leak of ours never goes away.
        6000);
    EXPECT_EQ(before.gdi, after.gdi) << "GDI objects";
    EXPECT_EQ(before.windows, after.windows) << "windows: " << fstest::threadWindowClasses();
    EXPECT_LE(after.handles, before.handles) << "kernel handles: " << fstest::kernelHandleTypes();
    EXPECT_EQ(before.allocations, after.allocations) << "browser allocations";
}

bool isDialog(HWND window) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    return lstrcmpA(className, "#32770") == 0 && IsWindowVisible(window);
}

// Closes, a good while later, every dialog of this thread that is still open: a dialog
// that outlived its instance would otherwise keep the test waiting for ever.
class LateCloser {
public:
    explicit LateCloser(int delayMs) {
        closed = 0;
        timer_ = SetTimer(NULL, 0, delayMs, onTimer);
    }
    ~LateCloser() { KillTimer(NULL, timer_); }
    static int closed;

private:
    static BOOL CALLBACK closeDialog(HWND window, LPARAM) {
        if (!isDialog(window)) return TRUE;
        closed++;
        EndDialog(window, IDCANCEL);
        return TRUE;
    }
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), closeDialog, 0); }
    UINT_PTR timer_;
};
int LateCloser::closed = 0;

bool shown(Embed& embed) {
    return fstest::pumpUntil(
        [&] { return embed.record()->playersList != NULL && embed.record()->statusText[0] == '\0'; }, 3000);
}

class HostOrders : public ::testing::Test {
protected:
    HostOrders() : server(fswin::answer(fswin::goodReply())) {
        // The Kingpin logo is shared by the instances of a started plug-in: it is loaded
        // before anything is counted.
        Embed(host, fswin::KINGPIN_MIME, {{"server", "127.0.0.1:1"}}, 50, 50, false);
        // The first panel and dialogs of the process load classes, fonts and caches that
        // stay: made once before anything is counted.
        static bool warm = false;
        if (warm) return;
        warm = true;
        std::unique_ptr<Embed> embed = panel();
        fstest::pumpUntil([&] { return embed->record()->playersList != NULL; });
        for (int id : {IDM_OPTIONS, IDC_ABOUT}) {
            DialogDriver driver({[](HWND dialog) { fstest::pressButton(dialog, IDCANCEL); }});
            SendMessageA(embed->window(), WM_COMMAND, id, 0);
        }
    }

    std::unique_ptr<Embed> panel(const std::string& serverText = "", bool attach = true) {
        std::string text = serverText.empty() ? "127.0.0.1:" + server.portText() : serverText;
        return std::unique_ptr<Embed>(new Embed(host, fswin::KINGPIN_MIME, {{"server", text}}, 500, 200, attach));
    }

    PluginHost host;
    FakeUdpServer server;
};

// The browser destroys the instance from a message that the dialog's modal loop
// dispatches; the dialog must end with it, and the code waiting for the dialog, as well
// as a Browse pressed in it afterwards, must leave the freed record alone.
void destroyWhileDialogIsOpen(Embed& embed, int command, WPARAM code, bool pressBrowse) {
    HWND window = embed.window();
    HWND openDialog = NULL;
    DialogDriver driver({[&](HWND dialog) {
        openDialog = dialog;
        embed.destroy();
        if (pressBrowse) fstest::pressButton(dialog, IDC_BROWSE);
    }});
    LateCloser closer(2500);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, code), 0);
    EXPECT_EQ(driver.stepsRun(), 1u);
    EXPECT_EQ(driver.unexpectedDialogs(), 0) << "a dialog opened after the instance was destroyed";
    EXPECT_EQ(LateCloser::closed, 0) << "the dialog outlived its instance";
    EXPECT_FALSE(IsWindow(openDialog));
}

TEST_F(HostOrders, DestroyWhileTheOptionsDialogIsOpenThenPressBrowse) {
    ResourceCounts before = settledCounts();
    {
        std::unique_ptr<Embed> embed = panel();
        ASSERT_TRUE(shown(*embed));
        destroyWhileDialogIsOpen(*embed, IDM_OPTIONS, 0, true);
    }
    expectNothingLeft(before);
}

TEST_F(HostOrders, DestroyWhileTheAboutDialogIsOpen) {
    ResourceCounts before = settledCounts();
    {
        std::unique_ptr<Embed> embed = panel();
        ASSERT_TRUE(shown(*embed));
        destroyWhileDialogIsOpen(*embed, IDC_ABOUT, 0, false);
    }
    expectNothingLeft(before);
}

TEST_F(HostOrders, DestroyWhileTheJoinMessageBoxIsOpen) {
    ResourceCounts before = settledCounts();
    {
        // A port text that may not join: the join shows its error box at once.
        std::unique_ptr<Embed> embed = panel("127.0.0.1:" + server.portText() + " x");
        ASSERT_TRUE(shown(*embed));
        destroyWhileDialogIsOpen(*embed, IDC_JOIN, 0, false);
    }
    expectNothingLeft(before);
}

// The window goes before the instance, in the two ways browsers do it.
TEST_F(HostOrders, WindowTakenAwayOrDestroyedBeforeTheInstance) {
    for (bool destroyWindow : {false, true}) {
        SCOPED_TRACE(destroyWindow ? "window destroyed, then NPP_Destroy" : "NPP_SetWindow(NULL), then NPP_Destroy");
        ResourceCounts before = settledCounts();
        HMENU menu = NULL;
        {
            std::unique_ptr<Embed> embed = panel();
            ASSERT_TRUE(shown(*embed));
            menu = embed->record()->menu;
            ASSERT_TRUE(IsMenu(menu));
            if (destroyWindow)
                DestroyWindow(embed->window());
            else
                ASSERT_EQ(NPERR_NO_ERROR, embed->setWindow(NULL));
            fstest::pumpFor(50);
            ASSERT_EQ(NPERR_NO_ERROR, embed->destroy());
        }
        fstest::pumpFor(50);
        EXPECT_FALSE(IsMenu(menu)) << "the menu";
        expectNothingLeft(before);
    }
}

// The procedure the window had before anyone subclassed it, and one a browser puts on
// top of ours and takes off again, each counting what reaches it.
const UINT PROBE_MESSAGE = WM_USER + 5;
const LRESULT BASE_ANSWER = 0x1234;
const LRESULT BASE_HIT_TEST = 77;
int baseProbes = 0;
int hostDepth = 0;
bool recursion = false;
std::vector<WNDPROC> hostSaved;  // what each host subclass replaced, innermost last

LRESULT CALLBACK baseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PROBE_MESSAGE) {
        baseProbes++;
        return BASE_ANSWER;
    }
    if (message == WM_NCHITTEST) return BASE_HIT_TEST;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Forwards to what it replaced; a chain that leads back into it is cut here, before the
// stack runs out.
LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hostDepth > 4) {
        recursion = true;
        return 0;
    }
    hostDepth++;
    LRESULT result = CallWindowProcA(hostSaved.front(), window, message, wParam, lParam);
    hostDepth--;
    return result;
}

// Runs one order of attach (A), detach (D), host subclass (S), host unsubclass (U) and
// instance destruction (X) and answers whether the chain held: an unhandled message
// reaches the window's own procedure exactly once with its answer, the instance handles
// its messages exactly while attached, and at the end our procedure has left the chain.
void runOrder(PluginHost& host, FakeUdpServer& server, const std::string& order) {
    SCOPED_TRACE("order " + order);
    ResourceCounts before = settledCounts();
    {
        Embed embed(host, fswin::KINGPIN_MIME, {{"server", "127.0.0.1:" + server.portText()}}, 500, 200, false);
        HWND window = embed.window();
        SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)baseProc);
        hostSaved.clear();
        recursion = false;
        bool attached = false, destroyed = false;
        for (char step : order) {
            switch (step) {
            case 'A': embed.setWindow(window); attached = true; break;
            case 'D': embed.setWindow(NULL); attached = false; break;
            case 'X': embed.destroy(); attached = false; destroyed = true; break;
            case 'S':
                ASSERT_TRUE(hostSaved.empty()) << "one host subclass at a time";
                hostSaved.push_back((WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)hostProc));
                break;
            case 'U':
                SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)hostSaved.back());
                hostSaved.pop_back();
                break;
            }
            fstest::pumpFor(20);
        }
        baseProbes = 0;
        EXPECT_EQ(BASE_ANSWER, SendMessageA(window, PROBE_MESSAGE, 0, 0));
        EXPECT_EQ(1, baseProbes) << "the window's own procedure";
        EXPECT_FALSE(recursion) << "the chain leads back into itself";
        // Ours answers HTCLIENT for every point; the window's own procedure does not.
        LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(-20000, -20000));
        EXPECT_EQ(attached ? HTCLIENT : BASE_HIT_TEST, hit) << "the instance handles messages only while attached";
        if (attached) {
            EXPECT_TRUE(shown(embed)) << "the attached panel shows its server";
        }

        if (!destroyed) embed.destroy();
        while (!hostSaved.empty()) {
            SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)hostSaved.back());
            hostSaved.pop_back();
        }
        baseProbes = 0;
        EXPECT_EQ(BASE_ANSWER, SendMessageA(window, PROBE_MESSAGE, 0, 0));
        EXPECT_EQ(1, baseProbes);
        EXPECT_EQ((LONG_PTR)baseProc, GetWindowLongPtrA(window, GWLP_WNDPROC)) << "our procedure stayed in the chain";
        EXPECT_EQ(NULL, GetPropA(window, "instance->pdata"));
        fstest::pumpFor(20);
    }
    fstest::pumpFor(50);
    expectNothingLeft(before);
}

TEST_F(HostOrders, BrowserSubclassingKeepsOneSoundChainInEveryOrder) {
    const char* orders[] = {
        "ASDA",   // the browser subclasses after us, then detaches and attaches the same window
        "ASDUA",  // ... and takes its subclass off while detached
        "ASUDA",  // ... and takes it off while we are attached
        "ADSA",   // subclassed while detached, then attached on top of it
        "ASX",    // destroyed under the browser's subclass
        "ASDX",   // detached and destroyed under it
        "ASDAD",  // attached again and detached again under it
        "ASXU",   // destroyed, then the browser's subclass taken off
    };
    for (const char* order : orders) runOrder(host, server, order);
}

// A detach while a query is on its way closes its socket and stops its reply timer: the
// panel attached again must not wait for ever with both buttons disabled.
TEST_F(HostOrders, DetachDuringAQueryThenAttachAgain) {
    ResourceCounts before = settledCounts();
    {
        FakeUdpServer slow(fswin::answer(fswin::goodReply()), 400);
        std::unique_ptr<Embed> embed = panel("127.0.0.1:" + slow.portText());
        ASSERT_TRUE(shown(*embed));
        PluginInstance* record = embed->record();
        SendMessageA(embed->window(), WM_COMMAND, IDC_REFRESH, 0);
        ASSERT_STREQ("Waiting for response", record->statusText);
        int requests = slow.requestCount();
        ASSERT_EQ(NPERR_NO_ERROR, embed->setWindow(NULL));
        fstest::pumpFor(600);  // the reply to the cut query arrives meanwhile
        ASSERT_EQ(NPERR_NO_ERROR, embed->setWindow(embed->window()));
        EXPECT_TRUE(shown(*embed)) << "status \"" << record->statusText << "\"";
        EXPECT_GT(slow.requestCount(), requests);
        EXPECT_TRUE(fswin::isEnabled(record->refreshButton));
        EXPECT_TRUE(fswin::isEnabled(record->joinButton));
        embed.reset();
    }
    fstest::pumpFor(50);
    expectNothingLeft(before);
}

// ---- the browser re-enters the plug-in from its own window procedure

// The window's own procedure, as a browser's: at the armed message it ends the armed
// instance, once, and passes everything on.
UINT destroyAtMessage = 0;
Embed* destroyOnMessage = NULL;
LRESULT CALLBACK destroyingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (destroyOnMessage != NULL && message == destroyAtMessage) {
        Embed* embed = destroyOnMessage;
        destroyOnMessage = NULL;
        embed->destroy();
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

enum ReentryAction { ATTACH, REFRESH, REPLY, DESTROY_WINDOW };

struct ReentryCase {
    const char* what;
    UINT message;  // the message at which the browser ends the instance
    ReentryAction action;
};

// The plug-in passes messages it does not handle on to the browser's procedure, and some
// of them come while it is in the middle of something: the first paint making its
// controls (WM_PARENTNOTIFY), a refresh or a reply repainting the panel (WM_ERASEBKGND),
// the window's last message (WM_NCDESTROY). A browser may end the instance right there;
// the plug-in must not touch the record afterwards, nor leave anything behind.
TEST_F(HostOrders, BrowserEndsTheInstanceFromAMessageThePluginPassesOn) {
    const ReentryCase cases[] = {
        {"the window's last message", WM_NCDESTROY, DESTROY_WINDOW},
        {"a control made by the first paint", WM_PARENTNOTIFY, ATTACH},
        {"the refresh's repaint", WM_ERASEBKGND, REFRESH},
        {"the reply's repaint", WM_ERASEBKGND, REPLY},
    };
    FakeUdpServer slow(fswin::answer(fswin::goodReply()), 150);
    for (const ReentryCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResourceCounts before = settledCounts();
        int usesBefore = PluginHost::freedMemoryUses();
        {
            Embed embed(host, fswin::KINGPIN_MIME, {{"server", "127.0.0.1:" + slow.portText()}}, 500, 200, false);
            HWND window = embed.window();
            SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)destroyingProc);
            if (c.action != ATTACH) {
                embed.setWindow(window);
                ASSERT_TRUE(shown(embed));
            }
            destroyAtMessage = c.message;
            destroyOnMessage = &embed;
            switch (c.action) {
            case ATTACH: embed.setWindow(window); break;
            case REFRESH: SendMessageA(window, WM_COMMAND, IDC_REFRESH, 0); break;
            case REPLY:
                // Armed once the refresh has repainted: the next repaint is the reply's.
                destroyOnMessage = NULL;
                SendMessageA(window, WM_COMMAND, IDC_REFRESH, 0);
                destroyOnMessage = &embed;
                fstest::pumpUntil([&] { return destroyOnMessage == NULL; }, 2000);
                break;
            case DESTROY_WINDOW: DestroyWindow(window); break;
            }
            EXPECT_EQ(NULL, destroyOnMessage) << "the browser's procedure never got the message";
            destroyOnMessage = NULL;
            fstest::pumpFor(300);  // a reply or timer of the ended instance would come now
            EXPECT_EQ(usesBefore, PluginHost::freedMemoryUses()) << "the plug-in used the freed record";
            if (IsWindow(window)) SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)DefWindowProcA);
        }
        fstest::pumpFor(50);
        expectNothingLeft(before);
    }
}

// ---- detaching in the middle of a name lookup

// The server is a name: its lookup runs before any datagram goes out, without a reply
// timer. A window taken away meanwhile (or replaced by another) cuts that query short as
// much as one already sent: the panel attached again must query again, not wait for ever.
TEST_F(HostOrders, DetachDuringANameLookupThenAttachAgain) {
    for (bool otherWindow : {false, true}) {
        SCOPED_TRACE(otherWindow ? "NPP_SetWindow with another window" : "NPP_SetWindow(NULL), then the same window");
        ResourceCounts before = settledCounts();
        {
            std::unique_ptr<Embed> embed = panel("localhost:" + server.portText());
            ASSERT_TRUE(shown(*embed));
            PluginInstance* record = embed->record();
            SendMessageA(embed->window(), WM_COMMAND, IDC_REFRESH, 0);
            ASSERT_NE((HANDLE)NULL, record->query.lookupTask) << "the refresh starts a lookup";
            int requests = server.requestCount();
            HWND second = NULL;
            if (otherWindow) {
                second = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 200, embed->frame(),
                                         NULL, NULL, NULL);
                ASSERT_EQ(NPERR_NO_ERROR, embed->setWindow(second));
            } else {
                ASSERT_EQ(NPERR_NO_ERROR, embed->setWindow(NULL));
                fstest::pumpFor(300);  // the lookup's answer comes meanwhile
                ASSERT_EQ(NPERR_NO_ERROR, embed->setWindow(embed->window()));
            }
            EXPECT_TRUE(shown(*embed)) << "status \"" << record->statusText << "\"";
            EXPECT_GT(server.requestCount(), requests);
            EXPECT_TRUE(fswin::isEnabled(record->refreshButton));
            EXPECT_TRUE(fswin::isEnabled(record->joinButton));
            embed.reset();
            if (second != NULL) DestroyWindow(second);
        }
        fstest::pumpFor(50);
        expectNothingLeft(before);
    }
}

// ---- a new window for the instance

int childCount(HWND window) {
    int count = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT)) count++;
    return count;
}

void moveToANewWindow(std::unique_ptr<Embed> embed, FakeUdpServer& server) {
    ASSERT_TRUE(shown(*embed));
    PluginInstance* record = embed->record();
    HWND first = embed->window();
    HWND second =
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 200, embed->frame(), NULL, NULL, NULL);
    ASSERT_EQ(NPERR_NO_ERROR, embed->setWindow(second));
    EXPECT_EQ(0, childCount(first)) << "controls left on the old window";
    DestroyWindow(first);
    ASSERT_TRUE(shown(*embed)) << "status \"" << record->statusText << "\"";
    HWND buttons[] = {record->refreshButton, record->aboutButton, record->joinButton};
    for (HWND button : buttons) {
        EXPECT_TRUE(IsWindow(button));
        EXPECT_EQ(second, GetParent(button));
    }
    EXPECT_EQ(second, GetParent(record->playersList));
    EXPECT_EQ(second, GetParent(record->rulesList));
    EXPECT_TRUE(fswin::isEnabled(record->refreshButton));
    // The popup menu's commands reach the instance on its new window.
    ASSERT_TRUE(IsMenu(record->popupMenu));
    SendMessageA(second, WM_COMMAND, IDM_AUTOREFRESH, 0);
    EXPECT_TRUE(fswin::menuItemState(record->popupMenu, 1) & MFS_CHECKED) << "auto refresh on";
    SendMessageA(second, WM_COMMAND, IDM_AUTOREFRESH, 0);
    EXPECT_FALSE(fswin::menuItemState(record->popupMenu, 1) & MFS_CHECKED) << "auto refresh off";
    // The Refresh button, clicked, queries again.
    int requests = server.requestCount();
    SendMessageA(record->refreshButton, BM_CLICK, 0, 0);
    EXPECT_TRUE(fstest::pumpUntil([&] { return server.requestCount() > requests; }));
    ASSERT_TRUE(shown(*embed));
    embed.reset();
    DestroyWindow(second);
}

// The browser hands the instance a new window while the old one lives on: the panel
// moves whole, buttons, lists and menu; nothing of it stays on the old window, and it
// keeps working once the old window is gone.
TEST_F(HostOrders, ThePanelFollowsTheInstanceToANewWindow) {
    moveToANewWindow(panel(), server);  // Wine makes what it keeps for such a move the first time
    fstest::pumpFor(50);
    ResourceCounts before = settledCounts();
    moveToANewWindow(panel(), server);
    fstest::pumpFor(50);
    expectNothingLeft(before);
}

// ---- the plug-in's own messages after a detach

// Messages a test window counts: the plug-in's reply and name-lookup notifications.
int privateMessages = 0;
LRESULT CALLBACK privateMessageCounter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SERVERREPLY || message == WM_SERVERNAME) privateMessages++;
    return DefWindowProcA(window, message, wParam, lParam);
}

struct PrivateMessageCase {
    const char* host;
    UINT queuedFirst;  // waits until this notification is queued before the detach; 0: detaches at once
};

// The browser may use the WM_USER numbers of the plug-in's notifications for messages of
// its own: none may reach the window the instance was taken off, whether it was queued
// before the detach or answers a lookup that the detach gave up.
TEST_F(HostOrders, NoPrivateMessageReachesADetachedWindow) {
    const PrivateMessageCase cases[] = {
        {"localhost", WM_SERVERNAME},    // the lookup's answer already queued
        {"localhost", 0},                // the lookup answers after the detach
        {"127.0.0.1", WM_SERVERREPLY},   // the reply's notification already queued
    };
    for (const PrivateMessageCase& c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.queuedFirst != 0 ? ", queued before the detach" : ", detached at once"));
        std::unique_ptr<Embed> embed = panel(std::string(c.host) + ":" + server.portText());
        ASSERT_TRUE(shown(*embed));
        HWND window = embed->window();
        SendMessageA(window, WM_COMMAND, IDC_REFRESH, 0);
        if (c.queuedFirst != 0) {
            MSG message;
            DWORD start = GetTickCount();
            while (!PeekMessageA(&message, NULL, c.queuedFirst, c.queuedFirst, PM_NOREMOVE) &&
                   GetTickCount() - start < 3000)
                Sleep(1);
            ASSERT_TRUE(PeekMessageA(&message, NULL, c.queuedFirst, c.queuedFirst, PM_NOREMOVE))
                << "the notification never came";
        }
        ASSERT_EQ(NPERR_NO_ERROR, embed->setWindow(NULL));
        WNDPROC own = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)privateMessageCounter);
        privateMessages = 0;
        fstest::pumpFor(800);
        EXPECT_EQ(0, privateMessages) << "notifications that reached the detached window";
        SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)own);
        ASSERT_EQ(NPERR_NO_ERROR, embed->setWindow(window));
        EXPECT_TRUE(shown(*embed)) << "status \"" << embed->record()->statusText << "\"";
    }
}

// ---- lookups given up

// The plug-in's name-lookup buffers (blocks of MAXGETHOSTSTRUCT bytes from calloc) not yet
// freed, read through its imports of calloc and free. The plug-in allocates on the
// browser's thread only, so this test's thread alone touches the set.
std::set<void*> lookupBuffers;
void* __cdecl trackingCalloc(size_t count, size_t size) {
    void* block = calloc(count, size);
    if (block != NULL && count * size == MAXGETHOSTSTRUCT) lookupBuffers.insert(block);
    return block;
}
void __cdecl trackingFree(void* block) {
    lookupBuffers.erase(block);
    free(block);
}
size_t lookupBuffersHeld() { return lookupBuffers.size(); }

// A lookup given up by a detach keeps its buffer while the socket layer may still write
// into it; it is freed once the lookup has answered (under Wine a given-up lookup still
// answers) and, at the latest, when the plug-in stops: a page that detaches its panels
// again and again does not grow the browser for as long as it runs.
TEST_F(HostOrders, LookupsGivenUpFreeTheirBuffers) {
    void* originalCalloc = fstest::patchImport(host.module, "msvcrt.dll", "calloc", (void*)trackingCalloc);
    void* originalFree = fstest::patchImport(host.module, "msvcrt.dll", "free", (void*)trackingFree);
    ASSERT_NE(nullptr, originalCalloc) << "the plug-in takes its buffers through msvcrt's calloc";
    ASSERT_NE(nullptr, originalFree);
    {
        std::unique_ptr<Embed> embed = panel("localhost:" + server.portText());
        ASSERT_TRUE(shown(*embed));
        const int ROUNDS = 20;
        for (int round = 0; round < ROUNDS; round++) {
            SendMessageA(embed->window(), WM_COMMAND, IDC_REFRESH, 0);
            ASSERT_NE((HANDLE)NULL, embed->record()->query.lookupTask);
            embed->setWindow(NULL);
            embed->setWindow(embed->window());
        }
        EXPECT_GE(lookupBuffersHeld(), 1u) << "the lookups' buffers pass through the tracked calloc";
        SendMessageA(embed->window(), WM_COMMAND, IDC_REFRESH, 0);
        ASSERT_TRUE(shown(*embed));
        fstest::pumpUntil([] { return lookupBuffersHeld() == 0; }, 3000);
        EXPECT_EQ(0u, lookupBuffersHeld()) << "buffers of lookups that have answered";
        SendMessageA(embed->window(), WM_COMMAND, IDC_REFRESH, 0);
        embed->setWindow(NULL);  // given up, and not answered before the plug-in stops
        embed.reset();
        Sleep(200);  // the socket layer has written its answer by now, though nobody took it
    }
    host.shutdownNow();
    EXPECT_EQ(0u, lookupBuffersHeld()) << "buffers left once the plug-in has stopped";
    fstest::patchImport(host.module, "msvcrt.dll", "calloc", originalCalloc);
    fstest::patchImport(host.module, "msvcrt.dll", "free", originalFree);
}

}  // namespace
