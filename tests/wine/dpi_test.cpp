// The panel on a display of 96, 120, 144 or 192 DPI, given its window as a DPI-aware
// browser gives it: the page's size scaled by dpi/96, in a process that is DPI-aware. The
// session's prefix has the DPI (scripts/wine-session.sh --dpi), FRAGSCOPE_EXPECTED_DPI
// says which; one program checks everything at that DPI. Lengths are compared with the
// 96-DPI length scaled, within a pixel.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/wine/window_support.h"
#include "tools/viewer/client_pixels.h"

using fstest::Attributes;
using fstest::Capture;
using fstest::Embed;
using fstest::PluginHost;
using fswin::KingpinPanel;
using fswin::MemoryCanvas;

namespace {

int expectedDpi() {
    const char* text = getenv("FRAGSCOPE_EXPECTED_DPI");
    return text != NULL && atoi(text) > 0 ? atoi(text) : 96;
}

double scale() { return expectedDpi() / 96.0; }

// A 96-DPI length at the session's DPI.
int scaled(int length) { return (int)floor(length * scale() + 0.5); }

// The browser's part, before any window is made: the process is DPI-aware, and the display
// has the session's DPI.
class DpiAwareBrowser : public ::testing::Environment {
public:
    void SetUp() override {
        typedef BOOL(WINAPI * SetAware)(void);
        FARPROC found = GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDPIAware");
        ASSERT_NE(nullptr, found);
        ASSERT_TRUE(((SetAware)(void*)found)());
        HDC screen = GetDC(NULL);
        int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(NULL, screen);
        ASSERT_EQ(expectedDpi(), dpi) << "LOGPIXELSY of the session's display";
    }
};
::testing::Environment* const dpiAwareBrowser = ::testing::AddGlobalTestEnvironment(new DpiAwareBrowser);

const char QUAKE3_TYPE[] = "application/x-fragscope-quake3";
const COLORREF BLACK = RGB(0, 0, 0);
const COLORREF RED = RGB(255, 0, 0);
const COLORREF BLUE = RGB(0, 0, 230);

bool isGrey(COLORREF colour) { return GetRValue(colour) == GetGValue(colour) && GetGValue(colour) == GetBValue(colour); }
bool isInk(COLORREF colour) { return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) >= 3 * 128; }
bool isDark(COLORREF colour) { return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) < 3 * 128; }

// A 32-bit top-down bitmap's pixels as 0x00BBGGRR.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colours;
};

Pixels readBitmap(HBITMAP bitmap) {
    Pixels result;
    BITMAP info;
    if (bitmap == NULL || !GetObjectA(bitmap, sizeof info, &info)) return result;
    BITMAPINFO header = topDownBitmapInfo(info.bmWidth, info.bmHeight);
    std::vector<uint32_t> bgra((size_t)info.bmWidth * info.bmHeight);
    HDC screen = GetDC(NULL);
    int rows = GetDIBits(screen, bitmap, 0, info.bmHeight, bgra.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    if (rows != info.bmHeight) return result;
    result.width = info.bmWidth;
    result.height = info.bmHeight;
    for (uint32_t p : bgra) result.colours.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    return result;
}

// The rows and columns of a region that hold a pixel passing the test.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom inclusive
    bool empty() const { return right < 0; }
    void add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
};

template <typename Image, typename Test>
InkBox inkIn(const Image& image, int left, int top, int right, int bottom, Test test) {
    InkBox box;
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++)
            if (test(image.pixel(x, y))) box.add(x, y);
    return box;
}


::testing::AssertionResult nearScaled(const char* what, int expected96, int actual, int tolerance = 1) {
    if (abs(actual - scaled(expected96)) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " is " << actual << ", not " << scaled(expected96) << " ("
                                         << expected96 << " at 96 DPI)";
}

// Every edge of the control, divided by the scale, within a pixel of its 96-DPI place.
::testing::AssertionResult inProportion(const char* what, const RECT& at96, const RECT& actual) {
    const int edges96[] = {(int)at96.left, (int)at96.top, (int)at96.right, (int)at96.bottom};
    const int edges[] = {(int)actual.left, (int)actual.top, (int)actual.right, (int)actual.bottom};
    for (int i = 0; i < 4; i++) {
        if (fabs(edges[i] / scale() - edges96[i]) > 1.0)
            return ::testing::AssertionFailure() << what << ": edge " << i << " at " << edges[i] << " is "
                                                 << edges[i] / scale() << " at 96 DPI, not " << edges96[i];
    }
    return ::testing::AssertionSuccess();
}

TEST(Dpi, TheControlsAreTheirNinetySixDpiPlacesScaled) {
    PluginHost host;
    KingpinPanel panel(host, fswin::answer(fswin::goodReply()), 0, scaled(500), scaled(200));
    ASSERT_TRUE(panel.waitForShown());
    PluginInstance* r = panel.record();
    EXPECT_EQ(expectedDpi(), r->dpi);
    const struct {
        const char* name;
        HWND control;
        RECT at96;
    } controls[] = {
        {"Update", r->refreshButton, {3, 18, 58, 38}},   {"About", r->aboutButton, {3, 39, 58, 59}},
        {"Join", r->joinButton, {3, 60, 58, 80}},        {"players list", r->playersList, {59, 19, 259, 198}},
        {"rules list", r->rulesList, {262, 19, 497, 198}},
    };
    for (const auto& c : controls) {
        RECT place = fswin::childRect(c.control);
        EXPECT_TRUE(inProportion(c.name, c.at96, place));
        EXPECT_TRUE(nearScaled(c.name, c.at96.top, place.top));
        EXPECT_TRUE(nearScaled(c.name, c.at96.left, place.left));
        if (c.control == r->refreshButton || c.control == r->aboutButton || c.control == r->joinButton) {
            EXPECT_TRUE(nearScaled("a button's width", 55, place.right - place.left));
            EXPECT_TRUE(nearScaled("a button's height", 20, place.bottom - place.top));
        }
    }
    RECT players = fswin::childRect(r->playersList), rules = fswin::childRect(r->rulesList);
    EXPECT_TRUE(nearScaled("the gap between the lists", 3, rules.left - players.right));
    EXPECT_TRUE(nearScaled("the gap right of the rules list", 3, scaled(500) - rules.right));
}

// The browser gives the same window again at another size: the lists follow it, at the
// DPI's gaps and top, and the buttons keep their places.
TEST(Dpi, TheSameWindowGivenAgainAtAnotherSizeIsLaidOutAgain) {
    PluginHost host;
    KingpinPanel panel(host, fswin::answer(fswin::goodReply()), 0, scaled(500), scaled(200));
    ASSERT_TRUE(panel.waitForShown());
    int width = scaled(700), height = scaled(260);
    SetWindowPos(panel.embed->frame(), NULL, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(panel.window(), NULL, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(NPERR_NO_ERROR, panel.embed->setWindow(panel.window()));
    PluginInstance* r = panel.record();
    RECT players = fswin::childRect(r->playersList), rules = fswin::childRect(r->rulesList);
    EXPECT_TRUE(inProportion("players list", {59, 19, 59 + 280, 258}, players));
    EXPECT_TRUE(inProportion("rules list", {342, 19, 697, 258}, rules));
    EXPECT_TRUE(inProportion("Join", {3, 60, 58, 80}, fswin::childRect(r->joinButton)));
}

// The game's emblem shows from a panel height of 134 scaled, at (5, 82) scaled, at its
// scaled size; the logo holds black, the emblem's colour and the grey of its lettering.
TEST(Dpi, LogosAtTheirScaledSizeAndPlace) {
    const struct {
        const char* type;
        int width;
        int height;
        COLORREF colour;
    } games[] = {{"application/x-fragscope-quake3", 44, 47, RGB(200, 60, 20)},
                 {"application/x-fragscope-plugin", 44, 43, RGB(210, 170, 40)},
                 {"application/x-fragscope-halflife", 44, 43, RGB(60, 170, 60)},
                 {"application/x-fragscope-unreal", 45, 44, RGB(60, 110, 220)}};
    PluginHost host;
    for (const auto& game : games) {
        Embed embed(host, game.type, Attributes{{"server", "127.0.0.1:9"}}, scaled(300), scaled(134));
        PluginInstance* r = embed.record();
        HBITMAP logo = r->scaledLogo != NULL ? r->scaledLogo : r->logoBitmap;
        Pixels image = readBitmap(logo);
        EXPECT_TRUE(nearScaled("the logo's width", game.width, image.width)) << game.type;
        EXPECT_TRUE(nearScaled("the logo's height", game.height, image.height)) << game.type;
        for (COLORREF c : image.colours)
            if (!(c == BLACK || c == game.colour || isGrey(c))) {
                ADD_FAILURE() << game.type << ": a pixel of colour " << std::hex << c;
                break;
            }

        Capture capture(embed.window());
        auto emblem = [&](COLORREF c) { return c == game.colour; };
        InkBox shown = inkIn(capture, 0, 0, capture.width(), capture.height(), emblem);
        ASSERT_FALSE(shown.empty()) << game.type;
        EXPECT_GE(shown.left, scaled(5) - 1) << game.type;
        EXPECT_GE(shown.top, scaled(82) - 1) << game.type;
        EXPECT_LE(shown.right, scaled(5) + image.width) << game.type;
        EXPECT_LE(shown.bottom, scaled(82) + image.height) << game.type;
    }
    for (int height : {scaled(134) - 1, scaled(134)}) {
        Embed embed(host, games[0].type, Attributes{{"server", "127.0.0.1:9"}}, scaled(300), height);
        Capture capture(embed.window());
        EXPECT_EQ(height >= scaled(134), capture.contains(games[0].colour, 0, 0, capture.width(), height)) << height;
    }
}

// The images the buttons hold: their scaled size, white lettering on black (and the grey
// of its edges), never a stretched 96-DPI bitmap.
TEST(Dpi, ButtonImagesAtTheirScaledSize) {
    PluginHost host;
    KingpinPanel panel(host, fswin::silent(), 0, scaled(500), scaled(200));
    PluginInstance* r = panel.record();
    for (HWND button : {r->refreshButton, r->aboutButton, r->joinButton}) {
        HBITMAP held = (HBITMAP)SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0);
        Pixels image = readBitmap(held);
        EXPECT_TRUE(nearScaled("a button image's width", 52, image.width));
        EXPECT_TRUE(nearScaled("a button image's height", 20, image.height));
        int white = 0, foreign = 0;
        for (COLORREF c : image.colours) {
            white += c == RGB(255, 255, 255);
            foreign += !isGrey(c);
        }
        EXPECT_GT(white, 0) << "the lettering";
        EXPECT_EQ(0, foreign) << "pixels of other colours than the palette's and its greys";
    }
}

// Two panels of one game at the session's DPI show the same images, drawn once for that
// DPI: the buttons' and the logo (the resource's bitmap at 96 DPI). The last panel's
// destroy deletes them.
TEST(Dpi, PanelsAtOneDpiShareTheirImages) {
    PluginHost host;
    auto imagesOf = [](PluginInstance* r) {
        std::vector<HGDIOBJ> images;
        for (HWND button : {r->refreshButton, r->aboutButton, r->joinButton})
            images.push_back((HGDIOBJ)SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0));
        images.push_back(r->scaledLogo != NULL ? r->scaledLogo : r->logoBitmap);
        return images;
    };
    Attributes attributes{{"server", "127.0.0.1:9"}};
    Embed first(host, QUAKE3_TYPE, attributes, scaled(300), scaled(134));
    Embed second(host, QUAKE3_TYPE, attributes, scaled(300), scaled(134));
    std::vector<HGDIOBJ> images = imagesOf(first.record());
    EXPECT_EQ(images, imagesOf(second.record()));
    first.destroy();
    for (HGDIOBJ image : images) EXPECT_EQ((DWORD)OBJ_BITMAP, GetObjectType(image)) << "while a panel shows it";
    second.destroy();
    for (HGDIOBJ image : images) EXPECT_EQ(0u, GetObjectType(image)) << "after the last panel";
}

// The ink of the title band, cut into texts where more than two spaces' width of black
// lies between ink.
std::vector<InkBox> textsOfTheBand(const Capture& capture, int bandBottom) {
    std::vector<InkBox> texts;
    int lastInk = -1000;
    for (int x = 0; x < capture.width(); x++) {
        InkBox column = inkIn(capture, x, 0, x + 1, bandBottom, isInk);
        if (column.empty()) continue;
        if (x - lastInk > scaled(6)) texts.push_back(InkBox());
        texts.back().add(x, column.top);
        texts.back().add(x, column.bottom);
        lastInk = x;
    }
    return texts;
}

// The ink of a text drawn by the test, white on black on a canvas of the given size, in the
// font the panel's texts should have: the stock font's face at a character height of 11
// pixels scaled.
InkBox referenceInk(int width, int height, const char* text, UINT align, int x, int y) {
    LOGFONTA face;
    GetObjectA(GetStockObject(ANSI_VAR_FONT), sizeof face, &face);
    face.lfHeight = -MulDiv(11, expectedDpi(), 96);
    face.lfWidth = 0;
    HFONT font = CreateFontIndirectA(&face);
    MemoryCanvas canvas(width, height);
    RECT all = {0, 0, width, height};
    FillRect(canvas.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HGDIOBJ previous = SelectObject(canvas.dc, font);
    SetBkColor(canvas.dc, BLACK);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetTextAlign(canvas.dc, align);
    TextOutA(canvas.dc, x, y, text, (int)strlen(text));
    SelectObject(canvas.dc, previous);
    DeleteObject(font);
    return inkIn(canvas, 0, 0, width, height, isInk);
}

::testing::AssertionResult sameInk(const char* what, const InkBox& expected, const InkBox& actual) {
    if (abs(expected.left - actual.left) <= 1 && abs(expected.right - actual.right) <= 1 &&
        abs(expected.top - actual.top) <= 1 && abs(expected.bottom - actual.bottom) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " inked (" << actual.left << ", " << actual.top << ")-("
                                         << actual.right << ", " << actual.bottom << "), not (" << expected.left
                                         << ", " << expected.top << ")-(" << expected.right << ", "
                                         << expected.bottom << ")";
}

TEST(Dpi, PanelTextsAtTheScaledSizeApartFromEachOtherAndTheLists) {
    PluginHost host;
    KingpinPanel panel(host, fswin::answer(fswin::goodReply()), 0, scaled(500), scaled(200));
    ASSERT_TRUE(panel.waitForShown());
    Capture capture(panel.window());
    RECT list = fswin::childRect(panel.record()->playersList);
    int bandBottom = fswin::childRect(panel.record()->refreshButton).top;

    // The title's first letter, a capital F, from the left margin.
    InkBox capitalF = inkIn(capture, 0, 0, scaled(3) + scaled(5), bandBottom, isInk);
    ASSERT_FALSE(capitalF.empty());
    double capital = capitalF.bottom - capitalF.top + 1;
    EXPECT_NEAR(8 * scale(), capital, 1.0) << "the capitals' height";

    // Title, server title, player count and ping: four texts above the buttons, none
    // touching another, the ping at the right margin; nothing of them reaches the lists.
    std::vector<InkBox> texts = textsOfTheBand(capture, bandBottom);
    std::string found;
    for (const InkBox& text : texts) found += " " + std::to_string(text.left) + "-" + std::to_string(text.right);
    ASSERT_EQ(4u, texts.size()) << "texts from x to x:" << found;
    // The title and the ping at the margins scaled, in the panel's font.
    int width = capture.width(), margin = scaled(3);
    EXPECT_TRUE(sameInk("the title", referenceInk(width, bandBottom, "Fragscope v1.0", TA_LEFT | TA_TOP, margin, margin),
                        texts[0]));
    std::string ping = std::string(panel.record()->pingText) + " ms";
    EXPECT_TRUE(sameInk("the ping", referenceInk(width, bandBottom, ping.c_str(), TA_RIGHT | TA_TOP, width - margin,
                                                 margin),
                        texts[3]));
    InkBox belowTheBand = inkIn(capture, list.left, bandBottom, capture.width(), list.top, isInk);
    EXPECT_TRUE(belowTheBand.empty()) << "ink at (" << belowTheBand.left << ", " << belowTheBand.top
                                      << ") above the lists at " << list.top;
}

// The list's own Score and Player cells of a row: the name's capitals as high as the
// digits and centred alike, whatever the DPI.
TEST(Dpi, KingpinNamesInTheListsFontCentredInTheRow) {
    PluginHost host;
    KingpinPanel panel(host, fswin::answer(fswin::goodReply()), 0, scaled(500), scaled(200));
    ASSERT_TRUE(panel.waitForShown());
    HWND list = panel.record()->playersList;
    // Ace, scoring 25, is the first row: the list is sorted by score.
    ASSERT_EQ("\"Ace\"", fstest::listRows(list).at(0).at(2));
    // LVM_GETSUBITEMRECT takes the column in top and the part in left.
    RECT score = {LVIR_LABEL, 1, 0, 0}, player = {LVIR_LABEL, 2, 0, 0};
    ASSERT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, 0, (LPARAM)&score));
    ASSERT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, 0, (LPARAM)&player));
    Capture capture(list);
    InkBox digits = inkIn(capture, score.left, score.top, score.right, score.bottom, isDark);
    InkBox name = inkIn(capture, player.left, player.top, player.right, player.bottom, isDark);
    ASSERT_FALSE(digits.empty());
    ASSERT_FALSE(name.empty());
    EXPECT_NEAR(digits.top, name.top, 1) << "the capital A's top against the digits'";
    EXPECT_NEAR(digits.bottom, name.bottom, 1) << "the baseline";
}

// A Player cell painted by its game: nothing right of the cell's edge.
TEST(Dpi, PlayerNamesStopAtTheCellsEdge) {
    const struct {
        const char* type;
        const char* cell;
    } cases[] = {{fswin::KINGPIN_MIME, "\"WWWWWWWWWWWWWWWW\""}, {QUAKE3_TYPE, "\"^4WWWWWWWWWWWWWWWW\""}};
    PluginHost host;
    for (const auto& c : cases) {
        Embed embed(host, c.type, Attributes{{"server", "127.0.0.1:9"}}, scaled(500), scaled(200));
        PluginInstance* r = embed.record();
        int row = scaled(13), edge = scaled(30);
        MemoryCanvas canvas(scaled(300), row);
        ASSERT_NE(0, r->game->drawPlayerCell(r, canvas.dc, 0, 0, edge, row, c.cell)) << c.type;
        EXPECT_FALSE(inkIn(canvas, 0, 0, edge, row, isDark).empty()) << c.type << " painted nothing";
        InkBox beyond = inkIn(canvas, edge, 0, scaled(300), row, [](COLORREF p) { return p != RGB(255, 255, 255); });
        EXPECT_TRUE(beyond.empty()) << c.type << " painted up to x " << beyond.right << " past the edge at " << edge;
    }
}

// The OSP group marker's dot is half the row high, and the name follows it after a gap
// of 3 pixels scaled.
TEST(Dpi, TheDotAndItsGapScaled) {
    PluginHost host;
    Embed embed(host, QUAKE3_TYPE, Attributes{{"server", "127.0.0.1:9"}}, scaled(500), scaled(200));
    PluginInstance* r = embed.record();
    int row = scaled(13) + 1;
    MemoryCanvas canvas(scaled(200), row);
    ASSERT_NE(0, r->game->drawPlayerCell(r, canvas.dc, 0, 0, scaled(200), row, "\\20012R ^4W"));
    InkBox dot = inkIn(canvas, 0, 0, scaled(200), row, [](COLORREF p) { return p == RED; });
    InkBox name = inkIn(canvas, 0, 0, scaled(200), row, [](COLORREF p) { return p == BLUE; });
    ASSERT_FALSE(dot.empty());
    ASSERT_FALSE(name.empty());
    int half = row / 2;
    EXPECT_NEAR(half, dot.right - dot.left + 1, 2) << "the dot's width";
    HDC dc = GetDC(NULL);
    HGDIOBJ previous = SelectObject(dc, (HGDIOBJ)SendMessageA(r->playersList, WM_GETFONT, 0, 0));
    INT space = 0;
    GetCharWidth32A(dc, ' ', ' ', &space);
    SelectObject(dc, previous);
    ReleaseDC(NULL, dc);
    int gap = name.left - half - space;
    EXPECT_TRUE(nearScaled("the gap after the dot", 3, gap)) << "the W starts at " << name.left;
}

}  // namespace
