// The demo game servers: one Linux program that serves a Quake 3 OSP team game, a
// Kingpin, a Half Life and an Unreal Tournament server on 127.0.0.1, each answering
// after a short delay of its own, while scores and pings move.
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

const char USAGE[] =
    "usage: fragscope-demo-servers [--quake3 PORT] [--kingpin PORT] [--halflife PORT] [--unreal PORT]\n"
    "                              [--halflife-legacy PORT] [--halflife-current PORT]\n"
    "                              [--ports-file FILE] [--seed N] [--no-delay] [--still] [--verbose]\n"
    "  Serves four demo game servers on 127.0.0.1 (0 picks a free port). Unreal Tournament\n"
    "  answers queries on the port after its game port, as the real server does. The Half\n"
    "  Life server speaks both query protocols; --halflife-legacy and --halflife-current add\n"
    "  a server that speaks only the legacy or only the current one. --still keeps every\n"
    "  score, ping and time as it starts, so that several readers see the same rows.\n"
    "  defaults: quake3 27960, kingpin 31510, halflife 27015, unreal 7777 (queries on 7778)\n";

const int DEFAULT_PORTS[DEMO_GAME_COUNT] = {27960, 31510, 27015, 7777};
const size_t MAX_PENDING = 1000;  // replies waiting for their delay; beyond this, requests are dropped

struct Options {
    int ports[DEMO_GAME_COUNT] = {DEFAULT_PORTS[0], DEFAULT_PORTS[1], DEFAULT_PORTS[2], DEFAULT_PORTS[3]};
    int legacyHalfLifePort = -1;   // not served unless asked for
    int currentHalfLifePort = -1;
    std::string portsFile;
    uint32_t seed = 1;
    bool delays = true;
    bool still = false;  // the world does not move: every reader sees the same rows
    bool verbose = false;
};

struct Pending {
    double due;
    int fd;
    sockaddr_in to;
    std::string data;
};

volatile sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

bool parsePort(const char* text, int* port) {
    char* end = NULL;
    long n = strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 0 || n > 65534) return false;
    *port = (int)n;
    return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
    const char* words[DEMO_GAME_COUNT] = {"--quake3", "--kingpin", "--halflife", "--unreal"};
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool matched = false;
        for (int g = 0; g < DEMO_GAME_COUNT; g++) {
            if (arg != words[g]) continue;
            matched = true;
            if (i + 1 >= argc || !parsePort(argv[++i], &options.ports[g])) {
                fprintf(stderr, "fragscope-demo-servers: %s needs a port from 0 to 65534\n", words[g]);
                return false;
            }
        }
        if (matched) continue;
        if (arg == "--halflife-legacy" || arg == "--halflife-current") {
            int* port = arg == "--halflife-legacy" ? &options.legacyHalfLifePort : &options.currentHalfLifePort;
            if (i + 1 >= argc || !parsePort(argv[++i], port)) {
                fprintf(stderr, "fragscope-demo-servers: %s needs a port from 0 to 65534\n", arg.c_str());
                return false;
            }
        } else if (arg == "--ports-file" && i + 1 < argc) {
            options.portsFile = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            options.seed = (uint32_t)strtoul(argv[++i], NULL, 10);
        } else if (arg == "--still") {
            options.still = true;
        } else if (arg == "--no-delay") {
            options.delays = false;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            fprintf(stderr, "fragscope-demo-servers: unknown argument %s\n%s", arg.c_str(), USAGE);
            return false;
        }
    }
    return true;
}

// Binds a UDP socket on 127.0.0.1; answers the socket and the port it got, or -1.
int bindLoopback(int port, int* boundPort) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, (sockaddr*)&address, sizeof address) != 0 || getsockname(fd, (sockaddr*)&address, &size) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    *boundPort = ntohs(address.sin_port);
    return fd;
}

bool writePortsFile(const std::string& path, const std::vector<DemoServer>& servers) {
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "w");
    if (file == NULL) return false;
    for (const DemoServer& s : servers) fprintf(file, "%s %d\n", s.word, s.gamePort);
    bool ok = fclose(file) == 0;
    return ok && rename(temporary.c_str(), path.c_str()) == 0;
}

class DemoServers {
public:
    DemoServers(const Options& options) : options_(options), servers_(makeDemoServers(options.seed)) {
        ports_.assign(options.ports, options.ports + DEMO_GAME_COUNT);
        if (options.legacyHalfLifePort >= 0) {
            servers_.push_back(makeHalfLifeServer(HALFLIFE_LEGACY, options.seed));
            ports_.push_back(options.legacyHalfLifePort);
        }
        if (options.currentHalfLifePort >= 0) {
            servers_.push_back(makeHalfLifeServer(HALFLIFE_CURRENT, options.seed));
            ports_.push_back(options.currentHalfLifePort);
        }
    }

    bool open() {
        for (size_t g = 0; g < servers_.size(); g++) {
            DemoServer& s = servers_[g];
            // Unreal Tournament answers queries on the port after its game port.
            int queryOffset = s.game == DEMO_UNREAL ? 1 : 0;
            int wanted = ports_[g] == 0 ? 0 : ports_[g] + queryOffset;
            int bound = 0;
            int fd = bindLoopback(wanted, &bound);
            if (fd < 0) {
                fprintf(stderr,
                        "fragscope-demo-servers: cannot serve %s on 127.0.0.1:%d: %s; choose another port with "
                        "--%s PORT\n",
                        s.word, wanted, strerror(errno), s.word);
                return false;
            }
            fds_.push_back(fd);
            s.gamePort = bound - queryOffset;
            printf("%s on 127.0.0.1:%d%s\n", s.word, s.gamePort,
                   queryOffset ? (" (queries on " + std::to_string(bound) + ")").c_str() : "");
        }
        fflush(stdout);
        if (!options_.portsFile.empty() && !writePortsFile(options_.portsFile, servers_)) {
            fprintf(stderr, "fragscope-demo-servers: cannot write %s\n", options_.portsFile.c_str());
            return false;
        }
        return true;
    }

    void run() {
        double nextTick = now() + 1.0;
        while (!stopRequested) {
            double t = now();
            if (t >= nextTick) {
                if (!options_.still)
                    for (DemoServer& s : servers_) advanceServer(s, 1.0);
                nextTick += 1.0;
            }
            sendDue(t);
            double wake = nextTick;
            for (const Pending& p : pending_) wake = p.due < wake ? p.due : wake;
            int timeout = (int)((wake - now()) * 1000) + 1;
            pollOnce(timeout < 0 ? 0 : timeout);
        }
    }

    ~DemoServers() {
        for (int fd : fds_) close(fd);
    }

private:
    Options options_;
    std::vector<DemoServer> servers_;
    std::vector<int> ports_;  // the port each server was asked to use
    std::vector<int> fds_;
    std::vector<Pending> pending_;

    void pollOnce(int timeoutMs) {
        std::vector<pollfd> polls;
        for (int fd : fds_) polls.push_back(pollfd{fd, POLLIN, 0});
        if (poll(polls.data(), polls.size(), timeoutMs) <= 0) return;
        for (size_t g = 0; g < polls.size(); g++) {
            if (polls[g].revents & POLLIN) receive((int)g);
        }
    }

    void receive(int g) {
        char request[2048];
        sockaddr_in from = {};
        socklen_t size = sizeof from;
        ssize_t n = recvfrom(fds_[g], request, sizeof request, 0, (sockaddr*)&from, &size);
        if (n < 0) return;
        DemoServer& server = servers_[g];
        std::vector<std::string> answers = answerRequest(server, request, (size_t)n);
        if (options_.verbose)
            printf("%s: %zd-byte request from port %d, %zu datagrams back\n", server.word, n, ntohs(from.sin_port),
                   answers.size());
        double due = now() + (options_.delays ? server.replyDelayMs / 1000.0 : 0);
        for (size_t k = 0; k < answers.size(); k++) {
            if (pending_.size() >= MAX_PENDING) return;
            // The datagrams of one answer follow each other a few milliseconds apart.
            pending_.push_back(Pending{due + (options_.delays ? 0.003 * k : 0), fds_[g], from, answers[k]});
        }
        sendDue(now());
    }

    void sendDue(double t) {
        for (size_t i = 0; i < pending_.size();) {
            if (pending_[i].due > t) {
                i++;
                continue;
            }
            const Pending& p = pending_[i];
            sendto(p.fd, p.data.data(), p.data.size(), 0, (const sockaddr*)&p.to, sizeof p.to);
            pending_.erase(pending_.begin() + i);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    DemoServers servers(options);
    if (!servers.open()) return 1;
    servers.run();
    return 0;
}
