/*
 * Picks a plug-in from a finished search and explains a search that found none. distinctTypes
 * reduces the embeds' types to the list that choosePlugin matches against each candidate's types,
 * and describeFailedSearch turns the same types and search into a message. peFileBits gives the
 * bitness that the search uses to mark the candidates this viewer cannot load.
 */
#include "tools/viewer/plugin_choice.h"

#include "tools/viewer/page.h"

namespace {

// Bytes are taken least significant first: {0x4C, 0x01} with count 2 gives 0x014C.
unsigned readLittleEndian(const unsigned char* bytes, int count) {
    unsigned value = 0;
    for (int i = count - 1; i >= 0; i--) value = (value << 8) | bytes[i];
    return value;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    // No separator goes before the first text: {"a", "b"} gives "a, b", and an empty list gives
    // "".
    for (const std::string& text : texts) all += (all.empty() ? "" : ", ") + text;
    return all;
}

}  // namespace

int peFileBits(const unsigned char* bytes, size_t length) {
    const size_t NEW_HEADER_OFFSET = 0x3C;
    if (bytes == NULL || length < NEW_HEADER_OFFSET + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
    // The offset of the PE header is stored at 0x3C of the DOS header; the length check above
    // keeps those four bytes in range.
    size_t header = readLittleEndian(bytes + NEW_HEADER_OFFSET, 4);
    // The signature and the machine field must lie within the bytes given.
    if (header > length || length - header < 6) return 0;
    const unsigned char* pe = bytes + header;
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return 0;
    switch (readLittleEndian(pe + 4, 2)) {
        case 0x014C: return 32;  // x86
        case 0x8664: return 64;  // x64
    }
    return 0;
}

std::vector<std::string> distinctTypes(const std::vector<std::string>& embedTypes) {
    std::vector<std::string> types;
    for (const std::string& type : embedTypes)
        if (!type.empty() && !mimeTypeListed(types, type.c_str())) types.push_back(type);
    return types;
}

int choosePlugin(const std::vector<PluginCandidate>& candidates, const std::vector<std::string>& types) {
    // Candidates outrank types: the earliest loadable candidate that serves any of the types wins,
    // even when a later candidate serves a type listed earlier.
    for (size_t i = 0; i < candidates.size(); i++) {
        if (!candidates[i].problem.empty()) continue;
        for (const std::string& type : types)
            if (mimeTypeListed(candidates[i].mimeTypes, type.c_str())) return (int)i;
    }
    return -1;
}

std::string describeFailedSearch(const PluginSearch& search, const std::vector<std::string>& types) {
    std::string text = types.empty() ? std::string("no installed plug-in: the page's embeds name no type")
                                     : "no installed plug-in serves the page's types (" + joined(types) + ")";
    text += ". Looked at:\n";
    for (const std::string& place : search.emptyPlaces) text += "  " + place + "\n";
    for (const PluginCandidate& c : search.candidates) {
        text += "  " + c.place + ": " + c.path + ": ";
        text += c.problem.empty() ? "serves " + joined(c.mimeTypes) + " only" : c.problem;
        text += "\n";
    }
    return text;
}
