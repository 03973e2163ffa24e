// The status panel: title, server title, state of the query, logo, ping and players.
#include <string.h>

#include "core/text.h"
#include "resources/version.h"
#include "core/gdi_scope.h"
#include "core/wide_text.h"
#include "ui/server_title.h"
#include "ui/layout.h"
#include "ui/panel_layout.h"
#include "ui/ui.h"
#include "ui/window_parts.h"

static const char PANEL_TITLE[] = "Fragscope v" FRAGSCOPE_VERSION_TEXT;
static const COLORREF PANEL_BLACK = RGB(0, 0, 0);
static const COLORREF PANEL_WHITE = RGB(255, 255, 255);
static const COLORREF PANEL_RED = RGB(255, 0, 0);

enum {
    PING_LABEL_SIZE = 64,
    PLAYERS_LABEL_SIZE = 256,
    PANEL_TEXT_SIZE = 256,  // UTF-16 units of the longest text drawn, its terminator included
    HOST_UTF8_SIZE = 3 * 128 + 1,  // a 128-byte field in UTF-8: at most three bytes for each of its 127
};

// Every text is drawn wide, decoded by the panel's rule (core/wide_text.h).
typedef WideText<PANEL_TEXT_SIZE> PanelText;

static void drawText(HDC dc, UINT align, int x, int y, const char* text) {
    PanelText wide(text);
    SetTextAlign(dc, align);
    TextOutW(dc, x, y, wide.text, wide.length);
}

// The logo drawn for the instance's DPI, else the bitmap made for 96.
static void drawLogo(HDC dc, const PluginInstance* instance, const PanelBox& block) {
    HBITMAP logo = instance->scaledLogo != NULL ? instance->scaledLogo : instance->logoBitmap;
    if (logo == NULL) return;
    ScopedMemoryDC memory(dc);
    if (memory.get() == NULL) return;
    ScopedSelect select(memory.get(), logo);
    BitBlt(dc, block.left, block.top, block.right - block.left, block.bottom - block.top, memory.get(), 0, 0,
           SRCCOPY);
}

// The width of text as drawn in the selected font.
static int labelWidth(HDC dc, const char* text) {
    PanelText wide(text);
    return wideTextWidth(dc, wide.text, wide.length);
}

// Ping and players, right-aligned at the top: only while the lists show a reply.
static void drawReplyFigures(HDC dc, const PluginInstance* instance, int right, const PanelLayout& layout) {
    char pingLabel[PING_LABEL_SIZE];
    copyText(pingLabel, sizeof pingLabel, instance->pingText);
    appendText(pingLabel, sizeof pingLabel, " ms");
    SetTextColor(dc, leadingInt(instance->pingText) >= HIGH_PING_MS ? PANEL_RED : PANEL_WHITE);
    drawText(dc, TA_RIGHT | TA_TOP, right - layout.textMargin, layout.textMargin, pingLabel);

    char playersLabel[PLAYERS_LABEL_SIZE];
    copyText(playersLabel, sizeof playersLabel, instance->playerCountText);
    int full = strcmp(instance->playerCountText, instance->maxPlayersText) == 0;
    SetTextColor(dc, full ? PANEL_RED : PANEL_WHITE);
    appendText(playersLabel, sizeof playersLabel, "/");
    appendText(playersLabel, sizeof playersLabel, instance->maxPlayersText);
    int pingWidth = labelWidth(dc, pingLabel);
    drawText(dc, TA_RIGHT | TA_TOP, right - pingWidth - layout.playersLabelGap, layout.textMargin, playersLabel);
}

void UI_paintPanel(PluginInstance* instance) {
    HWND hwnd = instance->hwnd;
    // The server's name and the page's address are decoded each by itself before the title
    // is put together, which cuts it in UTF-8 at a character's edge.
    char host[HOST_UTF8_SIZE], server[HOST_UTF8_SIZE], port[HOST_UTF8_SIZE];
    decodeToUtf8(instance->hostName, strnlen(instance->hostName, sizeof instance->hostName), host, sizeof host);
    decodeToUtf8(instance->server, strnlen(instance->server, sizeof instance->server), server, sizeof server);
    decodeToUtf8(instance->port, strlen(instance->port), port, sizeof port);
    char title[SERVER_TITLE_SIZE];
    composeServerTitle(title, sizeof title, host, server, port);
    RECT client;
    if (!GetClientRect(hwnd, &client)) memset(&client, 0, sizeof client);
    int right = client.right;
    int bottom = client.bottom;
    PanelLayout layout = layoutPanel(right, bottom, instance->dpi);
    HGDIOBJ font = instance->panelFont != NULL ? (HGDIOBJ)instance->panelFont : GetStockObject(ANSI_VAR_FONT);

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    if (dc == NULL) return;
    // The background's erasing goes on to the browser, which may end or move the instance.
    if (!stillHolds(instance, hwnd)) {
        EndPaint(hwnd, &paint);
        return;
    }
    {
        SetBkColor(dc, PANEL_BLACK);
        SetTextColor(dc, PANEL_WHITE);
        ScopedSelect selectFont(dc, font);
        FillRect(dc, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
        if (layout.showLogo) drawLogo(dc, instance, layout.logo);
        drawText(dc, TA_LEFT | TA_TOP, layout.textMargin, layout.textMargin, PANEL_TITLE);
        drawText(dc, TA_CENTER | TA_TOP, right / 2, layout.textMargin, title);
        drawText(dc, TA_CENTER | TA_BASELINE, right / 2, bottom / 2, instance->statusText);
        if (UI_listsShown(instance)) drawReplyFigures(dc, instance, right, layout);
    }
    EndPaint(hwnd, &paint);
}
