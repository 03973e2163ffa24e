// The Quake 3 module's Windows side: its table is quake3Module (games/game_module.h).
#ifndef FRAGSCOPE_QUAKE3_H
#define FRAGSCOPE_QUAKE3_H

#include "core/plugin_instance.h"

// Paints a Player cell itself: colour codes as text colours, the OSP group marker as a
// coloured dot, double quotes hidden. Answers 1, or 0 when no font can be had and the
// list should paint the cell.
int Q3_drawPlayerCell(PluginInstance* instance, HDC dc, int left, int top, int right, int bottom, const char* text);

#endif
