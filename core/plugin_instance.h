// The per-embed record. Carried in the browser's NPP->pdata and in the window property
// "instance->pdata" of the plug-in window.
#ifndef FRAGSCOPE_PLUGIN_INSTANCE_H
#define FRAGSCOPE_PLUGIN_INSTANCE_H

#include "core/npapi.h"
#include "core/win.h"
#include "games/game_module.h"
#include "games/query_state.h"
#include "games/query_progress.h"

#define INSTANCE_PROPERTY "instance->pdata"

// The largest UDP payload: every datagram is read whole.
enum { REPLY_BUFFER_SIZE = 65507 };

struct PluginInstance {
    NPWindow* window;  // descriptor last passed to NPP_SetWindow, owned by the browser
    uint16_t mode;     // NP_EMBED or NP_FULL
    HWND hwnd;         // the plug-in window while subclassed, else null
    WNDPROC prevWndProc;
    HWND rulesList;    // IDC_RULESLIST
    HWND playersList;  // IDC_PLAYERSLIST
    HWND refreshButton;
    HWND aboutButton;
    HWND joinButton;
    HMENU menu;       // menu resource 1
    HMENU popupMenu;  // its submenu 0
    HBITMAP logoBitmap;  // shared by every instance of the kind, not owned
    SOCKET sock;         // INVALID_SOCKET whenever no query socket is open
    int64_t pingTime;    // send time stamp, then the reply time in milliseconds
    int8_t rulesSortColumn;
    int8_t playersSortColumn;
    int8_t rulesSortOrder;
    int8_t playersSortOrder;
    char server[128];
    char statusText[128];
    char pingText[12];
    char hostName[128];
    char maxPlayersText[16];
    char playerCountText[8];
    char* lineCursor;
    char* ruleCursor;
    const char* port;   // into server after the ':', or the kind's default port text
    char* replyBuffer;  // the datagram being handled, only during handleReply
    QueryProgress progress;  // replies of the current query taken so far (Half Life, Unreal Tournament)
    SendQueryFunc sendQuery;
    HandleReplyFunc handleReply;
    CompareCellsFunc compareCells;
    GetColumnTitlesFunc getColumnTitles;
    GetGameInfoFunc getGameInfo;
    DrawPlayerCellFunc drawPlayerCell;
    int32_t uiCreated;
    QueryState query;  // the receive thread and the name lookup of the query under way
};

// The instance that a plug-in window carries, or null.
PluginInstance* instanceFromWindow(HWND hwnd);

extern HINSTANCE moduleInstance;

#endif
