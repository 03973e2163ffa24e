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

// The four 0xff bytes that start every request and reply composed below; the parser itself does
// not check them (see InfoTypeByteDecidesWhateverTheFirstFourBytes).
const std::string HEADER("\xff\xff\xff\xff", 4);

// Appends the terminator that ends each string in a reply, so z("a") is two bytes.
std::string z(const std::string& text) { return text + std::string(1, '\0'); }

// Lowest byte first: 0x12345678 gives the bytes 78 56 34 12.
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

// One player record as the tests lay it out: a single 0x01 byte, the name with its terminator, the
// score as a little-endian int32, then the seconds as a little-endian float.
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

// All replies go into one sink, so each later reply adds rows to the earlier ones or overwrites
// their texts, and every reply must be accepted with 1.
PanelSink parseAll(const std::vector<std::string>& replies) {
    PanelSink sink;
    for (const std::string& reply : replies) EXPECT_EQ(1, parse(reply, sink));
    return sink;
}

TEST(HalfLifeReply, RequestsOfBothProtocolsWithTheirTerminators) {
    // sizeof counts the terminator of each request literal, so the info request is 4 + 5 + 1 = 10
    // bytes and the trailing NUL is part of what is sent.
    EXPECT_EQ(std::string("\xff\xff\xff\xffinfo\n", 9) + '\0', std::string(HL_INFO_REQUEST, sizeof HL_INFO_REQUEST));
    EXPECT_EQ(std::string("\xff\xff\xff\xffplayers\n", 12) + '\0',
              std::string(HL_PLAYERS_REQUEST, sizeof HL_PLAYERS_REQUEST));
    EXPECT_EQ(std::string("\xff\xff\xff\xffrules\n", 10) + '\0',
              std::string(HL_RULES_REQUEST, sizeof HL_RULES_REQUEST));
    EXPECT_EQ(HEADER + z("TSource Engine Query"), std::string(HL_SOURCE_INFO_REQUEST, sizeof HL_SOURCE_INFO_REQUEST));
    // The two challenge requests carry four 0xff bytes after their letter where a challenge would
    // go; HL_challengeRequests later puts the server's four bytes there.
    EXPECT_EQ(HEADER + "U" + HEADER, std::string(HL_PLAYERS_CHALLENGE_REQUEST, sizeof HL_PLAYERS_CHALLENGE_REQUEST));
    EXPECT_EQ(HEADER + "V" + HEADER, std::string(HL_RULES_CHALLENGE_REQUEST, sizeof HL_RULES_CHALLENGE_REQUEST));
}

TEST(HalfLifeReply, InfoReplyGivesNameMaximumAndThreeRowsInOrder) {
    PanelSink sink = parseAll({readCapture("halflife/info.bin")});
    // A fresh PanelSink shows "earlier host", "99" and "77", so any text a reply does not set
    // keeps that value, as the players reply test below shows.
    EXPECT_STREQ("Crossfire Club | Classic DM", sink.hostName);
    EXPECT_STREQ("16", sink.maxPlayersText);
    EXPECT_STREQ("77", sink.playerCountText) << "the info reply leaves the player count alone";
    // The info reply adds map, game folder and game as three rows named _MAP, _GAMEDIR and _GAME,
    // in that order.
    EXPECT_EQ((std::vector<Row>{{"_MAP", "crossfire"}, {"_GAMEDIR", "valve"}, {"_GAME", "Half-Life"}}), sink.rules);
    EXPECT_TRUE(sink.players.empty());
    EXPECT_EQ(1, sink.acceptedCount);
}

TEST(HalfLifeReply, PlayersReplyGivesCountTimeScoreAndName) {
    PanelSink sink = parseAll({readCapture("halflife/players.bin")});
    EXPECT_STREQ("3", sink.playerCountText);
    EXPECT_STREQ("earlier host", sink.hostName);
    EXPECT_STREQ("99", sink.maxPlayersText);
    // Each row is time as H:MM:SS, score as a signed decimal, then the name, in the order the
    // records arrive.
    EXPECT_EQ((std::vector<Row>{{"1:02:05", "12", "Gordon"},
                                {"0:00:59", "-3", "[LMD] Adrian Shephard"},
                                {"10:00:00", "0", "barney"}}),
              sink.players);
    EXPECT_TRUE(sink.rules.empty());
}

TEST(HalfLifeReply, RulesReplyReadsEveryPairItsCountGives) {
    PanelSink sink = parseAll({readCapture("halflife/rules.bin")});
    ASSERT_EQ(10u, sink.rules.size());
    EXPECT_EQ((Row{"mp_timelimit", "30"}), sink.rules[0]);
    EXPECT_EQ((Row{"sv_maxspeed", "270"}), sink.rules[9]);
}

// The two count bytes after 'E' are read low byte first, so 256 is sent as 00 01. A count above
// the 300 pairs present, such as 0xffff, stops at the end of the bytes and shows 300.
TEST(HalfLifeReply, RulesCountIsALittleEndianSixteenBitCountOfPairs) {
    std::string pairs;
    for (int i = 0; i < 300; i++) pairs += z("rule" + std::to_string(i)) + z(std::to_string(i));
    const struct {
        unsigned count;
        size_t rows;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {10, 10}, {255, 255}, {256, 256}, {300, 300}, {0xffff, 300}};
    for (const auto& c : cases) {
        PanelSink sink;
        ASSERT_EQ(1, parse(HEADER + 'E' + (char)(c.count & 0xff) + (char)(c.count >> 8) + pairs, sink));
        EXPECT_EQ(c.rows, sink.rules.size()) << "count " << c.count;
        if (!sink.rules.empty()) {
            EXPECT_EQ((Row{"rule0", "0"}), sink.rules[0]);
            EXPECT_EQ((Row{"rule" + std::to_string(c.rows - 1), std::to_string(c.rows - 1)}), sink.rules.back());
        }
    }
}

TEST(HalfLifeReply, RulesCountBeyondThePairsReceivedStopsAtTheEnd) {
    PanelSink sink;
    // "\xff" followed by a zero byte is a count of 255, far more than the three names present; "c"
    // has no value before the end and gives no row.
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
    // Only the players reply sets the count, so it is "3" whatever order the replies came in.
    EXPECT_STREQ("3", reordered.playerCountText);
    // The window sorts the lists after every reply, so the rows count as a set.
    std::sort(inOrder.rules.begin(), inOrder.rules.end());
    std::sort(reordered.rules.begin(), reordered.rules.end());
    EXPECT_EQ(inOrder.rules, reordered.rules);
    // 3 rows from the info reply plus the 10 of the rules capture.
    EXPECT_EQ(13u, reordered.rules.size());
    EXPECT_EQ(inOrder.players, reordered.players);
    // Each accepted reply counts once.
    EXPECT_EQ(3, reordered.acceptedCount);
}

// The name is 80 characters with "ABCDEFGH" at 60 to 67, so the first 64 keep "ABCD" and cut the
// rest off.
TEST(HalfLifeReply, LongServerNameKeepsItsFirst64Characters) {
    std::string name(80, 'n');
    name.replace(60, 8, "ABCDEFGH");
    // After the five strings come two bytes; the second, 0x08, becomes the maximum "8".
    PanelSink sink = parseAll({HEADER + 'C' + z("1.2.3.4:27015") + z(name) + z("m") + z("d") + z("g") + "\x01\x08"});
    EXPECT_EQ(name.substr(0, 64), std::string(sink.hostName));
    EXPECT_STREQ("8", sink.maxPlayersText);
}

TEST(HalfLifeReply, MaximumPlayersIsUnsigned) {
    PanelSink sink = parseAll({HEADER + 'C' + z("a") + z("h") + z("m") + z("d") + z("g") + "\x01\xfa"});
    // 0xfa is read as 250, not as the signed -6.
    EXPECT_STREQ("250", sink.maxPlayersText);
}

TEST(HalfLifeReply, NoPlayers) {
    // Count byte 0 with no records: the count shows "0" and no rows are added.
    PanelSink sink = parseAll({HEADER + "D" + '\0'});
    EXPECT_STREQ("0", sink.playerCountText);
    EXPECT_TRUE(sink.players.empty());
}

TEST(HalfLifeReply, InfoTypeByteDecidesWhateverTheFirstFourBytes) {
    // All zero bytes, text, or the usual header: only the type byte at offset 4 decides.
    for (const std::string& prefix : {std::string(4, '\0'), std::string("abcd"), HEADER}) {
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
        // A refused reply changes nothing, not even acceptedCount.
        EXPECT_TRUE(sink.untouched());
    }
}

// The seconds are truncated to an int and split into hours, minutes and seconds: 3725.9 becomes
// 3725, which is 1 hour, 2 minutes and 5 seconds.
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
    // A 5-byte buffer keeps the first four characters and the terminator, so "10:00:00" shows as
    // "10:0".
    HL_formatTime(small, sizeof small, 36000.0f);
    EXPECT_STREQ("10:0", small);
}

TEST(HalfLifeReply, PlayerRecordsFollowEachOtherByNameLength) {
    // The records have no lengths of their own: each name ends at its terminator and the next
    // record starts right after the float. The cases are an empty name, a raw 0xe9 byte kept as it
    // came, and the two int32 extremes.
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
        // Four bytes or fewer have no type byte and are refused; from five bytes on, the type byte
        // alone is enough to be accepted.
        ASSERT_EQ(length > 4 ? 1 : 0, result) << length;
        if (!result) {
            EXPECT_TRUE(sink.untouched());
            continue;
        }
        // Rows from a prefix are always a leading part of the whole reply's rows, never a
        // different or reordered row.
        ASSERT_LE(sink.rules.size(), whole.rules.size());
        ASSERT_LE(sink.players.size(), whole.players.size());
        EXPECT_TRUE(std::equal(sink.rules.begin(), sink.rules.end(), whole.rules.begin())) << length;
        EXPECT_TRUE(std::equal(sink.players.begin(), sink.players.end(), whole.players.begin())) << length;
        size_t rows = sink.rules.size() + sink.players.size();
        // Adding bytes never takes rows away.
        EXPECT_GE(rows, previousRows) << length;
        previousRows = rows;
        // Each text is either the whole reply's value or still the sink's starting value, never a
        // half-read string.
        for (const char* text : {sink.hostName, sink.maxPlayersText, sink.playerCountText}) {
            std::string shown(text);
            EXPECT_TRUE(shown == std::string(whole.hostName) || shown == std::string(whole.maxPlayersText) ||
                        shown == std::string(whole.playerCountText) || shown == "earlier host" || shown == "99" ||
                        shown == "77")
                << length << ": " << shown;
        }
    }
    // At the full length every row of the whole reply is shown.
    EXPECT_EQ(whole.rules.size() + whole.players.size(), previousRows);
}

TEST(HalfLifeReply, TruncatedInfoReplyAtEveryLength) {
    std::string capture = readCapture("halflife/info.bin");
    // The checks below depend on this exact capture length of 81 bytes.
    ASSERT_EQ(81u, capture.size());
    expectPrefixesShowPartsOfTheWhole(capture);
    // The name shows as soon as its terminator arrived, the maximum once its byte did.
    PanelSink cut;
    // Five bytes of header and type, 19 for the string before the name, then 28 for the name's 27
    // characters and its terminator: the cut ends just after the name.
    parse(capture.substr(0, 5 + 19 + 28), cut);
    EXPECT_STREQ("Crossfire Club | Classic DM", cut.hostName);
    EXPECT_TRUE(cut.rules.empty());
    PanelSink noMaximum;
    // Without its last three bytes the reply still has all three rows, but the maximum stays at
    // the sink's "99".
    parse(capture.substr(0, capture.size() - 3), noMaximum);
    EXPECT_EQ(3u, noMaximum.rules.size());
    EXPECT_STREQ("99", noMaximum.maxPlayersText);
}

TEST(HalfLifeReply, TruncatedPlayersReplyAtEveryLength) {
    std::string capture = readCapture("halflife/players.bin");
    expectPrefixesShowPartsOfTheWhole(capture);
    // One byte short: the count stands as the server gave it, the last record is left out.
    PanelSink cut;
    // The count byte is there and stands as "3", but the last record is one byte short and gives
    // no row.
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
    // "a" and its terminator are read, leaving three bytes.
    EXPECT_STREQ("a", cursor.readString());
    EXPECT_EQ(0, cursor.readInt32()) << "three bytes left: the 32-bit read fails";
    EXPECT_FALSE(cursor.ok());
    // Once a read has failed, each later read returns zero or an empty string even when bytes
    // remain.
    EXPECT_EQ(0u, cursor.readByte()) << "a byte is left, but the failure stays";
    EXPECT_STREQ("", cursor.readString());
    EXPECT_FALSE(cursor.ok());

    const char unterminated[] = {'a', 'b'};
    ByteCursor text(unterminated, sizeof unterminated, 0);
    // A string with no terminator before the end fails rather than returning "ab".
    EXPECT_STREQ("", text.readString());
    EXPECT_FALSE(text.ok());

    // A start offset of 9 lies past the five bytes, so even skip(0) fails.
    ByteCursor past(bytes, sizeof bytes, 9);
    past.skip(0);
    EXPECT_FALSE(past.ok());

    // fd ff ff ff read low byte first is -3; 00 00 80 3f is the float 1.0.
    ByteCursor numbers("\xfd\xff\xff\xff\x00\x00\x80\x3f", 8, 0);
    EXPECT_EQ(-3, numbers.readInt32());
    EXPECT_EQ(1.0f, numbers.readFloat());
    EXPECT_TRUE(numbers.ok());
}

// The same server's info in the three layouts a server may send.
std::string legacyInfo(char type) {
    // 'C' and 'm' start with the address string, then name, map, folder and game; the maximum 0x10
    // (16) is the second of the three trailing bytes.
    return HEADER + type + z("127.0.0.1:27015") + z("Crossfire Club") + z("crossfire") + z("valve") + z("Half-Life") +
           "\x05\x10\x2f";
}
std::string currentInfo() {
    // The 'I' layout has one byte after the type and no address; the maximum 0x10 again comes
    // second among the bytes after the strings.
    return HEADER + "I\x30" + z("Crossfire Club") + z("crossfire") + z("valve") + z("Half-Life") + "\x46" + '\0' +
           "\x05\x10\x00" + "dl" + '\0' + '\0' + z("1.1.2.7");
}

TEST(HalfLifeReply, InfoInEveryLayoutGivesTheSamePanel) {
    for (const std::string& reply : {legacyInfo('C'), legacyInfo('m'), currentInfo()}) {
        PanelSink sink = parseAll({reply});
        EXPECT_STREQ("Crossfire Club", sink.hostName) << reply[4];
        EXPECT_STREQ("16", sink.maxPlayersText) << reply[4];
        EXPECT_EQ((std::vector<Row>{{"_MAP", "crossfire"}, {"_GAMEDIR", "valve"}, {"_GAME", "Half-Life"}}), sink.rules)
            << reply[4];
    }
}

// A query's state over plain bytes, freed at the end of each test.
struct Query {
    HLQueryState state;
    PanelSink sink;
    // The state is zeroed before its first datagram, and HL_resetQueryState frees what it gathered
    // when the test ends.
    Query() { memset(&state, 0, sizeof state); }
    ~Query() { HL_resetQueryState(state); }
    HLTakeResult take(const std::string& bytes) {
        // Like parse, the buffer holds the datagram's bytes; only bytes.size() is passed, so the
        // spare byte is never part of the datagram.
        std::unique_ptr<char[]> exact(new char[bytes.size() + 1]);
        memcpy(exact.get(), bytes.data(), bytes.size());
        return HL_takeDatagram(state, exact.get(), bytes.size(), sink);
    }
};

TEST(HalfLifeQueryState, EachKindOfReplyIsShownOnceWhenAServerAnswersBothProtocols) {
    std::string players = readCapture("halflife/players.bin");
    std::string rules = readCapture("halflife/rules.bin");
    Query query;
    // One reply of each kind is taken: the second info layout, repeated players and rules, and the
    // 'm' info are ignored since each kind was shown already.
    const std::string replies[] = {legacyInfo('C'), players, currentInfo(), rules, players, rules, legacyInfo('m')};
    const HLTakeResult expected[] = {HL_TAKEN, HL_TAKEN, HL_IGNORED, HL_TAKEN, HL_IGNORED, HL_IGNORED, HL_IGNORED};
    for (size_t i = 0; i < 7; i++) EXPECT_EQ(expected[i], query.take(replies[i])) << i;
    // 3 info rows plus 10 rules rows, each shown once.
    EXPECT_EQ(3u + 10u, query.sink.rules.size());
    EXPECT_EQ(3u, query.sink.players.size());
    EXPECT_EQ(3, query.sink.acceptedCount);
}

TEST(HalfLifeQueryState, UnknownDatagramIsRefusedFirstAndIgnoredOnceTheServerAnswered) {
    // Empty, header only, an 'l' reply, an 'A' that is too short, and a five-byte datagram with
    // the split prefix.
    const std::string unknown[] = {std::string(), HEADER, HEADER + "l" + z("console text"), HEADER + "A\x01\x02",
                                   "\xfe\xff\xff\xff\x01"};
    for (const std::string& datagram : unknown) {
        Query fresh;
        // Before any answer an unknown datagram is refused; after one it is ignored, leaving the
        // sink as it was.
        EXPECT_EQ(HL_REFUSED, fresh.take(datagram)) << datagram.size();
        EXPECT_TRUE(fresh.sink.untouched());

        Query answered;
        ASSERT_EQ(HL_TAKEN, answered.take(legacyInfo('C')));
        PanelSink before = answered.sink;
        EXPECT_EQ(HL_IGNORED, answered.take(datagram)) << datagram.size();
        EXPECT_EQ(before.rules, answered.sink.rules);
        EXPECT_EQ(before.acceptedCount, answered.sink.acceptedCount);
        EXPECT_STREQ(before.hostName, answered.sink.hostName);
    }
}

// The split prefix, the request id low byte first, then one byte with the fragment number in its
// high four bits and the count in its low four: fragment 2 of 3 is 0x23, so both stay below 16.
std::string fragment(uint32_t id, unsigned number, unsigned count, const std::string& payload) {
    return std::string("\xfe\xff\xff\xff", 4) + le32(id) + (char)(number << 4 | count) + payload;
}

// The rules capture cut into three pieces, as a server splits a long reply.
std::vector<std::string> splitRules(uint32_t id) {
    std::string rules = readCapture("halflife/rules.bin");
    // Each of the first two pieces is a third of the bytes rounded down; the last piece takes what
    // remains.
    size_t third = rules.size() / 3;
    return {fragment(id, 0, 3, rules.substr(0, third)), fragment(id, 1, 3, rules.substr(third, third)),
            fragment(id, 2, 3, rules.substr(2 * third))};
}

TEST(HalfLifeQueryState, SplitReplyIsShownWholeOnceAllFragmentsCameInAnyOrder) {
    PanelSink whole = parseAll({readCapture("halflife/rules.bin")});
    std::vector<std::string> fragments = splitRules(0x12345678);
    std::vector<int> order = {0, 1, 2};
    // Starting from the sorted order, next_permutation walks all six orders of the three
    // fragments.
    do {
        Query query;
        for (size_t i = 0; i < 3; i++) {
            ASSERT_EQ(HL_TAKEN, query.take(fragments[order[i]])) << i;
            // Fragments are taken but nothing shows until the last one arrives, whichever it is.
            EXPECT_EQ(i < 2 ? 0u : 10u, query.sink.rules.size()) << "shown only once it is whole";
        }
        EXPECT_EQ(whole.rules, query.sink.rules);
        // A late copy of a fragment is ignored and adds no rows.
        EXPECT_EQ(HL_IGNORED, query.take(fragments[order[0]])) << "a fragment of the finished reply";
        EXPECT_EQ(10u, query.sink.rules.size());
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(HalfLifeQueryState, StrayFragmentsAreDropped) {
    std::vector<std::string> fragments = splitRules(7);
    std::vector<std::string> other = splitRules(8);
    Query query;
    ASSERT_EQ(HL_TAKEN, query.take(fragments[0]));
    EXPECT_EQ(HL_IGNORED, query.take(fragments[0])) << "repeated";
    // A different request id is gathered on its own beside id 7.
    EXPECT_EQ(HL_TAKEN, query.take(other[1])) << "another request id, gathered beside it";
    EXPECT_EQ(HL_IGNORED, query.take(other[1])) << "another request id, repeated";
    // Number 3 is out of range for a count of 3, a count of 4 disagrees with the count already
    // seen for id 7, and a count of 0 holds no fragments.
    EXPECT_EQ(HL_IGNORED, query.take(fragment(7, 3, 3, "x"))) << "numbered past its count";
    EXPECT_EQ(HL_IGNORED, query.take(fragment(7, 1, 4, "x"))) << "another count";
    EXPECT_EQ(HL_IGNORED, query.take(fragment(7, 0, 0, "x"))) << "no count";
    EXPECT_TRUE(query.sink.rules.empty());
    // The two missing pieces of id 7 complete it, and only then are its 10 rows shown.
    EXPECT_EQ(HL_TAKEN, query.take(fragments[2]));
    EXPECT_EQ(HL_TAKEN, query.take(fragments[1]));
    EXPECT_EQ(10u, query.sink.rules.size());
    // A second split rules reply (the other protocol's) is no news.
    for (const std::string& f : other) query.take(f);
    EXPECT_EQ(10u, query.sink.rules.size());
}

// A whole reply cut into count fragments of one request id.
std::vector<std::string> fragmentsOf(uint32_t id, const std::string& reply, unsigned count) {
    std::vector<std::string> fragments;
    // The step is rounded up, so 50 bytes in 3 fragments take 17 each, starting at 0, 17 and 34;
    // the start is held at the end so substr never begins past the bytes.
    size_t step = (reply.size() + count - 1) / count;
    for (unsigned i = 0; i < count; i++) {
        size_t at = std::min(reply.size(), i * step);
        fragments.push_back(fragment(id, i, count, reply.substr(at, step)));
    }
    return fragments;
}

TEST(HalfLifeQueryState, CompleteSplitReplyIsShownWhateverCameBeforeIt) {
    const std::string players = readCapture("halflife/players.bin"), rules = readCapture("halflife/rules.bin");
    const std::vector<std::string> p1 = fragmentsOf(1, players, 2), r2 = fragmentsOf(2, rules, 2),
                                   i3 = fragmentsOf(3, legacyInfo('C'), 2), r1 = fragmentsOf(1, rules, 2);
    // Replies that never complete, more than are gathered at once, then a whole one.
    std::vector<std::pair<std::string, HLTakeResult>> manyIncomplete;
    // HL_MAX_GATHERS + 2 ids that never complete, more than are gathered at once, and then r2
    // still completes and shows its 10 rules.
    for (uint32_t id = 10; id < 10 + HL_MAX_GATHERS + 2; id++)
        manyIncomplete.push_back({fragment(id, 0, 2, rules.substr(0, 20)), HL_TAKEN});
    manyIncomplete.push_back({r2[1], HL_TAKEN});
    manyIncomplete.push_back({r2[0], HL_TAKEN});
    const struct {
        const char* label;
        std::vector<std::pair<std::string, HLTakeResult>> datagrams;
        size_t players, rules;
    } cases[] = {
        {"a reply that never completes, then another",
         {{r1[0], HL_TAKEN}, {r2[0], HL_TAKEN}, {r2[1], HL_TAKEN}}, 0, 10},
        {"two replies reordered in flight",
         {{p1[0], HL_TAKEN}, {r2[0], HL_TAKEN}, {p1[1], HL_TAKEN}, {r2[1], HL_TAKEN}}, 3, 10},
        {"two replies reordered the other way",
         {{r2[1], HL_TAKEN}, {p1[0], HL_TAKEN}, {r2[0], HL_TAKEN}, {p1[1], HL_TAKEN}}, 3, 10},
        {"a late copy of an older reply's fragment",
         {{p1[0], HL_TAKEN}, {p1[1], HL_TAKEN}, {r2[0], HL_TAKEN}, {r2[1], HL_TAKEN}, {p1[0], HL_IGNORED},
          {i3[1], HL_TAKEN}, {i3[0], HL_TAKEN}}, 3, 10 + 3},
        {"late copies of two finished replies",
         {{p1[0], HL_TAKEN}, {p1[1], HL_TAKEN}, {r2[0], HL_TAKEN}, {r2[1], HL_TAKEN}, {p1[1], HL_IGNORED},
          {r2[0], HL_IGNORED}, {p1[0], HL_IGNORED}, {r2[1], HL_IGNORED}}, 3, 10},
        {"more replies that never complete than are gathered at once", manyIncomplete, 0, 10},
    };
    // Each case starts from a fresh query, so nothing carries over from one case to the next.
    for (const auto& c : cases) {
        Query query;
        for (size_t i = 0; i < c.datagrams.size(); i++)
            EXPECT_EQ(c.datagrams[i].second, query.take(c.datagrams[i].first)) << c.label << ", datagram " << i;
        EXPECT_EQ(c.players, query.sink.players.size()) << c.label;
        EXPECT_EQ(c.rules, query.sink.rules.size()) << c.label;
    }
}

TEST(HalfLifeQueryState, FragmentsHoldAtMostOneDatagramsWorth) {
    Query query;
    std::string big(40000, 'x');
    ASSERT_EQ(HL_TAKEN, query.take(fragment(1, 0, 2, HEADER + "E" + big)));
    // 40,000 bytes per fragment make more than one datagram's worth together, so the second is
    // ignored and the gathered total stays within HL_MAX_SPLIT_REPLY.
    EXPECT_EQ(HL_IGNORED, query.take(fragment(1, 1, 2, big))) << "together past 65,507 bytes";
    EXPECT_LE(query.state.split.total, (size_t)HL_MAX_SPLIT_REPLY);
    EXPECT_TRUE(query.sink.rules.empty());
}

TEST(HalfLifeQueryState, SplitReplyCutShortInsideIsReadUpToItsEnd) {
    // Fragments that put together end inside a pair: the complete pairs are shown.
    std::string rules = readCapture("halflife/rules.bin");
    // Cuts from 5 bytes on in steps of 7, with the second fragment sent first; each pair must be
    // read without running past the bytes gathered.
    for (size_t cut = 5; cut < rules.size(); cut += 7) {
        Query query;
        query.take(fragment(3, 1, 2, rules.substr(cut / 2, cut - cut / 2)));
        query.take(fragment(3, 0, 2, rules.substr(0, cut / 2)));
        EXPECT_LE(query.sink.rules.size(), 10u) << cut;
    }
}

TEST(HalfLifeQueryState, ChallengeAsksAgainForWhatIsNotShownYet) {
    // An 'A' reply whose four bytes are the challenge.
    const std::string challenge = HEADER + "A" + std::string("\x11\x22\x33\x44", 4);
    Query query;
    ASSERT_EQ(HL_TAKEN, query.take(legacyInfo('C')));
    ASSERT_EQ(HL_CHALLENGED, query.take(challenge));
    EXPECT_EQ(2, query.sink.acceptedCount) << "a challenge is an answer: the ping stands from the first";
    HLRequest requests[3];
    // Requests are built only for what is not shown yet, each with the challenge's four bytes
    // appended.
    int count = HL_challengeRequests(query.state, challenge.data(), challenge.size(), requests);
    ASSERT_EQ(2, count) << "the info is shown already";
    EXPECT_EQ(HEADER + "U\x11\x22\x33\x44", std::string(requests[0].bytes, requests[0].length));
    EXPECT_EQ(HEADER + "V\x11\x22\x33\x44", std::string(requests[1].bytes, requests[1].length));

    Query fresh;
    ASSERT_EQ(HL_CHALLENGED, fresh.take(challenge));
    // Nothing is shown on a fresh query, so all three are asked again, the source info query with
    // the challenge after its terminator.
    ASSERT_EQ(3, HL_challengeRequests(fresh.state, challenge.data(), challenge.size(), requests));
    EXPECT_EQ(HEADER + z("TSource Engine Query") + "\x11\x22\x33\x44", std::string(requests[0].bytes, requests[0].length));
    // The same challenge a second time gives no requests, since the ones sent carry it already.
    EXPECT_EQ(0, HL_challengeRequests(fresh.state, challenge.data(), challenge.size(), requests))
        << "the answer to the second request that asked: the requests carry this challenge already";
    // A server that only ever answers with new challenges is asked a few times, no more.
    int rounds = 1;
    for (char c = 'a'; c < 'k'; c++) {
        std::string next = HEADER + "A" + std::string(4, c);
        rounds += HL_challengeRequests(fresh.state, next.data(), next.size(), requests) > 0;
    }
    EXPECT_EQ(HL_MAX_CHALLENGE_ROUNDS, rounds);
    // A 'D' reply is not a challenge and gives no requests.
    EXPECT_EQ(0, HL_challengeRequests(fresh.state, "\xff\xff\xff\xff" "D", 5, requests)) << "not a challenge";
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
        // Writable copies of the cells, so that any change made by the comparison would show in
        // the check at 804.
        char a[128], b[128];
        copyText(a, sizeof a, c.a);
        copyText(b, sizeof b, c.b);
        // An order of -1 flips the sign; column 1 reads numbers, where "x" compares equal to "0",
        // and column 3 gives 0 for any pair.
        int result = HL_compareCells(a, b, c.column, c.order);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " / " << c.b << " column " << c.column;
        EXPECT_STREQ(c.a, a);
    }
}

}  // namespace
