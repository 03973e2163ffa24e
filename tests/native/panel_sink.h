// A ReplySink over copies of the instance's panel texts (same sizes, same bounded copies)
// and plain row lists, for the reply parser tests.
#ifndef FRAGSCOPE_TEST_PANEL_SINK_H
#define FRAGSCOPE_TEST_PANEL_SINK_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/text.h"
#include "games/reply_sink.h"

struct PanelSink : ReplySink {
    typedef std::vector<std::string> Row;

    // Earlier values, so a test can see which texts a reply leaves alone.
    char hostName[128] = "earlier host";
    char maxPlayersText[16] = "99";
    char playerCountText[8] = "77";
    int acceptedCount = 0;
    std::vector<Row> rules;
    std::vector<Row> players;

    void accepted() override { acceptedCount++; }
    void setHostName(const char* text, size_t maxChars) override {
        copyText(hostName, sizeof hostName, text, maxChars);
    }
    void setMaxPlayers(const char* text, size_t maxChars) override {
        copyText(maxPlayersText, sizeof maxPlayersText, text, maxChars);
    }
    void setPlayerCount(const char* text) override { copyText(playerCountText, sizeof playerCountText, text); }
    void addRule(const char* name, const char* value) override { rules.push_back(Row{name, value}); }
    void addPlayer(const char* first, const char* second, const char* third) override {
        players.push_back(Row{first, second, third});
    }
    bool untouched() const {
        return acceptedCount == 0 && rules.empty() && players.empty() && std::string(hostName) == "earlier host" &&
               std::string(maxPlayersText) == "99" && std::string(playerCountText) == "77";
    }
};

inline std::string readCapture(const std::string& name) {
    std::ifstream file(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

#endif
