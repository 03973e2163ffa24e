// The name the panel gives its window for screen readers: what the panel shows, in words.
// Pure code: no Windows headers.
#ifndef FRAGSCOPE_PANEL_NAME_H
#define FRAGSCOPE_PANEL_NAME_H

#include <stddef.h>

// The server title (256), the status text (128) and the figures fit whole.
enum { PANEL_NAME_SIZE = 512 };

// The figures the panel shows beside a reply.
struct PanelFigures {
    const char* playerCount;
    const char* maxPlayers;
    const char* ping;  // milliseconds
};

// Writes "title, 3/16 players, ping 40 ms" while a reply shows (figures not null), else
// "title, status", or the title alone while the status is empty, into dst (size bytes),
// cut at the buffer's end and always terminated.
void composePanelName(char* dst, size_t size, const char* title, const PanelFigures* figures, const char* status);

#endif
