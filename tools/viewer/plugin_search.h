// Where a browser finds its plug-ins on Windows: the DLLs named by the "Path" value of
// each key under Software\MozillaPlugins, of the current user and then of the machine,
// and the np*.dll files in the plugins folder beside the program.
#ifndef FRAGSCOPE_VIEWER_PLUGIN_SEARCH_H
#define FRAGSCOPE_VIEWER_PLUGIN_SEARCH_H

#include "tools/viewer/plugin_choice.h"

// Reads every place; each DLL found gets its MIME types, or the reason it cannot serve
// this viewer (missing, no version resource, the other bitness).
PluginSearch searchInstalledPlugins();

#endif
