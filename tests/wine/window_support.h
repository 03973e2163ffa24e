// What the window tests share: a Kingpin embed against its own fake server, control
// and menu probes, and a reference rendering of panel texts to compare pixels with.
#ifndef FRAGSCOPE_TEST_WINDOW_SUPPORT_H
#define FRAGSCOPE_TEST_WINDOW_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/wine/support/plugin_host.h"

namespace fswin {

extern const char KINGPIN_MIME[];
extern const char INFO[];  // hostname Bar Room, maxclients 16, mapname kpdm1

// Three players: Dragon (score 12, ping 75), the kid (3, 120), Ace (25, 40).
std::vector<std::string> threePlayers();
std::string goodReply();

fstest::FakeUdpServer::Responder answer(const std::string& reply);
fstest::FakeUdpServer::Responder silent();

// A Kingpin embed whose server attribute names a fake server on 127.0.0.1. The server
// is made first: attaching the window paints it, and the first paint sends the query.
class KingpinPanel {
public:
    KingpinPanel(fstest::PluginHost& host, fstest::FakeUdpServer::Responder responder, int delayMs = 0,
                 int width = 500, int height = 200, bool attach = true);
    PluginInstance* record() { return embed->record(); }
    HWND window() { return embed->window(); }
    // Sends a command to the plug-in window as a control or the menu would.
    void command(int id, int code = 0);
    bool waitForStatus(const char* status, int timeoutMs = 3000);
    bool waitForShown(int timeoutMs = 3000);

    std::unique_ptr<fstest::FakeUdpServer> server;
    std::unique_ptr<fstest::Embed> embed;
};

bool isEnabled(HWND control);
int menuItemCount(HMENU menu);
UINT menuItemState(HMENU menu, int position);  // 0xFFFFFFFF when there is no item
UINT menuItemId(HMENU menu, int position);

// The panel's font and colours drawn by the test itself onto black, at the size of the
// window, for comparison with what the plug-in painted.
class Reference {
public:
    Reference(int width, int height);
    void text(const char* text, UINT align, int x, int y, COLORREF colour);
    COLORREF pixel(int x, int y) const;
    // Width of text in the panel font, summed per character.
    static int charWidths(const char* text);

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

// Number of pixels in the rectangle where capture and reference differ.
int differingPixels(const fstest::Capture& capture, const Reference& reference, int left, int top, int right,
                    int bottom);

// A white 32-bit bitmap in a memory device context, read back pixel by pixel.
class MemoryCanvas {
public:
    MemoryCanvas(int width, int height);
    ~MemoryCanvas();
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;
    COLORREF pixel(int x, int y) const;
    // Where this picture differs from the expected one of the same size, for a failure
    // message; "" when every pixel agrees. An expected picture without any ink would make
    // the comparison prove nothing, so that is reported too.
    std::string differences(const MemoryCanvas& expected) const;
    HDC dc;

private:
    int width_, height_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
    uint32_t* bits_;
};

// The rectangle of a child window in its parent's client coordinates.
RECT childRect(HWND child);

}  // namespace fswin

#endif
