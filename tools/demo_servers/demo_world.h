// The four demo game servers' state: who plays, their scores and pings, and how these
// move as time passes. Pure code, deterministic for a given seed.
#ifndef FRAGSCOPE_DEMO_WORLD_H
#define FRAGSCOPE_DEMO_WORLD_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

enum DemoGame { DEMO_QUAKE3, DEMO_KINGPIN, DEMO_HALFLIFE, DEMO_UNREAL, DEMO_GAME_COUNT };

// Half Life's two query protocols: "info", "players" and "rules" texts, and the current
// one of "TSource Engine Query" and challenged 'U' and 'V' requests.
enum HalfLifeProtocol { HALFLIFE_LEGACY = 1, HALFLIFE_CURRENT = 2 };

enum DemoTeam { TEAM_NONE = 0, TEAM_RED = 1, TEAM_BLUE = 2, TEAM_SPECTATOR = 3 };

struct DemoPlayer {
    std::string name;  // Quake 3 names carry colour codes: a caret and a digit
    int score = 0;
    int ping = 50;     // milliseconds, as the server reports it
    int basePing = 50; // the ping wanders around this
    int team = TEAM_NONE;
    double seconds = 0;  // time on the server
    std::string mesh, skin, face;  // Unreal Tournament's looks
};

struct DemoServer {
    DemoGame game = DEMO_QUAKE3;
    const char* word = "";       // the name on the command line and in the ports file
    std::string hostName;
    std::string map;
    int maxPlayers = 16;
    int redScore = 0;
    int blueScore = 0;
    std::vector<DemoPlayer> players;
    std::vector<std::pair<std::string, std::string>> rules;  // settings that never change
    int replyDelayMs = 30;     // how long this server takes to answer; moves a little
    int baseReplyDelayMs = 30;
    uint32_t random = 1;       // the server's own random sequence
    double clock = 0;          // seconds since the servers started
    int gamePort = 0;          // the port the game itself would use, named in some replies
    int queryCount = 0;        // Unreal Tournament numbers its answers with it
    uint32_t challenge = 0x5F3759DFu;  // Half Life's newer queries must echo it
    int protocols = HALFLIFE_LEGACY | HALFLIFE_CURRENT;  // the Half Life query protocols it answers
};

// The four servers as they stand at start, each with its own random sequence.
std::vector<DemoServer> makeDemoServers(uint32_t seed);

// A Half Life server that answers one protocol only: HALFLIFE_LEGACY or HALFLIFE_CURRENT.
DemoServer makeHalfLifeServer(int protocols, uint32_t seed);

// A Half Life server of both protocols whose every text is UTF-8 in other scripts: titled
// "Сервер ★ Zoë", with the players Дима, Zoë, 小明 and Ünïcödé★ and the rule sv_motd =
// Привет.
DemoServer makeNamesServer(uint32_t seed);

// Gives the server exactly `players` players: the first of its own, then copies of them
// under short names ("P9"; a Quake 3 copy's name coloured, "^1P9") with scores spread;
// its maximum grows to hold them. The short names keep a 64-player Quake 3 status reply
// within one datagram. A server without players stays without.
void setPlayerCount(DemoServer& server, int players);

// Moves a server on by one step of stepSeconds: frags are scored, team scores change
// now and then, pings and the reply delay wander within their bounds.
void advanceServer(DemoServer& server, double stepSeconds);

// The next number of the server's random sequence, from 0 to range - 1.
uint32_t nextRandom(DemoServer& server, uint32_t range);

#endif
