/*
 * Builds the window's screen-reader name: the title, then either the figures or the status, each
 * after a ", " separator.
 */
#include "ui/panel_name.h"

#include "core/text.h"

static const char PART_SEPARATOR[] = ", ";

static void appendFigures(char* dst, size_t size, const PanelFigures& figures) {
    appendText(dst, size, PART_SEPARATOR);
    appendText(dst, size, figures.playerCount);
    appendText(dst, size, "/");
    appendText(dst, size, figures.maxPlayers);
    appendText(dst, size, " players, ping ");
    appendText(dst, size, figures.ping);
    appendText(dst, size, " ms");
}

void composePanelName(char* dst, size_t size, const char* title, const PanelFigures* figures, const char* status) {
    // With size 0 there is no room even for the terminator, so dst is left untouched.
    if (dst == NULL || size == 0) return;
    copyText(dst, size, title);
    if (figures != NULL) {
        appendFigures(dst, size, *figures);
    } else if (status != NULL && status[0] != '\0') {
        appendText(dst, size, PART_SEPARATOR);
        appendText(dst, size, status);
    }
}
