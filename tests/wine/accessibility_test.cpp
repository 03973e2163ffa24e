// What an accessibility client reads of the panel through Active Accessibility (oleacc):
// the controls' names, the panel's name by what it shows, the name-change event a reply
// raises, and the browser window's own text given back when the panel leaves the window.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <oleacc.h>

#include "tests/wine/window_support.h"

using fstest::PluginHost;
using fswin::KingpinPanel;
using fswin::answer;
using fswin::goodReply;

namespace {

// Spelled out: mingw's import library gives IID_IAccessible other bytes.
const IID ACCESSIBLE_INTERFACE = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

class Com {
public:
    // COM is initialised for the lifetime of this object and released when it goes out of scope.
    Com() { CoInitialize(NULL); }
    ~Com() { CoUninitialize(); }
};

// Asks oleacc for the window's client object and reads the name of the object itself. On failure
// it returns a text that shows which step failed.
std::string accessibleName(HWND window) {
    IAccessible* accessible = NULL;
    if (FAILED(AccessibleObjectFromWindow(window, (DWORD)OBJID_CLIENT, ACCESSIBLE_INTERFACE, (void**)&accessible)) ||
        accessible == NULL)
        return "(no accessible object)";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = NULL;
    std::string result = "(no name)";
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name != NULL) {
        char text[1024] = "";
        // A length of -1 converts through the terminator. A longer name is cut at 1024 bytes, and
        // a failed conversion leaves "".
        WideCharToMultiByte(CP_UTF8, 0, name, -1, text, sizeof text, NULL, NULL);
        result = text;
        SysFreeString(name);
    }
    accessible->Release();
    return result;
}

std::string windowText(HWND window) {
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string address(KingpinPanel& panel) { return "127.0.0.1:" + panel.server->portText(); }

// The name expected once a reply is shown: the server's name, its address, the player count and
// the ping the panel displays.
std::string replyName(KingpinPanel& panel) {
    return "Bar Room - " + address(panel) + ", 3/16 players, ping " + panel.record()->pingText + " ms";
}

TEST(Accessibility, TheControlsAreNamedByTheirWords) {
    Com com;
    PluginHost host;
    KingpinPanel panel(host, answer(goodReply()));
    ASSERT_TRUE(panel.waitForShown());
    PluginInstance* record = panel.record();
    const struct {
        HWND control;
        const char* name;
    } cases[] = {{record->refreshButton, "Update"}, {record->aboutButton, "About"}, {record->joinButton, "Join"},
                 {record->playersList, "Players"}, {record->rulesList, "Rules"}};
    for (const auto& c : cases) EXPECT_EQ(c.name, accessibleName(c.control));
}

// Waiting for the first reply, showing it, and timed out on the next query.
TEST(Accessibility, ThePanelIsNamedByWhatItShows) {
    Com com;
    PluginHost host;
    int requests = 0;
    // The fake server answers only the first query, so the refresh gets no reply.
    KingpinPanel panel(host,
                       [&](const std::string&) {
                           return ++requests == 1 ? std::vector<std::string>{goodReply()} : std::vector<std::string>();
                       },
                       300);
    // Before any reply the name is the address followed by the status.
    EXPECT_EQ(address(panel) + ", Waiting for response", accessibleName(panel.window()));
    ASSERT_TRUE(panel.waitForShown());
    EXPECT_EQ(replyName(panel), accessibleName(panel.window()));
    panel.command(IDC_REFRESH);
    ASSERT_TRUE(panel.waitForStatus("Timed out"));
    // After the timeout the name keeps the server name from the first reply but shows the status
    // in place of the players and ping.
    EXPECT_EQ("Bar Room - " + address(panel) + ", Timed out", accessibleName(panel.window()));
}

struct NameChange {
    HWND window;
    LONG object;
    LONG child;
    std::string name;
};
// The event callback has no user pointer, so the events go into a global that each test clears
// first.
std::vector<NameChange> nameChanges;

void CALLBACK onNameChange(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    // The window's text is taken when the event arrives, so a later change does not rewrite what
    // was recorded.
    nameChanges.push_back({window, object, child, windowText(window)});
}

TEST(Accessibility, AReplyAnnouncesThePanelsNewName) {
    PluginHost host;
    nameChanges.clear();
    // The hook covers every thread of this process. Out-of-context events come to this thread
    // through its message queue, so the wait below must pump.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, NULL, onNameChange,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE((HWINEVENTHOOK)NULL, hook);
    KingpinPanel panel(host, answer(goodReply()), 100);
    ASSERT_TRUE(panel.waitForShown());
    std::string shown = replyName(panel);
    // The result of the wait is not checked here. The assertions below report what actually
    // arrived.
    fstest::pumpUntil([&] { return !nameChanges.empty() && nameChanges.back().name == shown; }, 2000);
    // The hook is removed before the assertions, so an early return from a failing ASSERT cannot
    // leave it installed.
    UnhookWinEvent(hook);
    ASSERT_FALSE(nameChanges.empty()) << "no name change was announced";
    const NameChange& last = nameChanges.back();
    EXPECT_EQ(panel.window(), last.window);
    EXPECT_EQ(OBJID_CLIENT, last.object);
    EXPECT_EQ(CHILDID_SELF, last.child);
    EXPECT_EQ(shown, last.name);
}

// However the panel leaves the window the browser gave it, the window has its own text again.
TEST(Accessibility, TheBrowsersWindowHasItsOwnTextBackWhenThePanelLeavesIt) {
    const char OWN_TEXT[] = "the page's plug-in window";
    const struct {
        const char* how;
        int leave;  // 0 no window, 1 the instance destroyed, 2 another window
    } cases[] = {{"a null window", 0}, {"the instance destroyed", 1}, {"another window", 2}};
    for (const auto& c : cases) {
        PluginHost host;
        fstest::FakeUdpServer server(answer(goodReply()));
        fstest::Attributes attributes{{"server", "127.0.0.1:" + server.portText()}};
        fstest::Embed embed(host, fswin::KINGPIN_MIME, attributes, 500, 200, false);
        // The browser's window gets its own text before the plug-in receives it, so the test can
        // tell when that text comes back.
        SetWindowTextA(embed.window(), OWN_TEXT);
        embed.setWindow(embed.window());
        // The wait lasts until the panel has replaced the window's text with its own name.
        ASSERT_TRUE(fstest::pumpUntil([&] { return windowText(embed.window()).find("Bar Room") == 0; }))
            << c.how << ": " << windowText(embed.window());
        if (c.leave == 0) embed.setWindow(NULL);
        if (c.leave == 1) embed.destroy();
        if (c.leave == 2) embed.setWindow(embed.frame());
        EXPECT_EQ(OWN_TEXT, windowText(embed.window())) << c.how;
        // Moved to the frame, the panel names that window instead, and its name holds the address.
        if (c.leave == 2) EXPECT_NE(std::string::npos, windowText(embed.frame()).find("127.0.0.1:")) << c.how;
        embed.destroy();
    }
}

}  // namespace
