// A Half Life reply longer than about 1400 bytes comes in fragments, each a datagram:
//   fe ff ff ff <request id: int32 LE> <number << 4 | count> <payload>
// The payloads in number order make the reply, which begins ff ff ff ff 'E' ... as a
// reply in one datagram does. The fragments may come in any order.
#include "games/halflife/halflife_split.h"

#include <stdlib.h>
#include <string.h>

int HL_isFragment(const char* bytes, size_t length) {
    return bytes != NULL && length >= HL_SPLIT_HEADER_SIZE && memcmp(bytes, "\xfe\xff\xff\xff", 4) == 0;
}

static uint32_t readId(const char* bytes) {
    const unsigned char* p = (const unsigned char*)bytes + 4;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void HL_freeSplitReply(HLSplitReply& split) {
    for (unsigned i = 0; i < HL_MAX_FRAGMENTS; i++) {
        free(split.parts[i]);
        split.parts[i] = NULL;
        split.sizes[i] = 0;
    }
    split.active = 0;
    split.count = 0;
    split.received = 0;
    split.total = 0;
}

static int belongs(const HLSplitReply& split, uint32_t id, unsigned number, unsigned count) {
    if (count == 0 || number >= count) return 0;
    if (split.finished && id == split.finishedId) return 0;
    if (!split.active) return 1;
    return id == split.requestId && count == split.count && !(split.received & (1u << number));
}

static char* joinParts(HLSplitReply& split, size_t* wholeLength) {
    char* whole = (char*)malloc(split.total + 1);
    if (whole != NULL) {
        size_t at = 0;
        for (unsigned i = 0; i < split.count; i++) {
            memcpy(whole + at, split.parts[i], split.sizes[i]);
            at += split.sizes[i];
        }
        whole[at] = '\0';
        *wholeLength = at;
    }
    split.finished = 1;
    split.finishedId = split.requestId;
    HL_freeSplitReply(split);
    return whole;
}

char* HL_addFragment(HLSplitReply& split, const char* bytes, size_t length, size_t* wholeLength) {
    if (!HL_isFragment(bytes, length)) return NULL;
    uint32_t id = readId(bytes);
    unsigned number = (unsigned char)bytes[8] >> 4, count = (unsigned char)bytes[8] & 0x0f;
    if (!belongs(split, id, number, count)) return NULL;
    size_t size = length - HL_SPLIT_HEADER_SIZE;
    if (size > HL_MAX_SPLIT_REPLY - split.total) return NULL;
    char* part = (char*)malloc(size > 0 ? size : 1);
    if (part == NULL) return NULL;
    memcpy(part, bytes + HL_SPLIT_HEADER_SIZE, size);
    if (!split.active) {
        split.active = 1;
        split.requestId = id;
        split.count = count;
    }
    split.parts[number] = part;
    split.sizes[number] = size;
    split.total += size;
    split.received |= 1u << number;
    if (split.received != (1u << count) - 1) return NULL;
    return joinParts(split, wholeLength);
}
