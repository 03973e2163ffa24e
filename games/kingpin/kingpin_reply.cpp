// Kingpin status query.
//
// Request (12 bytes):  ff ff ff ff "status" 0a 00
// Reply:
//   ff ff ff ff "print" 0a
//   \hostname\Bar Room\maxclients\16\mapname\kpdm1 0a
//   12 75 "Dragon" 0a
//   3 120 "the kid" 0a
// One player line per player: score, blank, ping, blank, the name in double quotes.
#include "games/kingpin/kingpin_reply.h"

#include <stdio.h>
#include <string.h>

#include "core/text.h"
#include "games/split_field.h"
#include "games/status_lines.h"

const char KP_STATUS_REQUEST[12] = {'\xff', '\xff', '\xff', '\xff', 's', 't', 'a', 't', 'u', 's', '\n', '\0'};

enum { KP_HOSTNAME_CHARS = 127, KP_MAXCLIENTS_CHARS = 7 };

static int addPlayerLines(char* cursor, ReplySink& sink) {
    int players = 0;
    PlayerLine line;
    while (nextPlayerLine(&cursor, &line)) {
        sink.addPlayer(line.ping, line.score, line.name);
        players++;
    }
    return players;
}

static void addInfoPairs(char* cursor, ReplySink& sink) {
    char* key;
    while ((key = splitField(&cursor, '\\')) != NULL) {
        char* value = splitField(&cursor, '\\');
        if (value == NULL) {
            // The last key of an odd info string: listed, but it sets no field.
            sink.addRule(key, "");
            break;
        }
        if (strcmp(key, "hostname") == 0) sink.setHostName(value, KP_HOSTNAME_CHARS);
        if (strcmp(key, "maxclients") == 0) sink.setMaxPlayers(value, KP_MAXCLIENTS_CHARS);
        sink.addRule(key, value);
    }
}

int KP_parseReply(char* text, ReplySink& sink) {
    StatusLines lines;
    if (!splitStatusReply(text, "print", &lines)) return 0;
    sink.accepted();
    char count[12];
    formatInt(count, sizeof count, addPlayerLines(lines.players, sink));
    sink.setPlayerCount(count);
    addInfoPairs(lines.info, sink);
    return 1;
}

static int isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Keeps only ASCII letters and digits, in place.
static void keepLettersAndDigits(char* text) {
    char* out = text;
    for (const char* in = text; *in != '\0'; in++) {
        if (isAsciiAlnum(*in)) *out++ = *in;
    }
    *out = '\0';
}

int KP_compareCells(char* a, char* b, int column, int order) {
    if (column == 0 || column == 1) {
        return order * compareLeadingInts(a, b);
    }
    if (column == 2) {
        keepLettersAndDigits(a);
        keepLettersAndDigits(b);
        return order * compareNoCase(a, b);
    }
    return 0;
}

void KP_shownPlayerText(const char* cell, char* text, size_t size) {
    if (text == NULL || size == 0) return;
    const char* name = cell != NULL ? cell : "";
    size_t length = strlen(name);
    TextCoding coding = textCoding(name, length);
    size_t used = 0;
    for (size_t at = 0; at < length;) {
        uint32_t character;
        at += readCharacter(name + at, length - at, coding, &character);
        if (character == '"') continue;
        char bytes[4];
        size_t count = (size_t)utf8OfCharacter(character, bytes);
        if (used + count >= size) break;
        memcpy(text + used, bytes, count);
        used += count;
    }
    text[used] = '\0';
}
