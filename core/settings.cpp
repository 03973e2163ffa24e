/*
 * Holds the process-wide settings, starting at a ten-second auto-refresh with empty game texts,
 * and the pure helpers over them.
 */
#include "core/settings.h"

#include <string.h>

PluginSettings pluginSettings = {10, {}};

const char* const gameSettingsWords[GAME_SETTINGS_COUNT] = {"Quake 3", "Kingpin", "Half Life",
                                                            "Unreal Tournament"};

int findGameSettings(const char* text, int found[GAME_SETTINGS_COUNT]) {
    int count = 0;
    if (text == NULL) return 0;
    for (int i = 0; i < GAME_SETTINGS_COUNT; i++) {
        // Every matching word is kept, so a text naming two games yields two indexes.
        if (strstr(text, gameSettingsWords[i]) != NULL) found[count++] = i;
    }
    return count;
}

void terminateSettingsTexts(PluginSettings* settings) {
    for (int i = 0; i < GAME_SETTINGS_COUNT; i++) {
        settings->games[i].exePath[SETTINGS_TEXT_SIZE - 1] = '\0';
        settings->games[i].commandLine[SETTINGS_TEXT_SIZE - 1] = '\0';
    }
}

uint32_t autoRefreshMilliseconds(uint32_t seconds) {
    const uint64_t longestTimer = 0x7FFFFFFF;  // the window timer's maximum
    // The product is taken in 64 bits: 5,000,000 seconds gives 5,000,000,000 ms, above the cap, so
    // 0x7FFFFFFF is returned.
    uint64_t milliseconds = (uint64_t)seconds * 1000u;
    return (uint32_t)(milliseconds > longestTimer ? longestTimer : milliseconds);
}
