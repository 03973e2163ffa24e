// Settings in the registry.
#include "core/settings_registry.h"

#include <string.h>

#include "core/settings.h"

int readRegistryValue(const char* subKey, const char* valueName, void* buffer, int32_t size, DWORD* type,
                      DWORD* length) {
    if (subKey == NULL || valueName == NULL || buffer == NULL || size < 0) return 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    DWORD storedType = REG_NONE;
    DWORD storedLength = (DWORD)size;
    LONG queried = RegQueryValueExA(key, valueName, NULL, &storedType, (BYTE*)buffer, &storedLength);
    LONG closed = RegCloseKey(key);
    if (type != NULL) *type = storedType;
    if (length != NULL) *length = storedLength;
    return queried == ERROR_SUCCESS && closed == ERROR_SUCCESS;
}

int writeRegistryValue(const char* subKey, const char* valueName, const void* data, DWORD type, int32_t size) {
    if (subKey == NULL || valueName == NULL || data == NULL) return 0;
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, subKey, 0, (LPSTR) "", REG_OPTION_NON_VOLATILE, KEY_WRITE, NULL, &key,
                        NULL) != ERROR_SUCCESS)
        return 0;
    LONG set = RegSetValueExA(key, valueName, 0, type, (const BYTE*)data, (DWORD)size);
    LONG closed = RegCloseKey(key);
    return set == ERROR_SUCCESS && closed == ERROR_SUCCESS;
}

static void valueName(char* name, size_t size, int entry, const char* suffix) {
    name[0] = '\0';
    strncat(name, gameSettingsWords[entry], size - 1);
    strncat(name, suffix, size - 1 - strlen(name));
}

// A text is read through a cleared buffer and taken only when the read succeeds, so a
// value too large for its setting leaves the setting as it was, and a value stored
// without a terminator still becomes a terminated text of at most 255 characters.
// A value of another type (a number, binary bytes, a list of texts) is no text setting
// and leaves it as it was too.
static void readTextSetting(const char* name, char* setting) {
    char text[SETTINGS_TEXT_SIZE];
    memset(text, 0, sizeof text);
    DWORD type = REG_NONE;
    if (!readRegistryValue(SETTINGS_KEY, name, text, SETTINGS_TEXT_SIZE, &type, NULL)) return;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return;
    text[SETTINGS_TEXT_SIZE - 1] = '\0';
    memcpy(setting, text, SETTINGS_TEXT_SIZE);
}

void readSettings(void) {
    // The period counts only as a number of four bytes, and never as zero seconds.
    uint32_t seconds = 0;
    DWORD type = REG_NONE, length = 0;
    const uint32_t shortest = AUTO_REFRESH_MIN_STORED_SECONDS;
    if (readRegistryValue(SETTINGS_KEY, "Auto Refresh", &seconds, 4, &type, &length) && type == REG_DWORD &&
        length == 4)
        pluginSettings.autoRefreshSeconds = seconds < shortest ? shortest : seconds;
    for (int i = 0; i < GAME_SETTINGS_COUNT; i++) {
        char name[64];
        valueName(name, sizeof name, i, " exepath");
        readTextSetting(name, pluginSettings.games[i].exePath);
        valueName(name, sizeof name, i, " cmdline");
        readTextSetting(name, pluginSettings.games[i].commandLine);
    }
}

static void writeTextSetting(const char* name, const char* text) {
    writeRegistryValue(SETTINGS_KEY, name, text, REG_SZ, (int32_t)strlen(text) + 1);
}

void writeSettings(void) {
    terminateSettingsTexts(&pluginSettings);
    writeRegistryValue(SETTINGS_KEY, "Auto Refresh", &pluginSettings.autoRefreshSeconds, REG_DWORD, 4);
    for (int i = 0; i < GAME_SETTINGS_COUNT; i++) {
        char name[64];
        valueName(name, sizeof name, i, " exepath");
        writeTextSetting(name, pluginSettings.games[i].exePath);
        valueName(name, sizeof name, i, " cmdline");
        writeTextSetting(name, pluginSettings.games[i].commandLine);
    }
}
