// The floor of the panel's timings: a minimal Win32 program that does a panel's list work
// and nothing else. Its window is a panel's (size, black face, title, server, ping and
// players texts, the logo), with the same three bitmap buttons and the same two report
// lists (styles, columns, no font or colour of their own, the Player column drawn by hand
// for Quake 3's colours and Kingpin's quotes). It asks the same servers the same
// questions, reads the replies with the plug-in's own pure parsers and fills the lists as
// the panel does: rows inserted hidden one message each, columns fitted, sorted, shown,
// then the window repainted at once. What it leaves out is the plug-in's machinery: the
// browser's calls, the instance record, the receive thread (the socket notifies this
// window itself) and the menu.
//
//   floor_panel replies LARGE_PORTS_FILE [ROUNDS]
//       each game's largest reply, as bench/reply_bench times the panel: a fresh 640 x 400
//       window per round, the time the reply's notifications take to dispatch (the last
//       ends with the repaint), for the first reply and for a later one (after Update)
//   floor_panel requests LARGE_PORTS_FILE
//       one round of the replies, then one with the marks on (bench_timing.h), for the count of
//       Wine's server requests a reply costs
//   floor_panel page PAGE_PORTS_FILE [SECONDS]
//       the viewer's page: one 290 x 120 window per server, placed as the viewer places
//       embeds, from just before the first one makes its controls and sends its query to
//       every players list shown
//
// Ports files are the demo servers' with --delays: "game port queryport delay" a line.
// Prints one "name value" line per figure, with reply_bench's and the viewer's names.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "core/text.h"
#include "core/wide_text.h"
#include "core/win.h"
#include "games/halflife/halflife_reply.h"
#include "games/kingpin/kingpin_reply.h"
#include "games/quake3/quake3_reply.h"
#include "games/unreal/unreal_reply.h"
#include "panel/panel_rows.h"
#include "resources/resource.h"
#include "resources/version.h"
#include "ui/layout.h"
#include "ui/server_title.h"

using bench::nowMs;
using bench::printFigures;
using bench::readPorts;

namespace {

const UINT WM_FLOOR_SOCKET = WM_APP + 1;
const char PANEL_CLASS[] = "FragscopeFloorPanel";
const char PAGE_CLASS[] = "FragscopeFloorPage";
const char FRAME_CLASS[] = "FragscopeFloorFrame";

// The panel's limits, as the plug-in has them (its layout and row bound come from its
// own headers).
enum {
    CELL_SIZE = 128,
    RULE_SORT_TEXT_SIZE = 127,
    PLAYER_NAME_COLUMN = 2,
    REPLY_SIZE = 65507,  // the largest UDP payload
};

const char PANEL_TITLE[] = "Fragscope v" FRAGSCOPE_VERSION_TEXT;

// ---- games

enum Verdict { REFUSED, TAKEN, COMPLETE };

struct FloorPanel;
// The rows a list was given, as bytes: a row's index is its key in the list.
typedef std::vector<std::vector<std::string>> RowStore;
struct Request {
    const char* bytes;
    int length;
};

struct FloorGame {
    const char* word;         // as in the ports file
    const Request* requests;  // sent together
    int requestCount;
    const char* columnTitles[3];
    int logo;
    // One datagram: the reply is a terminated text of length bytes.
    Verdict (*parse)(FloorPanel& panel, char* reply, size_t length, ReplySink& sink);
    int (*compareCells)(char* a, char* b, int column, int order);
    // Paints a Player cell's text; null when the list draws it.
    void (*drawName)(HDC dc, HFONT listFont, int left, int top, int bottom, const char* text);
};

struct Texts {
    char hostName[128] = "";
    char maxPlayers[16] = "";
    char playerCount[8] = "0";
    char ping[12] = "";
    char status[128] = "";
};

struct FloorPanel {
    HWND hwnd = NULL;
    HWND buttons[3] = {};  // update, about, join
    HWND players = NULL;
    HWND rules = NULL;
    const FloorGame* game = NULL;
    std::string server = "127.0.0.1";
    std::string port;
    int queryPort = 0;
    SOCKET sock = INVALID_SOCKET;
    double sentMs = 0;
    bool pinged = false;
    bool attached = false;  // the page's panels wait for their turn to start
    bool controls = false;
    int playersSortColumn = 1, playersSortOrder = -1, rulesSortOrder = 1;
    HLQueryState halfLife = {};
    UTQueryState unreal = {};
    Texts texts;
    RowStore playerCells, ruleCells;
};

Verdict parseQuake3(FloorPanel& panel, char* reply, size_t, ReplySink& sink) {
    // The OSP display is on, as the panel's menu item starts.
    Q3Display display = {1, panel.playersSortColumn, panel.playersSortOrder, 0};
    if (!Q3_parseReply(reply, sink, display)) return REFUSED;
    panel.playersSortColumn = display.sortColumn;
    return COMPLETE;
}

Verdict parseKingpin(FloorPanel&, char* reply, size_t, ReplySink& sink) {
    return KP_parseReply(reply, sink) ? COMPLETE : REFUSED;
}

void sendRequests(FloorPanel& panel, const Request* requests, int count) {
    for (int i = 0; i < count; i++) send(panel.sock, requests[i].bytes, requests[i].length, 0);
}

Verdict parseHalfLife(FloorPanel& panel, char* reply, size_t length, ReplySink& sink) {
    HLTakeResult result = HL_takeDatagram(panel.halfLife, reply, length, sink);
    if (result == HL_CHALLENGED) {
        HLRequest again[3];
        int count = HL_challengeRequests(panel.halfLife, reply, length, again);
        for (int i = 0; i < count; i++) send(panel.sock, again[i].bytes, again[i].length, 0);
    }
    return result == HL_REFUSED ? REFUSED : TAKEN;
}

Verdict parseUnreal(FloorPanel& panel, char* reply, size_t, ReplySink& sink) {
    return UT_takeDatagram(panel.unreal, reply, sink) == UT_REFUSED ? REFUSED : TAKEN;
}

// Quake 3's coloured letters and team dots, painted as the plug-in paints them.
class CellCanvas : public Q3CellCanvas {
public:
    explicit CellCanvas(HDC dc) : dc_(dc) {}
    void setTextColour(uint32_t colour) override { SetTextColor(dc_, (COLORREF)colour); }
    void drawDot(uint32_t colour, int left, int top, int right, int bottom) override {
        HBRUSH brush = CreateSolidBrush((COLORREF)colour);
        HGDIOBJ old = SelectObject(dc_, brush);
        Ellipse(dc_, left, top, right, bottom);
        SelectObject(dc_, old);
        DeleteObject(brush);
    }
    int drawCharacter(int x, int y, uint32_t character) override {
        return drawWideCharacter(dc_, x, y, character, NULL);
    }

private:
    HDC dc_;
};

void drawQuake3Name(HDC dc, HFONT listFont, int left, int top, int bottom, const char* text) {
    HGDIOBJ old = SelectObject(dc, listFont != NULL ? listFont : GetStockObject(ANSI_VAR_FONT));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    CellCanvas canvas(dc);
    Q3_walkPlayerCell(text, left, top, bottom, canvas);
    SelectObject(dc, old);
}

// Kingpin's names come in double quotes, which the panel does not show.
void drawKingpinName(HDC dc, HFONT, int left, int top, int, const char* text) {
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetTextColor(dc, RGB(0, 0, 0));
    int x = left;
    size_t length = strlen(text);
    TextCoding coding = textCoding(text, length);
    for (size_t at = 0; at < length;) {
        uint32_t character;
        at += readCharacter(text + at, length - at, coding, &character);
        if (character != '"') x += drawWideCharacter(dc, x, top, character, NULL);
    }
}

const Request QUAKE3_QUERY[] = {{Q3_STATUS_REQUEST, (int)sizeof Q3_STATUS_REQUEST}};
const Request KINGPIN_QUERY[] = {{KP_STATUS_REQUEST, (int)sizeof KP_STATUS_REQUEST}};
const Request HALFLIFE_QUERY[] = {
    {HL_INFO_REQUEST, (int)sizeof HL_INFO_REQUEST},
    {HL_PLAYERS_REQUEST, (int)sizeof HL_PLAYERS_REQUEST},
    {HL_RULES_REQUEST, (int)sizeof HL_RULES_REQUEST},
    {HL_SOURCE_INFO_REQUEST, (int)sizeof HL_SOURCE_INFO_REQUEST},
    {HL_PLAYERS_CHALLENGE_REQUEST, (int)sizeof HL_PLAYERS_CHALLENGE_REQUEST},
    {HL_RULES_CHALLENGE_REQUEST, (int)sizeof HL_RULES_CHALLENGE_REQUEST},
};
const Request UNREAL_QUERY[] = {
    {UT_RULES_INFO_REQUEST, (int)sizeof UT_RULES_INFO_REQUEST},
    {UT_PLAYERS_REQUEST, (int)sizeof UT_PLAYERS_REQUEST},
};

const FloorGame GAMES[] = {
    {"quake3", QUAKE3_QUERY, 1, {"Ping", "Score", "Player"}, IDB_LOGO_QUAKE3, parseQuake3, Q3_compareCells,
     drawQuake3Name},
    {"kingpin", KINGPIN_QUERY, 1, {"Ping", "Score", "Player"}, IDB_LOGO_KINGPIN, parseKingpin, KP_compareCells,
     drawKingpinName},
    {"halflife", HALFLIFE_QUERY, 6, {"Time    ", "Score", "Player"}, IDB_LOGO_HALFLIFE, parseHalfLife,
     HL_compareCells, NULL},
    {"unreal", UNREAL_QUERY, 2, {"Ping", "Score", "Player"}, IDB_LOGO_UNREAL, parseUnreal, UT_compareCells, NULL},
};

const FloorGame* gameNamed(const std::string& word) {
    for (const FloorGame& g : GAMES)
        if (word == g.word) return &g;
    return NULL;
}

// ---- the lists

// A cell as the list takes it, decoded by the panel's rule, as the plug-in's lists take it.
typedef WideText<1024> ListCell;

// The row goes to the list's store (its bytes, as the panel data keeps them) under its
// index there, which is its key in the list.
void insertRow(HWND list, RowStore& store, const char* const* cells, int count) {
    if (SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) >= LIST_MAX_ROWS) return;
    store.push_back(std::vector<std::string>(cells, cells + count));
    ListCell first(cells[0]);
    LVITEMW item;
    memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.pszText = first.text;
    item.lParam = (LPARAM)(store.size() - 1);
    int row = (int)SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    if (row < 0) return;
    for (int column = 1; column < count; column++) {
        ListCell cell(cells[column]);
        memset(&item, 0, sizeof item);
        item.iSubItem = column;
        item.pszText = cell.text;
        SendMessageW(list, LVM_SETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
    }
}

const char* storedCell(const RowStore& store, LPARAM key, int column) {
    if (key < 0 || (size_t)key >= store.size() || column < 0 || (size_t)column >= store[(size_t)key].size()) return "";
    return store[(size_t)key][(size_t)column].c_str();
}

LPARAM rowKey(HWND list, int row) {
    LVITEMW item;
    memset(&item, 0, sizeof item);
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = -1;
    SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&item);
    return item.lParam;
}

class ListSink : public ReplySink {
public:
    explicit ListSink(FloorPanel& panel) : panel_(panel) {}
    void accepted() override {
        panel_.texts.status[0] = '\0';
        if (!panel_.pinged) formatInt(panel_.texts.ping, sizeof panel_.texts.ping, (int32_t)(nowMs() - panel_.sentMs));
        panel_.pinged = true;
    }
    void setHostName(const char* text, size_t maxChars) override {
        copyText(panel_.texts.hostName, sizeof panel_.texts.hostName, text, maxChars);
    }
    void setMaxPlayers(const char* text, size_t maxChars) override {
        copyText(panel_.texts.maxPlayers, sizeof panel_.texts.maxPlayers, text, maxChars);
    }
    void setPlayerCount(const char* text) override {
        copyText(panel_.texts.playerCount, sizeof panel_.texts.playerCount, text);
    }
    void addRule(const char* name, const char* value) override {
        const char* cells[] = {name, value};
        insertRow(panel_.rules, panel_.ruleCells, cells, 2);
    }
    void addPlayer(const char* first, const char* second, const char* third) override {
        const char* cells[] = {first, second, third};
        insertRow(panel_.players, panel_.playerCells, cells, 3);
    }

private:
    FloorPanel& panel_;
};

int stringWidth(HWND list, const WCHAR* text) { return (int)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, (LPARAM)text); }

HWND createList(FloorPanel& panel, int id, int x, int width, int height, const char* const* titles, int columns) {
    HWND list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_CLIPCHILDREN | LVS_REPORT | LVS_SINGLESEL, x,
                                LIST_TOP, std::max(width, 0), std::max(height, 0), panel.hwnd, (HMENU)(INT_PTR)id,
                                GetModuleHandleA(NULL), NULL);
    if (list == NULL) return NULL;
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    int letter = stringWidth(list, L"A");
    for (int column = 0; column < columns; column++) {
        WideText<128> title(titles[column]);
        LVCOLUMNW info;
        memset(&info, 0, sizeof info);
        info.mask = LVCF_TEXT | LVCF_WIDTH;
        info.pszText = title.text;
        info.cx = stringWidth(list, title.text) + 2 * letter;
        SendMessageW(list, LVM_INSERTCOLUMNW, (WPARAM)column, (LPARAM)&info);
    }
    return list;
}

int columnWidth(HWND list, int column) { return (int)SendMessageA(list, LVM_GETCOLUMNWIDTH, (WPARAM)column, 0); }

// The last column takes the rest of the list's width, less the scroll bar when the rows
// need more than a page.
void fillLastColumn(HWND list, int column, int usedWidth) {
    int items = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    if (items > (int)SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0)) usedWidth += GetSystemMetrics(SM_CXVSCROLL);
    RECT bounds;
    GetWindowRect(list, &bounds);
    int width = (bounds.right - bounds.left) - usedWidth;
    SendMessageA(list, LVM_SETCOLUMNWIDTH, (WPARAM)column, MAKELPARAM(std::max(width, 0), 0));
}

void fitColumns(FloorPanel& panel) {
    fillLastColumn(panel.players, PLAYER_NAME_COLUMN, columnWidth(panel.players, 0) + columnWidth(panel.players, 1));
    SendMessageA(panel.rules, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    fillLastColumn(panel.rules, 1, columnWidth(panel.rules, 0));
}

// A list sorts by row keys; the sort column's cells are read once before it sorts.
struct SortCell {
    LPARAM key;
    char text[CELL_SIZE];
};
struct SortRun {
    std::vector<SortCell> cells;  // ordered by key
    const RowStore* store;
    const FloorGame* game;
    int column, order;
    bool players;
};

bool keyBefore(const SortCell& a, const SortCell& b) { return a.key < b.key; }

void cellOf(const SortRun& run, LPARAM key, char* text) {
    SortCell probe;
    probe.key = key;
    auto at = std::lower_bound(run.cells.begin(), run.cells.end(), probe, keyBefore);
    copyText(text, CELL_SIZE, at != run.cells.end() && at->key == key ? at->text : "");
}

int CALLBACK compareRows(LPARAM key1, LPARAM key2, LPARAM parameter) {
    const SortRun& run = *(const SortRun*)parameter;
    char a[CELL_SIZE], b[CELL_SIZE];
    cellOf(run, key1, a);
    cellOf(run, key2, b);
    if (run.players) return run.game->compareCells(a, b, run.column, run.order);
    return run.order * compareNoCase(a, b);
}

void sortList(HWND list, SortRun& run, int textSize) {
    int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    run.cells.resize((size_t)rows);
    // The cells' bytes, as the plug-in sorts them: from the store, by the rows' keys.
    for (int row = 0; row < rows; row++) {
        SortCell& cell = run.cells[(size_t)row];
        cell.key = rowKey(list, row);
        copyText(cell.text, (size_t)textSize, storedCell(*run.store, cell.key, run.column));
    }
    std::sort(run.cells.begin(), run.cells.end(), keyBefore);
    SendMessageA(list, LVM_SORTITEMS, (WPARAM)&run, (LPARAM)compareRows);
}

void sortLists(FloorPanel& panel) {
    SortRun players = {{}, &panel.playerCells, panel.game, panel.playersSortColumn, panel.playersSortOrder, true};
    sortList(panel.players, players, CELL_SIZE);
    SortRun rules = {{}, &panel.ruleCells, panel.game, 0, panel.rulesSortOrder, false};
    sortList(panel.rules, rules, RULE_SORT_TEXT_SIZE);
}

bool listsShown(const FloorPanel& panel) {
    return panel.players != NULL && (GetWindowLongPtrA(panel.players, GWL_STYLE) & WS_VISIBLE) != 0;
}

void hideLists(FloorPanel& panel) {
    for (HWND list : {panel.players, panel.rules}) {
        ShowWindow(list, SW_HIDE);
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    }
    panel.playerCells.clear();
    panel.ruleCells.clear();
}

// Drawing goes back on while a list is hidden, so that it settles its scroll bar unseen;
// shown, it paints once with the window's repaint.
void showLists(FloorPanel& panel) {
    for (HWND list : {panel.players, panel.rules}) {
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        SetWindowPos(list, NULL, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
    }
}

// Rows that come to shown lists (a datagram after the reply was shown) are drawn once.
void holdShownLists(FloorPanel& panel, bool hold) {
    for (HWND list : {panel.players, panel.rules}) {
        SendMessageA(list, WM_SETREDRAW, !hold, 0);
        if (!hold) InvalidateRect(list, NULL, TRUE);
    }
}

LRESULT drawPlayersList(FloorPanel& panel, const NMLVCUSTOMDRAW* draw) {
    if (panel.game->drawName == NULL) return CDRF_DODEFAULT;
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: break;
    default: return CDRF_DODEFAULT;
    }
    if (draw->iSubItem != PLAYER_NAME_COLUMN) return CDRF_DODEFAULT;
    int row = (int)draw->nmcd.dwItemSpec;
    RECT bounds;
    memset(&bounds, 0, sizeof bounds);
    bounds.left = LVIR_BOUNDS;
    SendMessageA(panel.players, LVM_GETITEMRECT, (WPARAM)row, (LPARAM)&bounds);
    const char* text = storedCell(panel.playerCells, rowKey(panel.players, row), PLAYER_NAME_COLUMN);
    HFONT font = (HFONT)SendMessageA(panel.players, WM_GETFONT, 0, 0);
    panel.game->drawName(draw->nmcd.hdc, font, draw->nmcd.rc.left + bounds.left, bounds.top, bounds.bottom, text);
    return CDRF_SKIPDEFAULT;
}

// ---- the window

HBITMAP buttonBitmaps[3];  // loaded once, shown by every panel's buttons
HBITMAP logos[4];

void createControls(FloorPanel& panel) {
    static const int ids[3] = {IDC_REFRESH, IDC_ABOUT, IDC_JOIN};
    static const int ys[3] = {REFRESH_BUTTON_Y, ABOUT_BUTTON_Y, JOIN_BUTTON_Y};
    for (int i = 0; i < 3; i++) {
        panel.buttons[i] = CreateWindowExA(0, "button", "", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | BS_BITMAP | BS_CENTER,
                                           BUTTON_X, ys[i], BUTTON_WIDTH, BUTTON_HEIGHT, panel.hwnd,
                                           (HMENU)(INT_PTR)ids[i], GetModuleHandleA(NULL), NULL);
        SendMessageA(panel.buttons[i], BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)buttonBitmaps[i]);
    }
    EnableWindow(panel.buttons[2], FALSE);
    RECT client;
    GetClientRect(panel.hwnd, &client);
    int playersWidth = client.right * 4 / 10;
    int height = client.bottom - LIST_TOP - LIST_BOTTOM_MARGIN;
    int rulesX = PLAYERS_LIST_X + playersWidth + LIST_GAP;
    static const char* const ruleTitles[2] = {"Name", "Value"};
    panel.rules = createList(panel, IDC_RULESLIST, rulesX, client.right - rulesX - LIST_GAP, height, ruleTitles, 2);
    panel.players =
        createList(panel, IDC_PLAYERSLIST, PLAYERS_LIST_X, playersWidth, height, panel.game->columnTitles, 3);
    panel.controls = true;
}

void closeSocket(FloorPanel& panel) {
    if (panel.sock != INVALID_SOCKET) closesocket(panel.sock);
    panel.sock = INVALID_SOCKET;
}

void sendQuery(FloorPanel& panel) {
    closeSocket(panel);
    HL_resetQueryState(panel.halfLife);
    UT_resetQueryState(panel.unreal);
    panel.sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons((u_short)panel.queryPort);
    to.sin_addr.s_addr = inet_addr(panel.server.c_str());
    connect(panel.sock, (const sockaddr*)&to, sizeof to);
    WSAAsyncSelect(panel.sock, panel.hwnd, WM_FLOOR_SOCKET, FD_READ);
    panel.pinged = false;
    panel.sentMs = nowMs();
    sendRequests(panel, panel.game->requests, panel.game->requestCount);
}

void repaintAtOnce(HWND hwnd) {
    InvalidateRect(hwnd, NULL, TRUE);
    UpdateWindow(hwnd);
}

// Update: the lists go, the query goes out, the panel says it waits.
void refresh(FloorPanel& panel, bool repaint) {
    copyText(panel.texts.status, sizeof panel.texts.status, "Waiting for response");
    panel.texts.ping[0] = '\0';
    hideLists(panel);
    EnableWindow(panel.buttons[0], FALSE);
    EnableWindow(panel.buttons[2], FALSE);
    sendQuery(panel);
    if (repaint) repaintAtOnce(panel.hwnd);
}

// Whether another datagram of the reply already waits: the lists then stay hidden, and
// the last datagram fits, sorts, shows and repaints once for all.
bool moreWaiting(const FloorPanel& panel) {
    if (panel.sock == INVALID_SOCKET) return false;
    char probe;
    if (recv(panel.sock, &probe, 1, MSG_PEEK) != SOCKET_ERROR) return true;
    return WSAGetLastError() == WSAEMSGSIZE;
}

void onReply(FloorPanel& panel, SOCKET notified) {
    if (notified != panel.sock || panel.sock == INVALID_SOCKET) return;
    // The buffer keeps one byte for the terminator the text parsers read up to.
    static char reply[REPLY_SIZE + 1];
    int received = recv(panel.sock, reply, REPLY_SIZE, 0);
    if (received == SOCKET_ERROR) return;
    reply[received] = '\0';
    EnableWindow(panel.buttons[0], TRUE);
    bool shown = listsShown(panel);
    if (shown) holdShownLists(panel, true);
    ListSink sink(panel);
    Verdict verdict = panel.game->parse(panel, reply, (size_t)received, sink);
    if (verdict == REFUSED) {
        copyText(panel.texts.status, sizeof panel.texts.status, "Invalid packet");
        closeSocket(panel);
        hideLists(panel);
        repaintAtOnce(panel.hwnd);
        return;
    }
    if (verdict == COMPLETE) closeSocket(panel);
    if (moreWaiting(panel)) return;
    EnableWindow(panel.buttons[2], TRUE);
    fitColumns(panel);
    sortLists(panel);
    if (shown) holdShownLists(panel, false);
    showLists(panel);
    repaintAtOnce(panel.hwnd);
}

void drawText(HDC dc, UINT align, int x, int y, const char* text) {
    WideText<256> wide(text);
    SetTextAlign(dc, align);
    TextOutW(dc, x, y, wide.text, wide.length);
}

void paintPanel(FloorPanel& panel) {
    RECT client;
    GetClientRect(panel.hwnd, &client);
    char host[3 * 128 + 1];
    decodeToUtf8(panel.texts.hostName, strlen(panel.texts.hostName), host, sizeof host);
    char title[SERVER_TITLE_SIZE];
    composeServerTitle(title, sizeof title, host, panel.server.c_str(), panel.port.c_str());
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(panel.hwnd, &paint);
    if (dc == NULL) return;
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    FillRect(dc, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HBITMAP logo = logos[panel.game - GAMES];
    if (client.bottom >= LOGO_MIN_HEIGHT && logo != NULL) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, logo);
        BitBlt(dc, LOGO_X, LOGO_Y, LOGO_BLOCK, LOGO_BLOCK, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    drawText(dc, TA_LEFT | TA_TOP, TEXT_MARGIN, TEXT_MARGIN, PANEL_TITLE);
    drawText(dc, TA_CENTER | TA_TOP, client.right / 2, TEXT_MARGIN, title);
    drawText(dc, TA_CENTER | TA_BASELINE, client.right / 2, client.bottom / 2, panel.texts.status);
    if (listsShown(panel)) {
        char ping[64], players[64];
        snprintf(ping, sizeof ping, "%s ms", panel.texts.ping);
        snprintf(players, sizeof players, "%s/%s", panel.texts.playerCount, panel.texts.maxPlayers);
        SetTextColor(dc, leadingInt(panel.texts.ping) >= HIGH_PING_MS ? RGB(255, 0, 0) : RGB(255, 255, 255));
        drawText(dc, TA_RIGHT | TA_TOP, client.right - TEXT_MARGIN, TEXT_MARGIN, ping);
        bool full = strcmp(panel.texts.playerCount, panel.texts.maxPlayers) == 0;
        SetTextColor(dc, full ? RGB(255, 0, 0) : RGB(255, 255, 255));
        WideText<64> pingText(ping);
        int pingWidth = wideTextWidth(dc, pingText.text, pingText.length);
        drawText(dc, TA_RIGHT | TA_TOP, client.right - pingWidth - PLAYERS_LABEL_GAP, TEXT_MARGIN, players);
    }
    SelectObject(dc, oldFont);
    EndPaint(panel.hwnd, &paint);
}

// The first paint of an attached panel makes its controls and sends its query.
void onPaint(FloorPanel& panel) {
    if (panel.attached && !panel.controls) {
        createControls(panel);
        refresh(panel, false);
    }
    paintPanel(panel);
}

LRESULT CALLBACK panelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    FloorPanel* panel = (FloorPanel*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    if (panel == NULL) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: onPaint(*panel); return 0;
    case WM_FLOOR_SOCKET: onReply(*panel, (SOCKET)wParam); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_REFRESH && HIWORD(wParam) == BN_CLICKED) refresh(*panel, true);
        return 0;
    case WM_NOTIFY: {
        const NMHDR* header = (const NMHDR*)lParam;
        if (header->code == (UINT)NM_CUSTOMDRAW && header->hwndFrom == panel->players)
            return drawPlayersList(*panel, (const NMLVCUSTOMDRAW*)lParam);
        return 0;
    }
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

bool startProgram() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0) return false;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.lpfnWndProc = panelProc;
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = PANEL_CLASS;
    RegisterClassA(&windowClass);
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = PAGE_CLASS;
    RegisterClassA(&windowClass);
    windowClass.lpszClassName = FRAME_CLASS;
    RegisterClassA(&windowClass);
    static const int buttons[3] = {IDB_UPDATE, IDB_ABOUT, IDB_JOIN};
    for (int i = 0; i < 3; i++) buttonBitmaps[i] = LoadBitmapA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(buttons[i]));
    for (size_t g = 0; g < 4; g++) logos[g] = LoadBitmapA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(GAMES[g].logo));
    return true;
}

// A panel window of the game for the server, not yet started.
std::unique_ptr<FloorPanel> makePanel(const FloorGame* game, int port, HWND parent, int x, int y, int width,
                                      int height, DWORD extraStyle, int id) {
    std::unique_ptr<FloorPanel> panel(new FloorPanel());
    panel->game = game;
    panel->port = std::to_string(port);
    panel->queryPort = port + (std::string(game->word) == "unreal" ? 1 : 0);
    panel->hwnd = CreateWindowExA(0, PANEL_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | extraStyle, x, y,
                                  width, height, parent, (HMENU)(INT_PTR)id, GetModuleHandleA(NULL), NULL);
    SetWindowLongPtrA(panel->hwnd, GWLP_USERDATA, (LONG_PTR)panel.get());
    return panel;
}

// The panel starts as the plug-in does when it gets its window: a repaint at once, whose
// first paint makes the controls and sends the query.
void start(FloorPanel& panel) {
    panel.attached = true;
    repaintAtOnce(panel.hwnd);
}

void finish(FloorPanel& panel) {
    closeSocket(panel);
    HL_freeSplitReply(panel.halfLife.split);
}

// ---- the figures

// Pumps as reply_bench pumps for the panel, adding up the time the socket's notifications
// take to dispatch, until quietMs pass without one after the lists show.
double timeReply(FloorPanel& panel, int quietMs) {
    return bench::timeReplies(WM_FLOOR_SOCKET, quietMs, [&] { return listsShown(panel); });
}

int benchReplies(const std::vector<bench::Server>& servers, int rounds) {
    // The panel's host: a page over the screen, each embed a frame holding its window.
    HWND page = CreateWindowExA(0, PAGE_CLASS, "Fragscope floor", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
    for (const FloorGame& game : GAMES) {
        const bench::Server* server = NULL;
        for (const bench::Server& s : servers)
            if (s.game == game.word && (server == NULL || s.delayMs < server->delayMs)) server = &s;
        if (server == NULL) continue;
        std::vector<double> first, later;
        int rows = 0;
        for (int round = 0; round < rounds; round++) {
            HWND frame = CreateWindowExA(0, FRAME_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 640, 400,
                                         page, NULL, GetModuleHandleA(NULL), NULL);
            std::unique_ptr<FloorPanel> panel = makePanel(&game, server->port, frame, 0, 0, 640, 400, 0, 0);
            bench::markSend(game.word, "first");
            start(*panel);
            double ms = timeReply(*panel, 150);
            bench::markEnd();
            if (ms >= 0) {
                first.push_back(ms);
                rows = (int)SendMessageA(panel->players, LVM_GETITEMCOUNT, 0, 0);
                bench::markSend(game.word, "later");
                SendMessageA(panel->hwnd, WM_COMMAND, MAKEWPARAM(IDC_REFRESH, BN_CLICKED), 0);
                ms = timeReply(*panel, 150);
                bench::markEnd();
                if (ms >= 0) later.push_back(ms);
            }
            finish(*panel);
            DestroyWindow(frame);
        }
        printFigures("reply_to_repaint", game.word, first);
        printFigures("later_reply_to_repaint", game.word, later);
        printf("reply_players.%s %d\n", game.word, rows);
        printf("reply_rounds.%s %d\n", game.word, (int)first.size());
    }
    return 0;
}

// Dispatches a waiting message, which it leaves in *message, and answers true; with none
// waiting, waits at most 5 ms for one and answers false.
bool dispatchOne(MSG* message) {
    if (!PeekMessageA(message, NULL, 0, 0, PM_REMOVE)) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
        return false;
    }
    TranslateMessage(message);
    DispatchMessageA(message);
    return true;
}

// Dispatches until the first `count` panels show their lists, at most 5 seconds; answers
// whether they do.
bool pumpUntilShown(const std::vector<std::unique_ptr<FloorPanel>>& panels, size_t count) {
    auto shown = [&] {
        for (size_t i = 0; i < count; i++)
            if (!listsShown(*panels[i])) return false;
        return true;
    };
    for (double deadline = nowMs() + 5000; !shown() && nowMs() < deadline;) {
        MSG message;
        dispatchOne(&message);
    }
    return shown();
}

struct WaitingThread {
    HANDLE ready, stop;
};

DWORD WINAPI waitForStop(LPVOID parameter) {
    WaitingThread* events = (WaitingThread*)parameter;
    SetEvent(events->ready);
    WaitForSingleObject(events->stop, INFINITE);
    return 0;
}

// What one thread that only waits adds to the process's memory, started as the plug-in
// starts its receive thread (64 KB of stack reserved): a thread's own cost on this system.
double waitingThreadBytes() {
    WaitingThread events = {CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, NULL)};
    double before = bench::privateBytes();
    HANDLE thread = CreateThread(NULL, 64 * 1024, waitForStop, &events, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    double bytes = -1;
    if (thread != NULL) {
        WaitForSingleObject(events.ready, INFINITE);
        bytes = bench::privateBytes() - before;
        SetEvent(events.stop);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    CloseHandle(events.ready);
    CloseHandle(events.stop);
    return bytes;
}

// Sixteen Kingpin panels with their replies shown, less the same windows before they
// started, as reply_bench counts the plug-in's: the growth of the process's memory a panel,
// the first panel shown alone first.
int benchFootprint(const std::vector<bench::Server>& servers) {
    const FloorGame* game = gameNamed(bench::FOOTPRINT_GAME);
    HWND page = CreateWindowExA(0, PAGE_CLASS, "Fragscope floor footprint", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
    std::vector<std::unique_ptr<FloorPanel>> panels;
    for (const bench::Server& s : servers)
        if (s.game == bench::FOOTPRINT_GAME && panels.size() < bench::FOOTPRINT_PANELS)
            panels.push_back(makePanel(game, s.port, page, 0, 0, bench::FOOTPRINT_WIDTH, bench::FOOTPRINT_HEIGHT, 0,
                                       1000 + (int)panels.size()));
    if (panels.empty()) return 1;
    double bytes = bench::privateBytes();
    start(*panels[0]);
    pumpUntilShown(panels, 1);
    double firstBytes = bench::privateBytes();
    for (size_t i = 1; i < panels.size(); i++) start(*panels[i]);
    int status = pumpUntilShown(panels, panels.size()) ? 0 : 1;
    printf("panels %d\n", (int)panels.size());
    bench::printFootprint(bytes, firstBytes, bench::privateBytes(), (int)panels.size(), status == 0);
    printf("memory_bytes_waiting_thread %.0f\n", waitingThreadBytes());
    for (auto& panel : panels) finish(*panel);
    DestroyWindow(page);
    return status;
}

// As the viewer places embeds: left to right within its width, a new row when full.
enum { PAGE_MARGIN = 8, PAGE_WIDTH = 1200, EMBED_WIDTH = 290, EMBED_HEIGHT = 120 };

int benchPage(const std::vector<bench::Server>& servers, int seconds) {
    std::vector<POINT> places;
    int x = PAGE_MARGIN, y = PAGE_MARGIN, right = 0;
    for (size_t i = 0; i < servers.size(); i++) {
        if (x > PAGE_MARGIN && x + EMBED_WIDTH + PAGE_MARGIN > PAGE_WIDTH) {
            x = PAGE_MARGIN;
            y += EMBED_HEIGHT + PAGE_MARGIN;
        }
        places.push_back(POINT{x, y});
        x += EMBED_WIDTH + PAGE_MARGIN;
        right = std::max(right, x);
    }
    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame = {0, 0, right, y + EMBED_HEIGHT + PAGE_MARGIN};
    AdjustWindowRect(&frame, style, FALSE);
    HWND page = CreateWindowExA(0, PAGE_CLASS, "Fragscope floor page", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
    std::vector<std::unique_ptr<FloorPanel>> panels;
    for (size_t i = 0; i < servers.size(); i++) {
        const FloorGame* game = gameNamed(servers[i].game);
        if (game == NULL) continue;
        panels.push_back(makePanel(game, servers[i].port, page, places[i].x, places[i].y, EMBED_WIDTH, EMBED_HEIGHT,
                                   WS_CLIPSIBLINGS, 1000 + (int)i));
    }
    ShowWindow(page, SW_SHOWNORMAL);
    UpdateWindow(page);
    double opened = nowMs();
    for (auto& panel : panels) start(*panel);
    // The viewer's look-up of each players list, and its look at each one not yet shown
    // after every message.
    std::vector<HWND> lists;
    for (auto& panel : panels) lists.push_back(GetDlgItem(panel->hwnd, IDC_PLAYERSLIST));
    std::vector<double> shownMs(panels.size(), -1);
    size_t unshown = panels.size();
    double deadline = opened + seconds * 1000.0;
    while (unshown > 0 && nowMs() < deadline) {
        MSG message;
        if (!dispatchOne(&message)) continue;
        double now = -1;
        for (size_t i = 0; i < panels.size(); i++) {
            if (shownMs[i] >= 0) continue;
            if (lists[i] == NULL && message.hwnd == panels[i]->hwnd)
                lists[i] = GetDlgItem(panels[i]->hwnd, IDC_PLAYERSLIST);
            if (lists[i] == NULL || !IsWindowVisible(lists[i])) continue;
            if (now < 0) now = nowMs();
            shownMs[i] = now - opened;
            unshown--;
        }
    }
    double last = 0;
    for (double ms : shownMs) last = std::max(last, ms);
    printf("page_panels %d\n", (int)panels.size());
    printf("page_shown %d\n", (int)(panels.size() - unshown));
    printf("page_ms %.2f\n", unshown == 0 ? last : -1.0);
    for (auto& panel : panels) finish(*panel);
    DestroyWindow(page);
    return unshown == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool requests = argc >= 3 && strcmp(argv[1], "requests") == 0;
    if (argc < 3 || (strcmp(argv[1], "replies") != 0 && strcmp(argv[1], "page") != 0 && !requests)) {
        fprintf(stderr, "usage: floor_panel replies LARGE_PORTS_FILE [ROUNDS [PAGE_PORTS_FILE]]\n"
                        "       floor_panel requests LARGE_PORTS_FILE\n"
                        "       floor_panel page PAGE_PORTS_FILE [SECONDS]\n");
        return 2;
    }
    std::vector<bench::Server> servers = readPorts(argv[2]);
    if (servers.empty()) {
        fprintf(stderr, "floor_panel: no servers in %s\n", argv[2]);
        return 1;
    }
    if (!startProgram()) {
        fprintf(stderr, "floor_panel: Winsock did not start\n");
        return 1;
    }
    if (requests) {
        benchReplies(servers, 1);  // warmed up as reply_bench is
        bench::marksOn() = true;
        return benchReplies(servers, 1);
    }
    bool replies = strcmp(argv[1], "replies") == 0;
    int count = argc > 3 ? atoi(argv[3]) : (replies ? 7 : 30);
    int status = replies ? benchReplies(servers, std::max(count, 1)) : benchPage(servers, std::max(count, 1));
    // After the replies, as reply_bench counts the plug-in's panels.
    if (replies && argc > 4 && status == 0) status = benchFootprint(readPorts(argv[4]));
    fflush(stdout);
    return status;
}
