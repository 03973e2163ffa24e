// The images every panel of the process shares: one bitmap for each design (a button's
// image, a game's logo) at each DPI, made when the first panel at that DPI needs it and
// deleted when the last panel holding it lets it go, and at NP_Shutdown at the latest.
#ifndef FRAGSCOPE_SHARED_IMAGES_H
#define FRAGSCOPE_SHARED_IMAGES_H

#include "core/win.h"

// Makes the image of a design at a DPI, or answers null.
typedef HBITMAP (*SharedImageMaker)(const void* design, int dpi);

// The design's image at dpi, made by make when no panel holds it yet, and counted as held
// once more; null when it cannot be made. design is any address that stays the same for
// the process's life (a constant table row) and names the image.
HBITMAP UI_holdImage(const void* design, int dpi, SharedImageMaker make);
// Lets go of an image UI_holdImage answered (the last holder's letting go deletes it), and
// clears the handle. A null handle is left alone.
void UI_letGoImage(HBITMAP* image);
// Deletes every image still held: for NP_Shutdown, after which no panel shows one.
void UI_deleteSharedImages(void);

#endif
