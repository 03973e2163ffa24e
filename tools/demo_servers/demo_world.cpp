/*
 * Builds the demo game servers' starting state and moves it forward in time. Four builders fill a
 * DemoServer with a fixed host, map, player list and rules for each game; makeDemoServers,
 * makeHalfLifeServer and makeNamesServer start from them and seed each server's own random state
 * from one seed. advanceServer then steps a server by a number of seconds, drawing its ping,
 * score, capture and delay changes from nextRandom, so the same seed and the same steps give the
 * same rows. setPlayerCount grows or trims a player list before it is served.
 */
#include "tools/demo_servers/demo_world.h"

namespace {

// basePing keeps the starting ping as the centre that advanceServer lets the live ping wander
// around.
DemoPlayer player(const char* name, int score, int ping, int team, double seconds) {
    DemoPlayer p;
    p.name = name;
    p.score = score;
    p.ping = ping;
    p.basePing = ping;
    p.team = team;
    p.seconds = seconds;
    return p;
}

DemoServer quake3Server() {
    DemoServer s;
    s.game = DEMO_QUAKE3;
    s.word = "quake3";
    s.hostName = "Fragscope Demo | OSP CTF";
    s.map = "q3wctf1";
    s.maxPlayers = 16;
    s.redScore = 3;
    s.blueScore = 2;
    // Both delays start equal; advanceServer redraws replyDelayMs from the base each step, so its
    // drift never accumulates.
    s.baseReplyDelayMs = s.replyDelayMs = 25;
    // Line order is client order: teams mixed, spectators last.
    s.players = {player("^1Vex^7ter", 21, 38, TEAM_RED, 900),      player("^4Frost^7bite", 17, 52, TEAM_BLUE, 870),
                 player("^3Sol^5ace", 12, 71, TEAM_RED, 640),      player("^4Glint", 15, 44, TEAM_BLUE, 910),
                 player("^1Cin^3der", 9, 95, TEAM_RED, 300),       player("^5Hex^7agon", 6, 120, TEAM_BLUE, 280),
                 player("^7Lurker", 0, 60, TEAM_SPECTATOR, 1200),  player("^6Coach ^7Moss", 0, 33, TEAM_SPECTATOR, 450)};
    s.rules = {{"g_gametype", "4"},        {"gamename", "osp"},           {"gameversion", "OSP v1.03a"},
               {"version", "Q3 1.32c linux-i386 Nov 15 2002"},           {"protocol", "68"},
               {"timelimit", "20"},        {"capturelimit", "8"},         {"fraglimit", "0"},
               {"dmflags", "0"},           {"sv_privateClients", "0"},    {"g_needpass", "0"},
               {"sv_floodProtect", "1"},   {"server_promode", "0"},       {"Score_Time", "Time Left 14:30"}};
    return s;
}

DemoServer kingpinServer() {
    DemoServer s;
    s.game = DEMO_KINGPIN;
    s.word = "kingpin";
    s.hostName = "Fragscope Demo | Kingpin Bar Room";
    s.map = "kpdm1";
    s.maxPlayers = 12;
    s.baseReplyDelayMs = s.replyDelayMs = 45;
    s.players = {player("Nicky Blue", 14, 64, TEAM_NONE, 700), player("Slick", 11, 88, TEAM_NONE, 650),
                 player("Moe Dog", 7, 131, TEAM_NONE, 400),    player("Lenny the Lip", 4, 47, TEAM_NONE, 200),
                 player("Two-Times", 2, 210, TEAM_NONE, 90)};
    s.rules = {{"fraglimit", "30"},     {"timelimit", "20"}, {"dmflags", "16"},  {"deathmatch", "1"},
               {"gamedir", "main"},     {"version", "1.21"}, {"cheats", "0"},    {"teamplay", "0"},
               {"Admin", "the Fragscope project"}};
    return s;
}

DemoServer halfLifeServer() {
    DemoServer s;
    s.game = DEMO_HALFLIFE;
    s.word = "halflife";
    s.hostName = "Fragscope Demo | Half Life Crossfire";
    s.map = "crossfire";
    s.maxPlayers = 16;
    s.baseReplyDelayMs = s.replyDelayMs = 35;
    // Today's Half Life servers send UTF-8: a few names in other scripts (Cyrillic,
    // Chinese, Greek) and a star in a rule.
    s.players = {player("Crowbar", 19, 40, TEAM_NONE, 3725.9),
                 player("\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0", 13, 58, TEAM_NONE, 2040.2),  // Дима
                 player("\xE5\xB0\x8F\xE6\x98\x8E", 8, 77, TEAM_NONE, 1210.5),              // 小明
                 player("Gluon", 5, 102, TEAM_NONE, 615.0),
                 player("\xCE\x96\xCF\x89\xCE\xAE", -1, 66, TEAM_NONE, 59.99),              // Ζωή
                 player("Hornet", 0, 150, TEAM_NONE, 12.3)};
    s.rules = {{"mp_fraglimit", "40"},     {"mp_timelimit", "25"},   {"mp_friendlyfire", "0"},
               {"mp_falldamage", "0"},     {"mp_weaponstay", "1"},   {"mp_forcerespawn", "1"},
               {"mp_footsteps", "1"},      {"mp_flashlight", "1"},   {"mp_teamplay", "0"},
               {"sv_gravity", "800"},      {"sv_maxspeed", "320"},   {"sv_aim", "0"},
               {"sv_password", "0"},       {"coop", "0"},            {"deathmatch", "1"},
               {"decalfrequency", "30"},   {"sv_motd", "\xE2\x98\x85 Crossfire \xE2\x98\x85"}};  // ★ Crossfire ★
    return s;
}

DemoServer unrealServer() {
    DemoServer s;
    s.game = DEMO_UNREAL;
    s.word = "unreal";
    s.hostName = "Fragscope Demo | UT DeathMatch";
    s.map = "DM-Deck16][";
    s.maxPlayers = 12;
    s.baseReplyDelayMs = s.replyDelayMs = 130;  // far away: the ping turns red now and then
    const char* names[] = {"Raptor", "Blade", "Viper", "Nova", "Rook", "Kestrel", "Zephyr", "Onyx", "Quill"};
    const int scores[] = {24, 20, 18, 15, 11, 9, 6, 3, 0};
    const int pings[] = {120, 95, 140, 160, 110, 175, 130, 190, 150};
    // Teams alternate from red at index 0, giving five red and four blue, with seconds 300, 360 up
    // to 780; mesh, skin and face cycle every three players.
    for (int i = 0; i < 9; i++) {
        DemoPlayer p = player(names[i], scores[i], pings[i], i % 2 == 0 ? TEAM_RED : TEAM_BLUE, 300.0 + 60 * i);
        p.mesh = i % 3 == 0 ? "Male Commando" : i % 3 == 1 ? "Female Soldier" : "Male Soldier";
        p.skin = i % 3 == 0 ? "CommandoSkins.cmdo" : i % 3 == 1 ? "SGirlSkins.army" : "SoldierSkins.blkt";
        p.face = i % 3 == 0 ? "CommandoSkins.Gorn" : i % 3 == 1 ? "SGirlSkins.Lauren" : "SoldierSkins.Malcolm";
        s.players.push_back(p);
    }
    s.rules = {{"timelimit", "15"},     {"fraglimit", "30"},        {"minplayers", "0"},
               {"changelevels", "True"}, {"tournament", "False"},   {"gamestyle", "Hardcore"},
               {"botskill", "Skilled"},  {"AdminName", "the Fragscope project"},
               {"mutators", "No Redeemer"}, {"listenserver", "False"}, {"password", "False"}};
    return s;
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

uint32_t nextRandom(DemoServer& server, uint32_t range) {
    // xorshift32: small, and the same sequence on every machine.
    uint32_t x = server.random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    server.random = x;
    // The modulo keeps the result in 0..range-1, and a range of 0 answers 0 without dividing. A
    // zero state would stay zero forever under these shifts; a nonzero one stays nonzero.
    return range > 0 ? x % range : 0;
}

DemoServer makeHalfLifeServer(int protocols, uint32_t seed) {
    DemoServer s = halfLifeServer();
    s.protocols = protocols;
    // Only exactly HALFLIFE_LEGACY counts as legacy: a server with both flags takes the current
    // name, map and delay.
    bool legacy = protocols == HALFLIFE_LEGACY;
    s.word = legacy ? "halflife-legacy" : "halflife-current";
    s.hostName = legacy ? "Fragscope Demo | Half Life Legacy Bounce" : "Fragscope Demo | Half Life Current Gasworks";
    s.map = legacy ? "bounce" : "gasworks";
    s.baseReplyDelayMs = s.replyDelayMs = legacy ? 55 : 25;
    // Resizing keeps the first four or five players of the Half Life roster and drops the rest.
    s.players.resize(legacy ? 4 : 5);
    // A seed of 0 is treated as 1; the product wraps modulo 2^32 and the offset separates the two
    // protocols' streams, e.g. seed 1 gives 2654436262 for legacy.
    s.random = (seed != 0 ? seed : 1) * 2654435761u + (legacy ? 501u : 907u);
    return s;
}

DemoServer makeNamesServer(uint32_t seed) {
    DemoServer s = halfLifeServer();
    s.word = "halflife-names";
    s.hostName = "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80 \xE2\x98\x85 Zo\xC3\xAB";  // Сервер ★ Zoë
    s.map = "crossfire";
    s.players = {player("\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0", 12, 40, TEAM_NONE, 600.0),  // Дима
                 player("Zo\xC3\xAB", 9, 50, TEAM_NONE, 500.0),                               // Zoë
                 player("\xE5\xB0\x8F\xE6\x98\x8E", 7, 60, TEAM_NONE, 400.0),             // 小明
                 player("\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9\xE2\x98\x85", 3, 70, TEAM_NONE, 300.0)};  // Ünïcödé★
    s.rules = {{"mp_timelimit", "25"}, {"sv_motd", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}};  // Привет
    s.baseReplyDelayMs = s.replyDelayMs = 20;
    // The offset 1301 keeps this server's stream apart from the other Half Life servers built from
    // the same seed.
    s.random = (seed != 0 ? seed : 1) * 2654435761u + 1301u;
    return s;
}

std::vector<DemoServer> makeDemoServers(uint32_t seed) {
    std::vector<DemoServer> servers = {quake3Server(), kingpinServer(), halfLifeServer(), unrealServer()};
    // Each game gets its own stream: with seed 1 the states are 2654435762, 2654435859, 2654435956
    // and 2654436053.
    for (size_t i = 0; i < servers.size(); i++) servers[i].random = (seed != 0 ? seed : 1) * 2654435761u + (uint32_t)i * 97u + 1u;
    return servers;
}

void setPlayerCount(DemoServer& server, int players) {
    // The -1 default leaves the roster as built, and an empty roster has nothing to copy from.
    if (server.players.empty() || players < 0) return;
    size_t wanted = (size_t)players;
    size_t original = server.players.size();
    // Trimming keeps the first players, so their order and teams stay as built.
    if (wanted < original) server.players.resize(wanted);
    for (size_t i = original; i < wanted; i++) {
        // New players copy the roster cyclically: with five Kingpin players and seven wanted, slot
        // 5 copies player 0 as P5 with score 185 % 50 = 35, and slot 6 copies player 1 as P6 with
        // score 22. Quake 3 names also get a colour code, such as ^5P5.
        DemoPlayer copy = server.players[i % original];
        copy.name = (server.game == DEMO_QUAKE3 ? "^" + std::to_string(i % 8) : std::string()) + "P" + std::to_string(i);
        copy.score = (int)((i * 37) % 50);
        server.players.push_back(copy);
    }
    // maxPlayers is only raised, never lowered, so the count never exceeds it.
    if (server.maxPlayers < players) server.maxPlayers = players;
}

void advanceServer(DemoServer& server, double stepSeconds) {
    server.clock += stepSeconds;
    for (DemoPlayer& p : server.players) {
        p.seconds += stepSeconds;
        // The ping moves by -5 to +5 and is held between basePing-15 (at least 5) and basePing+25;
        // a base of 38 keeps it within 23..63.
        p.ping = clamp(p.ping + (int)nextRandom(server, 11) - 5, p.basePing - 15 > 5 ? p.basePing - 15 : 5,
                       p.basePing + 25);
        // Spectators drift in ping but skip the score roll, which also changes how many draws the
        // step takes.
        if (p.team == TEAM_SPECTATOR) continue;
        uint32_t roll = nextRandom(server, 100);
        // Out of 100, rolls 0..17 add a frag and 18..19 take one away, so a score can go below
        // zero.
        if (roll < 18) p.score++;           // a frag
        else if (roll < 20) p.score--;      // a fall into the lava
    }
    // A Quake 3 server has a 5 in 100 chance each step of a capture, with the team drawn next.
    if (server.game == DEMO_QUAKE3 && nextRandom(server, 100) < 5) {
        int team = nextRandom(server, 2) == 0 ? TEAM_RED : TEAM_BLUE;
        (team == TEAM_RED ? server.redScore : server.blueScore)++;
        // The first player in list order on that team takes the bonus; with no player on it only
        // the team score rises.
        for (DemoPlayer& p : server.players) {
            if (p.team == team) {
                p.score += 5;  // the capture goes to the team's first player
                break;
            }
        }
    }
    // The delay lands in base-10..base+20, e.g. 15..45 ms for a base of 25; the floor at zero
    // matters only for bases under 10.
    server.replyDelayMs = server.baseReplyDelayMs + (int)nextRandom(server, 31) - 10;
    if (server.replyDelayMs < 0) server.replyDelayMs = 0;
}
