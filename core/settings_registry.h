// Registry access of the settings, under HKEY_CURRENT_USER.
#ifndef FRAGSCOPE_SETTINGS_REGISTRY_H
#define FRAGSCOPE_SETTINGS_REGISTRY_H

#include <stdint.h>

#include "core/win.h"

#define SETTINGS_KEY "SOFTWARE\\Orvane\\srvwatch"

int readRegistryValue(const char* subKey, const char* valueName, void* buffer, int32_t size);
int writeRegistryValue(const char* subKey, const char* valueName, const void* data, DWORD type, int32_t size);

void readSettings(void);
void writeSettings(void);

#endif
