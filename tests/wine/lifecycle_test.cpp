// Instances that come and go: after destroy or detach nothing of an instance reaches the
// window it held, and hundreds of instances leave no GDI object, window, kernel handle
// (sockets included) or browser allocation behind.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <vector>

#include "tests/wine/window_support.h"

using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;
using fswin::answer;

namespace {

struct Counts {
    int gdi, handles, windows, allocations;
};

Counts counts() {
    fstest::ResourceCounts now = fstest::countResources();
    return {now.gdi, now.handles, now.windows, now.allocations};
}

// Messages that reach a window after the instance left it.
int lateMessages = 0;
LRESULT CALLBACK countingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER || message == WM_SERVERREPLY) lateMessages++;
    return DefWindowProcA(window, message, wParam, lParam);
}

// One page that holds many embeds in turn, as a page that makes and drops instances
// from a script would: each embed is a child window of the one page window.
class Page {
public:
    explicit Page(PluginHost& host) : host_(host) {
        page_ = CreateWindowExA(0, "STATIC", "page", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 640,
                                480, NULL, NULL, NULL, NULL);
    }
    ~Page() { DestroyWindow(page_); }

    // One instance through its life: a query answered, auto refresh on, and, when
    // outstanding, a second query still on its way (socket open, reply timer armed)
    // when the page drops it.
    void instanceLife(const std::string& server, bool outstanding) {
        NPP_t npp;
        memset(&npp, 0, sizeof npp);
        std::string serverText = server;
        char* names[] = {(char*)"server"};
        char* values[] = {&serverText[0]};
        ASSERT_EQ(NPERR_NO_ERROR,
                  host_.plugin.newp((char*)fswin::KINGPIN_MIME, &npp, NP_EMBED, 1, names, values, NULL));
        HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 160, page_,
                                     NULL, NULL, NULL);
        NPWindow descriptor;
        memset(&descriptor, 0, sizeof descriptor);
        descriptor.window = child;
        descriptor.width = 400;
        descriptor.height = 160;
        descriptor.type = NPWindowTypeWindow;
        ASSERT_EQ(NPERR_NO_ERROR, host_.plugin.setwindow(&npp, &descriptor));
        PluginInstance* record = (PluginInstance*)npp.pdata;
        fstest::pumpUntil([&] { return IsWindowVisible(record->playersList); }, 2000);
        SendMessageA(child, WM_COMMAND, IDM_AUTOREFRESH, 0);
        if (outstanding) SendMessageA(child, WM_COMMAND, IDC_REFRESH, 0);
        ASSERT_EQ(NPERR_NO_ERROR, host_.plugin.destroy(&npp, NULL));
        DestroyWindow(child);
    }

private:
    PluginHost& host_;
    HWND page_;
};

TEST(Lifecycle, HundredsOfInstancesLeaveNothingBehind) {
    PluginHost host;
    FakeUdpServer server(answer(fswin::goodReply()), 0);
    std::string address = "127.0.0.1:" + server.portText();
    Page page(host);
    // Warm up: the first instances load the common controls and start their caches.
    for (int i = 0; i < 4; i++) page.instanceLife(address, i % 2 == 0);
    fstest::pumpFor(100);
    Counts before = counts();
    ASSERT_GT(before.gdi, 0) << "cannot read the GDI handle table";
    ASSERT_GT(before.handles, 0) << "cannot read the handle list";

    const int INSTANCES = 300;
    for (int i = 0; i < INSTANCES; i++) page.instanceLife(address, i % 2 == 0);
    fstest::pumpFor(100);
    Counts after = counts();
    EXPECT_GE(server.requestCount(), 4 + INSTANCES + INSTANCES / 2);
    // Wine's own caches and worker threads make or drop a handle or a GDI object now and
    // then, whatever the plug-in does; an instance that leaves anything behind shows as
    // hundreds over 300 instances, so a growth of one or two is Wine's, not ours.
    const int WINE_NOISE = 2;
    EXPECT_LE(after.gdi, before.gdi + WINE_NOISE) << "GDI objects";
    EXPECT_LE(after.handles, before.handles + WINE_NOISE) << "kernel handles and sockets";
    EXPECT_EQ(before.windows, after.windows) << "windows";
    EXPECT_EQ(0, after.allocations) << "instance records";
    printf("after %d instances: %d GDI objects, %d kernel handles, %d windows (before: %d, %d, %d)\n", INSTANCES,
           after.gdi, after.handles, after.windows, before.gdi, before.handles, before.windows);
}

TEST(Lifecycle, DestroyTakesDownEverythingTheWindowSideMade) {
    PluginHost host;
    FakeUdpServer server(answer(fswin::goodReply()), 500);
    Embed embed(host, fswin::KINGPIN_MIME, {{"server", "127.0.0.1:" + server.portText()}});
    PluginInstance* r = embed.record();
    SendMessageA(embed.window(), WM_COMMAND, IDM_AUTOREFRESH, 0);
    HWND controls[] = {r->refreshButton, r->aboutButton, r->joinButton};
    HGDIOBJ bitmaps[3];
    for (int i = 0; i < 3; i++) bitmaps[i] = (HGDIOBJ)SendMessageA(controls[i], BM_GETIMAGE, IMAGE_BITMAP, 0);
    HMENU menu = r->menu;
    SOCKET sock = r->sock;
    ASSERT_NE(INVALID_SOCKET, sock);
    HWND window = embed.window();

    ASSERT_EQ(NPERR_NO_ERROR, embed.destroy());
    int type = 0, length = sizeof type;
    EXPECT_EQ(SOCKET_ERROR, getsockopt(sock, SOL_SOCKET, SO_TYPE, (char*)&type, &length)) << "socket left open";
    for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(IsWindow(controls[i])) << i;
        EXPECT_EQ(0u, GetObjectType(bitmaps[i])) << "button bitmap " << i << ", its last panel destroyed";
    }
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(NULL, GetPropA(window, "instance->pdata"));
    EXPECT_EQ((LONG_PTR)DefWindowProcA, GetWindowLongPtrA(window, GWLP_WNDPROC));

    // Neither the reply timer, the auto-refresh timer nor the reply reaches the window.
    lateMessages = 0;
    SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)countingProc);
    fstest::pumpFor(2500);
    EXPECT_EQ(0, lateMessages);
    SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)DefWindowProcA);
}

// What a panel shows of the images every panel at its DPI shares: its buttons' three and
// its game's logo.
std::vector<HGDIOBJ> shownImages(PluginInstance* record) {
    std::vector<HGDIOBJ> images;
    for (HWND button : {record->refreshButton, record->aboutButton, record->joinButton})
        images.push_back((HGDIOBJ)SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0));
    images.push_back(record->logoBitmap);
    return images;
}

int liveBitmaps(const std::vector<HGDIOBJ>& images) {
    int live = 0;
    for (HGDIOBJ image : images) live += GetObjectType(image) == OBJ_BITMAP;
    return live;
}

// Panels at one DPI show one set of images. It is deleted when its last panel is
// destroyed, never while a panel still shows it, and at NP_Shutdown with the panels the
// browser left.
TEST(Lifecycle, PanelsShareTheirImagesUntilTheLastGoes) {
    PluginHost host;
    FakeUdpServer server(answer(fswin::goodReply()), 0);
    fstest::Attributes attributes{{"server", "127.0.0.1:" + server.portText()}};
    std::vector<std::unique_ptr<Embed>> panels;
    for (int i = 0; i < 3; i++) panels.emplace_back(new Embed(host, fswin::KINGPIN_MIME, attributes));
    std::vector<HGDIOBJ> images = shownImages(panels[0]->record());
    ASSERT_EQ(4, liveBitmaps(images));
    for (auto& panel : panels) EXPECT_EQ(images, shownImages(panel->record())) << "one set for every panel";

    for (size_t i = 0; i + 1 < panels.size(); i++) {
        ASSERT_EQ(NPERR_NO_ERROR, panels[i]->destroy());
        EXPECT_EQ(4, liveBitmaps(images)) << "deleted while " << panels.size() - 1 - i << " panels show it";
        EXPECT_EQ(images, shownImages(panels.back()->record()));
    }
    ASSERT_EQ(NPERR_NO_ERROR, panels.back()->destroy());
    EXPECT_EQ(0, liveBitmaps(images)) << "left alive after the last panel";

    // The set is made again for the next panel, and NP_Shutdown deletes it under the
    // panels the browser left.
    Embed left(host, fswin::KINGPIN_MIME, attributes);
    Embed other(host, fswin::KINGPIN_MIME, attributes);
    std::vector<HGDIOBJ> again = shownImages(left.record());
    ASSERT_EQ(4, liveBitmaps(again));
    EXPECT_EQ(again, shownImages(other.record()));
    host.shutdownNow();
    EXPECT_EQ(0, liveBitmaps(again)) << "left alive after NP_Shutdown";
    // A browser that starts the plug-in again destroys what it left.
    ASSERT_EQ(NPERR_NO_ERROR, host.initialize(&host.browser));
    host.shutDown = false;
}

// A detach leaves the old window alone; a re-attach brings the switched-on auto refresh
// to the new window, where it keeps querying.
TEST(Lifecycle, DetachAndReattach) {
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Orvane\\srvwatch", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
    DWORD previous = 0, length = sizeof previous, one = 1;
    bool had = RegQueryValueExA(key, "Auto Refresh", NULL, NULL, (BYTE*)&previous, &length) == ERROR_SUCCESS;
    RegSetValueExA(key, "Auto Refresh", 0, REG_DWORD, (const BYTE*)&one, sizeof one);
    {
        PluginHost host;
        FakeUdpServer server(answer(fswin::goodReply()), 300);
        Embed embed(host, fswin::KINGPIN_MIME, {{"server", "127.0.0.1:" + server.portText()}});
        SendMessageA(embed.window(), WM_COMMAND, IDM_AUTOREFRESH, 0);
        HWND first = embed.window();
        // The first query is on its way: counted by the server before the detach, so that
        // the count below holds only what the detached instance might send.
        ASSERT_TRUE(fstest::pumpUntil([&] { return server.requestCount() == 1; }));
        ASSERT_EQ(NPERR_NO_ERROR, embed.setWindow(NULL));
        EXPECT_EQ(NULL, GetPropA(first, "instance->pdata"));
        EXPECT_EQ((LONG_PTR)DefWindowProcA, GetWindowLongPtrA(first, GWLP_WNDPROC));
        lateMessages = 0;
        SetWindowLongPtrA(first, GWLP_WNDPROC, (LONG_PTR)countingProc);
        int requests = server.requestCount();
        fstest::pumpFor(2200);
        EXPECT_EQ(0, lateMessages) << "a timer or a notification reached the window after the detach";
        EXPECT_EQ(requests, server.requestCount()) << "auto refresh ran on while detached";
        SetWindowLongPtrA(first, GWLP_WNDPROC, (LONG_PTR)DefWindowProcA);

        HWND second = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 200, embed.topWindow(), NULL,
                                      NULL, NULL);
        ASSERT_EQ(NPERR_NO_ERROR, embed.setWindow(second));
        EXPECT_EQ(embed.record(), GetPropA(second, "instance->pdata"));
        EXPECT_TRUE(fstest::pumpUntil([&] { return server.requestCount() > requests; }, 2500))
            << "auto refresh did not follow the instance";
        EXPECT_TRUE(fstest::pumpUntil([&] { return IsWindowVisible(embed.record()->playersList); }, 2500));
        EXPECT_EQ(second, GetParent(embed.record()->playersList));
        embed.destroy();
        DestroyWindow(second);
    }
    if (had)
        RegSetValueExA(key, "Auto Refresh", 0, REG_DWORD, (const BYTE*)&previous, sizeof previous);
    else
        RegDeleteValueA(key, "Auto Refresh");
    RegCloseKey(key);
}

}  // namespace
