// The Half Life reply parser over composed captures of the three replies and small fixtures.
#include "games/halflife/halflife_reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "panel_sink.h"

namespace {

typedef PanelSink::Row Row;

const std::string HEADER("\xff\xff\xff\xff", 4);

std::string z(const std::string& text) { return text + std::string(1, '\0'); }

std::string le32(uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += (char)((value >> shift) & 0xff);
    return bytes;
}

std::string floatBytes(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return le32(bits);
}

std::string playerRecord(const std::string& name, int32_t score, float seconds) {
    return std::string(1, '\x01') + z(name) + le32((uint32_t)score) + floatBytes(seconds);
}

// Parses the bytes from a buffer of exactly their size, so that AddressSanitizer sees any
// read past the bytes received.
int parse(const std::string& bytes, PanelSink& sink) {
    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    memcpy(exact.get(), bytes.data(), bytes.size());
    return HL_parseReply(exact.get(), bytes.size(), sink);
}

PanelSink parseAll(const std::vector<std::string>& replies) {
    PanelSink sink;
    for (const std::string& reply : replies) EXPECT_EQ(1, parse(reply, sink));
    return sink;
}

TEST(HalfLifeReply, RequestsAreTheThreeQueriesWithTheirTerminators) {
    EXPECT_EQ(std::string("\xff\xff\xff\xffinfo\n", 9) + '\0', std::string(HL_INFO_REQUEST, sizeof HL_INFO_REQUEST));
    EXPECT_EQ(std::string("\xff\xff\xff\xffplayers\n", 12) + '\0',
              std::string(HL_PLAYERS_REQUEST, sizeof HL_PLAYERS_REQUEST));
    EXPECT_EQ(std::string("\xff\xff\xff\xffrules\n", 10) + '\0',
              std::string(HL_RULES_REQUEST, sizeof HL_RULES_REQUEST));
}

TEST(HalfLifeReply, InfoReplyGivesNameMaximumAndThreeRowsInOrder) {
    PanelSink sink = parseAll({readCapture("halflife/info.bin")});
    EXPECT_STREQ("Crossfire Club | Classic DM", sink.hostName);
    EXPECT_STREQ("16", sink.maxPlayersText);
    EXPECT_STREQ("77", sink.playerCountText) << "the info reply leaves the player count alone";
    EXPECT_EQ((std::vector<Row>{{"_MAP", "crossfire"}, {"_GAMEDIR", "valve"}, {"_GAME", "Half-Life"}}), sink.rules);
    EXPECT_TRUE(sink.players.empty());
    EXPECT_EQ(1, sink.acceptedCount);
}

TEST(HalfLifeReply, PlayersReplyGivesCountTimeScoreAndName) {
    PanelSink sink = parseAll({readCapture("halflife/players.bin")});
    EXPECT_STREQ("3", sink.playerCountText);
    EXPECT_STREQ("earlier host", sink.hostName);
    EXPECT_STREQ("99", sink.maxPlayersText);
    EXPECT_EQ((std::vector<Row>{{"1:02:05", "12", "Gordon"},
                                {"0:00:59", "-3", "[LMD] Adrian Shephard"},
                                {"10:00:00", "0", "barney"}}),
              sink.players);
    EXPECT_TRUE(sink.rules.empty());
}

TEST(HalfLifeReply, RulesReplyReadsHalfTheCountLessOnePairs) {
    // The capture's count byte is 10: four of its pairs are read.
    PanelSink sink = parseAll({readCapture("halflife/rules.bin")});
    EXPECT_EQ((std::vector<Row>{{"mp_timelimit", "30"},
                                {"mp_fraglimit", "50"},
                                {"mp_friendlyfire", "0"},
                                {"mp_falldamage", "0"}}),
              sink.rules);
}

TEST(HalfLifeReply, RulesCountByteDecidesTheNumberOfRows) {
    std::string pairs;
    for (int i = 0; i < 200; i++) pairs += z("rule" + std::to_string(i)) + z(std::to_string(i));
    const struct {
        unsigned countByte;
        size_t rows;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {10, 4}, {255, 126}};
    for (const auto& c : cases) {
        PanelSink sink;
        ASSERT_EQ(1, parse(HEADER + 'E' + (char)c.countByte + '\0' + pairs, sink));
        EXPECT_EQ(c.rows, sink.rules.size()) << "count byte " << c.countByte;
        if (!sink.rules.empty()) {
            EXPECT_EQ((Row{"rule0", "0"}), sink.rules[0]);
        }
    }
}

TEST(HalfLifeReply, RulesCountBeyondThePairsReceivedStopsAtTheEnd) {
    PanelSink sink;
    ASSERT_EQ(1, parse(HEADER + "E\xff" + '\0' + z("a") + z("1") + z("b") + z("2") + z("c"), sink));
    EXPECT_EQ((std::vector<Row>{{"a", "1"}, {"b", "2"}}), sink.rules) << "the pair cut short is left out";
}

TEST(HalfLifeReply, RepliesInAnyOrderGiveTheSamePanel) {
    std::string info = readCapture("halflife/info.bin");
    std::string players = readCapture("halflife/players.bin");
    std::string rules = readCapture("halflife/rules.bin");
    PanelSink inOrder = parseAll({info, players, rules});
    PanelSink reordered = parseAll({rules, info, players});
    EXPECT_STREQ(inOrder.hostName, reordered.hostName);
    EXPECT_STREQ(inOrder.maxPlayersText, reordered.maxPlayersText);
    EXPECT_STREQ(inOrder.playerCountText, reordered.playerCountText);
    EXPECT_STREQ("3", reordered.playerCountText);
    // The window sorts the lists after every reply, so the rows count as a set.
    std::sort(inOrder.rules.begin(), inOrder.rules.end());
    std::sort(reordered.rules.begin(), reordered.rules.end());
    EXPECT_EQ(inOrder.rules, reordered.rules);
    EXPECT_EQ(7u, reordered.rules.size());
    EXPECT_EQ(inOrder.players, reordered.players);
    EXPECT_EQ(3, reordered.acceptedCount);
}

TEST(HalfLifeReply, LongServerNameKeepsItsFirst64Characters) {
    std::string name(80, 'n');
    name.replace(60, 8, "ABCDEFGH");
    PanelSink sink = parseAll({HEADER + 'C' + z("1.2.3.4:27015") + z(name) + z("m") + z("d") + z("g") + "\x01\x08"});
    EXPECT_EQ(name.substr(0, 64), std::string(sink.hostName));
    EXPECT_STREQ("8", sink.maxPlayersText);
}

TEST(HalfLifeReply, MaximumPlayersIsUnsigned) {
    PanelSink sink = parseAll({HEADER + 'C' + z("a") + z("h") + z("m") + z("d") + z("g") + "\x01\xfa"});
    EXPECT_STREQ("250", sink.maxPlayersText);
}

TEST(HalfLifeReply, NoPlayers) {
    PanelSink sink = parseAll({HEADER + "D" + '\0'});
    EXPECT_STREQ("0", sink.playerCountText);
    EXPECT_TRUE(sink.players.empty());
}

TEST(HalfLifeReply, InfoTypeByteDecidesWhateverTheFirstFourBytes) {
    for (const std::string& prefix : {std::string(4, '\0'), std::string("abcd"), std::string("\xfe\xff\xff\xff")}) {
        PanelSink sink;
        ASSERT_EQ(1, parse(prefix + 'C' + z("a") + z("Server") + z("m") + z("d") + z("g") + "\x01\x0c", sink));
        EXPECT_STREQ("Server", sink.hostName);
        EXPECT_EQ(3u, sink.rules.size());
    }
}

TEST(HalfLifeReply, AnyOtherTypeByteIsRefusedWithNothingChanged) {
    const std::string refused[] = {
        std::string(),
        HEADER,                                  // no type byte at all
        HEADER + 'c' + z("a") + z("lowercase"),  // the type letters are upper case
        HEADER + 'A' + z("x"),
        HEADER + 'F' + std::string(40, 'x'),
        std::string("\xff\xff\xff\xff\0", 5),
    };
    for (const std::string& reply : refused) {
        PanelSink sink;
        EXPECT_EQ(0, parse(reply, sink)) << reply.size() << " bytes";
        EXPECT_TRUE(sink.untouched());
    }
}

TEST(HalfLifeReply, TimeTexts) {
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {0.0f, "0:00:00"},
        {59.99f, "0:00:59"},
        {3725.9f, "1:02:05"},
        {36000.0f, "10:00:00"},
        {360000.0f, "100:00:00"},
        {-65.0f, "0:-1:-5"},  // a negative time truncates toward zero in every part
        {NAN, "0:00:00"},
        {INFINITY, "596523:14:07"},  // a time no int holds is clamped
        {-1e30f, "-596523:-14:-8"},
    };
    for (const auto& c : cases) {
        char text[32];
        HL_formatTime(text, sizeof text, c.seconds);
        EXPECT_STREQ(c.text, text) << c.seconds;
    }
    char small[5];
    HL_formatTime(small, sizeof small, 36000.0f);
    EXPECT_STREQ("10:0", small);
}

TEST(HalfLifeReply, PlayerRecordsFollowEachOtherByNameLength) {
    std::string reply = HEADER + "D\x03" + playerRecord("", 1, 1.0f) + playerRecord("a\xe9z", 2147483647, 2.0f) +
                        playerRecord(std::string(31, 'q'), (int32_t)0x80000000, 3.0f);
    PanelSink sink = parseAll({reply});
    EXPECT_EQ((std::vector<Row>{{"0:00:01", "1", ""},
                                {"0:00:02", "2147483647", "a\xe9z"},
                                {"0:00:03", "-2147483648", std::string(31, 'q')}}),
              sink.players);
}

// Every prefix of a real reply: never a read past the bytes, and what is shown is what
// the whole reply shows, less the items the end cuts short.
void expectPrefixesShowPartsOfTheWhole(const std::string& capture) {
    PanelSink whole = parseAll({capture});
    size_t previousRows = 0;
    for (size_t length = 0; length <= capture.size(); length++) {
        PanelSink sink;
        int result = parse(capture.substr(0, length), sink);
        ASSERT_EQ(length > 4 ? 1 : 0, result) << length;
        if (!result) {
            EXPECT_TRUE(sink.untouched());
            continue;
        }
        ASSERT_LE(sink.rules.size(), whole.rules.size());
        ASSERT_LE(sink.players.size(), whole.players.size());
        EXPECT_TRUE(std::equal(sink.rules.begin(), sink.rules.end(), whole.rules.begin())) << length;
        EXPECT_TRUE(std::equal(sink.players.begin(), sink.players.end(), whole.players.begin())) << length;
        size_t rows = sink.rules.size() + sink.players.size();
        EXPECT_GE(rows, previousRows) << length;
        previousRows = rows;
        for (const char* text : {sink.hostName, sink.maxPlayersText, sink.playerCountText}) {
            std::string shown(text);
            EXPECT_TRUE(shown == std::string(whole.hostName) || shown == std::string(whole.maxPlayersText) ||
                        shown == std::string(whole.playerCountText) || shown == "earlier host" || shown == "99" ||
                        shown == "77")
                << length << ": " << shown;
        }
    }
    EXPECT_EQ(whole.rules.size() + whole.players.size(), previousRows);
}

TEST(HalfLifeReply, TruncatedInfoReplyAtEveryLength) {
    std::string capture = readCapture("halflife/info.bin");
    ASSERT_EQ(81u, capture.size());
    expectPrefixesShowPartsOfTheWhole(capture);
    // The name shows as soon as its terminator arrived, the maximum once its byte did.
    PanelSink cut;
    parse(capture.substr(0, 5 + 19 + 28), cut);
    EXPECT_STREQ("Crossfire Club | Classic DM", cut.hostName);
    EXPECT_TRUE(cut.rules.empty());
    PanelSink noMaximum;
    parse(capture.substr(0, capture.size() - 3), noMaximum);
    EXPECT_EQ(3u, noMaximum.rules.size());
    EXPECT_STREQ("99", noMaximum.maxPlayersText);
}

TEST(HalfLifeReply, TruncatedPlayersReplyAtEveryLength) {
    std::string capture = readCapture("halflife/players.bin");
    expectPrefixesShowPartsOfTheWhole(capture);
    // One byte short: the count stands as the server gave it, the last record is left out.
    PanelSink cut;
    parse(capture.substr(0, capture.size() - 1), cut);
    EXPECT_STREQ("3", cut.playerCountText);
    EXPECT_EQ(2u, cut.players.size());
}

TEST(HalfLifeReply, TruncatedRulesReplyAtEveryLength) {
    expectPrefixesShowPartsOfTheWhole(readCapture("halflife/rules.bin"));
}

TEST(HalfLifeReply, ByteCursorLatchesFailure) {
    const char bytes[] = {'a', '\0', 0x01, 0x02, 0x03};
    ByteCursor cursor(bytes, sizeof bytes, 0);
    EXPECT_STREQ("a", cursor.readString());
    EXPECT_EQ(0, cursor.readInt32()) << "three bytes left: the 32-bit read fails";
    EXPECT_FALSE(cursor.ok());
    EXPECT_EQ(0u, cursor.readByte()) << "a byte is left, but the failure stays";
    EXPECT_STREQ("", cursor.readString());
    EXPECT_FALSE(cursor.ok());

    const char unterminated[] = {'a', 'b'};
    ByteCursor text(unterminated, sizeof unterminated, 0);
    EXPECT_STREQ("", text.readString());
    EXPECT_FALSE(text.ok());

    ByteCursor past(bytes, sizeof bytes, 9);
    past.skip(0);
    EXPECT_FALSE(past.ok());

    ByteCursor numbers("\xfd\xff\xff\xff\x00\x00\x80\x3f", 8, 0);
    EXPECT_EQ(-3, numbers.readInt32());
    EXPECT_EQ(1.0f, numbers.readFloat());
    EXPECT_TRUE(numbers.ok());
}

TEST(HalfLifeReply, CompareCells) {
    const struct {
        const char* a;
        const char* b;
        int column;
        int order;
        int sign;
    } cases[] = {
        {"10:00:00", "2:00:00", 0, 1, -1},  // Time compares as text
        {"0:00:59", "0:01:00", 0, 1, -1},
        {"0:00:59", "0:01:00", 0, -1, 1},
        {"12", "9", 1, 1, 1},  // Score by number
        {"-3", "2", 1, 1, -1},
        {"-3", "2", 1, -1, 1},
        {"x", "0", 1, 1, 0},
        {"-2147483648", "2147483647", 1, 1, -1},
        {"gordon", "GORDON", 2, 1, 0},  // Player without regard to case
        {"Adrian", "barney", 2, 1, -1},
        {"Adrian", "barney", 2, -1, 1},
        {"a", "b", 3, 1, 0},
    };
    for (const auto& c : cases) {
        char a[128], b[128];
        copyText(a, sizeof a, c.a);
        copyText(b, sizeof b, c.b);
        int result = HL_compareCells(a, b, c.column, c.order);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " / " << c.b << " column " << c.column;
        EXPECT_STREQ(c.a, a);
    }
}

}  // namespace
