// A soak: sixteen panels over the four games against servers that misbehave (flooding,
// silent, empty datagrams, cut replies), refreshed again and again with the automatic
// refresh at its shortest, then create, attach, detach and destroy cycles with queries
// outstanding. GDI objects, windows, kernel handles (sockets among them), heap bytes and
// NPN_MemAlloc and NPN_MemFree calls are counted before and after: nothing may grow. The
// scripts/soak.sh runs it through FRAGSCOPE_SOAK_REFRESHES and FRAGSCOPE_SOAK_CYCLES.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "resources/resource.h"
#include "tests/wine/game_query.h"
#include "tests/wine/support/process_counts.h"

using fstest::Attributes;
using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;

namespace {

// The test host stacks its embeds down the screen, and an embed below its bottom edge
// gets no first paint and sends no query: the sixteen panels and a cycle's embed fit
// (17 x 56 pixels in 1,024).
const int PANEL_HEIGHT = 56;

// Heap bytes that may come and go with Wine's own caches; a leak of a row, a text or a
// socket buffer per refresh or per cycle grows the heap by far more over the soak.
const size_t HEAP_SLACK = 512 * 1024;

struct Counts {
    int gdiObjects;
    int windows;  // the USER objects that matter: the panels' windows and controls
    int handles;  // kernel handles, sockets among them
    size_t heapBytes;
    int allocations;  // NPN_MemAlloc blocks not given back
    int memAllocs, memFrees;
    std::map<std::string, int> handleTypes;  // kernel handles by type, to tell what grew
};

std::map<std::string, int> byType(const std::string& handles) {
    std::map<std::string, int> types;
    size_t start = 0;
    for (size_t end; (end = handles.find(' ', start)) != std::string::npos; start = end + 1) {
        std::string entry = handles.substr(start, end - start);
        types[entry.substr(0, entry.find(':'))]++;
    }
    return types;
}

std::string typesText(const std::map<std::string, int>& types) {
    std::string text;
    for (const auto& type : types) text += type.first + " " + std::to_string(type.second) + ", ";
    return text;
}

Counts countNow() {
    std::string handles;
    Counts counts{fstest::gdiObjects(),     fstest::threadWindows(),       fstest::kernelHandles(&handles),
                  fstest::heapBytesInUse(), PluginHost::liveAllocations(), PluginHost::totalAllocations(),
                  PluginHost::totalFrees(),  {}};
    counts.handleTypes = byType(handles);
    return counts;
}

void print(const char* when, const Counts& c) {
    auto untyped = c.handleTypes.find("0");
    printf("[ soak     ] %s: GDI objects %d, windows %d, kernel handles %d (%d of them Wine's of no type), heap "
           "bytes in use %zu, NPN_MemAlloc blocks live %d (%d allocated, %d freed)\n",
           when, c.gdiObjects, c.windows, c.handles, untyped == c.handleTypes.end() ? 0 : untyped->second,
           c.heapBytes, c.allocations, c.memAllocs, c.memFrees);
}

int fromEnvironment(const char* name, int fallback) {
    const char* text = getenv(name);
    return text != NULL && atoi(text) > 0 ? atoi(text) : fallback;
}

struct Game {
    const char* mimeType;
    const char* capture;
    int portOffset;  // the query port above the game port
};

const Game GAMES[4] = {{"application/x-fragscope-quake3", "quake3/osp_ctf.bin", 0},
                       {"application/x-fragscope-plugin", "kingpin/status_reply.bin", 0},
                       {"application/x-fragscope-halflife", "halflife/players.bin", 0},
                       {"application/x-fragscope-unreal", "unreal/players.txt", 1}};

// The four ways a server misbehaves here: twenty copies of its reply, nothing, a datagram
// of no bytes, and the first half of its reply.
FakeUdpServer::Responder misbehaving(int how, const std::string& reply) {
    switch (how) {
    case 0: return [reply](const std::string&) { return std::vector<std::string>(20, reply); };
    case 1: return [](const std::string&) { return std::vector<std::string>(); };
    case 2: return [](const std::string&) { return std::vector<std::string>{std::string()}; };
    default: return [reply](const std::string&) { return std::vector<std::string>{reply.substr(0, reply.size() / 2)}; };
    }
}

// Dispatches messages for ms milliseconds, looking at the clock after each one: with the
// flooding servers answering every refresh, the queue may never run empty.
void pumpFor(int ms) {
    DWORD start = GetTickCount();
    while ((int)(GetTickCount() - start) < ms) {
        MSG message;
        if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
        }
    }
}

class AutoRefreshOfOneSecond {
public:
    AutoRefreshOfOneSecond() {
        RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Orvane\\srvwatch", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key_, NULL);
        DWORD one = 1;
        RegSetValueExA(key_, "Auto Refresh", 0, REG_DWORD, (const BYTE*)&one, sizeof one);
    }
    ~AutoRefreshOfOneSecond() {
        RegDeleteValueA(key_, "Auto Refresh");
        RegCloseKey(key_);
    }

private:
    HKEY key_;
};

// A window that posts itself its message again each time it gets it, up to LIMIT times:
// a queue that does not run empty, as sixteen panels refreshing every second against
// flooding servers keep it.
struct EndlessQueue {
    static constexpr int LIMIT = 100000;
    static int dispatched;
    HWND window;
    EndlessQueue() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = "FragscopeTestEndlessQueue";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
        dispatched = 0;
        PostMessageA(window, WM_APP, 0, 0);
    }
    ~EndlessQueue() {
        DestroyWindow(window);
        MSG message;
        while (PeekMessageA(&message, NULL, WM_APP, WM_APP, PM_REMOVE)) {
        }
    }
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
        if (++dispatched < LIMIT) PostMessageA(window, WM_APP, 0, 0);
        return 0;
    }
};
int EndlessQueue::dispatched = 0;

// The test host's pumps end on time while the queue never runs empty: a pump that waited
// for an empty queue kept the soak's first destroyed embed from coming back.
TEST(TestHostPump, EndsWhileTheQueueNeverRunsEmpty) {
    PluginHost host;
    {
        EndlessQueue queue;
        fstest::pumpFor(50);
        EXPECT_GT(EndlessQueue::dispatched, 0);
        EXPECT_LT(EndlessQueue::dispatched, EndlessQueue::LIMIT) << "pumpFor waited for an empty queue";
    }
    {
        EndlessQueue queue;
        const Attributes server{{"server", "127.0.0.1:1"}};
        std::unique_ptr<Embed> panel(new Embed(host, "application/x-fragscope-plugin", server));
        panel.reset();
        EXPECT_LT(EndlessQueue::dispatched, EndlessQueue::LIMIT) << "an embed's destructor waited for an empty queue";
    }
}

TEST(Soak, PanelsAgainstMisbehavingServersGrowNothing) {
    // Minutes long: scripts/soak.sh runs it.
    if (getenv("FRAGSCOPE_SOAK_REFRESHES") == NULL) GTEST_SKIP() << "the soak runs from scripts/soak.sh";
    const int refreshes = fromEnvironment("FRAGSCOPE_SOAK_REFRESHES", 320);
    const int cycles = fromEnvironment("FRAGSCOPE_SOAK_CYCLES", 100);
    AutoRefreshOfOneSecond setting;
    PluginHost host;
    std::vector<std::unique_ptr<FakeUdpServer>> servers;
    std::vector<std::unique_ptr<Embed>> panels;
    for (int i = 0; i < 16; i++) {
        const Game& game = GAMES[i % 4];
        servers.emplace_back(new FakeUdpServer(misbehaving(i / 4, fstest::readCapture(game.capture))));
        std::string server = "127.0.0.1:" + std::to_string(servers.back()->port() - game.portOffset);
        panels.emplace_back(new Embed(host, game.mimeType, Attributes{{"server", server}}, 240, PANEL_HEIGHT));
        ASSERT_NE(nullptr, panels.back()->record());
    }
    auto refreshAll = [&](int count) {
        for (int n = 0; n < count; n++) {
            PluginInstance* record = panels[n % 16]->record();
            SendMessageA(record->hwnd, WM_COMMAND, IDC_REFRESH, 0);
            if (n % 16 == 15) pumpFor(5);
        }
        pumpFor(600);  // the last replies and reply timers
    };
    auto toggleAutoRefresh = [&] {
        for (auto& panel : panels) SendMessageA(panel->record()->hwnd, WM_COMMAND, IDM_AUTOREFRESH, 0);
    };
    // Counted at rest: the automatic refresh off, every panel refreshed once more and its
    // query ended by a reply, an error or the reply timer. Each panel then holds what its
    // server leaves it every time (the Half Life and Unreal Tournament sockets stay open
    // after a reply), where a count taken while queries come and go would differ by the
    // sockets, threads and events of the queries under way.
    auto waiting = [&] {
        for (auto& panel : panels) {
            if (strcmp(panel->record()->statusText, "Waiting for response") == 0) return true;
        }
        return false;
    };
    auto countAtRest = [&] {
        toggleAutoRefresh();
        refreshAll(16);
        // The silent servers' panels wait for their reply timer, which a busy machine
        // delays: a count taken before it fires finds their queries' handles.
        fstest::pumpUntil([&] { return !waiting(); }, 20 * REPLY_TIMEOUT_MS);
        pumpFor(300);
        Counts counts = countNow();
        toggleAutoRefresh();
        return counts;
    };
    toggleAutoRefresh();
    fprintf(stderr, "soak: panels up\n");
    refreshAll(64);  // lists, fonts and sockets of every panel exist once
    fprintf(stderr, "soak: warmed\n");
    Counts before = countAtRest();
    print("before", before);
    ASSERT_GT(before.gdiObjects, 0) << "cannot read the GDI handle table";
    ASSERT_GT(before.handles, 0) << "cannot read the handle list";
    ASSERT_GT(before.heapBytes, 0u) << "cannot walk the process heap";

    refreshAll(refreshes);
    fprintf(stderr, "soak: %d refreshes\n", refreshes);
    int outstanding = 0;
    for (int i = 0; i < cycles; i++) {
        const Game& game = GAMES[i % 4];
        FakeUdpServer& server = *servers[i % 16];
        std::string address = "127.0.0.1:" + std::to_string(server.port() - game.portOffset);
        Embed cycle(host, game.mimeType, Attributes{{"server", address}}, 240, PANEL_HEIGHT);
        // The first paint sent the query, which is on its way; the window goes and the
        // instance with it.
        outstanding += cycle.record()->sock != INVALID_SOCKET;
        EXPECT_EQ(NPERR_NO_ERROR, cycle.setWindow(NULL));
        EXPECT_EQ(NPERR_NO_ERROR, cycle.destroy());
        if (i % 8 == 7) pumpFor(2);
        if (i % 100 == 99) fprintf(stderr, "soak: %d cycles\n", i + 1);
    }
    Counts after = countAtRest();
    print("after", after);
    printf("[ soak     ] %d refreshes pressed, %d create, attach, detach and destroy cycles, %d of them with "
           "their query outstanding\n",
           refreshes, cycles, outstanding);
    EXPECT_EQ(cycles, outstanding) << "cycles whose query was on its way when the window went";

    EXPECT_EQ(before.allocations, after.allocations) << "NPN_MemAlloc blocks";
    // Every cycle's instance took its record through NPN_MemAlloc and gave it back.
    EXPECT_GE(after.memAllocs - before.memAllocs, cycles);
    EXPECT_EQ(after.memAllocs - before.memAllocs, after.memFrees - before.memFrees);
    EXPECT_EQ(before.windows, after.windows) << "windows";
    // Wine's own threads and caches make a few GDI objects and handles come and go; a leak
    // per refresh or per cycle would be hundreds.
    EXPECT_LE(after.gdiObjects, before.gdiObjects + 4) << "GDI objects";
    // Handles of the kinds a query makes (sockets, events, threads) may differ by Wine's
    // few; Wine's own objects of no type (type 0 in the handle list, none of them the
    // plug-in's making) came and went by up to 10 over a full run. A leak per query or per
    // cycle would be thousands of either.
    const int untypedBefore = before.handleTypes["0"], untypedAfter = after.handleTypes["0"];
    EXPECT_LE(after.handles - untypedAfter, before.handles - untypedBefore + 8)
        << "kernel handles and sockets; before: " << typesText(before.handleTypes)
        << "after: " << typesText(after.handleTypes);
    EXPECT_LE(untypedAfter, untypedBefore + 64) << "Wine's objects of no type";
    EXPECT_LE(after.heapBytes, before.heapBytes + HEAP_SLACK) << "heap bytes";
    toggleAutoRefresh();
}

}  // namespace

