// The Kingpin module: the Winsock shell around the pure reply parser, and the Player cell.
#include "games/kingpin/kingpin_reply.h"

#include <string.h>

#include "core/game_kind.h"
#include "core/gdi_scope.h"
#include "core/wide_text.h"
#include "modules/modules.h"
#include "modules/player_cell.h"
#include "query/query.h"

static const QueryDatagram KP_QUERY[] = {{KP_STATUS_REQUEST, (int)sizeof KP_STATUS_REQUEST}};

static int KP_sendQuery(PluginInstance* instance) {
    return sendQueryDatagrams(instance, KP_QUERY, 1);
}

// One status reply is the whole answer.
static ReplyVerdict KP_parseDatagram(PluginInstance*, char* reply, size_t, ReplySink& sink) {
    return KP_parseReply(reply, sink) ? REPLY_COMPLETE : REPLY_REFUSED;
}

// Draws the name without its double quotes, one character at a time (read by the panel's
// rule, decided for the whole cell), in the players list's font, centred in the row as the
// list's own texts and cut at the cell's edge (each character clipped to the cell, which
// spares the list's repaint a saved and restored clipping region for every row).
static int KP_drawPlayerCell(PluginInstance* instance, HDC dc, int left, int top, int right, int bottom,
                             const char* text) {
    if (dc == NULL || text == NULL) return 0;
    HFONT font = playerCellFont(instance);
    if (font == NULL) return 0;
    ScopedSelect selectFont(dc, font);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetTextColor(dc, RGB(0, 0, 0));
    size_t length = strlen(text);
    TextCoding coding = textCoding(text, length);
    RECT cell = {left, top, right, bottom};
    int x = left;
    int y = centredTextTop(dc, top, bottom);
    for (size_t at = 0; at < length && x < right;) {
        uint32_t character;
        at += readCharacter(text + at, length - at, coding, &character);
        if (character != '"') x += drawWideCharacter(dc, x, y, character, &cell);
    }
    return 1;
}

const GameModule kingpinModule = {
    KP_sendQuery,                   // sendQuery
    handleServerReply,              // handleReply: the query mechanics around parseDatagram
    KP_parseDatagram,               // parseDatagram
    KP_compareCells,                // compareCells
    KP_drawPlayerCell,              // drawPlayerCell
    KP_shownPlayerText,             // shownPlayerCell: the name without its quotes
    {"Ping", "Score", "Player"},    // columnTitles
    {
        "Kingpin",  // displayName
        "Kingpin server query by the Fragscope project.\r\n"
        "Questions and reports: the Fragscope project's issue tracker.",  // creditText
        "kingpin.exe",     // exeName
        "+connect %s:%s",  // connectFormat
    },
    0,                       // portOffset
    PING_BEFORE_EVERY_READ,  // pingRule
    MIME_PLUGIN,             // mimeType: the plug-in's own type names Kingpin
    "kingpin",               // scriptName
    {"KP", RGB(210, 170, 40), LOGO_DIAMOND, 44, 43},  // logo
};
