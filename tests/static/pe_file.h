// Reads what the static checks need from a Windows PE file: machine, exports, imports
// and the version resource's texts. Bounded reads only; a malformed file reads as empty.
#ifndef FRAGSCOPE_TEST_PE_FILE_H
#define FRAGSCOPE_TEST_PE_FILE_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

struct PeExport {
    std::string name;
    uint32_t rva;
};

struct PeFile {
    bool valid = false;
    uint16_t machine = 0;     // 0x14c i386, 0x8664 x86-64
    uint16_t characteristics = 0;
    bool pe32Plus = false;
    uint64_t imageBase = 0;
    std::string exportName;  // the name in the export directory
    std::vector<PeExport> exports;
    std::vector<std::string> imports;  // DLL names
    std::vector<std::string> importedFunctions;  // "DLL!Function" of every import by name
    std::map<std::string, std::string> versionStrings;  // key -> value of every string table
    std::vector<std::string> versionBlocks;             // string table names, e.g. "040904e4"
    uint32_t fileVersionMS = 0, fileVersionLS = 0, productVersionMS = 0, productVersionLS = 0;
    uint32_t fileOS = 0, fileType = 0;
    size_t size = 0;
};

PeFile readPeFile(const std::string& path);

#endif
