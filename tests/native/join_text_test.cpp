// The checks and texts of a game launch: which page addresses may join, and the exact
// connect text, working folder and process command line.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "ui/join_text.h"

struct AddressCase {
    const char* text;
    int joinable;
};

TEST(JoinText, HostTextsThatMayJoin) {
    const AddressCase cases[] = {
        {"kp.example.org", 1},
        {"127.0.0.1", 1},
        {"my-server-2.net", 1},
        {"HOST", 1},
        {"game_server.lan", 1},
        {"_", 1},
        {"", 0},
        {"host +exec evil.cfg", 0},
        {"a;b", 0},
        {"host\"x", 0},
        {"host&calc", 0},
        {"host|x", 0},
        {"host\tx", 0},
        {"host\nx", 0},
        {"host%s", 0},
        {"c:\\x", 0},
        {"h\xe9te", 0},  // an ANSI letter outside ASCII
    };
    // Streaming the case text after each check names the failing address in the test output.
    for (const AddressCase& c : cases) EXPECT_EQ(isJoinableHost(c.text), c.joinable) << c.text;
    // A null host is refused with 0 instead of being read.
    EXPECT_EQ(isJoinableHost(nullptr), 0);
}

// By these cases a port is one to five decimal digits with no sign or blanks; the check counts
// digits, not the value, so "99999" passes and "123456" does not.
TEST(JoinText, PortTextsThatMayJoin) {
    const AddressCase cases[] = {
        {"31510", 1}, {"1", 1},           {"7777", 1},  {"99999", 1}, {"", 0},
        {"123456", 0}, {"27960 +set x", 0}, {"-1", 0},  {"+1", 0},    {" 1", 0},
        {"1 ", 0},    {"12a", 0},         {"1:2", 0},
    };
    for (const AddressCase& c : cases) EXPECT_EQ(isJoinablePort(c.text), c.joinable) << c.text;
    EXPECT_EQ(isJoinablePort(nullptr), 0);
}

TEST(JoinText, ConnectTextFillsHostThenPort) {
    char text[CONNECT_TEXT_SIZE];
    // ASSERT stops the test when building fails, because comparing the buffer afterwards would
    // mean nothing.
    ASSERT_EQ(buildConnectText(text, sizeof text, "+connect %s:%s", "kp.example.org", "31510"), 1);
    EXPECT_STREQ(text, "+connect kp.example.org:31510");
    ASSERT_EQ(buildConnectText(text, sizeof text, "%s:%s", "10.0.0.2", "7777"), 1);
    EXPECT_STREQ(text, "10.0.0.2:7777");
}

TEST(JoinText, ConnectTextRefusesFormatsWithoutTwoTexts) {
    // A format is accepted only with exactly two %s and no other conversion: one or three %s, %d,
    // %n and a lone trailing percent are all refused, as are null and empty.
    const char* formats[] = {nullptr, "", "+connect %s", "%s:%s:%s", "%s:%d", "%n%s%s", "100%"};
    for (const char* format : formats) {
        // Pre-filling "old" shows that a refusal leaves the buffer empty rather than keeping its
        // earlier text.
        char text[CONNECT_TEXT_SIZE] = "old";
        EXPECT_EQ(buildConnectText(text, sizeof text, format, "h", "1"), 0) << (format ? format : "null");
        EXPECT_STREQ(text, "");
    }
}

TEST(JoinText, ConnectTextThatDoesNotFitIsRefused) {
    char text[16];
    // The 15 characters plus the terminator fill the 16 bytes exactly; with port "12" the text
    // would need 17 bytes, so it is refused and emptied rather than cut.
    EXPECT_EQ(buildConnectText(text, sizeof text, "+connect %s:%s", "host", "1"), 1);  // 15 characters
    EXPECT_STREQ(text, "+connect host:1");
    EXPECT_EQ(buildConnectText(text, sizeof text, "+connect %s:%s", "host", "12"), 0);
    EXPECT_STREQ(text, "");
}

// The folder is the path up to and including its last backslash, so a path ending in a backslash
// is kept whole; a path with no backslash, including one using only forward slashes, is refused.
TEST(JoinText, WorkingFolderIsTheExecutablesFolderWithItsBackslash) {
    struct {
        const char* path;
        int ok;
        const char* folder;
    } cases[] = {
        {"c:\\Kingpin\\kingpin.exe", 1, "c:\\Kingpin\\"},
        {"c:\\Program Files\\Game Dir\\game.exe", 1, "c:\\Program Files\\Game Dir\\"},
        {"c:\\game.exe", 1, "c:\\"},
        {"\\\\share\\dir\\", 1, "\\\\share\\dir\\"},
        {"kingpin.exe", 0, ""},
        {"", 0, ""},
        {"c:/games/kingpin.exe", 0, ""},
    };
    for (const auto& c : cases) {
        char folder[WORKING_FOLDER_SIZE] = "old";
        EXPECT_EQ(workingFolderOf(folder, sizeof folder, c.path), c.ok) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
    }
    char folder[WORKING_FOLDER_SIZE] = "old";
    // A null path is refused with 0.
    EXPECT_EQ(workingFolderOf(folder, sizeof folder, nullptr), 0);
}

TEST(JoinText, WorkingFolderReadsAtMost255CharactersOfThePath) {
    // A backslash only at position 255 lies beyond what is read.
    std::string path(255, 'a');
    // The path is 255 'a' characters followed by a backslash at index 255.
    path += "\\x.exe";
    char folder[WORKING_FOLDER_SIZE];
    // Only indexes 0 to 254 are read and none is a backslash, so no folder is found.
    EXPECT_EQ(workingFolderOf(folder, sizeof folder, path.c_str()), 0);
    // A backslash at index 254, the last character read, gives a folder of exactly 255 characters
    // ending with it.
    path[254] = '\\';
    EXPECT_EQ(workingFolderOf(folder, sizeof folder, path.c_str()), 1);
    EXPECT_EQ(std::string(folder), path.substr(0, 255));
}

// The line is the quoted path, a blank, the connect text, a blank, then the parameters; the second
// blank stays even when the parameters are empty.
TEST(JoinText, LaunchLineQuotesThePathAndKeepsBothSpaces) {
    char line[LAUNCH_LINE_SIZE];
    ASSERT_EQ(buildLaunchLine(line, sizeof line, "c:\\Kingpin\\kingpin.exe", "+connect h:31510", ""), 1);
    EXPECT_STREQ(line, "\"c:\\Kingpin\\kingpin.exe\" +connect h:31510 ");
    ASSERT_EQ(buildLaunchLine(line, sizeof line, "c:\\Program Files\\UT\\ut.exe", "h:7777", "-log +set a b"), 1);
    EXPECT_STREQ(line, "\"c:\\Program Files\\UT\\ut.exe\" h:7777 -log +set a b");
}

TEST(JoinText, LaunchLineRefusesAQuoteInThePath) {
    char line[LAUNCH_LINE_SIZE] = "old";
    // Because the path is wrapped in quotes, a quote inside it is refused and the line is left
    // empty.
    EXPECT_EQ(buildLaunchLine(line, sizeof line, "c:\\a\" b\\x.exe", "+connect h:1", ""), 0);
    EXPECT_STREQ(line, "");
}

TEST(JoinText, LaunchLineThatDoesNotFitIsRefusedNotCut) {
    // Longest settings texts with the longest connect text a page can give.
    std::string path = "c:\\" + std::string(248, 'p') + ".exe";
    std::string parameters(255, 'x');
    std::string connect = "+connect " + std::string(127, 'h') + ":65535";
    ASSERT_EQ(path.size(), 255u);
    char line[LAUNCH_LINE_SIZE] = "old";
    EXPECT_EQ(buildLaunchLine(line, sizeof line, path.c_str(), connect.c_str(), parameters.c_str()), 0);
    EXPECT_STREQ(line, "");

    // Exactly 599 characters fit; one more does not.
    std::string fitting(599 - 2 - 255 - 1 - connect.size() - 1, 'x');
    // The fitting parameters are 599 - 2 - 255 - 1 - 142 - 1 = 198 characters.
    ASSERT_EQ(buildLaunchLine(line, sizeof line, path.c_str(), connect.c_str(), fitting.c_str()), 1);
    EXPECT_EQ(std::string(line), "\"" + path + "\" " + connect + " " + fitting);
    EXPECT_EQ(std::string(line).size(), 599u);
    fitting += 'x';
    // At 199 parameters the line would be 600 characters and is refused.
    EXPECT_EQ(buildLaunchLine(line, sizeof line, path.c_str(), connect.c_str(), fitting.c_str()), 0);
}

// The suffix is added only when the text after the last backslash is non-empty and has no dot; a
// dot in a folder name, as in "Quake 3.1", does not count.
TEST(JoinText, ExeSuffixOnlyForAFileNameWithoutExtension) {
    struct {
        const char* path;
        int added;
        const char* result;
    } cases[] = {
        {"c:\\Quake3\\quake3", 1, "c:\\Quake3\\quake3.exe"},
        {"c:\\Quake 3.1\\quake3", 1, "c:\\Quake 3.1\\quake3.exe"},
        {"quake3", 1, "quake3.exe"},
        {"c:\\Quake3\\quake3.exe", 0, "c:\\Quake3\\quake3.exe"},
        {"c:\\Quake3\\quake3.", 0, "c:\\Quake3\\quake3."},
        {"c:\\Quake3\\", 0, "c:\\Quake3\\"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        char path[PROGRAM_PATH_SIZE];
        // The case text is copied into a PROGRAM_PATH_SIZE buffer so there is room for the four
        // added characters.
        snprintf(path, sizeof path, "%s", c.path);
        EXPECT_EQ(appendExeSuffix(path, sizeof path), c.added) << c.path;
        EXPECT_STREQ(path, c.result) << c.path;
    }
}

TEST(JoinText, ExeSuffixThatDoesNotFitLeavesThePath) {
    // 255 characters, the longest stored path, always take the suffix.
    std::string path = "c:\\" + std::string(252, 'q');
    char buffer[PROGRAM_PATH_SIZE];
    snprintf(buffer, sizeof buffer, "%s", path.c_str());
    // The 255 characters plus ".exe" make 259, which fits the buffer.
    EXPECT_EQ(appendExeSuffix(buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), path + ".exe");
    char small[8] = "c:\\abc";
    // "c:\abc" with ".exe" would need 10 characters plus the terminator in 8 bytes, so 0 is
    // returned and the path stays as it was.
    EXPECT_EQ(appendExeSuffix(small, sizeof small), 0);
    EXPECT_STREQ(small, "c:\\abc");
}
