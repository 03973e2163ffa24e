// What the panel's bench (reply_bench) and its floor (floor_panel) share, so that both
// read the same servers and time the same way: the clock, the demo servers' ports file,
// the pump that adds up reply notifications, and the figures' lines.
#ifndef FRAGSCOPE_BENCH_TIMING_H
#define FRAGSCOPE_BENCH_TIMING_H

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/win.h"

#include <psapi.h>  // after the Windows headers it builds on

namespace bench {

inline double nowMs() {
    static double perMs = 0;
    LARGE_INTEGER t;
    if (perMs == 0) {
        QueryPerformanceFrequency(&t);
        perMs = (double)t.QuadPart / 1000.0;
    }
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / perMs;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A line of the demo servers' ports file: "game port queryport delay".
struct Server {
    std::string game;
    int port = 0;
    int delayMs = 0;
};

inline std::vector<Server> readPorts(const char* path) {
    std::vector<Server> servers;
    std::ifstream file(path);
    Server server;
    int queryPort;
    while (file >> server.game >> server.port >> queryPort >> server.delayMs) servers.push_back(server);
    return servers;
}

// The server-request count (bench/server_requests.sh) runs the programs with their
// marks on: each is a look-up of a global atom named for what happens there, one request
// that Wine's trace of its server shows with the name, so that bench/server_requests.py
// can count the requests between them. Off, a mark costs nothing.
inline bool& marksOn() {
    static bool on = false;
    return on;
}

inline void mark(const std::string& what) {
    if (marksOn()) GlobalFindAtomA(("fragscope-bench " + what).c_str());
}

// The marks around one reply's timing: just before its query is sent (the panel given its
// window, or Update clicked), and the timing ended.
inline void markSend(const char* game, const char* reply) { mark(std::string("send ") + game + " " + reply); }
inline void markEnd() { mark("end"); }

// Pumps like a browser and adds up the time that messages replyMessage take to dispatch
// (the last ends with the repaint), until quietMs pass without one after shown() holds.
// Answers -1 when that does not happen within 15 seconds.
template <typename Shown>
double timeReplies(UINT replyMessage, int quietMs, Shown shown) {
    double handling = 0, lastReply = 0, deadline = nowMs() + 15000;
    while (nowMs() < deadline) {
        if (shown() && lastReply > 0 && nowMs() - lastReply > quietMs) return handling;
        MSG message;
        if (!PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, NULL, FALSE, 1, QS_ALLINPUT);
            continue;
        }
        bool isReply = message.message == replyMessage;
        if (isReply) mark("dispatch");
        double start = nowMs();
        TranslateMessage(&message);
        DispatchMessageA(&message);
        if (isReply) {
            mark("dispatched");
            lastReply = nowMs();
            handling += lastReply - start;
        }
    }
    return -1;
}

// The process's private bytes; Wine answers 0 there, so under Wine its working set (its
// resident memory, as Linux counts it).
inline double privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters;
    memset(&counters, 0, sizeof counters);
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*)&counters, sizeof counters);
    return (double)(counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.WorkingSetSize);
}

// The memory figures of a footprint: the growth over all its panels a panel, the first
// panel's alone (what the first of a page brings, its page's receive thread included), and
// a panel's after the first (what each further panel adds). -1 where the panels did not all
// show.
inline void printFootprint(double before, double afterFirst, double afterAll, int panels, bool allShown) {
    printf("memory_bytes_per_panel %.0f\n", allShown ? (afterAll - before) / panels : -1.0);
    printf("memory_bytes_first_panel %.0f\n", allShown ? afterFirst - before : -1.0);
    printf("memory_bytes_per_further_panel %.0f\n",
           allShown && panels > 1 ? (afterAll - afterFirst) / (panels - 1) : -1.0);
}

// The panels whose memory is counted: FOOTPRINT_PANELS of FOOTPRINT_GAME, shown with their
// replies, each in a window of its own of FOOTPRINT_WIDTH x FOOTPRINT_HEIGHT. reply_bench's
// test browser stacks them down, so scripts/bench.sh's screen is FOOTPRINT_PANELS x
// FOOTPRINT_HEIGHT tall at least.
const char* const FOOTPRINT_GAME = "kingpin";
enum { FOOTPRINT_PANELS = 16, FOOTPRINT_WIDTH = 640, FOOTPRINT_HEIGHT = 400 };

inline void printFigures(const char* name, const char* game, const std::vector<double>& times) {
    printf("%s_ms.%s %.2f\n", name, game, median(times));
    printf("%s_min_ms.%s %.2f\n", name, game, times.empty() ? -1 : *std::min_element(times.begin(), times.end()));
}

}  // namespace bench

#endif
