// The receive threads: one thread watches up to 63 query sockets of the whole process (a
// wait takes at most 64 handles, one of them the thread's own wake event). The threads
// start with a page's first query, serve every panel's next queries, and end, joined,
// when the last panel leaves its window or the plug-in stops. A socket taken off them is
// gone from them when the call that closes it returns.
//
// What the threads do is seen through the plug-in's import table: the threads it starts
// (CreateThread), the stamp of an arrival (QueryPerformanceCounter, which a test can hold
// on the receive thread), the thread's return to its wait, its notifications
// (PostMessageA) and the sockets it asks for their events (WSAEnumNetworkEvents).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/wine/game_query.h"
#include "tests/wine/window_support.h"

#include <tlhelp32.h>

using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;
using fswin::KingpinPanel;
using fswin::silent;

namespace {

// ---- the plug-in's calls, seen through its import table

typedef HANDLE(WINAPI* CreateThreadCall)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                                          LPDWORD);
typedef BOOL(WINAPI* CounterCall)(LARGE_INTEGER*);
typedef DWORD(WINAPI* WaitCall)(DWORD, const HANDLE*, BOOL, DWORD);
typedef BOOL(WINAPI* PostCall)(HWND, UINT, WPARAM, LPARAM);
typedef int(WSAAPI* EnumCall)(SOCKET, WSAEVENT, LPWSANETWORKEVENTS);

CreateThreadCall originalCreateThread = NULL;
CounterCall originalCounter = NULL;
WaitCall originalWait = NULL;
PostCall originalPost = NULL;
EnumCall originalEnum = NULL;

DWORD browserThread = 0;  // the test's own thread, the one the plug-in is called on
std::mutex seenLock;
std::vector<HANDLE> startedThreads;      // a handle of each thread the plug-in started
std::vector<SOCKET> postedAfterRemoval;  // sockets of the WM_SERVERREPLY posts since then
std::vector<SOCKET> askedAfterRemoval;   // sockets asked for their events since then
std::atomic<bool> removalReturned(false);
std::atomic<int> repliesPosted(0);  // WM_SERVERREPLY posts, from the last reset on
std::atomic<bool> holdNextStamp(false);
HANDLE stampHeld = NULL;      // set when a receive thread is held at its stamp
HANDLE stampReleased = NULL;  // lets it go on
HANDLE threadWaits = NULL;    // set whenever a receive thread goes back to its wait

HANDLE WINAPI createThreadSeen(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                               LPVOID parameter, DWORD flags, LPDWORD id) {
    HANDLE thread = originalCreateThread(security, stack, start, parameter, flags, id);
    HANDLE copy = NULL;
    if (thread != NULL &&
        DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        std::lock_guard<std::mutex> hold(seenLock);
        startedThreads.push_back(copy);
    }
    return thread;
}

// The held thread has read the clock and is held right after, as a thread the system
// pauses there.
BOOL WINAPI counterSeen(LARGE_INTEGER* counter) {
    BOOL read = originalCounter(counter);
    if (GetCurrentThreadId() != browserThread && holdNextStamp.exchange(false)) {
        SetEvent(stampHeld);
        WaitForSingleObject(stampReleased, 5000);
    }
    return read;
}

DWORD WINAPI waitSeen(DWORD count, const HANDLE* handles, BOOL all, DWORD ms) {
    if (GetCurrentThreadId() != browserThread) SetEvent(threadWaits);
    return originalWait(count, handles, all, ms);
}

BOOL WINAPI postSeen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SERVERREPLY) repliesPosted++;
    if (message == WM_SERVERREPLY && removalReturned) {
        std::lock_guard<std::mutex> hold(seenLock);
        postedAfterRemoval.push_back((SOCKET)wParam);
    }
    return originalPost(window, message, wParam, lParam);
}

int WSAAPI enumSeen(SOCKET socket, WSAEVENT event, LPWSANETWORKEVENTS happened) {
    if (removalReturned) {
        std::lock_guard<std::mutex> hold(seenLock);
        askedAfterRemoval.push_back(socket);
    }
    return originalEnum(socket, event, happened);
}

// Points the plug-in's imports at the functions above for as long as it lives.
class PluginCalls {
public:
    explicit PluginCalls(PluginHost& host) : module_(host.module) {
        browserThread = GetCurrentThreadId();
        stampHeld = CreateEventA(NULL, FALSE, FALSE, NULL);
        stampReleased = CreateEventA(NULL, FALSE, FALSE, NULL);
        threadWaits = CreateEventA(NULL, TRUE, FALSE, NULL);
        removalReturned = false;
        holdNextStamp = false;
        originalCreateThread = (CreateThreadCall)patch("kernel32.dll", "CreateThread", (void*)createThreadSeen);
        originalCounter = (CounterCall)patch("kernel32.dll", "QueryPerformanceCounter", (void*)counterSeen);
        originalWait = (WaitCall)patch("kernel32.dll", "WaitForMultipleObjects", (void*)waitSeen);
        originalPost = (PostCall)patch("user32.dll", "PostMessageA", (void*)postSeen);
        originalEnum = (EnumCall)patch("ws2_32.dll", "WSAEnumNetworkEvents", (void*)enumSeen);
    }
    ~PluginCalls() {
        for (const Patch& p : patches_) fstest::patchImport(module_, p.dll, p.function, p.original);
        for (HANDLE thread : startedThreads) CloseHandle(thread);
        startedThreads.clear();
        for (HANDLE* event : {&stampHeld, &stampReleased, &threadWaits}) {
            CloseHandle(*event);
            *event = NULL;
        }
    }
    bool complete() const { return patches_.size() == 5; }

    static int started() {
        std::lock_guard<std::mutex> hold(seenLock);
        return (int)startedThreads.size();
    }
    static int running() {
        std::lock_guard<std::mutex> hold(seenLock);
        int count = 0;
        for (HANDLE thread : startedThreads) count += WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
        return count;
    }

private:
    struct Patch {
        const char* dll;
        const char* function;
        void* original;
    };
    void* patch(const char* dll, const char* function, void* replacement) {
        void* original = fstest::patchImport(module_, dll, function, replacement);
        if (original != NULL) patches_.push_back({dll, function, original});
        return original;
    }
    HMODULE module_;
    std::vector<Patch> patches_;
};

int threadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) count++;
    }
    CloseHandle(snapshot);
    return count;
}

DWORD handlesOfThisProcess() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

fstest::Attributes serverAttributes(const FakeUdpServer& server) {
    return {{"server", "127.0.0.1:" + server.portText()}};
}

bool shown(Embed& embed) {
    return fstest::pumpUntil(
        [&] { return embed.record()->playersList != NULL && embed.record()->statusText[0] == '\0'; }, 3000);
}

// ---- the tests

// One panel alone on its page: its first query starts the thread, its next queries and a
// time-out keep it, and it ends with the panel's window, before NPP_SetWindow or
// NPP_Destroy returns; nothing is left over a hundred panels destroyed with their queries
// outstanding.
TEST(ReceiveThread, ALonePanelsThreadEndsBeforeNPP_DestroyReturns) {
    PluginHost host;
    PluginCalls calls(host);
    ASSERT_TRUE(calls.complete()) << "the plug-in imports each watched function by name";
    FakeUdpServer server(silent());
    { Embed warmUp(host, fswin::KINGPIN_MIME, serverAttributes(server), 300, 40); }
    fstest::pumpFor(50);
    const int threads = threadsOfThisProcess();
    const DWORD handles = handlesOfThisProcess();
    const int startedBefore = PluginCalls::started();

    // Wine's own pool threads end a few seconds after their last work, so the process's
    // count may drop by one while this runs: a thread of ours left running shows as one
    // more than the count before, never as one fewer.
    {
        int beforePanel = threadsOfThisProcess();
        std::unique_ptr<KingpinPanel> panel(new KingpinPanel(host, silent()));
        EXPECT_EQ(startedBefore + 1, PluginCalls::started()) << "no thread watches the outstanding query";
        EXPECT_EQ(1, PluginCalls::running());
        for (int i = 0; i < 20; i++) panel->command(IDC_REFRESH);
        EXPECT_EQ(startedBefore + 1, PluginCalls::started()) << "new queries started threads of their own";
        EXPECT_EQ(1, PluginCalls::running()) << "the thread ended with a query";
        ASSERT_TRUE(panel->waitForStatus("Timed out"));
        EXPECT_EQ(1, PluginCalls::running()) << "the thread ended with the socket the reply timer closed";
        // Leaving its window ends the thread of the page's last window; the next query, on
        // the window attached again, starts the next one.
        panel->embed->setWindow(NULL);
        EXPECT_EQ(0, PluginCalls::running()) << "the thread outlived the page's last window";
        panel->embed->setWindow(panel->window());
        panel->command(IDC_REFRESH);
        EXPECT_EQ(startedBefore + 2, PluginCalls::started());
        EXPECT_EQ(1, PluginCalls::running());
        panel.reset();
        EXPECT_EQ(0, PluginCalls::running()) << "the thread outlived NPP_Destroy";
        // A pool thread Wine started meanwhile may still be about: ours never ends later.
        EXPECT_TRUE(fstest::pumpUntil([&] { return threadsOfThisProcess() <= beforePanel; }, 10000))
            << "a thread of the plug-in outlived the panel";
    }
    ASSERT_TRUE(fstest::pumpUntil([&] { return threadsOfThisProcess() <= threads; }, 10000));

    const int startedBeforeHundred = PluginCalls::started();
    for (int i = 0; i < 100; i++) {
        Embed embed(host, fswin::KINGPIN_MIME, serverAttributes(server), 300, 40);
        ASSERT_NE(INVALID_SOCKET, embed.record()->sock) << "instance " << i << ": no query outstanding";
        embed.destroy();
        ASSERT_EQ(0, PluginCalls::running()) << "instance " << i << ": a thread outlived NPP_Destroy";
        ASSERT_LE(threadsOfThisProcess(), threads) << "instance " << i << ": a thread outlived NPP_Destroy";
    }
    EXPECT_EQ(startedBeforeHundred + 100, PluginCalls::started()) << "one thread for each page of one panel";
    fstest::pumpFor(50);
    EXPECT_LE(threadsOfThisProcess(), threads);
    // Where the process's handle count can be read (Wine answers 0): a handle left per
    // instance would show as a hundred or more; the system opens a few of its own.
    if (handles != 0) EXPECT_LT(handlesOfThisProcess(), handles + 20) << "handles were left behind";
}

// The socket layer refuses to watch the first query's socket: the panel says so, and the
// thread started for it does not stay without a panel to serve.
typedef int(WSAAPI* EventSelectCall)(SOCKET, WSAEVENT, long);
int WSAAPI refusedEventSelect(SOCKET, WSAEVENT, long) {
    WSASetLastError(WSAENETDOWN);
    return SOCKET_ERROR;
}

TEST(ReceiveThread, ASocketThatCannotBeWatchedLeavesNoThread) {
    PluginHost host;
    PluginCalls calls(host);
    ASSERT_TRUE(calls.complete());
    FakeUdpServer server(fswin::answer(fswin::goodReply()));
    void* eventSelect = fstest::patchImport(host.module, "ws2_32.dll", "WSAEventSelect", (void*)refusedEventSelect);
    ASSERT_NE(nullptr, eventSelect);
    {
        Embed embed(host, fswin::KINGPIN_MIME, serverAttributes(server), 300, 100);
        EXPECT_STREQ("Select error (10050)", embed.record()->statusText);
        EXPECT_EQ(1, PluginCalls::started());
        EXPECT_EQ(0, PluginCalls::running()) << "a thread stayed with no panel to serve";
        fstest::patchImport(host.module, "ws2_32.dll", "WSAEventSelect", eventSelect);
        SendMessageA(embed.window(), WM_COMMAND, IDC_REFRESH, 0);
        EXPECT_TRUE(shown(embed));
        EXPECT_EQ(1, PluginCalls::running());
    }
    EXPECT_EQ(0, PluginCalls::running());
}

// The threads a page needs for its open sockets: one for every 63.
int threadsFor(int sockets) { return (sockets + 62) / 63; }

// A page of 64 panels with their queries outstanding, made one panel after the other:
// up to 63 open sockets share one thread, the 64th starts the second. Every next query,
// a time-out and a panel leaving its window keep them; the last window ends them.
TEST(ReceiveThread, SixtyThreeSocketsShareAThread) {
    PluginHost host;
    PluginCalls calls(host);
    ASSERT_TRUE(calls.complete());
    FakeUdpServer server(silent());
    const int PANELS = 64;
    std::vector<std::unique_ptr<Embed>> page;
    for (int n = 1; n <= PANELS; n++) {
        // 16 pixels high, so that all 64 are on the screen and each gets its first paint.
        page.emplace_back(new Embed(host, fswin::KINGPIN_MIME, serverAttributes(server), 200, 16));
        ASSERT_NE(INVALID_SOCKET, page.back()->record()->sock) << "panel " << n << ": no query outstanding";
        ASSERT_EQ(threadsFor(n), PluginCalls::started()) << n << " sockets open";
        ASSERT_EQ(threadsFor(n), PluginCalls::running()) << n << " sockets open";
    }
    for (auto& embed : page) SendMessageA(embed->window(), WM_COMMAND, IDC_REFRESH, 0);
    EXPECT_EQ(2, PluginCalls::started()) << "each panel's next query";
    EXPECT_EQ(2, PluginCalls::running());
    EXPECT_TRUE(fstest::pumpUntil(
        [&] {
            for (auto& embed : page)
                if (strcmp(embed->record()->statusText, "Timed out") != 0) return false;
            return true;
        },
        10000));
    EXPECT_EQ(2, PluginCalls::running()) << "with every socket closed by its reply timer";
    for (auto& embed : page) SendMessageA(embed->window(), WM_COMMAND, IDC_REFRESH, 0);
    EXPECT_EQ(2, PluginCalls::started()) << "the queries after the time-outs";

    for (int i = 0; i < PANELS; i++) {
        ASSERT_EQ(NPERR_NO_ERROR, page[i]->setWindow(NULL));
        if (i < PANELS - 1) ASSERT_EQ(2, PluginCalls::running()) << i + 1 << " panels have left their windows";
    }
    EXPECT_EQ(0, PluginCalls::running()) << "the threads outlived the page's last window";
    ASSERT_EQ(NPERR_NO_ERROR, page[0]->setWindow(page[0]->window()));
    SendMessageA(page[0]->window(), WM_COMMAND, IDC_REFRESH, 0);
    EXPECT_EQ(3, PluginCalls::started());
    EXPECT_EQ(1, PluginCalls::running());
    page.clear();
    EXPECT_EQ(0, PluginCalls::running());
}

// The plug-in's stop ends the threads of the panels the browser left, queries
// outstanding: none runs once NP_Shutdown has returned, and every query socket is closed.
TEST(ReceiveThread, NP_ShutdownWithQueriesOutstandingLeavesNoThread) {
    PluginHost host;
    PluginCalls calls(host);
    ASSERT_TRUE(calls.complete());
    FakeUdpServer server(silent());
    std::vector<std::unique_ptr<Embed>> page;
    for (int n = 0; n < 64; n++) page.emplace_back(new Embed(host, fswin::KINGPIN_MIME, serverAttributes(server), 200, 16));
    ASSERT_EQ(2, PluginCalls::running());
    host.shutdownNow();
    EXPECT_EQ(0, PluginCalls::running()) << "a thread outlived NP_Shutdown";
    for (int n = 0; n < 64; n++) EXPECT_EQ(INVALID_SOCKET, page[n]->record()->sock) << "panel " << n;
    // A browser that starts the plug-in again destroys what it left.
    ASSERT_EQ(NPERR_NO_ERROR, host.initialize(&host.browser));
    host.shutDown = false;
    page.clear();
    EXPECT_EQ(0, PluginCalls::running());
    EXPECT_EQ(2, PluginCalls::started());
}

// How a query's socket is taken off the threads.
enum Removal { REFRESH, REPLY_TIMER, WINDOW_TAKEN, DESTROYED };

struct RemovalCase {
    const char* what;
    Removal removal;
};

// A datagram arrives and the thread wakes for it; the socket is closed while the thread
// is held at the arrival's stamp, before it has looked at the socket. Once the close has
// returned, the thread posts nothing for that socket, asks it nothing and stamps nothing
// into the panel's query; a refresh's next socket, whose reply is already waiting when
// the thread goes on, gets a stamp no earlier than that reply. The thread then serves the
// other panel.
TEST(ReceiveThread, ASocketClosedWhileItsDatagramArrivesGetsNothingMore) {
    const RemovalCase cases[] = {
        {"a refresh: the socket closed and the next one opened", REFRESH},
        {"the reply timer", REPLY_TIMER},
        {"the window taken away", WINDOW_TAKEN},
        {"the instance destroyed", DESTROYED},
    };
    PluginHost host;
    PluginCalls calls(host);
    ASSERT_TRUE(calls.complete());
    FakeUdpServer answering(fswin::answer(fswin::goodReply()));
    FakeUdpServer server(silent());
    const std::string reply = fswin::goodReply();
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int usesBefore = PluginHost::freedMemoryUses();
        const int startedBefore = PluginCalls::started();
        Embed other(host, fswin::KINGPIN_MIME, serverAttributes(answering), 300, 100);
        ASSERT_TRUE(shown(other));
        std::unique_ptr<Embed> panel(new Embed(host, fswin::KINGPIN_MIME, serverAttributes(server), 300, 100));
        PluginInstance* record = panel->record();
        ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() > 0; }));
        const int requests = server.requestCount();
        const SOCKET closed = record->sock;
        ASSERT_NE(INVALID_SOCKET, closed);
        Sleep(100);  // the thread has taken in the new socket and waits

        holdNextStamp = true;
        server.sendToLastSender(reply);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(stampHeld, 3000)) << "the thread never woke for the datagram";
        LARGE_INTEGER replyWaiting = {};
        switch (c.removal) {
        case REFRESH: {
            SendMessageA(panel->window(), WM_COMMAND, IDC_REFRESH, 0);
            ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() > requests; }));
            server.sendToLastSender(reply);
            u_long waiting = 0;
            DWORD start = GetTickCount();
            while (ioctlsocket(record->sock, FIONREAD, &waiting) == 0 && waiting == 0 && GetTickCount() - start < 3000)
                Sleep(1);
            ASSERT_GT(waiting, 0u) << "the reply to the next socket never came";
            QueryPerformanceCounter(&replyWaiting);
            break;
        }
        case REPLY_TIMER: SendMessageA(panel->window(), WM_TIMER, TIMER_REPLY_TIMEOUT, 0); break;
        case WINDOW_TAKEN: ASSERT_EQ(NPERR_NO_ERROR, panel->setWindow(NULL)); break;
        case DESTROYED: ASSERT_EQ(NPERR_NO_ERROR, panel->destroy()); break;
        }
        const SOCKET next = c.removal == REFRESH ? record->sock : INVALID_SOCKET;
        removalReturned = true;
        ResetEvent(threadWaits);
        SetEvent(stampReleased);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(threadWaits, 3000)) << "the thread did not go back to its wait";
        if (c.removal == REFRESH) {
            // The next socket's reply is posted once, whenever the thread looks at it.
            DWORD start = GetTickCount();
            while (GetTickCount() - start < 3000) {
                {
                    std::lock_guard<std::mutex> hold(seenLock);
                    if (!postedAfterRemoval.empty()) break;
                }
                Sleep(1);
            }
        }
        Sleep(20);
        removalReturned = false;

        std::vector<SOCKET> posted, asked;
        {
            std::lock_guard<std::mutex> hold(seenLock);
            posted.swap(postedAfterRemoval);
            asked.swap(askedAfterRemoval);
        }
        if (c.removal == REFRESH) {
            // The number of the closed socket may be the next one's: what the thread did
            // after the close is for the next socket only, the one notification of its reply.
            ASSERT_EQ(1u, posted.size()) << "notifications after the close";
            EXPECT_EQ(next, posted[0]);
            for (SOCKET s : asked) EXPECT_EQ(next, s);
            EXPECT_EQ(1, record->query.arrived);
            EXPECT_GE(record->query.arrivalTime, replyWaiting.QuadPart) << "the stamp is earlier than the reply";
        } else {
            EXPECT_TRUE(posted.empty()) << posted.size() << " notifications after the close";
            EXPECT_TRUE(asked.empty()) << asked.size() << " sockets asked after the close";
        }
        if (c.removal == REPLY_TIMER || c.removal == WINDOW_TAKEN) {
            EXPECT_EQ(INVALID_SOCKET, record->sock);
            EXPECT_EQ(0, record->query.arrived) << "the closed socket's datagram was stamped";
        }
        EXPECT_EQ(usesBefore, PluginHost::freedMemoryUses()) << "the thread used the freed record";
        EXPECT_EQ(1, PluginCalls::running());

        SendMessageA(other.window(), WM_COMMAND, IDC_REFRESH, 0);
        EXPECT_TRUE(shown(other)) << "the other panel's reply after the close";
        EXPECT_EQ(startedBefore + 1, PluginCalls::started()) << "the page's two panels share one thread";
        panel.reset();
        fstest::pumpFor(20);
    }
}

// ---- a panel destroyed from inside its reply

// The browser's own procedure of one panel's window: it ends that instance at the first
// erase of the window after it is armed, as a browser may from any message the plug-in
// passes on, and notes the plug-in's running threads when NPP_Destroy has returned.
Embed* destroyAtErase = NULL;
int runningAfterDestroy = -1;
LRESULT CALLBACK destroyingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND && destroyAtErase != NULL && destroyAtErase->window() == window) {
        Embed* embed = destroyAtErase;
        destroyAtErase = NULL;
        embed->destroy();
        runningAfterDestroy = PluginCalls::running();
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

struct InsideReplyCase {
    const char* what;
    int others;  // panels of the page beside the one destroyed
};

// The replies of the page's panels arrive together; one panel's reply repaints it, and the
// browser destroys that instance there. The others' replies are shown and their next
// queries answered by the same thread; the page's last panel ends the thread right there.
TEST(ReceiveThread, APanelDestroyedInsideItsReplyLeavesTheThreadServingTheOthers) {
    const InsideReplyCase cases[] = {{"beside three other panels", 3}, {"alone on its page", 0}};
    PluginHost host;
    PluginCalls calls(host);
    ASSERT_TRUE(calls.complete());
    FakeUdpServer server(fswin::answer(fswin::goodReply()), 100);
    for (const InsideReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int usesBefore = PluginHost::freedMemoryUses();
        const int startedBefore = PluginCalls::started();
        std::vector<std::unique_ptr<Embed>> others;
        for (int i = 0; i < c.others; i++)
            others.emplace_back(new Embed(host, fswin::KINGPIN_MIME, serverAttributes(server), 300, 100));
        Embed destroyed(host, fswin::KINGPIN_MIME, serverAttributes(server), 300, 100, false);
        HWND window = destroyed.window();
        SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)destroyingProc);
        destroyed.setWindow(window);
        ASSERT_TRUE(shown(destroyed));
        for (auto& embed : others) ASSERT_TRUE(shown(*embed));
        EXPECT_EQ(startedBefore + 1, PluginCalls::started());

        for (auto& embed : others) SendMessageA(embed->window(), WM_COMMAND, IDC_REFRESH, 0);
        SendMessageA(window, WM_COMMAND, IDC_REFRESH, 0);
        destroyAtErase = &destroyed;  // armed once the refresh has repainted: the next erase is the reply's
        runningAfterDestroy = -1;
        auto othersShown = [&] {
            for (auto& embed : others)
                if (embed->record()->statusText[0] != '\0') return false;
            return true;
        };
        EXPECT_TRUE(fstest::pumpUntil([&] { return destroyAtErase == NULL && othersShown(); }, 3000));
        EXPECT_EQ(NULL, destroyAtErase) << "the reply never repainted the panel";
        destroyAtErase = NULL;
        EXPECT_EQ(c.others > 0 ? 1 : 0, runningAfterDestroy) << "threads running when NPP_Destroy returned";
        for (int round = 0; round < 2 && c.others > 0; round++) {
            for (auto& embed : others) SendMessageA(embed->window(), WM_COMMAND, IDC_REFRESH, 0);
            for (auto& embed : others) EXPECT_TRUE(shown(*embed)) << "round " << round;
        }
        EXPECT_EQ(startedBefore + 1, PluginCalls::started()) << "the others' queries started a thread";
        EXPECT_EQ(c.others > 0 ? 1 : 0, PluginCalls::running());
        EXPECT_EQ(usesBefore, PluginHost::freedMemoryUses()) << "the plug-in used the freed record";
        others.clear();
        EXPECT_EQ(0, PluginCalls::running());
        if (IsWindow(window)) SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)DefWindowProcA);
    }
}

// ---- datagrams that arrive together

// Datagrams that are all there before the browser's thread reads: the thread wakes and
// notifies once, and the window takes every one at that notification, at most 32 (so that
// a flood leaves the browser's thread its other work) before the thread notifies the rest.
// After a read finds nothing, the next datagram is notified again. Unreal Tournament
// answers in several datagrams and keeps its socket open after its reply; copies of a
// datagram it has taken change nothing.
TEST(ReceiveThread, DatagramsThatArriveTogetherAreNotifiedOnce) {
    const std::string info = fstest::readCapture("unreal/info.txt");
    const std::string rules = fstest::readCapture("unreal/rules.txt");
    const std::string players = fstest::readCapture("unreal/players.txt");
    ASSERT_FALSE(info.empty() || rules.empty() || players.empty());
    struct Case {
        const char* what;
        std::vector<std::string> datagrams;
        int notifications;
    };
    const Case cases[] = {
        {"the reply's three datagrams", {info, rules, players}, 1},
        {"one more after the reply", {info}, 1},
        {"32, what one notification takes", std::vector<std::string>(32, info), 1},
        {"33", std::vector<std::string>(33, info), 2},
        {"70", std::vector<std::string>(70, info), 3},
    };
    PluginHost host;
    PluginCalls calls(host);
    ASSERT_TRUE(calls.complete());
    FakeUdpServer server(silent());
    Embed embed(host, "application/x-fragscope-unreal", {{"server", "127.0.0.1:" + std::to_string(server.port() - 1)}},
                400, 200);
    PluginInstance* record = embed.record();
    ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() == 2; }));
    const SOCKET sock = record->sock;
    ASSERT_NE(INVALID_SOCKET, sock);
    Sleep(50);  // the thread has taken in the socket and waits
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        repliesPosted = 0;
        for (const std::string& datagram : c.datagrams) server.sendToLastSender(datagram);
        Sleep(50);  // all have arrived, and the thread has notified, before the browser's thread reads
        ASSERT_TRUE(fstest::pumpUntil([&] {
            u_long waiting = 1;
            return ioctlsocket(sock, FIONREAD, &waiting) == 0 && waiting == 0;
        })) << "datagrams left unread";
        fstest::pumpFor(100);
        EXPECT_EQ(c.notifications, repliesPosted.load());
        EXPECT_STREQ("", record->statusText);
        EXPECT_STREQ("Facing Worlds Fan Club", record->hostName);
        EXPECT_EQ(2, record->players.count);
        EXPECT_EQ(sock, record->sock);
    }
}

}  // namespace
