// The server title of the status panel: its two forms and how an over-long one is cut.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/text.h"
#include "ui/server_title.h"

namespace {

std::string title(const char* host, const char* server, const char* port, size_t size = SERVER_TITLE_SIZE) {
    char buffer[SERVER_TITLE_SIZE + 8];
    memset(buffer, 'X', sizeof buffer);
    composeServerTitle(buffer, size, host, server, port);
    EXPECT_EQ('X', buffer[size]) << "wrote past the buffer";
    EXPECT_LT(strlen(buffer), size);
    return buffer;
}

TEST(ServerTitle, ComposesTheTwoForms) {
    struct Case {
        const char* host;
        const char* server;
        const char* port;
        const char* expected;
    } cases[] = {
        {"", "10.0.0.5", "31510", "10.0.0.5:31510"},
        {"Bar Room", "10.0.0.5", "31510", "Bar Room - 10.0.0.5:31510"},
        {"Bar Room", "kp.example", "", "Bar Room - kp.example:"},
        {"", "", "27960", ":27960"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, title(c.host, c.server, c.port)) << c.expected;
}

// The longest texts the record can hold: a 127-character host name and a 127-character
// server text with the default port compose 262 characters.
TEST(ServerTitle, CutsTheHostNameAndKeepsTheAddressWhole) {
    std::string host(127, 'h');
    std::string server(127, 's');
    std::string text = title(host.c_str(), server.c_str(), "27960");
    std::string address = server + ":27960";
    ASSERT_EQ(255u, text.size());
    EXPECT_EQ(address, text.substr(text.size() - address.size()));
    std::string head = text.substr(0, text.size() - address.size());
    EXPECT_EQ(" - ", head.substr(head.size() - 3));
    EXPECT_EQ("...", head.substr(head.size() - 6, 3));
    EXPECT_EQ(std::string(head.size() - 6, 'h'), head.substr(0, head.size() - 6));
}

TEST(ServerTitle, ATitleThatJustFitsIsNotCut) {
    std::string server(120, 's');
    std::string host(255 - 3 - 121 - 5, 'h');  // exactly 255 characters in all
    std::string text = title(host.c_str(), server.c_str(), "31510");
    EXPECT_EQ(host + " - " + server + ":31510", text);
    std::string longer = host + "h";
    std::string cut = title(longer.c_str(), server.c_str(), "31510");
    EXPECT_EQ(255u, cut.size());
    EXPECT_NE(std::string::npos, cut.find("... - "));
}

// A name in UTF-8 is cut before a character, never inside one: the title stays UTF-8.
TEST(ServerTitle, CutsUtf8NamesAtACharactersEdge) {
    std::string host;
    for (int i = 0; i < 127; i++) host += "\xD0\x94";  // Д, two bytes
    std::string server(100, 's');
    std::string text = title(host.c_str(), server.c_str(), "27015");
    EXPECT_EQ(TEXT_UTF8, textCoding(text.data(), text.size()));
    EXPECT_NE(std::string::npos, text.find("\xD0\x94... - " + server + ":27015"));
    for (size_t size = 4; size < 40; size++) {
        std::string small = title(host.c_str(), "s", "1", size);
        EXPECT_EQ(TEXT_UTF8, textCoding(small.data(), small.size())) << size;
    }
}

TEST(ServerTitle, SmallBuffersStayTerminated) {
    for (size_t size = 1; size < 40; size++) {
        std::string text = title("Bar Room", "kingpin.example.org", "31510", size);
        EXPECT_LT(text.size(), size);
    }
}

}  // namespace
