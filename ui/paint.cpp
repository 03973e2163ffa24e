// The status panel: title, server title, state of the query, logo, ping and players.
#include <string.h>

#include "core/text.h"
#include "resources/version.h"
#include "core/gdi_scope.h"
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
};

static void drawText(HDC dc, UINT align, int x, int y, const char* text) {
    SetTextAlign(dc, align);
    TextOutA(dc, x, y, text, (int)strlen(text));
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

// The width of text as the sum of its characters' widths in the selected font.
static int labelWidth(HDC dc, const char* text) {
    int total = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; p++) {
        INT width = 0;
        if (GetCharWidth32A(dc, *p, *p, &width)) total += width;
    }
    return total;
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
    char title[SERVER_TITLE_SIZE];
    composeServerTitle(title, sizeof title, instance->hostName, instance->server, instance->port);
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
