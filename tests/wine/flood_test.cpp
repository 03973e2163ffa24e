// Servers that keep answering, and datagrams no reply should be: a flood of replies at a
// panel leaves no more rows than one reply, the thread that reads them never blocks for
// long, and empty datagrams are refused without harm.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/wine/support/process_counts.h"
#include "tests/wine/game_query.h"

using fstest::FakeUdpServer;
using fstest::GameQuery;
using fstest::PluginHost;

namespace {

const std::vector<std::string> NO_REPLY;

FakeUdpServer::Responder silent() {
    return [](const std::string&) { return NO_REPLY; };
}

// The longest any one message kept the thread busy: its processor time, which a machine
// busy with other work does not inflate, and its time on the clock.
struct Blocking {
    double processorMs = 0;
    double clockMs = 0;
};

// Dispatches this thread's messages until done() holds or timeoutMs pass.
void dispatchMeasured(const std::function<bool()>& done, int timeoutMs, Blocking& blocking) {
    LARGE_INTEGER frequency, start, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            double processorBefore = fstest::threadProcessorMs();
            QueryPerformanceCounter(&before);
            TranslateMessage(&message);
            DispatchMessageA(&message);
            QueryPerformanceCounter(&after);
            double clock = (after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart;
            blocking.clockMs = std::max(blocking.clockMs, clock);
            blocking.processorMs = std::max(blocking.processorMs, fstest::threadProcessorMs() - processorBefore);
        }
        QueryPerformanceCounter(&after);
        if (done() || (after.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart > timeoutMs) return;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    }
}

// Sends count copies of datagram to the panel's socket from the server's, on a thread of
// its own, while the test's thread reads them.
class Flood {
public:
    Flood(FakeUdpServer& server, const std::string& datagram, int count)
        : sent(0), thread_([&server, datagram, count, this] {
              for (int i = 0; i < count; i++) {
                  server.sendToLastSender(datagram);
                  sent++;
                  if (i % 64 == 63) Sleep(1);  // about the pace a fast server keeps
              }
          }) {}
    ~Flood() { thread_.join(); }
    std::atomic<int> sent;

private:
    std::thread thread_;
};

// GameQuery's shell as the plug-in's window drives it: a notification for a socket that
// is no longer the instance's is ignored, as the window ignores it.
class ShellQuery : public GameQuery {
public:
    ShellQuery(PluginHost& host, const char* mimeType, const std::string& server)
        : GameQuery(host, mimeType, server) {
        HWND window = record()->hwnd;
        previous_ = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)filter);
        SetPropA(window, "ShellQuery", (HANDLE)this);
    }
    ~ShellQuery() {
        HWND window = record()->hwnd;
        if (window != NULL) {
            RemovePropA(window, "ShellQuery");
            SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)previous_);
        }
    }

private:
    static LRESULT CALLBACK filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        ShellQuery* self = (ShellQuery*)GetPropA(window, "ShellQuery");
        if (self == NULL) return DefWindowProcA(window, message, wParam, lParam);
        if (message == WM_SERVERREPLY && (SOCKET)wParam != self->record()->sock) return 0;
        return CallWindowProcA(self->previous_, window, message, wParam, lParam);
    }
    WNDPROC previous_;
};

// The game port whose queries reach the server: Unreal Tournament queries the port above.
std::string gamePort(const char* mimeType, const FakeUdpServer& server) {
    int offset = strcmp(mimeType, "application/x-fragscope-unreal") == 0 ? 1 : 0;
    return std::to_string(server.port() - offset);
}

struct FloodCase {
    const char* mimeType;
    const char* capture;   // the reply repeated
    size_t rowsOfOneReply;  // players rows the reply carries
};

struct RowCounts {
    size_t players, rules;
};

// What one copy of the reply puts in the lists, sent once after the query as the flood's
// copies are: the most any number of copies may leave there.
RowCounts rowsOfOneCopy(PluginHost& host, const FloodCase& c, const std::string& reply) {
    FakeUdpServer server(silent());
    ShellQuery query(host, c.mimeType, "127.0.0.1:" + gamePort(c.mimeType, server));
    if (query.send() != 1 || !fstest::pumpUntil([&] { return server.requestCount() > 0; })) return {0, 0};
    server.sendToLastSender(reply);
    query.waitForResults(1);
    fstest::pumpFor(200);
    return {query.players().size(), query.rules().size()};
}

class RepeatedReplies : public ::testing::TestWithParam<FloodCase> {};

TEST_P(RepeatedReplies, LeaveNoMoreRowsThanOneReplyAndBlockNothingForLong) {
    const FloodCase& c = GetParam();
    const std::string reply = fstest::readCapture(c.capture);
    ASSERT_FALSE(reply.empty());
    const int COUNT = 10000;
    PluginHost host;
    const RowCounts one = rowsOfOneCopy(host, c, reply);
    ASSERT_EQ(c.rowsOfOneReply, one.players) << c.capture << ": one copy of the reply";
    FakeUdpServer server(silent());
    ShellQuery query(host, c.mimeType, "127.0.0.1:" + gamePort(c.mimeType, server));
    ASSERT_EQ(1, query.send()) << query.record()->statusText;
    ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() > 0; }));
    Blocking longest;
    {
        Flood flood(server, reply, COUNT);
        dispatchMeasured([&] { return flood.sent == COUNT; }, 60000, longest);
        dispatchMeasured([] { return false; }, 300, longest);
    }
    size_t players = query.players().size();
    size_t rules = query.rules().size();
    // Each reply kind is taken once per query: 10,000 copies leave what one leaves.
    EXPECT_EQ(one.players, players) << c.capture;
    EXPECT_LE(rules, one.rules) << c.capture;
    // And whatever a query takes in, no list grows past its cap of 512 rows.
    EXPECT_LE(players, 512u) << c.capture;
    EXPECT_LE(rules, 512u) << c.capture;
    EXPECT_LT(longest.processorMs, 250.0) << c.capture << ": one message kept the thread " << longest.processorMs
                                          << " ms";
    PluginInstance* record = query.record();
    EXPECT_LT(strlen(record->hostName), sizeof record->hostName);
    EXPECT_LT(strlen(record->playerCountText), sizeof record->playerCountText);
    printf("[ flood    ] %s: %d replies sent, %zu handled, %zu player rows (one copy: %zu), %zu rules rows (one copy: "
           "%zu), longest message %.1f ms of processor time, %.1f ms on the clock\n",
           c.capture, COUNT, query.results.size(), players, one.players, rules, one.rules, longest.processorMs,
           longest.clockMs);
}

INSTANTIATE_TEST_SUITE_P(
    EveryGame, RepeatedReplies,
    ::testing::Values(FloodCase{"application/x-fragscope-halflife", "halflife/players.bin", 3},
                      FloodCase{"application/x-fragscope-unreal", "unreal/players.txt", 2},
                      FloodCase{"application/x-fragscope-quake3", "quake3/osp_ctf.bin", 4},
                      FloodCase{"application/x-fragscope-plugin", "kingpin/status_reply.bin", 4}));

// The single-datagram games take one reply and close the socket: a repeat adds nothing.
TEST(RepeatedReplies, OfASingleDatagramGameAddNoRowsAgain) {
    struct Case {
        const char* mimeType;
        const char* capture;
    } cases[] = {{"application/x-fragscope-quake3", "quake3/baseq3_ffa.bin"},
                 {"application/x-fragscope-plugin", "kingpin/status_reply.bin"}};
    for (const Case& c : cases) {
        const std::string reply = fstest::readCapture(c.capture);
        PluginHost host;
        FakeUdpServer server([reply](const std::string&) { return std::vector<std::string>(50, reply); });
        ShellQuery query(host, c.mimeType, "127.0.0.1:" + server.portText());
        ASSERT_EQ(1, query.send());
        ASSERT_TRUE(query.waitForResults(1)) << c.capture;
        size_t rows = query.players().size() + query.rules().size();
        fstest::pumpFor(500);
        EXPECT_EQ((std::vector<int>{1}), query.results) << c.capture;
        EXPECT_EQ(INVALID_SOCKET, query.record()->sock) << c.capture;
        EXPECT_EQ(rows, query.players().size() + query.rules().size()) << c.capture;
    }
}

// Datagrams of no bytes at all, at every game: refused as no reply, nothing listed.
TEST(EmptyDatagrams, AreRefusedWithoutRows) {
    const char* types[] = {"application/x-fragscope-quake3", "application/x-fragscope-plugin",
                           "application/x-fragscope-halflife", "application/x-fragscope-unreal"};
    for (const char* type : types) {
        PluginHost host;
        FakeUdpServer server([](const std::string&) { return std::vector<std::string>{std::string()}; });
        ShellQuery query(host, type, "127.0.0.1:" + gamePort(type, server));
        ASSERT_EQ(1, query.send()) << type;
        ASSERT_TRUE(query.waitForResults(1)) << type;
        EXPECT_EQ(0, query.results[0]) << type;
        EXPECT_STREQ("Invalid packet", query.record()->statusText) << type;
        EXPECT_TRUE(query.players().empty() && query.rules().empty()) << type;
    }
}

}  // namespace
