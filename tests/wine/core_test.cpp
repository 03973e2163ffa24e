// The browser boundary, instance creation and window attachment, and the settings.
#include <gtest/gtest.h>

#include <string>

#include "core/settings_registry.h"
#include "resources/resource.h"
#include "tests/wine/support/plugin_host.h"

using fstest::Attributes;
using fstest::Embed;
using fstest::PluginHost;

namespace {

// The MIME type that selects the Kingpin entry of the plug-in's game table; the tests use it
// wherever the game itself does not matter.
const char KINGPIN_TYPE[] = "application/x-fragscope-plugin";

// A default PluginHost has already run both entry points. The table must report version 9 and keep
// the size the host wrote. Instance, window, print and urlnotify entries must be set; event and
// javaClass must stay null.
TEST(EntryPoints, FillThePluginTableAtVersionNine) {
    PluginHost host;
    EXPECT_EQ(NPERR_NO_ERROR, host.initializeResult);
    EXPECT_EQ(9, host.plugin.version);
    EXPECT_EQ(sizeof(NPPluginFuncs), host.plugin.size) << "the host's size is left alone";
    EXPECT_NE(nullptr, host.plugin.newp);
    EXPECT_NE(nullptr, host.plugin.destroy);
    EXPECT_NE(nullptr, host.plugin.setwindow);
    EXPECT_NE(nullptr, host.plugin.print);
    EXPECT_EQ(nullptr, host.plugin.event);
    EXPECT_NE(nullptr, host.plugin.urlnotify) << "written for a host of minor version 9";
    EXPECT_EQ(nullptr, host.plugin.javaClass);
}

// Each entry point must answer a null table with the function-table error rather than write
// through it.
TEST(EntryPoints, RefuseNullTables) {
    PluginHost host(0x0009, false);
    EXPECT_EQ(NPERR_INVALID_FUNCTABLE_ERROR, host.getEntryPoints(NULL));
    EXPECT_EQ(NPERR_INVALID_FUNCTABLE_ERROR, host.initialize(NULL));
}

// The browser's version word decides the outcome. A major of 1 (0x0100) is refused. Minor 8 is
// accepted, but urlnotify is left unwritten. Minors 9 and 0x13 are accepted and get urlnotify.
TEST(EntryPoints, HostVersionDecidesWhatIsAccepted) {
    struct Case {
        uint16_t version;
        NPError expected;
        bool urlnotifyWritten;
    } cases[] = {
        {0x0100, NPERR_INCOMPATIBLE_VERSION_ERROR, false},  // major 1
        {0x0008, NPERR_NO_ERROR, false},
        {0x0009, NPERR_NO_ERROR, true},
        {0x0013, NPERR_NO_ERROR, true},
    };
    for (const Case& c : cases) {
        PluginHost host(c.version, false);
        host.getEntryPoints(&host.plugin);
        // javaClass is preset to a non-null marker. This shows whether initialize wrote that part
        // of the table: for 0x0009 it ends null, and for 0x0008 the marker survives.
        void* marker = &host;
        host.plugin.javaClass = marker;
        NPError result = host.initialize(&host.browser);
        EXPECT_EQ(c.expected, result) << std::hex << c.version;
        EXPECT_EQ(c.urlnotifyWritten, host.plugin.urlnotify != nullptr) << std::hex << c.version;
        EXPECT_EQ(c.urlnotifyWritten ? nullptr : marker, host.plugin.javaClass) << std::hex << c.version;
        // Only a successful initialize is paired with shutdown; the refused major-1 case has
        // nothing to stop.
        if (result == NPERR_NO_ERROR) host.shutdown();
    }
}

// The stream entries take data without using it. newstream leaves the stream type as the host set
// it, writeready offers 0x0FFFFFFF, and write reports every byte as consumed (0 gives 0, 3 gives
// 3). A full-mode print clears pluginPrinted, and a null instance or print record must only be
// survived.
TEST(EntryPoints, StreamAndPrintEntriesAnswerSimply) {
    PluginHost host;
    Embed embed(host, KINGPIN_TYPE, Attributes(), 200, 100, false);
    // An arbitrary value, so that an untouched stream type can be seen afterwards.
    uint16_t streamType = 7;
    EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, host.plugin.newstream(NULL, NULL, NULL, 0, &streamType));
    EXPECT_EQ(NPERR_NO_ERROR, host.plugin.newstream(embed.npp(), NULL, NULL, 0, &streamType));
    EXPECT_EQ(7, streamType);
    EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, host.plugin.destroystream(NULL, NULL, 0));
    EXPECT_EQ(0x0FFFFFFF, host.plugin.writeready(embed.npp(), NULL));
    char data[10] = "abc";
    EXPECT_EQ(0, host.plugin.write(embed.npp(), NULL, 0, 0, data));
    EXPECT_EQ(3, host.plugin.write(embed.npp(), NULL, 0, 3, data));
    NPPrint print;
    memset(&print, 0, sizeof print);
    print.mode = NP_FULL;
    print.print.fullPrint.pluginPrinted = 1;
    host.plugin.print(embed.npp(), &print);
    EXPECT_EQ(0, print.print.fullPrint.pluginPrinted);
    // These two calls pass the test by returning without a fault; there is nothing else to check.
    host.plugin.print(NULL, &print);
    host.plugin.print(embed.npp(), NULL);
}

// Each instance entry checks the instance before anything else, even with a valid MIME type and
// mode.
TEST(Instances, NullInstancesAreRefused) {
    PluginHost host;
    char type[] = "application/x-fragscope-plugin";
    EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, host.plugin.newp(type, NULL, NP_EMBED, 0, NULL, NULL, NULL));
    EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, host.plugin.setwindow(NULL, NULL));
    EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, host.plugin.destroy(NULL, NULL));
}

// failNextAllocation makes the next allocation fail. New then reports out-of-memory and stores no
// record, and the later setWindow and destroy on that instance must still succeed.
TEST(Instances, AllocationFailureLeavesNoRecord) {
    PluginHost host;
    PluginHost::failNextAllocation();
    Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:1"}}, 200, 100, false);
    EXPECT_EQ(NPERR_OUT_OF_MEMORY_ERROR, embed.newResult);
    EXPECT_EQ(nullptr, embed.record());
    EXPECT_EQ(NPERR_NO_ERROR, embed.setWindow(embed.window()));
    EXPECT_EQ(NPERR_NO_ERROR, embed.destroy());
}

// liveAllocations counts outstanding allocations. Each live instance adds exactly one, and the
// Embed going out of scope at the end of each round must give it back, so 20 rounds expose any
// leak per instance.
TEST(Instances, MemoryIsBalancedOverCreateAndDestroy) {
    PluginHost host;
    int before = PluginHost::liveAllocations();
    for (int i = 0; i < 20; i++) {
        Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:9"}}, 200, 100, false);
        ASSERT_EQ(NPERR_NO_ERROR, embed.newResult);
        EXPECT_EQ(before + 1, PluginHost::liveAllocations());
    }
    EXPECT_EQ(before, PluginHost::liveAllocations());
}

TEST(Instances, CreationFillsTheRecord) {
    PluginHost host;
    // The attribute is spelled "Server", so attribute names match without regard to case; the
    // value is split at the colon into server and port.
    Embed embed(host, KINGPIN_TYPE, Attributes{{"Server", "game.example:31511"}}, 200, 100, false);
    PluginInstance* record = embed.record();
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("game.example", record->server);
    EXPECT_STREQ("31511", record->port);
    // The initial texts, sort columns and orders as a new instance sets them. No socket, UI or
    // window exists until the host attaches one.
    EXPECT_STREQ("Waiting for response", record->statusText);
    EXPECT_STREQ("0", record->playerCountText);
    EXPECT_STREQ("", record->pingText);
    EXPECT_STREQ("", record->hostName);
    EXPECT_EQ(0, record->rulesSortColumn);
    EXPECT_EQ(1, record->playersSortColumn);
    EXPECT_EQ(1, record->rulesSortOrder);
    EXPECT_EQ(-1, record->playersSortOrder);
    EXPECT_EQ(INVALID_SOCKET, record->sock);
    EXPECT_EQ(0, record->uiCreated);
    EXPECT_EQ(nullptr, record->hwnd);
}

// Each kind's default port, and the game table it points to: its display name, MIME type
// and query port offset.
TEST(Instances, TheTypeSelectsEachGame) {
    // The uppercase row shows the type matches without regard to case. A present but empty game
    // attribute on the quake3 type falls to the Kingpin entry, while game=kingpin on the half-life
    // type keeps Half Life.
    struct Case {
        const char* type;
        Attributes attributes;
        const char* defaultPort;
        const char* gameWord;
        const char* gameType;  // the MIME type in the table of the game chosen
        // Only the Unreal entry has a query port offset, of 1.
        int portOffset;
    } cases[] = {
        {"application/x-fragscope-plugin", {}, "31510", "Kingpin", "application/x-fragscope-plugin", 0},
        {"APPLICATION/X-FRAGSCOPE-PLUGIN", {}, "31510", "Kingpin", "application/x-fragscope-plugin", 0},
        {"application/x-fragscope-quake3", {}, "27960", "Quake 3", "application/x-fragscope-quake3", 0},
        {"application/x-fragscope-quake3", {{"game", ""}}, "31510", "Kingpin", "application/x-fragscope-plugin", 0},
        {"application/x-fragscope-halflife", {{"game", "kingpin"}}, "27015", "Half Life",
         "application/x-fragscope-halflife", 0},
        {"application/x-fragscope-unreal", {}, "7777", "Unreal Tournament", "application/x-fragscope-unreal", 1},
    };
    // One host serves every case; each Embed is destroyed at the end of its iteration before the
    // next is made.
    PluginHost host;
    for (const Case& c : cases) {
        Embed embed(host, c.type, c.attributes, 200, 100, false);
        PluginInstance* record = embed.record();
        ASSERT_NE(nullptr, record);
        EXPECT_STREQ(c.defaultPort, record->port) << c.type;
        const GameInfo& info = record->game->info;
        // strstr is used because the display name only has to contain the game's word.
        EXPECT_NE(nullptr, strstr(info.displayName, c.gameWord)) << c.type << " runs " << info.displayName;
        EXPECT_STREQ(c.gameType, record->game->mimeType) << c.type;
        EXPECT_EQ(c.portOffset, record->game->portOffset) << c.type;
    }
}

// Both instances must hold the same bitmap handle. After one is destroyed, GetObjectA must still
// succeed on that handle, which shows the bitmap was not deleted with the first instance.
TEST(Instances, KindsShareOneLogo) {
    PluginHost host;
    Embed first(host, KINGPIN_TYPE, Attributes(), 200, 100, false);
    Embed second(host, KINGPIN_TYPE, Attributes(), 200, 100, false);
    ASSERT_NE(nullptr, first.record()->logoBitmap);
    EXPECT_EQ(first.record()->logoBitmap, second.record()->logoBitmap);
    HBITMAP logo = first.record()->logoBitmap;
    first.destroy();
    BITMAP info;
    EXPECT_NE(0, GetObjectA(logo, sizeof info, &info)) << "destroying an instance keeps the shared logo";
}

// Reads the procedure currently installed on the window, so the tests can see subclassing happen
// and be undone.
WNDPROC procedureOf(HWND window) { return (WNDPROC)GetWindowLongPtrA(window, GWLP_WNDPROC); }

// Walks one instance through attach, a repeat attach, detach by a null descriptor, and a move to a
// second window. It then checks that destroy restores the last window's procedure and removes the
// property that points back to the record.
TEST(Windows, AttachReplaceAndRestoreTheProcedure) {
    PluginHost host;
    Embed embed(host, KINGPIN_TYPE, Attributes{{"server", "127.0.0.1:9"}}, 200, 100, false);
    PluginInstance* record = embed.record();
    HWND window = embed.window();
    WNDPROC original = procedureOf(window);

    ASSERT_EQ(NPERR_NO_ERROR, embed.setWindow(window));
    WNDPROC plugin = procedureOf(window);
    EXPECT_NE(original, plugin);
    // The replaced procedure is kept in prevWndProc so it can be put back. The window property
    // "instance->pdata" leads from the window to the record.
    EXPECT_EQ(original, record->prevWndProc);
    EXPECT_EQ(window, record->hwnd);
    EXPECT_EQ(record, GetPropA(window, "instance->pdata"));

    // The same window again only repaints: no second subclassing.
    ASSERT_EQ(NPERR_NO_ERROR, embed.setWindow(window));
    EXPECT_EQ(original, record->prevWndProc);
    EXPECT_EQ(plugin, procedureOf(window));

    // A null descriptor takes the instance off its window.
    ASSERT_EQ(NPERR_NO_ERROR, embed.setWindow(NULL));
    EXPECT_EQ(original, procedureOf(window));
    EXPECT_EQ(nullptr, record->hwnd);
    EXPECT_EQ(nullptr, record->prevWndProc);
    EXPECT_EQ(nullptr, record->window);
    EXPECT_EQ(nullptr, GetPropA(window, "instance->pdata"));

    // Another window: attach there.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, embed.frame(), NULL,
                                 NULL, NULL);
    WNDPROC otherOriginal = procedureOf(other);
    // The first window is attached again before the switch, so that moving to another window has
    // to restore the first window's procedure before subclassing the second.
    ASSERT_EQ(NPERR_NO_ERROR, embed.setWindow(window));
    ASSERT_EQ(NPERR_NO_ERROR, embed.setWindow(other));
    EXPECT_EQ(original, procedureOf(window));
    EXPECT_EQ(other, record->hwnd);
    EXPECT_EQ(otherOriginal, record->prevWndProc);

    // Destroy must undo the subclassing of whichever window is attached at that time.
    ASSERT_EQ(NPERR_NO_ERROR, embed.destroy());
    EXPECT_EQ(otherOriginal, procedureOf(other));
    EXPECT_EQ(nullptr, GetPropA(other, "instance->pdata"));
}

// An instance never given a window must leave the window's procedure alone on destroy, free its
// record and clear pdata.
TEST(Windows, DestroyWithoutWindowTouchesNoWindow) {
    PluginHost host;
    int before = PluginHost::liveAllocations();
    Embed embed(host, KINGPIN_TYPE, Attributes(), 200, 100, false);
    WNDPROC original = procedureOf(embed.window());
    EXPECT_EQ(NPERR_NO_ERROR, embed.destroy());
    EXPECT_EQ(original, procedureOf(embed.window()));
    EXPECT_EQ(before, PluginHost::liveAllocations());
    EXPECT_EQ(nullptr, embed.npp()->pdata);
}

// Settings: read at start, written at stop, under HKEY_CURRENT_USER.
void clearSettingsKey() { RegDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_KEY); }

// Returns the stored bytes exactly as the registry reports their size, terminator included, so an
// empty stored text reads back as one zero byte. Reading at most 599 bytes keeps the zeroed last
// byte of the buffer. "<no key>" and "<no value>" tell the two failures apart.
std::string readText(const char* name) {
    char text[600] = "";
    DWORD size = sizeof text - 1;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<no key>";
    LONG result = RegQueryValueExA(key, name, NULL, NULL, (BYTE*)text, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::string(text, size) : "<no value>";
}

// Gives 0xFFFFFFFF when the key is missing. When only the value is missing, the query fails and
// the 0 it started with is returned.
DWORD readSeconds() {
    DWORD seconds = 0, size = sizeof seconds;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0xFFFFFFFF;
    RegQueryValueExA(key, "Auto Refresh", NULL, NULL, (BYTE*)&seconds, &size);
    RegCloseKey(key);
    return seconds;
}

// Writes exactly the bytes and size given, so a test can store a text with no terminator or one
// too long for a setting.
void storeValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL);
    RegSetValueExA(key, name, 0, type, (const BYTE*)data, size);
    RegCloseKey(key);
}

// With no key present, one start and stop of a PluginHost must write Auto Refresh as 10. It must
// also write the exepath and cmdline of each of the four games as an empty text, a single zero
// byte.
TEST(Settings, FirstStopWritesTheDefaults) {
    clearSettingsKey();
    {
        PluginHost host;
    }
    EXPECT_EQ(10u, readSeconds());
    const char* names[] = {"Quake 3 exepath", "Quake 3 cmdline", "Kingpin exepath", "Kingpin cmdline",
                           "Half Life exepath", "Half Life cmdline", "Unreal Tournament exepath",
                           "Unreal Tournament cmdline"};
    for (const char* name : names) EXPECT_EQ(std::string(1, '\0'), readText(name)) << name;
    // Removed again so that the next test starts without the key.
    clearSettingsKey();
}

TEST(Settings, StoredValuesSurviveAStartAndStop) {
    clearSettingsKey();
    DWORD zero = 0;
    // A stored 0 seconds is checked below to come back as 1.
    storeValue("Auto Refresh", REG_DWORD, &zero, 4);
    // 23 bytes: the 22 characters of the path plus its terminator.
    storeValue("Kingpin exepath", REG_SZ, "c:\\Kingpin\\kingpin.exe", 23);
    std::string full(256, 'x');  // no terminator, fills the buffer
    storeValue("Quake 3 cmdline", REG_SZ, full.data(), 256);
    std::string tooLong(300, 'y');
    // 301 bytes, the 300 characters and a terminator, which is more than a setting holds; the
    // setting must keep its empty default.
    storeValue("Half Life cmdline", REG_SZ, tooLong.c_str(), 301);
    {
        PluginHost host;
    }
    EXPECT_EQ(1u, readSeconds()) << "a stored 0 becomes one second";
    EXPECT_EQ(std::string("c:\\Kingpin\\kingpin.exe") + '\0', readText("Kingpin exepath"));
    // Windows hands the 256 bytes over and the setting keeps 255 of them; Wine refuses the
    // read, and the setting keeps its empty text. Either way it stays a terminated text.
    std::string stored = readText("Quake 3 cmdline");
    // Whichever way the read went, the stored text is a run of 'x' characters closed by a single
    // zero, at most 256 bytes in all.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ('\0', stored.back());
    EXPECT_LE(stored.size(), 256u);
    EXPECT_EQ(std::string(stored.size() - 1, 'x'), stored.substr(0, stored.size() - 1));
    EXPECT_EQ(std::string(1, '\0'), readText("Half Life cmdline")) << "a value too large leaves the setting";
    clearSettingsKey();
}

// The first start reads 0x00010000 seconds. Between the two starts the value is replaced by two
// bytes of binary data. The second start must not take those bytes, so the stop writes back
// 0x00010000 unchanged.
TEST(Settings, AShortAutoRefreshLeavesThePeriodAsItWas) {
    clearSettingsKey();
    DWORD big = 0x00010000;
    storeValue("Auto Refresh", REG_DWORD, &big, 4);
    PluginHost host;  // reads 0x00010000
    host.shutdownNow();
    unsigned char two[2] = {5, 0};
    storeValue("Auto Refresh", REG_BINARY, two, 2);
    ASSERT_EQ(NPERR_NO_ERROR, host.initialize(&host.browser));
    host.shutdown();
    EXPECT_EQ(0x00010000u, readSeconds());
    clearSettingsKey();
}

}  // namespace
