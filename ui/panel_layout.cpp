/*
 * Computes the panel's rectangles from the window's pixel size and DPI. Buttons and logo sit at
 * fixed 96-DPI positions scaled by scaleToDpi, while the two lists stretch with the window and
 * shrink to zero size when it is too small.
 */
#include "ui/panel_layout.h"

#include "ui/layout.h"

static PanelBox box(int left, int top, int width, int height) {
    // Turns a size into exclusive right and bottom edges: box(10, 20, 30, 5) gives right 40 and
    // bottom 25.
    PanelBox result = {left, top, left + width, top + height};
    return result;
}

static PanelBox scaledBox(int left, int top, int width, int height, int dpi) {
    return box(scaleToDpi(left, dpi), scaleToDpi(top, dpi), scaleToDpi(width, dpi), scaleToDpi(height, dpi));
}

static int atLeastZero(int value) { return value > 0 ? value : 0; }

// The players list takes four tenths of the window, the rules list what is left right of it.
static void layoutLists(int width, int height, int dpi, PanelLayout* layout) {
    int top = scaleToDpi(LIST_TOP, dpi);
    int gap = scaleToDpi(LIST_GAP, dpi);
    // A window shorter than the top plus the bottom margin gets height 0 rather than a negative
    // box.
    int listHeight = atLeastZero(height - top - scaleToDpi(LIST_BOTTOM_MARGIN, dpi));
    int playersX = scaleToDpi(PLAYERS_LIST_X, dpi);
    // The window's width is already in pixels at its DPI, so it is not scaled again: a 500-pixel
    // window gives 200.
    int playersWidth = (width * 4) / 10;
    int rulesX = playersX + playersWidth + gap;
    layout->playersList = box(playersX, top, atLeastZero(playersWidth), listHeight);
    layout->rulesList = box(rulesX, top, atLeastZero(width - rulesX - gap), listHeight);
}

PanelLayout layoutPanel(int width, int height, int dpi) {
    PanelLayout layout;
    static const int buttonTops[LAYOUT_BUTTONS] = {REFRESH_BUTTON_Y, ABOUT_BUTTON_Y, JOIN_BUTTON_Y};
    for (int i = 0; i < LAYOUT_BUTTONS; i++)
        layout.buttons[i] = scaledBox(BUTTON_X, buttonTops[i], BUTTON_WIDTH, BUTTON_HEIGHT, dpi);
    layoutLists(width, height, dpi, &layout);
    layout.logo = scaledBox(LOGO_X, LOGO_Y, LOGO_BLOCK, LOGO_BLOCK, dpi);
    layout.showLogo = height >= scaleToDpi(LOGO_MIN_HEIGHT, dpi);
    layout.textMargin = scaleToDpi(TEXT_MARGIN, dpi);
    layout.playersLabelGap = scaleToDpi(PLAYERS_LABEL_GAP, dpi);
    return layout;
}
