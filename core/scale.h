// Lengths at the display's scale: the panel is drawn for 96 dots an inch and scales every
// length by dpi/96 on a display of another DPI.
#ifndef FRAGSCOPE_SCALE_H
#define FRAGSCOPE_SCALE_H

enum { BASE_DPI = 96 };

// A length at 96 DPI as it is at dpi, rounded to the nearest pixel; a dpi of 0 or below
// counts as 96 (a window not yet known).
int scaleToDpi(int length, int dpi);

#endif
