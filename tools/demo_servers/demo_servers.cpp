// The demo game servers: one Linux program that serves a Quake 3 OSP team game, a
// Kingpin, a Half Life and an Unreal Tournament server on 127.0.0.1, each answering
// after a short delay of its own, while scores and pings move. The benchmarks ask it for
// many servers of each game, each answering after an exact delay (--per-game, --delays).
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

#include "tools/demo_servers/demo_options.h"
#include "tools/demo_servers/demo_replies.h"
#include "tools/demo_servers/demo_world.h"

namespace {

const size_t MAX_PENDING = 1000;  // replies waiting for their delay; beyond this, requests are dropped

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

// The kernel's receive time of a datagram read with recvmsg, on now()'s clock; now() when
// the kernel gave none.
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
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);  // for the fixed delays
    return fd;
}

// One server a line: its name and game port; with fixed delays also its query port and
// its delay.
bool writePortsFile(const std::string& path, const std::vector<PlannedServer>& servers, const std::vector<int>& fds) {
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "w");
    if (file == NULL) return false;
    for (size_t i = 0; i < servers.size(); i++) {
        const PlannedServer& s = servers[i];
        if (s.fixedDelayMs < 0) {
            fprintf(file, "%s %d\n", s.state.word, s.state.gamePort);
            continue;
        }
        sockaddr_in address = {};
        socklen_t size = sizeof address;
        getsockname(fds[i], (sockaddr*)&address, &size);
        fprintf(file, "%s %d %d %d\n", s.state.word, s.state.gamePort, ntohs(address.sin_port), s.fixedDelayMs);
    }
    bool ok = fclose(file) == 0;
    return ok && rename(temporary.c_str(), path.c_str()) == 0;
}

class DemoServers {
public:
    DemoServers(const DemoOptions& options) : options_(options), servers_(planDemoServers(options)) {
        fixedDelays_ = !options.fixedDelays.empty();
    }

    bool open() {
        for (PlannedServer& planned : servers_) {
            DemoServer& s = planned.state;
            // Unreal Tournament answers queries on the port after its game port.
            int queryOffset = s.game == DEMO_UNREAL ? 1 : 0;
            int wanted = planned.port == 0 ? 0 : planned.port + queryOffset;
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
        if (!options_.portsFile.empty() && !writePortsFile(options_.portsFile, servers_, fds_)) {
            fprintf(stderr, "fragscope-demo-servers: cannot write %s\n", options_.portsFile.c_str());
            return false;
        }
        return true;
    }

    void run() {
        double nextTick = now() + 1.0;
        // Fixed delays are kept to the microsecond: the wait ends short of the next reply
        // and the last part of a millisecond is polled through.
        int lateMs = fixedDelays_ ? 0 : 1;
        while (!stopRequested) {
            double t = now();
            if (t >= nextTick) {
                if (!options_.still)
                    for (PlannedServer& s : servers_) advanceServer(s.state, 1.0);
                nextTick += 1.0;
            }
            sendDue(t);
            double wake = nextTick;
            for (const Pending& p : pending_) wake = p.due < wake ? p.due : wake;
            int timeout = (int)((wake - now()) * 1000) + lateMs;
            pollOnce(timeout < 0 ? 0 : timeout);
        }
    }

    ~DemoServers() {
        for (int fd : fds_) close(fd);
    }

private:
    DemoOptions options_;
    std::vector<PlannedServer> servers_;
    bool fixedDelays_ = false;
    std::vector<int> fds_;
    std::vector<Pending> pending_;

    void pollOnce(int timeoutMs) {
        std::vector<pollfd> polls;
        for (int fd : fds_) polls.push_back(pollfd{fd, POLLIN, 0});
        if (poll(polls.data(), polls.size(), timeoutMs) <= 0) return;
        for (size_t g = 0; g < polls.size(); g++) {
            if (polls[g].revents & POLLIN) receive(g);
        }
    }

    // A fixed delay counts from the kernel's receipt of the request, so that a server woken
    // late on a busy machine does not lengthen it; the server's own delay, from the read.
    double dueTime(const PlannedServer& planned, msghdr* message) const {
        if (planned.fixedDelayMs >= 0) return arrivalTime(message) + planned.fixedDelayMs / 1000.0;
        return now() + (options_.delays ? planned.state.replyDelayMs / 1000.0 : 0);
    }

    void receive(size_t g) {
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
        ssize_t n = recvmsg(fds_[g], &message, 0);
        if (n < 0) return;
        PlannedServer& planned = servers_[g];
        DemoServer& server = planned.state;
        std::vector<std::string> answers = answerRequest(server, request, (size_t)n);
        if (options_.verbose)
            printf("%s: %zd-byte request from port %d, %zu datagrams back\n", server.word, n, ntohs(from.sin_port),
                   answers.size());
        double due = dueTime(planned, &message);
        // The datagrams of one answer follow each other a few milliseconds apart; with a
        // fixed delay they leave together.
        double gap = options_.delays && planned.fixedDelayMs < 0 ? 0.003 : 0;
        for (size_t k = 0; k < answers.size(); k++) {
            if (pending_.size() >= MAX_PENDING) return;
            pending_.push_back(Pending{due + gap * k, fds_[g], from, answers[k]});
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
    DemoOptions options;
    std::string error;
    if (!parseDemoOptions(argc - 1, argv + 1, options, error)) {
        fprintf(stderr, "fragscope-demo-servers: %s\n%s", error.c_str(), DEMO_USAGE);
        return 2;
    }
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    DemoServers servers(options);
    if (!servers.open()) return 1;
    servers.run();
    return 0;
}
