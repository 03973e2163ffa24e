// The Quake 3 module against fake servers on 127.0.0.1 (the query on the wire, the reply
// taken into the instance) and its painting of coloured Player cells, read on pixels.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/wine/support/module_query.h"
#include "tests/wine/support/plugin_host.h"
#include "tests/wine/window_support.h"

using fstest::Attributes;
using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;
using fstest::answer;
using fswin::MemoryCanvas;

namespace {

const char QUAKE3_TYPE[] = "application/x-fragscope-quake3";
const std::string GETSTATUS("\xff\xff\xff\xffgetstatus\n\0", 15);

const COLORREF RED = 0x0000FF;
const COLORREF BLUE = 0xE60000;
const COLORREF PURPLE = 0xA000A0;
const COLORREF GREY = 0xA0A0A0;
const COLORREF WHITE = 0xFFFFFF;
const COLORREF BLACK = 0x000000;

std::string q3Reply(const std::string& info, const std::vector<std::string>& playerLines) {
    std::string reply("\xff\xff\xff\xffstatusResponse\n");
    reply += info + "\n";
    for (const std::string& line : playerLines) reply += line + "\n";
    return reply;
}

// A Quake 3 instance driven without the plug-in's window procedure.
class Quake3Query : public fstest::ModuleQuery {
public:
    Quake3Query(PluginHost& host, const std::string& server) : ModuleQuery(host, QUAKE3_TYPE, server) {}
};

TEST(Quake3Query, SendsGetstatusAndTakesTheReply) {
    PluginHost host;
    FakeUdpServer server(answer(q3Reply("\\sv_hostname\\^1Red ^7Rocket\\sv_maxclients\\16\\g_gametype\\0",
                                        {"12 50 \"^1Anarki\"", "3 0 \"Sarge\"", "0 999 \"Major Payne\""})));
    Quake3Query query(host, "127.0.0.1:" + server.portText());
    ASSERT_EQ(1, query.send()) << query.record()->statusText;
    ASSERT_TRUE(query.waitForReply());
    ASSERT_EQ(1, query.handle()) << query.record()->statusText;

    ASSERT_EQ(1, server.requestCount());
    EXPECT_EQ(GETSTATUS, server.requests()[0]);
    PluginInstance* record = query.record();
    EXPECT_STREQ("", record->statusText);
    EXPECT_STREQ("^1Red ^7Rocket", record->hostName);
    EXPECT_STREQ("16", record->maxPlayersText);
    EXPECT_STREQ("3", record->playerCountText);
    EXPECT_NE('\0', record->pingText[0]);
    EXPECT_EQ(INVALID_SOCKET, record->sock) << "the module closes its socket after a good reply";
    EXPECT_EQ(nullptr, record->replyBuffer);
}

TEST(Quake3Query, RepliesThatAreNoStatusReplyChangeNothing) {
    const std::string header("\xff\xff\xff\xff");
    const std::string cases[] = {
        "",                                                 // a zero-length datagram
        header + "infoResponse\n\\sv_hostname\\Evil\n",     // no "statusResponse"
        header + "statusResponse",                          // no line feed
        header + "statusResponse\n\\sv_hostname\\Evil",     // ends right after its info string
        header + "statusResponse\n",                        // nothing after the status line
    };
    PluginHost host;
    for (const std::string& reply : cases) {
        FakeUdpServer server(answer(reply));
        Quake3Query query(host, "127.0.0.1:" + server.portText());
        strcpy(query.record()->hostName, "Before");
        ASSERT_EQ(1, query.send());
        ASSERT_TRUE(query.waitForReply()) << reply;
        EXPECT_EQ(0, query.handle()) << reply;
        EXPECT_STREQ("Invalid packet", query.record()->statusText) << reply;
        EXPECT_STREQ("Before", query.record()->hostName) << reply;
        EXPECT_STREQ("0", query.record()->playerCountText) << reply;
        EXPECT_EQ(nullptr, query.record()->replyBuffer);
    }
}

TEST(Quake3Query, EveryDatagramIsReadWholeUpToTheLargest) {
    // Past 1800 bytes a full server's reply is one datagram all the same. The last line of
    // the largest (65,507 bytes) ends at its last byte without a line feed, and its name
    // ends with a backslash: nothing past the bytes received may be read.
    PluginHost host;
    for (size_t size : {(size_t)1801, (size_t)20000, (size_t)65507}) {
        std::string reply = q3Reply("\\sv_hostname\\Full", {});
        std::string name(size - reply.size() - 6, 'n');
        reply += "1 2 \"" + name + "\\";
        ASSERT_EQ(size, reply.size());
        FakeUdpServer server(answer(reply));
        Quake3Query query(host, "127.0.0.1:" + server.portText());
        ASSERT_EQ(1, query.send());
        ASSERT_TRUE(query.waitForReply());
        ASSERT_EQ(1, query.handle()) << size << ": " << query.record()->statusText;
        EXPECT_STREQ("Full", query.record()->hostName);
        EXPECT_STREQ("1", query.record()->playerCountText);
    }
}

// ---------------------------------------------------------------------------------------
// Painting of the Player cell, into a memory device context

// The picture a Player cell should give, painted by the test with plain GDI onto a white
// canvas of its own: each visible character alone, in its colour, in the font the module
// paints with when the instance has no players list, one advance width after the other;
// a dot as a circle filled with its colour and outlined in the default pen. The same
// rasteriser draws the same glyphs at the same places, so the two pictures agree pixel for
// pixel whatever face the system picks for that font, whatever its side bearings and
// however it smooths the edges; they differ wherever the module puts a glyph, a colour or
// a dot anywhere else.
class ExpectedCell {
public:
    ExpectedCell(int width, int height) : canvas(width, height) {}
    void dot(COLORREF colour, int left, int top, int size) {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ previous = SelectObject(canvas.dc, brush);
        Ellipse(canvas.dc, left, top, left + size, top + size);
        SelectObject(canvas.dc, previous);
        DeleteObject(brush);
    }
    // Paints the characters from x on, top-aligned at top; answers the x after the last.
    int text(int x, int top, const char* characters, COLORREF colour) {
        HGDIOBJ previous = SelectObject(canvas.dc, GetStockObject(ANSI_VAR_FONT));
        SetTextColor(canvas.dc, colour);
        for (const char* c = characters; *c != '\0'; c++) {
            TextOutA(canvas.dc, x, top, c, 1);
            INT advance = 0;
            GetCharWidth32A(canvas.dc, (unsigned char)*c, (unsigned char)*c, &advance);
            x += advance;
        }
        SelectObject(canvas.dc, previous);
        return x;
    }
    MemoryCanvas canvas;
};

class Quake3Cell : public ::testing::Test {
protected:
    void SetUp() override {
        embed.reset(new Embed(host, QUAKE3_TYPE, Attributes{{"server", "127.0.0.1"}}, 200, 100, false));
    }
    void TearDown() override {
        embed->destroy();
        embed.reset();
    }
    int draw(MemoryCanvas& canvas, int left, int top, int right, int bottom, const char* text) {
        PluginInstance* record = embed->record();
        return record->game->drawPlayerCell(record, canvas.dc, left, top, right, bottom, text);
    }
    PluginHost host;
    std::unique_ptr<Embed> embed;
};

TEST_F(Quake3Cell, ColouredNameWithTheDisplayOff) {
    MemoryCanvas canvas(120, 20);
    ASSERT_NE(0, draw(canvas, 2, 2, 118, 18, "\"^1A^7b\""));
    // A in red from the cell's left edge (no quote before it), then b in grey, nothing else.
    ExpectedCell expected(120, 20);
    int x = expected.text(2, 2, "A", RED);
    expected.text(x, 2, "b", GREY);
    EXPECT_EQ("", canvas.differences(expected.canvas));
}

TEST_F(Quake3Cell, RedPlayerWithTheDisplayOn) {
    MemoryCanvas canvas(120, 20);
    ASSERT_NE(0, draw(canvas, 2, 2, 118, 18, "\\20012R \"^1A^7b\""));
    // Height 16: a red dot of 8 pixels at the left edge, 4 below the top; then the text,
    // indented 8 + 3, starts with the space after the marker. No digit, marker or quote.
    ExpectedCell expected(120, 20);
    expected.dot(RED, 2, 2 + 4, 8);
    int x = expected.text(2 + 11, 2, " ", BLACK);
    x = expected.text(x, 2, "A", RED);
    expected.text(x, 2, "b", GREY);
    EXPECT_EQ("", canvas.differences(expected.canvas));
    EXPECT_EQ(RED, canvas.pixel(2 + 4, 2 + 4 + 4)) << "the dot's inside";
}

TEST_F(Quake3Cell, DotColoursOfTheMarkers) {
    struct {
        const char* text;
        COLORREF dot;
    } cases[] = {{"\\15007B x", BLUE}, {"\\05000S x", PURPLE}, {"\\20000R x", RED}};
    for (const auto& c : cases) {
        MemoryCanvas canvas(60, 20);
        ASSERT_NE(0, draw(canvas, 0, 0, 60, 16, c.text));
        EXPECT_EQ(c.dot, canvas.pixel(4, 8)) << c.text;
        // The dot, then the name in black: no colour code came before it.
        ExpectedCell expected(60, 20);
        expected.dot(c.dot, 0, 4, 8);
        expected.text(11, 0, " x", BLACK);
        EXPECT_EQ("", canvas.differences(expected.canvas)) << c.text;
    }
}

TEST_F(Quake3Cell, HeaderRowHasNoDotAndNoIndent) {
    MemoryCanvas canvas(160, 20);
    ASSERT_NE(0, draw(canvas, 0, 0, 160, 16, "\\07000D ^6<<Spectators>>"));
    // From the cell's left edge: the space after the marker, then the header in purple.
    ExpectedCell expected(160, 20);
    int x = expected.text(0, 0, " ", BLACK);
    expected.text(x, 0, "<<Spectators>>", PURPLE);
    EXPECT_EQ("", canvas.differences(expected.canvas));
}

TEST_F(Quake3Cell, BackslashAtTheEndOfTheCellStopsThePainting) {
    MemoryCanvas canvas(100, 20);
    ASSERT_NE(0, draw(canvas, 0, 0, 100, 16, "^1ab\\123"));
    ExpectedCell expected(100, 20);
    expected.text(0, 0, "ab", RED);
    EXPECT_EQ("", canvas.differences(expected.canvas)) << "nothing after the backslash";
}

// ---------------------------------------------------------------------------------------
// The whole panel: the window's query cycle, the players list and the popup menu

// A team game on an OSP server that red leads 8 to 5: red players scoring 10 and 3, one
// blue player scoring 7 and one spectator.
std::string ospTeamReply() {
    return q3Reply(
        "\\sv_hostname\\OSP CTF\\sv_maxclients\\16\\g_gametype\\4\\gamename\\osp\\gameversion\\OSP v1.03a"
        "\\Players_Red\\1 3 \\Players_Blue\\2 \\Score_Red\\8\\Score_Blue\\5",
        {"10 40 \"^1Anarki\"", "7 30 \"^4Razor\"", "3 20 \"^1Major ^7Payne\"", "0 90 \"Watcher\""});
}

std::string plainReply() {
    return q3Reply("\\sv_hostname\\Plain\\sv_maxclients\\8\\g_gametype\\0\\gamename\\baseq3",
                   {"3 40 \"^1Three\"", "25 30 \"Twentyfive\"", "12 20 \"Twelve\""});
}

// An embedded Quake 3 panel that has shown its first reply.
class Quake3Panel {
public:
    Quake3Panel(PluginHost& host, const std::string& reply)
        : server(answer(reply)),
          embed(host, QUAKE3_TYPE, Attributes{{"server", "127.0.0.1:" + server.portText()}}, 500, 200) {
        InvalidateRect(embed.window(), NULL, TRUE);
        replied = fstest::pumpUntil([&] { return record()->statusText[0] == '\0' && playerRows().size() > 0; });
        fstest::pumpFor(150);  // the lists paint
    }
    PluginInstance* record() { return embed.record(); }
    std::vector<std::vector<std::string> > playerRows() { return fstest::listRows(record()->playersList); }
    std::vector<std::string> column(int index) {
        std::vector<std::string> cells;
        for (const std::vector<std::string>& row : playerRows()) cells.push_back(row.size() > (size_t)index ? row[index] : "");
        return cells;
    }
    UINT ospItemState() { return GetMenuState(record()->popupMenu, 3, MF_BYPOSITION); }

    FakeUdpServer server;
    Embed embed;
    bool replied;
};

TEST(Quake3Panel, OspTeamGameShowsGroupsInOrder) {
    PluginHost host;
    Quake3Panel panel(host, ospTeamReply());
    ASSERT_TRUE(panel.replied) << panel.record()->statusText;
    EXPECT_EQ((std::vector<std::string>{"\\22008D ^1<<Team RED>>", "\\20010R \"^1Anarki\"",
                                        "\\20003R \"^1Major ^7Payne\"", "\\17005D ^4<<Team BLUE>>",
                                        "\\15007B \"^4Razor\"", "\\07000D ^6<<Spectators>>", "\\05000S \"Watcher\""}),
              panel.column(2));
    EXPECT_EQ((std::vector<std::string>{"8", "10", "3", "5", "7", "", "0"}), panel.column(1));
    EXPECT_EQ(2, panel.record()->playersSortColumn) << "the display sorts by its prefixes";
    EXPECT_STREQ("4", panel.record()->playerCountText);

    // The OSP item stays in the menu, enabled and checked.
    ASSERT_NE(nullptr, panel.record()->popupMenu);
    EXPECT_EQ(4, GetMenuItemCount(panel.record()->popupMenu));
    EXPECT_EQ((UINT)IDM_OSPMODE, GetMenuItemID(panel.record()->popupMenu, 3));
    EXPECT_EQ(0u, panel.ospItemState() & (MF_GRAYED | MF_DISABLED));
    EXPECT_NE(0u, panel.ospItemState() & MF_CHECKED);

    // Names, headers and dots in their colours inside the players list; no quotes, so no
    // black text.
    RECT list;
    GetWindowRect(panel.record()->playersList, &list);
    MapWindowPoints(HWND_DESKTOP, panel.embed.window(), (POINT*)&list, 2);
    fstest::Capture capture(panel.embed.window());
    for (COLORREF colour : {RED, BLUE, PURPLE, GREY}) {
        EXPECT_TRUE(capture.contains(colour, list.left, list.top, list.right, list.bottom)) << std::hex << colour;
    }
    capture.saveBmp("quake3_osp_panel.bmp");
}

TEST(Quake3Panel, PlainServerSortsByScoreAndDropsTheOspItem) {
    PluginHost host;
    Quake3Panel panel(host, plainReply());
    ASSERT_TRUE(panel.replied) << panel.record()->statusText;
    EXPECT_EQ((std::vector<std::string>{"25", "12", "3"}), panel.column(1));
    EXPECT_EQ((std::vector<std::string>{"\"Twentyfive\"", "\"Twelve\"", "\"^1Three\""}), panel.column(2));
    EXPECT_EQ(1, panel.record()->playersSortColumn);
    ASSERT_NE(nullptr, panel.record()->popupMenu);
    EXPECT_EQ(3, GetMenuItemCount(panel.record()->popupMenu)) << "the OSP item is gone after the reply";
    EXPECT_EQ((UINT)-1, GetMenuItemID(panel.record()->popupMenu, 3));

    RECT list;
    GetWindowRect(panel.record()->playersList, &list);
    MapWindowPoints(HWND_DESKTOP, panel.embed.window(), (POINT*)&list, 2);
    fstest::Capture capture(panel.embed.window());
    EXPECT_TRUE(capture.contains(RED, list.left, list.top, list.right, list.bottom)) << "^1Three in red";
    capture.saveBmp("quake3_plain_panel.bmp");
}

TEST(Quake3Panel, DisplayTurnedOffShowsQuotedNamesAndKeepsTheColumn) {
    PluginHost host;
    Quake3Panel panel(host, ospTeamReply());
    ASSERT_TRUE(panel.replied) << panel.record()->statusText;
    // Choosing the item toggles its check mark and refreshes.
    SendMessageA(panel.embed.window(), WM_COMMAND, IDM_OSPMODE, 0);
    ASSERT_TRUE(fstest::pumpUntil([&] {
        return panel.record()->statusText[0] == '\0' && panel.playerRows().size() == 4;
    })) << panel.record()->statusText;
    EXPECT_EQ(0u, panel.ospItemState() & MF_CHECKED);
    EXPECT_EQ(0u, panel.ospItemState() & (MF_GRAYED | MF_DISABLED));
    EXPECT_EQ(2, panel.record()->playersSortColumn) << "a column the display switched to stays";
    std::vector<std::string> names = panel.column(2);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"\"Watcher\"", "\"^1Anarki\"", "\"^1Major ^7Payne\"", "\"^4Razor\""}), names);
}

}  // namespace
