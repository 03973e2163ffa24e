// A small browser for tests: loads the plug-in DLL, hands it a browser table with a
// counting and poisoning allocator, makes embeds in real windows, pumps messages, runs
// fake UDP servers on 127.0.0.1, counts what the process holds and reads painted pixels.
#ifndef FRAGSCOPE_TEST_PLUGIN_HOST_H
#define FRAGSCOPE_TEST_PLUGIN_HOST_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/npapi.h"
#include "panel/plugin_instance.h"
#include "core/win.h"

namespace fstest {

typedef std::vector<std::pair<std::string, std::string> > Attributes;

// Path of the DLL under test: $FRAGSCOPE_DLL, else NPSrvwatch.dll beside the test program.
std::string pluginPath();

// Loads the plug-in and starts it like a browser: NP_GetEntryPoints, then NP_Initialize
// with a table of the given version. The destructor calls NP_Shutdown and unloads it.
class PluginHost {
public:
    explicit PluginHost(uint16_t hostVersion = 0x0009, bool initialize = true);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    HMODULE module;
    NP_GetEntryPointsFunc getEntryPoints;
    NP_InitializeFunc initialize;
    NP_ShutdownFunc shutdown;
    NPPluginFuncs plugin;      // as NP_GetEntryPoints and NP_Initialize filled it
    NPNetscapeFuncs browser;   // the table given to NP_Initialize
    NPError initializeResult;
    bool shutDown;

    void shutdownNow();  // NP_Shutdown before the destructor, for tests of what it writes

    // Allocations through NPN_MemAlloc not yet given back through NPN_MemFree.
    static int liveAllocations();
    static int totalAllocations();
    static int totalFrees();  // blocks given back through NPN_MemFree
    // Freed allocations, kept poisoned and inaccessible: a use after free faults.
    static int quarantinedAllocations();
    // Reads and writes of quarantined blocks so far. The 64-bit Wine swallows an access
    // violation inside a window-message callback and goes on, so a test asks this.
    static int freedMemoryUses();
    // Makes the next NPN_MemAlloc answer null.
    static void failNextAllocation();
};

// The visible top-level page window that holds every embed; it counts WM_CLOSE instead
// of closing.
HWND pageWindow();
int closeRequests();

// One embed: a frame inside the page holding a child window of the given size, which
// the plug-in receives through NPP_SetWindow.
class Embed {
public:
    Embed(PluginHost& host, const char* mimeType, const Attributes& attributes, int width = 500, int height = 200,
          bool attach = true);
    ~Embed();
    Embed(const Embed&) = delete;
    Embed& operator=(const Embed&) = delete;

    NPError setWindow(HWND window);  // NPP_SetWindow with a descriptor of that window (null: none)
    NPError destroy();               // NPP_Destroy, once

    NPP npp() { return &npp_; }
    PluginInstance* record() { return (PluginInstance*)npp_.pdata; }
    HWND window() const { return child_; }
    HWND frame() const { return top_; }
    HWND topWindow() const { return pageWindow(); }
    NPError newResult;

private:
    PluginHost& host_;
    NPP_t npp_;
    NPWindow descriptor_;
    HWND top_;
    HWND child_;
    bool destroyed_;
    int slot_;
};

// Points the instance at a copy of its game's table, for a test to put its own operation
// or text into a slot of it. The copy must outlive the instance's use of it.
inline GameModule& useGameCopy(PluginInstance* record, GameModule& copy) {
    copy = *record->game;
    record->game = &copy;
    return copy;
}

// Dispatches messages of this thread until done() holds or timeoutMs pass; answers done().
// Ends on time even when the queue never runs empty.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
void pumpFor(int ms);
// Dispatches what is queued, at most `most` messages, without waiting; answers how many.
int dispatchQueued(int most = 256);

// A UDP server on 127.0.0.1 in a thread of its own. For every datagram it receives it
// calls the responder with the request and sends back each returned datagram, after the
// delay, to the sender.
class FakeUdpServer {
public:
    typedef std::function<std::vector<std::string>(const std::string& request)> Responder;
    explicit FakeUdpServer(Responder responder, int delayMs = 0, uint16_t port = 0);
    ~FakeUdpServer();
    FakeUdpServer(const FakeUdpServer&) = delete;
    FakeUdpServer& operator=(const FakeUdpServer&) = delete;

    uint16_t port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }
    int requestCount() const;
    std::vector<std::string> requests() const;
    // Sends a datagram from this server's socket to the last sender.
    void sendToLastSender(const std::string& datagram);

private:
    void run();
    Responder responder_;
    int delayMs_;
    SOCKET sock_;
    uint16_t port_;
    std::atomic<bool> stop_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    sockaddr_in lastSender_;
    std::thread thread_;
};

// Sends a datagram from a fresh socket (another sender) to 127.0.0.1:port.
void sendFromForeignSocket(uint16_t port, const std::string& datagram, uint16_t fromPort = 0);

// The painted pixels of a window's client area, read from its device context.
class Capture {
public:
    explicit Capture(HWND window);
    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF pixel(int x, int y) const;  // 0x00BBGGRR
    // Whether any pixel of the rectangle [left, right) x [top, bottom) has the colour.
    bool contains(COLORREF colour, int left, int top, int right, int bottom) const;
    // Saves a 24-bit BMP.
    bool saveBmp(const std::string& path) const;

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

// Wine takes a moment after process start to bring up its services; the Winsock start
// of the first PluginHost covers it. Tests use a Kingpin status reply builder often:
std::string kingpinReply(const std::string& info, const std::vector<std::string>& playerLines);

// What the process holds that a plug-in instance could leak. Windows stand for USER
// objects (GetGuiResources answers 0 under Wine); GDI objects and kernel handles are read
// from the process's handle tables.
struct ResourceCounts {
    int gdi, windows, handles, allocations;
};
ResourceCounts countResources();
// The classes of this thread's windows, for a message when a count differs.
std::string threadWindowClasses();
// The type and value of each kernel handle of this process, likewise.
std::string kernelHandleTypes();

// The texts of one list view, read back with LVM_GETITEMTEXTW, in UTF-8: rows of cells, in
// list order.
std::vector<std::vector<std::string> > listRows(HWND list);

// Points one import of a loaded module at a replacement: answers the address it held, or
// NULL when the module does not import that function by name from that DLL.
void* patchImport(HMODULE module, const char* dll, const char* function, void* replacement);

}  // namespace fstest

#endif
