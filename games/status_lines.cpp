// Status replies of Quake 3 and Kingpin:
//   ff ff ff ff "statusResponse" 0a                  (Kingpin: "print")
//   \sv_hostname\Red Rocket\sv_maxclients\16 0a      the info string
//   10 50 "^1Anarki" 0a                              score, ping, name: one line a player
//   7 0 "Sarge" 0a
#include "games/status_lines.h"

#include <string.h>

#include "games/split_field.h"

int splitStatusReply(char* text, const char* word, StatusLines* lines) {
    if (strstr(text, word) == NULL) return 0;
    char* statusEnd = strchr(text, '\n');
    if (statusEnd == NULL) return 0;
    // Past the line feed and the backslash that opens the info string, but never past
    // the terminator: the reply may end right after the status line.
    char* info = statusEnd[1] != '\0' ? statusEnd + 2 : statusEnd + 1;
    char* infoEnd = strchr(info, '\n');
    if (infoEnd == NULL) return 0;
    *infoEnd = '\0';
    lines->info = info;
    lines->players = infoEnd + 1;
    return 1;
}

// Cuts the text at its first blank and answers what follows, or the terminator.
static char* cutAtBlank(char* text) {
    char* blank = strchr(text, ' ');
    if (blank == NULL) return text + strlen(text);
    *blank = '\0';
    return blank + 1;
}

int nextPlayerLine(char** cursor, PlayerLine* line) {
    char* text;
    while ((text = splitField(cursor, '\n')) != NULL) {
        // An empty line, such as a blank line some servers send at the end, names no player.
        if (text[0] == '\0') continue;
        line->score = text;
        line->ping = cutAtBlank(text);
        line->name = cutAtBlank(line->ping);
        return 1;
    }
    return 0;
}
