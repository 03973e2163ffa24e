// A window's client area as it stands on the screen: a block copy from the window's device
// context, which holds the plug-ins' painting and every child control. Used by the viewer's
// screenshots and by the test host, which reads the painted pixels.
#ifndef FRAGSCOPE_VIEWER_CLIENT_PIXELS_H
#define FRAGSCOPE_VIEWER_CLIENT_PIXELS_H

#include <stdint.h>

#include <vector>

#include "core/win.h"

// The header of a 32-bit top-down bitmap of that size, for DIB sections and GetDIBits.
BITMAPINFO topDownBitmapInfo(int width, int height);

// Copies the top-left width x height pixels of the window's client area into bgrx, row by
// row from the top, one 0x00RRGGBB value a pixel. False (bgrx left alone) when the copy fails.
bool copyClientPixels(HWND window, int width, int height, std::vector<uint32_t>& bgrx);

#endif
