// A server name that takes three seconds to resolve, on a page where another panel keeps
// refreshing: no message of the page's loop is held up, and the panel then shows the
// server. The test points the program's import of the socket layer's name lookup at
// slowNameLookup below, which answers one name slowly, as a slow name server would, and
// passes every other name to the socket layer.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/browser.h"
#include "plugin/exports.h"
#include "panel/plugin_instance.h"
#include "resources/resource.h"
#include "tests/wine/support/process_counts.h"
#include "tests/wine/support/plugin_host.h"

namespace {

const char SLOW_NAME[] = "slow.fragscope.test";
const int SLOW_LOOKUP_MS = 3000;
const char KINGPIN_TYPE[] = "application/x-fragscope-plugin";

std::mutex lookupsMutex;
std::vector<std::thread> slowLookups;
std::atomic<int> slowLookupsStarted(0);

// Writes what the socket layer writes into a lookup's buffer: the host entry, then its
// address list and the one address, 127.0.0.1.
void answerLookup(char* buffer) {
    hostent* host = (hostent*)buffer;
    char** list = (char**)(buffer + sizeof(hostent));
    in_addr* address = (in_addr*)(buffer + sizeof(hostent) + 2 * sizeof(char*));
    char* name = (char*)(address + 1);
    strcpy(name, SLOW_NAME);
    address->s_addr = inet_addr("127.0.0.1");
    list[0] = (char*)address;
    list[1] = NULL;
    host->h_name = name;
    host->h_aliases = &list[1];
    host->h_addrtype = AF_INET;
    host->h_length = (short)sizeof(in_addr);
    host->h_addr_list = list;
}

void joinSlowLookups() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(lookupsMutex);
        threads.swap(slowLookups);
    }
    for (std::thread& thread : threads) thread.join();
}

// The plug-in's copy linked into this program, started as a browser starts it; resources
// come from the DLL.
typedef HANDLE(WSAAPI* NameLookupFunc)(HWND window, u_int message, const char* name, char* buffer, int size);
NameLookupFunc socketLayerLookup = NULL;
HANDLE WSAAPI slowNameLookup(HWND window, u_int message, const char* name, char* buffer, int size);

// While it lives, the program's import of the socket layer's name lookup (through which the
// linked plug-in looks names up) points at slowNameLookup.
class SlowNames {
public:
    SlowNames() {
        socketLayerLookup = (NameLookupFunc)fstest::patchImport(GetModuleHandleA(NULL), "ws2_32.dll",
                                                                 "WSAAsyncGetHostByName", (void*)slowNameLookup);
    }
    ~SlowNames() {
        if (socketLayerLookup)
            fstest::patchImport(GetModuleHandleA(NULL), "ws2_32.dll", "WSAAsyncGetHostByName", (void*)socketLayerLookup);
    }
};

class LinkedPlugin {
public:
    LinkedPlugin() : host(0x0009, false), savedModule(moduleInstance) {
        moduleInstance = host.module;
        host.getEntryPoints = NP_GetEntryPoints;
        host.initialize = NP_Initialize;
        host.shutdown = NP_Shutdown;
        host.getEntryPoints(&host.plugin);
        host.initializeResult = host.initialize(&host.browser);
        host.shutDown = false;
    }
    ~LinkedPlugin() {
        host.shutdownNow();
        moduleInstance = savedModule;
    }
    fstest::PluginHost host;
    HINSTANCE savedModule;
};

// What one step of the page's loop took: the time it held the thread, and the processor
// time the thread spent on it.
struct StepTime {
    std::string name;
    double wallMs;
    double cpuMs;
};

// The slow panel's sendQuery, timed.
SendQueryFunc timedSendQuery = NULL;
double longestSendQuery = 0;
int sendQueryCalls = 0;
int timeSendQuery(PluginInstance* instance) {
    double start = fstest::clockMs();
    int result = timedSendQuery(instance);
    longestSendQuery = std::max(longestSendQuery, fstest::clockMs() - start);
    sendQueryCalls++;
    return result;
}

std::string reply(const char* hostName) {
    return fstest::kingpinReply(std::string("\\hostname\\") + hostName + "\\maxclients\\8", {});
}

fstest::FakeUdpServer::Responder answer(const std::string& datagram) {
    return [datagram](const std::string&) { return std::vector<std::string>{datagram}; };
}

TEST(SlowName, ThePageStaysResponsiveAndThePanelThenShowsTheServer) {
    SlowNames slowNames;
    ASSERT_TRUE(socketLayerLookup != NULL) << "the program does not import WSAAsyncGetHostByName";
    LinkedPlugin plugin;
    ASSERT_EQ(NPERR_NO_ERROR, plugin.host.initializeResult);
    fstest::FakeUdpServer slowServer(answer(reply("Far Away")));
    fstest::FakeUdpServer quickServer(answer(reply("Next Door")));
    fstest::Attributes slowAttributes{{"server", std::string(SLOW_NAME) + ":" + slowServer.portText()}};

    // Wine loads the controls' code and fonts with the first panel of a process.
    { fstest::Embed warmUp(plugin.host, KINGPIN_TYPE, fstest::Attributes{{"server", "127.0.0.1:1"}}, 300, 60); }

    std::vector<StepTime> steps;
    auto timed = [&](const char* name, const std::function<void()>& step) {
        double start = fstest::clockMs(), startCpu = fstest::threadProcessorMs();
        step();
        steps.push_back(StepTime{name, fstest::clockMs() - start, fstest::threadProcessorMs() - startCpu});
    };

    GameModule slowGame;
    std::unique_ptr<fstest::Embed> slow, quick, dropped;
    double pageStart = fstest::clockMs();
    // The lookup used to run inside the slow panel's sendQuery, on the page's thread.
    slow.reset(new fstest::Embed(plugin.host, KINGPIN_TYPE, slowAttributes, 300, 60, false));
    GameModule& timedGame = fstest::useGameCopy(slow->record(), slowGame);
    timedSendQuery = timedGame.sendQuery;
    timedGame.sendQuery = timeSendQuery;
    timed("attaching the slow panel", [&] { slow->setWindow(slow->window()); });
    timed("making the other panel", [&] {
        quick.reset(new fstest::Embed(plugin.host, KINGPIN_TYPE,
                                      fstest::Attributes{{"server", "127.0.0.1:" + quickServer.portText()}}, 300, 60));
    });
    // A panel destroyed while its lookup runs: the lookup's late answer must find nothing.
    timed("making a panel to drop", [&] { dropped.reset(new fstest::Embed(plugin.host, KINGPIN_TYPE, slowAttributes, 300, 60)); });
    timed("destroying it", [&] { dropped->destroy(); });
    EXPECT_STREQ("Waiting for response", slow->record()->statusText);

    int quickShown = 0, refreshes = 0;
    bool quickWasShown = false;
    double lastRefresh = fstest::clockMs();
    bool slowRefreshed = false;
    auto slowShown = [&] { return slow->record()->statusText[0] == '\0'; };
    while (!slowShown() && fstest::clockMs() - pageStart < SLOW_LOOKUP_MS + 3000) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            char name[64];
            snprintf(name, sizeof name, "message 0x%x to %s", message.message,
                     message.hwnd == slow->window() ? "the slow panel" : message.hwnd == quick->window() ? "the other panel" : "another window");
            timed(name, [&] {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            });
        }
        bool shownNow = quick->record()->statusText[0] == '\0';
        if (shownNow && !quickWasShown) quickShown++;
        quickWasShown = shownNow;
        if (fstest::clockMs() - lastRefresh >= 100) {  // the other panel keeps refreshing
            timed("a refresh of the other panel", [&] { SendMessageA(quick->window(), WM_COMMAND, IDC_REFRESH, 0); });
            refreshes++;
            quickWasShown = false;
            lastRefresh = fstest::clockMs();
        }
        if (!slowRefreshed && fstest::clockMs() - pageStart > 1000) {  // a refresh while the name is looked up
            timed("a refresh during the lookup", [&] { SendMessageA(slow->window(), WM_COMMAND, IDC_REFRESH, 0); });
            slowRefreshed = true;
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    }
    double slowAfter = fstest::clockMs() - pageStart;
    fstest::pumpFor(200);
    joinSlowLookups();
    fstest::pumpFor(50);  // the dropped panel's late answer is delivered and ignored

    EXPECT_STREQ("", slow->record()->statusText);
    EXPECT_STREQ("Far Away", slow->record()->hostName);
    EXPECT_GE(slowAfter, SLOW_LOOKUP_MS) << "the name was not looked up slowly";
    EXPECT_EQ(1, slowServer.requestCount()) << "the refresh during the lookup sent a query of its own";
    EXPECT_EQ(2, slowLookupsStarted.load()) << "a refresh during the lookup started another lookup";
    EXPECT_GE(refreshes, 10) << "the other panel was hardly refreshed";
    EXPECT_GE(quickShown, refreshes / 4) << "the other panel did not keep showing its replies";
    EXPECT_STREQ("Next Door", quick->record()->hostName);
    EXPECT_EQ(2, sendQueryCalls);  // the first paint's and the refresh's
    EXPECT_LT(longestSendQuery, 50.0) << "the name held the page's loop up";
    // The page's loop: every message it dispatched, and the refreshes it sent as a click
    // would. Making and destroying panels are the browser's own calls, outside the loop.
    // Each message is held to 50 ms of the thread's processor time: the work the thread
    // itself did for it. Its time on the clock adds what the thread waited for: the Wine
    // server and the X server drawing for it, and the processor that a loaded machine (two
    // cores shared by several builds and Wine programs) gave to others, which no bound
    // can hold. A wait is what a lookup on the browser's thread would be (three seconds
    // of the clock, hardly any processor time): the clock guards against that.
    const StepTime* longestCpu = NULL;
    const StepTime* longestWall = NULL;
    std::vector<double> loopWalls;
    for (const StepTime& step : steps) {
        if (longestWall == NULL || step.wallMs > longestWall->wallMs) longestWall = &step;
        bool inLoop = step.name.compare(0, 8, "message ") == 0 || step.name.compare(0, 10, "a refresh ") == 0;
        if (!inLoop) continue;
        loopWalls.push_back(step.wallMs);
        if (longestCpu == NULL || step.cpuMs > longestCpu->cpuMs) longestCpu = &step;
    }
    ASSERT_TRUE(longestCpu != NULL && longestWall != NULL);
    std::sort(loopWalls.begin(), loopWalls.end());
    EXPECT_LE(longestCpu->cpuMs, 50.0) << "the page's thread worked " << longestCpu->cpuMs << " ms on "
                                       << longestCpu->name;
    EXPECT_LT(longestWall->wallMs, 1000.0) << "the page's loop was held up for " << longestWall->wallMs << " ms by "
                                           << longestWall->name;
    printf("%d steps of the page's loop: the longest took %.1f ms of the thread's processor time (%s); on the clock "
           "median %.1f ms, longest %.1f ms; of every step, the longest %.1f ms (%s); longest sendQuery of the slow "
           "name %.1f ms\n",
           (int)loopWalls.size(), longestCpu->cpuMs, longestCpu->name.c_str(), loopWalls[loopWalls.size() / 2],
           loopWalls.back(), longestWall->wallMs, longestWall->name.c_str(), longestSendQuery);
}

// Stands in for WSAAsyncGetHostByName in the program's imports, which the linked plug-in
// calls through.
HANDLE WSAAPI slowNameLookup(HWND window, u_int message, const char* name, char* buffer, int size) {
    if (strcmp(name, SLOW_NAME) != 0) return socketLayerLookup(window, message, name, buffer, size);
    static uintptr_t lastTask = 0x5100;
    HANDLE task = (HANDLE)++lastTask;
    slowLookupsStarted++;
    std::lock_guard<std::mutex> lock(lookupsMutex);
    slowLookups.emplace_back([=] {
        Sleep(SLOW_LOOKUP_MS);
        answerLookup(buffer);
        PostMessageA(window, message, (WPARAM)task, WSAMAKEASYNCREPLY(256, 0));
    });
    return task;
}

}  // namespace
