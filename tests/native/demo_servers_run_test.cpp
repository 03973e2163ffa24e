// The demo servers' program itself, started as the scripts start it: the ports file it
// writes, and servers with fixed delays answering no sooner than their delay with the
// number of players asked for.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "games/halflife/halflife_reply.h"
#include "games/kingpin/kingpin_reply.h"
#include "games/quake3/quake3_reply.h"
#include "games/unreal/unreal_reply.h"

extern char** environ;

namespace {

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The program running with the given arguments and a ports file in a folder of its own;
// stopped and waited for when the test ends.
class RunningServers {
public:
    explicit RunningServers(std::vector<std::string> args) {
        char folder[] = "/tmp/demo-servers-test.XXXXXX";
        if (mkdtemp(folder) != NULL) folder_ = folder;
        portsFile_ = folder_ + "/ports.txt";
        args.insert(args.begin(), DEMO_SERVERS_PROGRAM);
        args.push_back("--ports-file");
        args.push_back(portsFile_);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(NULL);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, DEMO_SERVERS_PROGRAM, &actions, NULL, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningServers() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, NULL, 0);
        }
        unlink(portsFile_.c_str());
        rmdir(folder_.c_str());
    }
    // The lines of the ports file once it is there (it appears whole), split at blanks.
    std::vector<std::vector<std::string>> lines(int timeoutMs = 5000) {
        std::vector<std::vector<std::string>> result;
        for (double end = nowMs() + timeoutMs; nowMs() < end && pid_ > 0; usleep(20000)) {
            std::ifstream file(portsFile_);
            if (!file) continue;
            std::string line;
            while (std::getline(file, line)) {
                std::istringstream words(line);
                std::vector<std::string> fields;
                for (std::string w; words >> w;) fields.push_back(w);
                result.push_back(fields);
            }
            return result;
        }
        return result;
    }

private:
    pid_t pid_ = -1;
    std::string folder_ = "/tmp";
    std::string portsFile_;
};

struct Answer {
    double ms = -1;  // from the send to the first datagram back; -1 without an answer
    std::string first;
};

Answer ask(int port, const char* request, size_t length) {
    Answer answer;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    double sent = nowMs();
    sendto(fd, request, length, 0, (const sockaddr*)&to, sizeof to);
    pollfd wait = {fd, POLLIN, 0};
    if (poll(&wait, 1, 3000) == 1) {
        char buffer[65536];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        answer.ms = nowMs() - sent;
        if (n > 0) answer.first.assign(buffer, (size_t)n);
    }
    close(fd);
    return answer;
}

struct Rows : ReplySink {
    size_t players = 0;
    void accepted() override {}
    void setHostName(const char*, size_t) override {}
    void setMaxPlayers(const char*, size_t) override {}
    void setPlayerCount(const char*) override {}
    void addRule(const char*, const char*) override {}
    void addPlayer(const char*, const char*, const char*) override { players++; }
};

// The player rows of a Kingpin status answer, as the plug-in reads them.
size_t kingpinRows(const std::string& reply) {
    std::vector<char> text(reply.begin(), reply.end());
    text.push_back('\0');
    Rows rows;
    return KP_parseReply(text.data(), rows) ? rows.players : 0;
}

struct RunCase {
    std::vector<std::string> args;
    size_t servers;
    size_t fields;                   // of each line of the ports file
    std::vector<int> delaysOfEachGame;
};

TEST(DemoServersProgram, PortsFileAndFixedDelaysAsAsked) {
    const RunCase cases[] = {
        // The demo as the tests start it: four servers, a game and its port a line.
        {{"--quake3", "0", "--kingpin", "0", "--halflife", "0", "--unreal", "0"}, 4, 2, {}},
        // As the benchmarks start them.
        {{"--quake3", "0", "--kingpin", "0", "--halflife", "0", "--unreal", "0", "--per-game", "3", "--delays",
          "0,90", "--players", "10", "--still"},
         12, 4, {0, 90, 0}},
    };
    const char* words[] = {"quake3", "kingpin", "halflife", "unreal"};
    for (const RunCase& c : cases) {
        RunningServers servers(c.args);
        std::vector<std::vector<std::string>> lines = servers.lines();
        ASSERT_EQ(lines.size(), c.servers) << c.args.size() << " arguments";
        size_t perGame = c.servers / 4;
        for (size_t i = 0; i < lines.size(); i++) {
            const std::vector<std::string>& f = lines[i];
            ASSERT_EQ(f.size(), c.fields) << "line " << i;
            EXPECT_EQ(f[0], words[i / perGame]) << "line " << i;
            int port = atoi(f[1].c_str());
            EXPECT_GT(port, 0);
            if (c.fields < 4) continue;
            int queryPort = atoi(f[2].c_str());
            EXPECT_EQ(queryPort, port + (f[0] == "unreal" ? 1 : 0)) << "line " << i;
            int delay = atoi(f[3].c_str());
            EXPECT_EQ(delay, c.delaysOfEachGame[i % perGame]) << "line " << i;
            // Each game's own question; the answer comes no sooner than the delay.
            std::string request =
                f[0] == "quake3"     ? std::string(Q3_STATUS_REQUEST, sizeof Q3_STATUS_REQUEST)
                : f[0] == "kingpin"  ? std::string(KP_STATUS_REQUEST, sizeof KP_STATUS_REQUEST)
                : f[0] == "halflife" ? std::string(HL_INFO_REQUEST, sizeof HL_INFO_REQUEST)
                                     : std::string(UT_PLAYERS_REQUEST, sizeof UT_PLAYERS_REQUEST);
            Answer answer = ask(queryPort, request.data(), request.size());
            ASSERT_GE(answer.ms, 0) << f[0] << " on " << queryPort << " did not answer";
            EXPECT_GE(answer.ms, delay - 0.5) << f[0] << " on " << queryPort << " answered early";
            if (f[0] == "kingpin") {
                EXPECT_EQ(kingpinRows(answer.first), 10u);
            }
            if (f[0] == "quake3") {
                EXPECT_NE(answer.first.find("\"^1P9\""), std::string::npos) << answer.first;
            }
        }
    }
}

}  // namespace
