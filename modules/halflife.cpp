// The Half Life module: the Winsock shell around the pure reply parser. The requests of
// both protocols go out at once; each reply datagram comes back through its own
// handleReply, a challenge is answered with the requests that carry it, and the socket
// stays open for the other replies until the next query closes it.
#include "games/halflife/halflife_reply.h"

#include <string.h>

#include "core/game_kind.h"
#include "core/text.h"
#include "modules/modules.h"
#include "query/query.h"

static const QueryDatagram HL_QUERY[] = {
    {HL_INFO_REQUEST, (int)sizeof HL_INFO_REQUEST},
    {HL_PLAYERS_REQUEST, (int)sizeof HL_PLAYERS_REQUEST},
    {HL_RULES_REQUEST, (int)sizeof HL_RULES_REQUEST},
    {HL_SOURCE_INFO_REQUEST, (int)sizeof HL_SOURCE_INFO_REQUEST},
    {HL_PLAYERS_CHALLENGE_REQUEST, (int)sizeof HL_PLAYERS_CHALLENGE_REQUEST},
    {HL_RULES_CHALLENGE_REQUEST, (int)sizeof HL_RULES_CHALLENGE_REQUEST},
};

void plainPlayerCell(const char* cell, char* text, size_t size) {
    const char* name = cell != NULL ? cell : "";
    decodeToUtf8(name, strlen(name), text, size);
}

static int HL_sendQuery(PluginInstance* instance) {
    HL_resetQueryState(instance->progress.halfLife);
    return sendQueryDatagrams(instance, HL_QUERY, (int)(sizeof HL_QUERY / sizeof HL_QUERY[0]));
}

// Asks again for what is not shown yet, with the server's challenge. A request that does
// not go out leaves the panel as it is: the other replies may still come.
static void answerChallenge(PluginInstance* instance, const char* reply, size_t length) {
    HLRequest requests[3];
    int count = HL_challengeRequests(instance->progress.halfLife, reply, length, requests);
    for (int i = 0; i < count; i++) sendOneMoreDatagram(instance, requests[i].bytes, requests[i].length);
}

static ReplyVerdict HL_parseDatagram(PluginInstance* instance, char* reply, size_t length, ReplySink& sink) {
    HLTakeResult result = HL_takeDatagram(instance->progress.halfLife, reply, length, sink);
    if (result == HL_CHALLENGED) answerChallenge(instance, reply, length);
    return result == HL_REFUSED ? REPLY_REFUSED : REPLY_TAKEN;
}

const GameModule halfLifeModule = {
    HL_sendQuery,                   // sendQuery
    handleServerReply,              // handleReply: the query mechanics around parseDatagram
    HL_parseDatagram,               // parseDatagram
    HL_compareCells,                // compareCells
    NULL,                           // drawPlayerCell: the list draws every Player cell
    plainPlayerCell,                // shownPlayerCell: the cell as it is
    // The blanks widen the Time column, which is sized from its title.
    {"Time    ", "Score", "Player"},  // columnTitles
    {
        "Half Life",  // displayName
        "Half Life server query by the Fragscope project.\r\n"
        "Questions and reports: the Fragscope project's issue tracker.",  // creditText
        "hl.exe",          // exeName
        "+connect %s:%s",  // connectFormat
    },
    0,                       // portOffset
    PING_AT_FIRST_DATAGRAM,  // pingRule
    MIME_HALFLIFE,           // mimeType
    "halflife",              // scriptName
    {"HL", RGB(60, 170, 60), LOGO_HEXAGON, 44, 43},  // logo
};
