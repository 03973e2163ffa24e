// How long each game's reply parser takes over a real-format reply. Plain timing with
// the steady clock, best of several rounds, so the number does not depend on a library.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fstream>
#include <iterator>

#include "games/halflife/halflife_reply.h"
#include "games/kingpin/kingpin_reply.h"
#include "games/quake3/quake3_reply.h"
#include "games/reply_sink.h"
#include "games/unreal/unreal_reply.h"

namespace {

// One row of the table: a label, the reply bytes, and a call that parses a writable copy of them
// and returns zero on failure.
struct Bench {
    const char* name;
    std::string reply;
    std::function<int(char*, size_t)> parse;
};

// A sink that only counts, so the parser's own time is measured.
class CountingSink : public ReplySink {
public:
    // Counts each rule and player the parser hands over.
    int rows = 0;
    void accepted() {}
    void setHostName(const char*, size_t) {}
    void setMaxPlayers(const char*, size_t) {}
    void setPlayerCount(const char*) {}
    void addRule(const char*, const char*) { rows++; }
    void addPlayer(const char*, const char*, const char*) { rows++; }
};

std::string kingpinReply(int players) {
    std::string reply("\xff\xff\xff\xffprint\n\\hostname\\Bench\\maxclients\\64\\mapname\\kpdm1\n");
    for (int i = 0; i < players; i++) reply += std::to_string(i) + " " + std::to_string(20 + i) + " \"player" + std::to_string(i) + "\"\n";
    return reply;
}

// Reads a stored reply whole and in binary from BENCH_DATA_DIR. A file that cannot be opened
// yields an empty reply.
std::string capture(const char* name) {
    std::ifstream file(std::string(BENCH_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs five rounds of the given number of parses and returns the lowest mean per parse, in
// nanoseconds. The restoring copy is counted in that time. It returns -1 as soon as any parse
// fails.
double nanosecondsPerParse(const Bench& bench, int iterations) {
    // One byte more than the reply, for the terminator.
    std::vector<char> buffer(bench.reply.size() + 1);
    double best = 1e30;
    for (int round = 0; round < 5; round++) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; i++) {
            // The parsers take a writable buffer, so the reply is restored before each parse and
            // every parse sees the same input.
            std::copy(bench.reply.begin(), bench.reply.end(), buffer.begin());
            // The text parsers get no length and rely on this terminator.
            buffer[bench.reply.size()] = '\0';
            if (!bench.parse(&buffer[0], bench.reply.size())) return -1;
        }
        std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / iterations);
    }
    return best;
}

}  // namespace

int main() {
    std::vector<Bench> benches = {
        {"kingpin, 64 players", kingpinReply(64),
         [](char* text, size_t) {
             CountingSink sink;
             return KP_parseReply(text, sink);
         }},
        {"quake3, OSP capture the flag", capture("quake3/osp_ctf.bin"),
         [](char* text, size_t) {
             CountingSink sink;
             Q3Display display = {1, 1, -1, 0};
             return Q3_parseReply(text, sink, display);
         }},
        {"quake3, free for all with bots", capture("quake3/baseq3_ffa.bin"),
         [](char* text, size_t) {
             CountingSink sink;
             Q3Display display = {1, 1, -1, 0};
             return Q3_parseReply(text, sink, display);
         }},
        {"half life, players datagram", capture("halflife/players.bin"),
         [](char* bytes, size_t length) {
             CountingSink sink;
             return HL_parseReply(bytes, length, sink);
         }},
        {"half life, rules datagram", capture("halflife/rules.bin"),
         [](char* bytes, size_t length) {
             CountingSink sink;
             return HL_parseReply(bytes, length, sink);
         }},
        {"unreal, players datagram", capture("unreal/players.txt"),
         [](char* text, size_t) {
             CountingSink sink;
             return UT_parseReply(text, sink);
         }},
    };
    printf("%-36s %8s %12s\n", "reply", "bytes", "ns/parse");
    for (const Bench& bench : benches) {
        // Each reply gets 20000 parses per round. A failed parse prints as -1.
        printf("%-36s %8zu %12.0f\n", bench.name, bench.reply.size(), nanosecondsPerParse(bench, 20000));
    }
    return 0;
}
