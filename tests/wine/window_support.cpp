/*
 * Shared helpers for the window tests. A global test environment checks once, before any test
 * runs, that the display has at least 24 bits a pixel. KingpinPanel builds a fake UDP server first
 * and then an embed that names it, so the first paint has somewhere to send its query. The menu
 * and control probes return sentinels instead of failing when a handle or item is missing.
 * Reference and MemoryCanvas each keep 32-bit pixels to compare with what the plug-in painted, and
 * their comparison helpers turn differences into counts or failure text.
 */
#include "tests/wine/window_support.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <cstring>

#include "tools/viewer/client_pixels.h"

namespace fswin {

// The pixel tests read the screen back and compare exact colours, which a display of
// fewer than 24 bits a pixel rounds (scripts/test.sh starts Xvfb with 24). Checked once,
// before the first test, so such a display fails here and not later in pixels.
class TrueColourDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        HDC screen = GetDC(NULL);
        int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
        ReleaseDC(NULL, screen);
        // BITSPIXEL times PLANES gives the depth whether the driver reports packed pixels or
        // planes; ASSERT in SetUp fails the environment, so no pixel test runs on a shallower
        // display.
        ASSERT_GE(bits, 24) << "the display has " << bits << " bits a pixel; run the tests on one of 24, e.g. "
                            << "xvfb-run -a -s \"-screen 0 1280x1024x24\"";
    }
};
::testing::Environment* const trueColourDisplay = ::testing::AddGlobalTestEnvironment(new TrueColourDisplay);

const char KINGPIN_MIME[] = "application/x-fragscope-plugin";
const char INFO[] = "\\hostname\\Bar Room\\maxclients\\16\\mapname\\kpdm1";

std::vector<std::string> threePlayers() { return {"12 75 \"Dragon\"", "3 120 \"the kid\"", "25 40 \"Ace\""}; }

std::string goodReply() { return fstest::kingpinReply(INFO, threePlayers()); }

// The lambda captures reply by value, so the responder stays valid after the caller's string is
// gone, and it gives the same one datagram to every request.
fstest::FakeUdpServer::Responder answer(const std::string& reply) {
    return [reply](const std::string&) { return std::vector<std::string>{reply}; };
}

fstest::FakeUdpServer::Responder silent() {
    return [](const std::string&) { return std::vector<std::string>(); };
}

// The server is declared before the embed, so unique_ptr destruction in reverse order tears the
// embed down while its server still exists.
KingpinPanel::KingpinPanel(fstest::PluginHost& host, fstest::FakeUdpServer::Responder responder, int delayMs,
                           int width, int height, bool attach) {
    server.reset(new fstest::FakeUdpServer(responder, delayMs));
    fstest::Attributes attributes{{"server", "127.0.0.1:" + server->portText()}};
    embed.reset(new fstest::Embed(host, KINGPIN_MIME, attributes, width, height, attach));
}

void KingpinPanel::command(int id, int code) {
    // MAKEWPARAM puts id in the low word and the notification code in the high word, as a control
    // sends it; code 0 is what a menu item sends.
    SendMessageA(window(), WM_COMMAND, MAKEWPARAM(id, code), 0);
}

bool KingpinPanel::waitForStatus(const char* status, int timeoutMs) {
    return fstest::pumpUntil([&] { return strcmp(record()->statusText, status) == 0; }, timeoutMs);
}

bool KingpinPanel::waitForShown(int timeoutMs) {
    // Shown means the players list is visible and the status text is empty, that is, a reply was
    // taken in without an error message.
    return fstest::pumpUntil([&] { return IsWindowVisible(record()->playersList) && record()->statusText[0] == '\0'; },
                             timeoutMs);
}

// A NULL handle reports disabled, so a missing control fails the test's expectation instead of
// reaching IsWindowEnabled.
bool isEnabled(HWND control) { return control != NULL && IsWindowEnabled(control); }

// -1 tells a missing menu apart from an empty one, which gives 0.
int menuItemCount(HMENU menu) { return menu == NULL ? -1 : GetMenuItemCount(menu); }

UINT menuItemState(HMENU menu, int position) {
    MENUITEMINFOA info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    // Only MIIM_STATE is asked for, by position (TRUE); the all-ones sentinel cannot be mistaken
    // for a real state of 0.
    if (menu == NULL || !GetMenuItemInfoA(menu, (UINT)position, TRUE, &info)) return 0xFFFFFFFFu;
    return info.fState;
}

UINT menuItemId(HMENU menu, int position) { return GetMenuItemID(menu, position); }

// Every pixel starts at 0, black, which is the ground the text is drawn on.
Reference::Reference(int width, int height) : width_(width), height_(height), pixels_((size_t)width * height, 0) {}

void Reference::text(const char* text, UINT align, int x, int y, COLORREF colour) {
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = topDownBitmapInfo(width_, height_);
    void* bits = NULL;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, section);
    // The pixels drawn so far are copied into the new section, so successive text calls add up in
    // one picture.
    memcpy(bits, pixels_.data(), pixels_.size() * 4);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, colour);
    SetTextAlign(dc, align);
    TextOutA(dc, x, y, text, (int)strlen(text));
    // GdiFlush finishes the batched TextOutA before the bits are copied back; without it the copy
    // could miss the text.
    GdiFlush();
    memcpy(pixels_.data(), bits, pixels_.size() * 4);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(section);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
}

COLORREF Reference::pixel(int x, int y) const {
    uint32_t bgra = pixels_[(size_t)y * width_ + x];
    // A 32-bit DIB pixel holds red in bits 16 to 23 and blue in the low byte, so the channels are
    // swapped into a COLORREF: 0x00FF0000 (red) becomes RGB(255, 0, 0), 0x000000FF.
    return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
}

int Reference::charWidths(const char* text) {
    HDC screen = GetDC(NULL);
    // The stock font is selected into the screen DC only for the measurement and the previous font
    // is put back.
    HGDIOBJ old = SelectObject(screen, GetStockObject(ANSI_VAR_FONT));
    int total = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; p++) {
        INT width = 0;
        GetCharWidth32A(screen, *p, *p, &width);
        total += width;
    }
    SelectObject(screen, old);
    ReleaseDC(NULL, screen);
    return total;
}

int differingPixels(const fstest::Capture& capture, const Reference& reference, int left, int top, int right,
                    int bottom) {
    int differing = 0;
    // The rectangle is half-open: left 0, right 10 checks columns 0 to 9.
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) {
            if (capture.pixel(x, y) != reference.pixel(x, y)) differing++;
        }
    }
    return differing;
}

MemoryCanvas::MemoryCanvas(int width, int height) : width_(width), height_(height) {
    HDC screen = GetDC(NULL);
    dc = CreateCompatibleDC(screen);
    ReleaseDC(NULL, screen);
    BITMAPINFO info = topDownBitmapInfo(width, height);
    // The section's bits are written by GDI through dc and read directly through bits_, row y
    // starting at y * width_.
    bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, (void**)&bits_, NULL, 0);
    previous_ = SelectObject(dc, bitmap_);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

MemoryCanvas::~MemoryCanvas() {
    // The earlier bitmap is selected back before the section is deleted, because GDI does not
    // delete a bitmap still selected into a DC.
    SelectObject(dc, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
}

COLORREF MemoryCanvas::pixel(int x, int y) const {
    // Drawing on dc may still be batched; flushing first makes bits_ hold the finished picture.
    GdiFlush();
    uint32_t bgr = bits_[y * width_ + x];  // 0x00RRGGBB in a DIB
    return RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
}

std::string MemoryCanvas::differences(const MemoryCanvas& expected) const {
    const COLORREF white = RGB(255, 255, 255);
    int count = 0, inked = 0, left = width_, right = -1, top = height_, bottom = -1;
    char first[160] = "";
    for (int y = 0; y < height_; y++) {
        for (int x = 0; x < width_; x++) {
            // Ink is counted over the whole expected picture, also where the pixels agree, so an
            // all-white expected picture is caught even when both sides match.
            if (expected.pixel(x, y) != white) inked++;
            if (pixel(x, y) == expected.pixel(x, y)) continue;
            // Only the first difference is written out; every difference widens the bounding box.
            // For differences at (3, 5) and (7, 2), columns run 3 to 7 and rows 2 to 5.
            if (count++ == 0)
                snprintf(first, sizeof first, "first at (%d, %d): painted 0x%06lX, expected 0x%06lX", x, y,
                         (unsigned long)pixel(x, y), (unsigned long)expected.pixel(x, y));
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // The blank check comes before the match check, so two blank pictures report a blank
    // expectation instead of "".
    if (inked == 0) return "the expected picture is blank";
    if (count == 0) return "";
    char text[320];
    snprintf(text, sizeof text, "%d pixels differ in columns %d to %d, rows %d to %d; %s (COLORREF)", count, left,
             right, top, bottom, first);
    return text;
}

RECT childRect(HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    // GetWindowRect gives screen coordinates; mapping its two corners from the screen (NULL) to
    // the parent gives client coordinates.
    MapWindowPoints(NULL, GetParent(child), (POINT*)&rect, 2);
    return rect;
}

}  // namespace fswin
