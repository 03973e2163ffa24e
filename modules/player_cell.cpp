/*
 * Gives painted Player cells a font (the list's, else the panel's, else a stock one) and a text
 * top centred in the row.
 */
#include "modules/player_cell.h"

HFONT playerCellFont(const PluginInstance* instance) {
    HFONT font = NULL;
    if (instance != NULL && instance->playersList != NULL)
        font = (HFONT)SendMessageA(instance->playersList, WM_GETFONT, 0, 0);
    if (font == NULL && instance != NULL) font = instance->panelFont;
    if (font == NULL) font = (HFONT)GetStockObject(ANSI_VAR_FONT);
    return font;
}

int centredTextTop(HDC dc, int top, int bottom) {
    TEXTMETRICA metrics;
    if (!GetTextMetricsA(dc, &metrics)) return top;
    // A row from 0 to 20 with a 14-pixel font gives a top of 3.
    return top + (bottom - top - metrics.tmHeight) / 2;
}
