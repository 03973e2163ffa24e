/*
 * Parses a PE file's bytes into a PeFile: header fields, sections, exported names, imported DLLs
 * and functions, and the version resource. Image wraps the bytes with little-endian reads that, on
 * any byte out of range or any RVA no section maps, return 0 and clear a latch that nothing sets
 * again. Parsing can therefore go on without a check at each step, and valid reports whether every
 * read stayed in bounds. readPeFile fills the section table first, because every RVA lookup after
 * it goes through that table. It then reads the exports, each import descriptor, and the version
 * resource by recursing over its nodes, with each loop capped at a fixed count.
 */
#include "tests/static/pe_file.h"

#include <fstream>
#include <iterator>

namespace {

class Image {
public:
    explicit Image(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    bool ok() const { return ok_; }
    size_t size() const { return bytes_.size(); }
    // Bytes are assembled low first: u32 is two u16 reads, and u64 is two u32 reads. Each byte
    // passes through byte(), so one out-of-range byte makes the whole value partly zero and clears
    // the latch.
    uint16_t u16(size_t at) { return (uint16_t)(byte(at) | byte(at + 1) << 8); }
    uint32_t u32(size_t at) { return (uint32_t)u16(at) | (uint32_t)u16(at + 2) << 16; }
    uint64_t u64(size_t at) { return (uint64_t)u32(at) | (uint64_t)u32(at + 4) << 32; }
    unsigned char byte(size_t at) {
        if (at >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return bytes_[at];
    }
    std::string text(size_t at) {
        std::string result;
        // The text ends at a NUL byte. A string that runs past the end keeps what was read so far
        // and leaves the latch cleared.
        for (unsigned char c; (c = byte(at)) != 0 && ok_; at++) result += (char)c;
        return result;
    }

    struct Section {
        // The fields are in the order readPeFile fills them: VirtualAddress, VirtualSize,
        // PointerToRawData and SizeOfRawData.
        uint32_t rva, virtualSize, rawOffset, rawSize;
    };
    std::vector<Section> sections;

    // File offset of an RVA, or 0 (with the latch set) when no section holds it.
    size_t offset(uint32_t rva) {
        for (const Section& s : sections) {
            // The larger of the two sizes decides whether the RVA lies in the section. An RVA
            // beyond the raw data can then map past the file, and byte() catches that read. For
            // example, s.rva + 0x10 maps to rawOffset + 0x10.
            uint32_t span = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
            if (rva >= s.rva && rva < s.rva + span) return s.rawOffset + (rva - s.rva);
        }
        // Later reads at offset 0 still return the file's first bytes, but valid ends false.
        ok_ = false;
        return 0;
    }

private:
    std::vector<unsigned char> bytes_;
    bool ok_ = true;
};

// Reads UTF-16LE up to a zero unit and keeps ASCII, writing '?' for anything else. end lands just
// past the terminator: "AB" starting at 6 gives end 12.
std::string utf16(Image& image, size_t at, size_t* end) {
    std::string result;
    for (;;) {
        uint16_t c = image.u16(at);
        at += 2;
        if (c == 0 || !image.ok()) break;
        result += c < 0x80 ? (char)c : '?';
    }
    *end = at;
    return result;
}

// Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
size_t align4(size_t at) { return (at + 3) & ~(size_t)3; }

// One node of the version resource: length, value length, type, key, value, children.
void readVersionNode(Image& image, size_t at, size_t limit, const std::string& parent, PeFile& pe, int depth) {
    // The depth cap stops runaway recursion on nodes nested deeper than a version resource uses.
    if (depth > 4) return;
    uint16_t length = image.u16(at);
    uint16_t valueLength = image.u16(at + 2);
    uint16_t type = image.u16(at + 4);
    // A node must hold its three header words and fit inside its parent, so a bad length cannot
    // reach past the parent's end.
    if (length < 6 || at + length > limit || !image.ok()) return;
    size_t keyEnd;
    std::string key = utf16(image, at + 6, &keyEnd);
    // The value starts at the first 4-aligned offset after the key's terminator.
    size_t value = align4(keyEnd);
    size_t end = at + length;
    // The fixed file info starts with the signature 0xFEEF04BD and is 52 bytes long. Version words
    // sit at +8 to +20, then FileOS at +32 and FileType at +36.
    if (key == "VS_VERSION_INFO" && valueLength >= 52 && image.u32(value) == 0xFEEF04BD) {
        pe.fileVersionMS = image.u32(value + 8);
        pe.fileVersionLS = image.u32(value + 12);
        pe.productVersionMS = image.u32(value + 16);
        pe.productVersionLS = image.u32(value + 20);
        pe.fileOS = image.u32(value + 32);
        pe.fileType = image.u32(value + 36);
    }
    // For text nodes (type 1), valueLength counts 16-bit characters, so it is doubled. For other
    // types it already counts bytes.
    size_t valueBytes = type == 1 ? (size_t)valueLength * 2 : valueLength;
    // The children of StringFileInfo are string tables named by language and code page.
    if (parent == "StringFileInfo") pe.versionBlocks.push_back(key);
    // Depth 3 is a single string, one below its table, the table's StringFileInfo and the root. A
    // text node there has no children, and a later table's same key overwrites an earlier one.
    if (depth == 3 && type == 1) {
        size_t ignored;
        pe.versionStrings[key] = valueLength > 0 ? utf16(image, value, &ignored) : "";
        return;
    }
    size_t child = align4(value + valueBytes);
    // Children are read while a 6-byte header still fits. A zero length stops the walk, because
    // align4 would otherwise never move past the child.
    while (child + 6 <= end && image.ok()) {
        uint16_t childLength = image.u16(child);
        // A zero length ends the children at once.
        if (childLength == 0) break;
        readVersionNode(image, child, end, key, pe, depth + 1);
        child = align4(child + childLength);
    }
}

void readVersion(Image& image, uint32_t resourceRva, PeFile& pe) {
    // The root directory's named and ID entry counts sit at +12 and +14, and its 8-byte entries
    // start at +16.
    size_t root = image.offset(resourceRva);
    uint16_t named = image.u16(root + 12), ids = image.u16(root + 14);
    for (int i = 0; i < named + ids && image.ok(); i++) {
        size_t entry = root + 16 + (size_t)i * 8;
        if (image.u32(entry) != 16) continue;  // the version resource type
        // The high bit marks a subdirectory, and its offset is taken from the resource root, not
        // from the file.
        size_t dir = root + (image.u32(entry + 4) & 0x7FFFFFFF);
        // Name level, then language level: take the first of each.
        for (int level = 0; level < 2; level++) {
            // Takes the first entry of the name directory, then of the language directory. Its
            // offset word sits at +4 in the entry at +16.
            uint32_t next = image.u32(dir + 16 + 4);
            dir = root + (next & 0x7FFFFFFF);
            // An entry without the high bit points to a data entry holding the data's RVA and
            // size. This is normally reached at the language level.
            if (!(next & 0x80000000)) {
                uint32_t dataRva = image.u32(dir);
                uint32_t dataSize = image.u32(dir + 4);
                size_t data = image.offset(dataRva);
                readVersionNode(image, data, data + dataSize, "", pe, 0);
                return;
            }
        }
    }
}

// The functions one import descriptor names: its lookup table (or, without one, its
// address table) holds an entry a function, pointer-sized, ordinals marked by the top bit.
void readImportedFunctions(Image& image, size_t descriptor, PeFile& pe) {
    uint32_t table = image.u32(descriptor);
    // Without a lookup table (OriginalFirstThunk at +0), the address table (FirstThunk at +16) is
    // read instead. The DLL name's RVA sits at +12.
    if (table == 0) table = image.u32(descriptor + 16);
    std::string dll = image.text(image.offset(image.u32(descriptor + 12)));
    size_t entry = image.offset(table);
    size_t width = pe.pe32Plus ? 8 : 4;
    for (int i = 0; i < 5000 && image.ok(); i++, entry += width) {
        uint64_t value = pe.pe32Plus ? image.u64(entry) : image.u32(entry);
        if (value == 0) break;
        // The ordinal flag is the top bit: bit 63 in PE32+ and bit 31 in PE32.
        bool byOrdinal = pe.pe32Plus ? (value >> 63) != 0 : (value >> 31) != 0;
        // A name entry points to a 2-byte hint followed by the name, hence the + 2.
        if (!byOrdinal) pe.importedFunctions.push_back(dll + "!" + image.text(image.offset((uint32_t)value) + 2));
    }
}

}  // namespace

PeFile readPeFile(const std::string& path) {
    PeFile pe;
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives no bytes, so the first read below fails and the result
    // has size 0 and valid false.
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Image image(std::move(bytes));
    pe.size = image.size();
    // Each early return leaves valid false. The first check needs the DOS signature, and the
    // second needs "PE\0\0" at the offset stored at 0x3C.
    if (image.u16(0) != 0x5A4D) return pe;
    size_t header = image.u32(0x3C);
    if (image.u32(header) != 0x00004550) return pe;
    size_t coff = header + 4;
    pe.machine = image.u16(coff);
    // Section count, optional-header size and characteristics sit at +2, +16 and +18 of the COFF
    // header.
    uint16_t sectionCount = image.u16(coff + 2);
    uint16_t optionalSize = image.u16(coff + 16);
    pe.characteristics = image.u16(coff + 18);
    size_t optional = coff + 20;
    // Magic 0x20B means PE32+, and anything else is read as PE32.
    pe.pe32Plus = image.u16(optional) == 0x20B;
    // In PE32+ ImageBase is 8 bytes at +24. In PE32 it is 4 bytes at +28, because BaseOfData takes
    // +24.
    pe.imageBase = pe.pe32Plus ? image.u64(optional + 24) : image.u32(optional + 28);
    // The data directories are 8 bytes each: exports first, imports at +8, resources at +16.
    size_t directories = optional + (pe.pe32Plus ? 112 : 96);
    // The section table follows the optional header by its stated size, not by a fixed size.
    size_t sectionTable = optional + optionalSize;
    for (int i = 0; i < sectionCount; i++) {
        size_t s = sectionTable + (size_t)i * 40;
        // Each section header is 40 bytes long.
        image.sections.push_back({image.u32(s + 12), image.u32(s + 8), image.u32(s + 20), image.u32(s + 16)});
    }
    uint32_t exportRva = image.u32(directories), importRva = image.u32(directories + 8);
    uint32_t resourceRva = image.u32(directories + 16);
    if (exportRva != 0) {
        size_t dir = image.offset(exportRva);
        // The export directory holds its name at +12, the name count at +24, and the function,
        // name and ordinal tables at +28, +32 and +36.
        pe.exportName = image.text(image.offset(image.u32(dir + 12)));
        uint32_t names = image.u32(dir + 24);
        size_t functions = image.offset(image.u32(dir + 28));
        size_t nameTable = image.offset(image.u32(dir + 32));
        size_t ordinals = image.offset(image.u32(dir + 36));
        for (uint32_t i = 0; i < names && i < 1000 && image.ok(); i++) {
            std::string name = image.text(image.offset(image.u32(nameTable + i * 4)));
            // A name's ordinal indexes the function table directly, with no base subtracted.
            uint16_t ordinal = image.u16(ordinals + i * 2);
            pe.exports.push_back({name, image.u32(functions + (size_t)ordinal * 4)});
        }
    }
    if (importRva != 0) {
        size_t descriptor = image.offset(importRva);
        // Descriptors are 20 bytes each. One with a zero name RVA ends the table, and no more than
        // 100 are read.
        for (int i = 0; i < 100 && image.ok(); i++, descriptor += 20) {
            uint32_t nameRva = image.u32(descriptor + 12);
            if (nameRva == 0) break;
            pe.imports.push_back(image.text(image.offset(nameRva)));
            readImportedFunctions(image, descriptor, pe);
        }
    }
    if (resourceRva != 0) readVersion(image, resourceRva, pe);
    // Any out-of-range read anywhere above makes valid false, though the fields read before it
    // stay filled.
    pe.valid = image.ok();
    return pe;
}
