// Drives one game module inside the loaded plug-in without the plug-in's window procedure:
// the instance's socket notifications go to a plain window of the test, and the test
// calls handleReply itself. The lists stay absent, so only the panel texts are filled.
#ifndef FRAGSCOPE_TEST_MODULE_QUERY_H
#define FRAGSCOPE_TEST_MODULE_QUERY_H

#include <string>

#include "tests/wine/support/plugin_host.h"

namespace fstest {

class ModuleQuery {
public:
    ModuleQuery(PluginHost& host, const char* mimeType, const std::string& server);
    ~ModuleQuery();
    ModuleQuery(const ModuleQuery&) = delete;
    ModuleQuery& operator=(const ModuleQuery&) = delete;

    PluginInstance* record() { return embed.record(); }
    int send() { return record()->game->sendQuery(record()); }
    // Waits for a read notification of the instance's current socket.
    bool waitForReply(int timeoutMs = 2000);
    int handle() { return record()->game->handleReply(record()); }

    Embed embed;
    HWND notifications;
};

// The local port of a socket, or 0.
uint16_t localPort(SOCKET sock);

// The local port of a closed socket can be bound again; that of an open one cannot.
bool portIsFree(uint16_t port);

// A responder that answers every request with one datagram, and one that never answers.
FakeUdpServer::Responder answer(const std::string& reply);
FakeUdpServer::Responder silent();

}  // namespace fstest

#endif
