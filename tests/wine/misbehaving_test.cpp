// Servers that misbehave, against panels in the plug-in's own window: a stream of a
// thousand datagrams a second, a refresh pressed while replies stream in, a closed port,
// the largest datagram at each game, and sixteen panels on a server that rate-limits. Each
// test asserts what the panel shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "resources/resource.h"
#include "tests/wine/support/process_counts.h"
#include "tests/wine/game_query.h"

using fstest::Attributes;
using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;

namespace {

const char HALFLIFE[] = "application/x-fragscope-halflife";
const char UNREAL[] = "application/x-fragscope-unreal";
const char QUAKE3[] = "application/x-fragscope-quake3";
const char KINGPIN[] = "application/x-fragscope-plugin";
const size_t LARGEST_DATAGRAM = 65507;

FakeUdpServer::Responder silent() {
    return [](const std::string&) { return std::vector<std::string>(); };
}

// The page's address of a server: Unreal Tournament queries the port above the page's.
std::string serverText(const char* mimeType, uint16_t queryPort) {
    int offset = strcmp(mimeType, UNREAL) == 0 ? 1 : 0;
    return "127.0.0.1:" + std::to_string(queryPort - offset);
}

std::unique_ptr<Embed> panelOn(PluginHost& host, const char* mimeType, uint16_t queryPort, int height = 120) {
    return std::unique_ptr<Embed>(
        new Embed(host, mimeType, Attributes{{"server", serverText(mimeType, queryPort)}}, 240, height));
}

std::vector<std::vector<std::string>> players(Embed& panel) { return fstest::listRows(panel.record()->playersList); }
std::vector<std::vector<std::string>> rules(Embed& panel) { return fstest::listRows(panel.record()->rulesList); }

bool listsName(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
    for (const auto& row : rows) {
        if (std::find(row.begin(), row.end(), name) != row.end()) return true;
    }
    return false;
}

void appendInt32(std::string& bytes, int32_t value) {
    for (int i = 0; i < 4; i++) bytes += (char)((uint32_t)value >> (8 * i));
}

// A Half Life players reply: ff ff ff ff 'D', the count, then per player its index, name,
// score and time on the server.
std::string halfLifePlayers(const std::vector<std::string>& names) {
    std::string reply("\xff\xff\xff\xff" "D", 5);
    reply += (char)names.size();
    for (size_t i = 0; i < names.size(); i++) {
        reply += (char)i;
        reply += names[i];
        reply += '\0';
        appendInt32(reply, (int32_t)(10 * i));
        float seconds = 60.0f;
        uint32_t bits;
        memcpy(&bits, &seconds, sizeof bits);
        appendInt32(reply, (int32_t)bits);
    }
    return reply;
}

// The page's message loop, timed: the longest any one message kept it, in processor time
// (which other work on a busy machine does not inflate) and on the clock.
struct PageLoop {
    double longestProcessorMs = 0;
    double longestClockMs = 0;
    long messages = 0;

    void runUntil(const std::function<bool()>& done, int timeoutMs) {
        double start = fstest::clockMs();
        while (!done() && fstest::clockMs() - start < timeoutMs) {
            MSG message;
            if (!PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
                continue;
            }
            double processorBefore = fstest::threadProcessorMs();
            double clockBefore = fstest::clockMs();
            TranslateMessage(&message);
            DispatchMessageA(&message);
            longestClockMs = std::max(longestClockMs, fstest::clockMs() - clockBefore);
            longestProcessorMs = std::max(longestProcessorMs, fstest::threadProcessorMs() - processorBefore);
            messages++;
        }
    }
};

// Sends a datagram, the first or the one `send` set since, to the server's last sender
// from a thread of its own, at a rate per second, until stopped or `seconds` have passed.
class Stream {
public:
    Stream(FakeUdpServer& server, const std::string& first, int perSecond, double seconds)
        : sent(0), current_(first), stop_(false), thread_([this, &server, perSecond, seconds] {
              double start = fstest::clockMs();
              for (;;) {
                  double elapsed = fstest::clockMs() - start;
                  if (stop_ || elapsed >= seconds * 1000) break;
                  long due = (long)(elapsed * perSecond / 1000) + 1;
                  while (sent < due) {
                      std::string datagram;
                      {
                          std::lock_guard<std::mutex> lock(mutex_);
                          datagram = current_;
                      }
                      server.sendToLastSender(datagram);
                      sent++;
                  }
                  Sleep(1);
              }
              finished = true;
          }) {}
    ~Stream() {
        stop_ = true;
        thread_.join();
    }
    void send(const std::string& datagram) {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = datagram;
    }
    std::atomic<long> sent;
    std::atomic<bool> finished{false};

private:
    std::mutex mutex_;
    std::string current_;
    std::atomic<bool> stop_;
    std::thread thread_;
};

// A thousand players replies a second for ten seconds at a Half Life panel, whose socket
// stays open between replies, and at an Unreal Tournament panel, which reads datagrams
// until its reply ends: each panel shows one reply's rows, and no message of the page's
// loop blocks it for long.
struct StreamCase {
    const char* mimeType;
    std::string reply;
    size_t rows;
    const char* someone;
};

TEST(MisbehavingServer, ThousandDatagramsASecondForTenSeconds) {
    const StreamCase cases[] = {
        {HALFLIFE, halfLifePlayers({"Gordon", "Alyx", "Barney"}), 3, "Alyx"},
        {UNREAL, "\\player_0\\Raptor\\frags_0\\27\\player_1\\Blade\\frags_1\\5\\queryid\\7.1\\final\\", 2,
         "Blade"},
    };
    for (const StreamCase& c : cases) {
        PluginHost host;
        FakeUdpServer server(silent());
        auto panel = panelOn(host, c.mimeType, server.port());
        ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() > 0; })) << c.mimeType;
        PageLoop loop;
        {
            Stream stream(server, c.reply, 1000, 10.0);
            loop.runUntil([&] { return stream.finished.load(); }, 30000);
            printf("[ stream   ] %s: %ld datagrams in 10 s; the page's loop dispatched %ld messages, the longest "
                   "took %.1f ms of processor time, %.1f ms on the clock\n",
                   c.mimeType, stream.sent.load(), loop.messages, loop.longestProcessorMs, loop.longestClockMs);
            EXPECT_GE(stream.sent, 9000) << c.mimeType;
        }
        loop.runUntil([] { return false; }, 300);
        EXPECT_STREQ("", panel->record()->statusText) << c.mimeType;
        EXPECT_EQ(c.rows, players(*panel).size()) << c.mimeType << ": one reply's rows";
        EXPECT_TRUE(listsName(players(*panel), c.someone)) << c.mimeType;
        // Coarse bounds: a message that read the stream in a loop, or sorted and repainted
        // for every datagram, would take whole seconds.
        EXPECT_LT(loop.longestProcessorMs, 250.0) << c.mimeType;
        EXPECT_LT(loop.longestClockMs, 5000.0) << c.mimeType;
        EXPECT_GT(loop.messages, 100) << c.mimeType;
    }
}

// Refresh pressed again and again while a server streams replies: the panel ends with the
// rows of the reply the new query got, none of the earlier query's, and only one reply's.
TEST(MisbehavingServer, RefreshPressedWhileRepliesStreamIn) {
    const std::string before = halfLifePlayers({"Gordon", "Alyx", "Barney"});
    const std::string after = halfLifePlayers({"Eli", "Kleiner"});
    PluginHost host;
    FakeUdpServer server(silent());
    auto panel = panelOn(host, HALFLIFE, server.port());
    ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() > 0; }));
    Stream stream(server, before, 500, 20.0);
    ASSERT_TRUE(fstest::pumpUntil([&] { return players(*panel).size() == 3; }));
    // The stream turns to the new reply before the refresh: a datagram that still reaches
    // the panel after it belongs to the old query only if it came to the old socket.
    stream.send(after);
    long switched = stream.sent;
    ASSERT_TRUE(fstest::pumpUntil([&] { return stream.sent > switched + 20; }));
    HWND window = panel->record()->hwnd;
    for (int i = 0; i < 5; i++) {
        SendMessageA(window, WM_COMMAND, IDC_REFRESH, 0);
        fstest::pumpFor(30);
    }
    ASSERT_TRUE(fstest::pumpUntil([&] { return players(*panel).size() == 2; }));
    fstest::pumpFor(500);  // the stream goes on
    auto rows = players(*panel);
    EXPECT_EQ(2u, rows.size());
    EXPECT_TRUE(listsName(rows, "Eli") && listsName(rows, "Kleiner"));
    for (const char* stale : {"Gordon", "Alyx", "Barney"}) EXPECT_FALSE(listsName(rows, stale)) << stale;
    EXPECT_STREQ("", panel->record()->statusText);
}

// A port nobody listens on. Its ICMP port unreachable reaches the connected socket as an
// error: under Wine the one-datagram queries get no read event for it and end "Timed out"
// at the reply timer, while the Half Life query's later requests fail to send and it ends
// at once with "Send error (10061)", the connection refused (Windows reports the closed
// port as 10054, WSAECONNRESET, on a send or on the read). The panel neither waits for
// ever nor shows a reply.
TEST(MisbehavingServer, ClosedPortEndsInAnError) {
    const std::vector<std::string> failures = {"Timed out", "Send error (10061)", "Send error (10054)",
                                               "Receive error (10054)"};
    PluginHost host;
    std::vector<std::unique_ptr<Embed>> panels;
    const char* types[] = {QUAKE3, KINGPIN, HALFLIFE, UNREAL};
    for (const char* type : types) {
        uint16_t closedPort;
        {
            FakeUdpServer gone(silent());
            closedPort = gone.port();
        }
        panels.push_back(panelOn(host, type, closedPort));
    }
    ASSERT_TRUE(fstest::pumpUntil(
        [&] {
            for (auto& panel : panels) {
                if (strcmp(panel->record()->statusText, "Waiting for response") == 0) return false;
            }
            return true;
        },
        REPLY_TIMEOUT_MS + 2000));
    std::vector<std::string> first;
    for (auto& panel : panels) first.push_back(panel->record()->statusText);
    fstest::pumpFor(REPLY_TIMEOUT_MS + 300);  // past the reply timer
    for (size_t i = 0; i < panels.size(); i++) {
        PluginInstance* record = panels[i]->record();
        printf("[ closed   ] %s: \"%s\", then \"%s\"\n", types[i], first[i].c_str(), record->statusText);
        EXPECT_NE(failures.end(), std::find(failures.begin(), failures.end(), record->statusText))
            << types[i] << ": " << record->statusText;
        EXPECT_STREQ("", record->hostName) << types[i];
        EXPECT_STREQ("", record->pingText) << types[i];
        EXPECT_TRUE(players(*panels[i]).empty() && rules(*panels[i]).empty()) << types[i];
    }
}

// The largest datagram UDP carries, 65,507 bytes, holding far more rows than a list
// takes: taken in without error and shown, each list stopped at its 512 rows (an Unreal
// Tournament players datagram at the 64 players it may hold).
struct LargestCase {
    const char* mimeType;
    std::function<std::string(size_t)> build;  // a reply of exactly the given length
    bool rulesFill;                            // the rows are rules, not players
    size_t rows;                               // the rows shown
    const char* hostName;                      // shown from the reply, or "" when it has none
};

// Appends to head the rows that `row(i)` makes while they and the tail fit in length.
std::string fillTo(std::string head, const std::string& tail, size_t length,
                   const std::function<std::string(int)>& row) {
    for (int i = 0;; i++) {
        std::string next = row(i);
        if (head.size() + next.size() + tail.size() > length) break;
        head += next;
    }
    return head;
}

std::string quake3Largest(size_t length) {
    std::string reply = fillTo("\xff\xff\xff\xffstatusResponse\n\\sv_hostname\\Largest\\sv_maxclients\\16\n", "",
                               length - 16, [](int i) { return "0 0 \"p" + std::to_string(i) + "\"\n"; });
    return reply + std::string(length - reply.size() - 1, ' ') + "\n";
}

std::string kingpinLargest(size_t length) {
    std::string reply = fillTo("\xff\xff\xff\xffprint\n\\hostname\\Largest\\maxclients\\16\n", "", length - 16,
                               [](int i) { return "0 0 \"p" + std::to_string(i) + "\"\n"; });
    return reply + std::string(length - reply.size() - 1, ' ') + "\n";
}

std::string halfLifeLargest(size_t length) {
    std::string reply = fillTo(std::string("\xff\xff\xff\xff" "E\xff\xff", 7), "", length - 16,
                               [](int i) { return "r" + std::to_string(i) + '\0' + "v" + '\0'; });
    std::string pad = "pad" + std::string(length - reply.size() - 6, 'x');
    return reply + pad + '\0' + "v" + '\0';
}

const char UNREAL_TAIL[] = "\\queryid\\1.1\\final\\";

std::string unrealLargestRules(size_t length) {
    std::string reply = fillTo("\\hostname\\Largest\\maxplayers\\16", UNREAL_TAIL, length - 16,
                               [](int i) { return "\\r" + std::to_string(i) + "\\v"; });
    return reply + "\\pad\\" + std::string(length - reply.size() - 5 - strlen(UNREAL_TAIL), 'x') + UNREAL_TAIL;
}

std::string unrealLargestPlayers(size_t length) {
    std::string reply = fillTo("", UNREAL_TAIL, length - 16, [](int i) {
        std::string n = std::to_string(i);
        return "\\player_" + n + "\\p" + n + "\\frags_" + n + "\\0";
    });
    return reply + "\\pad\\" + std::string(length - reply.size() - 5 - strlen(UNREAL_TAIL), 'x') + UNREAL_TAIL;
}

TEST(MisbehavingServer, LargestDatagramAtEachGame) {
    const LargestCase cases[] = {{QUAKE3, quake3Largest, false, 512, "Largest"},
                                 {KINGPIN, kingpinLargest, false, 512, "Largest"},
                                 {HALFLIFE, halfLifeLargest, true, 512, ""},
                                 {UNREAL, unrealLargestRules, true, 512, "Largest"},
                                 {UNREAL, unrealLargestPlayers, false, 64, ""}};
    PluginHost host;
    for (const LargestCase& c : cases) {
        const std::string reply = c.build(LARGEST_DATAGRAM);
        ASSERT_EQ(LARGEST_DATAGRAM, reply.size()) << c.mimeType;
        FakeUdpServer server(silent());
        auto panel = panelOn(host, c.mimeType, server.port());
        ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() > 0; })) << c.mimeType;
        server.sendToLastSender(reply);
        auto shown = [&] { return c.rulesFill ? rules(*panel) : players(*panel); };
        ASSERT_TRUE(fstest::pumpUntil([&] { return shown().size() >= c.rows; }, 5000))
            << c.mimeType << ": " << panel->record()->statusText << ", " << shown().size() << " rows";
        fstest::pumpFor(200);
        EXPECT_EQ(c.rows, shown().size()) << c.mimeType;
        EXPECT_STREQ(c.hostName, panel->record()->hostName) << c.mimeType;
        EXPECT_STRNE("Waiting for response", panel->record()->statusText) << c.mimeType;
        printf("[ largest  ] %s: %zu rows shown, status \"%s\"\n", c.mimeType, shown().size(),
               panel->record()->statusText);
    }
}

// A Quake 3-engine server's limit: ten status requests from an address in a burst, then
// one a second. Sixteen panels on one page query it at once: the ones answered show the
// reply, the others "Timed out" with nothing listed; no panel shows anything else.
TEST(MisbehavingServer, SixteenPanelsOnARateLimitingServer) {
    const std::string reply = fstest::readCapture("quake3/osp_ctf.bin");
    ASSERT_FALSE(reply.empty());
    struct Limit {
        std::mutex mutex;
        double tokens = 10;
        double last = fstest::clockMs();
        int answered = 0;
    };
    auto limit = std::make_shared<Limit>();
    FakeUdpServer server([limit, reply](const std::string&) {
        std::lock_guard<std::mutex> lock(limit->mutex);
        double now = fstest::clockMs();
        limit->tokens = std::min(10.0, limit->tokens + (now - limit->last) / 1000.0);
        limit->last = now;
        if (limit->tokens < 1) return std::vector<std::string>();
        limit->tokens -= 1;
        limit->answered++;
        return std::vector<std::string>{reply};
    });
    PluginHost host;
    std::vector<std::unique_ptr<Embed>> panels;
    for (int i = 0; i < 16; i++) panels.push_back(panelOn(host, QUAKE3, server.port(), 60));
    auto settled = [&] {
        for (auto& panel : panels) {
            if (strcmp(panel->record()->statusText, "Waiting for response") == 0) return false;
        }
        return true;
    };
    ASSERT_TRUE(fstest::pumpUntil(settled, REPLY_TIMEOUT_MS + 3000));
    fstest::pumpFor(200);
    int shown = 0, timedOut = 0;
    std::vector<std::vector<std::string>> replyRows;
    std::string replyHost;
    for (auto& panel : panels) {
        PluginInstance* record = panel->record();
        if (strcmp(record->statusText, "") == 0) {
            // Every panel answered shows the same reply, whole.
            if (shown++ == 0) {
                replyRows = players(*panel);
                replyHost = record->hostName;
            }
            EXPECT_FALSE(replyRows.empty());
            EXPECT_EQ(replyRows, players(*panel));
            EXPECT_NE("", replyHost);
            EXPECT_EQ(replyHost, record->hostName);
        } else {
            EXPECT_STREQ("Timed out", record->statusText);
            timedOut += strcmp(record->statusText, "Timed out") == 0;
            EXPECT_TRUE(players(*panel).empty() && rules(*panel).empty());
        }
    }
    printf("[ limit    ] %d requests, %d answered: %d panels show the reply, %d \"Timed out\"\n",
           server.requestCount(), limit->answered, shown, timedOut);
    EXPECT_EQ(16, server.requestCount());
    EXPECT_GE(limit->answered, 10);
    EXPECT_EQ(limit->answered, shown);
    EXPECT_EQ(16 - shown, timedOut);
    EXPECT_GT(timedOut, 0) << "sixteen queries came within six seconds";
}

}  // namespace
