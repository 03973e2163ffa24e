// Unreal Tournament queries, sent to the port above the game port.
//
// Requests, each with its line feed and terminating zero:
//   "\rules\\info\" 0a 00          "\players\" 0a 00
// Replies come in one or more datagrams of backslash-separated keys and values; every
// datagram carries "queryid":
//   "\hostname\Facing Worlds Fan Club\numplayers\2\maxplayers\16\queryid\41.1"
//   "\player_0\Bob\frags_0\5\ping_0\40\team_0\1\mesh_0\Male Commando\queryid\41.2\final\"
// A datagram naming "player_" is read for its player groups, any other for its pairs.
#include "games/unreal/unreal_reply.h"

#include <string.h>

#include "core/text.h"
#include "games/split_field.h"

// The string literals carry the terminating zero, which goes out with each request.
const char UT_RULES_INFO_REQUEST[15] = "\\rules\\\\info\\\n";
const char UT_PLAYERS_REQUEST[11] = "\\players\\\n";

enum { UT_HOSTNAME_CHARS = 64, UT_MAXPLAYERS_CHARS = 7, UT_NUMPLAYERS_CHARS = 5 };

static void takePair(const char* key, const char* value, ReplySink& sink) {
    if (strcmp(key, "hostname") == 0) sink.setHostName(value, UT_HOSTNAME_CHARS);
    if (strcmp(key, "maxplayers") == 0) sink.setMaxPlayers(value, UT_MAXPLAYERS_CHARS);
    if (strcmp(key, "numplayers") == 0) {
        char count[UT_NUMPLAYERS_CHARS + 1];
        copyText(count, sizeof count, value);
        sink.setPlayerCount(count);
    }
    sink.addRule(key, value);
}

static void readPairs(char* text, ReplySink& sink) {
    // The backslash that opens the text opens the first key; it makes no empty field.
    char* cursor = text[0] == '\\' ? text + 1 : text;
    char* key;
    while ((key = splitField(&cursor, '\\')) != NULL) {
        if (strstr(key, "queryid") != NULL) return;
        char* value = splitField(&cursor, '\\');
        if (value == NULL) {
            // The last key of an odd datagram: listed, but it sets no field.
            sink.addRule(key, "");
            return;
        }
        takePair(key, value, sink);
    }
}

// Reads the player group that starts at the next "player_" after *position and moves the
// position past it. Answers 0 when there is none, or when the end of the text cuts it
// short: such a group is not listed.
static int readPlayerGroup(char** position, ReplySink& sink) {
    char* key = strstr(*position, "player_");
    if (key == NULL) return 0;
    char* keyEnd = strchr(key, '\\');
    if (keyEnd == NULL) return 0;
    char* name = keyEnd + 1;
    char* nameEnd = strstr(name, "\\frags_");  // the name may hold backslashes of its own
    if (nameEnd == NULL) return 0;
    char* scoreKeyEnd = strchr(nameEnd + 1, '\\');
    if (scoreKeyEnd == NULL) return 0;
    char* score = scoreKeyEnd + 1;
    char* scoreEnd = strchr(score, '\\');
    if (scoreEnd == NULL) return 0;
    char* skippedKeyEnd = strchr(scoreEnd + 1, '\\');  // the key after the score, whatever it says
    if (skippedKeyEnd == NULL) return 0;
    char* ping = skippedKeyEnd + 1;
    char* pingEnd = strchr(ping, '\\');
    *position = pingEnd != NULL ? pingEnd + 1 : ping + strlen(ping);
    *nameEnd = '\0';
    *scoreEnd = '\0';
    if (pingEnd != NULL) *pingEnd = '\0';
    sink.addPlayer(ping, score, name);
    return 1;
}

int UT_parseReply(char* text, ReplySink& sink) {
    if (text == NULL || strstr(text, "queryid") == NULL) return 0;
    if (strstr(text, "player_") != NULL) {
        char* position = text;
        while (readPlayerGroup(&position, sink)) {
        }
    } else {
        readPairs(text, sink);
    }
    sink.accepted();
    return 1;
}

int UT_compareCells(char* a, char* b, int column, int order) {
    if (column == 0 || column == 1) {
        return order * compareLeadingInts(a, b);
    }
    if (column == 2) {
        return order * compareNoCase(a, b);
    }
    return 0;
}
