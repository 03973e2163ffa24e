// Quake 3:    ff ff ff ff "getstatus"       -> ff ff ff ff "statusResponse\n" \key\value... "\n" score ping "name" "\n"...
//             ff ff ff ff "getinfo xyz"     -> ff ff ff ff "infoResponse\n" \challenge\xyz\...
// Kingpin:    ff ff ff ff "status\n"        -> ff ff ff ff "print\n" \key\value... "\n" score ping "name" "\n"...
// Half Life:  ff ff ff ff "info\n"          -> ff ff ff ff 'C' address, name, map, dir, game, players, max, protocol
//             ff ff ff ff "details"         -> ff ff ff ff 'm' the same, then kind, system, password, mod, secure, bots
//             ff ff ff ff "players\n"       -> ff ff ff ff 'D' count, records (index, name, int32 score, float time)
//             ff ff ff ff "rules\n"         -> ff ff ff ff 'E' int16 count, name/value strings
//             ff ff ff ff 'T' "Source Engine Query", 'U' challenge, 'V' challenge: the same answers in their
//             newer form, with 'A' challenge first for players and rules.
// Unreal:     \rules\\info\ or \players\ ... -> \key\value...\queryid\N.1 ... \final\\queryid\N.k
#include "tools/demo_servers/demo_replies.h"

#include <stdio.h>
#include <string.h>

namespace {

const char OOB[] = "\xff\xff\xff\xff";

std::string decimal(long value) { return std::to_string(value); }

std::string withoutOob(const char* request, size_t length) {
    if (length >= 4 && memcmp(request, OOB, 4) == 0) return std::string(request + 4, length - 4);
    return std::string();
}

// The command word: up to the first blank, line feed or zero byte.
std::string commandWord(const std::string& body) {
    size_t end = body.find_first_of(std::string(" \n\r\0", 4));
    return body.substr(0, end);
}

void pair(std::string& out, const std::string& key, const std::string& value) { out += "\\" + key + "\\" + value; }

// ---- Quake 3 and Kingpin

std::string teamLines(const DemoServer& server, int team) {
    std::string list;
    for (size_t i = 0; i < server.players.size(); i++) {
        if (server.players[i].team != team) continue;
        if (!list.empty()) list += ' ';
        list += decimal((long)i + 1);  // player lines count from 1
    }
    return list;
}

std::string playerLines(const DemoServer& server) {
    std::string lines;
    for (const DemoPlayer& p : server.players) lines += decimal(p.score) + " " + decimal(p.ping) + " \"" + p.name + "\"\n";
    return lines;
}

std::string quake3Info(const DemoServer& server) {
    std::string info;
    pair(info, "sv_hostname", server.hostName);
    pair(info, "sv_maxclients", decimal(server.maxPlayers));
    pair(info, "mapname", server.map);
    for (const auto& rule : server.rules) pair(info, rule.first, rule.second);
    pair(info, "Players_Red", teamLines(server, TEAM_RED));
    pair(info, "Players_Blue", teamLines(server, TEAM_BLUE));
    pair(info, "Score_Red", decimal(server.redScore));
    pair(info, "Score_Blue", decimal(server.blueScore));
    return info;
}

int playingCount(const DemoServer& server) {
    int n = 0;
    for (const DemoPlayer& p : server.players) n += p.team != TEAM_SPECTATOR;
    return n;
}

std::vector<std::string> answerQuake3(const DemoServer& server, const std::string& body) {
    std::string word = commandWord(body);
    if (word == "getstatus")
        return {std::string(OOB) + "statusResponse\n" + quake3Info(server) + "\n" + playerLines(server)};
    if (word == "getinfo") {
        std::string challenge = body.size() > 8 ? commandWord(body.substr(8)) : "";
        std::string info;
        pair(info, "challenge", challenge);
        pair(info, "protocol", "68");
        pair(info, "hostname", server.hostName);
        pair(info, "mapname", server.map);
        pair(info, "clients", decimal(playingCount(server)));
        pair(info, "sv_maxclients", decimal(server.maxPlayers));
        pair(info, "gametype", "4");
        pair(info, "pure", "1");
        pair(info, "game", "osp");
        return {std::string(OOB) + "infoResponse\n" + info};
    }
    return {};
}

std::vector<std::string> answerKingpin(const DemoServer& server, const std::string& body) {
    if (commandWord(body) != "status") return {};
    std::string info;
    pair(info, "hostname", server.hostName);
    pair(info, "maxclients", decimal(server.maxPlayers));
    pair(info, "mapname", server.map);
    for (const auto& rule : server.rules) pair(info, rule.first, rule.second);
    return {std::string(OOB) + "print\n" + info + "\n" + playerLines(server)};
}

// ---- Half Life

void putString(std::string& out, const std::string& text) {
    out += text;
    out += '\0';
}

void putLittle32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out += (char)(v >> (8 * i));
}

void putLittle16(std::string& out, uint16_t v) {
    out += (char)v;
    out += (char)(v >> 8);
}

std::string halfLifeAddress(const DemoServer& server) { return "127.0.0.1:" + decimal(server.gamePort); }

std::string halfLifeInfo(const DemoServer& server) {
    std::string out = std::string(OOB) + "C";
    putString(out, halfLifeAddress(server));
    putString(out, server.hostName);
    putString(out, server.map);
    putString(out, "valve");
    putString(out, "Half-Life");
    out += (char)server.players.size();
    out += (char)server.maxPlayers;
    out += (char)7;  // protocol
    return out;
}

// The older form of the legacy info, answering "details": the same fields, then the
// server's kind, system, password, modification, security and bots.
std::string halfLifeDetails(const DemoServer& server) {
    std::string out = halfLifeInfo(server);
    out[4] = 'm';
    out += 'd';      // dedicated
    out += 'l';      // Linux
    out += (char)0;  // no password
    out += (char)0;  // no modification
    out += (char)0;  // not secured
    out += (char)0;  // bots
    return out;
}

std::string halfLifeSourceInfo(const DemoServer& server) {
    std::string out = std::string(OOB) + "I";
    out += (char)48;  // protocol
    putString(out, server.hostName);
    putString(out, server.map);
    putString(out, "valve");
    putString(out, "Half-Life");
    putLittle16(out, 70);  // the game's application number
    out += (char)server.players.size();
    out += (char)server.maxPlayers;
    out += (char)0;  // bots
    out += 'd';      // dedicated
    out += 'l';      // Linux
    out += (char)0;  // no password
    out += (char)0;  // not secured
    putString(out, "1.1.2.7");
    return out;
}

std::string halfLifePlayers(const DemoServer& server) {
    std::string out = std::string(OOB) + "D";
    out += (char)server.players.size();
    for (size_t i = 0; i < server.players.size(); i++) {
        const DemoPlayer& p = server.players[i];
        out += (char)(i + 1);  // the player's slot: legacy readers skip a record numbered 0
        putString(out, p.name);
        putLittle32(out, (uint32_t)(int32_t)p.score);
        float seconds = (float)p.seconds;
        uint32_t bits;
        memcpy(&bits, &seconds, 4);
        putLittle32(out, bits);
    }
    return out;
}

std::string halfLifeRules(const DemoServer& server) {
    std::string out = std::string(OOB) + "E";
    putLittle16(out, (uint16_t)server.rules.size());
    for (const auto& rule : server.rules) {
        putString(out, rule.first);
        putString(out, rule.second);
    }
    return out;
}

std::string halfLifeChallenge(const DemoServer& server) {
    std::string out = std::string(OOB) + "A";
    putLittle32(out, server.challenge);
    return out;
}

bool carriesChallenge(const DemoServer& server, const std::string& body) {
    if (body.size() < 5) return false;
    uint32_t given = 0;
    for (int i = 0; i < 4; i++) given |= (uint32_t)(unsigned char)body[1 + i] << (8 * i);
    return given == server.challenge;
}

std::vector<std::string> answerHalfLife(const DemoServer& server, const std::string& body) {
    std::string word = commandWord(body);
    if (server.protocols & HALFLIFE_LEGACY) {
        if (word == "info") return {halfLifeInfo(server)};
        if (word == "details") return {halfLifeDetails(server)};
        if (word == "players") return {halfLifePlayers(server)};
        if (word == "rules") return {halfLifeRules(server)};
    }
    if (!(server.protocols & HALFLIFE_CURRENT)) return {};
    if (body.compare(0, 20, std::string("TSource Engine Query", 20)) == 0) return {halfLifeSourceInfo(server)};
    if (!body.empty() && (body[0] == 'U' || body[0] == 'V')) {
        if (!carriesChallenge(server, body)) return {halfLifeChallenge(server)};
        return {body[0] == 'U' ? halfLifePlayers(server) : halfLifeRules(server)};
    }
    if (!body.empty() && body[0] == 'W') return {halfLifeChallenge(server)};
    return {};
}

// ---- Unreal Tournament

struct UnrealAnswer {
    std::vector<std::string> pairs;          // "\key\value" pieces, packed up to the datagram size
    std::vector<std::string> playerGroups;   // one piece per player, a few to a datagram
};

void unrealBasic(const DemoServer&, std::string& out) {
    pair(out, "gamename", "ut");
    pair(out, "gamever", "451");
    pair(out, "minnetver", "432");
    pair(out, "location", "0");
}

void unrealInfo(const DemoServer& server, std::string& out) {
    pair(out, "hostname", server.hostName);
    pair(out, "hostport", decimal(server.gamePort));
    pair(out, "maptitle", "Deck16][");
    pair(out, "mapname", server.map);
    pair(out, "gametype", "DeathMatchPlus");
    pair(out, "numplayers", decimal((long)server.players.size()));
    pair(out, "maxplayers", decimal(server.maxPlayers));
    pair(out, "gamemode", "openplaying");
    pair(out, "gamever", "451");
    pair(out, "minnetver", "432");
    pair(out, "worldlog", "false");
    pair(out, "wantworldlog", "false");
}

void unrealRules(const DemoServer& server, std::string& out) {
    for (const auto& rule : server.rules) pair(out, rule.first, rule.second);
}

void unrealPlayers(const DemoServer& server, UnrealAnswer& answer) {
    for (size_t i = 0; i < server.players.size(); i++) {
        const DemoPlayer& p = server.players[i];
        std::string n = decimal((long)i), group;
        pair(group, "player_" + n, p.name);
        pair(group, "frags_" + n, decimal(p.score));
        pair(group, "ping_" + n, decimal(p.ping));
        pair(group, "team_" + n, p.team == TEAM_RED ? "0" : p.team == TEAM_BLUE ? "1" : "255");
        pair(group, "mesh_" + n, p.mesh);
        pair(group, "skin_" + n, p.skin);
        pair(group, "face_" + n, p.face);
        pair(group, "ngsecret_" + n, "true");
        answer.playerGroups.push_back(group);
    }
}

std::vector<std::string> unrealTokens(const char* request, size_t length) {
    std::vector<std::string> tokens;
    std::string field;
    for (size_t i = 0; i <= length; i++) {
        char c = i < length ? request[i] : '\\';
        if (c == '\\') {
            if (!field.empty()) tokens.push_back(field);
            field.clear();
        } else if (c != '\n' && c != '\r' && c != '\0') {
            field += c;
        }
    }
    return tokens;
}

bool collectUnrealAnswer(const DemoServer& server, const std::vector<std::string>& tokens, UnrealAnswer& answer) {
    bool known = false;
    for (size_t i = 0; i < tokens.size(); i++) {
        const std::string& t = tokens[i];
        std::string piece;
        if (t == "basic" || t == "status") unrealBasic(server, piece);
        if (t == "info" || t == "status") unrealInfo(server, piece);
        if (t == "rules" || t == "status") unrealRules(server, piece);
        if (t == "echo" && i + 1 < tokens.size()) pair(piece, "echo", tokens[++i]);
        if (!piece.empty()) answer.pairs.push_back(piece);
        if (t == "players" || t == "status") unrealPlayers(server, answer);
        known = known || !piece.empty() || t == "players";
    }
    return known;
}

std::vector<std::string> answerUnreal(DemoServer& server, const char* request, size_t length) {
    UnrealAnswer answer;
    if (!collectUnrealAnswer(server, unrealTokens(request, length), answer)) return {};
    int queryId = ++server.queryCount;
    std::vector<std::string> bodies;
    std::string current;
    for (const std::string& piece : answer.pairs) {
        if (!current.empty() && current.size() + piece.size() > UNREAL_MAX_DATAGRAM) {
            bodies.push_back(current);
            current.clear();
        }
        current += piece;
    }
    // Players start a datagram of their own: a datagram that names players is read for them alone.
    if (!current.empty() && !answer.playerGroups.empty()) {
        bodies.push_back(current);
        current.clear();
    }
    for (size_t i = 0; i < answer.playerGroups.size(); i++) {
        if (i > 0 && i % UNREAL_PLAYERS_PER_DATAGRAM == 0) {
            bodies.push_back(current);
            current.clear();
        }
        current += answer.playerGroups[i];
    }
    bodies.push_back(current);
    std::vector<std::string> datagrams;
    for (size_t k = 0; k < bodies.size(); k++) {
        std::string d = bodies[k];
        if (k + 1 == bodies.size()) d += "\\final\\";
        d += "\\queryid\\" + decimal(queryId) + "." + decimal((long)k + 1);
        datagrams.push_back(d);
    }
    return datagrams;
}

}  // namespace

std::vector<std::string> answerRequest(DemoServer& server, const char* request, size_t length) {
    if (request == NULL) return {};
    switch (server.game) {
        case DEMO_QUAKE3: return answerQuake3(server, withoutOob(request, length));
        case DEMO_KINGPIN: return answerKingpin(server, withoutOob(request, length));
        case DEMO_HALFLIFE: return answerHalfLife(server, withoutOob(request, length));
        case DEMO_UNREAL: return answerUnreal(server, request, length);
        default: return {};
    }
}
