// Quake 3 status replies, the OSP team display and the walk over a coloured Player cell,
// read without sockets or windows. Pure code.
#ifndef FRAGSCOPE_QUAKE3_REPLY_H
#define FRAGSCOPE_QUAKE3_REPLY_H

#include <stddef.h>
#include <stdint.h>

#include "games/reply_sink.h"

// The 15-byte getstatus request, its terminating zero included.
extern const char Q3_STATUS_REQUEST[15];

// Text colour of each colour code ^0 to ^9, as COLORREF values 0x00BBGGRR.
extern const uint32_t QUAKE_COLOURS[10];

// The kind of players-list row whose sort weight is asked for.
enum RowKind { ROW_PLAYER = 0, ROW_RED_HEADER = 1, ROW_BLUE_HEADER = 2, ROW_SPECTATORS_HEADER = 3, ROW_PLAYERS_HEADER = 4 };

// The OSP values of one reply. Its texts point into the reply or at constant texts.
struct TeamInfo {
    const char* redList;     // line numbers of the red team's players
    const char* blueList;    // line numbers of the blue team's players
    const char* activeList;  // line numbers of the active players
    const char* redScore;    // "Score_Red" when it begins with a digit, else " "
    const char* blueScore;   // "Score_Blue", same rule
    int gametype;            // OSP game type digit, negative when the server is no OSP server
    int spectatorCount;
    int redCount;
    int blueCount;
    int activeCount;
};

// What the parse needs from the window and gives back to it: the state of the popup
// menu item "Q3 OSP display mode" and the players list's sort setting.
struct Q3Display {
    int ospChecked;  // in: the item carries its check mark
    int sortColumn;  // in and out: playersSortColumn
    int sortOrder;   // in: playersSortOrder, +1 or -1
    int ospServer;   // out: 1 when the reply came from an OSP server (the item is enabled)
};

// Validates and parses a status reply held as a text terminated at or before the end of
// the bytes received, cutting it in place. Answers 0 when it is not a status reply,
// having handed nothing to sink and left display as it was; answers 1 after handing
// the panel texts and the rows to sink.
int Q3_parseReply(char* text, ReplySink& sink, Q3Display& display);

// The OSP game type of a reply whose info string is ended (status line and info
// string), or -1.
int Q3_ospGametype(const char* text);

// A TeamInfo with empty lists, scores "0" and the given game type.
TeamInfo Q3_startTeamInfo(int gametype);

// Takes the panel texts and the OSP values from one info-string pair. A null value
// takes nothing.
void Q3_applyRuleKey(ReplySink& sink, const char* key, const char* value, TeamInfo* teamInfo);

// 1 when lineNumber is one of the positive numbers of list; the number of such entries
// goes to count when count is given. Only the first 127 characters of list are read.
int Q3_isListed(int lineNumber, const char* list, int* count);

// The sort weight of a players-list row.
int Q3_sortWeight(const TeamInfo& teamInfo, int lineNumber, RowKind kind);

// Writes the prefixed Player text of one player line: a backslash, the sort number
// (its group's weight plus the score; five digits from 0 to 99999, else ten digits of
// the number plus 2^31), marker letter R, B or S, a space, the name as received.
void Q3_prefixName(char* destination, size_t destinationSize, const char* score, const char* name,
                   int lineNumber, const TeamInfo& teamInfo);

// Adds the group header rows of the OSP display.
void Q3_addGroupRows(ReplySink& sink, const TeamInfo& teamInfo);

// The comparable form of a Player cell: its ASCII letters and digits without colour
// codes, written over the text, which is returned. Texts of 256 characters or more
// stay as they are.
char* Q3_sortableName(char* text);

// Orders two players-list cells; negative when a's row goes first. Texts may be rewritten.
int Q3_compareCells(char* a, char* b, int column, int order);

// Where the walk over a Player cell paints.
class Q3CellCanvas {
public:
    virtual void setTextColour(uint32_t colour) = 0;
    // A filled circle inside the square from (left, top) to (right, bottom).
    virtual void drawDot(uint32_t colour, int left, int top, int right, int bottom) = 0;
    // Paints one character, a code point, with its top left corner at (x, y) and answers
    // its width.
    virtual int drawCharacter(int x, int y, uint32_t character) = 0;

protected:
    ~Q3CellCanvas() {}
};

// The room between a group marker's dot and the name, at 96 DPI.
enum { Q3_DOT_GAP = 3 };

// Paints a Player cell: colour codes become text colours, a sort-key prefix becomes
// its marker's dot (half the row high, dotGap before the name), double quotes are
// hidden, and every other character is read by the panel's decoding rule (core/text.h),
// decided for the whole cell. Never reads past the text's end.
void Q3_walkPlayerCell(const char* text, int left, int top, int bottom, Q3CellCanvas& canvas,
                       int dotGap = Q3_DOT_GAP);

// The text a Player cell shows: the characters its walk paints, without the blanks
// before the first, in UTF-8, whole characters only within size - 1 bytes, terminated.
void Q3_shownPlayerText(const char* cell, char* text, size_t size);

#endif
