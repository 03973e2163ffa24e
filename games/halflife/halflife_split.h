// Half Life replies too long for one datagram, gathered from their fragments. Pure code.
#ifndef FRAGSCOPE_HALFLIFE_SPLIT_H
#define FRAGSCOPE_HALFLIFE_SPLIT_H

#include <stddef.h>
#include <stdint.h>

enum {
    HL_SPLIT_HEADER_SIZE = 9,       // fe ff ff ff, request id, number and count
    HL_MAX_FRAGMENTS = 15,          // the count is a nibble
    HL_MAX_SPLIT_REPLY = 65507,     // the fragments together hold at most one datagram's worth
};

// The fragments of one request id. Memory: one heap block per fragment kept, all of them
// together at most HL_MAX_SPLIT_REPLY bytes; HL_freeSplitReply gives them back.
struct HLSplitReply {
    int active;          // fragments of requestId are being gathered
    uint32_t requestId;
    unsigned count;      // fragments in the reply
    unsigned received;   // bit per fragment number kept
    size_t total;        // bytes kept
    char* parts[HL_MAX_FRAGMENTS];
    size_t sizes[HL_MAX_FRAGMENTS];
    int finished;        // the reply of finishedId was put together: its fragments are dropped
    uint32_t finishedId;
};

// A datagram headed fe ff ff ff and long enough for the fragment header.
int HL_isFragment(const char* bytes, size_t length);

// Keeps one fragment. Fragments of another request id than the one being gathered, of a
// reply already put together, repeated, or numbered past their count are dropped.
// Answers a fresh heap block holding the whole reply (a terminating zero after it, its
// length in *wholeLength) once the last fragment is in, for the caller to free(); else null.
char* HL_addFragment(HLSplitReply& split, const char* bytes, size_t length, size_t* wholeLength);

void HL_freeSplitReply(HLSplitReply& split);

#endif
