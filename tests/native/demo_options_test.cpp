// The demo servers' command line, the servers it plans (the default four, or many per game
// with fixed delays and a number of players, as the benchmarks ask), and the players a
// server is given.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "games/kingpin/kingpin_reply.h"
#include "games/quake3/quake3_reply.h"
#include "tools/demo_servers/demo_options.h"
#include "tools/demo_servers/demo_replies.h"

namespace {

// Hands the whole vector over as the count and the array, so the empty case reaches the parser
// with a count of zero.
bool parse(const std::vector<const char*>& args, DemoOptions& options, std::string& error) {
    return parseDemoOptions((int)args.size(), args.data(), options, error);
}

// One command line with either the text its refusal must contain or the values it must give;
// perGame, fixedDelays and players are read only when error is null.
struct OptionsCase {
    std::vector<const char*> args;
    const char* error;  // a part of the reason, or null when the arguments are good
    int perGame;
    std::vector<int> fixedDelays;
    int players;
};

// The first four lines are accepted: no arguments give one server per game, no fixed delays and
// players -1, and 0 is taken as a player count and as a port. The rest are refused: per-game
// outside 1 to 64, players outside 0 to 64, delays that are empty, hold an empty item, end in a
// comma, are negative, exceed 10000 or carry a unit, --no-delay with --delays in either order, an
// option with no value, a bad seed or an unknown word.
const OptionsCase OPTIONS_CASES[] = {
    {{}, nullptr, 1, {}, -1},
    {{"--per-game", "16", "--delays", "0,20,50,150", "--players", "16"}, nullptr, 16, {0, 20, 50, 150}, 16},
    {{"--per-game", "64", "--delays", "10000", "--players", "64", "--still"}, nullptr, 64, {10000}, 64},
    {{"--delays", "20", "--players", "0", "--quake3", "0"}, nullptr, 1, {20}, 0},
    {{"--per-game", "0"}, "--per-game", 0, {}, 0},
    {{"--per-game", "65"}, "--per-game", 0, {}, 0},
    {{"--per-game", "2x"}, "--per-game", 0, {}, 0},
    {{"--per-game"}, "--per-game", 0, {}, 0},
    {{"--players", "65"}, "--players", 0, {}, 0},
    {{"--players", "-1"}, "--players", 0, {}, 0},
    {{"--delays", ""}, "--delays", 0, {}, 0},
    {{"--delays", "20,,50"}, "--delays", 0, {}, 0},
    {{"--delays", "20,"}, "--delays", 0, {}, 0},
    {{"--delays", "-5"}, "--delays", 0, {}, 0},
    {{"--delays", "10001"}, "--delays", 0, {}, 0},
    {{"--delays", "20ms"}, "--delays", 0, {}, 0},
    {{"--delays"}, "--delays", 0, {}, 0},
    {{"--no-delay", "--delays", "20"}, "exclude", 0, {}, 0},
    {{"--delays", "20", "--no-delay"}, "exclude", 0, {}, 0},
    {{"--quake3", "65535"}, "--quake3", 0, {}, 0},
    {{"--halflife-legacy"}, "--halflife-legacy", 0, {}, 0},
    {{"--ports-file"}, "--ports-file", 0, {}, 0},
    {{"--seed", "x"}, "--seed", 0, {}, 0},
    {{"--per-games", "2"}, "unknown argument --per-games", 0, {}, 0},
};

// The label lists the arguments, so a failing case names itself in the message.
TEST(DemoOptions, ArgumentsAreReadOrRefusedWithTheirReason) {
    for (const OptionsCase& c : OPTIONS_CASES) {
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        DemoOptions options;
        std::string error;
        bool ok = parse(c.args, options, error);
        // For a refused case only ok and the reason are checked; continue skips the values, which
        // are zero there.
        if (c.error != nullptr) {
            EXPECT_FALSE(ok) << label;
            EXPECT_NE(error.find(c.error), std::string::npos) << label << "-> " << error;
            continue;
        }
        // ASSERT stops the whole test at an accepted case that fails, before its values are read.
        ASSERT_TRUE(ok) << label << "-> " << error;
        EXPECT_EQ(options.perGame, c.perGame) << label;
        EXPECT_EQ(options.fixedDelays, c.fixedDelays) << label;
        EXPECT_EQ(options.players, c.players) << label;
    }
}

// The servers of one game in a plan, in order.
std::vector<const PlannedServer*> ofGame(const std::vector<PlannedServer>& plan, DemoGame game, const char* word) {
    // Matches the word as well as the game, so Half-Life servers planned under another word, such
    // as halflife-legacy, fall outside the halflife list; the pointers point into plan and last
    // only as long as it does.
    std::vector<const PlannedServer*> servers;
    for (const PlannedServer& s : plan)
        if (s.state.game == game && std::string(s.state.word) == word) servers.push_back(&s);
    return servers;
}

// Indexed by the game number g, which the loops cast to DemoGame.
const char* const WORDS[DEMO_GAME_COUNT] = {"quake3", "kingpin", "halflife", "unreal"};

struct PlanCase {
    std::vector<const char*> args;
    size_t servers;
    // The port of each game's first server; every later server of that game is expected to have
    // port 0.
    int firstPorts[DEMO_GAME_COUNT];
    std::vector<int> delaysOfEachGame;  // the fixed delay of each server of a game, in order
    int players;                        // of every server; -1: its own
};

// With --per-game 3 and --delays 0,50, each game's three servers take 0, 50, 0, the list starting
// over, giving 12 servers. Without --delays each server's delay is -1. A port given as 0, like
// --kingpin 0, stays 0.
const PlanCase PLAN_CASES[] = {
    {{}, 4, {27960, 31510, 27015, 7777}, {-1}, -1},
    {{"--quake3", "0", "--unreal", "9000"}, 4, {0, 31510, 27015, 9000}, {-1}, -1},
    {{"--per-game", "3", "--delays", "0,50", "--players", "16", "--kingpin", "0"},
     12, {27960, 0, 27015, 7777}, {0, 50, 0}, 16},
    {{"--per-game", "16", "--delays", "0,20,50,150", "--players", "64"},
     64, {27960, 31510, 27015, 7777}, {0, 20, 50, 150, 0, 20, 50, 150, 0, 20, 50, 150, 0, 20, 50, 150}, 64},
    {{"--players", "2", "--per-game", "2"}, 8, {27960, 31510, 27015, 7777}, {-1, -1}, 2},
};

TEST(DemoOptions, ThePlanHasEachGamesServersWithTheirPortsDelaysAndPlayers) {
    for (const PlanCase& c : PLAN_CASES) {
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        DemoOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.args, options, error)) << label << error;
        std::vector<PlannedServer> plan = planDemoServers(options);
        ASSERT_EQ(plan.size(), c.servers) << label;
        for (int g = 0; g < DEMO_GAME_COUNT; g++) {
            std::vector<const PlannedServer*> servers = ofGame(plan, (DemoGame)g, WORDS[g]);
            ASSERT_EQ(servers.size(), c.delaysOfEachGame.size()) << label << WORDS[g];
            // The game's server from makeDemoServers(1) is the reference for the default player
            // count and for the host name that every planned copy keeps.
            DemoServer own = makeDemoServers(1)[g];
            for (size_t k = 0; k < servers.size(); k++) {
                const PlannedServer& s = *servers[k];
                EXPECT_EQ(s.port, k == 0 ? c.firstPorts[g] : 0) << label << WORDS[g] << " " << k;
                EXPECT_EQ(s.fixedDelayMs, c.delaysOfEachGame[k]) << label << WORDS[g] << " " << k;
                // A case's players of -1 means each server keeps the reference's own number of
                // players.
                size_t players = c.players >= 0 ? (size_t)c.players : own.players.size();
                EXPECT_EQ(s.state.players.size(), players) << label << WORDS[g] << " " << k;
                EXPECT_EQ(s.state.hostName, own.hostName);
            }
            // Each game's servers follow each other, in the order of the games.
            EXPECT_EQ(servers[0], &plan[(size_t)g * servers.size()]) << label << WORDS[g];
        }
    }
}

// With default options the plan matches makeDemoServers(1) one to one: no fixed delay (-1), and
// the same reply delay, random state and player names.
TEST(DemoOptions, WithoutOptionsTheFourServersAreTheDemosOwn) {
    DemoOptions options;
    std::vector<PlannedServer> plan = planDemoServers(options);
    std::vector<DemoServer> own = makeDemoServers(1);
    ASSERT_EQ(plan.size(), own.size());
    for (size_t g = 0; g < own.size(); g++) {
        EXPECT_EQ(plan[g].fixedDelayMs, -1);
        EXPECT_EQ(plan[g].state.replyDelayMs, own[g].replyDelayMs);
        EXPECT_EQ(plan[g].state.random, own[g].random);
        ASSERT_EQ(plan[g].state.players.size(), own[g].players.size());
        for (size_t i = 0; i < own[g].players.size(); i++)
            EXPECT_EQ(plan[g].state.players[i].name, own[g].players[i].name);
    }
}

// The two Half-Life protocol servers come after the eight per-game servers, at indices 8 and 9 of
// ten. Each gets only the first delay, 20, never the next one, and the three players asked for.
TEST(DemoOptions, ServersOfOneProtocolTakeTheFirstDelay) {
    DemoOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--halflife-legacy", "0", "--halflife-current", "27016", "--per-game", "2", "--delays",
                       "20,150", "--players", "3"},
                      options, error));
    std::vector<PlannedServer> plan = planDemoServers(options);
    ASSERT_EQ(plan.size(), 10u);
    const char* words[] = {"halflife-legacy", "halflife-current"};
    int ports[] = {0, 27016};
    for (int i = 0; i < 2; i++) {
        const PlannedServer& s = plan[8 + (size_t)i];
        EXPECT_STREQ(s.state.word, words[i]);
        EXPECT_EQ(s.port, ports[i]);
        EXPECT_EQ(s.fixedDelayMs, 20);
        EXPECT_EQ(s.state.players.size(), 3u);
    }
}

// Counts addPlayer calls and keeps the player count text; every other callback is ignored.
struct Rows : ReplySink {
    size_t players = 0;
    std::string playerCount;
    void accepted() override {}
    void setHostName(const char*, size_t) override {}
    void setMaxPlayers(const char*, size_t) override {}
    void setPlayerCount(const char* text) override { playerCount = text; }
    void addRule(const char*, const char*) override {}
    void addPlayer(const char*, const char*, const char*) override { players++; }
};

// The status answer of a server, read by the plug-in's own parser: its player rows.
size_t statusRows(DemoServer& s, Rows& rows) {
    std::vector<std::string> answers =
        s.game == DEMO_QUAKE3 ? answerRequest(s, Q3_STATUS_REQUEST, sizeof Q3_STATUS_REQUEST)
                              : answerRequest(s, KP_STATUS_REQUEST, sizeof KP_STATUS_REQUEST);
    EXPECT_EQ(answers.size(), 1u) << "a status answer is one datagram";
    // On a wrong number of answers it returns 0, so the caller's count check fails instead of
    // reading a datagram that is not there.
    if (answers.size() != 1) return 0;
    // The parsers take a zero-terminated char buffer, so the copy gets a zero appended.
    std::vector<char> text(answers[0].begin(), answers[0].end());
    text.push_back('\0');
    if (s.game == DEMO_QUAKE3) {
        // The display has the OSP item checked (1) and sorts by column 1.
        Q3Display display = {1, 1, -1, 0};
        EXPECT_EQ(Q3_parseReply(text.data(), rows, display), 1);
    } else {
        EXPECT_EQ(KP_parseReply(text.data(), rows), 1);
    }
    return rows.players;
}

// For each game and each count from none to 64, the server must hold exactly that many players
// with unique names. The first players keep the game's own names, and the player limit must reach
// both the count and the original limit.
TEST(DemoWorld, AServerIsGivenExactlyTheNumberOfPlayersAsked) {
    const int counts[] = {0, 1, 3, 16, 64};
    for (int g = 0; g < DEMO_GAME_COUNT; g++) {
        for (int count : counts) {
            DemoServer own = makeDemoServers(1)[g];
            DemoServer s = own;
            setPlayerCount(s, count);
            std::string label = std::string(WORDS[g]) + " " + std::to_string(count);
            ASSERT_EQ(s.players.size(), (size_t)count) << label;
            std::set<std::string> names;
            for (size_t i = 0; i < s.players.size(); i++) {
                names.insert(s.players[i].name);
                if (i < own.players.size()) {
                    EXPECT_EQ(s.players[i].name, own.players[i].name) << label;
                } else {
                    // Added players take teams in turn from the originals, player i taking the
                    // team of player i mod their count: with three originals, player 5 takes
                    // player 2's team. Only Quake 3 names begin with '^'.
                    EXPECT_EQ(s.players[i].team, own.players[i % own.players.size()].team) << label;
                    EXPECT_EQ(s.players[i].name[0] == '^', g == DEMO_QUAKE3) << label << " " << s.players[i].name;
                }
            }
            EXPECT_EQ(names.size(), s.players.size()) << label << ": names repeat";
            EXPECT_GE(s.maxPlayers, count) << label;
            EXPECT_GE(s.maxPlayers, own.maxPlayers) << label;
            if (g == DEMO_KINGPIN) {
                Rows rows;
                // Kingpin's status must list every player and report the count itself as text.
                EXPECT_EQ(statusRows(s, rows), (size_t)count) << label;
                EXPECT_EQ(rows.playerCount, std::to_string(count)) << label;
            }
            if (g == DEMO_QUAKE3 && count > 0) {
                Rows rows;
                // The players and a header row for each of the OSP display's groups.
                EXPECT_GE(statusRows(s, rows), (size_t)count) << label;
                // There are three headers at most, so a count of 16 gives between 16 and 19 rows.
                EXPECT_LE(rows.players, (size_t)count + 3) << label;
            }
            if (g == DEMO_UNREAL) {
                std::vector<std::string> answers = answerRequest(s, "\\players\\", 10);
                // Ceiling division: with N players per datagram, 2N+1 players need three
                // datagrams. Zero players still get one answer, so zero is raised to one.
                size_t datagrams = ((size_t)count + UNREAL_PLAYERS_PER_DATAGRAM - 1) / UNREAL_PLAYERS_PER_DATAGRAM;
                EXPECT_EQ(answers.size(), datagrams > 0 ? datagrams : 1) << label;
            }
        }
    }
}

}  // namespace
