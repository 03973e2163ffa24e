// The demo servers' command line, and the servers it asks for. Pure code: no sockets.
#ifndef FRAGSCOPE_DEMO_OPTIONS_H
#define FRAGSCOPE_DEMO_OPTIONS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/demo_servers/demo_world.h"

extern const char DEMO_USAGE[];

enum { DEMO_MAX_PER_GAME = 64, DEMO_MAX_PLAYERS = 64, DEMO_MAX_FIXED_DELAY_MS = 10000 };

struct DemoOptions {
    int ports[DEMO_GAME_COUNT] = {27960, 31510, 27015, 7777};
    int legacyHalfLifePort = -1;   // not served unless asked for
    int currentHalfLifePort = -1;
    int namesHalfLifePort = -1;    // --halflife-names: every text UTF-8 in other scripts
    std::string portsFile;
    uint32_t seed = 1;
    bool delays = true;   // --no-delay: every answer at once
    bool still = false;   // the world does not move: every reader sees the same rows
    bool verbose = false;
    int perGame = 1;                // servers of each of the four games
    std::vector<int> fixedDelays;   // --delays: empty while the servers keep their own
    int players = -1;               // --players: each server's number of players; -1 its own
};

// Reads the arguments after the program's name. Answers false with the reason in error.
bool parseDemoOptions(int argc, const char* const* argv, DemoOptions& options, std::string& error);

// One server to open: its state, the port asked for (0: a free one; for Unreal
// Tournament the game port, queries going to the one after it) and its fixed reply
// delay, or -1 when it answers after its own wandering delay.
struct PlannedServer {
    DemoServer state;
    int port = 0;
    int fixedDelayMs = -1;
};

// The servers the options ask for, in the order they are served and listed in the ports
// file: each game's servers together (Quake 3, Kingpin, Half Life, Unreal Tournament),
// the first of each on the game's port and the others on free ports, then the Half Life
// servers of one protocol. The k-th server of a game takes the k-th fixed delay, the
// delays given repeating in turn, and the seed plus k.
std::vector<PlannedServer> planDemoServers(const DemoOptions& options);

#endif
