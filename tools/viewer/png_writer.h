// PNG files without a compression library: the image data goes into stored (uncompressed)
// deflate blocks, framed by zlib's header and Adler-32 and by PNG's chunk CRCs.
// Pure code: no Windows headers.
#ifndef FRAGSCOPE_VIEWER_PNG_WRITER_H
#define FRAGSCOPE_VIEWER_PNG_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

uint32_t crc32Of(const uint8_t* data, size_t length, uint32_t crc = 0);
uint32_t adler32Of(const uint8_t* data, size_t length);

// Encodes an 8-bit RGB image, rows top to bottom, 3 bytes a pixel with no row padding.
// Answers an empty vector for a size of zero or one too large to address.
std::vector<uint8_t> encodePng(const uint8_t* rgb, int width, int height);

#endif
