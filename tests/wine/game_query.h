// Drives the query of a game module inside the loaded plug-in, without the plug-in's
// window procedure: an embed chosen by MIME type whose socket notifications go to a
// window of the test that calls handleReply for each one; the rows are read from the
// panel data. For the Half Life and Unreal Tournament tests.
#ifndef FRAGSCOPE_TEST_GAME_QUERY_H
#define FRAGSCOPE_TEST_GAME_QUERY_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "query/query.h"
#include "resources/resource.h"
#include "tests/wine/support/plugin_host.h"

namespace fstest {

class GameQuery {
public:
    typedef std::vector<std::vector<std::string> > Rows;

    GameQuery(PluginHost& host, const char* mimeType, const std::string& server)
        : embed(host, mimeType, Attributes{{"server", server}}, 200, 100, false) {
        registerClass();
        window_ = CreateWindowExA(0, CLASS_NAME, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, NULL, NULL, NULL, NULL);
        SetWindowLongPtrA(window_, GWLP_USERDATA, (LONG_PTR)this);
        record()->hwnd = window_;
    }
    ~GameQuery() {
        record()->hwnd = NULL;
        embed.destroy();
        DestroyWindow(window_);
    }

    PluginInstance* record() { return embed.record(); }
    int send() { return record()->game->sendQuery(record()); }
    // Pumps until `count` replies have been handled in all, or the time is up.
    bool waitForResults(size_t count, int timeoutMs = 3000) {
        return pumpUntil([&] { return results.size() >= count; }, timeoutMs);
    }
    // As a list takes them before the window sorts it: each row at the top.
    Rows rules() { return rowsAsListed(record()->rules, 2); }
    Rows players() { return rowsAsListed(record()->players, 3); }

    Embed embed;
    std::vector<int> results;  // of every handleReply, in order

private:
    static constexpr const char* CLASS_NAME = "FragscopeTestGameQuery";

    static void registerClass() {
        static bool registered = false;
        if (registered) return;
        WNDCLASSA windowClass;
        memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = windowProc;
        windowClass.lpszClassName = CLASS_NAME;
        RegisterClassA(&windowClass);
        registered = true;
    }

    // As the window does with each notification: take every datagram that waits, until a
    // read finds none (the plug-in's thread then notifies the next one), at most
    // DATAGRAMS_PER_NOTIFICATION before it comes back for the rest; close the socket and
    // stop reading when the reply is refused. A notification that finds nothing counts.
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        GameQuery* self = (GameQuery*)GetWindowLongPtrA(window, GWLP_USERDATA);
        if (message != WM_SERVERREPLY || self == NULL) return DefWindowProcA(window, message, wParam, lParam);
        PluginInstance* record = self->record();
        for (int taken = 0; record->sock != INVALID_SOCKET; taken++) {
            if (taken == DATAGRAMS_PER_NOTIFICATION) {
                PostMessageA(window, message, wParam, lParam);
                break;
            }
            int result = record->game->handleReply(record);
            if (result == NO_DATAGRAM && taken > 0) break;
            self->results.push_back(result);
            if (result == NO_DATAGRAM) break;
            if (!result) {
                closesocket(record->sock);
                record->sock = INVALID_SOCKET;
            }
        }
        return 0;
    }

    static Rows rowsAsListed(const PanelRows& rows, int columns) {
        Rows listed;
        for (int r = rows.count - 1; r >= 0; r--) {
            std::vector<std::string> row;
            for (int c = 0; c < columns; c++) row.push_back(panelRowCell(&rows, r, c));
            listed.push_back(row);
        }
        return listed;
    }

    HWND window_;
};

inline std::string readCapture(const std::string& name) {
    std::string bytes;
    FILE* file = fopen((std::string(TEST_DATA_DIR) + "/" + name).c_str(), "rb");
    if (file == NULL) return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    fclose(file);
    return bytes;
}

inline sockaddr_in localAddress(SOCKET sock) {
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    int length = sizeof address;
    getsockname(sock, (sockaddr*)&address, &length);
    return address;
}

// The local address of a closed socket can be bound again; that of an open one cannot.
inline bool addressIsFree(const sockaddr_in& local) {
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    bool bound = bind(probe, (const sockaddr*)&local, sizeof local) == 0;
    closesocket(probe);
    return bound;
}

}  // namespace fstest

#endif
