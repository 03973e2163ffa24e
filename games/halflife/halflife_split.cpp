// A Half Life reply longer than about 1400 bytes comes in fragments, each a datagram:
//   fe ff ff ff <request id: int32 LE> <number << 4 | count> <payload>
// The payloads in number order make the reply, which begins ff ff ff ff 'E' ... as a
// reply in one datagram does. The fragments may come in any order, and those of two
// replies mixed.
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

static void freeGather(HLSplitReply& split, HLGather& gather) {
    for (unsigned i = 0; i < HL_MAX_FRAGMENTS; i++) free(gather.parts[i]);
    split.total -= gather.total;
    memset(&gather, 0, sizeof gather);
}

void HL_freeSplitReply(HLSplitReply& split) {
    for (unsigned g = 0; g < HL_MAX_GATHERS; g++) freeGather(split, split.gathers[g]);
    memset(&split, 0, sizeof split);
}

static int isFinished(const HLSplitReply& split, uint32_t id) {
    for (unsigned i = 0; i < split.finishedCount && i < HL_MAX_FINISHED; i++) {
        if (split.finishedIds[i] == id) return 1;
    }
    return 0;
}

static void rememberFinished(HLSplitReply& split, uint32_t id) {
    if (split.finishedCount < HL_MAX_FINISHED) {
        split.finishedIds[split.finishedCount++] = id;
        return;
    }
    memmove(split.finishedIds, split.finishedIds + 1, (HL_MAX_FINISHED - 1) * sizeof split.finishedIds[0]);
    split.finishedIds[HL_MAX_FINISHED - 1] = id;
}

static HLGather* findGather(HLSplitReply& split, uint32_t id) {
    for (unsigned g = 0; g < HL_MAX_GATHERS; g++) {
        if (split.gathers[g].active && split.gathers[g].requestId == id) return &split.gathers[g];
    }
    return NULL;
}

// A gather for a new request id: a free one, else the one begun first, given back.
static HLGather* beginGather(HLSplitReply& split, uint32_t id, unsigned count) {
    HLGather* chosen = &split.gathers[0];
    for (unsigned g = 0; g < HL_MAX_GATHERS; g++) {
        HLGather* gather = &split.gathers[g];
        if (!gather->active) {
            chosen = gather;
            break;
        }
        if (gather->begun < chosen->begun) chosen = gather;
    }
    if (chosen->active) freeGather(split, *chosen);
    chosen->active = 1;
    chosen->requestId = id;
    chosen->count = count;
    chosen->begun = split.gathersBegun++;
    return chosen;
}

static char* joinParts(HLSplitReply& split, HLGather& gather, size_t* wholeLength) {
    char* whole = (char*)malloc(gather.total + 1);
    if (whole != NULL) {
        size_t at = 0;
        for (unsigned i = 0; i < gather.count; i++) {
            memcpy(whole + at, gather.parts[i], gather.sizes[i]);
            at += gather.sizes[i];
        }
        whole[at] = '\0';
        *wholeLength = at;
    }
    rememberFinished(split, gather.requestId);
    freeGather(split, gather);
    return whole;
}

char* HL_addFragment(HLSplitReply& split, const char* bytes, size_t length, size_t* wholeLength, int* kept) {
    if (kept != NULL) *kept = 0;
    if (!HL_isFragment(bytes, length)) return NULL;
    uint32_t id = readId(bytes);
    unsigned number = (unsigned char)bytes[8] >> 4, count = (unsigned char)bytes[8] & 0x0f;
    if (count == 0 || number >= count || isFinished(split, id)) return NULL;
    HLGather* gather = findGather(split, id);
    size_t size = length - HL_SPLIT_HEADER_SIZE;
    size_t room = HL_MAX_SPLIT_REPLY;
    if (gather != NULL) {
        if (count != gather->count || (gather->received & (1u << number))) return NULL;
        room -= gather->total;
    }
    if (size > room) return NULL;
    char* part = (char*)malloc(size > 0 ? size : 1);
    if (part == NULL) return NULL;
    memcpy(part, bytes + HL_SPLIT_HEADER_SIZE, size);
    if (gather == NULL) gather = beginGather(split, id, count);
    gather->parts[number] = part;
    gather->sizes[number] = size;
    gather->total += size;
    gather->received |= 1u << number;
    split.total += size;
    if (kept != NULL) *kept = 1;
    if (gather->received != (1u << count) - 1) return NULL;
    return joinParts(split, *gather, wholeLength);
}
