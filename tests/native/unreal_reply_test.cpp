// The Unreal Tournament reply parser over composed captures of a reply's datagrams and
// small fixtures.
#include "games/unreal/unreal_reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "panel_sink.h"

namespace {

typedef PanelSink::Row Row;

// Parses the text from a buffer of exactly its size plus the terminator that the receive
// keeps after the bytes, so that AddressSanitizer sees any read beyond.
int parse(const std::string& text, PanelSink& sink) {
    // The copy holds exactly the text and its zero, so a read past that zero leaves the
    // allocation. It is writable because UT_parseReply is handed a plain char pointer.
    std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    memcpy(exact.get(), text.c_str(), text.size() + 1);
    // The parser answers 1 for an accepted reply and 0 for a refused one, as the tests below
    // check.
    return UT_parseReply(exact.get(), sink);
}

// A refusal is reported as a failure with the text, but the sink is still returned so that the
// caller's further checks run.
PanelSink parseAccepted(const std::string& text) {
    PanelSink sink;
    EXPECT_EQ(1, parse(text, sink)) << text;
    return sink;
}

// sizeof takes in each array's closing zero, so the comparison pins the newline and the zero byte
// that end both queries, not just their visible text.
TEST(UnrealReply, RequestsAreTheTwoQueriesWithTheirTerminators) {
    EXPECT_EQ(std::string("\\rules\\\\info\\\n") + '\0',
              std::string(UT_RULES_INFO_REQUEST, sizeof UT_RULES_INFO_REQUEST));
    EXPECT_EQ(std::string("\\players\\\n") + '\0', std::string(UT_PLAYERS_REQUEST, sizeof UT_PLAYERS_REQUEST));
}

TEST(UnrealReply, PairsSetTheThreeTextsAndStopAtQueryid) {
    // An 80-byte name with a marker at offsets 60 to 67. The host field keeps only its first 64
    // bytes, cutting the marker after "ABCD", while the rule row keeps all 80.
    std::string name(80, 'h');
    name.replace(60, 8, "ABCDEFGH");
    PanelSink sink = parseAccepted("\\hostname\\" + name + "\\numplayers\\12\\maxplayers\\16\\queryid\\33.1");
    EXPECT_EQ(name.substr(0, 64), std::string(sink.hostName));
    EXPECT_STREQ("12", sink.playerCountText);
    EXPECT_STREQ("16", sink.maxPlayersText);
    // The queryid pair ends the rules, so neither it nor its value is listed.
    EXPECT_EQ((std::vector<Row>{{"hostname", name}, {"numplayers", "12"}, {"maxplayers", "16"}}), sink.rules);
    EXPECT_TRUE(sink.players.empty());
    // acceptedCount counts the accepted parses into this sink, here one.
    EXPECT_EQ(1, sink.acceptedCount);
}

// Two datagrams of one reply parsed into the same sink add to one rule list, 22 rows in all, and
// count two acceptances.
TEST(UnrealReply, CapturedInfoAndRulesDatagramsFillOnePairOfLists) {
    PanelSink sink;
    ASSERT_EQ(1, parse(readCapture("unreal/info.txt"), sink));
    ASSERT_EQ(1, parse(readCapture("unreal/rules.txt"), sink));
    EXPECT_STREQ("Facing Worlds Fan Club", sink.hostName);
    EXPECT_STREQ("2", sink.playerCountText);
    EXPECT_STREQ("16", sink.maxPlayersText);
    ASSERT_EQ(22u, sink.rules.size());
    EXPECT_EQ((Row{"hostname", "Facing Worlds Fan Club"}), sink.rules[0]);
    EXPECT_EQ((Row{"minnetver", "432"}), sink.rules[9]);
    EXPECT_EQ((Row{"mutators", ""}), sink.rules[10]) << "an empty value keeps the pairs in step";
    EXPECT_EQ((Row{"listenserver", "False"}), sink.rules[11]);
    EXPECT_EQ((Row{"gamestyle", "Hardcore"}), sink.rules[21]);
    // No row may carry the queryid key, whichever datagram it came from.
    for (const Row& row : sink.rules) EXPECT_EQ(std::string::npos, row[0].find("queryid"));
    EXPECT_EQ(2, sink.acceptedCount);
}

// Fields between backslashes are taken in turns as key and value. Only a field in key place that
// contains "queryid" ends the pairs, and a trailing key with nothing after it gets an empty value.
// For "\a\1\b\queryid\7.1" the fields are a, 1, b, queryid and 7.1, so b takes "queryid" as its
// value and 7.1 is left as a key with nothing after it.
TEST(UnrealReply, PairsCases) {
    const struct {
        const char* text;
        std::vector<Row> rules;
    } cases[] = {
        {"\\a\\\\b\\2\\queryid\\1", {{"a", ""}, {"b", "2"}}},            // an empty value
        {"\\a\\1\\b\\\\queryid\\1", {{"a", "1"}, {"b", ""}}},            // an empty last value
        {"\\queryid\\7.1\\hostname\\x", {}},                             // nothing before queryid
        {"\\a\\1\\b\\queryid\\7.1", {{"a", "1"}, {"b", "queryid"}, {"7.1", ""}}},  // odd: queryid falls on a value
        {"\\a\\1\\myqueryid\\2", {{"a", "1"}}},                          // a key that contains it ends the pairs
        {"a\\1\\queryid\\2", {{"a", "1"}}},                              // no opening backslash
        {"\\a\\1\\queryid\\2\\", {{"a", "1"}}},
        {"\\a\\1\\\\\\queryid\\2", {{"a", "1"}, {"", ""}}},              // an empty key and value
    };
    for (const auto& c : cases) {
        PanelSink sink = parseAccepted(c.text);
        EXPECT_EQ(c.rules, sink.rules) << c.text;
    }
}

// The sink's fields start with set texts ("earlier host" for the host, "77" for the player count),
// so a field the reply does not set is seen to keep its old text.
TEST(UnrealReply, PanelTextsAreBoundedAndCaseMatters) {
    PanelSink sink = parseAccepted("\\HostName\\x\\maxplayers\\123456789\\numplayers\\1234567\\queryid\\1");
    EXPECT_STREQ("earlier host", sink.hostName) << "a key that differs in case sets no field";
    EXPECT_EQ((Row{"HostName", "x"}), sink.rules[0]) << "but it is listed";
    // The maximum keeps at most seven characters and the count at most five: "123456789" is cut to
    // "1234567" and "1234567" to "12345".
    EXPECT_STREQ("1234567", sink.maxPlayersText);
    EXPECT_STREQ("12345", sink.playerCountText);
    EXPECT_EQ((Row{"numplayers", "1234567"}), sink.rules[2]) << "the row keeps the whole value";
}

TEST(UnrealReply, OddLastKeyIsListedEmptyAndSetsNoField) {
    // queryid falls on a value here, so it ends no pairs and hostname is left without a value.
    PanelSink sink = parseAccepted("\\a\\queryid\\hostname");
    EXPECT_EQ((std::vector<Row>{{"a", "queryid"}, {"hostname", ""}}), sink.rules);
    // hostname has no value here, so the host field keeps its earlier text even though the key is
    // listed.
    EXPECT_STREQ("earlier host", sink.hostName);
}

// team_N fills no column; a player row holds only ping, score and name.
TEST(UnrealReply, OnePlayerGroup) {
    PanelSink sink = parseAccepted("\\player_0\\Bob\\frags_0\\5\\ping_0\\40\\team_0\\1\\queryid\\3.2");
    EXPECT_EQ((std::vector<Row>{{"40", "5", "Bob"}}), sink.players);
    // A datagram with a player_N key lists no rules, even for its other pairs.
    EXPECT_TRUE(sink.rules.empty());
    EXPECT_STREQ("77", sink.playerCountText) << "the count comes from numplayers, not from the groups";
}

// The rows come in the order the captured datagram gives its player keys.
TEST(UnrealReply, CapturedPlayersDatagramGivesTwoRowsInOrder) {
    PanelSink sink = parseAccepted(readCapture("unreal/players.txt"));
    EXPECT_EQ((std::vector<Row>{{"40", "5", "Bob"}, {"112", "-2", "Lady\\Killer"}}), sink.players)
        << "a name ends only at \\frags_, backslashes and all";
    EXPECT_TRUE(sink.rules.empty());
}

// Rows are gathered by the number after player_, frags_ and ping_. There is one row per player_N
// key with a field after it, in the order those keys come. A frags_ or ping_ whose number has no
// player_N adds nothing, and a field that never comes stays empty.
TEST(UnrealReply, PlayersAreGatheredByTheNumberInTheirKeys) {
    const struct {
        const char* text;
        std::vector<Row> players;
    } cases[] = {
        // player keys and other pairs: the players only
        {"\\hostname\\X\\player_0\\Ann\\frags_0\\1\\ping_0\\9\\queryid\\1", {{"9", "1", "Ann"}}},
        // a key after the score that is no ping_N is no ping
        {"\\player_0\\Ann\\frags_0\\1\\whatever\\9\\queryid\\1", {{"", "1", "Ann"}}},
        {"\\queryid\\1\\player_0\\Ann\\frags_0\\1\\ping_0\\9", {{"9", "1", "Ann"}}},
        {"\\queryid\\1\\player_0\\\\frags_0\\\\ping_0\\", {{"", "", ""}}},
        // a player without frags_ keeps the next player apart
        {"\\player_0\\Ann\\ping_0\\3\\player_1\\Bob\\queryid\\1", {{"3", "", "Ann"}, {"", "", "Bob"}}},
        // keys in another order, several players in one datagram
        {"\\ping_1\\70\\frags_0\\4\\player_1\\Bob\\team_0\\1\\player_0\\Ann\\frags_1\\-2\\ping_0\\20\\queryid\\1",
         {{"70", "-2", "Bob"}, {"20", "4", "Ann"}}},
        // a player without a name is no row
        {"\\player_0\\Ann\\frags_1\\3\\ping_1\\50\\queryid\\1", {{"", "", "Ann"}}},
        {"\\queryid\\1\\player_0", {}},
        // cut short: what came is shown
        {"\\queryid\\1\\player_0\\A\\frags_0\\1\\ping_0\\9\\player_1\\B\\frags_1\\2", {{"9", "1", "A"}, {"", "2", "B"}}},
        // a name with backslashes runs to the next key
        {"\\player_3\\a\\b\\c\\frags_3\\1\\ping_3\\2\\queryid\\1", {{"2", "1", "a\\b\\c"}}},
        {"\\player_3\\a\\b\\queryid\\1\\final\\", {{"", "", "a\\b"}}},
        // final and queryid are markers, whatever their place
        {"\\player_0\\Ann\\final\\\\queryid\\5.2", {{"", "", "Ann"}}},
    };
    // Every case is a players datagram, so none of them may list a rule.
    for (const auto& c : cases) {
        PanelSink sink = parseAccepted(c.text);
        EXPECT_EQ(c.players, sink.players) << c.text;
        EXPECT_TRUE(sink.rules.empty()) << c.text;
    }
}

// Each of the four players gives three pairs, with pings 40 to 43 and scores 10 to 13, so every
// field tells which player it belongs to.
TEST(UnrealReply, FourPlayersPackedInOneDatagramInAnyKeyOrder) {
    // Every permutation of the twelve pairs of four players gives the same four rows.
    std::vector<std::string> pairs;
    const char* names[] = {"Ann", "Bob", "Cy", "Di"};
    for (int i = 0; i < 4; i++) {
        std::string n = std::to_string(i);
        pairs.push_back("\\player_" + n + "\\" + names[i]);
        pairs.push_back("\\frags_" + n + "\\" + std::to_string(10 + i));
        pairs.push_back("\\ping_" + n + "\\" + std::to_string(40 + i));
    }
    for (unsigned seed = 0; seed < 50; seed++) {
        std::vector<std::string> shuffled = pairs;
        // This is a Fisher–Yates walk whose swap index comes from the seed and the position
        // instead of a random source, so a failure replays from the printed text.
        for (size_t i = shuffled.size() - 1; i > 0; i--) std::swap(shuffled[i], shuffled[(seed * 7919u + i * 104729u) % (i + 1)]);
        std::string text;
        for (const std::string& pair : shuffled) text += pair;
        // queryid and final are put last so that every shuffled pair is read as a player field.
        PanelSink sink = parseAccepted(text + "\\queryid\\9.1\\final\\");
        // Rows come in the order the shuffle left the player keys, so they are sorted before the
        // check. Text order sorts the pings 40 to 43, and with them the players Ann to Di.
        std::sort(sink.players.begin(), sink.players.end());
        EXPECT_EQ((std::vector<Row>{{"40", "10", "Ann"}, {"41", "11", "Bob"}, {"42", "12", "Cy"}, {"43", "13", "Di"}}),
                  sink.players)
            << text;
    }
}

// Text like player_ inside a name or a value does not make a players datagram: rules are listed
// and no player rows are built.
TEST(UnrealReply, PlayerTextInANameOrValueMakesNoPlayersDatagram) {
    PanelSink sink = parseAccepted(
        "\\hostname\\The player_friendly server\\numplayers\\2\\maxplayers\\8\\motd\\see player_1 and player_\\"
        "queryid\\4.1");
    EXPECT_STREQ("The player_friendly server", sink.hostName);
    EXPECT_STREQ("2", sink.playerCountText);
    EXPECT_STREQ("8", sink.maxPlayersText);
    // The four rules are hostname, numplayers, maxplayers and motd.
    EXPECT_EQ(4u, sink.rules.size());
    EXPECT_TRUE(sink.players.empty());
    const struct {
        const char* text;
        int players;
    } cases[] = {{"\\player_0\\x", 1},   {"\\player_12\\x", 1}, {"\\a\\player_0", 0},     {"\\player_\\x", 0},
                 {"\\player_x\\y", 0},   {"\\myplayer_0\\y", 0}, {"\\Player_0\\y", 0},    {"\\a\\b\\player_1\\c", 1},
                 {"\\player_0x\\y", 0},  {"", 0}};
    // UT_isPlayersDatagram gives 1 only when a field in key place is "player_" followed only by
    // digits, matched with case. The same text in value place, with a prefix, with letters after
    // it or with no digits gives 0, and so does an empty reply.
    for (const auto& c : cases) EXPECT_EQ(c.players, UT_isPlayersDatagram(c.text)) << c.text;
}

// final is dropped whether it comes before or after queryid, and a reply of only final and queryid
// lists no rows.
TEST(UnrealReply, FinalIsNoRule) {
    const struct {
        const char* text;
        std::vector<Row> rules;
    } cases[] = {
        {"\\hostname\\X\\queryid\\4.1\\final\\", {{"hostname", "X"}}},
        {"\\hostname\\X\\final\\\\queryid\\4.1", {{"hostname", "X"}}},
        {"\\final\\\\queryid\\4.2", {}},  // a reply with no players
        {"\\queryid\\4.2\\final\\", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rules, parseAccepted(c.text).rules) << c.text;
}

// A query's state over plain texts.
struct UnrealQuery {
    // One query's state, and the sink it fills, are shared by every datagram fed through take.
    UTQueryState state;
    PanelSink sink;
    // The state must be reset before the first datagram is taken.
    UnrealQuery() { UT_resetQueryState(state); }
    UTTakeResult take(const std::string& text) {
        // The text is copied into a writable buffer with its zero, since UT_takeDatagram is handed
        // a plain char pointer.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        return UT_takeDatagram(state, buffer.data(), sink);
    }
};

// In "7.1" the number before the dot names the reply and the one after it names the datagram, and
// each reply is followed on its own. Reply 8's final datagram is number 2, so a late 8.1 is still
// taken while 8.3 is ignored. Reply 7 goes on after reply 8 ends. A datagram with no queryid is
// refused.
TEST(UnrealQueryState, NoDatagramIsTakenTwiceOrAfterItsReplysFinalOne) {
    UnrealQuery query;
    EXPECT_EQ(UT_TAKEN, query.take("\\hostname\\X\\queryid\\7.1"));
    EXPECT_EQ(UT_IGNORED, query.take("\\hostname\\X\\queryid\\7.1")) << "repeated";
    EXPECT_EQ(UT_TAKEN, query.take("\\player_0\\Ann\\queryid\\8.2\\final\\"));
    EXPECT_EQ(UT_TAKEN, query.take("\\player_1\\Bob\\queryid\\8.1")) << "an earlier datagram that came late";
    EXPECT_EQ(UT_IGNORED, query.take("\\player_2\\Cy\\queryid\\8.3")) << "after the final one";
    EXPECT_EQ(UT_TAKEN, query.take("\\maxplayers\\8\\queryid\\7.2\\final\\")) << "the other reply goes on";
    EXPECT_EQ(UT_REFUSED, query.take("\\hostname\\Y"));
    EXPECT_EQ((std::vector<Row>{{"", "", "Ann"}, {"", "", "Bob"}}), query.sink.players);
    EXPECT_EQ((std::vector<Row>{{"hostname", "X"}, {"maxplayers", "8"}}), query.sink.rules);
    // Only the four taken datagrams were parsed; the ignored and refused ones add nothing to the
    // count.
    EXPECT_EQ(4, query.sink.acceptedCount);
}

TEST(UnrealQueryState, RepeatedDatagramAddsNoRowsWhateverItsNumber) {
    // Each datagram comes three times; the earlier ones take up the replies the state
    // follows by number.
    const struct {
        const char* label;
        std::vector<std::string> earlier;
        std::string datagram;
    } cases[] = {
        {"numbered 1", {}, "\\player_0\\Bob\\queryid\\7.1"},
        {"numbered 0", {}, "\\player_0\\Bob\\queryid\\7.0"},
        {"numbered 33, the final one", {}, "\\player_0\\Bob\\queryid\\7.33\\final\\"},
        {"numbered 1000", {}, "\\player_0\\Bob\\queryid\\7.1000"},
        {"numbered past 32 bits", {}, "\\player_0\\Bob\\queryid\\7.99999999999999999999"},
        {"no datagram number", {}, "\\player_0\\Bob\\queryid\\7"},
        {"no numbers at all", {}, "\\player_0\\Bob\\queryid\\"},
        {"queryid only as a value", {}, "\\player_0\\Bob\\mesh_0\\queryid"},
        {"a fifth reply",
         {"\\a\\1\\queryid\\1.1", "\\a\\2\\queryid\\2.1", "\\a\\3\\queryid\\3.1", "\\a\\4\\queryid\\4.1"},
         "\\player_0\\Bob\\queryid\\5.1"},
    };
    // Each case gets a fresh query, so earlier cases leave no record behind.
    for (const auto& c : cases) {
        UnrealQuery query;
        for (const std::string& text : c.earlier) ASSERT_EQ(UT_TAKEN, query.take(text)) << c.label;
        EXPECT_EQ(UT_TAKEN, query.take(c.datagram)) << c.label;
        EXPECT_EQ(UT_IGNORED, query.take(c.datagram)) << c.label << ": the second copy";
        EXPECT_EQ(UT_IGNORED, query.take(c.datagram)) << c.label << ": the third copy";
        EXPECT_EQ((std::vector<Row>{{"", "", "Bob"}}), query.sink.players) << c.label;
        // Each earlier reply lists one rule, so the rule count equals the number of earlier
        // replies.
        EXPECT_EQ(c.earlier.size(), query.sink.rules.size()) << c.label;
        EXPECT_EQ((int)c.earlier.size() + 1, query.sink.acceptedCount) << c.label;
    }
}

// The two 7.0 datagrams carry the same number but other bytes, and both are taken. For these
// datagrams, repeats are therefore told apart by their bytes, and each one is ignored when it
// comes a second time.
TEST(UnrealQueryState, DistinctDatagramsWithoutAUsableNumberAreAllTaken) {
    UnrealQuery query;
    const std::string datagrams[] = {
        "\\player_0\\Ann\\queryid\\7.0",  "\\player_0\\Bob\\queryid\\7.0",  // the same number, other bytes
        "\\player_0\\Cy\\queryid\\7.33",  "\\player_0\\Di\\queryid\\7.34",
        "\\player_0\\Ed\\queryid\\7",     "\\player_0\\Fay\\queryid\\8",
        "\\a\\1\\queryid\\1.1",           "\\a\\2\\queryid\\2.1",
        "\\a\\3\\queryid\\3.1",           "\\player_0\\Gus\\queryid\\5.1",  // a fifth reply
        "\\player_0\\Hal\\queryid\\6.1",
    };
    for (const std::string& text : datagrams) EXPECT_EQ(UT_TAKEN, query.take(text)) << text;
    for (const std::string& text : datagrams) EXPECT_EQ(UT_IGNORED, query.take(text)) << text << " again";
    EXPECT_EQ((std::vector<Row>{{"", "", "Ann"}, {"", "", "Bob"}, {"", "", "Cy"}, {"", "", "Di"}, {"", "", "Ed"},
                                {"", "", "Fay"}, {"", "", "Gus"}, {"", "", "Hal"}}),
              query.sink.players);
    EXPECT_EQ(3u, query.sink.rules.size());
}

TEST(UnrealQueryState, UnnumberedDatagramsPastTheTableAreNoNews) {
    // The state keeps a bounded record: once it is full, a datagram no series numbers could
    // be a repeat, and is ignored; numbered ones go on as before.
    UnrealQuery query;
    // Each distinct 7.0 datagram takes one place in the record, and its repeat is then already
    // known.
    for (int i = 0; i < UT_MAX_UNNUMBERED; i++) {
        std::string text = "\\player_0\\P" + std::to_string(i) + "\\queryid\\7.0";
        ASSERT_EQ(UT_TAKEN, query.take(text)) << i;
        ASSERT_EQ(UT_IGNORED, query.take(text)) << i << " again";
    }
    // With the record full, a new unnumbered datagram is ignored.
    EXPECT_EQ(UT_IGNORED, query.take("\\player_0\\Late\\queryid\\7.0"));
    // A numbered datagram does not depend on that record and is still taken.
    EXPECT_EQ(UT_TAKEN, query.take("\\player_0\\Numbered\\queryid\\7.1"));
    ASSERT_EQ((size_t)UT_MAX_UNNUMBERED + 1, query.sink.players.size());
    EXPECT_EQ("Numbered", query.sink.players.back()[2]);
}

// A reply is refused when "queryid", matched with case, is not found before its first zero byte.
// The sink is then left untouched and the buffer unchanged.
TEST(UnrealReply, DatagramWithoutQueryidIsRefusedUntouched) {
    const std::string refused[] = {
        "",
        "\\hostname\\X\\numplayers\\2\\maxplayers\\16",
        "\\player_0\\Bob\\frags_0\\5\\ping_0\\40",
        "\\QUERYID\\1\\hostname\\X",
        std::string("\\hostname\\X\0\\queryid\\1", 23),  // queryid only after a zero byte
    };
    for (const std::string& text : refused) {
        // The buffer ends with a zero after the text, so the parser has a stop even when the text
        // holds an earlier zero byte.
        std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
        memcpy(buffer.get(), text.data(), text.size());
        buffer[text.size()] = '\0';
        PanelSink sink;
        EXPECT_EQ(0, UT_parseReply(buffer.get(), sink)) << text;
        EXPECT_TRUE(sink.untouched());
        // Comparing the bytes shows that a refused reply leaves its buffer as it came.
        EXPECT_EQ(0, memcmp(buffer.get(), text.data(), text.size())) << "the text is not cut";
    }
}

// Every prefix of a captured datagram is accepted exactly when it holds "queryid", and
// then shows what the whole datagram shows.
void expectPrefixesRefusedUntilQueryid(const std::string& capture) {
    PanelSink whole = parseAccepted(capture);
    // length runs up to the full size, so the whole capture is also one of the cases.
    for (size_t length = 0; length <= capture.size(); length++) {
        std::string prefix = capture.substr(0, length);
        PanelSink sink;
        int result = parse(prefix, sink);
        // A prefix is accepted exactly when it contains "queryid" somewhere, and any prefix
        // without it must leave the sink untouched.
        ASSERT_EQ(prefix.find("queryid") != std::string::npos ? 1 : 0, result) << length;
        if (!result) {
            EXPECT_TRUE(sink.untouched());
            continue;
        }
        // Once a prefix is accepted, its rows equal those of the whole capture, so the bytes after
        // the first queryid add nothing to them.
        EXPECT_EQ(whole.rules, sink.rules) << length;
        EXPECT_EQ(whole.players, sink.players) << length;
    }
}

TEST(UnrealReply, TruncatedCapturesAtEveryLength) {
    expectPrefixesRefusedUntilQueryid(readCapture("unreal/info.txt"));
    expectPrefixesRefusedUntilQueryid(readCapture("unreal/rules.txt"));
    expectPrefixesRefusedUntilQueryid(readCapture("unreal/players.txt"));
}

TEST(UnrealReply, PlayersCutAtEveryLength) {
    // With queryid first, every cut of the players reaches the players walk: nothing past
    // the text is read, the players that came show, each at most with the fields it has.
    std::string capture = readCapture("unreal/players.txt");
    // Putting queryid first makes every cut accepted, so each cut reaches the players walk.
    PanelSink whole = parseAccepted("\\queryid\\41.3" + capture);
    ASSERT_EQ((std::vector<Row>{{"40", "5", "Bob"}, {"112", "-2", "Lady\\Killer"}}), whole.players);
    size_t previous = 0;
    for (size_t length = 0; length <= capture.size(); length++) {
        PanelSink sink = parseAccepted("\\queryid\\41.3" + capture.substr(0, length));
        // The number of rows never passes the whole capture's two and never drops as the cut
        // grows.
        ASSERT_LE(sink.players.size(), whole.players.size());
        EXPECT_GE(sink.players.size(), previous) << length;
        previous = sink.players.size();
        for (size_t i = 0; i < sink.players.size(); i++) {
            for (size_t column = 0; column < 3; column++) {
                const std::string& shown = sink.players[i][column];
                // Each cell shown is either empty or the start of the whole capture's cell, so a
                // cut value is shown only as far as it came.
                EXPECT_TRUE(shown.empty() || whole.players[i][column].find(shown) == 0) << length << ": " << shown;
            }
        }
    }
    EXPECT_EQ(2u, previous);
}

// Columns 0 and 1 compare as numbers and column 2 as names without case. An order of -1 reverses
// the sign, and a column outside 0 to 2 compares equal. "x" ranks equal to "0", and the two ends
// of the 32-bit range still come out in order.
TEST(UnrealReply, CompareCells) {
    const struct {
        const char* a;
        const char* b;
        int column;
        int order;
        int sign;
    } cases[] = {
        {"40", "112", 0, 1, -1},  // Ping by number, not as text
        {"40", "112", 0, -1, 1},
        {"5", "-2", 1, 1, 1},
        {"x", "0", 1, 1, 0},
        {"-2147483648", "2147483647", 1, 1, -1},
        {"bob", "BOB", 2, 1, 0},
        {"Bob", "lady", 2, 1, -1},
        {"Bob", "lady", 2, -1, 1},
        {"a", "b", 5, 1, 0},
    };
    for (const auto& c : cases) {
        char a[128], b[128];
        copyText(a, sizeof a, c.a);
        copyText(b, sizeof b, c.b);
        int result = UT_compareCells(a, b, c.column, c.order);
        // Only the sign of the result is checked: (r > 0) - (r < 0) gives -1, 0 or 1.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " / " << c.b << " column " << c.column;
    }
}

}  // namespace
