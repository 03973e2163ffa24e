// The panel as a page's scripts see it: its object's properties and methods against a
// server of each game, bad arguments, hosts without scripting, refreshes from a page, and
// the object outliving its instance. The object is read through the test browser's
// scripting entries (tools/viewer/script_host.cpp), which count every object and value.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/wine/window_support.h"
#include "tools/demo_servers/demo_replies.h"
#include "tools/viewer/script_host.h"

using fstest::Embed;
using fstest::FakeUdpServer;
using fstest::PluginHost;
using fswin::KingpinPanel;
using fswin::answer;

namespace {

typedef std::vector<std::string> Cells;
const uint16_t SCRIPTING_HOST = 0x000E;

// The panel's scriptable object as a browser asks for it; null when it is refused.
NPObject* scriptableObject(PluginHost& host, NPP npp, NPError* error = NULL) {
    NPObject* object = NULL;
    NPError result = host.plugin.getvalue != NULL
                         ? host.plugin.getvalue(npp, NPPVpluginScriptableNPObject, &object)
                         : NPERR_GENERIC_ERROR;
    if (error != NULL) *error = result;
    return result == NPERR_NO_ERROR ? object : NULL;
}

std::string text(NPP npp, NPObject* object, const char* name) {
    ScriptValue value = scriptProperty(npp, object, name);
    EXPECT_EQ(ScriptValue::STRING, value.kind) << name;
    return value.text;
}

double number(NPP npp, NPObject* object, const char* name) {
    ScriptValue value = scriptProperty(npp, object, name);
    EXPECT_EQ(ScriptValue::NUMBER, value.kind) << name;
    return value.number;
}

bool refresh(NPP npp, NPObject* object) {
    ScriptValue value = scriptCall(npp, object, "refresh");
    EXPECT_EQ(ScriptValue::FLAG, value.kind);
    return value.flag;
}

std::string columnTitle(HWND list, int index) {
    char title[64] = "";
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    SendMessageA(list, LVM_GETCOLUMNA, index, (LPARAM)&column);
    return title;
}

// The Player cell as the list paints it, by the test's own reading of the games' names:
// double quotes hidden, a caret and a digit a colour, and in Quake 3's OSP display a sort
// key first (a backslash, digits, the group's letter), painted as a dot before a blank.
std::string paintedName(const std::string& cell, bool colourCodes) {
    std::string shown;
    size_t start = 0;
    if (colourCodes && !cell.empty() && cell[0] == '\\') {
        start = cell.find_first_not_of("0123456789", 1) + 1;
        if (start < cell.size() && cell[start] == ' ') start++;
    }
    for (size_t i = start; i < cell.size(); i++) {
        if (cell[i] == '"') continue;
        if (colourCodes && cell[i] == '^' && i + 1 < cell.size() && isdigit((unsigned char)cell[i + 1])) {
            i++;
            continue;
        }
        shown += cell[i];
    }
    return shown;
}

// A demo server of one game behind a fake server of the test.
struct GameServer {
    explicit GameServer(DemoGame game) {
        for (DemoServer& server : makeDemoServers(7)) {
            if (server.game == game) world = server;
        }
        udp.reset(new FakeUdpServer([this](const std::string& request) {
            return answerRequest(world, request.data(), request.size());
        }));
    }
    DemoServer world;
    std::unique_ptr<FakeUdpServer> udp;
};

struct GameCase {
    DemoGame game;
    const char* mimeType;
    const char* name;
    int portOffset;
    bool colourCodes;
};

const GameCase GAMES[] = {
    {DEMO_QUAKE3, "application/x-fragscope-quake3", "quake3", 0, true},
    {DEMO_KINGPIN, "application/x-fragscope-plugin", "kingpin", 0, false},
    {DEMO_HALFLIFE, "application/x-fragscope-halflife", "halflife", 0, false},
    {DEMO_UNREAL, "application/x-fragscope-unreal", "unreal", 1, false},
};

TEST(Scripting, EveryPropertyAndMethodEqualsWhatThePanelShows) {
    for (const GameCase& game : GAMES) {
        SCOPED_TRACE(game.name);
        PluginHost host(SCRIPTING_HOST);
        host.browser.releaseobject(scriptWindowObject());  // the page's window lives on
        GameServer server(game.game);
        std::string address = "127.0.0.1:" + std::to_string(server.udp->port() - game.portOffset);
        long objectsBefore = scriptCounts().objectsLive;
        int allocationsBefore = PluginHost::liveAllocations();
        Embed embed(host, game.mimeType, {{"server", address}}, 560, 240);
        PluginInstance* record = embed.record();
        ASSERT_TRUE(fstest::pumpUntil([&] { return IsWindowVisible(record->playersList) != 0; })) << record->statusText;
        fstest::pumpFor(300);  // a game that answers in several datagrams has sent them all

        NPP npp = embed.npp();
        NPObject* panel = scriptableObject(host, npp);
        ASSERT_NE(nullptr, panel);
        EXPECT_EQ(address, text(npp, panel, "server"));
        EXPECT_EQ("", text(npp, panel, "status")) << "a reply is shown";
        EXPECT_EQ(record->hostName, text(npp, panel, "hostName"));
        EXPECT_EQ(game.name, text(npp, panel, "game"));
        EXPECT_EQ(atoi(record->pingText), number(npp, panel, "ping"));
        EXPECT_EQ(atoi(record->playerCountText), number(npp, panel, "players"));
        EXPECT_EQ(atoi(record->maxPlayersText), number(npp, panel, "maxPlayers"));

        std::vector<Cells> rules = fstest::listRows(record->rulesList);
        ASSERT_FALSE(rules.empty());
        EXPECT_EQ(rules.size(), number(npp, panel, "ruleCount"));
        for (size_t i = 0; i < rules.size(); i++) {
            EXPECT_EQ(rules[i], scriptCall(npp, panel, "rule", {scriptInt((int32_t)i)}).list) << i;
            ScriptValue value = scriptCall(npp, panel, "ruleValue", {scriptString(rules[i][0].c_str())});
            EXPECT_EQ(ScriptValue::STRING, value.kind) << rules[i][0];
        }
        EXPECT_EQ(rules.back()[1], scriptCall(npp, panel, "ruleValue", {scriptString(rules.back()[0].c_str())}).text);
        EXPECT_EQ((Cells{"Name", "Value"}), scriptProperty(npp, panel, "ruleColumns").list);

        std::vector<Cells> rows = fstest::listRows(record->playersList);
        EXPECT_LE(server.world.players.size(), rows.size());
        EXPECT_EQ(rows.size(), number(npp, panel, "playerCount"));
        for (size_t i = 0; i < rows.size(); i++) {
            Cells shown = {rows[i][0], rows[i][1], paintedName(rows[i][2], game.colourCodes)};
            EXPECT_EQ(shown, scriptCall(npp, panel, "player", {scriptDouble((double)i)}).list) << "row " << i;
        }
        Cells titles;
        for (int c = 0; c < 3; c++) titles.push_back(columnTitle(record->playersList, c));
        EXPECT_EQ(titles, scriptProperty(npp, panel, "playerColumns").list);

        host.browser.releaseobject(panel);
        embed.destroy();
        ScriptCounts counts = scriptCounts();
        EXPECT_EQ(objectsBefore, counts.objectsLive) << "the panel and every list it made are gone";
        EXPECT_EQ(0, counts.badReleases);
        EXPECT_EQ(allocationsBefore, PluginHost::liveAllocations()) << "every string handed over was freed";
    }
}

// A Kingpin panel with its reply shown and its object, for the tests below.
struct ScriptedPanel {
    explicit ScriptedPanel(PluginHost& host, int delayMs = 0)
        : host(host), panel(host, answer(fswin::goodReply()), delayMs) {
        host.browser.releaseobject(scriptWindowObject());
        shown = panel.waitForShown(delayMs + 3000);
        object = scriptableObject(host, npp());
    }
    ~ScriptedPanel() {
        if (object != NULL) host.browser.releaseobject(object);
    }
    NPP npp() { return panel.embed->npp(); }

    PluginHost& host;
    KingpinPanel panel;
    bool shown = false;
    NPObject* object = NULL;
};

// Every way a page can ask wrongly: the standard failure (the browser throws "no such
// property or method"), or null where a value may be missing; never a crash.
TEST(Scripting, BadArgumentsAndUnknownNamesFailCleanly) {
    PluginHost host(SCRIPTING_HOST);
    ScriptedPanel p(host);
    ASSERT_TRUE(p.shown);
    ASSERT_NE(nullptr, p.object);
    NPP npp = p.npp();
    NPObject* panel = p.object;

    const struct {
        const char* method;
        std::vector<NPVariant> args;
        ScriptValue::Kind kind;
    } calls[] = {
        {"rule", {scriptInt(-1)}, ScriptValue::REFUSED},
        {"rule", {scriptInt(3)}, ScriptValue::REFUSED},  // three rules: 0 to 2
        {"rule", {scriptInt(2)}, ScriptValue::LIST},
        {"rule", {scriptDouble(1.5)}, ScriptValue::REFUSED},
        {"rule", {scriptDouble(1e300)}, ScriptValue::REFUSED},
        {"rule", {scriptString("0")}, ScriptValue::REFUSED},
        {"rule", {}, ScriptValue::REFUSED},
        {"player", {scriptInt(3)}, ScriptValue::REFUSED},
        {"player", {scriptInt(INT32_MAX)}, ScriptValue::REFUSED},
        {"player", {scriptInt(0), scriptInt(9)}, ScriptValue::LIST},  // more arguments than it takes
        {"ruleValue", {scriptInt(0)}, ScriptValue::REFUSED},
        {"ruleValue", {}, ScriptValue::REFUSED},
        {"ruleValue", {scriptString("nosuchrule")}, ScriptValue::NULL_VALUE},
        {"ruleValue", {scriptString("\xE2\x82\xAC")}, ScriptValue::NULL_VALUE},  // no rule can be named so
        {"ruleValue", {scriptString("\xC3")}, ScriptValue::NULL_VALUE},          // not UTF-8
        {"ruleValue", {scriptString("mapname")}, ScriptValue::STRING},
        {"join", {}, ScriptValue::REFUSED},
        {"options", {}, ScriptValue::REFUSED},
        {"about", {}, ScriptValue::REFUSED},
        {"status", {}, ScriptValue::REFUSED},  // a property is no method
    };
    for (const auto& c : calls) EXPECT_EQ(c.kind, scriptCall(npp, panel, c.method, c.args).kind) << c.method;
    EXPECT_EQ("kpdm1", scriptCall(npp, panel, "ruleValue", {scriptString("mapname")}).text);

    for (const char* name : {"join", "options", "about", "settings", "rule", "refresh", ""})
        EXPECT_EQ(ScriptValue::REFUSED, scriptProperty(npp, panel, name).kind) << name;
    for (const char* name : {"join", "options", "about", "openOptions", "status"})
        EXPECT_FALSE(scriptHas(npp, panel, name, true)) << name;
    for (const char* name : {"rule", "ruleValue", "player", "refresh"}) EXPECT_TRUE(scriptHas(npp, panel, name, true));
    for (const char* name : {"server", "status", "hostName", "ping", "players", "maxPlayers", "game", "ruleCount",
                             "playerCount"})
        EXPECT_TRUE(scriptHas(npp, panel, name, false)) << name;

    // Read-only, and no default call.
    NPVariant value = scriptString("evil:1");
    EXPECT_FALSE(host.browser.setproperty(npp, panel, host.browser.getstringidentifier("server"), &value));
    EXPECT_FALSE(host.browser.removeproperty(npp, panel, host.browser.getstringidentifier("server")));
    NPVariant result;
    EXPECT_FALSE(host.browser.invokeDefault(npp, panel, NULL, 0, &result));
    EXPECT_EQ("127.0.0.1:" + p.panel.server->portText(), text(npp, panel, "server"));

    // Out of the browser's memory: the call fails, nothing is kept.
    int allocations = PluginHost::liveAllocations();
    for (const char* method : {"rule", "player"}) {
        PluginHost::failNextAllocation();
        EXPECT_EQ(ScriptValue::REFUSED, scriptCall(npp, panel, method, {scriptInt(0)}).kind) << method;
    }
    PluginHost::failNextAllocation();
    EXPECT_EQ(ScriptValue::REFUSED, scriptProperty(npp, panel, "hostName").kind);
    EXPECT_EQ(allocations, PluginHost::liveAllocations());
    EXPECT_EQ(Cells({"40", "25", "Ace"}), scriptCall(npp, panel, "player", {scriptInt(0)}).list) << "and then works";
}

// A table before version 14, or one too short for the scripting entries, is a browser
// without scripting: the value is refused and none of the entries is called.
TEST(Scripting, HostsWithoutScriptingAreRefusedWithoutACall) {
    const size_t pointer = sizeof(void*);
    const struct {
        uint16_t version;
        size_t size;
        NPError error;
    } hosts[] = {
        {0x0009, sizeof(NPNetscapeFuncs), NPERR_GENERIC_ERROR},
        {0x000D, sizeof(NPNetscapeFuncs), NPERR_GENERIC_ERROR},
        {0x000E, offsetof(NPNetscapeFuncs, getstringidentifier), NPERR_GENERIC_ERROR},  // a version 0.13 table's size
        {0x000E, sizeof(NPNetscapeFuncs) - pointer, NPERR_GENERIC_ERROR},                // ends before setexception
        {0x0100, sizeof(NPNetscapeFuncs), NPERR_GENERIC_ERROR},                          // NP_Initialize refuses it
        {0x000E, sizeof(NPNetscapeFuncs), NPERR_NO_ERROR},
        {0x001B, sizeof(NPNetscapeFuncs), NPERR_NO_ERROR},
    };
    for (const auto& h : hosts) {
        SCOPED_TRACE(testing::Message() << "version " << h.version << ", size " << h.size);
        PluginHost host(h.version);
        host.browser.size = (uint16_t)h.size;
        KingpinPanel panel(host, answer(fswin::goodReply()));
        EXPECT_TRUE(panel.waitForShown()) << "everything else as before";
        long callsBefore = scriptCounts().calls;
        NPError error = NPERR_NO_ERROR;
        NPObject* object = scriptableObject(host, panel.embed->npp(), &error);
        EXPECT_EQ(h.error, error);
        if (h.error != NPERR_NO_ERROR) {
            EXPECT_EQ(nullptr, object);
            EXPECT_EQ(callsBefore, scriptCounts().calls) << "no scripting entry was called";
        } else {
            ASSERT_NE(nullptr, object);
            EXPECT_EQ(3, number(panel.embed->npp(), object, "ruleCount"));
            host.browser.releaseobject(object);
        }
    }
}

// A browser may ask for the object as soon as the instance exists: before a window, and
// before any reply, there is nothing to list and nothing to refresh.
TEST(Scripting, BeforeAWindowAndAReplyTheFiguresAreNull) {
    PluginHost host(SCRIPTING_HOST);
    FakeUdpServer server(fswin::silent());
    Embed embed(host, fswin::KINGPIN_MIME, {{"server", "127.0.0.1:" + server.portText()}}, 500, 200, false);
    NPP npp = embed.npp();
    NPObject* panel = scriptableObject(host, npp);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ("Waiting for response", text(npp, panel, "status"));
    EXPECT_EQ("127.0.0.1:" + server.portText(), text(npp, panel, "server"));
    for (const char* name : {"ping", "players", "maxPlayers"})
        EXPECT_EQ(ScriptValue::NULL_VALUE, scriptProperty(npp, panel, name).kind) << name;
    EXPECT_EQ(0, number(npp, panel, "ruleCount"));
    EXPECT_EQ(0, number(npp, panel, "playerCount"));
    EXPECT_EQ(ScriptValue::REFUSED, scriptCall(npp, panel, "rule", {scriptInt(0)}).kind);
    EXPECT_FALSE(refresh(npp, panel)) << "no window, no query";
    EXPECT_EQ(0, server.requestCount());
    host.browser.releaseobject(panel);
}

// NP_GetEntryPoints writes NPP_GetValue only into a table long enough to hold it.
TEST(Scripting, TheEntryIsWrittenOnlyIntoATableThatHoldsIt) {
    PluginHost host(SCRIPTING_HOST);
    NPP_GetValueProcPtr untouched = (NPP_GetValueProcPtr)(void*)&host;
    const struct {
        size_t size;
        bool written;
    } tables[] = {
        {offsetof(NPPluginFuncs, getvalue), false},
        {offsetof(NPPluginFuncs, getvalue) + sizeof(void*), true},
        {sizeof(NPPluginFuncs), true},
    };
    for (const auto& t : tables) {
        NPPluginFuncs table;
        memset(&table, 0, sizeof table);
        table.size = (uint16_t)t.size;
        table.getvalue = untouched;
        EXPECT_EQ(NPERR_NO_ERROR, host.getEntryPoints(&table));
        EXPECT_EQ(t.written, table.getvalue != untouched) << "size " << t.size;
        EXPECT_NE(nullptr, table.getvalue);
    }
    host.getEntryPoints(&host.plugin);  // the table the plug-in keeps is the host's again
}

// A page that asks in a loop: a query goes out only while the button could be clicked
// (none under way) and at least a second after the one before; every other call is
// refused and sends nothing. Timed by the results, so that a slow machine only asks less.
TEST(Scripting, RefreshIsTheButtonAtMostOnceASecond) {
    PluginHost host(SCRIPTING_HOST);
    ScriptedPanel p(host);
    ASSERT_TRUE(p.shown);
    NPP npp = p.npp();
    FakeUdpServer& server = *p.panel.server;
    ASSERT_EQ(1, server.requestCount());

    // Each refresh that started a query, timed before the call and after it: the panel
    // took its own time in between.
    std::vector<std::pair<DWORD, DWORD> > started;
    int refused = 0;
    // Three and a half seconds, or longer on a machine so slow that the loop has not yet
    // been refused often or seen two queries start (at most twenty seconds).
    DWORD begin = GetTickCount();
    auto asking = [&] {
        DWORD spent = GetTickCount() - begin;
        return spent < 3500 || (spent < 20000 && (refused <= 20 || started.size() < 2));
    };
    while (asking()) {
        DWORD before = GetTickCount();
        if (refresh(npp, p.object)) {
            started.push_back(std::make_pair(before, GetTickCount()));
            // At once again, and again: a query is under way, and it is the same second.
            for (int i = 0; i < 10; i++) EXPECT_FALSE(refresh(npp, p.object)) << "right after a refresh, call " << i;
        } else {
            refused++;
        }
        fstest::pumpFor(20);
    }
    fstest::pumpFor(300);
    ASSERT_GE(started.size(), 2u) << refused << " refused";
    // The panel's times lie within each pair: a second apart, the later one's end is at
    // least a second after the earlier one's start.
    for (size_t i = 1; i < started.size(); i++)
        EXPECT_GE(started[i].second - started[i - 1].first, 1000u) << "refresh " << i << " came too soon";
    EXPECT_GT(refused, 20) << "the loop asked far more often than it was answered";
    EXPECT_EQ(1 + (int)started.size(), server.requestCount()) << "one query for each refresh that started one";
}

// Scripts run from the page's loop while a dialog of the panel is open: what they read is
// read, a refresh is refused, and the dialog ends as usual.
ScriptedPanel* panelInDialog;
std::vector<std::string> seenInDialog;

// A timer of the thread, which the dialog's own loop dispatches.
void CALLBACK scriptDuringDialog(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(NULL, id);
    NPP npp = panelInDialog->npp();
    seenInDialog.push_back(scriptProperty(npp, panelInDialog->object, "hostName").text);
    seenInDialog.push_back(scriptCall(npp, panelInDialog->object, "refresh").flag ? "refreshed" : "refused");
    HWND dialog = FindWindowA("#32770", NULL);
    if (dialog != NULL) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

TEST(Scripting, DuringAModalDialogReadsWorkAndRefreshIsRefused) {
    PluginHost host(SCRIPTING_HOST);
    ScriptedPanel p(host);
    ASSERT_TRUE(p.shown);
    fstest::pumpFor(1050);
    panelInDialog = &p;
    seenInDialog.clear();
    ASSERT_NE(0u, SetTimer(NULL, 0, 100, scriptDuringDialog));
    p.panel.command(IDC_ABOUT);  // returns when the dialog ends
    EXPECT_EQ((std::vector<std::string>{"Bar Room", "refused"}), seenInDialog);
    EXPECT_EQ(1, p.panel.server->requestCount());
    EXPECT_TRUE(refresh(p.npp(), p.object)) << "the dialog has ended";
}

// The browser may keep the object after it destroyed the instance, or invalidate it:
// every call then fails, and the record is not touched (the test host poisons freed blocks).
TEST(Scripting, AnObjectThatOutlivesItsInstanceFailsEveryCall) {
    for (bool invalidateFirst : {false, true}) {
        SCOPED_TRACE(invalidateFirst ? "invalidated, then destroyed" : "destroyed");
        PluginHost host(SCRIPTING_HOST);
        host.browser.releaseobject(scriptWindowObject());
        long objectsBefore = scriptCounts().objectsLive;
        int allocationsBefore = PluginHost::liveAllocations();
        std::unique_ptr<ScriptedPanel> p(new ScriptedPanel(host));
        ASSERT_TRUE(p->shown);
        NPObject* panel = p->object;
        NPP npp = p->npp();
        NPObject* again = scriptableObject(host, npp);
        EXPECT_EQ(panel, again) << "one object per instance";
        host.browser.releaseobject(again);
        int usesBefore = PluginHost::freedMemoryUses();
        if (invalidateFirst) panel->_class->invalidate(panel);
        p->panel.embed->destroy();

        EXPECT_EQ(ScriptValue::REFUSED, scriptProperty(npp, panel, "hostName").kind);
        EXPECT_EQ(ScriptValue::REFUSED, scriptCall(npp, panel, "refresh").kind);
        EXPECT_EQ(ScriptValue::REFUSED, scriptCall(npp, panel, "rule", {scriptInt(0)}).kind);
        EXPECT_FALSE(scriptHas(npp, panel, "status", false));
        EXPECT_EQ(usesBefore, PluginHost::freedMemoryUses());

        p.reset();  // the page lets go of the object last
        ScriptCounts counts = scriptCounts();
        EXPECT_EQ(objectsBefore, counts.objectsLive);
        EXPECT_EQ(0, counts.badReleases);
        EXPECT_EQ(allocationsBefore, PluginHost::liveAllocations());
    }
}

}  // namespace
