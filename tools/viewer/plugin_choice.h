// Choosing an installed plug-in for a page, as a browser does: among the DLLs that the
// registry and the plugins folder name, the first of this viewer's bitness whose version
// resource lists a type the page embeds. Pure code: no Windows headers.
#ifndef FRAGSCOPE_VIEWER_PLUGIN_CHOICE_H
#define FRAGSCOPE_VIEWER_PLUGIN_CHOICE_H

#include <stddef.h>

#include <string>
#include <vector>

// One DLL that a place names.
struct PluginCandidate {
    std::string place;                   // where its path was read: a registry key or a folder
    std::string path;
    std::vector<std::string> mimeTypes;  // from its version resource
    std::string problem;                 // why it cannot be loaded at all; empty when it can
};

// What the search looked at: the candidates, and for each place that named none, why.
struct PluginSearch {
    std::vector<PluginCandidate> candidates;
    std::vector<std::string> emptyPlaces;  // "PLACE: reason"
};

// The bitness of a Windows executable from its first bytes: 32 for x86, 64 for x64, 0
// for anything else (not a PE file, another machine, headers beyond the bytes given).
int peFileBits(const unsigned char* bytes, size_t length);

// The embeds' MIME types, each once, in page order.
std::vector<std::string> distinctTypes(const std::vector<std::string>& embedTypes);

// The index of the first loadable candidate that serves one of the types, or -1.
int choosePlugin(const std::vector<PluginCandidate>& candidates, const std::vector<std::string>& types);

// For a search that found nothing: the types wanted and every place and DLL looked at,
// each with what it offered, one per line.
std::string describeFailedSearch(const PluginSearch& search, const std::vector<std::string>& types);

#endif
