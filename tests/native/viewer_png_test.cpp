// The viewer's PNG files: checksums against their published check values, and a full
// read-back of the chunks and stored deflate blocks.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "tools/viewer/png_writer.h"

namespace {

// Reads four bytes most significant first, the order in which PNG lengths, CRCs and the zlib
// Adler-32 are stored.
uint32_t big32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// width and height come from IHDR. ended is true only when an empty IEND closes the file, and rgb
// gathers each row's pixels without its filter byte.
struct DecodedPng {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool ended = false;
};

// Reads back what encodePng writes: every chunk's CRC, the zlib frame, the stored
// blocks with their complemented lengths, the Adler-32, and the row filters.
::testing::AssertionResult decode(const std::vector<uint8_t>& png, DecodedPng& out) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Any file that does not start with the fixed 8-byte PNG signature fails.
    if (png.size() < 8 || memcmp(png.data(), SIGNATURE, 8) != 0) return ::testing::AssertionFailure() << "signature";
    std::vector<uint8_t> zlib;
    size_t at = 8;
    // Each chunk has 12 bytes of framing around its data: a 4-byte length, a 4-byte type and a
    // 4-byte CRC. The walk stops when fewer than 12 bytes remain.
    while (at + 12 <= png.size()) {
        uint32_t length = big32(&png[at]);
        if (at + 12 + length > png.size()) return ::testing::AssertionFailure() << "chunk past the end";
        const uint8_t* type = &png[at + 4];
        // The CRC covers the type and the data but not the length, so it runs over 4 + length
        // bytes starting at the type.
        if (crc32Of(type, 4 + length) != big32(&png[at + 8 + length]))
            return ::testing::AssertionFailure() << "CRC of " << std::string((const char*)type, 4);
        if (memcmp(type, "IHDR", 4) == 0) {
            out.width = big32(type + 4);
            out.height = big32(type + 8);
            const uint8_t expected[5] = {8, 2, 0, 0, 0};
            // IHDR must be 13 bytes long, with bit depth 8, colour type 2 (RGB) and no
            // compression, filter or interlace variant.
            if (length != 13 || memcmp(type + 12, expected, 5) != 0) return ::testing::AssertionFailure() << "IHDR";
        } else if (memcmp(type, "IDAT", 4) == 0) {
            // The IDAT data is joined in file order, because one zlib stream may be split over
            // several IDAT chunks.
            zlib.insert(zlib.end(), type + 4, type + 4 + length);
        } else if (memcmp(type, "IEND", 4) == 0) {
            // The flag is set only when IEND is empty and is the last chunk in the file, so any
            // trailing bytes fail the test.
            out.ended = length == 0 && at + 12 == png.size();
        }
        at += 12 + length;
    }
    // 0x78 is deflate with a 32K window. The check bits require CMF * 256 + FLG to be divisible by
    // 31.
    if (zlib.size() < 6 || zlib[0] != 0x78 || (zlib[0] * 256 + zlib[1]) % 31 != 0)
        return ::testing::AssertionFailure() << "zlib header";
    std::vector<uint8_t> raw;
    size_t z = 2;
    bool last = false;
    while (!last) {
        if (z + 5 > zlib.size()) return ::testing::AssertionFailure() << "block header past the end";
        // Bit 0 is BFINAL. The reader requires the rest of the byte to be zero, meaning a stored
        // block whose header fills exactly one byte.
        last = zlib[z] & 1;
        if ((zlib[z] >> 1) != 0) return ::testing::AssertionFailure() << "not a stored block";
        // LEN and NLEN are little-endian, and NLEN must be LEN with every bit flipped: a full
        // block of 65535 pairs with 0.
        unsigned n = zlib[z + 1] | zlib[z + 2] << 8;
        unsigned complement = zlib[z + 3] | zlib[z + 4] << 8;
        if ((n ^ 0xFFFF) != complement) return ::testing::AssertionFailure() << "block length complement";
        if (z + 5 + n > zlib.size()) return ::testing::AssertionFailure() << "block past the end";
        raw.insert(raw.end(), zlib.begin() + z + 5, zlib.begin() + z + 5 + n);
        // The next block header starts right after this block's data.
        z += 5 + n;
    }
    // The Adler-32 of the inflated bytes must be the last four bytes of the stream and must come
    // right after the final block.
    if (z + 4 != zlib.size() || big32(&zlib[z]) != adler32Of(raw.data(), raw.size()))
        return ::testing::AssertionFailure() << "Adler-32";
    // Each row is one filter byte plus three bytes per pixel, so a 2-pixel row takes 7 bytes.
    size_t row = (size_t)out.width * 3 + 1;
    if (raw.size() != row * out.height) return ::testing::AssertionFailure() << "image data size";
    for (uint32_t y = 0; y < out.height; y++) {
        // Every row must use filter 0, so each row's bytes after the filter byte are its pixels as
        // given.
        if (raw[y * row] != 0) return ::testing::AssertionFailure() << "filter of row " << y;
        out.rgb.insert(out.rgb.end(), raw.begin() + y * row + 1, raw.begin() + (y + 1) * row);
    }
    return ::testing::AssertionSuccess();
}

TEST(ViewerPng, ChecksumsMatchTheirCheckValues) {
    EXPECT_EQ(crc32Of((const uint8_t*)"123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32Of((const uint8_t*)"", 0), 0u);
    EXPECT_EQ(adler32Of((const uint8_t*)"Wikipedia", 9), 0x11E60398u);
    // Adler-32 starts with A = 1 and B = 0, so empty input gives 1.
    EXPECT_EQ(adler32Of((const uint8_t*)"", 0), 1u);
    // The CRC can be carried over pieces.
    uint32_t part = crc32Of((const uint8_t*)"1234", 4);
    // The third argument continues a running CRC, so "1234" followed by "56789" must match the CRC
    // of the whole string.
    EXPECT_EQ(crc32Of((const uint8_t*)"56789", 5, part), 0xCBF43926u);
}

TEST(ViewerPng, ASmallImageReadsBackPixelForPixel) {
    // The four pixels are red, green, blue and (10, 20, 30), so any swapped channel or row shows
    // up.
    const uint8_t rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    DecodedPng d;
    ASSERT_TRUE(decode(encodePng(rgb, 2, 2), d));
    EXPECT_EQ(d.width, 2u);
    EXPECT_EQ(d.height, 2u);
    EXPECT_TRUE(d.ended);
    EXPECT_EQ(d.rgb, std::vector<uint8_t>(rgb, rgb + sizeof rgb));
}

TEST(ViewerPng, ALargeImageSpreadsOverSeveralStoredBlocks) {
    // 300 x 200 pixels: 180,200 bytes of image data, three blocks of at most 65535.
    const int w = 300, h = 200;
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    // Each 901-byte row is split as 65535 + 65535 + 49130 bytes across the blocks. The bytes vary
    // along the image, so a block copied to the wrong place or dropped would not read back equal.
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = (uint8_t)(i * 7 + i / 991);
    DecodedPng d;
    ASSERT_TRUE(decode(encodePng(rgb.data(), w, h), d));
    EXPECT_EQ(d.rgb, rgb);
}

TEST(ViewerPng, NoImageGivesNoFile) {
    const uint8_t rgb[3] = {0, 0, 0};
    // A zero width, a negative height and a null pixel pointer are each expected to give an empty
    // vector rather than a file.
    EXPECT_TRUE(encodePng(rgb, 0, 1).empty());
    EXPECT_TRUE(encodePng(rgb, 1, -1).empty());
    EXPECT_TRUE(encodePng(NULL, 1, 1).empty());
}

}  // namespace
