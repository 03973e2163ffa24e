// The viewer's choice among installed plug-ins: the bitness read from a DLL's headers,
// the first loadable DLL that serves a type of the page, and the report of a search that
// found none.
#include <gtest/gtest.h>

#include <vector>

#include "tools/viewer/plugin_choice.h"

namespace {

// The start of a PE file: "MZ", the new header's offset at 0x3C, "PE\0\0" and the machine.
std::vector<unsigned char> peHead(unsigned machine, unsigned headerOffset = 0x80) {
    // The buffer ends right after the 20-byte COFF header that follows the 4-byte signature, so
    // the default offset 0x80 gives 152 bytes. The zero fill already supplies the two zero bytes
    // of "PE\0\0" and every field the helper leaves unset.
    std::vector<unsigned char> bytes(headerOffset + 24, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Stores the offset little-endian over bytes 0x3C to 0x3F: 0x80 becomes 80 00 00 00, and 0x40
    // puts the signature right after those four bytes.
    for (int i = 0; i < 4; i++) bytes[0x3C + i] = (unsigned char)(headerOffset >> (8 * i));
    bytes[headerOffset] = 'P';
    bytes[headerOffset + 1] = 'E';
    // The machine goes in little-endian, low byte first: 0x8664 is written as 0x64 at headerOffset
    // + 4 and 0x86 at headerOffset + 5.
    bytes[headerOffset + 4] = (unsigned char)(machine & 0xFF);
    bytes[headerOffset + 5] = (unsigned char)(machine >> 8);
    return bytes;
}

// The cases give a problem text only to candidates that choosePlugin is expected to pass over.
PluginCandidate candidate(const char* place, std::vector<std::string> types, const char* problem = "") {
    PluginCandidate c;
    c.place = place;
    // "hkcu" gives "C:\hkcu\np.dll", the form the failed-search report test expects to find
    // verbatim.
    c.path = std::string("C:\\") + place + "\\np.dll";
    c.mimeTypes = types;
    c.problem = problem;
    return c;
}

}  // namespace

// Only the x86 and x64 machines give 32 or 64, and every other machine or damaged head gives 0.
// Setting byte 0x3F to 0x7F turns the offset into 0x7F000080, far past the 152 bytes. An offset
// equal to the size puts the signature at the very end of the bytes.
TEST(ViewerPluginChoice, TheBitnessComesFromTheMachineInThePeHeader) {
    struct {
        const char* what;
        std::vector<unsigned char> bytes;
        int bits;
    } cases[] = {
        {"x86", peHead(0x014C), 32},
        {"x64", peHead(0x8664), 64},
        {"x64 with its header at 0x40", peHead(0x8664, 0x40), 64},
        {"ARM", peHead(0x01C4), 0},
        {"ARM64", peHead(0xAA64), 0},
        {"no MZ", [] { auto b = peHead(0x8664); b[0] = 'Z'; return b; }(), 0},
        {"no PE signature", [] { auto b = peHead(0x8664); b[0x81] = 'X'; return b; }(), 0},
        {"header offset past the bytes", [] { auto b = peHead(0x8664); b[0x3F] = 0x7F; return b; }(), 0},
        {"header offset at the very end", [] { auto b = peHead(0x8664); b[0x3C] = (unsigned char)b.size(); return b; }(), 0},
        {"a text file", std::vector<unsigned char>(200, 'a'), 0},
        {"nothing", {}, 0},
    };
    // Each case's label is streamed into the failure message, so a broken case is named.
    for (const auto& c : cases) EXPECT_EQ(peFileBits(c.bytes.data(), c.bytes.size()), c.bits) << c.what;
    // A null pointer is expected to give 0 even when it comes with a nonzero length.
    EXPECT_EQ(peFileBits(NULL, 100), 0);
}

TEST(ViewerPluginChoice, AHeadCutAnywhereIsReadOnlyWithinItsBytes) {
    std::vector<unsigned char> whole = peHead(0x8664);
    // With the header at 0x80, the machine field ends at byte 134. Every cut shorter than that
    // must read as 0 and every longer cut as 64, for lengths 0 through 152.
    size_t needed = 0x80 + 6;  // up to the end of the machine field
    for (size_t length = 0; length <= whole.size(); length++) {
        // A copy of exactly that length, so that the sanitizer sees any read past it.
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + length);
        EXPECT_EQ(peFileBits(cut.data(), cut.size()), length >= needed ? 64 : 0) << length;
    }
}

TEST(ViewerPluginChoice, ThePagesTypesCountOnceInPageOrder) {
    std::vector<std::string> types = distinctTypes(
        {"application/x-fragscope-quake3", "", "APPLICATION/X-FRAGSCOPE-QUAKE3", "application/x-fragscope-plugin",
         "application/x-fragscope-quake3"});
    // Empty entries are expected to drop out. A repeat that differs only in case is expected to
    // drop out too, leaving the first spelling, so five entries give two.
    EXPECT_EQ(types, (std::vector<std::string>{"application/x-fragscope-quake3", "application/x-fragscope-plugin"}));
    // A list holding only empty types is expected to give no types at all.
    EXPECT_TRUE(distinctTypes({"", ""}).empty());
}

TEST(ViewerPluginChoice, TheFirstLoadableDllThatServesAPageTypeIsChosen) {
    // This set and the page share only the quake3 type, and unreal appears only on the page, so
    // each case can show which type makes the match.
    const std::vector<std::string> fragscope = {"application/x-fragscope-plugin", "application/x-fragscope-quake3"};
    const std::vector<std::string> demoPage = {"application/x-fragscope-quake3", "application/x-fragscope-unreal"};
    struct {
        const char* what;
        std::vector<PluginCandidate> candidates;
        std::vector<std::string> types;
        // chosen is an index into candidates, and -1 means no candidate is chosen.
        int chosen;
    } cases[] = {
        {"the only one", {candidate("hkcu", fragscope)}, demoPage, 0},
        {"the user's before the machine's", {candidate("hkcu", fragscope), candidate("hklm", fragscope)}, demoPage, 0},
        {"one of the other bitness is passed over",
         {candidate("hkcu-32", fragscope, "a 32-bit DLL"), candidate("hkcu-64", fragscope)}, demoPage, 1},
        {"a DLL for other types is passed over",
         {candidate("other", {"application/x-other"}), candidate("plugins", fragscope)}, demoPage, 1},
        {"types match without regard to case", {candidate("hkcu", fragscope)}, {"Application/X-Fragscope-Plugin"}, 0},
        {"a later type of the page counts too", {candidate("hkcu", {"application/x-fragscope-unreal"})}, demoPage, 0},
        {"only the other bitness", {candidate("hkcu-32", fragscope, "a 32-bit DLL")}, demoPage, -1},
        {"nothing installed", {}, demoPage, -1},
        {"a page without types", {candidate("hkcu", fragscope)}, {}, -1},
    };
    // A candidate with a problem text counts as not loadable even when its types match, as the two
    // bitness cases show.
    for (const auto& c : cases) EXPECT_EQ(choosePlugin(c.candidates, c.types), c.chosen) << c.what;
}

TEST(ViewerPluginChoice, AFailedSearchNamesTheTypesAndEveryPlaceLookedAt) {
    PluginSearch search;
    search.emptyPlaces = {"HKEY_LOCAL_MACHINE\\Software\\MozillaPlugins: no such key",
                          "C:\\viewer\\plugins: no such folder"};
    search.candidates = {candidate("HKCU-32", {"application/x-fragscope-plugin"}, "a 32-bit DLL, for 32-bit browsers"),
                         candidate("HKCU-other", {"application/x-other", "application/x-more"})};
    // The expected report holds a heading that lists the page's types in parentheses, then one
    // line per place, each indented two spaces. An empty place is followed by its reason. A
    // candidate appears as "place: path: problem", or, if it has no problem, with the types it
    // serves joined by ", ".
    std::string text = describeFailedSearch(search, {"application/x-fragscope-quake3"});
    for (const char* part : {"no installed plug-in serves the page's types (application/x-fragscope-quake3)",
                             "  HKEY_LOCAL_MACHINE\\Software\\MozillaPlugins: no such key\n",
                             "  C:\\viewer\\plugins: no such folder\n",
                             "  HKCU-32: C:\\HKCU-32\\np.dll: a 32-bit DLL, for 32-bit browsers\n",
                             "  HKCU-other: C:\\HKCU-other\\np.dll: serves application/x-other, application/x-more only\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;

    // With no types and nothing searched, the report is expected to say that the embeds name no
    // type.
    EXPECT_NE(describeFailedSearch(PluginSearch(), {}).find("the page's embeds name no type"), std::string::npos);
}
