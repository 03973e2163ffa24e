// A ReplySink that keeps everything a parser hands it, for the parser tests.
#ifndef FRAGSCOPE_TEST_REPLY_RECORDER_H
#define FRAGSCOPE_TEST_REPLY_RECORDER_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "games/reply_sink.h"

typedef std::vector<std::string> Row;

class ReplyRecorder : public ReplySink {
public:
    ReplyRecorder() : acceptedCount(0), hostName("<unset>"), maxPlayers("<unset>"), playerCount("<unset>") {}
    void accepted() { acceptedCount++; }
    void setHostName(const char* text, size_t maxChars) { hostName = std::string(text).substr(0, maxChars); }
    void setMaxPlayers(const char* text, size_t maxChars) { maxPlayers = std::string(text).substr(0, maxChars); }
    void setPlayerCount(const char* text) { playerCount = text; }
    void addRule(const char* name, const char* value) { rules.push_back(Row{name, value}); }
    void addPlayer(const char* first, const char* second, const char* third) {
        players.push_back(Row{first, second, third});
    }

    int acceptedCount;
    std::string hostName;
    std::string maxPlayers;
    std::string playerCount;
    std::vector<Row> rules;
    std::vector<Row> players;
};

// The bytes of a reply as the receive buffer holds them: a terminator after the last byte.
inline std::vector<char> replyBuffer(const std::string& bytes) {
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.push_back('\0');
    return buffer;
}

inline std::string readCapture(const std::string& name) {
    std::ifstream file(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

#endif
