#include <gtest/gtest.h>

#include <string.h>

#include "games/kingpin/kingpin_reply.h"
#include "tests/native/reply_recorder.h"

namespace {

const std::string HEADER("\xff\xff\xff\xffprint\n");

int parse(const std::string& bytes, ReplyRecorder& recorder) {
    std::vector<char> buffer = replyBuffer(bytes);
    return KP_parseReply(&buffer[0], recorder);
}

TEST(KingpinRequest, IsTwelveBytesWithItsTerminator) {
    EXPECT_EQ(std::string("\xff\xff\xff\xffstatus\n\0", 12), std::string(KP_STATUS_REQUEST, 12));
}

TEST(KingpinReply, ACapturedReplyFillsFieldsAndRows) {
    ReplyRecorder recorder;
    ASSERT_EQ(1, parse(readCapture("kingpin/status_reply.bin"), recorder));
    EXPECT_EQ(1, recorder.acceptedCount);
    EXPECT_EQ("Bar Room Brawl", recorder.hostName);
    EXPECT_EQ("16", recorder.maxPlayers);
    EXPECT_EQ("4", recorder.playerCount);
    ASSERT_EQ(4u, recorder.players.size());
    EXPECT_EQ((Row{"75", "12", "\"Dragon\""}), recorder.players[0]) << "Ping, Score, Player";
    EXPECT_EQ((Row{"120", "3", "\"the kid\""}), recorder.players[1]) << "a blank inside the name keeps it whole";
    EXPECT_EQ((Row{"999", "-1", "\"Mr \\\"Q\\\" Smith\""}), recorder.players[2]);
    ASSERT_EQ(11u, recorder.rules.size());
    EXPECT_EQ((Row{"cheats", "0"}), recorder.rules[0]);
    EXPECT_EQ((Row{"gamename", "main"}), recorder.rules[10]);
}

TEST(KingpinReply, FieldCases) {
    struct Case {
        std::string bytes;
        std::string hostName, maxPlayers, playerCount;
        size_t rules;
        size_t players;
    } cases[] = {
        // No player lines: count 0, a row per pair.
        {HEADER + "\\hostname\\H\\maxclients\\8\n", "H", "8", "0", 2, 0},
        // A long host name is cut to 127 characters; the rules row keeps all of it.
        {HEADER + "\\hostname\\" + std::string(200, 'n') + "\n", std::string(127, 'n'), "<unset>", "0", 1, 0},
        // maxclients keeps 7 characters.
        {HEADER + "\\maxclients\\123456789\n", "<unset>", "1234567", "0", 1, 0},
        // A key that differs in case sets nothing but is listed.
        {HEADER + "\\HostName\\H\n", "<unset>", "<unset>", "0", 1, 0},
        // An odd info string: the last key is listed with an empty value and sets nothing.
        {HEADER + "\\a\\1\\hostname\n", "<unset>", "<unset>", "0", 2, 0},
        // Empty lines name no player; lines with fewer than two blanks still do.
        {HEADER + "\\a\\1\n\n5\n5 7\n\n", "<unset>", "<unset>", "2", 1, 2},
        // "print" may stand anywhere, the first line is not looked at further.
        {"xx print yy\n\\k\\v\n1 2 \"p\"\n", "<unset>", "<unset>", "1", 1, 1},
    };
    for (const Case& c : cases) {
        ReplyRecorder recorder;
        ASSERT_EQ(1, parse(c.bytes, recorder)) << c.bytes;
        EXPECT_EQ(c.hostName, recorder.hostName) << c.bytes;
        EXPECT_EQ(c.maxPlayers, recorder.maxPlayers) << c.bytes;
        EXPECT_EQ(c.playerCount, recorder.playerCount) << c.bytes;
        EXPECT_EQ(c.rules, recorder.rules.size()) << c.bytes;
        EXPECT_EQ(c.players, recorder.players.size()) << c.bytes;
    }
}

TEST(KingpinReply, ALineWithoutBlanksGivesEmptyPingAndName) {
    ReplyRecorder recorder;
    ASSERT_EQ(1, parse(HEADER + "\\a\\1\n42\n", recorder));
    ASSERT_EQ(1u, recorder.players.size());
    EXPECT_EQ((Row{"", "42", ""}), recorder.players[0]);
}

TEST(KingpinReply, InvalidRepliesTouchNothing) {
    const std::string cases[] = {
        "",
        "\xff\xff\xff\xffprin\n\\hostname\\x\n",
        HEADER.substr(0, HEADER.size() - 1),
        HEADER + "\\hostname\\x",
        HEADER,
        HEADER + "\\",
    };
    for (const std::string& bytes : cases) {
        ReplyRecorder recorder;
        std::vector<char> buffer = replyBuffer(bytes);
        std::vector<char> before = buffer;
        EXPECT_EQ(0, KP_parseReply(&buffer[0], recorder)) << bytes;
        EXPECT_EQ(0, recorder.acceptedCount);
        EXPECT_TRUE(recorder.rules.empty() && recorder.players.empty());
        EXPECT_EQ("<unset>", recorder.hostName);
        EXPECT_EQ(before, buffer) << "the text was cut although the reply is invalid";
    }
}

// Every prefix of a real reply parses or is refused without reading past its bytes;
// the sanitizers watch each one in a buffer of exactly its length plus the terminator.
TEST(KingpinReply, EveryTruncationStaysInsideTheBytes) {
    std::string capture = readCapture("kingpin/status_reply.bin");
    ASSERT_GT(capture.size(), 100u);
    for (size_t length = 0; length <= capture.size(); length++) {
        ReplyRecorder recorder;
        std::vector<char> buffer = replyBuffer(capture.substr(0, length));
        int result = KP_parseReply(&buffer[0], recorder);
        EXPECT_EQ(result, recorder.acceptedCount) << length;
    }
}

TEST(KingpinCompare, PingAndScoreByNumberPlayerByLettersAndDigits) {
    struct Case {
        const char* a;
        const char* b;
        int column;
        int order;
        int sign;
    } cases[] = {
        {"75", "120", 0, 1, -1},  {"75", "120", 0, -1, 1},   {"12", "3", 1, -1, -1},
        {"abc", "0", 1, 1, 0},    {"-5", "x", 1, 1, -1},     {"\"Dragon\"", "dragon", 2, 1, 0},
        {"[Mr] Q!", "mrq", 2, 1, 0}, {"\"Alpha\"", "beta", 2, 1, -1}, {"\"Alpha\"", "beta", 2, -1, 1},
        {"\xe9z", "z", 2, 1, 0},  {"a", "b", 3, 1, 0},
        {"2147483647", "-2147483648", 0, 1, 1},
    };
    for (const Case& c : cases) {
        char a[128], b[128];
        strcpy(a, c.a);
        strcpy(b, c.b);
        int result = KP_compareCells(a, b, c.column, c.order);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " / " << c.b << " column " << c.column;
    }
}

TEST(KingpinCell, ShownTextLeavesOutTheQuotes) {
    struct {
        const char* cell;
        size_t size;
        const char* shown;
    } cases[] = {
        {"\"Nicky Blue\"", 32, "Nicky Blue"},
        {"\"a\"b\"", 32, "ab"},
        {"plain", 32, "plain"},
        {"\"Nicky Blue\"", 6, "Nicky"},  // bounded by the buffer
        {"\"\"", 32, ""},
        {"\"Zo\xEB\"", 32, "Zo\xC3\xAB"},                          // Windows-1252, read as such
        {"\"\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0\"", 32, "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0"},  // UTF-8 as it is
        {"\"\xD0\x94\xD0\xB8\"", 4, "\xD0\x94"},                  // never half a character
    };
    for (const auto& c : cases) {
        char shown[32];
        memset(shown, 'X', sizeof shown);
        KP_shownPlayerText(c.cell, shown, c.size);
        EXPECT_STREQ(c.shown, shown) << c.cell;
        if (c.size < sizeof shown) EXPECT_EQ('X', shown[c.size]) << "written past the buffer: " << c.cell;
    }
}

}  // namespace
