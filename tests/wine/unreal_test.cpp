// The Unreal Tournament module inside the plug-in against fake servers on 127.0.0.1: the
// requests on the port above the game port, datagrams on one socket, the ping to the
// first of them, and the socket that stays open until the next query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/wine/game_query.h"

using fstest::FakeUdpServer;
using fstest::GameQuery;
using fstest::PluginHost;

namespace {

const char MIME_TYPE[] = "application/x-fragscope-unreal";
// The explicit \0 lies inside the 15 bytes (14 visible characters plus it), so the request
// compared includes the zero after the newline; PLAYERS_REQUEST is the same with 10 plus 1.
const std::string RULES_INFO_REQUEST("\\rules\\\\info\\\n\0", 15);
const std::string PLAYERS_REQUEST("\\players\\\n\0", 11);
const std::string INFO = fstest::readCapture("unreal/info.txt");
const std::string RULES = fstest::readCapture("unreal/rules.txt");
const std::string PLAYERS = fstest::readCapture("unreal/players.txt");

// The fake server listens where the module sends, one above the game port, so the page is given
// that port less one.
std::string portBelow(const FakeUdpServer& server) { return std::to_string(server.port() - 1); }

TEST(UnrealQuery, QueriesGoToThePortAboveAndSeveralDatagramsFillOnePairOfLists) {
    ASSERT_FALSE(INFO.empty() || RULES.empty() || PLAYERS.empty());
    PluginHost host;
    // The rules and info come in two datagrams, the players in one more, 150 ms apart.
    FakeUdpServer server(
        [](const std::string& request) {
            // An exact match on both requests means any other bytes, such as a request missing its
            // zero, get no reply.
            if (request == RULES_INFO_REQUEST) return std::vector<std::string>{INFO, RULES};
            if (request == PLAYERS_REQUEST) return std::vector<std::string>{PLAYERS};
            return std::vector<std::string>();
        },
        150);
    GameQuery query(host, MIME_TYPE, "127.0.0.1:" + portBelow(server));
    // send returning 1 means a query went out; on failure the status text shows why.
    ASSERT_EQ(1, query.send()) << query.record()->statusText;
    ASSERT_TRUE(query.waitForResults(3));

    EXPECT_EQ((std::vector<std::string>{RULES_INFO_REQUEST, PLAYERS_REQUEST}), server.requests())
        << "both requests reach the server on the port above the page's";
    EXPECT_EQ((std::vector<int>{1, 1, 1}), query.results);
    PluginInstance* record = query.record();
    EXPECT_STREQ("Facing Worlds Fan Club", record->hostName);
    EXPECT_STREQ("16", record->maxPlayersText);
    EXPECT_STREQ("2", record->playerCountText);
    EXPECT_STREQ("", record->statusText);
    int ping = atoi(record->pingText);
    // With replies 150 ms apart, the floor of 140 ms is the first delay less 10 ms of slack, and
    // the ceiling of 290 ms stays below the 300 ms at which the next datagram arrives.
    EXPECT_GE(ping, 140) << record->pingText;
    EXPECT_LT(ping, 290) << "the ping is the time to the first datagram, not to the last";
    EXPECT_EQ(22u, query.rules().size());
    GameQuery::Rows players = query.players();
    ASSERT_EQ(2u, players.size());
    // players[0] and players[1] are compared in the order the list holds them; the row reads ping,
    // score, name.
    EXPECT_EQ((std::vector<std::string>{"40", "5", "Bob"}), players[1]);
    EXPECT_EQ((std::vector<std::string>{"112", "-2", "Lady\\Killer"}), players[0]);
}

TEST(UnrealQuery, DefaultPortIsTheGamePortAndTheJoinArgumentNamesIt) {
    PluginHost host;
    GameQuery query(host, MIME_TYPE, "127.0.0.1");
    // An address without a port takes 7777, the game port, and queries go to 7778.
    EXPECT_STREQ("7777", query.record()->port);
    const GameInfo& info = query.record()->game->info;
    char argument[64];
    // The connect format receives the server and port fields in that order; the result must be
    // host:7777, the game port, not the query port.
    snprintf(argument, sizeof argument, info.connectFormat, query.record()->server, query.record()->port);
    EXPECT_STREQ("127.0.0.1:7777", argument);
}

TEST(UnrealQuery, SocketStaysOpenForALateDatagramUntilTheNextQueryClosesIt) {
    PluginHost host;
    FakeUdpServer server([](const std::string& request) {
        return request == RULES_INFO_REQUEST ? std::vector<std::string>{INFO} : std::vector<std::string>();
    });
    GameQuery query(host, MIME_TYPE, "127.0.0.1:" + portBelow(server));
    ASSERT_EQ(1, query.send());
    ASSERT_TRUE(query.waitForResults(1));
    // Pumping another 100 ms gives a socket closed after its reply time to be closed before the
    // check.
    fstest::pumpFor(100);
    sockaddr_in local = fstest::localAddress(query.record()->sock);
    // The local port being still taken shows the socket is open, ready for the late players
    // datagram sent next.
    EXPECT_FALSE(fstest::addressIsFree(local)) << "the socket is still open after a datagram";

    // The players reply goes from the fake server to the socket that last wrote to it, though no
    // players request was answered.
    server.sendToLastSender(PLAYERS);
    ASSERT_TRUE(query.waitForResults(2));
    EXPECT_EQ(2u, query.players().size());

    ASSERT_EQ(1, query.send());
    // The check comes right after send returns, so the old socket must be closed by send itself,
    // not later while messages are pumped.
    EXPECT_TRUE(fstest::addressIsFree(local)) << "the next query closed the socket left open";
    ASSERT_TRUE(query.waitForResults(3));
    EXPECT_EQ((std::vector<int>{1, 1, 1}), query.results);
}

TEST(UnrealQuery, DatagramWithoutQueryidIsAnInvalidPacket) {
    PluginHost host;
    FakeUdpServer server([](const std::string& request) {
        return request == RULES_INFO_REQUEST
                   ? std::vector<std::string>{"\\hostname\\Impostor\\numplayers\\3\\maxplayers\\8"}
                   : std::vector<std::string>();
    });
    GameQuery query(host, MIME_TYPE, "127.0.0.1:" + portBelow(server));
    // A name set beforehand shows that a refused datagram leaves the earlier host name as it was.
    strcpy(query.record()->hostName, "Before");
    ASSERT_EQ(1, query.send());
    ASSERT_TRUE(query.waitForResults(1));
    EXPECT_EQ((std::vector<int>{0}), query.results);
    EXPECT_STREQ("Invalid packet", query.record()->statusText);
    EXPECT_STREQ("Before", query.record()->hostName);
    EXPECT_TRUE(query.rules().empty());
}

// The responder shared by the panel tests: info and rules for the first request, players for the
// second, nothing for anything else.
std::vector<std::string> severalDatagrams(const std::string& request) {
    if (request == RULES_INFO_REQUEST) return {INFO, RULES};
    if (request == PLAYERS_REQUEST) return {PLAYERS};
    return {};
}

// Through the plug-in window: an embed of the Unreal Tournament type queries the port
// above its own at its first paint, and the window takes each datagram into one pair of lists.
TEST(UnrealPanel, SeveralDatagramsFillOnePairOfLists) {
    PluginHost host;
    FakeUdpServer server(severalDatagrams, 50);
    fstest::Embed embed(host, MIME_TYPE, fstest::Attributes{{"server", "127.0.0.1:" + portBelow(server)}});
    PluginInstance* record = embed.record();
    // The lists are polled until the 22 rules and 2 players are in, so the test does not depend on
    // the order of the datagrams.
    ASSERT_TRUE(fstest::pumpUntil([&] {
        return fstest::listRows(record->rulesList).size() == 22 && fstest::listRows(record->playersList).size() == 2;
    })) << record->statusText;
    EXPECT_EQ((std::vector<std::string>{RULES_INFO_REQUEST, PLAYERS_REQUEST}), server.requests());
    EXPECT_STREQ("", record->statusText);
    EXPECT_STREQ("Facing Worlds Fan Club", record->hostName);
    EXPECT_STREQ("2", record->playerCountText);
    EXPECT_STREQ("16", record->maxPlayersText);

    // A datagram after the reply time is still taken in, until the next refresh.
    fstest::pumpFor(1300);
    EXPECT_STREQ("", record->statusText);
    // A datagram for player_2 with a queryid adds a third row to the players list of the reply
    // before it.
    server.sendToLastSender("\\player_2\\Late\\frags_2\\0\\ping_2\\99\\queryid\\42.1");
    ASSERT_TRUE(fstest::pumpUntil([&] { return fstest::listRows(record->playersList).size() == 3; }));

    sockaddr_in local = fstest::localAddress(record->sock);
    // IDC_REFRESH is sent with SendMessageA, so the refresh has run when the call returns and the
    // free port is checked at once.
    SendMessageA(embed.window(), WM_COMMAND, IDC_REFRESH, 0);
    EXPECT_TRUE(fstest::addressIsFree(local)) << "the refresh closed the socket of the last query";
    // The new reply's players replace the late row, bringing the list back to two.
    ASSERT_TRUE(fstest::pumpUntil([&] { return fstest::listRows(record->playersList).size() == 2; }));
}

// Counts the paints of two windows on this thread: sent ones (a repaint at once) and
// queued ones alike.
struct PaintCounter {
    // The members are static because hook procedures are plain functions that get no pointer to an
    // object.
    static HWND windows[2];
    static int paints[2];
    static void count(HWND window) {
        for (int i = 0; i < 2; i++)
            if (window == windows[i]) paints[i]++;
    }
    static LRESULT CALLBACK sent(int code, WPARAM wParam, LPARAM lParam) {
        const CWPSTRUCT* message = (const CWPSTRUCT*)lParam;
        // WH_CALLWNDPROC reports messages sent straight to a window procedure, as when
        // UpdateWindow paints at once.
        if (code == HC_ACTION && message->message == WM_PAINT) count(message->hwnd);
        return CallNextHookEx(NULL, code, wParam, lParam);
    }
    static LRESULT CALLBACK queued(int code, WPARAM wParam, LPARAM lParam) {
        const MSG* message = (const MSG*)lParam;
        // Only PM_REMOVE is counted, so a WM_PAINT that is peeked and left in the queue is not
        // counted again when it is removed.
        if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_PAINT) count(message->hwnd);
        return CallNextHookEx(NULL, code, wParam, lParam);
    }
};
HWND PaintCounter::windows[2] = {NULL, NULL};
int PaintCounter::paints[2] = {0, 0};

// Three datagrams of one reply that wait on the socket together are all taken in, and
// the panel and its players list paint once for them, not once per datagram.
TEST(UnrealPanel, DatagramsWaitingTogetherRepaintOnce) {
    PluginHost host;
    FakeUdpServer server(severalDatagrams, 600);
    fstest::Embed embed(host, MIME_TYPE, fstest::Attributes{{"server", "127.0.0.1:" + portBelow(server)}});
    PluginInstance* record = embed.record();
    // The first paint sends the query; from then on nothing is dispatched until the
    // server has sent all three datagrams (600 ms after each of its two requests).
    ASSERT_TRUE(fstest::pumpUntil([&] { return record->sock != INVALID_SOCKET; }));
    DWORD deadline = GetTickCount() + 5000;
    while (server.requestCount() < 2 && GetTickCount() < deadline) Sleep(10);
    // 1200 ms is twice the 600 ms delay, so all three datagrams have arrived before anything is
    // taken in.
    Sleep(1200);
    ASSERT_EQ(0u, fstest::listRows(record->playersList).size()) << "no datagram was taken in before the wait";

    PaintCounter::windows[0] = embed.window();
    PaintCounter::windows[1] = record->playersList;
    // Both hooks are for this thread alone (NULL module, current thread id), which is the only
    // thread that paints these windows.
    HHOOK sent = SetWindowsHookExA(WH_CALLWNDPROC, PaintCounter::sent, NULL, GetCurrentThreadId());
    HHOOK queued = SetWindowsHookExA(WH_GETMESSAGE, PaintCounter::queued, NULL, GetCurrentThreadId());
    ASSERT_TRUE(sent != NULL && queued != NULL);
    bool filled = fstest::pumpUntil([&] {
        return fstest::listRows(record->rulesList).size() == 22 && fstest::listRows(record->playersList).size() == 2;
    });
    // 300 ms more pumping lets a second paint happen and be counted if the panel did paint once
    // per datagram.
    fstest::pumpFor(300);
    // The hooks are removed before the first ASSERT, so a failure does not leave them installed
    // for later tests.
    UnhookWindowsHookEx(sent);
    UnhookWindowsHookEx(queued);
    ASSERT_TRUE(filled) << record->statusText;
    EXPECT_EQ(1, PaintCounter::paints[0]) << "the panel's paints for one reply";
    EXPECT_EQ(1, PaintCounter::paints[1]) << "the players list's paints for one reply";
}

// A server named with the players key's text, four players packed in one datagram with
// their keys in any order, and replies that end in final.
TEST(UnrealPanel, PlayerTextInTheNameAndPackedPlayers) {
    PluginHost host;
    FakeUdpServer server(
        [](const std::string& request) {
            if (request == RULES_INFO_REQUEST)
                return std::vector<std::string>{
                    "\\hostname\\The player_friendly server\\numplayers\\4\\maxplayers\\8\\queryid\\5.1\\final\\"};
            if (request == PLAYERS_REQUEST)
                return std::vector<std::string>{
                    "\\ping_2\\30\\player_0\\Ann\\frags_3\\7\\player_3\\Di\\frags_0\\4\\ping_0\\10"
                    "\\player_1\\Bob\\team_1\\0\\ping_1\\20\\frags_1\\5\\player_2\\Cy\\frags_2\\6\\ping_3\\40"
                    "\\queryid\\6.1\\final\\",
                    "\\player_4\\AfterFinal\\queryid\\6.2"};
            return std::vector<std::string>();
        },
        20);
    fstest::Embed embed(host, MIME_TYPE, fstest::Attributes{{"server", "127.0.0.1:" + portBelow(server)}});
    PluginInstance* record = embed.record();
    ASSERT_TRUE(fstest::pumpUntil([&] {
        return fstest::listRows(record->rulesList).size() == 3 && fstest::listRows(record->playersList).size() == 4;
    })) << record->statusText;
    // 200 ms more pumping gives the datagram after final time to arrive, so a wrong fifth row
    // would be seen.
    fstest::pumpFor(200);
    EXPECT_STREQ("The player_friendly server", record->hostName);
    EXPECT_STREQ("4", record->playerCountText);
    EXPECT_STREQ("8", record->maxPlayersText);
    GameQuery::Rows rules = fstest::listRows(record->rulesList);
    EXPECT_EQ(3u, rules.size()) << "no final row";
    GameQuery::Rows players = fstest::listRows(record->playersList);
    // The rows are sorted because the datagram does not fix the order of players; sorting on the
    // ping text gives 10, 20, 30, 40.
    std::sort(players.begin(), players.end());
    EXPECT_EQ((GameQuery::Rows{{"10", "4", "Ann"}, {"20", "5", "Bob"}, {"30", "6", "Cy"}, {"40", "7", "Di"}}), players)
        << "nothing taken after the reply's final datagram";
}

TEST(UnrealQuery, APortOutsideOneTo65535SendsNothing) {
    PluginHost host;
    const struct {
        const char* mimeType;
        const char* port;
    } cases[] = {{MIME_TYPE, "99999999999"}, {MIME_TYPE, "65535"}, {MIME_TYPE, "-1"},
                 {"application/x-fragscope-halflife", "0"}, {"application/x-fragscope-halflife", "65536"},
                 {"application/x-fragscope-quake3", "99999999999"}, {"application/x-fragscope-plugin", "0"}};
    for (const auto& c : cases) {
        GameQuery query(host, c.mimeType, std::string("127.0.0.1:") + c.port);
        EXPECT_EQ(0, query.send()) << c.mimeType << " " << c.port;
        EXPECT_STREQ("Invalid server port", query.record()->statusText) << c.port;
        // A refused port must not open a socket.
        EXPECT_EQ(INVALID_SOCKET, query.record()->sock) << "nothing opened";
    }
    // 65534 is the highest Unreal port, and its queries go to 65535.
    GameQuery highest(host, MIME_TYPE, "127.0.0.1:65534");
    EXPECT_EQ(1, highest.send()) << "queries go to 65535";
}

// A Half Life panel and an Unreal Tournament panel on one page, each against its own
// server answering in several datagrams. Leaves a screenshot of the page in the working
// folder: both_panels.bmp.
TEST(UnrealPanel, BesideAHalfLifePanelOnOnePage) {
    const std::string hlInfo = fstest::readCapture("halflife/info.bin");
    const std::string hlPlayers = fstest::readCapture("halflife/players.bin");
    const std::string hlRules = fstest::readCapture("halflife/rules.bin");
    PluginHost host;
    FakeUdpServer unrealServer(severalDatagrams, 20);
    FakeUdpServer halfLifeServer(
        [&](const std::string& request) {
            // The Half-Life responder matches requests by substring, so it answers on whatever
            // bytes surround info, players or rules.
            if (request.find("info") != std::string::npos) return std::vector<std::string>{hlInfo};
            if (request.find("players") != std::string::npos) return std::vector<std::string>{hlPlayers};
            if (request.find("rules") != std::string::npos) return std::vector<std::string>{hlRules};
            return std::vector<std::string>();
        },
        20);
    // The Half-Life page names the fake server's own port, while the Unreal page names the port
    // below.
    fstest::Embed halfLife(host, "application/x-fragscope-halflife",
                           fstest::Attributes{{"server", "127.0.0.1:" + halfLifeServer.portText()}});
    fstest::Embed unreal(host, MIME_TYPE, fstest::Attributes{{"server", "127.0.0.1:" + portBelow(unrealServer)}});
    ASSERT_TRUE(fstest::pumpUntil([&] {
        return fstest::listRows(halfLife.record()->playersList).size() == 3 &&
               fstest::listRows(halfLife.record()->rulesList).size() == 13 &&
               fstest::listRows(unreal.record()->playersList).size() == 2 &&
               fstest::listRows(unreal.record()->rulesList).size() == 22;
    }));
    EXPECT_STREQ("Crossfire Club | Classic DM", halfLife.record()->hostName);
    EXPECT_STREQ("3", halfLife.record()->playerCountText);
    EXPECT_STREQ("16", halfLife.record()->maxPlayersText);
    EXPECT_STREQ("Facing Worlds Fan Club", unreal.record()->hostName);
    EXPECT_STREQ("2", unreal.record()->playerCountText);
    EXPECT_STREQ("16", unreal.record()->maxPlayersText);
    // Two requests reach the Unreal server on the port above, one for rules and info and one for
    // players.
    EXPECT_EQ(2, unrealServer.requestCount()) << "the Unreal queries arrive on the port above the page's";
    // 200 ms of pumping lets both panels finish painting before the top window is captured to
    // both_panels.bmp.
    fstest::pumpFor(200);
    fstest::Capture(halfLife.topWindow()).saveBmp("both_panels.bmp");
}

}  // namespace
