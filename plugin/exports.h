// The library's three exports, by which the browser starts, uses and stops the plug-in.
#ifndef FRAGSCOPE_EXPORTS_H
#define FRAGSCOPE_EXPORTS_H

#include "core/npapi.h"
#include "core/win.h"

extern "C" NPError WINAPI NP_GetEntryPoints(NPPluginFuncs* table);
extern "C" NPError WINAPI NP_Initialize(NPNetscapeFuncs* table);
extern "C" NPError WINAPI NP_Shutdown(void);

#endif
