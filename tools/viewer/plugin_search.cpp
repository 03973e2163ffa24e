/*
 * Collects plug-in candidates from the current user's registry plug-in key, then the machine's,
 * then the plugins folder beside the program; choosePlugin later prefers candidates in that same
 * order. Each candidate is examined as soon as it is found: its version resource supplies its
 * types, then its first bytes give its bitness, and either failure fills its problem. A registry
 * key or folder that yields no candidate is recorded in emptyPlaces with a reason, so a failed
 * search can list everything it looked at.
 */
#include "tools/viewer/plugin_search.h"

#include <stdio.h>

#include <algorithm>

#include "core/win.h"
#include "tools/viewer/plugin_library.h"

namespace {

const char PLUGINS_KEY[] = "Software\\MozillaPlugins";
// The pointer size gives the viewer's own bitness: 64 or 32.
const int VIEWER_BITS = sizeof(void*) == 8 ? 64 : 32;

// The PE headers of a real DLL lie within its first few hundred bytes.
int fileBits(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) return 0;
    unsigned char head[4096];
    // A file shorter than the buffer is passed with its real length, and peFileBits answers 0 when
    // the headers lie past it.
    size_t n = fread(head, 1, sizeof head, file);
    fclose(file);
    return peFileBits(head, n);
}

void examine(PluginCandidate& candidate) {
    PluginLibrary library;
    std::string error;
    if (!readPluginVersionInfo(candidate.path.c_str(), library, error)) {
        candidate.problem = error;
        return;
    }
    // The types are kept even when the bitness check below marks the DLL unusable.
    candidate.mimeTypes = library.mimeTypes;
    int bits = fileBits(candidate.path.c_str());
    if (bits == VIEWER_BITS) return;
    char note[96] = "not a Windows DLL for x86 or x64";
    if (bits != 0)
        snprintf(note, sizeof note, "a %d-bit DLL, for %d-bit browsers; this viewer is %d-bit", bits, bits, VIEWER_BITS);
    candidate.problem = note;
}

// The "Path" value of a plug-in's key, environment references expanded.
bool readPathValue(HKEY parent, const char* name, std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char value[MAX_PATH * 2 + 1] = "";
    // The registry may hand back a string without its terminator, so one byte is held back and the
    // terminator is written below.
    DWORD type = 0, size = sizeof value - 1;  // one byte stays for the terminator
    LONG result = RegQueryValueExA(key, "Path", NULL, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    value[std::min<DWORD>(size, sizeof value - 1)] = '\0';
    if (type == REG_EXPAND_SZ) {
        char expanded[MAX_PATH * 2 + 1];
        DWORD n = ExpandEnvironmentStringsA(value, expanded, sizeof expanded);
        // The answer counts the terminator: a value above the buffer's size means the expansion
        // did not fit, and zero means it failed.
        if (n == 0 || n > sizeof expanded) return false;
        path = expanded;
    } else {
        path = value;
    }
    return !path.empty();
}

void searchRegistry(HKEY root, const char* rootName, PluginSearch& search) {
    std::string place = std::string(rootName) + "\\" + PLUGINS_KEY;
    HKEY key;
    if (RegOpenKeyExA(root, PLUGINS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        search.emptyPlaces.push_back(place + ": no such key");
        return;
    }
    size_t before = search.candidates.size();
    char name[256];
    for (DWORD i = 0;; i++) {
        DWORD length = sizeof name;
        LONG result = RegEnumKeyExA(key, i, name, &length, NULL, NULL, NULL, NULL);
        // A subkey name over 255 characters is skipped, and the next index still enumerates the
        // rest.
        if (result == ERROR_MORE_DATA) continue;  // a key name longer than any plug-in's
        // ERROR_NO_MORE_ITEMS, or any other failure, ends the enumeration.
        if (result != ERROR_SUCCESS) break;
        PluginCandidate candidate;
        candidate.place = place + "\\" + name;
        if (!readPathValue(key, name, candidate.path)) {
            search.emptyPlaces.push_back(candidate.place + ": no usable \"Path\" value");
            continue;
        }
        examine(candidate);
        search.candidates.push_back(candidate);
    }
    RegCloseKey(key);
    // Candidates are counted from before, so a key whose subkeys all lacked a usable path also
    // gets this line, besides the line for each subkey.
    if (search.candidates.size() == before) search.emptyPlaces.push_back(place + ": no plug-in entries");
}

// Browsers load only the files of the plugins folder whose names begin with "np".
void searchPluginsFolder(PluginSearch& search) {
    char program[MAX_PATH + 1] = "";
    DWORD n = GetModuleFileNameA(NULL, program, MAX_PATH);
    // A return of MAX_PATH means the name was cut short; after either failure the folder adds
    // neither candidates nor an emptyPlaces line.
    if (n == 0 || n >= MAX_PATH) return;
    std::string folder(program, n);
    size_t slash = folder.find_last_of("\\/");
    // For a program at C:\tools\viewer.exe this gives C:\tools\plugins.
    folder = (slash != std::string::npos ? folder.substr(0, slash + 1) : std::string()) + "plugins";
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\np*.dll").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        // Tells a missing folder apart from a folder that has no matching files.
        bool exists = GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
        search.emptyPlaces.push_back(folder + (exists ? ": no np*.dll files" : ": no such folder"));
        return;
    }
    std::vector<std::string> names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());  // the same order on every file system
    for (const std::string& name : names) {
        PluginCandidate candidate;
        candidate.place = folder;
        candidate.path = folder + "\\" + name;
        examine(candidate);
        search.candidates.push_back(candidate);
    }
}

}  // namespace

PluginSearch searchInstalledPlugins() {
    PluginSearch search;
    searchRegistry(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", search);
    searchRegistry(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", search);
    searchPluginsFolder(search);
    return search;
}
