// The painted status panel, checked on its pixels against the same texts drawn by the
// test in the panel's font; the logo threshold; the time a 64-player reply takes to show.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/wine/window_support.h"

using fstest::Capture;
using fstest::PluginHost;
using fswin::KingpinPanel;
using fswin::Reference;
using fswin::answer;
using fswin::differingPixels;
using fswin::silent;

namespace {

const COLORREF WHITE = RGB(255, 255, 255);
const COLORREF RED = RGB(255, 0, 0);
const COLORREF LOGO_GOLD = RGB(210, 170, 40);  // the Kingpin emblem's colour
const int TOP_BAND = 17;                        // text rows above the buttons and lists

void repaint(KingpinPanel& panel) {
    InvalidateRect(panel.window(), NULL, TRUE);
    UpdateWindow(panel.window());
}

std::string address(KingpinPanel& panel) { return "127.0.0.1:" + panel.server->portText(); }

TEST(Panel, TitleServerAndStatusWhileWaiting) {
    PluginHost host;
    KingpinPanel panel(host, silent());
    Capture capture(panel.window());
    Reference expected(500, 200);
    expected.text("Fragscope v1.0", TA_LEFT | TA_TOP, 3, 3, WHITE);
    expected.text(address(panel).c_str(), TA_CENTER | TA_TOP, 250, 3, WHITE);
    expected.text("Waiting for response", TA_CENTER | TA_BASELINE, 250, 100, WHITE);
    EXPECT_EQ(0, differingPixels(capture, expected, 0, 0, 500, TOP_BAND)) << "title row";
    EXPECT_EQ(0, differingPixels(capture, expected, 60, 19, 500, 198)) << "status and the ground";
    EXPECT_TRUE(capture.contains(WHITE, 3, 3, 10, TOP_BAND));
    EXPECT_FALSE(capture.contains(WHITE, 0, 0, 3, TOP_BAND)) << "nothing left of x 3";
}

TEST(Panel, HostNameStaysThroughARefreshAndTimeout) {
    PluginHost host;
    int requests = 0;
    KingpinPanel panel(host, [&](const std::string&) {
        return ++requests == 1 ? std::vector<std::string>{fswin::goodReply()} : std::vector<std::string>();
    });
    ASSERT_TRUE(panel.waitForShown());
    panel.command(IDC_REFRESH);
    ASSERT_TRUE(panel.waitForStatus("Timed out"));
    Capture capture(panel.window());
    Reference expected(500, 200);
    expected.text("Fragscope v1.0", TA_LEFT | TA_TOP, 3, 3, WHITE);
    expected.text(("Bar Room - " + address(panel)).c_str(), TA_CENTER | TA_TOP, 250, 3, WHITE);
    expected.text("Timed out", TA_CENTER | TA_BASELINE, 250, 100, WHITE);
    EXPECT_EQ(0, differingPixels(capture, expected, 0, 0, 500, TOP_BAND));
    EXPECT_EQ(0, differingPixels(capture, expected, 60, 19, 500, 198));
}

// Ping and player count are drawn right-aligned in the top row while the lists show.
TEST(Panel, PingAndPlayerCountColours) {
    PluginHost host;
    KingpinPanel panel(host, answer(fswin::goodReply()));
    ASSERT_TRUE(panel.waitForShown());
    const struct {
        const char* ping;
        const char* count;
        const char* max;
        COLORREF pingColour;
        COLORREF countColour;
    } cases[] = {
        {"149", "8", "16", WHITE, WHITE},  {"150", "16", "16", RED, RED},  {"", "08", "8", WHITE, WHITE},
        {"1234", "3", "16", RED, WHITE},   {"7", "0", "0", WHITE, RED},
    };
    std::string title = "Bar Room - " + address(panel);
    for (const auto& c : cases) {
        PluginInstance* r = panel.record();
        strcpy(r->pingText, c.ping);
        strcpy(r->playerCountText, c.count);
        strcpy(r->maxPlayersText, c.max);
        repaint(panel);
        Capture capture(panel.window());
        std::string pingLabel = std::string(c.ping) + " ms";
        std::string playersLabel = std::string(c.count) + "/" + c.max;
        Reference expected(500, 200);
        expected.text("Fragscope v1.0", TA_LEFT | TA_TOP, 3, 3, WHITE);
        expected.text(title.c_str(), TA_CENTER | TA_TOP, 250, 3, WHITE);
        expected.text(pingLabel.c_str(), TA_RIGHT | TA_TOP, 497, 3, c.pingColour);
        int p = Reference::charWidths(pingLabel.c_str());
        expected.text(playersLabel.c_str(), TA_RIGHT | TA_TOP, 500 - p - 10, 3, c.countColour);
        EXPECT_EQ(0, differingPixels(capture, expected, 0, 0, 500, TOP_BAND)) << pingLabel << " " << playersLabel;
        EXPECT_TRUE(capture.contains(c.pingColour, 497 - p, 3, 497, TOP_BAND)) << pingLabel;
    }
}

TEST(Panel, NoPingOrCountWithoutLists) {
    PluginHost host;
    KingpinPanel panel(host, silent());
    ASSERT_TRUE(panel.waitForStatus("Timed out"));
    PluginInstance* r = panel.record();
    strcpy(r->pingText, "150");
    strcpy(r->playerCountText, "16");
    strcpy(r->maxPlayersText, "16");
    repaint(panel);
    Capture capture(panel.window());
    Reference expected(500, 200);
    expected.text("Fragscope v1.0", TA_LEFT | TA_TOP, 3, 3, WHITE);
    expected.text(address(panel).c_str(), TA_CENTER | TA_TOP, 250, 3, WHITE);
    EXPECT_EQ(0, differingPixels(capture, expected, 0, 0, 500, TOP_BAND));
    EXPECT_FALSE(capture.contains(RED, 0, 0, 500, 200));
}

TEST(Panel, LogoFromAClientHeightOf134) {
    PluginHost host;
    const struct {
        int height;
        bool logo;
    } cases[] = {{133, false}, {134, true}, {200, true}};
    for (const auto& c : cases) {
        KingpinPanel panel(host, silent(), 0, 300, c.height);
        Capture capture(panel.window());
        EXPECT_EQ(c.logo, capture.contains(LOGO_GOLD, 5, 82, 55, 132)) << c.height;
        EXPECT_FALSE(capture.contains(LOGO_GOLD, 0, 0, 300, 82)) << c.height;
        EXPECT_FALSE(capture.contains(LOGO_GOLD, 55, 0, 300, c.height)) << c.height;
        if (c.logo) EXPECT_EQ(RGB(0, 0, 0), capture.pixel(5, 82)) << "the logo's black ground";
    }
}

// The longest name a reply can give with the longest server text the page can give make
// a title of 262 characters: the name is cut and marked, the address stays whole.
TEST(Panel, AnOverLongServerTitleKeepsTheAddressWhole) {
    std::string longName(127, 'W');
    PluginHost host;
    KingpinPanel panel(host, answer(fstest::kingpinReply("\\hostname\\" + longName + "\\maxclients\\8", {})));
    ASSERT_TRUE(panel.waitForShown());
    PluginInstance* r = panel.record();
    EXPECT_EQ(longName, r->hostName);
    std::string server = "kingpin-" + std::string(111, 'x') + ".example";
    ASSERT_EQ(127u, server.size());
    strcpy(r->server, server.c_str());
    r->port = "31510";
    strcpy(r->pingText, "5");
    strcpy(r->playerCountText, "0");
    strcpy(r->maxPlayersText, "8");
    repaint(panel);
    Capture capture(panel.window());
    std::string title = std::string(116, 'W') + "... - " + server + ":31510";
    ASSERT_EQ(255u, title.size());
    Reference expected(500, 200);
    expected.text("Fragscope v1.0", TA_LEFT | TA_TOP, 3, 3, WHITE);
    expected.text(title.c_str(), TA_CENTER | TA_TOP, 250, 3, WHITE);
    expected.text("5 ms", TA_RIGHT | TA_TOP, 497, 3, WHITE);
    expected.text("0/8", TA_RIGHT | TA_TOP, 500 - Reference::charWidths("5 ms") - 10, 3, WHITE);
    EXPECT_EQ(0, differingPixels(capture, expected, 0, 0, 500, TOP_BAND));
}

std::vector<std::string> playerLines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; i++)
        lines.push_back(std::to_string((i * 37) % 50) + " " + std::to_string(20 + i) + " \"Player " +
                        std::to_string(i + 1) + "\"");
    return lines;
}

std::string richInfo() {
    return std::string(fswin::INFO).replace(std::string(fswin::INFO).find("16"), 2, "64") +
           "\\version\\1.21\\fraglimit\\30\\timelimit\\20\\dmflags\\16";
}

BOOL CALLBACK countChild(HWND, LPARAM counter) {
    ++*(int*)counter;
    return TRUE;
}

// A reply shows lists made before it; a refresh hides them. No window is made or
// destroyed on a reply's time, the first or a later one.
TEST(Panel, RepliesAndRefreshesMakeNoWindows) {
    PluginHost host;
    KingpinPanel panel(host, answer(fstest::kingpinReply(richInfo(), playerLines(64))), 0, 640, 400);
    ASSERT_TRUE(panel.waitForShown());
    HWND players = panel.record()->playersList;
    auto countChildren = [](HWND window) {
        int count = 0;
        EnumChildWindows(window, countChild, (LPARAM)&count);
        return count;
    };
    int children = countChildren(panel.window());
    EXPECT_EQ(7, children) << "three buttons, two lists and their headers";
    for (int round = 0; round < 3; round++) {
        panel.command(IDC_REFRESH);
        EXPECT_FALSE(IsWindowVisible(panel.record()->playersList)) << "a refresh removes the lists";
        ASSERT_TRUE(panel.waitForShown());
        EXPECT_EQ(64, (int)SendMessageA(panel.record()->playersList, LVM_GETITEMCOUNT, 0, 0));
    }
    EXPECT_EQ(players, panel.record()->playersList);
    EXPECT_EQ(children, countChildren(panel.window()));
}

LONG propertyReads = 0;
HANDLE WINAPI countPropertyRead(HWND hwnd, LPCSTR name) {
    InterlockedIncrement(&propertyReads);
    return GetPropA(hwnd, name);
}

// The window procedure finds its instance for every message, and the lists send the panel
// a notification for every row they take and every cell they draw: hundreds for a reply.
// Under Wine each read of a window property is a round trip to Wine's server, which made
// those lookups a third of a reply's time, so the instance is not looked up on the window
// for each of them.
TEST(Panel, AReplyDoesNotAskTheWindowForItsInstanceAtEveryMessage) {
    PluginHost host;
    KingpinPanel panel(host, answer(fstest::kingpinReply(richInfo(), playerLines(64))), 0, 640, 400);
    ASSERT_TRUE(panel.waitForShown());
    void* original = fstest::patchImport(host.module, "user32.dll", "GetPropA", (void*)countPropertyRead);
    ASSERT_NE(nullptr, original) << "the plug-in reads its window properties through GetPropA";
    propertyReads = 0;
    for (int round = 0; round < 3; round++) {
        panel.command(IDC_REFRESH);
        ASSERT_TRUE(panel.waitForShown());
        repaint(panel);
        UpdateWindow(panel.record()->playersList);
        UpdateWindow(panel.record()->rulesList);
    }
    fstest::patchImport(host.module, "user32.dll", "GetPropA", original);
    EXPECT_EQ(64, (int)SendMessageA(panel.record()->playersList, LVM_GETITEMCOUNT, 0, 0));
    // Each of the three replies sends the panel at least one notification per player row.
    EXPECT_LE(propertyReads, 6) << "property reads over three replies of 64 rows";
}

// FRAGSCOPE_SCREENSHOT=<file.bmp> saves the first filled panel; docs/kingpin-panel.png
// is that file converted with ImageMagick.
// Pumps like a browser and times one reply: from the moment the notification is taken
// from the queue to the end of the panel's repaint (the dispatch repaints at once), and
// on until the lists have painted their rows as well.
TEST(Panel, TimeFromA64PlayerReplyToTheEndOfTheRepaint) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    auto ms = [&](LONGLONG ticks) { return (double)ticks * 1000.0 / (double)frequency.QuadPart; };

    PluginHost host;
    std::vector<double> panelTimes, fullTimes, fromSend;
    for (int round = 0; round < 5; round++) {
        LARGE_INTEGER sent = {};
        std::string reply = fstest::kingpinReply(richInfo(), playerLines(64));
        KingpinPanel panel(host, [&](const std::string&) {
            QueryPerformanceCounter(&sent);
            return std::vector<std::string>{reply};
        }, 0, 640, 400, false);
        panel.embed->setWindow(panel.window());
        LARGE_INTEGER start = {}, painted = {}, listed = {};
        DWORD deadline = GetTickCount() + 3000;
        while (painted.QuadPart == 0 && GetTickCount() < deadline) {
            MSG message;
            if (!PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
                continue;
            }
            bool isReply = message.message == WM_SERVERREPLY;  // to the plug-in's own window
            if (isReply) QueryPerformanceCounter(&start);
            TranslateMessage(&message);
            DispatchMessageA(&message);
            if (isReply && IsWindowVisible(panel.record()->playersList)) QueryPerformanceCounter(&painted);
        }
        ASSERT_NE(0, painted.QuadPart) << panel.record()->statusText;
        ASSERT_EQ(64, (int)SendMessageA(panel.record()->playersList, LVM_GETITEMCOUNT, 0, 0));
        RECT dirty;
        while (GetUpdateRect(panel.record()->playersList, &dirty, FALSE) ||
               GetUpdateRect(panel.record()->rulesList, &dirty, FALSE)) {
            MSG message;
            if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        QueryPerformanceCounter(&listed);
        panelTimes.push_back(ms(painted.QuadPart - start.QuadPart));
        fullTimes.push_back(ms(listed.QuadPart - start.QuadPart));
        fromSend.push_back(ms(listed.QuadPart - sent.QuadPart));

        const char* shot = getenv("FRAGSCOPE_SCREENSHOT");
        if (round == 0 && shot != NULL && shot[0] != '\0') {
            Capture capture(panel.window());
            EXPECT_TRUE(capture.saveBmp(shot));
        }
    }
    std::sort(panelTimes.begin(), panelTimes.end());
    std::sort(fullTimes.begin(), fullTimes.end());
    std::sort(fromSend.begin(), fromSend.end());
    printf("64-player reply, median of %d: notification to end of panel repaint %.2f ms, "
           "to lists painted %.2f ms, server send to lists painted %.2f ms (slowest %.2f ms)\n",
           (int)fullTimes.size(), panelTimes[2], fullTimes[2], fromSend[2], fromSend.back());
    EXPECT_LT(fullTimes[2], 500.0) << "a reply should show well within half a second";
}

}  // namespace
