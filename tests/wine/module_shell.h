// A game module driven without the plug-in window: an instance on a hidden window with
// two real list views, WM_SERVERREPLY forwarded to handleReply, and a loopback UDP server
// that answers each query with scripted datagrams. For the Half Life and Unreal
// Tournament shell tests; the module sources are linked in directly.
#ifndef FRAGSCOPE_TEST_MODULE_SHELL_H
#define FRAGSCOPE_TEST_MODULE_SHELL_H

#include <string>
#include <vector>

#include "core/plugin_instance.h"

namespace shell {

struct Datagram {
    std::string bytes;
    int delayMs;  // after the last request of the query, or after the previous datagram
};

// Answers on 127.0.0.1 at an ephemeral port. Once it has seen requestsPerQuery requests
// from one client port it sends the script to that port, in order.
class LoopbackServer {
public:
    LoopbackServer(int requestsPerQuery, std::vector<Datagram> script);
    ~LoopbackServer();
    unsigned short port() const { return port_; }
    std::vector<std::string> requests() const;
    unsigned short lastClientPort() const;
    // Sends one datagram to the last client port now.
    void sendToClient(const std::string& bytes);

private:
    void run();
    SOCKET sock_;
    unsigned short port_;
    int requestsPerQuery_;
    std::vector<Datagram> script_;
    struct State;
    State* state_;
};

// One instance of a module on a hidden window, with results of every handleReply.
class ModuleWindow {
public:
    ModuleWindow(const GameModule& module, const std::string& portText);
    ~ModuleWindow();
    PluginInstance& instance() { return instance_; }
    int sendQuery();
    // Pumps messages until `replies` handleReply calls have run or timeoutMs passes.
    void pumpReplies(size_t replies, int timeoutMs);
    void pumpFor(int ms);
    const std::vector<int>& results() const { return results_; }
    std::vector<std::vector<std::string>> rows(HWND list, int columns) const;
    std::vector<std::vector<std::string>> rules() const { return rows(instance_.rulesList, 2); }
    std::vector<std::vector<std::string>> players() const { return rows(instance_.playersList, 3); }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    PluginInstance instance_;
    const GameModule& module_;
    char portText_[16];
    std::vector<int> results_;
};

// The bytes of a composed reply capture under tests/data.
std::string readCapture(const std::string& name);

// Whether a UDP socket bound to the same local address as `sock` can be bound now:
// false while `sock` is still open.
bool localPortIsFree(const sockaddr_in& local);
sockaddr_in localAddress(SOCKET sock);

}  // namespace shell

#endif
