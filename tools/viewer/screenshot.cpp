// A picture of the page as it stands on the screen: a block copy from the window's
// device context, which holds the plug-ins' painting and every child control.
#include <stdio.h>

#include <vector>

#include "tools/viewer/png_writer.h"
#include "tools/viewer/viewer.h"

namespace {

bool copyClientPixels(HWND window, int width, int height, std::vector<uint8_t>& rgb) {
    HDC windowDc = GetDC(window);
    if (windowDc == NULL) return false;
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    bool ok = memoryDc != NULL && bitmap != NULL && bits != NULL;
    if (ok) {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        ok = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
        GdiFlush();
        SelectObject(memoryDc, old);
    }
    if (ok) {
        const uint8_t* bgrx = (const uint8_t*)bits;
        rgb.resize((size_t)width * height * 3);
        for (size_t i = 0; i < (size_t)width * height; i++) {
            rgb[3 * i] = bgrx[4 * i + 2];
            rgb[3 * i + 1] = bgrx[4 * i + 1];
            rgb[3 * i + 2] = bgrx[4 * i];
        }
    }
    if (bitmap != NULL) DeleteObject(bitmap);
    if (memoryDc != NULL) DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return ok;
}

}  // namespace

bool saveScreenshot(HWND window, const char* path, std::string& error) {
    RECT client;
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) {
        error = "the page window has no area to copy";
        return false;
    }
    // Everything pending is painted first, so the copy shows the page as it stands.
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::vector<uint8_t> rgb;
    if (!copyClientPixels(window, client.right, client.bottom, rgb)) {
        error = "cannot copy the page's pixels";
        return false;
    }
    std::vector<uint8_t> png = encodePng(rgb.data(), client.right, client.bottom);
    FILE* file = fopen(path, "wb");
    if (file == NULL) {
        error = std::string("cannot write ") + path;
        return false;
    }
    bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    written = fclose(file) == 0 && written;
    if (!written) error = std::string("cannot write all of ") + path;
    return written;
}
