// Browsers that do not keep our test host's tidy order: they destroy an instance while
// one of its dialogs is open, take the window away or destroy it before the instance,
// subclass the plug-in window themselves, and detach in the middle of a query. Each
// order ends without a crash, without a touch of freed plug-in memory (the host's
// allocator poisons and locks what the plug-in frees) and without a leak.
#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
