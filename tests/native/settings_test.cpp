/*
 * Checks the plugin settings: how findGameSettings finds game entries named in a text, the default
 * values, the forced ending of text fields, and the limit on the auto-refresh period. The tests
 * rely on this entry order: Quake 3 Arena 0, Kingpin 1, Half Life 2, Unreal Tournament 3.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "core/settings.h"

// Each case gives how many entries are found and the index written first. found starts at -1, so a
// miss shows its first slot was left unwritten.
TEST(FindGameSettings, EachDisplayNameFindsItsEntry) {
    struct Case {
        const char* text;
        int count;
        int first;
    } cases[] = {
        {"Quake 3 Arena", 1, 0},
        {"Kingpin", 1, 1},
        {"Half Life", 1, 2},
        {"Unreal Tournament", 1, 3},
        {"Options for Kingpin", 1, 1},
        {"kingpin", 0, -1},  // the words are case-sensitive
        {"Chess", 0, -1},
        {NULL, 0, -1},
    };
    for (const Case& c : cases) {
        int found[GAME_SETTINGS_COUNT] = {-1, -1, -1, -1};
        EXPECT_EQ(c.count, findGameSettings(c.text, found)) << (c.text ? c.text : "(null)");
        EXPECT_EQ(c.first, found[0]) << (c.text ? c.text : "(null)");
    }
}

// Results come in entry order, not text order: Unreal Tournament comes first in the text, yet
// index 0 is listed before 3.
TEST(FindGameSettings, SeveralWordsComeInEntryOrder) {
    int found[GAME_SETTINGS_COUNT];
    ASSERT_EQ(2, findGameSettings("Unreal Tournament or Quake 3", found));
    EXPECT_EQ(0, found[0]);
    EXPECT_EQ(3, found[1]);
}

TEST(Settings, DefaultsAreTenSecondsAndEmptyTexts) {
    PluginSettings defaults = pluginSettings;
    EXPECT_EQ(10u, defaults.autoRefreshSeconds);
    for (int i = 0; i < GAME_SETTINGS_COUNT; i++) {
        EXPECT_STREQ("", defaults.games[i].exePath);
        EXPECT_STREQ("", defaults.games[i].commandLine);
    }
}

TEST(Settings, AFullTextBufferIsTerminated) {
    PluginSettings settings;
    // Filling every byte with 'x' leaves no terminator at all. A length of 255 shows each text was
    // ended at index 255.
    memset(&settings, 'x', sizeof settings);
    terminateSettingsTexts(&settings);
    EXPECT_EQ(255u, strlen(settings.games[3].commandLine));
    EXPECT_EQ(255u, strlen(settings.games[0].exePath));
}

// Seconds times 1000, limited to 0x7FFFFFFF. 2147483 s gives 2147483000 ms, still under the limit.
// 2147484 s would give 2147484000 and is limited. At 4294968 s the 32-bit product 4294968000 would
// wrap round to 704, and it is limited too.
TEST(Settings, AutoRefreshPeriodNeverWrapsRound) {
    struct Case {
        uint32_t seconds;
        uint32_t milliseconds;
    } cases[] = {{0, 0}, {2, 2000}, {10, 10000}, {2147483, 2147483000u}, {2147484, 0x7FFFFFFF}, {4294968, 0x7FFFFFFF},
                 {0xFFFFFFFF, 0x7FFFFFFF}};
    for (const Case& c : cases) EXPECT_EQ(c.milliseconds, autoRefreshMilliseconds(c.seconds)) << c.seconds;
}
