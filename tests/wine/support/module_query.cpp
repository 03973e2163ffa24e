/*
 * Lets a test drive one game module's query itself. ModuleQuery builds an embed, then points the
 * instance's window at a plain test window, so read notifications land there and not in the
 * plug-in's window procedure. waitForReply clears the stored socket and pumps until a notification
 * for the instance's current socket arrives. The free helpers read a socket's local port, probe
 * whether a UDP port still binds, and make responders that answer once or never.
 */
#include "tests/wine/support/module_query.h"

#include <string.h>

#include "resources/resource.h"

namespace fstest {

// Keeps the socket of the last read notification in the window's user data.
static LRESULT CALLBACK notificationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SERVERREPLY) {
        // wParam carries the notified socket; keeping it lets waitForReply compare it with the
        // instance's current socket.
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)wParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static HWND createNotificationWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass;
        memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = notificationProc;
        windowClass.lpszClassName = "FragscopeTestNotifications";
        RegisterClassA(&windowClass);
        registered = true;
    }
    return CreateWindowExA(0, "FragscopeTestNotifications", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
}

ModuleQuery::ModuleQuery(PluginHost& host, const char* mimeType, const std::string& server)
    : embed(host, mimeType, Attributes{{"server", server}}, 200, 100, false) {
    notifications = createNotificationWindow();
    // From here on, the module's socket notifications come to this window; the destructor clears
    // hwnd before the embed is destroyed.
    record()->hwnd = notifications;
}

ModuleQuery::~ModuleQuery() {
    record()->hwnd = NULL;
    embed.destroy();
    DestroyWindow(notifications);
}

bool ModuleQuery::waitForReply(int timeoutMs) {
    // Reset first, so a notification left from an earlier query cannot end this wait.
    SetWindowLongPtrA(notifications, GWLP_USERDATA, (LONG_PTR)INVALID_SOCKET);
    return pumpUntil([&] { return (SOCKET)GetWindowLongPtrA(notifications, GWLP_USERDATA) == record()->sock; },
                     timeoutMs);
}

uint16_t localPort(SOCKET sock) {
    sockaddr_in local;
    int length = sizeof local;
    if (getsockname(sock, (sockaddr*)&local, &length) != 0) return 0;
    return ntohs(local.sin_port);
}

bool portIsFree(uint16_t port) {
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // The bind succeeds only while no open socket holds the port; the probe is closed either way.
    bool bound = bind(probe, (sockaddr*)&address, sizeof address) == 0;
    closesocket(probe);
    return bound;
}

FakeUdpServer::Responder answer(const std::string& reply) {
    return [reply](const std::string&) { return std::vector<std::string>{reply}; };
}

FakeUdpServer::Responder silent() {
    return [](const std::string&) { return std::vector<std::string>(); };
}

}  // namespace fstest
