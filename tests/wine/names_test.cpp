// Names in every language. A Half Life server of today's protocol sends UTF-8: the panel's
// lists, read back with LVM_GETITEMTEXTW, and its scriptable object give the strings npm's
// gamedig reads from the same server (tests/e2e/peer_readers.sh compares with gamedig
// itself). Latin-1 names of the older games read as before. A Cyrillic and a CJK name are
// drawn, by the list and by the Player cells drawn by hand, as the test draws the same text
// in the list's font; no hand-drawn cell draws past its edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/wine/window_support.h"
#include "tools/demo_servers/demo_replies.h"
#include "tools/viewer/script_host.h"

using fstest::Capture;
using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;
using fswin::KingpinPanel;
using fswin::MemoryCanvas;
using fswin::answer;

namespace {

typedef std::vector<std::string> Cells;
const uint16_t SCRIPTING_HOST = 0x000E;
const COLORREF WHITE = RGB(255, 255, 255);

// gamedig's strings for the server of --halflife-names (makeNamesServer).
const std::string HOST = "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80 \xE2\x98\x85 Zo\xC3\xAB";  // Сервер ★ Zoë
const std::string DIMA = "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0";                                        // Дима
const std::string ZOE = "Zo\xC3\xAB";                                                               // Zoë
const std::string XIAOMING = "\xE5\xB0\x8F\xE6\x98\x8E";                                            // 小明
const std::string UNICODE_STAR = "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9\xE2\x98\x85";          // Ünïcödé★
const std::string PRIVET = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";                      // Привет

NPObject* scriptableObject(PluginHost& host, NPP npp) {
    NPObject* object = NULL;
    if (host.plugin.getvalue == NULL || host.plugin.getvalue(npp, NPPVpluginScriptableNPObject, &object) != 0)
        return NULL;
    return object;
}

std::wstring wide(const std::string& utf8) {
    WCHAR text[256] = L"";
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text, 256);
    return text;
}

// The text drawn by the test, black on white, in the font, in a canvas just its size: as
// one line (as the list draws its cells), or one character after the other, each at the
// sum of the widths before it (as the Player cells are drawn by hand).
struct DrawnText {
    DrawnText(HFONT font, const std::wstring& text, bool byCharacter = false) {
        HDC screen = GetDC(NULL);
        HGDIOBJ old = SelectObject(screen, font);
        SIZE size = {0, 0};
        GetTextExtentPoint32W(screen, text.c_str(), (int)text.size(), &size);
        std::vector<int> xs;
        int x = 0;
        for (size_t i = 0; i < text.size(); i++) {
            xs.push_back(x);
            SIZE one = {0, 0};
            GetTextExtentPoint32W(screen, &text[i], 1, &one);
            x += one.cx;
        }
        SelectObject(screen, old);
        ReleaseDC(NULL, screen);
        width = byCharacter ? x : size.cx;
        height = size.cy;
        canvas.reset(new MemoryCanvas(std::max(width, 1), std::max(height, 1)));
        SelectObject(canvas->dc, font);
        SetBkMode(canvas->dc, TRANSPARENT);
        SetTextColor(canvas->dc, RGB(0, 0, 0));
        if (!byCharacter) TextOutW(canvas->dc, 0, 0, text.c_str(), (int)text.size());
        for (size_t i = 0; byCharacter && i < text.size(); i++) TextOutW(canvas->dc, xs[i], 0, &text[i], 1);
    }
    int inked() const {
        int count = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) count += canvas->pixel(x, y) != WHITE;
        return count;
    }
    bool samePixels(const DrawnText& other) const {
        if (width != other.width || height != other.height) return false;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (canvas->pixel(x, y) != other.canvas->pixel(x, y)) return false;
        return true;
    }
    int width, height;
    std::unique_ptr<MemoryCanvas> canvas;
};

// Whether the capture shows the drawn text somewhere, every pixel of its box the same.
bool shows(const Capture& capture, const DrawnText& text) {
    for (int top = 0; top + text.height <= capture.height(); top++) {
        for (int left = 0; left + text.width <= capture.width(); left++) {
            bool same = true;
            for (int y = 0; y < text.height && same; y++)
                for (int x = 0; x < text.width && same; x++)
                    same = capture.pixel(left + x, top + y) == text.canvas->pixel(x, y);
            if (same) return true;
        }
    }
    return false;
}

HFONT listFont(HWND list) { return (HFONT)SendMessageW(list, WM_GETFONT, 0, 0); }

// The names server of the demo behind a fake server of the test: both query protocols.
struct NamesServer {
    NamesServer() : world(makeNamesServer(7)) {
        udp.reset(new FakeUdpServer([this](const std::string& request) {
            return answerRequest(world, request.data(), request.size());
        }));
    }
    DemoServer world;
    std::unique_ptr<FakeUdpServer> udp;
};

TEST(Names, AUtf8ServerOfBothProtocolsReadsAsGamedigReadsIt) {
    PluginHost host(SCRIPTING_HOST);
    host.browser.releaseobject(scriptWindowObject());
    NamesServer server;
    Embed embed(host, "application/x-fragscope-halflife", {{"server", "127.0.0.1:" + server.udp->portText()}}, 560,
                240);
    PluginInstance* record = embed.record();
    ASSERT_TRUE(fstest::pumpUntil([&] { return IsWindowVisible(record->playersList) != 0; })) << record->statusText;
    fstest::pumpFor(300);  // every datagram of both protocols is in

    std::set<std::string> names;
    for (const Cells& row : fstest::listRows(record->playersList)) names.insert(row[2]);
    EXPECT_EQ((std::set<std::string>{DIMA, ZOE, XIAOMING, UNICODE_STAR}), names);
    std::vector<Cells> rules = fstest::listRows(record->rulesList);
    EXPECT_NE(rules.end(), std::find(rules.begin(), rules.end(), Cells{"sv_motd", PRIVET}));

    NPP npp = embed.npp();
    NPObject* panel = scriptableObject(host, npp);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(HOST, scriptProperty(npp, panel, "hostName").text);
    std::set<std::string> scripted;
    for (int i = 0; i < 4; i++) scripted.insert(scriptCall(npp, panel, "player", {scriptInt(i)}).list.at(2));
    EXPECT_EQ(names, scripted);
    EXPECT_EQ(PRIVET, scriptCall(npp, panel, "ruleValue", {scriptString("sv_motd")}).text);
    host.browser.releaseobject(panel);

    // The list draws the names itself: Cyrillic and CJK in real glyphs, not boxes.
    HWND list = record->playersList;
    Capture capture(list);
    DrawnText dima(listFont(list), wide(DIMA)), xiaoming(listFont(list), wide(XIAOMING));
    DrawnText boxes(listFont(list), L"\xE000\xE001");  // two characters no font has
    EXPECT_GT(dima.inked(), 0);
    EXPECT_FALSE(xiaoming.samePixels(boxes)) << "the CJK name is drawn as boxes: no font has its glyphs";
    EXPECT_TRUE(shows(capture, dima)) << "Дима";
    EXPECT_TRUE(shows(capture, xiaoming)) << "小明";
}

// Kingpin's names are drawn by hand, one character at a time.
std::string kingpinReply(const std::string& hostName, const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < names.size(); i++) lines.push_back(std::to_string(10 - i) + " 50 \"" + names[i] + "\"");
    return fstest::kingpinReply("\\hostname\\" + hostName + "\\maxclients\\16\\mapname\\kpdm1", lines);
}

TEST(Names, Latin1NamesOfTheOlderGamesShowAsBefore) {
    PluginHost host(SCRIPTING_HOST);
    host.browser.releaseobject(scriptWindowObject());
    KingpinPanel panel(host, answer(kingpinReply("Caf\xE9 \x80", {"Zo\xEB", "Ren\xE9\x99"})));
    ASSERT_TRUE(panel.waitForShown());
    std::set<std::string> names;
    for (const Cells& row : fstest::listRows(panel.record()->playersList)) names.insert(row[2]);
    // The list holds the cells as sent, quotes and all; read as Windows-1252.
    EXPECT_EQ((std::set<std::string>{"\"Zo\xC3\xAB\"", "\"Ren\xC3\xA9\xE2\x84\xA2\""}), names);
    NPP npp = panel.embed->npp();
    NPObject* object = scriptableObject(host, npp);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ("Caf\xC3\xA9 \xE2\x82\xAC", scriptProperty(npp, object, "hostName").text);  // Café €
    EXPECT_EQ("Zo\xC3\xAB", scriptCall(npp, object, "player", {scriptInt(0)}).list.at(2));
    host.browser.releaseobject(object);

    HWND list = panel.record()->playersList;
    Capture capture(list);
    EXPECT_TRUE(shows(capture, DrawnText(listFont(list), L"Zo\x00EB", true)));
    EXPECT_TRUE(shows(capture, DrawnText(listFont(list), L"Ren\x00E9\x2122", true)));
}

TEST(Names, HandDrawnCyrillicAndCjkNamesAreDrawnAndStayInTheirCells) {
    PluginHost host;
    std::string longName;
    for (int i = 0; i < 40; i++) longName += XIAOMING;
    KingpinPanel panel(host, answer(kingpinReply("Bar", {DIMA, XIAOMING, longName})));
    ASSERT_TRUE(panel.waitForShown());
    HWND list = panel.record()->playersList;
    {
        Capture capture(list);
        EXPECT_TRUE(shows(capture, DrawnText(listFont(list), wide(DIMA), true))) << "Дима";
        EXPECT_TRUE(shows(capture, DrawnText(listFont(list), wide(XIAOMING), true))) << "小明";
    }
    // A narrow Player column: the long name is cut at the cell's edge, and the row right
    // of it stays the list's ground.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(60, 0));
    InvalidateRect(list, NULL, TRUE);
    UpdateWindow(list);
    int rows = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    Capture capture(list);
    for (int row = 0; row < rows; row++) {
        RECT cell = {};
        cell.top = 2;
        cell.left = LVIR_BOUNDS;
        ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, row, (LPARAM)&cell));
        bool inked = false;
        for (int y = cell.top; y < cell.bottom; y++)
            for (int x = cell.left; x < cell.right; x++) inked = inked || capture.pixel(x, y) != WHITE;
        EXPECT_TRUE(inked) << "row " << row << " draws its name";
        for (int y = cell.top; y < cell.bottom; y++)
            for (int x = cell.right; x < capture.width() - GetSystemMetrics(SM_CXVSCROLL); x++)
                ASSERT_EQ(WHITE, capture.pixel(x, y)) << "row " << row << " drew past its cell at x " << x;
    }
}

}  // namespace
