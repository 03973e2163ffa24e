// The panel's layout at 96 dots an inch, in pixels from the window's top left corner, and
// the ping from which the panel shows it in red. bench/floor_panel.cpp lays its window out
// by the same numbers.
#ifndef FRAGSCOPE_LAYOUT_H
#define FRAGSCOPE_LAYOUT_H

enum {
    // the three buttons, one under the other on the left
    BUTTON_X = 3,
    BUTTON_WIDTH = 55,
    BUTTON_HEIGHT = 20,
    REFRESH_BUTTON_Y = 18,
    ABOUT_BUTTON_Y = 39,
    JOIN_BUTTON_Y = 60,
    // the two lists side by side right of the buttons, the players list first
    LIST_TOP = 19,
    PLAYERS_LIST_X = 59,
    LIST_GAP = 3,
    LIST_BOTTOM_MARGIN = 2,
    // the texts of the title band
    TEXT_MARGIN = 3,
    PLAYERS_LABEL_GAP = 10,
    // the game's logo under the buttons, on a panel tall enough for it
    LOGO_MIN_HEIGHT = 134,
    LOGO_X = 5,
    LOGO_Y = 82,
    LOGO_BLOCK = 50,
};

enum { HIGH_PING_MS = 150 };

#endif
