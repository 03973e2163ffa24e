/*
 * Copies a window's client area into a 32-bit top-down DIB section selected into a memory DC, then
 * returns its pixels as a vector; topDownBitmapInfo gives the header both here and to other
 * callers.
 */
#include "tools/viewer/client_pixels.h"

BITMAPINFO topDownBitmapInfo(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row, so bgrx runs from the top down.
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool copyClientPixels(HWND window, int width, int height, std::vector<uint32_t>& bgrx) {
    if (width <= 0 || height <= 0) return false;
    HDC windowDc = GetDC(window);
    if (windowDc == NULL) return false;
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info = topDownBitmapInfo(width, height);
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    bool ok = memoryDc != NULL && bitmap != NULL && bits != NULL;
    if (ok) {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        ok = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
        // GDI may batch drawing; flushing makes the BitBlt land in bits before they are read.
        GdiFlush();
        SelectObject(memoryDc, old);
    }
    if (ok) bgrx.assign((const uint32_t*)bits, (const uint32_t*)bits + (size_t)width * height);
    if (bitmap != NULL) DeleteObject(bitmap);
    if (memoryDc != NULL) DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return ok;
}
