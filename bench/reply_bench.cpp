// Times the plug-in DLL ($FRAGSCOPE_DLL, else NPSrvwatch.dll beside this program) in a
// small browser of its own, against the demo servers with fixed delays: each game's largest
// reply from its notification to the end of the panel's repaint, the panel's first reply
// and a later one (after Update), a header-click sort of 64 players, NP_Initialize, and
// what a panel costs in GDI and USER objects and resident bytes. bench/floor_panel.cpp
// times a minimal program doing the same list work the same way.
// Prints one "name value" line per figure (milliseconds, counts, bytes; medians).
//   reply_bench LARGE_PORTS_FILE PAGE_PORTS_FILE [ROUNDS]
//   reply_bench --requests LARGE_PORTS_FILE
// (the largest replies come from the first file's servers; the footprint is taken with
// the second file's Kingpin servers). --requests takes one first and one later reply of
// each game, then again with the marks on (bench_timing.h), for the server-request count, and nothing
// else.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "resources/resource.h"
#include "tests/wine/support/plugin_host.h"


using fstest::Embed;
using fstest::PluginHost;

using bench::median;
using bench::nowMs;
using bench::printFigures;
using bench::privateBytes;
using bench::readPorts;

namespace {

const struct {
    const char* game;
    const char* mimeType;
} GAMES[] = {
    {"quake3", "application/x-fragscope-quake3"},
    {"kingpin", "application/x-fragscope-plugin"},
    {"halflife", "application/x-fragscope-halflife"},
    {"unreal", "application/x-fragscope-unreal"},
};

std::unique_ptr<Embed> makePanel(PluginHost& host, const char* mimeType, int port) {
    fstest::Attributes attributes{{"server", "127.0.0.1:" + std::to_string(port)}};
    return std::unique_ptr<Embed>(new Embed(host, mimeType, attributes, 640, 400, false));
}

bool shown(Embed& embed) { return embed.record() != NULL && IsWindowVisible(embed.record()->playersList); }

// The panel's reply notifications reach it through the plug-in's own window.
double timeReply(Embed& embed, int quietMs) {
    return bench::timeReplies(WM_SERVERREPLY, quietMs, [&] { return shown(embed); });
}

void benchReplies(PluginHost& host, const std::vector<bench::Server>& servers, int rounds) {
    for (const auto& game : GAMES) {
        const bench::Server* server = NULL;
        for (const bench::Server& s : servers)
            if (s.game == game.game && (server == NULL || s.delayMs < server->delayMs)) server = &s;
        if (server == NULL) continue;
        std::vector<double> first, later;
        int rows = 0;
        for (int round = 0; round < rounds; round++) {
            std::unique_ptr<Embed> panel = makePanel(host, game.mimeType, server->port);
            bench::markSend(game.game, "first");
            panel->setWindow(panel->window());
            double ms = timeReply(*panel, 150);
            bench::markEnd();
            if (ms < 0) continue;
            first.push_back(ms);
            rows = (int)SendMessageA(panel->record()->playersList, LVM_GETITEMCOUNT, 0, 0);
            // A click on Update: the lists go, the query goes out again.
            bench::markSend(game.game, "later");
            SendMessageA(panel->window(), WM_COMMAND, MAKEWPARAM(IDC_REFRESH, BN_CLICKED), 0);
            ms = timeReply(*panel, 150);
            bench::markEnd();
            if (ms >= 0) later.push_back(ms);
        }
        printFigures("reply_to_repaint", game.game, first);
        printFigures("later_reply_to_repaint", game.game, later);
        printf("reply_players.%s %d\n", game.game, rows);
        printf("reply_rounds.%s %d\n", game.game, (int)first.size());
    }
}

// A header click on the players list's score column, as the list reports it.
void clickScoreColumn(Embed& embed) {
    NMLISTVIEW click;
    memset(&click, 0, sizeof click);
    click.hdr.hwndFrom = embed.record()->playersList;
    click.hdr.idFrom = IDC_PLAYERSLIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = 1;
    SendMessageA(embed.window(), WM_NOTIFY, IDC_PLAYERSLIST, (LPARAM)&click);
}

void benchSort(PluginHost& host, const std::vector<bench::Server>& servers, int rounds) {
    for (const bench::Server& s : servers) {
        if (s.game != "kingpin") continue;
        std::unique_ptr<Embed> panel = makePanel(host, "application/x-fragscope-plugin", s.port);
        panel->setWindow(panel->window());
        if (!fstest::pumpUntil([&] { return shown(*panel); }, 3000)) return;
        std::vector<double> times;
        for (int round = 0; round < rounds * 3; round++) {
            double start = nowMs();
            clickScoreColumn(*panel);
            times.push_back(nowMs() - start);
        }
        printf("sort_rows %d\n", (int)SendMessageA(panel->record()->playersList, LVM_GETITEMCOUNT, 0, 0));
        printf("sort_ms %.3f\n", median(times));
        printf("sort_min_ms %.3f\n", *std::min_element(times.begin(), times.end()));
        return;
    }
}

BOOL CALLBACK countChild(HWND, LPARAM counter) {
    ++*(int*)counter;
    return TRUE;
}

int countChildren(HWND window) {
    int count = 0;
    EnumChildWindows(window, countChild, (LPARAM)&count);
    return count;
}

void benchStart(int rounds) {
    std::vector<double> times;
    for (int round = 0; round < rounds; round++) {
        PluginHost host(0x0009, false);
        if (host.module == NULL) return;
        host.getEntryPoints(&host.plugin);
        double start = nowMs();
        host.initializeResult = host.initialize(&host.browser);
        times.push_back(nowMs() - start);
        host.shutDown = false;
    }
    printf("np_initialize_ms %.3f\n", median(times));
}

// Sixteen panels of one game with their replies shown, less the same embeds before the
// plug-in had their windows; the first panel is shown alone first.
void benchFootprint(PluginHost& host, const std::vector<bench::Server>& servers) {
    std::vector<std::unique_ptr<Embed>> panels;
    for (const bench::Server& s : servers)
        if (s.game == bench::FOOTPRINT_GAME && panels.size() < bench::FOOTPRINT_PANELS)
            panels.push_back(makePanel(host, "application/x-fragscope-plugin", s.port));
    if (panels.empty()) return;
    HANDLE process = GetCurrentProcess();
    DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS), user = GetGuiResources(process, GR_USEROBJECTS);
    double bytes = privateBytes();
    panels[0]->setWindow(panels[0]->window());
    fstest::pumpUntil([&] { return shown(*panels[0]); }, 5000);
    double firstBytes = privateBytes();
    for (size_t i = 1; i < panels.size(); i++) panels[i]->setWindow(panels[i]->window());
    bool allShown = fstest::pumpUntil([&] {
        for (auto& panel : panels)
            if (!shown(*panel)) return false;
        return true;
    }, 5000);
    double count = (double)panels.size();
    printf("panels %d\n", (int)panels.size());
    // Wine counts neither (it answers 0): such a figure reads n/a.
    DWORD gdiAfter = GetGuiResources(process, GR_GDIOBJECTS), userAfter = GetGuiResources(process, GR_USEROBJECTS);
    if (gdiAfter == 0) printf("gdi_objects_per_panel n/a\n");
    else printf("gdi_objects_per_panel %.1f\n", (gdiAfter - gdi) / count);
    if (userAfter == 0) printf("user_objects_per_panel n/a\n");
    else printf("user_objects_per_panel %.1f\n", (userAfter - user) / count);
    bench::printFootprint(bytes, firstBytes, privateBytes(), (int)panels.size(), allShown);
    printf("child_windows_per_panel %.1f\n", countChildren(panels[0]->window()) * 1.0);
}

// One round of each game's replies with the marks on.
int countRequests(const char* portsFile) {
    std::vector<bench::Server> servers = readPorts(portsFile);
    PluginHost host;
    if (servers.empty() || host.module == NULL) return 1;
    benchReplies(host, servers, 1);  // the process warmed up as a page's would be
    bench::marksOn() = true;
    benchReplies(host, servers, 1);
    fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--requests") == 0) return countRequests(argv[2]);
    if (argc < 3) {
        fprintf(stderr, "usage: reply_bench LARGE_PORTS_FILE PAGE_PORTS_FILE [ROUNDS]\n"
                        "       reply_bench --requests LARGE_PORTS_FILE\n");
        return 2;
    }
    std::vector<bench::Server> servers = readPorts(argv[1]);
    std::vector<bench::Server> pageServers = readPorts(argv[2]);
    int rounds = argc > 3 ? atoi(argv[3]) : 7;
    if (servers.empty() || rounds < 1) {
        fprintf(stderr, "reply_bench: no servers in %s\n", argv[1]);
        return 1;
    }
    double before = privateBytes();
    {
        PluginHost host;
        if (host.module == NULL) {
            fprintf(stderr, "reply_bench: cannot load %s\n", fstest::pluginPath().c_str());
            return 1;
        }
        printf("memory_bytes_loaded %.0f\n", privateBytes() - before);
        benchReplies(host, servers, rounds);
        benchSort(host, servers, rounds);
        benchFootprint(host, pageServers);
    }
    benchStart(rounds);
    fflush(stdout);
    return 0;
}
