// The per-embed record. Carried in the browser's NPP->pdata and in the window property
// "instance->pdata" of the plug-in window.
#ifndef FRAGSCOPE_PLUGIN_INSTANCE_H
#define FRAGSCOPE_PLUGIN_INSTANCE_H

#include "core/npapi.h"
#include "core/win.h"
#include "games/query_progress.h"
#include "panel/game_module.h"
#include "panel/panel_rows.h"
#include "panel/query_state.h"

#define INSTANCE_PROPERTY "instance->pdata"

// The largest UDP payload: every datagram is read whole.
enum { REPLY_BUFFER_SIZE = 65507 };

enum { BUTTON_COUNT = 3 };  // refresh, about, join
enum { CONTROL_COUNT = BUTTON_COUNT + 2 };  // and the two lists
// Room for the controls of three windows left during one call; more are destroyed at once.
enum { LEFT_CONTROLS_SIZE = 3 * CONTROL_COUNT, LEFT_IMAGES_SIZE = 3 * BUTTON_COUNT };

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
    HBITMAP logoBitmap;  // the kind's logo at 96 DPI, held from the shared images
    SOCKET sock;         // INVALID_SOCKET whenever no query socket is open
    int64_t pingTime;    // send time stamp, then the reply time in milliseconds
    int8_t rulesSortColumn;
    int8_t playersSortColumn;
    int8_t rulesSortOrder;
    int8_t playersSortOrder;
    char server[128];
    // The panel's data: what a reply says, as plain texts and rows. The query writes it;
    // the panel window shows it.
    char statusText[128];
    char pingText[12];
    char hostName[128];
    char maxPlayersText[16];
    char playerCountText[8];
    PanelRows rules;    // name, value
    PanelRows players;  // the game's three columns
    int8_t ospDisplay;  // the OSP display is asked for (Quake 3): the window side sets it
    int8_t ospServer;   // the last reply came from an OSP server (Quake 3)
    const char* port;   // into server after the ':', or the kind's default port text
    char* replyBuffer;  // the datagram being handled, only during handleReply
    QueryProgress progress;  // replies of the current query taken so far (Half Life, Unreal Tournament)
    const GameModule* game;  // the constant table of the embed's game
    int32_t uiCreated;
    QueryState query;  // the receive thread and the name lookup of the query under way
    HBITMAP buttonBitmaps[BUTTON_COUNT];  // the buttons' images, held from the shared images
    int32_t dpi;         // of the window the panel was last laid out for; 0 before that
    HFONT panelFont;     // the panel's texts at that DPI, owned by the instance
    HBITMAP scaledLogo;  // the logo drawn for that DPI, held; null at 96 DPI, where logoBitmap shows
    ModalLoop* modalLoops;                // innermost modal loop running for the instance
    int32_t busy;      // calls of the plug-in into the record still running, nested
    // Controls of a window the instance left while a call was still under way, with the
    // buttons' images: one of them may be inside its own message processing right then,
    // so they are destroyed when the outermost call leaves.
    HWND leftControls[LEFT_CONTROLS_SIZE];
    HBITMAP leftImages[LEFT_IMAGES_SIZE];
    int32_t released;  // the browser has destroyed the instance: freed when no call runs
    uint32_t refreshTick;   // GetTickCount at the last refresh, once refreshed
    int8_t refreshed;
    NPObject* scriptObject;  // what the page's scripts see of the panel, once asked for; one reference
    WCHAR* keptWindowText;   // the window's own text while the panel names the window, owned
    int8_t focusStop;        // the control that had the keyboard focus last, in tab order
};

// A page's script refreshes a panel at most this often.
enum { PAGE_REFRESH_INTERVAL_MS = 1000 };

// Whether the record still holds that window: false once the browser destroyed the
// instance or took the window away, as it may from any call that reaches it.
inline int stillHolds(const PluginInstance* record, HWND hwnd) { return !record->released && record->hwnd == hwnd; }

#endif
