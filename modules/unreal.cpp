// The Unreal Tournament module: the Winsock shell around the pure reply parser. Both
// requests go to the port above the game port; each reply datagram comes back through its
// own handleReply, and the socket stays open for the others until the next query closes it.
#include "games/unreal/unreal_reply.h"
#include "core/game_kind.h"
#include "modules/modules.h"
#include "query/query.h"

static const QueryDatagram UT_QUERY[] = {
    {UT_RULES_INFO_REQUEST, (int)sizeof UT_RULES_INFO_REQUEST},
    {UT_PLAYERS_REQUEST, (int)sizeof UT_PLAYERS_REQUEST},
};

static int UT_sendQuery(PluginInstance* instance) {
    UT_resetQueryState(instance->progress.unreal);
    return sendQueryDatagrams(instance, UT_QUERY, 2);
}

// The reply is a terminated text: a zero byte follows the bytes received.
static ReplyVerdict UT_parseDatagram(PluginInstance* instance, char* reply, size_t, ReplySink& sink) {
    return UT_takeDatagram(instance->progress.unreal, reply, sink) == UT_REFUSED ? REPLY_REFUSED : REPLY_TAKEN;
}

const GameModule unrealModule = {
    UT_sendQuery,                   // sendQuery
    handleServerReply,              // handleReply: the query mechanics around parseDatagram
    UT_parseDatagram,               // parseDatagram
    UT_compareCells,                // compareCells
    NULL,                           // drawPlayerCell: the list draws every Player cell
    plainPlayerCell,                // shownPlayerCell: the cell as it is
    {"Ping", "Score", "Player"},    // columnTitles
    {
        "Unreal Tournament",  // displayName
        "Unreal Tournament server query by the Fragscope project.\r\n"
        "Questions and reports: the Fragscope project's issue tracker.",  // creditText
        "ut.exe",  // exeName
        "%s:%s",   // connectFormat: the bare host and game port, not the query port
    },
    1,                       // portOffset: the server answers queries on the port above its game port
    PING_AT_FIRST_DATAGRAM,  // pingRule
    MIME_UNREAL,             // mimeType
    "unreal",                // scriptName
    {"UT", RGB(60, 110, 220), LOGO_SQUARE, 45, 44},  // logo
};
