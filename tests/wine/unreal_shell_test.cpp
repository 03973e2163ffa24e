// The Unreal Tournament module under Wine: its requests to the port above the game port,
// its reply datagrams on one socket and the ping, against a loopback server.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "module_shell.h"

namespace {

using shell::LoopbackServer;
using shell::ModuleWindow;

typedef std::vector<std::vector<std::string>> Rows;

const std::string INFO = shell::readCapture("unreal/info.txt");
const std::string RULES = shell::readCapture("unreal/rules.txt");
const std::string PLAYERS = shell::readCapture("unreal/players.txt");

TEST(UnrealShell, QueriesGoToThePortAboveAndSeveralDatagramsFillOnePairOfLists) {
    ASSERT_FALSE(INFO.empty());
    LoopbackServer server(2, {{INFO, 100}, {RULES, 250}, {PLAYERS, 250}});
    // The page names the port below the server's, since the module queries the port above: a
    // server on 7778 is reached from a page naming 7777.
    ModuleWindow window(unrealModule, std::to_string(server.port() - 1));
    ASSERT_EQ(1, window.sendQuery()) << window.instance().statusText;
    window.pumpReplies(3, 3000);

    // The lengths 15 and 11 are one more than the visible characters (14 and 10), so each expected
    // request ends in the literal's zero byte after the newline.
    EXPECT_EQ((std::vector<std::string>{std::string("\\rules\\\\info\\\n", 15), std::string("\\players\\\n", 11)}),
              server.requests())
        << "both requests, with their terminators, reach the server on the port above the page's";
    EXPECT_EQ((std::vector<int>{1, 1, 1}), window.results());
    PluginInstance& instance = window.instance();
    EXPECT_STREQ("Facing Worlds Fan Club", instance.hostName);
    EXPECT_STREQ("16", instance.maxPlayersText);
    EXPECT_STREQ("2", instance.playerCountText);
    EXPECT_STREQ("", instance.statusText);
    // With the first reply set to 100 ms, the ping must be at least 90 ms, allowing for timer
    // slack, and stay under 340 ms.
    int ping = leadingInt(instance.pingText);
    EXPECT_GE(ping, 90) << instance.pingText;
    EXPECT_LT(ping, 340) << "the ping is the time to the first datagram";
    EXPECT_EQ(22u, window.rules().size());
    Rows players = window.players();
    ASSERT_EQ(2u, players.size());
    // The escaped backslash in the C++ literal is a single backslash, so the player's name keeps
    // its backslash.
    EXPECT_EQ((std::vector<std::string>{"40", "5", "Bob"}), players[1]);
    EXPECT_EQ((std::vector<std::string>{"112", "-2", "Lady\\Killer"}), players[0]);
}

TEST(UnrealShell, NextQueryClosesTheSocketLeftOpen) {
    LoopbackServer server(2, {{INFO, 0}});
    ModuleWindow window(unrealModule, std::to_string(server.port() - 1));
    ASSERT_EQ(1, window.sendQuery());
    window.pumpReplies(1, 3000);
    // The bound local port shows that the socket is still open after its reply; once sendQuery has
    // returned, the port is free again, so the new query closed the old socket.
    sockaddr_in first = shell::localAddress(window.instance().sock);
    EXPECT_FALSE(shell::localPortIsFree(first));
    ASSERT_EQ(1, window.sendQuery());
    EXPECT_TRUE(shell::localPortIsFree(first));
    window.pumpReplies(2, 3000);
    EXPECT_EQ((std::vector<int>{1, 1}), window.results());
}

TEST(UnrealShell, DatagramWithoutQueryidIsAnInvalidPacket) {
    // This datagram has no queryid key, so the module refuses all of it: result 0, Invalid packet,
    // and no name or rules taken in.
    LoopbackServer server(2, {{"\\hostname\\Impostor\\numplayers\\3\\maxplayers\\8", 0}});
    ModuleWindow window(unrealModule, std::to_string(server.port() - 1));
    ASSERT_EQ(1, window.sendQuery());
    window.pumpReplies(1, 3000);
    EXPECT_EQ((std::vector<int>{0}), window.results());
    EXPECT_STREQ("Invalid packet", window.instance().statusText);
    EXPECT_STREQ("", window.instance().hostName);
    EXPECT_TRUE(window.rules().empty());
}

}  // namespace
