/*
 * Builds a PNG byte by byte. encodePng puts a filter byte before each RGB row, and storedZlib
 * wraps those bytes in uncompressed deflate blocks followed by the Adler-32 of the raw bytes.
 * putChunk then frames the header, the data and the end marker, each as length, type, body and
 * CRC.
 */
#include "tools/viewer/png_writer.h"

#include <string.h>

uint32_t crc32Of(const uint8_t* data, size_t length, uint32_t crc) {
    // The inversions before and after let a CRC be continued: passing the result for one run of
    // bytes as crc for the next run gives the CRC of both runs together.
    crc = ~crc;
    for (size_t i = 0; i < length; i++) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t adler32Of(const uint8_t* data, size_t length) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < length; i++) {
        // Reducing after every byte keeps both sums small; for the single byte 0x61, a and b both
        // end at 98, giving 0x00620062.
        a = (a + data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

namespace {

void putBig32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back((uint8_t)(v >> 24));
    out.push_back((uint8_t)(v >> 16));
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
    putBig32(out, (uint32_t)body.size());
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    // The CRC covers the type and the body but not the length.
    putBig32(out, crc32Of(out.data() + typeAt, 4 + body.size()));
}

// zlib stream of stored blocks: each holds at most 65535 bytes, with its length and
// the length's complement.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z;
    z.push_back(0x78);
    z.push_back(0x01);
    size_t at = 0;
    // A do loop, so that empty input still yields one final block of length zero. 200000 bytes
    // make blocks of 65535, 65535, 65535 and 3395, and only the last is flagged final.
    do {
        size_t n = raw.size() - at;
        if (n > 65535) n = 65535;
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back((uint8_t)n);
        z.push_back((uint8_t)(n >> 8));
        z.push_back((uint8_t)~n);
        z.push_back((uint8_t)(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    putBig32(z, adler32Of(raw.data(), raw.size()));
    return z;
}

}  // namespace

std::vector<uint8_t> encodePng(const uint8_t* rgb, int width, int height) {
    std::vector<uint8_t> png;
    if (rgb == NULL || width <= 0 || height <= 0 || width > 16384 || height > 16384) return png;
    const size_t rowBytes = (size_t)width * 3;
    std::vector<uint8_t> raw;
    // Each row takes its 3 * width bytes plus one filter byte: a 2 by 1 image gives 7 raw bytes.
    raw.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; y++) {
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), rgb + rowBytes * y, rgb + rowBytes * (y + 1));
    }
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.insert(png.end(), SIGNATURE, SIGNATURE + 8);
    std::vector<uint8_t> header;
    putBig32(header, (uint32_t)width);
    putBig32(header, (uint32_t)height);
    const uint8_t rest[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, no interlace
    header.insert(header.end(), rest, rest + 5);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", storedZlib(raw));
    putChunk(png, "IEND", std::vector<uint8_t>());
    return png;
}
