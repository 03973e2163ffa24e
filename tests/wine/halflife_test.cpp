// The Half Life module inside the plug-in against fake servers on 127.0.0.1: the requests
// of both protocols, replies in any order on one socket, the ping to the first of them,
// the socket that stays open until the next query, and servers that speak the legacy
// protocol only, the current one only (challenges, a split rules reply) or both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/wine/game_query.h"

using fstest::FakeUdpServer;
using fstest::GameQuery;
using fstest::PluginHost;

namespace {

// The MIME type by which the host picks the Half Life module for an embed.
const char MIME_TYPE[] = "application/x-fragscope-halflife";
// Each literal spells its zero byte and the given length takes it in: INFO_REQUEST is four 0xff
// bytes, the word, a newline and the zero, 4 + 4 + 1 + 1 = 10 bytes.
const std::string INFO_REQUEST("\xff\xff\xff\xffinfo\n\0", 10);
const std::string PLAYERS_REQUEST("\xff\xff\xff\xffplayers\n\0", 13);
const std::string RULES_REQUEST("\xff\xff\xff\xffrules\n\0", 11);
// The current-protocol info request: four 0xff bytes, a 'T', the 19 characters of text and a zero
// byte, 25 bytes in all.
const std::string SOURCE_INFO_REQUEST("\xff\xff\xff\xffTSource Engine Query\0", 25);
// The players and rules requests carry four 0xff bytes where a challenge goes; currentOnly answers
// such a request with its own challenge.
const std::string PLAYERS_CHALLENGE_REQUEST("\xff\xff\xff\xffU\xff\xff\xff\xff", 9);
const std::string RULES_CHALLENGE_REQUEST("\xff\xff\xff\xffV\xff\xff\xff\xff", 9);
// All six requests a query sends, in the order the fake server is expected to record them.
const std::vector<std::string> FIRST_REQUESTS = {INFO_REQUEST, PLAYERS_REQUEST, RULES_REQUEST,
                                                 SOURCE_INFO_REQUEST, PLAYERS_CHALLENGE_REQUEST, RULES_CHALLENGE_REQUEST};
// Captured replies; an empty string means the file could not be read, which the first test checks.
const std::string INFO = fstest::readCapture("halflife/info.bin");
const std::string PLAYERS = fstest::readCapture("halflife/players.bin");
const std::string RULES = fstest::readCapture("halflife/rules.bin");

// Answers the info request with the rules, the players request with the info and the
// rules request with the players: the replies come in the order rules, info, players,
// each one delay after the one before.
std::vector<std::string> outOfOrder(const std::string& request) {
    if (request == INFO_REQUEST) return {RULES};
    if (request == PLAYERS_REQUEST) return {INFO};
    if (request == RULES_REQUEST) return {PLAYERS};
    // Current-protocol requests get no answer, so only the three legacy replies come back.
    return {};
}

TEST(HalfLifeQuery, ThreeRepliesInAnyOrderFillOnePairOfLists) {
    ASSERT_FALSE(INFO.empty() || PLAYERS.empty() || RULES.empty());
    PluginHost host;
    // With a delay of 150 ms the rules reply comes after about 150 ms, the info after 300 and the
    // players after 450.
    FakeUdpServer server(outOfOrder, 150);
    GameQuery query(host, MIME_TYPE, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send()) << query.record()->statusText;
    // Three results: one handleReply for each reply datagram, as GameQuery's window procedure
    // records them.
    ASSERT_TRUE(query.waitForResults(3));

    // The replies may be taken in before the last current-protocol request reaches the server, so
    // the requests are compared only once all six have arrived.
    ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() == 6; }));
    EXPECT_EQ(FIRST_REQUESTS, server.requests());
    EXPECT_EQ((std::vector<int>{1, 1, 1}), query.results);
    PluginInstance* record = query.record();
    EXPECT_STREQ("Crossfire Club | Classic DM", record->hostName);
    EXPECT_STREQ("16", record->maxPlayersText);
    EXPECT_STREQ("3", record->playerCountText);
    EXPECT_STREQ("", record->statusText);
    // With every reply taken in, the record keeps no reply buffer.
    EXPECT_EQ(nullptr, record->replyBuffer);
    // The ping is measured to the first reply, the rules at about 150 ms; 290 ms allows for
    // scheduling slack yet stays below the info reply at about 300 ms.
    int ping = atoi(record->pingText);
    EXPECT_GE(ping, 140) << record->pingText;
    EXPECT_LT(ping, 290) << "the ping is the time to the first reply, not to the last";
    EXPECT_EQ(13u, query.rules().size());
    // rowsAsListed walks the panel rows from the last to the first, so players[2] is panel row 0
    // and players[0] the row added last.
    GameQuery::Rows players = query.players();
    ASSERT_EQ(3u, players.size());
    // Each row goes in at the top; the window sorts afterwards.
    EXPECT_EQ((std::vector<std::string>{"1:02:05", "12", "Gordon"}), players[2]);
    EXPECT_EQ((std::vector<std::string>{"0:00:59", "-3", "[LMD] Adrian Shephard"}), players[1]);
    EXPECT_EQ((std::vector<std::string>{"10:00:00", "0", "barney"}), players[0]);
}

TEST(HalfLifeQuery, SocketStaysOpenForALateReplyUntilTheNextQueryClosesIt) {
    PluginHost host;
    // Only the info request is answered; the players reply is sent by hand later.
    FakeUdpServer server([](const std::string& request) {
        return request == INFO_REQUEST ? std::vector<std::string>{INFO} : std::vector<std::string>();
    });
    GameQuery query(host, MIME_TYPE, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send());
    ASSERT_TRUE(query.waitForResults(1));
    // Gives the plug-in time in which it could close the socket, before the check that it did not.
    fstest::pumpFor(100);
    SOCKET first = query.record()->sock;
    ASSERT_NE(INVALID_SOCKET, first);
    // Binding a probe to this address succeeds only once the query's socket is closed.
    sockaddr_in local = fstest::localAddress(first);
    EXPECT_FALSE(fstest::addressIsFree(local)) << "the socket is still open after a reply";

    // A reply sent long after the query, to the socket whose requests the server saw last.
    server.sendToLastSender(PLAYERS);
    ASSERT_TRUE(query.waitForResults(2)) << "a reply that comes later is still read";
    EXPECT_EQ((std::vector<int>{1, 1}), query.results);
    EXPECT_EQ(3u, query.players().size());
    EXPECT_STREQ("3", query.record()->playerCountText);

    // The second send must close the first socket before it returns, so the address is free
    // without any pumping.
    ASSERT_EQ(1, query.send());
    EXPECT_TRUE(fstest::addressIsFree(local)) << "the next query closed the socket left open";
    ASSERT_TRUE(query.waitForResults(3));
    // Six requests for each of the two queries make twelve.
    EXPECT_TRUE(fstest::pumpUntil([&] { return server.requestCount() == 12; })) << "six requests each time";
}

TEST(HalfLifeQuery, DefaultPortAndPortTextWithTrailingCharacters) {
    PluginHost host;
    // With no port in the server text the record's port falls back to 27015.
    GameQuery defaultPort(host, MIME_TYPE, "127.0.0.1");
    EXPECT_STREQ("27015", defaultPort.record()->port);

    FakeUdpServer server([](const std::string& request) {
        return request == INFO_REQUEST ? std::vector<std::string>{INFO} : std::vector<std::string>();
    });
    // A port text followed by a stray character still reaches the server's port, as the one result
    // shows.
    GameQuery query(host, MIME_TYPE, "127.0.0.1:" + server.portText() + "x");
    ASSERT_EQ(1, query.send());
    ASSERT_TRUE(query.waitForResults(1));
    EXPECT_EQ((std::vector<int>{1}), query.results);
}

TEST(HalfLifeQuery, OtherTypeByteIsAnInvalidPacketThatChangesNothing) {
    PluginHost host;
    FakeUdpServer server([](const std::string& request) {
        // Four 0xff bytes, a type byte the module does not handle and a zero byte.
        return request == INFO_REQUEST ? std::vector<std::string>{std::string("\xff\xff\xff\xffj\0", 6)}
                                       : std::vector<std::string>();
    });
    GameQuery query(host, MIME_TYPE, "127.0.0.1:" + server.portText());
    // A host name written beforehand shows that the refused reply leaves the record's fields
    // alone.
    strcpy(query.record()->hostName, "Before");
    ASSERT_EQ(1, query.send());
    ASSERT_TRUE(query.waitForResults(1));
    // Result 0 means the reply was refused, so GameQuery's window procedure closes the socket and
    // reads no more.
    EXPECT_EQ((std::vector<int>{0}), query.results);
    EXPECT_STREQ("Invalid packet", query.record()->statusText);
    EXPECT_STREQ("", query.record()->pingText);
    EXPECT_STREQ("Before", query.record()->hostName);
    EXPECT_TRUE(query.rules().empty());
    // The refused reply leaves no reply buffer behind either.
    EXPECT_EQ(nullptr, query.record()->replyBuffer);
}

// Through the plug-in window: an embed of the Half Life type queries at its first paint,
// and the window takes each reply datagram into the same pair of lists.
class HalfLifePanel {
public:
    // Made without GameQuery's test window: the plug-in window itself takes the notifications and
    // fills its list controls.
    HalfLifePanel(PluginHost& host, FakeUdpServer& server)
        : embed(host, MIME_TYPE, fstest::Attributes{{"server", "127.0.0.1:" + server.portText()}}) {}
    PluginInstance* record() { return embed.record(); }
    // The number of rows a list control holds, read through listRows.
    size_t rows(HWND list) { return fstest::listRows(list).size(); }
    // Waits until both lists hold exactly these counts; a count that overshoots never matches, so
    // the wait fails at the timeout.
    bool waitForRows(size_t rules, size_t players, int timeoutMs = 3000) {
        return fstest::pumpUntil(
            [&] { return rows(record()->rulesList) == rules && rows(record()->playersList) == players; }, timeoutMs);
    }
    fstest::Embed embed;
};

// Answers each legacy request with its own reply and leaves current-protocol requests unanswered.
std::vector<std::string> eachInTurn(const std::string& request) {
    if (request == INFO_REQUEST) return {INFO};
    if (request == PLAYERS_REQUEST) return {PLAYERS};
    if (request == RULES_REQUEST) return {RULES};
    return {};
}

TEST(HalfLifePanel, ThreeReplyDatagramsFillOnePairOfLists) {
    PluginHost host;
    // Replies 50 ms apart.
    FakeUdpServer server(eachInTurn, 50);
    HalfLifePanel panel(host, server);
    ASSERT_TRUE(panel.waitForRows(13, 3)) << panel.record()->statusText;
    // Once the counts are reached, 100 ms more would let a reply handled a second time show up as
    // extra rows.
    fstest::pumpFor(100);
    EXPECT_EQ(13u, panel.rows(panel.record()->rulesList)) << "no reply is taken twice";
    EXPECT_STREQ("", panel.record()->statusText);
    EXPECT_STREQ("Crossfire Club | Classic DM", panel.record()->hostName);
    EXPECT_STREQ("16", panel.record()->maxPlayersText);
    EXPECT_STREQ("3", panel.record()->playerCountText);
    // A finished query leaves the join button enabled.
    EXPECT_TRUE(IsWindowEnabled(panel.record()->joinButton));
    GameQuery::Rows rules = fstest::listRows(panel.record()->rulesList);
    // Searched for anywhere in the list, so the order the window sorts the rows into does not
    // matter.
    EXPECT_NE(rules.end(), std::find(rules.begin(), rules.end(), std::vector<std::string>{"_MAP", "crossfire"}));
    EXPECT_NE(rules.end(), std::find(rules.begin(), rules.end(), std::vector<std::string>{"mp_fraglimit", "50"}));
}

// ---- servers of either protocol, or both

const std::string CHALLENGE("\x5a\x11\xc3\x07", 4);

// A current-protocol info reply giving the panel the host name, maximum of 16 and count of 3 that
// expectWholePanel checks; each text is followed by its zero byte.
std::string currentInfo() {
    std::string out("\xff\xff\xff\xffI\x30", 6);
    for (const char* text : {"Crossfire Club | Classic DM", "crossfire", "valve", "Half-Life"})
        out += text + std::string(1, '\0');
    // The explicit length of 9 keeps the embedded zero bytes, which would otherwise end the
    // literal as a C string.
    out += std::string("\x46\x00\x03\x10\x00" "dl\x00\x00", 9);
    return out + "1.1.2.7" + std::string(1, '\0');
}

// The rules reply in three fragments, sent last first.
std::vector<std::string> splitRules() {
    std::vector<std::string> fragments;
    // With RULES of 100 bytes, third is 33: fragment 2 takes bytes 66 to 99, fragment 1 bytes 33
    // to 65 and fragment 0 bytes 0 to 32; the last fragment takes any remainder.
    size_t third = RULES.size() / 3;
    // Counting down puts the last fragment first, so the plug-in must put the rules together out
    // of order.
    for (int number = 2; number >= 0; number--) {
        std::string header("\xfe\xff\xff\xff\x44\x33\x22\x11", 8);
        std::string payload = RULES.substr(number * third, number == 2 ? std::string::npos : third);
        // The byte after the header holds the fragment's number in its high four bits and 3 in its
        // low four: 0x23, 0x13, then 0x03.
        fragments.push_back(header + (char)(number << 4 | 3) + payload);
    }
    return fragments;
}

// A server of today: the info request answered at once, players and rules only with the
// challenge it gave, the rules in fragments.
std::vector<std::string> currentOnly(const std::string& request) {
    // Any request that starts with the current info request is answered at once, whatever follows
    // it.
    if (request.compare(0, SOURCE_INFO_REQUEST.size(), SOURCE_INFO_REQUEST) == 0) return {currentInfo()};
    // Everything but a 9-byte players or rules request, the legacy requests among them, gets no
    // answer.
    if (request.size() != 9 || (request[4] != 'U' && request[4] != 'V')) return {};
    // A challenge other than CHALLENGE, such as the four 0xff bytes of the first requests, draws
    // an 'A' reply carrying CHALLENGE.
    if (request.substr(5) != CHALLENGE) return {std::string("\xff\xff\xff\xff" "A", 5) + CHALLENGE};
    if (request[4] == 'U') return {PLAYERS};
    // A rules request with the right challenge gets the three fragments.
    return splitRules();
}

// Legacy requests get legacy replies and current ones get current replies, so the plug-in receives
// the same data both ways and must still list each row once.
std::vector<std::string> bothProtocols(const std::string& request) {
    std::vector<std::string> legacy = eachInTurn(request);
    return legacy.empty() ? currentOnly(request) : legacy;
}

void expectWholePanel(HalfLifePanel& panel) {
    // The status text is printed if the rows never come.
    ASSERT_TRUE(panel.waitForRows(13, 3)) << panel.record()->statusText;
    // 300 ms more lets any late or duplicate reply arrive before the counts are checked again.
    fstest::pumpFor(300);
    PluginInstance* record = panel.record();
    EXPECT_EQ(13u, panel.rows(record->rulesList)) << "every rule once";
    EXPECT_EQ(3u, panel.rows(record->playersList)) << "every player once";
    EXPECT_STREQ("", record->statusText);
    EXPECT_STREQ("Crossfire Club | Classic DM", record->hostName);
    EXPECT_STREQ("16", record->maxPlayersText);
    EXPECT_STREQ("3", record->playerCountText);
    GameQuery::Rows rules = fstest::listRows(record->rulesList);
    EXPECT_NE(rules.end(), std::find(rules.begin(), rules.end(), std::vector<std::string>{"_GAME", "Half-Life"}));
    EXPECT_NE(rules.end(), std::find(rules.begin(), rules.end(), std::vector<std::string>{"sv_maxspeed", "270"}));
}

TEST(HalfLifePanel, EveryKindOfServerFillsThePanelOnce) {
    const struct {
        const char* what;
        FakeUdpServer::Responder responder;
    } servers[] = {{"legacy only", eachInTurn}, {"current only", currentOnly}, {"both", bothProtocols}};
    for (const auto& kind : servers) {
        SCOPED_TRACE(kind.what);
        PluginHost host;
        // Replies 20 ms apart, with a fresh host and server for each kind.
        FakeUdpServer server(kind.responder, 20);
        HalfLifePanel panel(host, server);
        expectWholePanel(panel);
    }
}

TEST(HalfLifeQuery, ChallengeIsAnsweredWithTheRequestsThatCarryIt) {
    PluginHost host;
    FakeUdpServer server(currentOnly);
    GameQuery query(host, MIME_TYPE, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send());
    // Seven results: the info, one challenge for each of the two challenge requests, the players
    // and three rule fragments.
    ASSERT_TRUE(query.waitForResults(7)) << "info, two challenges, players, three fragments";
    fstest::pumpFor(200);
    std::vector<std::string> requests = server.requests();
    // Six first requests and the two that carry the challenge: 6 + 2 = 8.
    ASSERT_EQ(8u, requests.size()) << "the second challenge, the same, asks nothing more";
    EXPECT_EQ(FIRST_REQUESTS, std::vector<std::string>(requests.begin(), requests.begin() + 6));
    // The info was shown before the challenge came: only players and rules are asked again.
    EXPECT_EQ("\xff\xff\xff\xffU" + CHALLENGE, requests[6]);
    EXPECT_EQ("\xff\xff\xff\xffV" + CHALLENGE, requests[7]);
    // Every datagram, challenges and fragments included, counts as taken in.
    for (int result : query.results) EXPECT_EQ(1, result);
    EXPECT_EQ(13u, query.rules().size());
    EXPECT_EQ(3u, query.players().size());
}

TEST(HalfLifeQuery, AnUnknownDatagramAfterAReplyChangesNothing) {
    PluginHost host;
    FakeUdpServer server([](const std::string& request) {
        return request == INFO_REQUEST ? std::vector<std::string>{INFO} : std::vector<std::string>();
    });
    GameQuery query(host, MIME_TYPE, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send());
    ASSERT_TRUE(query.waitForResults(1));
    // The ping after the info reply, kept to show the unknown datagram does not change it.
    std::string ping = query.record()->pingText;
    // 18 bytes: four 0xff, a type byte the query never asks for, text and a newline; handleReply
    // returns 1 for it and the socket stays open.
    server.sendToLastSender(std::string("\xff\xff\xff\xfflconsole text\n", 18));
    ASSERT_TRUE(query.waitForResults(2));
    EXPECT_EQ((std::vector<int>{1, 1}), query.results) << "ignored, the socket stays open";
    EXPECT_NE(INVALID_SOCKET, query.record()->sock);
    EXPECT_EQ(ping, query.record()->pingText);
    // The info reply alone leaves three rows in the rules list; the unknown datagram adds none.
    EXPECT_EQ(3u, query.rules().size());
    server.sendToLastSender(PLAYERS);
    ASSERT_TRUE(query.waitForResults(3));
    EXPECT_EQ(3u, query.players().size()) << "the replies after it are still read";
}

TEST(HalfLifePanel, AReplyAfterTheReplyTimeIsStillTakenIn) {
    PluginHost host;
    FakeUdpServer server([](const std::string& request) {
        return request == INFO_REQUEST ? std::vector<std::string>{INFO} : std::vector<std::string>();
    });
    HalfLifePanel panel(host, server);
    // The info reply alone gives three rule rows and no players.
    ASSERT_TRUE(panel.waitForRows(3, 0));
    fstest::pumpFor(1500);  // longer than the reply timer of 1200 ms
    EXPECT_STREQ("", panel.record()->statusText) << "the first reply stopped the reply timer";

    server.sendToLastSender(PLAYERS);
    ASSERT_TRUE(panel.waitForRows(3, 3));
    EXPECT_STREQ("3", panel.record()->playerCountText);
}

TEST(HalfLifePanel, TheNextRefreshClosesTheSocketLeftOpenAndStartsAfresh) {
    PluginHost host;
    FakeUdpServer server(eachInTurn);
    HalfLifePanel panel(host, server);
    ASSERT_TRUE(panel.waitForRows(13, 3));
    // The address of the socket the first query left open.
    sockaddr_in local = fstest::localAddress(panel.record()->sock);
    EXPECT_FALSE(fstest::addressIsFree(local));

    // The refresh command, sent straight to the plug-in window, closes the old socket before
    // SendMessage returns.
    SendMessageA(panel.embed.window(), WM_COMMAND, IDC_REFRESH, 0);
    EXPECT_TRUE(fstest::addressIsFree(local)) << "the refresh closed the socket of the last query";
    // Exact counts: rows of the first query still in the lists would push them past 13 and 3, and
    // the wait would fail.
    ASSERT_TRUE(panel.waitForRows(13, 3)) << "the new lists hold one query's rows";
    fstest::pumpFor(100);
    EXPECT_EQ(13u, panel.rows(panel.record()->rulesList));
    // Six requests per query, twice.
    EXPECT_EQ(12, server.requestCount());
}

}  // namespace
