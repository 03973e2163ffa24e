// A picture of the page as it stands on the screen, written as a PNG file.
#include <stdio.h>

#include <vector>

#include "tools/viewer/client_pixels.h"
#include "tools/viewer/png_writer.h"
#include "tools/viewer/viewer.h"

bool saveScreenshot(HWND window, const char* path, std::string& error) {
    RECT client;
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) {
        error = "the page window has no area to copy";
        return false;
    }
    // Everything pending is painted first, so the copy shows the page as it stands.
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::vector<uint32_t> bgrx;
    if (!copyClientPixels(window, client.right, client.bottom, bgrx)) {
        error = "cannot copy the page's pixels";
        return false;
    }
    std::vector<uint8_t> rgb(bgrx.size() * 3);
    for (size_t i = 0; i < bgrx.size(); i++) {
        rgb[3 * i] = (uint8_t)(bgrx[i] >> 16);
        rgb[3 * i + 1] = (uint8_t)(bgrx[i] >> 8);
        rgb[3 * i + 2] = (uint8_t)bgrx[i];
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
