// The Kingpin module against fake servers on 127.0.0.1: the query on the wire, the reply
// taken into the instance, the ping, and the senders that never reach the parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "resources/resource.h"
#include "tests/wine/support/module_query.h"
#include "tests/wine/support/plugin_host.h"

using fstest::Attributes;
using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;
using fstest::answer;
using fstest::localPort;
using fstest::portIsFree;
using fstest::silent;

namespace {

const std::string STATUS_REQUEST("\xff\xff\xff\xffstatus\n\0", 12);
const char INFO[] = "\\hostname\\Bar Room\\maxclients\\16\\mapname\\kpdm1";

// A Kingpin instance driven without the plug-in's window procedure.
class KingpinQuery : public fstest::ModuleQuery {
public:
    KingpinQuery(PluginHost& host, const std::string& server)
        : ModuleQuery(host, "application/x-fragscope-plugin", server) {}
};

TEST(KingpinQuery, SendsTheStatusRequestAndTakesTheReply) {
    PluginHost host;
    FakeUdpServer server(answer(fstest::kingpinReply(INFO, {"12 75 \"Dragon\"", "3 120 \"the kid\""})));
    KingpinQuery query(host, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send()) << query.record()->statusText;
    ASSERT_TRUE(query.waitForReply());
    ASSERT_EQ(1, query.handle()) << query.record()->statusText;

    ASSERT_EQ(1, server.requestCount());
    EXPECT_EQ(STATUS_REQUEST, server.requests()[0]);
    PluginInstance* record = query.record();
    EXPECT_STREQ("", record->statusText);
    EXPECT_STREQ("Bar Room", record->hostName);
    EXPECT_STREQ("16", record->maxPlayersText);
    EXPECT_STREQ("2", record->playerCountText);
    EXPECT_NE('\0', record->pingText[0]);
    EXPECT_EQ(INVALID_SOCKET, record->sock) << "the module closes its socket after a good reply";
    EXPECT_EQ(nullptr, record->replyBuffer);
}

// The ping is the time from the send to the reply: a server that waits 50 ms before it
// answers gives at least 50, and never more than the test itself saw pass from before the
// send to after the reply was read. On an idle machine that is 50 or 51 ms; a loaded one
// only ever adds time, so the attempt that saw the least time pass is the one judged.
TEST(KingpinQuery, PingOfADelayedReply) {
    PluginHost host;
    FakeUdpServer server(answer(fstest::kingpinReply(INFO, {})), 50);
    KingpinQuery query(host, "127.0.0.1:" + server.portText());
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    int ping = 0;
    double seen = 1e9;
    for (int attempt = 0; attempt < 3; attempt++) {
        LARGE_INTEGER before, after;
        QueryPerformanceCounter(&before);
        ASSERT_EQ(1, query.send());
        ASSERT_TRUE(query.waitForReply());
        ASSERT_EQ(1, query.handle());
        QueryPerformanceCounter(&after);
        double elapsed = (double)(after.QuadPart - before.QuadPart) * 1000.0 / (double)frequency.QuadPart;
        if (elapsed < seen) seen = elapsed, ping = atoi(query.record()->pingText);
    }
    EXPECT_GE(ping, 49);
    EXPECT_LE(ping, (int)seen + 1) << "more than the " << seen << " ms that passed around the query";
}

TEST(KingpinQuery, RepliesThatAreNoStatusReplyChangeNothing) {
    const std::string header("\xff\xff\xff\xff");
    const std::string cases[] = {
        "",                                           // a zero-length datagram
        header + "prinx\n\\hostname\\Evil\n",         // no "print"
        header + "print",                             // no line feed
        header + "print\n\\hostname\\Evil",           // no second line feed
        header + "print\n",                           // nothing after the first line
    };
    PluginHost host;
    for (const std::string& reply : cases) {
        FakeUdpServer server(answer(reply));
        KingpinQuery query(host, "127.0.0.1:" + server.portText());
        strcpy(query.record()->hostName, "Before");
        ASSERT_EQ(1, query.send());
        ASSERT_TRUE(query.waitForReply()) << reply;
        EXPECT_EQ(0, query.handle()) << reply;
        EXPECT_STREQ("Invalid packet", query.record()->statusText) << reply;
        EXPECT_STREQ("Before", query.record()->hostName) << reply;
        EXPECT_STREQ("0", query.record()->playerCountText) << reply;
        EXPECT_EQ(nullptr, query.record()->replyBuffer);
    }
}

TEST(KingpinQuery, TheLargestDatagramIsReadToItsLastByte) {
    // 65,507 bytes, the largest UDP payload; the last line ends at its last byte.
    PluginHost host;
    std::string reply = fstest::kingpinReply(INFO, {});
    std::string name(65507 - reply.size() - 6, 'n');
    reply += "1 2 \"" + name + "\"";
    ASSERT_EQ(65507u, reply.size());
    FakeUdpServer server(answer(reply));
    KingpinQuery query(host, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send());
    ASSERT_TRUE(query.waitForReply());
    ASSERT_EQ(1, query.handle()) << query.record()->statusText;
    EXPECT_STREQ("1", query.record()->playerCountText);
}

TEST(KingpinQuery, ADatagramFromAnotherSenderNeverReachesTheParser) {
    PluginHost host;
    FakeUdpServer server(silent());
    KingpinQuery query(host, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send());
    ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() == 1; }));

    fstest::sendFromForeignSocket(localPort(query.record()->sock), fstest::kingpinReply("\\hostname\\Forged", {}));
    EXPECT_FALSE(query.waitForReply(400)) << "a foreign datagram was delivered";

    server.sendToLastSender(fstest::kingpinReply("\\hostname\\Genuine", {}));
    ASSERT_TRUE(query.waitForReply());
    ASSERT_EQ(1, query.handle());
    EXPECT_STREQ("Genuine", query.record()->hostName);
}

// A notification that finds no datagram (it was posted for an earlier socket whose handle
// value the query's socket now has): the read says so and the query goes on waiting.
TEST(KingpinQuery, AReadWithNothingWaitingLeavesTheQueryWaiting) {
    PluginHost host;
    FakeUdpServer server(silent());
    KingpinQuery query(host, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send());
    ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() == 1; }));
    PluginInstance* record = query.record();
    SOCKET sock = record->sock;
    std::string status = record->statusText;

    EXPECT_EQ(NO_DATAGRAM, query.handle());
    EXPECT_EQ(status, record->statusText);
    EXPECT_EQ(sock, record->sock) << "the socket stays open for the reply";
    EXPECT_STREQ("", record->pingText);
    EXPECT_EQ(nullptr, record->replyBuffer);

    server.sendToLastSender(fstest::kingpinReply("\\hostname\\Late", {}));
    ASSERT_TRUE(query.waitForReply());
    ASSERT_EQ(1, query.handle()) << record->statusText;
    EXPECT_STREQ("Late", record->hostName);
}

TEST(KingpinQuery, ANewQueryClosesTheOutstandingSocket) {
    PluginHost host;
    FakeUdpServer server(silent());
    KingpinQuery query(host, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send());
    uint16_t firstPort = localPort(query.record()->sock);
    ASSERT_NE(0, firstPort);
    EXPECT_FALSE(portIsFree(firstPort));
    ASSERT_EQ(1, query.send());
    EXPECT_NE(firstPort, localPort(query.record()->sock));
    EXPECT_TRUE(portIsFree(firstPort)) << "the first query's socket is still open";
}

}  // namespace
