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

enum { BUTTON_COUNT = 3 };  // refresh, about, join

struct ModalLoop;  // a dialog, message box or menu the window side runs for the instance

struct PluginInstance {
    NPWindow* window;  // descriptor last passed to NPP_SetWindow, owned by the browser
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
    const char* port;   // into server after the ':', or the kind's default port text
    char* replyBuffer;  // the datagram being handled, only during handleReply
    QueryProgress progress;  // replies of the current query taken so far (Half Life, Unreal Tournament)
    const GameModule* game;  // the constant table of the embed's game
    int32_t uiCreated;
    QueryState query;  // the receive thread and the name lookup of the query under way
    HBITMAP buttonBitmaps[BUTTON_COUNT];  // the buttons' images, owned by the instance
    ModalLoop* modalLoops;                // innermost modal loop running for the instance
    int32_t busy;      // calls of the plug-in into the record still running, nested
    int32_t released;  // the browser has destroyed the instance: freed when no call runs
};

// Every call that reaches the record from outside (a window message, the browser's
// NPP_SetWindow or NPP_Destroy) runs between these two. The browser may destroy the
// instance from inside such a call, from a message the plug-in passes on to it: the
// record is then taken down at once but freed only when the outermost call leaves.
void enterInstance(PluginInstance* record);
void leaveInstance(PluginInstance* record);

// Whether the record still holds that window: false once the browser destroyed the
// instance or took the window away, as it may from any call that reaches it.
inline int stillHolds(const PluginInstance* record, HWND hwnd) { return !record->released && record->hwnd == hwnd; }

// The instance that a plug-in window carries, or null.
PluginInstance* instanceFromWindow(HWND hwnd);

// The procedure a window had before the plug-in's was put in place, kept with the
// window for as long as the plug-in's procedure is in its chain; null when it is not.
WNDPROC previousProcedureOf(HWND hwnd);

// Takes our procedure out of a window that no instance holds, once nothing has
// subclassed it after us (ours is the window's procedure again); forgets the kept
// procedure of a window that is being destroyed.
void releaseIdleWindow(HWND hwnd, int windowGoing);

// The browser destroyed the plug-in window while the instance held it: forget the
// window and the controls that died with it.
void forgetDestroyedWindow(PluginInstance* record);

#endif
