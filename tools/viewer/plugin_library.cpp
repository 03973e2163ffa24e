/*
 * Reads a plug-in DLL's version resource without loading the DLL, and loads the DLL to fetch its
 * three entry points, turning each failure into a sentence that names the path.
 * readPluginVersionInfo fills the library's types and internal name. loadPluginLibrary fills the
 * module and function pointers, and when an export is missing it calls unloadPluginLibrary so the
 * library is left empty. unloadPluginLibrary may be called again on a library that is already
 * unloaded.
 */
#include "tools/viewer/plugin_library.h"

#include <stdio.h>

#include <vector>

#include "tools/viewer/page.h"

namespace {

std::string windowsError(DWORD code) {
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, text,
                             sizeof text, NULL);
    // Trailing line ends, blanks and periods are cut so the text fits inside a sentence; the
    // result reads "text (error N)", or just "error N" when the system has no text.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.'))
        text[--n] = '\0';
    // System texts may hold an insert for the file's name.
    std::string message(text);
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves each "%1" as written, so it is replaced here.
    for (size_t at; (at = message.find("%1")) != std::string::npos;) message.replace(at, 2, "the file");
    char number[32];
    snprintf(number, sizeof number, "error %lu", (unsigned long)code);
    return n > 0 ? message + " (" + number + ")" : std::string(number);
}

// A string value of the version resource, in the first language it offers, else US English.
const char* versionString(std::vector<char>& info, const char* name) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    std::vector<std::string> blocks;
    Translation* translations = NULL;
    UINT size = 0;
    if (VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", (void**)&translations, &size)) {
        for (UINT i = 0; i < size / sizeof(Translation); i++) {
            char block[16];
            // Each pair becomes the block's eight hex digits: language 0x0409 with code page
            // 0x04B0 gives "040904b0".
            snprintf(block, sizeof block, "%04x%04x", translations[i].language, translations[i].codePage);
            blocks.push_back(block);
        }
    }
    // These fallback blocks are tried after the resource's own translations, and the first block
    // holding a non-empty value wins. The pointer returned points into info and is only valid
    // while info lives.
    blocks.push_back("040904e4");
    blocks.push_back("040904b0");
    for (const std::string& block : blocks) {
        std::string query = "\\StringFileInfo\\" + block + "\\" + name;
        char* value = NULL;
        UINT length = 0;
        if (VerQueryValueA(info.data(), query.c_str(), (void**)&value, &length) && value != NULL && length > 0)
            return value;
    }
    return NULL;
}

}  // namespace

bool readPluginVersionInfo(const char* path, PluginLibrary& library, std::string& error) {
    // This check comes first so that a missing file gets its own message rather than the
    // no-version-resource one below.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        error = std::string("cannot find the plug-in ") + path + ": " + windowsError(GetLastError());
        return false;
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    std::vector<char> info(size + 1);
    // A zero size and a failed read are both reported as a missing version resource.
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, info.data())) {
        error = std::string(path) + " is not a plug-in: it has no version resource";
        return false;
    }
    const char* mime = versionString(info, "MIMEType");
    library.mimeTypes = splitMimeTypes(mime);
    // A DLL whose "MIMEType" yields no type after splitting is not counted as a plug-in;
    // "InternalName" is optional and becomes empty when absent.
    if (library.mimeTypes.empty()) {
        error = std::string(path) + " is not a plug-in: its version resource names no \"MIMEType\"";
        return false;
    }
    const char* internalName = versionString(info, "InternalName");
    library.internalName = internalName != NULL ? internalName : "";
    return true;
}

bool loadPluginLibrary(const char* path, PluginLibrary& library, std::string& error) {
    // No error box of the system's own for a DLL that does not load.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    library.module = LoadLibraryA(path);
    // The code is read straight after the load, before SetErrorMode runs, so the load's own error
    // is the one reported.
    DWORD loadError = GetLastError();
    SetErrorMode(oldMode);
    if (library.module == NULL) {
        error = std::string("cannot load ") + path + ": " + windowsError(loadError);
        // A DLL of the other bitness fails with this code, so the message says which viewer it
        // needs.
        if (loadError == ERROR_BAD_EXE_FORMAT)
            error += sizeof(void*) == 8 ? "; a 32-bit plug-in needs the 32-bit viewer"
                                        : "; a 64-bit plug-in needs the 64-bit viewer";
        return false;
    }
    library.getEntryPoints = (NP_GetEntryPointsFunc)(void*)GetProcAddress(library.module, "NP_GetEntryPoints");
    library.initialize = (NP_InitializeFunc)(void*)GetProcAddress(library.module, "NP_Initialize");
    library.shutdown = (NP_ShutdownFunc)(void*)GetProcAddress(library.module, "NP_Shutdown");
    // Names the first missing export in this order; the module is then freed so that a failed load
    // leaves nothing loaded.
    const char* missing = library.getEntryPoints == NULL ? "NP_GetEntryPoints"
                          : library.initialize == NULL   ? "NP_Initialize"
                          : library.shutdown == NULL     ? "NP_Shutdown"
                                                         : NULL;
    if (missing != NULL) {
        error = std::string(path) + " is not a plug-in: it does not export " + missing;
        unloadPluginLibrary(library);
        return false;
    }
    return true;
}

// Clears the module and entry points but keeps mimeTypes and internalName.
void unloadPluginLibrary(PluginLibrary& library) {
    if (library.module != NULL) FreeLibrary(library.module);
    library.module = NULL;
    library.getEntryPoints = NULL;
    library.initialize = NULL;
    library.shutdown = NULL;
}
