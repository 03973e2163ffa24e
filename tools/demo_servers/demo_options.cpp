/*
 * Reads the demo server tool's command line into DemoOptions and turns those options into a list
 * of servers to start. parseDemoOptions checks every number against its range and stops at the
 * first bad argument, leaving a message in error. planDemoServers then makes perGame servers for
 * each game, seeded apart. Each game's first server gets the requested port and the others get
 * port 0. It also adds the optional Half-Life variants, cycling the fixed delays and setting the
 * player count on each server.
 */
#include "tools/demo_servers/demo_options.h"

#include <errno.h>
#include <stdlib.h>

const char DEMO_USAGE[] =
    "usage: fragscope-demo-servers [--quake3 PORT] [--kingpin PORT] [--halflife PORT] [--unreal PORT]\n"
    "                              [--halflife-legacy PORT] [--halflife-current PORT] [--halflife-names PORT]\n"
    "                              [--ports-file FILE] [--seed N] [--no-delay] [--still] [--verbose]\n"
    "                              [--per-game N] [--delays MS[,MS...]] [--players N]\n"
    "  Serves four demo game servers on 127.0.0.1 (0 picks a free port). Unreal Tournament\n"
    "  answers queries on the port after its game port, as the real server does. The Half\n"
    "  Life server speaks both query protocols; --halflife-legacy and --halflife-current add\n"
    "  a server that speaks only the legacy or only the current one; --halflife-names a server\n"
    "  of both whose name, players and a rule are UTF-8 in other scripts. --still keeps every\n"
    "  score, ping and time as it starts, so that several readers see the same rows.\n"
    "  --per-game N serves N servers of each game, the first on the game's port and the\n"
    "  others on free ports. --delays gives every server a fixed reply delay in ms, the k-th\n"
    "  server of each game the k-th delay (in turn), counted from the kernel's receipt of the\n"
    "  request, all datagrams of an answer together; the ports file then has a server a line:\n"
    "  game, game port, query port, delay. --players N gives each server N players (0 to 64).\n"
    "  defaults: quake3 27960, kingpin 31510, halflife 27015, unreal 7777 (queries on 7778)\n";

namespace {

// A whole decimal number from low to high.
bool parseNumber(const char* text, long low, long high, long* value) {
    // The first character must be a digit, which rejects what strtol would accept: a sign ("-1",
    // "+5"), leading spaces and the empty string.
    if (text == NULL || *text < '0' || *text > '9') return false;
    char* end = NULL;
    // errno is cleared so an ERANGE left from the overflow of a too-long number is this call's
    // own.
    errno = 0;
    long n = strtol(text, &end, 10);
    // A nonzero *end means trailing text: "12ab" stops at 'a' and is refused, not read as 12.
    if (errno != 0 || *end != '\0' || n < low || n > high) return false;
    *value = n;
    return true;
}

// "20" or "0,20,50,150": at least one delay, no empty one.
bool parseDelays(const std::string& text, std::vector<int>& delays) {
    // The list is cleared first, so a repeated --delays replaces the earlier delays instead of
    // adding to them.
    delays.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // Each item runs up to the next comma. For "0,20" the items are "0" (start moves to 2) and
        // "20", which has no comma, so parsing ends with true. "20," yields an empty last item,
        // which parseNumber refuses.
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long delay;
        if (!parseNumber(item.c_str(), 0, DEMO_MAX_FIXED_DELAY_MS, &delay)) return false;
        delays.push_back((int)delay);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

bool parseDemoOptions(int argc, const char* const* argv, DemoOptions& options, std::string& error) {
    const char* gameWords[DEMO_GAME_COUNT] = {"--quake3", "--kingpin", "--halflife", "--unreal"};
    // argv[0] is read as an option too, so argv must hold only the options.
    for (int i = 0; i < argc; i++) {
        std::string arg = argv[i];
        // value is NULL for the last argument; every option that needs a value then fails its
        // check and reports what it needs.
        const char* value = i + 1 < argc ? argv[i + 1] : NULL;
        int* port = NULL;
        // The four game words and the three Half-Life variants all end up as a pointer to the port
        // they set, so one branch parses and checks all seven.
        for (int g = 0; g < DEMO_GAME_COUNT; g++)
            if (arg == gameWords[g]) port = &options.ports[g];
        if (arg == "--halflife-legacy") port = &options.legacyHalfLifePort;
        if (arg == "--halflife-current") port = &options.currentHalfLifePort;
        if (arg == "--halflife-names") port = &options.namesHalfLifePort;
        long number;
        if (port != NULL) {
            // With at most 65534, a game port plus one is still a valid port of at most 65535.
            if (!parseNumber(value, 0, 65534, &number)) {
                error = arg + " needs a port from 0 to 65534";
                return false;
            }
            *port = (int)number;
            // i is advanced past the value, so the value is not read again as an option.
            i++;
        } else if (arg == "--ports-file") {
            if (value == NULL || *value == '\0') {
                error = "--ports-file needs a file name";
                return false;
            }
            options.portsFile = value;
            i++;
        } else if (arg == "--seed") {
            if (!parseNumber(value, 0, 4294967295L, &number)) {
                error = "--seed needs a number from 0 to 4294967295";
                return false;
            }
            options.seed = (uint32_t)number;
            i++;
        } else if (arg == "--per-game") {
            if (!parseNumber(value, 1, DEMO_MAX_PER_GAME, &number)) {
                error = "--per-game needs a number of servers from 1 to " + std::to_string(DEMO_MAX_PER_GAME);
                return false;
            }
            options.perGame = (int)number;
            i++;
        } else if (arg == "--players") {
            if (!parseNumber(value, 0, DEMO_MAX_PLAYERS, &number)) {
                error = "--players needs a number from 0 to " + std::to_string(DEMO_MAX_PLAYERS);
                return false;
            }
            options.players = (int)number;
            i++;
        } else if (arg == "--delays") {
            if (value == NULL || !parseDelays(value, options.fixedDelays)) {
                error = "--delays needs milliseconds from 0 to " + std::to_string(DEMO_MAX_FIXED_DELAY_MS) +
                        ", separated by commas";
                return false;
            }
            i++;
        } else if (arg == "--still") {
            options.still = true;
        } else if (arg == "--no-delay") {
            options.delays = false;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    // The clash is checked after the loop, so it is found whichever of the two options comes
    // first.
    if (!options.delays && !options.fixedDelays.empty()) {
        error = "--no-delay and --delays exclude each other";
        return false;
    }
    return true;
}

std::vector<PlannedServer> planDemoServers(const DemoOptions& options) {
    std::vector<PlannedServer> plan;
    auto add = [&](const DemoServer& state, int port, int k) {
        PlannedServer server;
        server.state = state;
        server.port = port;
        // The k-th server of each game takes delay k modulo the count: with delays 0,20 and
        // --per-game 3, servers 0, 1 and 2 get 0, 20 and 0 ms.
        if (!options.fixedDelays.empty()) server.fixedDelayMs = options.fixedDelays[(size_t)k % options.fixedDelays.size()];
        // A negative players value leaves the count the generated server came with.
        if (options.players >= 0) setPlayerCount(server.state, options.players);
        plan.push_back(server);
    };
    for (int g = 0; g < DEMO_GAME_COUNT; g++)
        for (int k = 0; k < options.perGame; k++)
            add(makeDemoServers(options.seed + (uint32_t)k)[g], k == 0 ? options.ports[g] : 0, k);
    // The variants are added only for a port of 0 or more, and each one uses k 0, so it gets the
    // first fixed delay.
    if (options.legacyHalfLifePort >= 0)
        add(makeHalfLifeServer(HALFLIFE_LEGACY, options.seed), options.legacyHalfLifePort, 0);
    if (options.currentHalfLifePort >= 0)
        add(makeHalfLifeServer(HALFLIFE_CURRENT, options.seed), options.currentHalfLifePort, 0);
    if (options.namesHalfLifePort >= 0) add(makeNamesServer(options.seed), options.namesHalfLifePort, 0);
    return plan;
}
