// Quake 3 status query.
//
// Request (15 bytes):  ff ff ff ff "getstatus" 0a 00
// Reply:
//   ff ff ff ff "statusResponse" 0a
//   \sv_hostname\^1Red ^7Rocket\sv_maxclients\16\g_gametype\4\gamename\osp\Score_Red\8 0a
//   10 50 "^1Anarki" 0a
//   7 0 "Sarge" 0a
// One player line per player: score, blank, ping, blank, the name in double quotes
// (colour codes ^0 to ^9 and blanks included).
//
// Servers that run the OSP modification ("gamename\osp", "gameversion\OSP ...") also
// name the players of each team by line number ("Players_Red\1 3 ") and the teams'
// scores; the OSP display groups the players list by them through a sort-key prefix
// (backslash, sort number, marker letter, blank) in front of each Player text.
#include "games/quake3/quake3_reply.h"

#include <stdio.h>
#include <string.h>

#include "core/text.h"
#include "games/split_field.h"
#include "games/status_lines.h"

const char Q3_STATUS_REQUEST[15] = {'\xff', '\xff', '\xff', '\xff', 'g', 'e', 't', 's',
                                    't',    'a',    't',    'u',    's', '\n', '\0'};

const uint32_t QUAKE_COLOURS[10] = {
    0x000000,  // ^0 black
    0x0000FF,  // ^1 red
    0x007800,  // ^2 green
    0x14BEDC,  // ^3 yellow
    0xE60000,  // ^4 blue
    0xA0A000,  // ^5 cyan
    0xA000A0,  // ^6 purple
    0xA0A0A0,  // ^7 grey
    0x0000FF,  // ^8 red
    0x007800,  // ^9 green
};

enum { Q3_HOSTNAME_CHARS = 127, Q3_MAXCLIENTS_CHARS = 7, Q3_LIST_CHARS = 127, Q3_NAME_SIZE = 128 };
enum { Q3_SORTABLE_LIMIT = 256 };

// The sort number of a prefixed row is its group's weight plus its score. One from 0 to
// 99999 is written in five digits; any other (a negative one, or one past 99999) in ten,
// offset by 2^31, which holds every weight plus every 32-bit score. The walk and the
// comparison tell the two widths apart by the digits after the backslash.
enum { Q3_SHORT_KEY = 5, Q3_LONG_KEY = 10 };
static const long long Q3_LONG_KEY_OFFSET = 2147483648LL;
static const long long Q3_LONG_KEY_LIMIT = 9999999999LL;

// Group bases of the OSP sort weights; a header lies 2000 above its group.
enum {
    WEIGHT_LEADING_TEAM = 20000,
    WEIGHT_OTHER_TEAM = 15000,
    WEIGHT_ACTIVE = 10000,
    WEIGHT_OTHERS = 5000,
    WEIGHT_HEADER = 2000,
    WEIGHT_SPECTATORS_HEADER = 7000,
    WEIGHT_PLAYERS_HEADER = 12000
};

static int isDigit(char c) { return c >= '0' && c <= '9'; }

static int isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c);
}

int Q3_ospGametype(const char* text) {
    if (strstr(text, "gameversion\\OSP ") == NULL && strstr(text, "gamename\\osp") == NULL) return -1;
    static const char GAMETYPE_KEY[] = "g_gametype\\";
    const char* key = strstr(text, GAMETYPE_KEY);
    if (key == NULL) return -1;
    // Only the first character is read; the terminator or a character below '0' gives
    // a negative type, which leaves the display off.
    int gametype = (unsigned char)key[sizeof GAMETYPE_KEY - 1] - '0';
    return gametype < 0 ? -1 : gametype;
}

TeamInfo Q3_startTeamInfo(int gametype) {
    TeamInfo teamInfo;
    teamInfo.redList = "";
    teamInfo.blueList = "";
    teamInfo.activeList = "";
    teamInfo.redScore = "0";
    teamInfo.blueScore = "0";
    teamInfo.gametype = gametype;
    teamInfo.spectatorCount = 0;
    teamInfo.redCount = 0;
    teamInfo.blueCount = 0;
    teamInfo.activeCount = 0;
    return teamInfo;
}

// A team score that does not begin with a digit (a negative one included) counts as 0
// and shows as a blank.
static const char* teamScore(const char* value) { return isDigit(value[0]) ? value : " "; }

void Q3_applyRuleKey(ReplySink& sink, const char* key, const char* value, TeamInfo* teamInfo) {
    if (value == NULL) return;
    if (strcmp(key, "sv_hostname") == 0) sink.setHostName(value, Q3_HOSTNAME_CHARS);
    if (strcmp(key, "sv_maxclients") == 0) sink.setMaxPlayers(value, Q3_MAXCLIENTS_CHARS);
    if (strcmp(key, "Players_Red") == 0) teamInfo->redList = value;
    if (strcmp(key, "Players_Blue") == 0) teamInfo->blueList = value;
    if (strcmp(key, "Players_Active") == 0) teamInfo->activeList = value;
    if (strcmp(key, "Score_Red") == 0) teamInfo->redScore = teamScore(value);
    if (strcmp(key, "Score_Blue") == 0) teamInfo->blueScore = teamScore(value);
}

int Q3_isListed(int lineNumber, const char* list, int* count) {
    if (list == NULL) return 0;
    char work[Q3_LIST_CHARS + 1];
    copyText(work, sizeof work, list, Q3_LIST_CHARS);
    int listed = 0, entries = 0;
    const char* p = work;
    while (*p != '\0') {
        while (*p == ' ') p++;
        if (*p == '\0') break;
        int value = leadingInt(p);
        if (value > 0) {
            entries++;
            if (value == lineNumber) listed = 1;
        }
        while (*p != ' ' && *p != '\0') p++;
    }
    if (count != NULL) *count = entries;
    return listed;
}

int Q3_sortWeight(const TeamInfo& teamInfo, int lineNumber, RowKind kind) {
    if (kind == ROW_SPECTATORS_HEADER) return WEIGHT_SPECTATORS_HEADER;
    if (kind == ROW_PLAYERS_HEADER) return WEIGHT_PLAYERS_HEADER;
    int type = teamInfo.gametype;
    if (type == 0 || type == 1) return Q3_isListed(lineNumber, teamInfo.activeList, NULL) ? WEIGHT_ACTIVE : WEIGHT_OTHERS;
    if (type >= 3 && type <= 5) {
        // A tie makes blue the leading team.
        int redLeads = leadingInt(teamInfo.redScore) > leadingInt(teamInfo.blueScore);
        int redBase = redLeads ? WEIGHT_LEADING_TEAM : WEIGHT_OTHER_TEAM;
        int blueBase = redLeads ? WEIGHT_OTHER_TEAM : WEIGHT_LEADING_TEAM;
        if (Q3_isListed(lineNumber, teamInfo.redList, NULL)) return redBase;
        if (Q3_isListed(lineNumber, teamInfo.blueList, NULL)) return blueBase;
        if (kind == ROW_RED_HEADER) return redBase + WEIGHT_HEADER;
        if (kind == ROW_BLUE_HEADER) return blueBase + WEIGHT_HEADER;
        return WEIGHT_OTHERS;
    }
    return 0;
}

// Writes the prefix of a sort number and a marker, then the text, cut to size.
static void writePrefixed(char* destination, size_t size, long long number, char marker, const char* text) {
    char key[Q3_LONG_KEY + 1];
    int width = Q3_SHORT_KEY;
    unsigned long long digits = (unsigned long long)number;
    if (number < 0 || number > 99999) {
        width = Q3_LONG_KEY;
        long long offset = number + Q3_LONG_KEY_OFFSET;
        digits = (unsigned long long)(offset < 0 ? 0 : offset > Q3_LONG_KEY_LIMIT ? Q3_LONG_KEY_LIMIT : offset);
    }
    for (int i = width - 1; i >= 0; i--) {
        key[i] = (char)('0' + digits % 10);
        digits /= 10;
    }
    key[width] = '\0';
    snprintf(destination, size, "\\%s%c %s", key, marker, text);
}

void Q3_prefixName(char* destination, size_t destinationSize, const char* score, const char* name,
                   int lineNumber, const TeamInfo& teamInfo) {
    if (destination == NULL || destinationSize == 0) return;
    long long number = (long long)Q3_sortWeight(teamInfo, lineNumber, ROW_PLAYER) + leadingInt(score);
    char marker = 'S';
    if (Q3_isListed(lineNumber, teamInfo.redList, NULL)) {
        marker = 'R';
    } else if (Q3_isListed(lineNumber, teamInfo.blueList, NULL) || Q3_isListed(lineNumber, teamInfo.activeList, NULL)) {
        marker = 'B';
    }
    writePrefixed(destination, destinationSize, number, marker, name != NULL ? name : "");
}

static void addHeaderRow(ReplySink& sink, const char* score, long long sortNumber, const char* title) {
    char text[Q3_NAME_SIZE];
    writePrefixed(text, sizeof text, sortNumber, 'D', title);
    sink.addPlayer("", score, text);
}

void Q3_addGroupRows(ReplySink& sink, const TeamInfo& teamInfo) {
    int type = teamInfo.gametype;
    if (teamInfo.spectatorCount > 0)
        addHeaderRow(sink, "", Q3_sortWeight(teamInfo, 0, ROW_SPECTATORS_HEADER), "^6<<Spectators>>");
    if ((type == 0 || type == 1) && teamInfo.activeCount > 0)
        addHeaderRow(sink, "", Q3_sortWeight(teamInfo, 0, ROW_PLAYERS_HEADER), "^4<<Players>>");
    if (type >= 3 && type <= 5) {
        if (teamInfo.redCount > 0)
            addHeaderRow(sink, teamInfo.redScore,
                         (long long)Q3_sortWeight(teamInfo, 0, ROW_RED_HEADER) + leadingInt(teamInfo.redScore),
                         "^1<<Team RED>>");
        if (teamInfo.blueCount > 0)
            addHeaderRow(sink, teamInfo.blueScore,
                         (long long)Q3_sortWeight(teamInfo, 0, ROW_BLUE_HEADER) + leadingInt(teamInfo.blueScore),
                         "^4<<Team BLUE>>");
    }
}

static void addInfoPairs(char* cursor, ReplySink& sink, TeamInfo* teamInfo) {
    char* key;
    while ((key = splitField(&cursor, '\\')) != NULL) {
        char* value = splitField(&cursor, '\\');
        Q3_applyRuleKey(sink, key, value, teamInfo);
        // The last key of an odd info string is listed, but it sets nothing.
        sink.addRule(key, value != NULL ? value : "");
    }
}

// One row per player line; answers the number of player lines. The OSP teams name their
// players by these line numbers, empty lines not counted.
static int addPlayerLines(char* cursor, ReplySink& sink, const TeamInfo& teamInfo, int prefixed) {
    int lineNumber = 0;
    PlayerLine line;
    while (nextPlayerLine(&cursor, &line)) {
        lineNumber++;
        if (prefixed) {
            char prefixedName[Q3_NAME_SIZE];
            Q3_prefixName(prefixedName, sizeof prefixedName, line.score, line.name, lineNumber, teamInfo);
            sink.addPlayer(line.ping, line.score, prefixedName);
        } else {
            sink.addPlayer(line.ping, line.score, line.name);
        }
    }
    return lineNumber;
}

// The OSP steps after the player lines of a reply from an OSP server.
static void finishOspDisplay(ReplySink& sink, TeamInfo* teamInfo, int players, Q3Display& display) {
    display.ospServer = 1;
    if (!display.ospChecked) return;
    Q3_isListed(0, teamInfo->blueList, &teamInfo->blueCount);
    Q3_isListed(0, teamInfo->redList, &teamInfo->redCount);
    Q3_isListed(0, teamInfo->activeList, &teamInfo->activeCount);
    teamInfo->spectatorCount = players - (teamInfo->blueCount + teamInfo->redCount + teamInfo->activeCount);
    Q3_addGroupRows(sink, *teamInfo);
    // Only the initial sort (Score, highest first) gives way to the grouping; a column
    // the user chose stays.
    if (display.sortColumn == 1 && display.sortOrder == -1) display.sortColumn = 2;
}

int Q3_parseReply(char* text, ReplySink& sink, Q3Display& display) {
    StatusLines lines;
    if (!splitStatusReply(text, "statusResponse", &lines)) return 0;
    sink.accepted();

    TeamInfo teamInfo = Q3_startTeamInfo(Q3_ospGametype(text));
    int ospDisplay = teamInfo.gametype >= 0 && display.ospChecked;
    addInfoPairs(lines.info, sink, &teamInfo);
    int players = addPlayerLines(lines.players, sink, teamInfo, ospDisplay);

    char count[12];
    formatInt(count, sizeof count, players);
    sink.setPlayerCount(count);
    if (teamInfo.gametype >= 0) finishOspDisplay(sink, &teamInfo, players, display);
    return 1;
}

char* Q3_sortableName(char* text) {
    if (strnlen(text, Q3_SORTABLE_LIMIT) >= Q3_SORTABLE_LIMIT) return text;
    char* out = text;
    for (const char* in = text; *in != '\0'; in++) {
        if (in[0] == '^' && isDigit(in[1])) {
            in++;  // a colour code goes with its digit
        } else if (isAsciiAlnum(*in)) {
            *out++ = *in;
        }
    }
    *out = '\0';
    return text;
}

// The width of the sort key after a backslash: Q3_LONG_KEY when that many digits follow
// it, else Q3_SHORT_KEY. Reads no further than the first character that is no digit.
static int keyWidth(const char* backslash) {
    for (int i = 1; i <= Q3_LONG_KEY; i++) {
        if (!isDigit(backslash[i])) return Q3_SHORT_KEY;
    }
    return Q3_LONG_KEY;
}

// The sort number of a cell that begins with a sort key of either width and a marker, and
// the text from its marker on; 0 for any other cell.
static int readSortKey(char* cell, long long* number, char** marker) {
    if (cell[0] != '\\') return 0;
    int digits = 0;
    long long value = 0;
    while (digits < Q3_LONG_KEY && isDigit(cell[1 + digits])) {
        value = value * 10 + (cell[1 + digits] - '0');
        digits++;
    }
    char next = cell[1 + digits];
    if (next == '\0' || isDigit(next)) return 0;
    if (digits == Q3_SHORT_KEY) {
        *number = value;
    } else if (digits == Q3_LONG_KEY) {
        *number = value - Q3_LONG_KEY_OFFSET;
    } else {
        return 0;
    }
    *marker = cell + 1 + digits;
    return 1;
}

int Q3_compareCells(char* a, char* b, int column, int order) {
    if (a[0] == '\0' && b[0] == '\0') return 0;
    // Empty cells go after all others whatever the order.
    if (a[0] == '\0') return 1;
    if (b[0] == '\0') return -1;
    if (column == 0 || column == 1) {
        return order * compareLeadingInts(a, b);
    }
    if (column == 2) {
        // Prefixed rows of the OSP display sort by their number, highest first, in
        // either order; rows of one number by marker and name, the same way.
        long long x, y;
        char *restA, *restB;
        if (readSortKey(a, &x, &restA) && readSortKey(b, &y, &restB)) {
            if (x != y) return x > y ? -1 : 1;
            return -compareNoCase(Q3_sortableName(restA), Q3_sortableName(restB));
        }
        int prefixed = a[0] == '\\' || b[0] == '\\';
        int result = compareNoCase(Q3_sortableName(a), Q3_sortableName(b));
        return prefixed ? -result : order * result;
    }
    return 0;
}

void Q3_walkPlayerCell(const char* text, int left, int top, int bottom, Q3CellCanvas& canvas, int dotGap) {
    canvas.setTextColour(QUAKE_COLOURS[0]);
    int x = left, indent = 0;
    const char* p = text;
    const char* end = text + strlen(text);
    // The cell reads by the panel's rule as a whole; colour codes, markers and quotes are
    // ASCII, which no character of either coding holds as a part.
    TextCoding coding = textCoding(text, (size_t)(end - text));
    while (*p != '\0') {
        if (p[0] == '^' && isDigit(p[1])) {
            canvas.setTextColour(QUAKE_COLOURS[p[1] - '0']);
            p += 2;
        } else if (p[0] == '\\') {
            // The marker follows the digits of a sort-key prefix (five characters unless
            // ten digits come); a text that ends before it ends the walk.
            int width = keyWidth(p);
            for (int i = 1; i <= width + 1; i++) {
                if (p[i] == '\0') return;
            }
            char marker = p[width + 1];
            p += width + 2;
            int h = (bottom - top) / 2;
            int o = (bottom - top - h) / 2;
            if (marker == 'R') canvas.drawDot(QUAKE_COLOURS[1], x, top + o, x + h, top + o + h);
            if (marker == 'B') canvas.drawDot(QUAKE_COLOURS[4], x, top + o, x + h, top + o + h);
            if (marker == 'S') canvas.drawDot(QUAKE_COLOURS[6], x, top + o, x + h, top + o + h);
            indent = marker == 'D' ? 0 : h + dotGap;
        } else if (p[0] == '"') {
            p++;
        } else {
            uint32_t character;
            p += readCharacter(p, (size_t)(end - p), coding, &character);
            x += canvas.drawCharacter(x + indent, top, character);
        }
    }
}

namespace {

// Keeps the characters a walk paints, in UTF-8, in a bounded buffer: whole characters only.
class TextCanvas : public Q3CellCanvas {
public:
    TextCanvas(char* text, size_t size) : text_(text), size_(size), used_(0), full_(0) { text_[0] = '\0'; }
    void setTextColour(uint32_t) {}
    void drawDot(uint32_t, int, int, int, int) {}
    int drawCharacter(int, int, uint32_t character) {
        if ((used_ == 0 && character == ' ') || full_) return 0;
        char bytes[4];
        int count = utf8OfCharacter(character, bytes);
        if (used_ + (size_t)count >= size_) {
            full_ = 1;  // a later, shorter character would not follow the one left out
            return 0;
        }
        memcpy(text_ + used_, bytes, (size_t)count);
        used_ += (size_t)count;
        text_[used_] = '\0';
        return 1;
    }

private:
    char* text_;
    size_t size_;
    size_t used_;
    int full_;
};

}  // namespace

void Q3_shownPlayerText(const char* cell, char* text, size_t size) {
    if (text == NULL || size == 0) return;
    TextCanvas canvas(text, size);
    if (cell != NULL) Q3_walkPlayerCell(cell, 0, 0, 0, canvas);
}
