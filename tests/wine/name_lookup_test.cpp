// Server names are looked up away from the browser's thread: the panel waits meanwhile,
// then queries the address, or says the name is invalid. Dotted addresses and the empty
// server text need no lookup.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/window_support.h"

using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;
using fswin::answer;
using fswin::goodReply;

namespace {

const char WAITING[] = "Waiting for response";
const char INVALID_NAME[] = "Invalid server name";

struct LookupCase {
    const char* host;     // before ":port"; null for an empty server text
    bool waitsFirst;      // the panel shows "Waiting for response" right after attaching
    const char* outcome;  // the status at the end: "" for a shown reply
    int requests;         // datagrams the server got
};

TEST(NameLookup, ThePanelWaitsForTheNameThenQueriesOrSaysItIsInvalid) {
    const LookupCase cases[] = {
        {"127.0.0.1", true, "", 1},
        {"localhost", true, "", 1},
        {"no-such-host.invalid", true, INVALID_NAME, 0},
        {NULL, false, INVALID_NAME, 0},  // today's fault: an empty text queried this machine
    };
    PluginHost host;
    for (const LookupCase& c : cases) {
        FakeUdpServer server(answer(goodReply()));
        std::string text = c.host == NULL ? std::string() : std::string(c.host) + ":" + server.portText();
        Embed embed(host, fswin::KINGPIN_MIME, fstest::Attributes{{"server", text}}, 300, 60);
        PluginInstance* record = embed.record();
        EXPECT_EQ(c.waitsFirst, std::string(record->statusText) == WAITING) << text << ": " << record->statusText;
        ASSERT_TRUE(fstest::pumpUntil([&] { return std::string(record->statusText) == c.outcome; }, 8000))
            << text << ": " << record->statusText;
        fstest::pumpFor(c.outcome[0] == '\0' ? 0 : 1500);  // a reply timer would turn it into "Timed out" by now
        EXPECT_STREQ(c.outcome, record->statusText) << text;
        EXPECT_EQ(c.requests, server.requestCount()) << text;
    }
}

}  // namespace
