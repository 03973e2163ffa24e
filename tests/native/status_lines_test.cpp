/*
 * Checks how splitStatusReply divides a server's status reply into its info string and its player
 * lines, and how nextPlayerLine then walks those lines one at a time. Each reply starts with four
 * 0xFF bytes, the word and a line feed. Next comes an info line that starts with a backslash, then
 * player lines of score, ping and name. splitStatusReply must run first, because nextPlayerLine
 * starts from the players pointer it fills in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/status_lines.h"

namespace {

typedef std::vector<std::vector<std::string> > Lines;

// The result of one split, compared field by field. info is kept without its leading backslash, as
// the expected values show.
struct Split {
    bool accepted;
    std::string info;
    Lines players;  // score, ping, name
};

// Splits the reply in a buffer of its exact size plus the terminator, as the receive
// buffer holds it, and reads every player line.
Split split(const std::string& reply, const char* word) {
    // The terminator is added because the reply is read up to it. A refused reply must leave every
    // byte as it was, terminator included.
    std::vector<char> buffer(reply.begin(), reply.end());
    buffer.push_back('\0');
    Split result = {false, "", {}};
    StatusLines lines;
    if (!splitStatusReply(&buffer[0], word, &lines)) {
        EXPECT_EQ(reply + '\0', std::string(buffer.begin(), buffer.end())) << "a refused reply is left as it was";
        return result;
    }
    result.accepted = true;
    result.info = lines.info;
    // lines.players points into buffer, so it is only valid while buffer lives. The loop stops
    // when nextPlayerLine returns false, and one more call must still return false.
    char* cursor = lines.players;
    PlayerLine line;
    while (nextPlayerLine(&cursor, &line)) result.players.push_back({line.score, line.ping, line.name});
    EXPECT_FALSE(nextPlayerLine(&cursor, &line)) << "a further call after the last line";
    return result;
}

// The two reply headers: four 0xFF bytes, the word, then a line feed.
const std::string Q3 = "\xff\xff\xff\xffstatusResponse\n";
const std::string KP = "\xff\xff\xff\xffprint\n";

// A player line is split at its first two blanks only. Missing fields become empty, and everything
// after the second blank stays in the name. Empty lines are skipped. A reply is refused when it
// ends before the info line's line feed, carries another word, or is empty. A last player line
// without its line feed is still read.
TEST(StatusLines, SplitsTheInfoStringAndThePlayerLines) {
    struct Case {
        const char* what;
        std::string reply;
        const char* word;
        Split expected;
    } cases[] = {
        {"two players", Q3 + "\\sv_hostname\\Red\n10 50 \"^1Anarki\"\n7 0 \"Sarge\"\n", "statusResponse",
         {true, "sv_hostname\\Red", {{"10", "50", "\"^1Anarki\""}, {"7", "0", "\"Sarge\""}}}},
        {"the last line without its line feed", KP + "\\hostname\\Bar\n12 75 \"Dragon\"\n3 120 \"the kid\"", "print",
         {true, "hostname\\Bar", {{"12", "75", "\"Dragon\""}, {"3", "120", "\"the kid\""}}}},
        {"empty lines pass over", KP + "\\k\\v\n\n1 2 \"A\"\n\n\n3 4 \"B\"\n\n", "print",
         {true, "k\\v", {{"1", "2", "\"A\""}, {"3", "4", "\"B\""}}}},
        {"no player", Q3 + "\\k\\v\n", "statusResponse", {true, "k\\v", {}}},
        {"an empty info string", KP + "\\\n1 2 \"A\"\n", "print", {true, "", {{"1", "2", "\"A\""}}}},
        {"blanks after the second stay with the name", KP + "\\k\\v\n0 999 \"Major Payne\" x\n", "print",
         {true, "k\\v", {{"0", "999", "\"Major Payne\" x"}}}},
        {"lines with fewer than two blanks", KP + "\\k\\v\n7\n8 9\n", "print",
         {true, "k\\v", {{"7", "", ""}, {"8", "9", ""}}}},
        {"the reply ends in the info string", KP + "\\hostname\\Bar Ro", "print", {false, "", {}}},
        {"the reply ends after the status line", Q3, "statusResponse", {false, "", {}}},
        {"the reply ends in the status line", "\xff\xff\xff\xffprint", "print", {false, "", {}}},
        {"another game's word", KP + "\\k\\v\n1 2 \"A\"\n", "statusResponse", {false, "", {}}},
        {"an empty datagram", "", "print", {false, "", {}}},
    };
    for (const Case& c : cases) {
        Split got = split(c.reply, c.word);
        EXPECT_EQ(c.expected.accepted, got.accepted) << c.what;
        EXPECT_EQ(c.expected.info, got.info) << c.what;
        EXPECT_EQ(c.expected.players, got.players) << c.what;
    }
}

}  // namespace
