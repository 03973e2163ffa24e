// Settings from a hostile registry: values of the wrong type or size, unterminated, huge
// or missing give safe settings, and a stop that cannot write the key loses nothing else.
// Each start reads the settings and each stop writes them all back, so what the stop
// wrote shows what the plug-in took.
#include <gtest/gtest.h>
#include <aclapi.h>

#include <string>

#include "core/settings_registry.h"
#include "tests/wine/support/plugin_host.h"

using fstest::PluginHost;

namespace {

// Plants raw typed values under SETTINGS_KEY, runs one start and stop through a short-lived
// PluginHost, then reads back the type and bytes the stop wrote. store writes exactly the given
// bytes, stored reads them back unchanged, and storedSeconds decodes Auto Refresh only when it is
// a four-byte REG_DWORD. Each case clears the key first, so no value from an earlier case is read.
// The access-list helpers deny writing and later restore it, and the last test skips when that
// denial is not enforced.
void clearKey() { RegDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_KEY); }

// A fatal assertion here ends only this helper, so the calling test carries on and reports its
// later checks.
void store(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL));
    // The size is used exactly as given, so a case can store a text without its terminator, or
    // fewer bytes than its type implies.
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, (const BYTE*)data, size));
    RegCloseKey(key);
}

// The stored value as type and bytes, or an empty text with REG_NONE when there is none.
struct Stored {
    DWORD type;
    std::string bytes;
};

Stored stored(const char* name) {
    Stored result = {REG_NONE, ""};
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return result;
    // 70000 bytes is more than the largest value the tests store (65000), so each value is read
    // whole.
    std::string buffer(70000, '\0');
    DWORD size = (DWORD)buffer.size();
    // On success, size is updated to the number of bytes actually stored, so substr keeps exactly
    // those bytes, terminators included.
    if (RegQueryValueExA(key, name, NULL, &result.type, (BYTE*)&buffer[0], &size) == ERROR_SUCCESS)
        result.bytes = buffer.substr(0, size);
    RegCloseKey(key);
    return result;
}

DWORD storedSeconds() {
    Stored value = stored("Auto Refresh");
    // 0xFFFFFFFF marks a value that is missing, of another type or not four bytes long, so it
    // never equals an expected count.
    DWORD seconds = 0xFFFFFFFF;
    if (value.type == REG_DWORD && value.bytes.size() == 4) memcpy(&seconds, value.bytes.data(), 4);
    return seconds;
}

// Constructing the host starts the plug-in and destroying it at the end of the statement stops it.
void startAndStop() { PluginHost host; }

TEST(HostileRegistry, AutoRefreshOfTheWrongTypeOrSizeKeepsTheDefault) {
    // Of all the cases, only a four-byte REG_DWORD is taken; zero comes back as one, and three
    // stays three.
    const DWORD zero = 0, one = 1, three = 3;
    const unsigned long long eight = 30;
    const unsigned char two[2] = {5, 0};
    struct Case {
        const char* what;
        DWORD type;
        const void* data;
        DWORD size;
        DWORD expected;
    } cases[] = {
        {"a text", REG_SZ, "30", 3, 10},
        {"two bytes", REG_BINARY, two, 2, 10},
        {"two bytes typed as a number", REG_DWORD, two, 2, 10},
        {"eight bytes", REG_QWORD, &eight, 8, 10},
        {"four bytes, not a number", REG_BINARY, &three, 4, 10},
        {"no bytes", REG_DWORD, &zero, 0, 10},
        {"zero seconds", REG_DWORD, &zero, 4, 1},
        {"one second", REG_DWORD, &one, 4, 1},
        {"three seconds", REG_DWORD, &three, 4, 3},
    };
    for (const Case& c : cases) {
        // Clearing first means the previous case's value cannot be read back as this one's.
        clearKey();
        store("Auto Refresh", c.type, c.data, c.size);
        startAndStop();
        EXPECT_EQ(c.expected, storedSeconds()) << c.what;
    }
    clearKey();
    startAndStop();
    EXPECT_EQ(10u, storedSeconds()) << "missing";
    clearKey();
}

TEST(HostileRegistry, TextsOfTheWrongTypeOrTooLargeStayEmpty) {
    const DWORD number = 0x41414141;
    // The list has a zero after each text, and sizeof adds the array's own terminator as well.
    const char list[] = "c:\\a.exe\0c:\\b.exe\0";
    // The size passed is huge.size(), so this text is stored without a terminator.
    std::string huge(65000, 'h');
    struct Case {
        const char* what;
        DWORD type;
        const void* data;
        DWORD size;
        std::string expected;  // what the stop writes back, its terminator included
    } cases[] = {
        {"a number", REG_DWORD, &number, 4, std::string(1, '\0')},
        {"binary bytes", REG_BINARY, "c:\\x.exe", 8, std::string(1, '\0')},
        {"a list of texts", REG_MULTI_SZ, list, sizeof list, std::string(1, '\0')},
        {"huge", REG_SZ, huge.data(), (DWORD)huge.size(), std::string(1, '\0')},
        {"unterminated", REG_SZ, "c:\\k.exe", 8, std::string("c:\\k.exe") + '\0'},
        {"a zero inside", REG_SZ, "c:\\k.exe\0-x", 12, std::string("c:\\k.exe") + '\0'},
        {"expandable", REG_EXPAND_SZ, "c:\\k.exe", 9, std::string("c:\\k.exe") + '\0'},
        {"empty", REG_SZ, "", 0, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        clearKey();
        store("Kingpin exepath", c.type, c.data, c.size);
        // This value is valid, and it must come back unchanged after every bad exepath, so a
        // rejected value harms only itself.
        store("Kingpin cmdline", REG_SZ, "+set a b", 9);
        startAndStop();
        Stored path = stored("Kingpin exepath");
        EXPECT_EQ((DWORD)REG_SZ, path.type) << c.what;
        EXPECT_EQ(c.expected, path.bytes) << c.what;
        EXPECT_EQ(std::string("+set a b") + '\0', stored("Kingpin cmdline").bytes) << c.what;
        EXPECT_EQ(10u, storedSeconds()) << c.what;
    }
    clearKey();
}

// Denies everyone the writing of values under the key, keeping the reading.
bool denyWriting() {
    HKEY key;
    // WRITE_DAC is needed to replace the key's access list.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, WRITE_DAC | KEY_READ, &key) != ERROR_SUCCESS) return false;
    EXPLICIT_ACCESSA entries[2];
    memset(entries, 0, sizeof entries);
    char everyone[] = "EVERYONE";
    BuildExplicitAccessWithNameA(&entries[0], everyone, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, DENY_ACCESS, NO_INHERITANCE);
    BuildExplicitAccessWithNameA(&entries[1], everyone, KEY_READ, GRANT_ACCESS, NO_INHERITANCE);
    PACL acl = NULL;
    bool done = SetEntriesInAclA(2, entries, NULL, &acl) == ERROR_SUCCESS &&
                SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, NULL, NULL, acl, NULL) ==
                    ERROR_SUCCESS;
    // SetEntriesInAclA allocated the list, and SetSecurityInfo has already copied it to the key.
    LocalFree(acl);
    RegCloseKey(key);
    return done;
}

void allowWriting() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, WRITE_DAC, &key) != ERROR_SUCCESS) return;
    // With DACL_SECURITY_INFORMATION, a null access list gives everyone every right, so writing
    // works again.
    SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, NULL, NULL, NULL, NULL);
    RegCloseKey(key);
}

bool writingDenied() {
    HKEY key;
    // Denial is checked by a real open for KEY_SET_VALUE, not by reading back the access list.
    LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_SET_VALUE, &key);
    if (opened == ERROR_SUCCESS) RegCloseKey(key);
    return opened == ERROR_ACCESS_DENIED;
}

TEST(HostileRegistry, AStopThatCannotWriteTheKeyLosesNothingElse) {
    clearKey();
    const DWORD seconds = 45;
    store("Auto Refresh", REG_DWORD, &seconds, 4);
    store("Half Life exepath", REG_SZ, "c:\\hl\\hl.exe", 13);
    ASSERT_TRUE(denyWriting());
    if (!writingDenied()) {
        // Access is restored and the key cleared before skipping, so later tests start writable
        // and empty.
        allowWriting();
        clearKey();
        GTEST_SKIP() << "this registry does not enforce the key's access list";
    }
    startAndStop();  // every write fails; the stop still returns
    // What was stored is still there, and the next start takes all of it.
    EXPECT_EQ(45u, storedSeconds());
    EXPECT_EQ(std::string("c:\\hl\\hl.exe") + '\0', stored("Half Life exepath").bytes);
    allowWriting();
    // Once writing is allowed again, a second start and stop keeps the same values, so nothing was
    // lost in between.
    startAndStop();
    EXPECT_EQ(45u, storedSeconds());
    EXPECT_EQ(std::string("c:\\hl\\hl.exe") + '\0', stored("Half Life exepath").bytes);
    clearKey();
}

}  // namespace
