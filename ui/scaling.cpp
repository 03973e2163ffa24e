// The panel at the DPI of its window: the DPI read from the window, the panel's font, and
// the buttons' and the logo's images at that scale. At 96 DPI the images are the bitmaps
// of the resources; at any other DPI they are drawn here at their scaled size, so nothing
// is stretched. The process's DPI awareness is the browser's: the plug-in never sets it.

#include <string.h>

#include "core/browser.h"
#include "core/gdi_scope.h"
#include "core/scale.h"
#include "ui/shared_images.h"
#include "ui/ui.h"
#include "ui/window_parts.h"

typedef UINT(WINAPI* GetDpiForWindowFunc)(HWND);

// GetDpiForWindow where user32 has it (Windows 10 from 1607 on), else the LOGPIXELSY of
// the window's device context. A window of a process that is not DPI-aware reads 96.
static int windowDpi(HWND hwnd) {
    UINT dpi = 0;
    HMODULE user32 = GetModuleHandleA("user32.dll");
    FARPROC found = user32 != NULL ? GetProcAddress(user32, "GetDpiForWindow") : NULL;
    if (found != NULL) dpi = ((GetDpiForWindowFunc)(void*)found)(hwnd);
    if (dpi == 0) {
        HDC dc = GetDC(hwnd);
        if (dc != NULL) {
            dpi = (UINT)GetDeviceCaps(dc, LOGPIXELSY);
            ReleaseDC(hwnd, dc);
        }
    }
    return dpi > 0 ? (int)dpi : BASE_DPI;
}

// The character height of the stock ANSI_VAR_FONT at 96 DPI (its cells are 12 pixels high).
enum { PANEL_CHARACTER_HEIGHT = 11 };

// The panel's face: the TrueType twin of the stock ANSI_VAR_FONT's "MS Sans Serif", a
// bitmap face of one code page. Windows links "Microsoft Sans Serif" to its fonts of other
// scripts (FontLink\SystemLink), so that names in any script are drawn with real glyphs.
static const char PANEL_FACE[] = "Microsoft Sans Serif";

// The stock ANSI_VAR_FONT's look at the size it has at 96 DPI, scaled, in the panel's face.
static int stockFontAt(int dpi, LOGFONTA* font) {
    if (!GetObjectA(GetStockObject(ANSI_VAR_FONT), sizeof *font, font)) return 0;
    font->lfHeight = -MulDiv(PANEL_CHARACTER_HEIGHT, dpi, BASE_DPI);
    font->lfWidth = 0;
    font->lfCharSet = DEFAULT_CHARSET;
    font->lfOutPrecision = OUT_TT_PRECIS;
    memcpy(font->lfFaceName, PANEL_FACE, sizeof PANEL_FACE);
    return 1;
}

static HFONT makePanelFont(int dpi) {
    LOGFONTA font;
    return stockFontAt(dpi, &font) ? CreateFontIndirectA(&font) : NULL;
}

// The lettering of drawn images: the panel's face, bold, its capitals about capitalHeight
// pixels high at 96 DPI, smoothed in grey only (no coloured fringes).
static HFONT makeLetteringFont(int capitalHeight, int dpi) {
    LOGFONTA font;
    if (!stockFontAt(dpi, &font)) return NULL;
    // A sans-serif face's capitals are about seven tenths of its character height.
    font.lfHeight = -scaleToDpi((capitalHeight * 10 + 6) / 7, dpi);
    font.lfWidth = 0;
    font.lfWeight = FW_BOLD;
    font.lfQuality = ANTIALIASED_QUALITY;
    return CreateFontIndirectA(&font);
}

// Paints the image's content into a memory DC holding the black bitmap.
typedef void (*ImagePainter)(HDC dc, int width, int height, const void* design, int dpi);

static HBITMAP drawImage(int width, int height, ImagePainter paint, const void* design, int dpi) {
    HDC screen = GetDC(NULL);
    if (screen == NULL) return NULL;
    HBITMAP image = CreateCompatibleBitmap(screen, width, height);
    {
        ScopedMemoryDC memory(screen);
        if (image != NULL && memory.get() != NULL) {
            ScopedSelect select(memory.get(), image);
            RECT all = {0, 0, width, height};
            FillRect(memory.get(), &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
            paint(memory.get(), width, height, design, dpi);
        }
    }
    ReleaseDC(NULL, screen);
    return image;
}

static void drawLettering(HDC dc, RECT* box, const char* text, COLORREF colour, int capitalHeight, int dpi) {
    HFONT font = makeLetteringFont(capitalHeight, dpi);
    if (font == NULL) return;
    {
        ScopedSelect select(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colour);
        DrawTextA(dc, text, -1, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    DeleteObject(font);
}

// ---- buttons

enum {
    BUTTON_IMAGE_WIDTH = 52,  // the bitmaps' size at 96 DPI
    BUTTON_IMAGE_HEIGHT = 20,
    BUTTON_CAPITALS = 7,      // the bitmaps' capitals are seven pixels high
    LOGO_CAPITALS = 12,  // a little below the bitmaps' 14: bold letters of a face are wider
};

static void paintButtonWord(HDC dc, int width, int height, const void* word, int dpi) {
    RECT box = {0, 0, width, height};
    drawLettering(dc, &box, (const char*)word, RGB(255, 255, 255), BUTTON_CAPITALS, dpi);
}

HBITMAP UI_makeButtonImage(int resource, const char* word, int dpi) {
    if (dpi == BASE_DPI) return LoadBitmapA(moduleInstance, MAKEINTRESOURCEA(resource));
    return drawImage(scaleToDpi(BUTTON_IMAGE_WIDTH, dpi), scaleToDpi(BUTTON_IMAGE_HEIGHT, dpi), paintButtonWord, word,
                     dpi);
}

// ---- logos

struct UnitPoint {
    int x;  // thousandths of the radius
    int y;
};

// The corners of each polygon on a circle of radius 1000, and the circle's radius in
// thousandths of the room the logo gives (the square stands on a corner and reaches out).
struct PolygonShape {
    int corners;
    UnitPoint points[6];
    int reach;
};

static const PolygonShape HEXAGON = {6, {{1000, 0}, {500, 866}, {-500, 866}, {-1000, 0}, {-500, -866}, {500, -866}}, 1000};
static const PolygonShape DIAMOND = {4, {{1000, 0}, {0, 1000}, {-1000, 0}, {0, -1000}}, 1000};
static const PolygonShape SQUARE = {4, {{707, 707}, {-707, 707}, {-707, -707}, {707, -707}}, 1050};

static HRGN polygonRegion(const PolygonShape& shape, int centreX, int centreY, int radius) {
    POINT points[6];
    for (int i = 0; i < shape.corners; i++) {
        points[i].x = centreX + MulDiv(shape.points[i].x, radius, 1000);
        points[i].y = centreY + MulDiv(shape.points[i].y, radius, 1000);
    }
    return CreatePolygonRgn(points, shape.corners, WINDING);
}

static HRGN shapeRegion(LogoShape shape, int centreX, int centreY, int radius) {
    if (shape == LOGO_RING)
        return CreateEllipticRgn(centreX - radius, centreY - radius, centreX + radius + 1, centreY + radius + 1);
    const PolygonShape& polygon = shape == LOGO_HEXAGON ? HEXAGON : shape == LOGO_DIAMOND ? DIAMOND : SQUARE;
    return polygonRegion(polygon, centreX, centreY, MulDiv(radius, polygon.reach, 1000));
}

// The emblem's band, the shape less its inside, painted over the initials: where they
// meet, the band's colour stays pure.
static void paintLogo(HDC dc, int width, int height, const void* design, int dpi) {
    const LogoDesign* logo = (const LogoDesign*)design;
    RECT box = {0, 0, width, height};
    drawLettering(dc, &box, logo->initials, RGB(255, 255, 255), LOGO_CAPITALS, dpi);
    int radius = (width < height ? width : height) / 2 - scaleToDpi(1, dpi);
    HRGN band = shapeRegion(logo->shape, width / 2, height / 2, radius);
    HRGN inside = shapeRegion(logo->shape, width / 2, height / 2, radius - scaleToDpi(4, dpi));
    AutoDeleteBrush colour(logo->colour);
    if (band != NULL && inside != NULL && colour.get() != NULL && CombineRgn(band, band, inside, RGN_DIFF) != ERROR)
        FillRgn(dc, band, colour.get());
    if (band != NULL) DeleteObject(band);
    if (inside != NULL) DeleteObject(inside);
}

static HBITMAP makeScaledLogo(const void* design, int dpi) {
    const LogoDesign* logo = (const LogoDesign*)design;
    if (logo->initials == NULL) return NULL;
    return drawImage(scaleToDpi(logo->width, dpi), scaleToDpi(logo->height, dpi), paintLogo, logo, dpi);
}

// The logo drawn for the DPI, which every panel of the game at that DPI shows; none at 96
// DPI, where the resource's bitmap shows.
static void holdScaledLogo(PluginInstance* instance, int dpi) {
    HBITMAP logo = dpi == BASE_DPI ? NULL : UI_holdImage(&instance->game->logo, dpi, makeScaledLogo);
    UI_letGoImage(&instance->scaledLogo);
    instance->scaledLogo = logo;
}

// ---- the instance at its window's DPI

int UI_followWindowDpi(PluginInstance* instance) {
    int dpi = windowDpi(instance->hwnd);
    if (dpi == instance->dpi && instance->panelFont != NULL) return 0;
    instance->dpi = dpi;
    replaceOwnedObject(&instance->panelFont, makePanelFont(dpi));
    holdScaledLogo(instance, dpi);
    return 1;
}

void UI_forgetWindowDpi(PluginInstance* instance) {
    replaceOwnedObject(&instance->panelFont, (HFONT)NULL);
    UI_letGoImage(&instance->scaledLogo);
    instance->dpi = 0;
}
