// The demo servers' answers: each game's wire format, checked field by field, and the
// Kingpin answer read by the plug-in's own parser.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "games/kingpin/kingpin_reply.h"
#include "tools/demo_servers/demo_replies.h"
#include "tools/demo_servers/demo_world.h"

namespace {

// The four 0xff bytes that open the Quake 3 and Half-Life requests and answers here; the length is
// given, so the string holds exactly those four bytes.
const std::string OOB("\xff\xff\xff\xff", 4);

// Seed 7, with the game port pinned to 27000, which the Half-Life address and the Unreal hostport
// checks expect.
DemoServer serverOf(DemoGame game) {
    DemoServer s = makeDemoServers(7)[game];
    s.gamePort = 27000;
    return s;
}

// Sends the string's size, so requests with zero bytes inside them or at the end arrive whole.
std::vector<std::string> ask(DemoServer& s, const std::string& request) {
    return answerRequest(s, request.data(), request.size());
}

// Keeps empty parts, so text ending in the delimiter yields an empty last part; the Quake 3 line
// count relies on this.
std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(delimiter, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The value after a key in a backslash-separated text, or "(none)".
std::string valueOf(const std::string& text, const std::string& key) {
    // Text that starts with a backslash leaves fields[0] empty, with keys at odd indices and their
    // values after them. The first match wins, and a key with no value after it is not found.
    std::vector<std::string> fields = split(text, '\\');
    for (size_t i = 1; i + 1 < fields.size(); i += 2) {
        if (fields[i] == key) return fields[i + 1];
    }
    return "(none)";
}

// Records every callback; the host name and the player limit are cut to maxChars.
struct RecordingSink : ReplySink {
    std::string hostName, maxPlayers, playerCount;
    std::vector<std::vector<std::string>> players, rules;
    bool wasAccepted = false;
    void accepted() override { wasAccepted = true; }
    void setHostName(const char* text, size_t maxChars) override { hostName = std::string(text).substr(0, maxChars); }
    void setMaxPlayers(const char* text, size_t maxChars) override { maxPlayers = std::string(text).substr(0, maxChars); }
    void setPlayerCount(const char* text) override { playerCount = text; }
    void addRule(const char* name, const char* value) override { rules.push_back({name, value}); }
    void addPlayer(const char* a, const char* b, const char* c) override { players.push_back({a, b, c}); }
};

TEST(DemoKingpin, ThePluginsParserReadsTheStatusAnswer) {
    DemoServer s = serverOf(DEMO_KINGPIN);
    std::vector<std::string> answers = ask(s, std::string(KP_STATUS_REQUEST, sizeof KP_STATUS_REQUEST));
    ASSERT_EQ(answers.size(), 1u);
    std::vector<char> text(answers[0].begin(), answers[0].end());
    text.push_back('\0');
    RecordingSink sink;
    // The demo Kingpin answer must be understood by the plug-in's own parser and must carry the
    // server's values back.
    ASSERT_EQ(KP_parseReply(text.data(), sink), 1);
    EXPECT_EQ(sink.hostName, s.hostName);
    EXPECT_EQ(sink.maxPlayers, std::to_string(s.maxPlayers));
    EXPECT_EQ(sink.playerCount, std::to_string(s.players.size()));
    ASSERT_EQ(sink.players.size(), s.players.size());
    for (size_t i = 0; i < s.players.size(); i++) {
        EXPECT_EQ(sink.players[i][0], std::to_string(s.players[i].ping));
        EXPECT_EQ(sink.players[i][1], std::to_string(s.players[i].score));
        // The name cell keeps its double quotes.
        EXPECT_EQ(sink.players[i][2], "\"" + s.players[i].name + "\"");
    }
    EXPECT_EQ(sink.rules.size(), 3 + s.rules.size());  // hostname, maxclients, mapname and the settings
}

TEST(DemoQuake3, TheStatusAnswerIsAnOspTeamGameWithSpectators) {
    DemoServer s = serverOf(DEMO_QUAKE3);
    std::vector<std::string> answers = ask(s, OOB + "getstatus\n");
    ASSERT_EQ(answers.size(), 1u);
    std::vector<std::string> lines = split(answers[0], '\n');
    ASSERT_EQ(lines.size(), 2 + s.players.size() + 1);  // status line, info, players, and "" after the last '\n'
    EXPECT_EQ(lines[0], OOB + "statusResponse");
    const std::string& info = lines[1];
    EXPECT_EQ(valueOf(info, "sv_hostname"), s.hostName);
    EXPECT_EQ(valueOf(info, "gamename"), "osp");
    EXPECT_EQ(valueOf(info, "g_gametype"), "4");
    EXPECT_EQ(valueOf(info, "Score_Red"), std::to_string(s.redScore));
    EXPECT_EQ(valueOf(info, "Score_Blue"), std::to_string(s.blueScore));
    // Team lists name player lines, counted from 1; spectators are in neither.
    std::vector<std::string> red = split(valueOf(info, "Players_Red"), ' ');
    // A team list that is missing reads as "(none)" and so matches no line number.
    std::vector<std::string> blue = split(valueOf(info, "Players_Blue"), ' ');
    int spectators = 0;
    for (size_t i = 0; i < s.players.size(); i++) {
        // Team lists count player lines from 1, so player i is listed as i+1.
        std::string line = std::to_string(i + 1);
        bool inRed = std::find(red.begin(), red.end(), line) != red.end();
        bool inBlue = std::find(blue.begin(), blue.end(), line) != blue.end();
        EXPECT_EQ(inRed, s.players[i].team == TEAM_RED) << line;
        EXPECT_EQ(inBlue, s.players[i].team == TEAM_BLUE) << line;
        spectators += !inRed && !inBlue;
        // Each player line is score, ping and the quoted name, in that order, after the status and
        // info lines.
        EXPECT_EQ(lines[2 + i], std::to_string(s.players[i].score) + " " + std::to_string(s.players[i].ping) + " \"" +
                                    s.players[i].name + "\"");
    }
    // The demo has at least one spectator, who sits in neither list.
    EXPECT_GT(spectators, 0);
    EXPECT_NE(answers[0].find("^1"), std::string::npos);  // coloured names
}

TEST(DemoQuake3, GetinfoEchoesTheChallenge) {
    DemoServer s = serverOf(DEMO_QUAKE3);
    std::vector<std::string> answers = ask(s, OOB + "getinfo xyz123\n");
    ASSERT_EQ(answers.size(), 1u);
    // The four 0xff bytes plus the 13 of infoResponse and its newline make 17; the info string
    // follows them.
    ASSERT_EQ(answers[0].compare(0, 17, OOB + "infoResponse\n"), 0);
    EXPECT_EQ(valueOf(answers[0].substr(17), "challenge"), "xyz123");
    EXPECT_EQ(valueOf(answers[0].substr(17), "clients"), "6");
}

// A little cursor over a Half Life answer.
struct Reader {
    // A reference, so a Reader must not outlive the answer it reads.
    const std::string& data;
    // The tests start at 4, past the 0xff prefix.
    size_t at;
    // Cleared by any read that runs out of data; after that, reads give empty strings or zeros.
    bool ok = true;
    std::string string() {
        // A string runs up to its zero byte, and the cursor moves past that zero; with no zero
        // left the read fails.
        size_t end = data.find('\0', at);
        if (end == std::string::npos) {
            ok = false;
            return "";
        }
        std::string s = data.substr(at, end - at);
        at = end + 1;
        return s;
    }
    // Past the end it clears ok and gives 0, so the later checks see a mismatch.
    uint32_t byte() { return at < data.size() ? (unsigned char)data[at++] : (ok = false, 0u); }
    uint32_t little32() {
        uint32_t v = 0;
        // Little-endian: the bytes 01 02 00 00 read as 0x0201, which is 513.
        for (int i = 0; i < 4; i++) v |= byte() << (8 * i);
        return v;
    }
};

// The legacy protocol: the info, players and rules requests each get one datagram, typed C, D and
// E after the 0xff prefix.
TEST(DemoHalfLife, TheThreeQuestionsGetThreeAnswersInTheOldFormat) {
    DemoServer s = serverOf(DEMO_HALFLIFE);
    std::vector<std::string> info = ask(s, OOB + "info\n" + std::string(1, '\0'));
    ASSERT_EQ(info.size(), 1u);
    Reader c{info[0], 4};
    EXPECT_EQ(c.byte(), (uint32_t)'C');
    EXPECT_EQ(c.string(), "127.0.0.1:27000");
    EXPECT_EQ(c.string(), s.hostName);
    EXPECT_EQ(c.string(), s.map);
    EXPECT_EQ(c.string(), "valve");
    EXPECT_EQ(c.string(), "Half-Life");
    // The player count and the limit are one byte each.
    EXPECT_EQ(c.byte(), s.players.size());
    EXPECT_EQ(c.byte(), (uint32_t)s.maxPlayers);
    EXPECT_TRUE(c.ok);

    std::vector<std::string> players = ask(s, OOB + "players\n" + std::string(1, '\0'));
    ASSERT_EQ(players.size(), 1u);
    Reader d{players[0], 4};
    EXPECT_EQ(d.byte(), (uint32_t)'D');
    ASSERT_EQ(d.byte(), s.players.size());
    for (size_t i = 0; i < s.players.size(); i++) {
        size_t start = d.at;
        EXPECT_EQ(d.byte(), i + 1);
        EXPECT_EQ(d.string(), s.players[i].name);
        EXPECT_EQ((int32_t)d.little32(), s.players[i].score);
        uint32_t bits = d.little32();
        float seconds;
        memcpy(&seconds, &bits, 4);
        EXPECT_FLOAT_EQ(seconds, (float)s.players[i].seconds);
        // Index byte, name, its zero, four score bytes and four seconds bytes: a 5-character name
        // takes 15 bytes.
        EXPECT_EQ(d.at - start, s.players[i].name.size() + 10);  // a record is its name plus 10 bytes
    }
    // The last record ends the datagram exactly.
    EXPECT_EQ(d.at, players[0].size());

    std::vector<std::string> rules = ask(s, OOB + "rules\n" + std::string(1, '\0'));
    ASSERT_EQ(rules.size(), 1u);
    Reader e{rules[0], 4};
    EXPECT_EQ(e.byte(), (uint32_t)'E');
    // The rule count is two bytes, low byte first.
    uint32_t count = e.byte() | e.byte() << 8;
    ASSERT_EQ(count, s.rules.size());
    for (const auto& rule : s.rules) {
        EXPECT_EQ(e.string(), rule.first);
        EXPECT_EQ(e.string(), rule.second);
    }
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.at, rules[0].size());
}

// A U request with the prefix as challenge gets A and a 4-byte challenge, 9 bytes in all. U and V
// then carry that challenge to get D and E. The engine query, sent with its zero in 21 bytes, gets
// I.
TEST(DemoHalfLife, NewerQueriesGetAChallengeFirst) {
    DemoServer s = serverOf(DEMO_HALFLIFE);
    std::vector<std::string> first = ask(s, OOB + "U" + OOB);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].size(), 9u);
    EXPECT_EQ(first[0][4], 'A');
    std::string challenge = first[0].substr(5, 4);
    std::vector<std::string> players = ask(s, OOB + "U" + challenge);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0][4], 'D');
    std::vector<std::string> rules = ask(s, OOB + "V" + challenge);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0][4], 'E');
    std::vector<std::string> info = ask(s, OOB + std::string("TSource Engine Query", 21));
    ASSERT_EQ(info.size(), 1u);
    Reader r{info[0], 4};
    EXPECT_EQ(r.byte(), (uint32_t)'I');
    // One byte before the host name is skipped unchecked.
    r.byte();
    EXPECT_EQ(r.string(), s.hostName);
}

// A server built for one protocol answers only that protocol's three requests, and the two servers
// get different host names.
TEST(DemoHalfLife, ServersOfOneProtocolAnswerOnlyItsRequests) {
    const std::string legacy[] = {OOB + "info\n" + std::string(1, '\0'), OOB + "players\n" + std::string(1, '\0'),
                                  OOB + "rules\n" + std::string(1, '\0')};
    // Here U and V carry the prefix where a challenge goes, and the newer server still answers
    // them.
    const std::string current[] = {OOB + std::string("TSource Engine Query", 21), OOB + "U" + OOB, OOB + "V" + OOB};
    const struct {
        int protocols;
        bool answersLegacy, answersCurrent;
    } cases[] = {{HALFLIFE_LEGACY, true, false}, {HALFLIFE_CURRENT, false, true}};
    for (const auto& c : cases) {
        DemoServer s = makeHalfLifeServer(c.protocols, 7);
        EXPECT_EQ(s.game, DEMO_HALFLIFE);
        for (const std::string& request : legacy) EXPECT_EQ(c.answersLegacy, !ask(s, request).empty()) << s.word;
        for (const std::string& request : current) EXPECT_EQ(c.answersCurrent, !ask(s, request).empty()) << s.word;
    }
    EXPECT_NE(makeHalfLifeServer(HALFLIFE_LEGACY, 7).hostName, makeHalfLifeServer(HALFLIFE_CURRENT, 7).hostName);
}

// The request is sent with its final zero. Host name, counts, port and time limit come back in one
// datagram ending in final and query id 1.1, with no player keys.
TEST(DemoUnreal, RulesAndInfoComeInOneNumberedFinalDatagram) {
    DemoServer s = serverOf(DEMO_UNREAL);
    const char request[] = "\\rules\\\\info\\\n";  // the plug-in's first question, its zero byte included
    std::vector<std::string> answers = answerRequest(s, request, sizeof request);
    ASSERT_EQ(answers.size(), 1u);
    const std::string& a = answers[0];
    EXPECT_EQ(valueOf(a, "hostname"), s.hostName);
    EXPECT_EQ(valueOf(a, "numplayers"), std::to_string(s.players.size()));
    EXPECT_EQ(valueOf(a, "maxplayers"), std::to_string(s.maxPlayers));
    EXPECT_EQ(valueOf(a, "hostport"), "27000");
    EXPECT_EQ(valueOf(a, "timelimit"), "15");
    const std::string end = "\\final\\\\queryid\\1.1";
    ASSERT_GE(a.size(), end.size());
    EXPECT_EQ(a.substr(a.size() - end.size()), end);
    EXPECT_EQ(a.find("player_"), std::string::npos);
}

TEST(DemoUnreal, PlayersComeInSeveralDatagramsOfWholeGroups) {
    DemoServer s = serverOf(DEMO_UNREAL);
    // The first question takes query id 1, so the players' answer is query 2, its datagrams
    // numbered 2.1, 2.2 and onward.
    ask(s, "\\basic\\");  // query 1
    std::vector<std::string> answers = ask(s, std::string("\\players\\\n", 11));
    size_t expected = (s.players.size() + UNREAL_PLAYERS_PER_DATAGRAM - 1) / UNREAL_PLAYERS_PER_DATAGRAM;
    // The demo's player list must need more than one datagram for the split to be tested.
    ASSERT_GT(expected, 1u);
    ASSERT_EQ(answers.size(), expected);
    size_t seen = 0;
    for (size_t k = 0; k < answers.size(); k++) {
        const std::string& a = answers[k];
        std::string queryId = "\\queryid\\2." + std::to_string(k + 1);
        EXPECT_EQ(a.substr(a.size() - queryId.size()), queryId);
        // Only the last datagram carries final.
        EXPECT_EQ(a.find("\\final\\") != std::string::npos, k + 1 == answers.size());
        // Each group is player_, frags_, ping_ in this order, for the players of this datagram.
        for (size_t n = 0; n < UNREAL_PLAYERS_PER_DATAGRAM && seen < s.players.size(); n++, seen++) {
            // seen carries over between datagrams, so with N players per datagram the second
            // datagram's groups continue from player_N.
            std::string i = std::to_string(seen);
            std::string group = "\\player_" + i + "\\" + s.players[seen].name + "\\frags_" + i + "\\" +
                                std::to_string(s.players[seen].score) + "\\ping_" + i + "\\" +
                                std::to_string(s.players[seen].ping) + "\\";
            EXPECT_NE(a.find(group), std::string::npos) << group;
        }
    }
    EXPECT_EQ(seen, s.players.size());
}

TEST(DemoUnreal, StatusAndEchoAreAnswered) {
    DemoServer s = serverOf(DEMO_UNREAL);
    // status spans more than one datagram, and the first holds the server's pairs.
    std::vector<std::string> status = ask(s, "\\status\\");
    ASSERT_GT(status.size(), 1u);
    EXPECT_EQ(valueOf(status[0], "gamename"), "ut");
    EXPECT_EQ(status[0].find("player_"), std::string::npos);  // pairs and players never share a datagram
    // echo sends its value back; with no value, as in the next test, there is no answer.
    std::vector<std::string> echo = ask(s, "\\echo\\hello there\\");
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(valueOf(echo[0], "echo"), "hello there");
}

// Quake 3 and Kingpin requests must have their exact form and prefix. Half-Life drops requests
// with no prefix or an unknown word. Unreal drops unknown words, empty data and an empty echo.
TEST(DemoServers, UnknownRequestsGetNoAnswer) {
    struct {
        DemoGame game;
        std::string request;
    } cases[] = {
        {DEMO_QUAKE3, OOB + "getchallenge"}, {DEMO_QUAKE3, "getstatus"},   {DEMO_QUAKE3, ""},
        {DEMO_KINGPIN, OOB + "info\n"},      {DEMO_KINGPIN, "status\n"},   {DEMO_HALFLIFE, OOB + "status\n"},
        {DEMO_HALFLIFE, OOB},                {DEMO_HALFLIFE, "info\n"},    {DEMO_UNREAL, "\\nothing\\"},
        {DEMO_UNREAL, ""},                   {DEMO_UNREAL, "\\echo\\"},
    };
    for (auto& c : cases) {
        DemoServer s = serverOf(c.game);
        EXPECT_TRUE(ask(s, c.request).empty()) << s.word << ": " << c.request;
    }
}

// Two worlds from seed 42, each advanced 60 times by 1.0, must agree player by player; start keeps
// the first state to compare against.
TEST(DemoWorld, ScoresAndPingsMoveWithinBoundsAndRepeatForASeed) {
    std::vector<DemoServer> a = makeDemoServers(42), b = makeDemoServers(42);
    std::vector<DemoServer> start = a;
    for (int step = 0; step < 60; step++) {
        for (DemoServer& s : a) advanceServer(s, 1.0);
        for (DemoServer& s : b) advanceServer(s, 1.0);
    }
    for (size_t g = 0; g < a.size(); g++) {
        int changedScores = 0, changedPings = 0;
        for (size_t i = 0; i < a[g].players.size(); i++) {
            const DemoPlayer& now = a[g].players[i];
            const DemoPlayer& then = start[g].players[i];
            changedScores += now.score != then.score;
            changedPings += now.ping != then.ping;
            EXPECT_GE(now.ping, 5);
            // Pings stay between 5 and 25 above the player's base ping.
            EXPECT_LE(now.ping, now.basePing + 25);
            // Each step of 1.0 adds one to the seconds played, 60 in all.
            EXPECT_DOUBLE_EQ(now.seconds, then.seconds + 60);
            // Spectators never score.
            if (now.team == TEAM_SPECTATOR) {
                EXPECT_EQ(now.score, then.score);
            }
            EXPECT_EQ(now.score, b[g].players[i].score);  // the same seed, the same game
        }
        // Every server had at least one score and one ping move.
        EXPECT_GT(changedScores, 0) << a[g].word;
        EXPECT_GT(changedPings, 0) << a[g].word;
        // The reply delay never goes below zero.
        EXPECT_GE(a[g].replyDelayMs, 0);
    }
}

}  // namespace
