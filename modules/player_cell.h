// What the games that paint their Player cells share: the font and the text's place.
#ifndef FRAGSCOPE_PLAYER_CELL_H
#define FRAGSCOPE_PLAYER_CELL_H

#include "panel/plugin_instance.h"

// The players list's own font; without a list, the panel's font, else the stock
// ANSI_VAR_FONT; null when none can be had.
HFONT playerCellFont(const PluginInstance* instance);

// The top of a line of the selected font centred in the row from top to bottom, as the
// list centres the texts of its other columns.
int centredTextTop(HDC dc, int top, int bottom);

#endif
