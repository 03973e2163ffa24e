// Unreal Tournament queries, sent to the port above the game port.
//
// Requests, each with its line feed and terminating zero:
//   "\rules\\info\" 0a 00          "\players\" 0a 00
// Each request is answered by one or more datagrams of backslash-separated keys and
// values; every datagram carries "queryid" with the reply's number and the datagram's
// number, and the reply's last datagram carries "final":
//   "\hostname\Facing Worlds Fan Club\numplayers\2\maxplayers\16\queryid\41.1"
//   "\player_0\Bob\frags_0\5\ping_0\40\team_0\1\player_1\Ann\ping_1\75\frags_1\2\queryid\42.1\final\"
// A datagram with a key player_N is read for its players, gathered by the number in
// their keys; any other for its pairs. queryid and final are markers, not rules.
#include "games/unreal/unreal_reply.h"

#include <stdlib.h>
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
        if (strcmp(key, "final") == 0) continue;  // the reply's end, not a rule
        if (value == NULL) {
            // The last key of an odd datagram: listed, but it sets no field.
            sink.addRule(key, "");
            return;
        }
        takePair(key, value, sink);
    }
}

// The length of prefix when key is prefix followed by digits alone, else 0; the number in *index.
static size_t indexedKey(const char* key, size_t keyLength, const char* prefix, unsigned long* index) {
    size_t prefixLength = strlen(prefix);
    if (keyLength <= prefixLength || keyLength > prefixLength + 9 || memcmp(key, prefix, prefixLength) != 0) return 0;
    unsigned long n = 0;
    for (size_t i = prefixLength; i < keyLength; i++) {
        if (key[i] < '0' || key[i] > '9') return 0;
        n = n * 10 + (unsigned long)(key[i] - '0');
    }
    *index = n;
    return prefixLength;
}

// A field that reads as a key of a players datagram: letters, an underscore and a number
// (player_3, frags_3, mesh_3), or one of the two markers. A name runs on until such a field.
static int looksLikeKey(const char* field, size_t length) {
    if ((length == 7 && memcmp(field, "queryid", 7) == 0) || (length == 5 && memcmp(field, "final", 5) == 0)) return 1;
    size_t i = 0;
    while (i < length && ((field[i] >= 'a' && field[i] <= 'z') || (field[i] >= 'A' && field[i] <= 'Z'))) i++;
    if (i == 0 || i + 1 >= length || field[i] != '_') return 0;
    for (size_t j = i + 1; j < length; j++) {
        if (field[j] < '0' || field[j] > '9') return 0;
    }
    return 1;
}

// The next field from *at: its start, its length; *at moves past it and its backslash.
// Answers 0 at the end of the text.
static int nextField(char** at, char** field, size_t* length) {
    if (*at == NULL || **at == '\0') return 0;
    *field = *at;
    char* end = strchr(*at, '\\');
    *length = end != NULL ? (size_t)(end - *at) : strlen(*at);
    *at = end != NULL ? end + 1 : NULL;
    return 1;
}

int UT_isPlayersDatagram(const char* text) {
    char* at = (char*)(text[0] == '\\' ? text + 1 : text);
    char *key, *value;
    size_t keyLength, valueLength;
    unsigned long index;
    while (nextField(&at, &key, &keyLength)) {
        if (indexedKey(key, keyLength, "player_", &index)) return 1;
        if (!nextField(&at, &value, &valueLength)) return 0;
    }
    return 0;
}

struct PlayerSlot {
    unsigned long index;
    const char* name;  // null until the player_N key is read
    const char* score;
    const char* ping;
};

static PlayerSlot* findSlot(PlayerSlot* slots, int* used, unsigned long index) {
    for (int i = 0; i < *used; i++) {
        if (slots[i].index == index) return &slots[i];
    }
    if (*used >= UT_MAX_PLAYERS_PER_DATAGRAM) return NULL;
    PlayerSlot* slot = &slots[(*used)++];
    slot->index = index;
    slot->name = NULL;
    slot->score = "";
    slot->ping = "";
    return slot;
}

// Puts one key's value into the slot of the player its number names.
static void gatherField(PlayerSlot* slots, int* used, const char* key, size_t keyLength, const char* value) {
    static const char* const PREFIXES[3] = {"player_", "frags_", "ping_"};
    for (int f = 0; f < 3; f++) {
        unsigned long index;
        if (!indexedKey(key, keyLength, PREFIXES[f], &index)) continue;
        PlayerSlot* slot = findSlot(slots, used, index);
        if (slot == NULL) return;
        if (f == 0) slot->name = value;
        if (f == 1) slot->score = value;
        if (f == 2) slot->ping = value;
        return;
    }
}

// Walks the pairs of a players datagram, cutting it in place. A name may hold backslashes
// of its own: it runs on to the next field that reads as a key.
static void readPlayers(char* text, ReplySink& sink) {
    PlayerSlot slots[UT_MAX_PLAYERS_PER_DATAGRAM];
    int used = 0;
    char* at = text[0] == '\\' ? text + 1 : text;
    char *key, *value;
    size_t keyLength, valueLength;
    unsigned long index;
    while (nextField(&at, &key, &keyLength) && nextField(&at, &value, &valueLength)) {
        if (indexedKey(key, keyLength, "player_", &index)) {
            char* field;
            size_t fieldLength;
            char* ahead = at;
            // A field the end of the text cuts short (no backslash after it) joins no name.
            while (nextField(&ahead, &field, &fieldLength) && ahead != NULL && !looksLikeKey(field, fieldLength)) {
                valueLength = (size_t)(field + fieldLength - value);
                at = ahead;
            }
        }
        key[keyLength] = '\0';
        value[valueLength] = '\0';
        gatherField(slots, &used, key, keyLength, value);
    }
    for (int i = 0; i < used; i++) {
        if (slots[i].name != NULL) sink.addPlayer(slots[i].ping, slots[i].score, slots[i].name);
    }
}

int UT_parseReply(char* text, ReplySink& sink) {
    if (text == NULL || strstr(text, "queryid") == NULL) return 0;
    if (UT_isPlayersDatagram(text))
        readPlayers(text, sink);
    else
        readPairs(text, sink);
    sink.accepted();
    return 1;
}

// The reply's and the datagram's numbers from "\queryid\N.k"; 0 when there are none.
static int readQueryId(const char* text, unsigned long* reply, unsigned long* part) {
    const char* at = strstr(text, "\\queryid\\");
    if (at == NULL) return 0;
    at += 9;
    char* end;
    *reply = strtoul(at, &end, 10);
    if (end == at || *end != '.') return 0;
    at = end + 1;
    *part = strtoul(at, &end, 10);
    return end != at;
}

static int hasFinal(const char* text) {
    size_t length = strlen(text);
    return strstr(text, "\\final\\") != NULL || (length >= 6 && strcmp(text + length - 6, "\\final") == 0);
}

void UT_resetQueryState(UTQueryState& state) { memset(&state, 0, sizeof state); }

static UTReplySeries* findSeries(UTQueryState& state, unsigned long reply) {
    for (int i = 0; i < state.used; i++) {
        if (state.series[i].reply == reply) return &state.series[i];
    }
    if (state.used >= UT_MAX_SERIES) return NULL;
    UTReplySeries* series = &state.series[state.used++];
    memset(series, 0, sizeof *series);
    series->reply = reply;
    return series;
}

// FNV-1a over the text up to its terminator.
static uint64_t textHash(const char* text) {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; p++) {
        hash ^= *p;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Notes a datagram that no series numbers; 0 when it was taken before, or when the table
// is full and a repeat could no longer be told from a new one.
static int noteUnnumbered(UTQueryState& state, const char* text) {
    uint64_t hash = textHash(text);
    for (int i = 0; i < state.unnumberedUsed; i++) {
        if (state.unnumbered[i] == hash) return 0;
    }
    if (state.unnumberedUsed >= UT_MAX_UNNUMBERED) return 0;
    state.unnumbered[state.unnumberedUsed++] = hash;
    return 1;
}

// A datagram repeated, or numbered after its reply's final datagram, is no news. One
// numbered 1 to 32 in a series is known by its number, any other by its text.
static int alreadyComplete(UTQueryState& state, const char* text) {
    unsigned long reply, part = 0;
    UTReplySeries* series = readQueryId(text, &reply, &part) ? findSeries(state, reply) : NULL;
    if (series != NULL && series->finalPart != 0 && part > series->finalPart) return 1;
    if (series != NULL && part >= 1 && part <= 32) {
        uint32_t bit = 1u << (part - 1);
        if (bit & series->partsSeen) return 1;
        series->partsSeen |= bit;
    } else if (!noteUnnumbered(state, text)) {
        return 1;
    }
    if (series != NULL && hasFinal(text)) series->finalPart = part;
    return 0;
}

UTTakeResult UT_takeDatagram(UTQueryState& state, char* text, ReplySink& sink) {
    if (text == NULL || strstr(text, "queryid") == NULL) return UT_REFUSED;
    if (alreadyComplete(state, text)) return UT_IGNORED;
    UT_parseReply(text, sink);
    return UT_TAKEN;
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
