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

const char KP_STATUS_REQUEST[12] = {'\xff', '\xff', '\xff', '\xff', 's', 't', 'a', 't', 'u', 's', '\n', '\0'};

enum { KP_HOSTNAME_CHARS = 127, KP_MAXCLIENTS_CHARS = 7 };

// Cuts the text at its first blank and answers what follows, or the terminator.
static char* cutAtBlank(char* text) {
    char* blank = strchr(text, ' ');
    if (blank == NULL) return text + strlen(text);
    *blank = '\0';
    return blank + 1;
}

static int addPlayerLines(char* lineCursor, ReplySink& sink) {
    int players = 0;
    char* line;
    while ((line = splitField(&lineCursor, '\n')) != NULL) {
        if (line[0] == '\0') continue;  // an empty line names no player
        char* ping = cutAtBlank(line);
        char* name = cutAtBlank(ping);
        sink.addPlayer(ping, line, name);
        players++;
    }
    return players;
}

static void addInfoPairs(char* ruleCursor, ReplySink& sink) {
    char* key;
    while ((key = splitField(&ruleCursor, '\\')) != NULL) {
        char* value = splitField(&ruleCursor, '\\');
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
    if (strstr(text, "print") == NULL) return 0;
    char* firstLineEnd = strchr(text, '\n');
    if (firstLineEnd == NULL) return 0;
    // Skip the line feed and the backslash that opens the info string, but never the terminator.
    char* ruleCursor = firstLineEnd[1] != '\0' ? firstLineEnd + 2 : firstLineEnd + 1;
    char* infoEnd = strchr(ruleCursor, '\n');
    if (infoEnd == NULL) return 0;
    *infoEnd = '\0';
    char* lineCursor = infoEnd + 1;

    sink.accepted();
    char count[12];
    formatInt(count, sizeof count, addPlayerLines(lineCursor, sink));
    sink.setPlayerCount(count);
    addInfoPairs(ruleCursor, sink);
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
