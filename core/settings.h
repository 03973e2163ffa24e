// The process-wide settings: auto-refresh period and each game's executable and parameters.
// This header is pure; the registry code lives in settings_registry.cpp.
#ifndef FRAGSCOPE_SETTINGS_H
#define FRAGSCOPE_SETTINGS_H

#include <stdint.h>

enum { GAME_SETTINGS_COUNT = 4, SETTINGS_TEXT_SIZE = 256 };

// The shortest auto-refresh period taken from the registry, in seconds: a stored 0 would
// make the window timer's shortest period and query the server a hundred times a second.
enum { AUTO_REFRESH_MIN_STORED_SECONDS = 1 };

struct GameSettings {
    char exePath[SETTINGS_TEXT_SIZE];
    char commandLine[SETTINGS_TEXT_SIZE];
};

struct PluginSettings {
    uint32_t autoRefreshSeconds;
    GameSettings games[GAME_SETTINGS_COUNT];  // Quake 3, Kingpin, Half Life, Unreal Tournament
};

extern PluginSettings pluginSettings;

// The word that names each entry, in entry order.
extern const char* const gameSettingsWords[GAME_SETTINGS_COUNT];

// Finds the entries whose word occurs (case-sensitive) in text, in entry order; writes
// their indexes to found and answers how many there are.
int findGameSettings(const char* text, int found[GAME_SETTINGS_COUNT]);

// The auto-refresh period in milliseconds; a period too long for a window timer stays
// the longest one instead of wrapping round to a short one.
uint32_t autoRefreshMilliseconds(uint32_t seconds);

// Makes every text setting a terminated text of at most 255 characters.
void terminateSettingsTexts(PluginSettings* settings);

#endif
