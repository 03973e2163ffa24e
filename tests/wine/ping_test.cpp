// The ping a panel shows is the network's round trip: the reply is timed when it arrives,
// not when the browser's thread gets round to it, for every panel of a page and while the
// thread is busy. The threads that do the timing: tests/wine/receive_thread_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "tests/wine/window_support.h"

using fstest::Embed;
using fstest::PluginHost;

namespace {

const int SERVER_DELAY_MS = 50;

double counterMs() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

// A Kingpin server on 127.0.0.1 that answers every request after about 50 ms and notes
// how long it held the request, from its arrival to the reply's send, on the same clock
// as the plug-in's. A query's true round trip is longer than that hold, and only by the
// loopback's fraction of a millisecond, however late a loaded machine wakes the server.
class TimedServer {
public:
    TimedServer() : stop_(false), held_(-1) {
        sock_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address;
        memset(&address, 0, sizeof address);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(sock_, (sockaddr*)&address, sizeof address);
        int length = sizeof address;
        getsockname(sock_, (sockaddr*)&address, &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~TimedServer() {
        stop_ = true;
        thread_.join();
        closesocket(sock_);
    }
    std::string serverText() const { return "127.0.0.1:" + std::to_string(port_); }
    double held() const { return held_; }  // ms, of the last request; -1 before one

private:
    void run() {
        const std::string reply = fstest::kingpinReply(fswin::INFO, fswin::threePlayers());
        char buffer[2048];
        while (!stop_) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(sock_, &readable);
            timeval wait = {0, 20000};
            if (select(0, &readable, NULL, NULL, &wait) <= 0) continue;
            sockaddr_in from;
            int fromLength = sizeof from;
            if (recvfrom(sock_, buffer, sizeof buffer, 0, (sockaddr*)&from, &fromLength) < 0) continue;
            double arrived = counterMs();
            Sleep(SERVER_DELAY_MS);
            held_ = counterMs() - arrived;  // noted before the reply can reach the panel
            sendto(sock_, reply.data(), (int)reply.size(), 0, (sockaddr*)&from, fromLength);
        }
    }
    SOCKET sock_;
    uint16_t port_;
    std::atomic<bool> stop_;
    std::atomic<double> held_;
    std::thread thread_;
};

// The ping is the true round trip truncated: at least the server's hold. Above it only
// by the loopback's fraction of a millisecond and by how late the machine wakes the
// thread that stamps the arrival: a couple of milliseconds on a quiet machine (the
// figure lives in bench/ping_vs_quakestat.sh), tens on a machine loaded many times over,
// where these tests also run. The guard of 20 ms cannot flake there and still catches a
// reply timed when the browser's thread got round to it: that reads 150 ms high below.
const int WAKE_ALLOWANCE_MS = 20;
bool isNetworkPing(int ping, double held) { return held >= 0 && ping >= (int)held && ping <= held + WAKE_ALLOWANCE_MS; }

// A Kingpin embed on its own timed server; attaching it sends its first query.
struct TimedPanel {
    TimedPanel(PluginHost& host, int height)
        : embed(host, fswin::KINGPIN_MIME, fstest::Attributes{{"server", server.serverText()}}, 300, height) {}
    int ping() { return embed.record()->pingText[0] == '\0' ? -1 : atoi(embed.record()->pingText); }
    bool pingsNetwork() { return isNetworkPing(ping(), server.held()); }
    TimedServer server;
    Embed embed;
};

// A window of the browser's thread that keeps it busy: each of its messages blocks the
// thread for blockMs and posts the next, until stopped.
class BusyWindow {
public:
    explicit BusyWindow(int blockMs) : blockMs_(blockMs), running_(false) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA windowClass;
            memset(&windowClass, 0, sizeof windowClass);
            windowClass.lpfnWndProc = proc;
            windowClass.lpszClassName = "FragscopeTestBusy";
            RegisterClassA(&windowClass);
            registered = true;
        }
        window_ = CreateWindowExA(0, "FragscopeTestBusy", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
        SetWindowLongPtrA(window_, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~BusyWindow() { DestroyWindow(window_); }
    // Busy for about ms from now; the loop gets to other messages between the blocks.
    void start(int ms) {
        until_ = GetTickCount() + ms;
        running_ = true;
        PostMessageA(window_, WM_APP, 0, 0);
    }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        BusyWindow* self = (BusyWindow*)GetWindowLongPtrA(window, GWLP_USERDATA);
        if (message != WM_APP || self == NULL) return DefWindowProcA(window, message, wParam, lParam);
        if (!self->running_ || (int)(GetTickCount() - self->until_) >= 0) return 0;
        Sleep(self->blockMs_);
        PostMessageA(window, WM_APP, 0, 0);
        return 0;
    }
    int blockMs_;
    bool running_;
    DWORD until_;
    HWND window_;
};

// Each panel's first query, on a page of 16 that are made one after the other: while one
// panel is being made, the replies of the others arrive. A loaded machine may wake a
// thread late on any page, so each place on the page gets up to five pages.
TEST(Ping, EveryPanelOfASixteenPanelPageShowsTheNetworksRoundTrip) {
    PluginHost host;
    const size_t PANELS = 16;
    std::vector<bool> good(PANELS, false);  // per place on the page, over up to five pages
    std::vector<std::string> seen(PANELS);
    for (int attempt = 0; attempt < 5 && std::count(good.begin(), good.end(), true) < (int)PANELS; attempt++) {
        std::vector<std::unique_ptr<TimedPanel>> page;
        for (size_t i = 0; i < PANELS; i++) page.emplace_back(new TimedPanel(host, 40));
        ASSERT_TRUE(fstest::pumpUntil([&] {
            for (auto& panel : page)
                if (panel->ping() < 0) return false;
            return true;
        }));
        for (size_t i = 0; i < PANELS; i++) {
            if (page[i]->pingsNetwork()) good[i] = true;
            seen[i] += " " + std::to_string(page[i]->ping()) + "/" + std::to_string(page[i]->server.held());
        }
    }
    for (size_t i = 0; i < PANELS; i++) EXPECT_TRUE(good[i]) << "panel " << i << ", ping/hold:" << seen[i];
}

// The reply arrives while a window of the same thread holds the thread for 200 ms.
TEST(Ping, TheReplyIsTimedOnArrivalWhileTheBrowsersThreadIsBusy) {
    PluginHost host;
    BusyWindow busy(200);
    std::string seen;
    for (int attempt = 0; attempt < 5; attempt++) {
        TimedPanel panel(host, 200);  // attaching sends the first query
        busy.start(1);                // one block of 200 ms, from right after the send
        ASSERT_TRUE(fstest::pumpUntil([&] { return panel.ping() >= 0; })) << panel.embed.record()->statusText;
        if (panel.pingsNetwork()) return;
        seen += " " + std::to_string(panel.ping()) + " for a hold of " + std::to_string(panel.server.held()) + " ms;";
    }
    ADD_FAILURE() << seen;
}

}  // namespace
