// Finding and loading a plug-in library as a browser does: the MIME types come from the
// DLL's version resource, the entry points from its exports.
#ifndef FRAGSCOPE_VIEWER_PLUGIN_LIBRARY_H
#define FRAGSCOPE_VIEWER_PLUGIN_LIBRARY_H

#include <string>
#include <vector>

#include "core/npapi.h"
#include "core/win.h"

struct PluginLibrary {
    HMODULE module = NULL;
    NP_GetEntryPointsFunc getEntryPoints = NULL;
    NP_InitializeFunc initialize = NULL;
    NP_ShutdownFunc shutdown = NULL;
    std::vector<std::string> mimeTypes;
    std::string internalName;  // the version resource's "InternalName"
};

// Reads "MIMEType" (and "InternalName") from the DLL's version resource without loading it.
bool readPluginVersionInfo(const char* path, PluginLibrary& library, std::string& error);

// Loads the DLL and finds its three exports; on failure nothing stays loaded.
bool loadPluginLibrary(const char* path, PluginLibrary& library, std::string& error);

void unloadPluginLibrary(PluginLibrary& library);

#endif
