// The contract every game fulfils: one constant table per game, which every instance of
// the game points to. The table holds what the game does (its operations) beside what it
// is (its texts, where its queries go, its MIME type).
#ifndef FRAGSCOPE_GAME_MODULE_H
#define FRAGSCOPE_GAME_MODULE_H

#include <stddef.h>

#include "core/win.h"
#include "panel/query_state.h"
#include "games/reply_sink.h"

struct PluginInstance;

struct GameInfo {
    const char* displayName;    // contains the game's settings word, e.g. "Kingpin"
    const char* creditText;     // shown in the about dialog
    const char* exeName;        // shown in the options dialog
    const char* connectFormat;  // two "%s": host text, port text
};

// What a game's parsing step made of one datagram.
enum ReplyVerdict {
    REPLY_REFUSED,   // no reply of the game: the panel says "Invalid packet"
    REPLY_TAKEN,     // taken, or passed over; more datagrams of the query may come
    REPLY_COMPLETE,  // the whole answer: the query's socket closes
};

typedef int (*SendQueryFunc)(PluginInstance* instance);
typedef int (*HandleReplyFunc)(PluginInstance* instance);
// reply holds the length bytes received and a zero byte after them, so it can be read,
// and cut in place, as a terminated text.
typedef ReplyVerdict (*ParseDatagramFunc)(PluginInstance* instance, char* reply, size_t length, ReplySink& sink);
typedef int (*CompareCellsFunc)(char* a, char* b, int column, int order);
typedef int (*DrawPlayerCellFunc)(PluginInstance* instance, HDC dc, int left, int top, int right, int bottom,
                                  const char* text);
// Writes the text a Player cell shows, decoded by the panel's rule (core/text.h) into
// UTF-8: whole characters within size - 1 bytes, terminated.
typedef void (*ShownPlayerCellFunc)(const char* cell, char* text, size_t size);

enum { PLAYER_COLUMNS = 3 };

// What handleReply answers when no datagram waited: the notification was for an earlier
// socket whose handle value the query's socket now has. It changes nothing.
enum { NO_DATAGRAM = -1 };

// The game's emblem as tools/make_bitmaps.py draws it for 96 DPI, for the panel to draw
// at other scales: the outline of a ring or of a regular polygon round the initials.
enum LogoShape { LOGO_RING, LOGO_HEXAGON, LOGO_DIAMOND, LOGO_SQUARE };
struct LogoDesign {
    const char* initials;
    COLORREF colour;
    LogoShape shape;
    int width;  // of the bitmap at 96 DPI
    int height;
};

struct GameModule {
    SendQueryFunc sendQuery;                   // open the socket and send the query; 1 on its way
    // Take one datagram; 1 when understood, NO_DATAGRAM when none waited (the receive
    // thread then watches the socket again). Every game's is handleServerReply
    // (query/query.h): it reads the datagram, hands it to parseDatagram and reports.
    HandleReplyFunc handleReply;
    ParseDatagramFunc parseDatagram;           // the game's step of handleReply
    CompareCellsFunc compareCells;             // order two players-list cells
    // Nonzero when the module drew the Player cell; NULL for a game whose list draws every
    // Player cell itself, which is then spared the notifications of each row and cell.
    DrawPlayerCellFunc drawPlayerCell;
    ShownPlayerCellFunc shownPlayerCell;       // the Player cell's text as the list shows it
    const char* columnTitles[PLAYER_COLUMNS];  // of the players list, left to right
    GameInfo info;                             // names, credit, executable, join argument
    int portOffset;                            // queries go to the port text's value plus this
    PingRule pingRule;                         // when the ping is measured
    const char* mimeType;                      // the type in the version resource that names the game
    const char* scriptName;                    // the game's name to page scripts: "quake3", ...
    LogoDesign logo;                           // drawn at every DPI but 96, where the bitmap shows
};

#endif
