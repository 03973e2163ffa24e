// Game servers for the benchmarks: PER_GAME servers of each of the four games on
// 127.0.0.1, each answering every request after a fixed delay of its own (the delays
// given, in turn), with the demo servers' replies padded to PLAYERS players. The state
// never moves, so every query of a server gets the same answer after the same time.
//   bench_servers --per-game N --delays MS[,MS...] --players N --ports-file FILE
// The ports file has one server a line: "game port queryport delay".
// A delay counts from the kernel's receive time of the request, so a server woken late
// on a busy machine does not lengthen it (as long as it wakes before the reply is due).
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/demo_servers/demo_replies.h"
#include "tools/demo_servers/demo_world.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

struct Options {
    int perGame = 1;
    std::vector<int> delays{0};
    int players = 0;
    std::string portsFile;
};

struct Served {
    DemoServer state;
    int fd = -1;
    int queryPort = 0;
    int delayMs = 0;
};

struct Pending {
    double due;
    int fd;
    sockaddr_in to;
    std::string data;
};

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// The kernel's receive time of a datagram read with recvmsg, on now()'s clock; now()
// when the kernel gave none.
double arrivalTime(msghdr* message) {
    for (cmsghdr* c = CMSG_FIRSTHDR(message); c != NULL; c = CMSG_NXTHDR(message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec received, wall;
        memcpy(&received, CMSG_DATA(c), sizeof received);
        clock_gettime(CLOCK_REALTIME, &wall);
        double waited = (double)(wall.tv_sec - received.tv_sec) + (double)(wall.tv_nsec - received.tv_nsec) / 1e9;
        return now() - (waited > 0 ? waited : 0);
    }
    return now();
}

bool parseDelays(const char* text, std::vector<int>& delays) {
    delays.clear();
    for (const char* p = text; *p != '\0';) {
        char* end = NULL;
        long value = strtol(p, &end, 10);
        if (end == p || value < 0 || value > 10000) return false;
        delays.push_back((int)value);
        p = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0') return false;
    }
    return !delays.empty();
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (arg == "--per-game") {
            options.perGame = atoi(value);
        } else if (arg == "--players") {
            options.players = atoi(value);
        } else if (arg == "--delays") {
            if (!parseDelays(value, options.delays)) return false;
        } else if (arg == "--ports-file") {
            options.portsFile = value;
        } else {
            return false;
        }
    }
    return options.perGame > 0 && options.perGame <= 64 && options.players >= 0 && options.players <= 64 &&
           !options.portsFile.empty();
}

int bindLoopback(int* port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    if (bind(fd, (sockaddr*)&address, sizeof address) != 0 || getsockname(fd, (sockaddr*)&address, &size) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Copies of the server's players under short names, until it has the given number (its
// maximum grows with them); the short names keep a 64-player Quake 3 reply within one
// datagram that the plug-in takes whole.
void padPlayers(DemoServer& server, int players) {
    if (server.players.empty()) return;
    size_t original = server.players.size();
    for (size_t i = original; i < (size_t)players; i++) {
        DemoPlayer copy = server.players[i % original];
        copy.name = (server.game == DEMO_QUAKE3 ? "^" + std::to_string(i % 8) : std::string()) + "P" + std::to_string(i);
        copy.score = (int)((i * 37) % 50);
        server.players.push_back(copy);
    }
    if (server.maxPlayers < players) server.maxPlayers = players;
}

bool writePortsFile(const std::string& path, const std::vector<Served>& servers) {
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "w");
    if (file == NULL) return false;
    for (const Served& s : servers)
        fprintf(file, "%s %d %d %d\n", s.state.word, s.state.gamePort, s.queryPort, s.delayMs);
    bool ok = fclose(file) == 0;
    return ok && rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        fprintf(stderr, "usage: bench_servers --per-game N --delays MS[,MS...] --players N --ports-file FILE\n");
        return 2;
    }
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    std::vector<Served> servers;
    for (int g = 0; g < DEMO_GAME_COUNT; g++) {
        for (int k = 0; k < options.perGame; k++) {
            Served served;
            served.state = makeDemoServers((uint32_t)(k + 1))[g];
            padPlayers(served.state, options.players);
            served.delayMs = options.delays[(size_t)k % options.delays.size()];
            served.fd = bindLoopback(&served.queryPort);
            if (served.fd < 0) {
                fprintf(stderr, "bench_servers: cannot bind 127.0.0.1: %s\n", strerror(errno));
                return 1;
            }
            // Unreal Tournament answers queries on the port after its game port.
            served.state.gamePort = served.queryPort - (served.state.game == DEMO_UNREAL ? 1 : 0);
            servers.push_back(served);
        }
    }
    if (!writePortsFile(options.portsFile, servers)) {
        fprintf(stderr, "bench_servers: cannot write %s\n", options.portsFile.c_str());
        return 1;
    }
    std::vector<Pending> pending;
    std::vector<pollfd> polls;
    for (const Served& s : servers) polls.push_back(pollfd{s.fd, POLLIN, 0});
    while (!stopRequested) {
        double wake = now() + 1.0;
        for (const Pending& p : pending) wake = p.due < wake ? p.due : wake;
        int timeout = (int)((wake - now()) * 1000);
        if (poll(polls.data(), polls.size(), timeout < 0 ? 0 : timeout) > 0) {
            for (size_t i = 0; i < polls.size(); i++) {
                if (!(polls[i].revents & POLLIN)) continue;
                char request[2048];
                sockaddr_in from = {};
                iovec part = {request, sizeof request};
                char control[64];
                msghdr message = {};
                message.msg_name = &from;
                message.msg_namelen = sizeof from;
                message.msg_iov = &part;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                ssize_t n = recvmsg(servers[i].fd, &message, 0);
                if (n < 0) continue;
                double due = arrivalTime(&message) + servers[i].delayMs / 1000.0;
                for (const std::string& answer : answerRequest(servers[i].state, request, (size_t)n))
                    if (pending.size() < 10000) pending.push_back(Pending{due, servers[i].fd, from, answer});
            }
        }
        double t = now();
        for (size_t i = 0; i < pending.size();) {
            if (pending[i].due > t) {
                i++;
                continue;
            }
            const Pending& p = pending[i];
            sendto(p.fd, p.data.data(), p.data.size(), 0, (const sockaddr*)&p.to, sizeof p.to);
            pending.erase(pending.begin() + (long)i);
        }
    }
    for (const Served& s : servers) close(s.fd);
    return 0;
}
