// Static checks of the built DLLs: the 32-bit one cannot run on this machine, so what a
// browser sees of it is read from the file itself.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/static/pe_file.h"

namespace {

std::string distPath(const char* arch) {
    const char* dist = getenv("FRAGSCOPE_DIST");
    return std::string(dist != NULL ? dist : "dist") + "/" + arch + "/NPSrvwatch.dll";
}

struct Build {
    const char* arch;
    uint16_t machine;
};
const Build BUILDS[] = {{"x86", 0x14C}, {"x64", 0x8664}};

TEST(DllStatic, MachineAndKind) {
    for (const Build& build : BUILDS) {
        PeFile pe = readPeFile(distPath(build.arch));
        ASSERT_TRUE(pe.valid) << distPath(build.arch);
        EXPECT_EQ(build.machine, pe.machine) << build.arch;
        EXPECT_TRUE(pe.characteristics & 0x2000) << build.arch << " is no DLL";
        EXPECT_EQ(build.machine == 0x8664, pe.pe32Plus) << build.arch;
    }
}

TEST(DllStatic, ExactlyTheThreeEntryPoints) {
    for (const Build& build : BUILDS) {
        PeFile pe = readPeFile(distPath(build.arch));
        std::vector<std::string> names;
        for (const PeExport& e : pe.exports) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ((std::vector<std::string>{"NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown"}), names)
            << build.arch;
        EXPECT_EQ("NPSrvwatch.dll", pe.exportName) << build.arch;
    }
}

TEST(DllStatic, ImportsOnlySystemLibraries) {
    const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL",   "GDI32.DLL",   "ADVAPI32.DLL",
                                          "WS2_32.DLL",   "COMCTL32.DLL", "COMDLG32.DLL", "MSVCRT.DLL"};
    for (const Build& build : BUILDS) {
        PeFile pe = readPeFile(distPath(build.arch));
        EXPECT_FALSE(pe.imports.empty());
        for (std::string name : pe.imports) {
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            EXPECT_TRUE(system.count(name)) << build.arch << " imports " << name;
        }
    }
}

// The process's DPI awareness is the browser's to set: the DLL neither imports a function
// that sets it (SetProcessDPIAware, SetProcessDpiAwareness, SetProcessDpiAwarenessContext)
// nor names one for GetProcAddress.
bool namesDpiAwarenessSetter(const std::string& text) {
    static const std::string SETTER = "setprocessdpiaware";  // the start of each one's name
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)tolower(c); });
    return lower.find(SETTER) != std::string::npos;
}

std::string fileBytes(const std::string& path) {
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL) return bytes;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    fclose(file);
    return bytes;
}

TEST(DllStatic, LeavesTheProcessDpiAwarenessToTheBrowser) {
    // The check itself: it finds a setter in an import's name and among a file's bytes.
    EXPECT_TRUE(namesDpiAwarenessSetter("USER32.dll!SetProcessDPIAware"));
    EXPECT_TRUE(namesDpiAwarenessSetter(std::string("x\0SetProcessDpiAwarenessContext\0", 32)));
    EXPECT_FALSE(namesDpiAwarenessSetter("USER32.dll!GetDpiForWindow"));
    for (const Build& build : BUILDS) {
        PeFile pe = readPeFile(distPath(build.arch));
        ASSERT_TRUE(pe.valid) << build.arch;
        EXPECT_NE(pe.importedFunctions.end(), std::find(pe.importedFunctions.begin(), pe.importedFunctions.end(),
                                                        "USER32.dll!CreateWindowExA"))
            << build.arch << ": the imports are read";
        for (const std::string& function : pe.importedFunctions)
            EXPECT_FALSE(namesDpiAwarenessSetter(function)) << build.arch << " imports " << function;
        EXPECT_FALSE(namesDpiAwarenessSetter(fileBytes(distPath(build.arch)))) << build.arch << " names one";
    }
}

TEST(DllStatic, VersionResourceNamesTheFourTypes) {
    for (const Build& build : BUILDS) {
        PeFile pe = readPeFile(distPath(build.arch));
        EXPECT_EQ(std::vector<std::string>{"040904e4"}, pe.versionBlocks) << build.arch;
        EXPECT_EQ(
            "application/x-fragscope-plugin|application/x-fragscope-quake3|application/x-fragscope-halflife|"
            "application/x-fragscope-unreal",
            pe.versionStrings["MIMEType"])
            << build.arch;
        EXPECT_EQ("|||", pe.versionStrings["FileExtents"]);
        EXPECT_EQ("|||", pe.versionStrings["FileOpenName"]);
        EXPECT_EQ("v1.0", pe.versionStrings["FileVersion"]);
        EXPECT_EQ("v1.0", pe.versionStrings["ProductVersion"]);
        EXPECT_EQ("Fragscope", pe.versionStrings["InternalName"]);
        EXPECT_EQ("fragscope.dll", pe.versionStrings["OriginalFilename"]);
        EXPECT_EQ(0x00010000u, pe.fileVersionMS);
        EXPECT_EQ(0x00000001u, pe.fileVersionLS);
        EXPECT_EQ(0x00010000u, pe.productVersionMS);
        EXPECT_EQ(0x00000001u, pe.productVersionLS);
        EXPECT_EQ(0x4u, pe.fileOS) << "a 32-bit Windows library";
        EXPECT_EQ(0x2u, pe.fileType) << "a DLL";
    }
}

TEST(DllStatic, StaysSmall) {
    for (const Build& build : BUILDS) {
        PeFile pe = readPeFile(distPath(build.arch));
        EXPECT_LT(pe.size, 128u * 1024) << build.arch << ": both builds stay under 128 KB";
        printf("%s/NPSrvwatch.dll: %zu bytes\n", build.arch, pe.size);
    }
}

// Both builds have stack canaries and the checked forms of the C library's copies. The DLLs
// are stripped, so what shows it is the failure handlers linked in from the compiler's
// support library, which only code compiled so calls: each with its own message.
TEST(DllStatic, HardenedWithStackCanariesAndCheckedCopies) {
    for (const Build& build : BUILDS) {
        std::string bytes = fileBytes(distPath(build.arch));
        ASSERT_FALSE(bytes.empty()) << distPath(build.arch);
        EXPECT_NE(std::string::npos, bytes.find("*** stack smashing detected ***"))
            << build.arch << ": compiled without -fstack-protector-strong";
        EXPECT_NE(std::string::npos, bytes.find("*** buffer overflow detected ***"))
            << build.arch << ": compiled without -D_FORTIFY_SOURCE=2";
    }
}

// The first return instruction of a function, from a linear disassembly of the 32-bit DLL.
std::string firstReturn(const PeFile& pe, uint32_t rva) {
    char command[512];
    unsigned long long start = pe.imageBase + rva;
    snprintf(command, sizeof command,
             "i686-w64-mingw32-objdump -d --no-show-raw-insn --start-address=0x%llx --stop-address=0x%llx '%s'",
             start, start + 512, distPath("x86").c_str());
    FILE* pipe = popen(command, "r");
    if (pipe == NULL) return "no objdump";
    char line[512];
    std::string found = "no ret";
    while (fgets(line, sizeof line, pipe) != NULL) {
        std::string text(line);
        size_t ret = text.find("\tret");
        if (ret != std::string::npos) {
            found = text.substr(ret + 1);
            found.erase(found.find_last_not_of(" \n") + 1);
            break;
        }
    }
    pclose(pipe);
    return found;
}

// Browsers call the exports as stdcall: the callee pops its argument.
TEST(DllStatic, ExportsOfThe32BitDllPopTheirArguments) {
    PeFile pe = readPeFile(distPath("x86"));
    ASSERT_EQ(3u, pe.exports.size());
    for (const PeExport& e : pe.exports) {
        std::string expected = e.name == "NP_Shutdown" ? "ret" : "ret    $0x4";
        EXPECT_EQ(expected, firstReturn(pe, e.rva)) << e.name;
    }
}

}  // namespace
