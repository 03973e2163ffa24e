// Registry access of the settings, under HKEY_CURRENT_USER.
#ifndef FRAGSCOPE_SETTINGS_REGISTRY_H
#define FRAGSCOPE_SETTINGS_REGISTRY_H

#include <stdint.h>

#include "core/win.h"

#define SETTINGS_KEY "SOFTWARE\\Orvane\\srvwatch"

// Reads a value of at most size bytes into buffer; its type and length go to type and
// length when given. Answers 0 when the key or value is missing or larger than size.
int readRegistryValue(const char* subKey, const char* valueName, void* buffer, int32_t size, DWORD* type,
                      DWORD* length);
int writeRegistryValue(const char* subKey, const char* valueName, const void* data, DWORD type, int32_t size);

void readSettings(void);
void writeSettings(void);

#endif
