// The Quake 3 module: the Winsock shell around the pure reply parser, the OSP display and
// the players list's sort column, and the painting of coloured names.
#include "core/game_kind.h"
#include "core/gdi_scope.h"
#include "core/scale.h"
#include "core/wide_text.h"
#include "games/quake3/quake3_reply.h"
#include "modules/modules.h"
#include "modules/player_cell.h"
#include "query/query.h"

static const QueryDatagram Q3_QUERY[] = {{Q3_STATUS_REQUEST, (int)sizeof Q3_STATUS_REQUEST}};

static int Q3_sendQuery(PluginInstance* instance) {
    return sendQueryDatagrams(instance, Q3_QUERY, 1);
}

// One status reply is the whole answer. A reply from an OSP server says so (the window
// then offers the OSP item), and the OSP display may choose the players list's sort column.
static ReplyVerdict Q3_parseDatagram(PluginInstance* instance, char* reply, size_t, ReplySink& sink) {
    Q3Display display;
    display.ospChecked = instance->ospDisplay;
    display.sortColumn = instance->playersSortColumn;
    display.sortOrder = instance->playersSortOrder;
    display.ospServer = 0;
    if (!Q3_parseReply(reply, sink, display)) return REPLY_REFUSED;
    instance->ospServer = (int8_t)(display.ospServer != 0);
    instance->playersSortColumn = (int8_t)display.sortColumn;
    return REPLY_COMPLETE;
}

// The walk over a Player cell, painted with GDI into the list's device context.
class GdiCellCanvas : public Q3CellCanvas {
public:
    explicit GdiCellCanvas(HDC dc) : dc_(dc) {}
    void setTextColour(uint32_t colour) { SetTextColor(dc_, (COLORREF)colour); }
    void drawDot(uint32_t colour, int left, int top, int right, int bottom) {
        AutoDeleteBrush brush((COLORREF)colour);
        if (brush.get() == NULL) return;
        // The brush is deselected before it is deleted: the guard is declared after it.
        ScopedSelect select(dc_, brush.get());
        Ellipse(dc_, left, top, right, bottom);
    }
    // The cell's clipping keeps every character inside it.
    int drawCharacter(int x, int y, uint32_t character) { return drawWideCharacter(dc_, x, y, character, NULL); }

private:
    HDC dc_;
};

// Paints a Player cell itself, in the players list's font, inside the cell: colour codes
// as text colours, the OSP group marker as a coloured dot, double quotes hidden. Answers
// 1, or 0 when no font can be had and the list should paint the cell.
static int Q3_drawPlayerCell(PluginInstance* instance, HDC dc, int left, int top, int right, int bottom,
                             const char* text) {
    if (dc == NULL || text == NULL) return 0;
    HFONT font = playerCellFont(instance);
    if (font == NULL) return 0;
    ScopedSelect selectFont(dc, font);
    ScopedClip clip(dc, left, top, right, bottom);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    GdiCellCanvas canvas(dc);
    int dpi = instance != NULL ? instance->dpi : BASE_DPI;
    Q3_walkPlayerCell(text, left, top, bottom, canvas, scaleToDpi(Q3_DOT_GAP, dpi));
    return 1;
}

const GameModule quake3Module = {
    Q3_sendQuery,                   // sendQuery
    handleServerReply,              // handleReply: the query mechanics around parseDatagram
    Q3_parseDatagram,               // parseDatagram
    Q3_compareCells,                // compareCells
    Q3_drawPlayerCell,              // drawPlayerCell
    Q3_shownPlayerText,             // shownPlayerCell: colour codes, group marker and quotes left out
    {"Ping", "Score", "Player"},    // columnTitles
    {
        "Quake 3 Arena",  // displayName
        "Quake 3 Arena server query by the Fragscope project.\r\n"
        "Questions and reports: the Fragscope project's issue tracker.",  // creditText
        "quake3.exe",      // exeName
        "+connect %s:%s",  // connectFormat
    },
    0,                       // portOffset
    PING_BEFORE_EVERY_READ,  // pingRule
    MIME_QUAKE3,             // mimeType
    "quake3",                // scriptName
    {"Q3", RGB(200, 60, 20), LOGO_RING, 44, 47},  // logo
};
