// A soak: sixteen panels over the four games against servers that misbehave (flooding,
// silent, empty datagrams, cut replies), refreshed again and again with the automatic
// refresh at its shortest, then create, attach, detach and destroy cycles with queries
// outstanding. GDI and USER objects, kernel handles (sockets among them), private bytes
// and NPN_MemAlloc blocks are counted before and after: nothing may grow. It runs only
// when FRAGSCOPE_SOAK_REFRESHES is set (scripts/soak.sh sets it and FRAGSCOPE_SOAK_CYCLES).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "resources/resource.h"
#include "tests/wine/game_query.h"

#include <psapi.h>  // after the Windows headers it builds on

using fstest::Attributes;
using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;

namespace {

struct Counts {
    DWORD gdiObjects;
    DWORD userObjects;
    DWORD handles;
    size_t privateBytes;
    int allocations;
};

Counts countNow() {
    Counts counts;
    HANDLE process = GetCurrentProcess();
    counts.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    counts.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    counts.handles = 0;
    GetProcessHandleCount(process, &counts.handles);
    PROCESS_MEMORY_COUNTERS_EX memory;
    memset(&memory, 0, sizeof memory);
    GetProcessMemoryInfo(process, (PROCESS_MEMORY_COUNTERS*)&memory, sizeof memory);
    counts.privateBytes = memory.PrivateUsage;
    counts.allocations = PluginHost::liveAllocations();
    return counts;
}

void print(const char* when, const Counts& c) {
    printf("[ soak     ] %s: GDI %lu, USER %lu, handles %lu, private bytes %zu, NPN_MemAlloc blocks %d\n", when,
           (unsigned long)c.gdiObjects, (unsigned long)c.userObjects, (unsigned long)c.handles, c.privateBytes,
           c.allocations);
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

TEST(Soak, PanelsAgainstMisbehavingServersGrowNothing) {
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
        panels.emplace_back(new Embed(host, game.mimeType, Attributes{{"server", server}}, 240, 120));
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
    for (auto& panel : panels) SendMessageA(panel->record()->hwnd, WM_COMMAND, IDM_AUTOREFRESH, 0);
    fprintf(stderr, "soak: panels up\n");
    refreshAll(64);  // lists, fonts and sockets of every panel exist once
    fprintf(stderr, "soak: warmed\n");
    Counts before = countNow();
    print("before", before);
    ASSERT_GT(before.handles, 0u) << "this system does not report the process's handle count";
    ASSERT_GT(before.privateBytes, 0u) << "this system does not report the process's private bytes";

    refreshAll(refreshes);
    for (int i = 0; i < cycles; i++) {
        const Game& game = GAMES[i % 4];
        FakeUdpServer& server = *servers[i % 16];
        std::string address = "127.0.0.1:" + std::to_string(server.port() - game.portOffset);
        Embed cycle(host, game.mimeType, Attributes{{"server", address}}, 240, 120);
        // The query is on its way; the window goes and the instance with it.
        EXPECT_EQ(NPERR_NO_ERROR, cycle.setWindow(NULL));
        EXPECT_EQ(NPERR_NO_ERROR, cycle.destroy());
        if (i % 8 == 7) pumpFor(2);
        if (i % 100 == 99) fprintf(stderr, "soak: %d cycles\n", i + 1);
    }
    pumpFor(1500);
    Counts after = countNow();
    print("after", after);

    EXPECT_EQ(before.allocations, after.allocations);
    EXPECT_LE(after.gdiObjects, before.gdiObjects);
    EXPECT_LE(after.userObjects, before.userObjects);
    // A few handles come and go with Wine's own threads; a leak per refresh or cycle
    // would be hundreds.
    EXPECT_LE(after.handles, before.handles + 8);
    EXPECT_LE(after.privateBytes, before.privateBytes + 4 * 1024 * 1024);
    for (auto& panel : panels) SendMessageA(panel->record()->hwnd, WM_COMMAND, IDM_AUTOREFRESH, 0);
}

}  // namespace
