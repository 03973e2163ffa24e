// Joining a game: a small program of ours stands in for the game and records the command
// line and working folder it was started with; the page's server texts that could carry
// extra arguments start nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "tests/wine/dialog_driver.h"
#include "tests/wine/support/plugin_host.h"
#include "ui/ui.h"

using fstest::Attributes;
using fstest::DialogDriver;
using fstest::Embed;
using fstest::PluginHost;

namespace {

const char KINGPIN_TYPE[] = "application/x-fragscope-plugin";
const char LAUNCH_FAILED[] =
    "Could not launch the game. Please use the options dialog to set the correct path (press right mouse "
    "button in plug-in window).";
const char ADDRESS_REFUSED[] = "The server address cannot be used for joining.";
const char RECORD_NAME[] = "join_record.txt";
enum { KINGPIN_ENTRY = 1, UNREAL_ENTRY = 3, QUIT_BROWSER_POSITION = 2 };

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

std::string testProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, sizeof path);
    return folderOf(path);
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Copies of the recording program in a fresh folder under the temporary folder; all of
// it is removed afterwards.
class ProbeFolder {
public:
    ProbeFolder() {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        static int serial = 0;
        base = std::string(temp) + "fsjoin" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(serial++) + "\\";
        makeFolder(base);
    }
    ~ProbeFolder() {
        for (size_t i = files_.size(); i-- > 0;) DeleteFileA(files_[i].c_str());
        for (size_t i = folders_.size(); i-- > 0;) RemoveDirectoryA(folders_[i].c_str());
    }
    // Places the program at base + relativePath, making its folders.
    std::string placeProbe(const std::string& relativePath) {
        std::string path = base + relativePath;
        std::string folder = folderOf(path);
        for (size_t end = relativePath.find('\\'); end != std::string::npos; end = relativePath.find('\\', end + 1))
            makeFolder(base + relativePath.substr(0, end + 1));
        CopyFileA((testProgramFolder() + "join_probe.exe").c_str(), path.c_str(), FALSE);
        files_.push_back(path);
        files_.push_back(folder + RECORD_NAME);
        return path;
    }
    std::string base;

private:
    void makeFolder(const std::string& folder) {
        if (CreateDirectoryA(folder.c_str(), NULL)) folders_.push_back(folder);
    }
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
};

struct LaunchRecord {
    std::string commandLine;
    std::string workingFolder;
    std::string program;  // the file that ran
};

// Waits for the program in that folder to write its record. Under load Wine can show the
// moved-in record a moment before its text reads back, so the record is read until whole.
bool waitForRecord(const std::string& folder, LaunchRecord* record, int timeoutMs = 8000) {
    std::string path = folder + RECORD_NAME;
    return fstest::pumpUntil(
        [&] {
            if (!fileExists(path)) return false;
            std::ifstream file(path.c_str(), std::ios::binary);
            *record = LaunchRecord();
            std::getline(file, record->commandLine);
            std::getline(file, record->workingFolder);
            std::getline(file, record->program);
            return !record->program.empty();
        },
        timeoutMs);
}

// Counts WM_CLOSE arriving at one window and keeps the window open.
class CloseWatch {
public:
    explicit CloseWatch(HWND window) : window_(window) {
        count = 0;
        previous = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)watch);
    }
    ~CloseWatch() { SetWindowLongPtrA(window_, GWLP_WNDPROC, (LONG_PTR)previous); }
    static int count;

private:
    static LRESULT CALLBACK watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_CLOSE) {
            count++;
            return 0;
        }
        return CallWindowProcA(previous, window, message, wParam, lParam);
    }
    static WNDPROC previous;
    HWND window_;
};
int CloseWatch::count = 0;
WNDPROC CloseWatch::previous = NULL;

// As the Unreal Tournament module describes itself: no "+connect".
const GameInfo UNREAL_INFO = {"Unreal Tournament", "", "UnrealTournament.exe", "%s:%s"};

class JoinTest : public ::testing::Test {
protected:
    JoinTest() : watchdog({}) {
        saved = pluginSettings;
        for (int i = 0; i < GAME_SETTINGS_COUNT; i++) pluginSettings.games[i] = GameSettings();
    }
    ~JoinTest() override {
        EXPECT_EQ(watchdog.unexpectedDialogs(), 0);
        for (HMENU menu : ownMenus) DestroyMenu(menu);
        pluginSettings = saved;
    }

    void setGame(int entry, const std::string& exePath, const std::string& parameters) {
        copyText(pluginSettings.games[entry].exePath, SETTINGS_TEXT_SIZE, exePath.c_str());
        copyText(pluginSettings.games[entry].commandLine, SETTINGS_TEXT_SIZE, parameters.c_str());
    }

    // Switches "Quit browser before joining" on, in the instance's popup menu.
    void switchQuitBrowserOn(PluginInstance* record) {
        if (record->popupMenu == NULL) {
            HMENU menu = CreatePopupMenu();
            AppendMenuA(menu, MF_STRING, 1, "Options...");
            AppendMenuA(menu, MF_STRING, 2, "Auto refresh");
            AppendMenuA(menu, MF_STRING, 40016, "Quit browser before joining");
            ownMenus.push_back(menu);
            record->popupMenu = menu;
        }
        CheckMenuItem(record->popupMenu, QUIT_BROWSER_POSITION, MF_BYPOSITION | MF_CHECKED);
    }

    // Joins and answers the text of the message box the join showed, or "" for none.
    std::string joinExpectingBox(PluginInstance* record, bool boxExpected) {
        std::string caption, text;
        {
            DialogDriver driver({[&](HWND box) {
                caption = fstest::windowText(box);
                text = fstest::messageBoxText(box);
                fstest::pressButton(box, IDOK);
            }});
            UI_joinGame(record);
            EXPECT_EQ(driver.stepsRun(), boxExpected ? 1u : 0u);
        }
        if (boxExpected) EXPECT_EQ(caption, "Error");
        return text;
    }

    DialogDriver watchdog;  // cancels any box that a test does not expect
    PluginHost host;
    PluginSettings saved;
    std::vector<HMENU> ownMenus;
};

TEST_F(JoinTest, KingpinStartsTheQuotedPathWithConnectTextAndTrailingSpace) {
    ProbeFolder probes;
    std::string exe = probes.placeProbe("Game Dir\\kingpin.exe");
    // Where an unquoted path would lead: "...\Game" and the rest as arguments.
    probes.placeProbe("Game.exe");
    setGame(KINGPIN_ENTRY, exe, "");
    Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:31510"}});

    EXPECT_EQ(joinExpectingBox(embed.record(), false), "");
    LaunchRecord record;
    ASSERT_TRUE(waitForRecord(folderOf(exe), &record));
    EXPECT_EQ(record.commandLine, "\"" + exe + "\" +connect 127.0.0.1:31510 ");
    EXPECT_EQ(record.workingFolder + "\\", folderOf(exe));
    EXPECT_FALSE(fileExists(probes.base + RECORD_NAME)) << "the program at the path's first space ran";
}

// A path stored without ".exe" (c:\Quake3\quake3) started the game while the system
// still read the program from the command line; it must go on doing so, quoted and
// named as the application, unless a file of exactly that name exists.
TEST_F(JoinTest, PathWithoutExtensionStartsTheExecutable) {
    struct {
        const char* typed;                 // the stored path, below the probe folder
        std::vector<const char*> files;    // programs placed there
        const char* ran;                   // the one that must start
    } cases[] = {
        {"Quake3\\quake3", {"Quake3\\quake3.exe"}, "Quake3\\quake3.exe"},
        {"Quake 3.1\\quake3", {"Quake 3.1\\quake3.exe"}, "Quake 3.1\\quake3.exe"},  // a dot in the folder only
        {"Quake3\\quake3", {"Quake3\\quake3", "Quake3\\quake3.exe"}, "Quake3\\quake3"},
        {"Quake3\\quake3.exe", {"Quake3\\quake3.exe", "Quake3\\quake3.exe.exe"}, "Quake3\\quake3.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ProbeFolder probes;
        for (const char* file : c.files) probes.placeProbe(file);
        std::string ran = probes.base + c.ran;
        setGame(KINGPIN_ENTRY, probes.base + c.typed, "");
        Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:31510"}});

        EXPECT_EQ(joinExpectingBox(embed.record(), false), "");
        LaunchRecord record;
        ASSERT_TRUE(waitForRecord(folderOf(ran), &record));
        EXPECT_EQ(record.commandLine, "\"" + ran + "\" +connect 127.0.0.1:31510 ");
        EXPECT_EQ(compareNoCase(record.program.c_str(), ran.c_str()), 0) << record.program;
        EXPECT_EQ(record.workingFolder + "\\", folderOf(ran));
    }
}

TEST_F(JoinTest, ParametersFollowTheConnectText) {
    ProbeFolder probes;
    std::string exe = probes.placeProbe("kp\\kingpin.exe");
    setGame(KINGPIN_ENTRY, exe, "+set skin male_thug/009 +exec my.cfg");
    Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "kp.example.org"}});  // the default port

    UI_joinGame(embed.record());
    LaunchRecord record;
    ASSERT_TRUE(waitForRecord(folderOf(exe), &record));
    EXPECT_EQ(record.commandLine, "\"" + exe + "\" +connect kp.example.org:31510 +set skin male_thug/009 +exec my.cfg");
}

TEST_F(JoinTest, UnrealConnectTextHasNoConnectWordAndUsesItsOwnEntry) {
    ProbeFolder probes;
    std::string exe = probes.placeProbe("UT\\System\\UnrealTournament.exe");
    std::string kingpinExe = probes.placeProbe("kp\\kingpin.exe");
    setGame(UNREAL_ENTRY, exe, "-log");
    setGame(KINGPIN_ENTRY, kingpinExe, "");
    GameModule game;
    Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "10.1.2.3:7777"}});
    fstest::useGameCopy(embed.record(), game).info = UNREAL_INFO;

    UI_joinGame(embed.record());
    LaunchRecord record;
    ASSERT_TRUE(waitForRecord(folderOf(exe), &record));
    EXPECT_EQ(record.commandLine, "\"" + exe + "\" 10.1.2.3:7777 -log");
    EXPECT_EQ(record.workingFolder + "\\", folderOf(exe));
    EXPECT_FALSE(fileExists(folderOf(kingpinExe) + RECORD_NAME));
}

TEST_F(JoinTest, GoodStartWithQuitBrowserPostsCloseToTheTopWindow) {
    ProbeFolder probes;
    std::string exe = probes.placeProbe("kp\\kingpin.exe");
    setGame(KINGPIN_ENTRY, exe, "");
    Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:31510"}});
    switchQuitBrowserOn(embed.record());
    int closesBefore = fstest::closeRequests();

    UI_joinGame(embed.record());
    EXPECT_EQ(fstest::closeRequests(), closesBefore) << "posted, not sent";
    LaunchRecord record;
    ASSERT_TRUE(waitForRecord(folderOf(exe), &record));
    EXPECT_TRUE(fstest::pumpUntil([&] { return fstest::closeRequests() == closesBefore + 1; }, 2000));
}

TEST_F(JoinTest, PluginWindowWithoutParentIsClosedItself) {
    ProbeFolder probes;
    std::string exe = probes.placeProbe("kp\\kingpin.exe");
    setGame(KINGPIN_ENTRY, exe, "");
    Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:31510"}}, 200, 100, false);
    HWND lone = CreateWindowExA(0, "STATIC", "lone plug-in window", WS_POPUP, 0, 0, 50, 50, NULL, NULL, NULL, NULL);
    embed.record()->hwnd = lone;
    switchQuitBrowserOn(embed.record());
    {
        CloseWatch watch(lone);
        UI_joinGame(embed.record());
        EXPECT_TRUE(fstest::pumpUntil([] { return CloseWatch::count == 1; }, 2000));
    }
    LaunchRecord record;
    EXPECT_TRUE(waitForRecord(folderOf(exe), &record));
    embed.record()->hwnd = NULL;
    DestroyWindow(lone);
}

TEST_F(JoinTest, FailedStartShowsTheBoxAndKeepsTheBrowserOpen) {
    ProbeFolder probes;
    setGame(KINGPIN_ENTRY, probes.base + "missing\\kingpin.exe", "");
    Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:31510"}});
    switchQuitBrowserOn(embed.record());
    int closesBefore = fstest::closeRequests();

    EXPECT_EQ(joinExpectingBox(embed.record(), true), LAUNCH_FAILED);
    fstest::pumpFor(200);
    EXPECT_EQ(fstest::closeRequests(), closesBefore);
}

TEST_F(JoinTest, BareFileNameIsRefusedThoughTheSearchWouldFindIt) {
    // Beside the test program, the first place a search looks.
    std::string bare = "fs_bare_probe.exe";
    std::string copy = testProgramFolder() + bare;
    ASSERT_TRUE(CopyFileA((testProgramFolder() + "join_probe.exe").c_str(), copy.c_str(), FALSE));
    std::string recordPath = testProgramFolder() + RECORD_NAME;
    DeleteFileA(recordPath.c_str());
    setGame(KINGPIN_ENTRY, bare, "");
    Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:31510"}});

    EXPECT_EQ(joinExpectingBox(embed.record(), true), LAUNCH_FAILED);
    fstest::pumpFor(300);
    EXPECT_FALSE(fileExists(recordPath));
    DeleteFileA(copy.c_str());
    DeleteFileA(recordPath.c_str());
}

TEST_F(JoinTest, ServerTextsCarryingArgumentsStartNothing) {
    ProbeFolder probes;
    std::string exe = probes.placeProbe("kp\\kingpin.exe");
    setGame(KINGPIN_ENTRY, exe, "");
    const char* serverTexts[] = {"host +exec evil.cfg", "a;b", "host\"x", "host:27960 +set x"};
    for (const char* server : serverTexts) {
        Embed embed(host, KINGPIN_TYPE, Attributes{{"server", server}});
        EXPECT_EQ(joinExpectingBox(embed.record(), true), ADDRESS_REFUSED) << server;
    }
    fstest::pumpFor(300);
    EXPECT_FALSE(fileExists(folderOf(exe) + RECORD_NAME));
}

TEST_F(JoinTest, LaunchLineThatDoesNotFitStartsNothing) {
    ProbeFolder probes;
    // A long but real path, so only the length of the line can stop the start.
    std::string exe = probes.placeProbe(std::string(200 - probes.base.size(), 'd') + "\\kingpin.exe");
    ASSERT_TRUE(fileExists(exe));
    std::string connect = "+connect " + std::string(127, 'h') + ":31510";
    size_t fixed = exe.size() + 3 + connect.size() + 1;  // the quotes and both spaces
    std::string parameters(599 - fixed + 1, 'x');          // one character too many for 600 bytes
    ASSERT_LE(parameters.size(), 255u);

    EXPECT_EQ(launchGame(exe.c_str(), parameters.c_str(), connect.c_str()), 0);
    fstest::pumpFor(1500);
    EXPECT_FALSE(fileExists(folderOf(exe) + RECORD_NAME));

    parameters.pop_back();
    EXPECT_NE(launchGame(exe.c_str(), parameters.c_str(), connect.c_str()), 0);
    LaunchRecord record;
    ASSERT_TRUE(waitForRecord(folderOf(exe), &record));
    EXPECT_EQ(record.commandLine, "\"" + exe + "\" " + connect + " " + parameters);
}

}  // namespace
