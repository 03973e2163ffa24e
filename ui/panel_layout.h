// Where the panel puts its controls, logo and texts for a window of a given size on a
// display of a given number of dots an inch: the 96-DPI layout of ui/layout.h scaled by
// dpi/96. Pure, so that a native test can check it at every scale.
#ifndef FRAGSCOPE_PANEL_LAYOUT_H
#define FRAGSCOPE_PANEL_LAYOUT_H

#include "core/scale.h"

// A rectangle from (left, top) to (right, bottom), right and bottom outside it.
struct PanelBox {
    int left;
    int top;
    int right;
    int bottom;
};

enum { LAYOUT_REFRESH_BUTTON, LAYOUT_ABOUT_BUTTON, LAYOUT_JOIN_BUTTON, LAYOUT_BUTTONS };

struct PanelLayout {
    PanelBox buttons[LAYOUT_BUTTONS];  // refresh, about, join
    PanelBox playersList;              // may be empty (right <= left) in a small window
    PanelBox rulesList;
    PanelBox logo;     // the block the logo is drawn in
    int showLogo;      // the window is tall enough for the logo
    int textMargin;    // of the title band's texts from the window's edges
    int playersLabelGap;  // between the player count and the ping
};

// The layout of a window of width x height pixels at dpi.
PanelLayout layoutPanel(int width, int height, int dpi);

#endif
