// The Half Life module under Wine: its requests, its reply datagrams on one socket, the
// ping and the socket it leaves open, against a loopback server.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "module_shell.h"

namespace {

using shell::Datagram;
using shell::LoopbackServer;
using shell::ModuleWindow;

// Each row holds the cells of one panel row as text, in column order.
typedef std::vector<std::vector<std::string>> Rows;

// The captured reply datagrams, read once before any test runs; the first test stops at once if
// the info capture came back empty.
const std::string INFO = shell::readCapture("halflife/info.bin");
const std::string PLAYERS = shell::readCapture("halflife/players.bin");
const std::string RULES = shell::readCapture("halflife/rules.bin");

TEST(HalfLifeShell, ThreeRequestsAndThreeRepliesInAnyOrderFillOnePairOfLists) {
    ASSERT_FALSE(INFO.empty());
    // The first reply after 100 ms, the others 250 ms apart: the ping is the first one's.
    LoopbackServer server(3, {{RULES, 100}, {INFO, 250}, {PLAYERS, 250}});
    ModuleWindow window(halfLifeModule, std::to_string(server.port()));
    // On a result other than 1, the status text is printed beside the failure.
    ASSERT_EQ(1, window.sendQuery()) << window.instance().statusText;
    window.pumpReplies(3, 3000);

    // Each request is four 0xff bytes, its word and a newline, plus the zero byte that the
    // explicit length keeps from the literal: 4 + 4 + 1 + 1 = 10 for info.
    EXPECT_EQ((std::vector<std::string>{std::string("\xff\xff\xff\xffinfo\n", 10),
                                        std::string("\xff\xff\xff\xffplayers\n", 13),
                                        std::string("\xff\xff\xff\xffrules\n", 11)}),
              server.requests());
    EXPECT_EQ((std::vector<int>{1, 1, 1}), window.results());
    PluginInstance& instance = window.instance();
    EXPECT_STREQ("Crossfire Club | Classic DM", instance.hostName);
    EXPECT_STREQ("16", instance.maxPlayersText);
    EXPECT_STREQ("3", instance.playerCountText);
    EXPECT_STREQ("", instance.statusText);
    // The replies come at about 100, 350 and 600 ms; a bound of 340 ms allows for timer slack but
    // fails if the ping were taken at the second or third reply.
    int ping = leadingInt(instance.pingText);
    EXPECT_GE(ping, 90) << instance.pingText;
    EXPECT_LT(ping, 340) << "the ping is the time to the first reply, not to the last";
    EXPECT_EQ(7u, window.rules().size());
    Rows players = window.players();
    ASSERT_EQ(3u, players.size());
    // Each row goes in at the top; the window sorts afterwards.
    EXPECT_EQ((std::vector<std::string>{"1:02:05", "12", "Gordon"}), players[2]);
    EXPECT_EQ((std::vector<std::string>{"10:00:00", "0", "barney"}), players[0]);
}

TEST(HalfLifeShell, SocketStaysOpenForLateRepliesUntilTheNextQueryClosesIt) {
    LoopbackServer server(3, {{INFO, 0}, {RULES, 0}});
    ModuleWindow window(halfLifeModule, std::to_string(server.port()));
    ASSERT_EQ(1, window.sendQuery());
    window.pumpReplies(2, 3000);
    ASSERT_EQ(2u, window.results().size());
    sockaddr_in first = shell::localAddress(window.instance().sock);
    // The port the query's socket is bound to stays taken as long as that socket is open.
    EXPECT_FALSE(shell::localPortIsFree(first)) << "the socket is still open after its replies";

    // A reply that comes later is still read and taken in.
    server.sendToClient(PLAYERS);
    window.pumpReplies(3, 3000);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), window.results());
    EXPECT_EQ(3u, window.players().size());

    // The second sendQuery must close the socket left open before it returns, so the check below
    // needs no pumping in between.
    ASSERT_EQ(1, window.sendQuery());
    EXPECT_TRUE(shell::localPortIsFree(first)) << "the next query closed the socket left open";
    // The second query's replies add two results to the three already taken in, five in all, and
    // the server has seen three requests from each query.
    window.pumpReplies(5, 3000);
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1}), window.results());
    EXPECT_EQ(6u, server.requests().size());
}

TEST(HalfLifeShell, UnknownReplyIsAnInvalidPacket) {
    // Four 0xff bytes and a type byte the module does not know; handleReply returns 0 for it.
    LoopbackServer server(3, {{std::string("\xff\xff\xff\xffj", 5), 0}});
    ModuleWindow window(halfLifeModule, std::to_string(server.port()));
    // A host name set beforehand shows that the refused reply leaves the earlier fields as they
    // were.
    copyText(window.instance().hostName, sizeof window.instance().hostName, "earlier");
    ASSERT_EQ(1, window.sendQuery());
    window.pumpReplies(1, 3000);
    EXPECT_EQ((std::vector<int>{0}), window.results());
    EXPECT_STREQ("Invalid packet", window.instance().statusText);
    EXPECT_STREQ("", window.instance().pingText);
    EXPECT_STREQ("earlier", window.instance().hostName);
    EXPECT_TRUE(window.rules().empty());
}

}  // namespace
