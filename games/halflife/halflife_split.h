// Half Life replies too long for one datagram, gathered from their fragments. Pure code.
#ifndef FRAGSCOPE_HALFLIFE_SPLIT_H
#define FRAGSCOPE_HALFLIFE_SPLIT_H

#include <stddef.h>
#include <stdint.h>

enum {
    HL_SPLIT_HEADER_SIZE = 9,       // fe ff ff ff, request id, number and count
    HL_MAX_FRAGMENTS = 15,          // the count is a nibble
    HL_MAX_SPLIT_REPLY = 65507,     // the fragments of one reply together hold at most one datagram's worth
    HL_MAX_GATHERS = 4,             // replies gathered at once; another request id evicts the oldest
    HL_MAX_FINISHED = 8,            // request ids of replies put together, whose late fragments are dropped
};

// The fragments of one request id. Memory: one heap block per fragment kept, all of them
// together at most HL_MAX_SPLIT_REPLY bytes.
struct HLGather {
    int active;          // fragments of requestId are being gathered
    uint32_t requestId;
    unsigned count;      // fragments in the reply
    unsigned received;   // bit per fragment number kept
    size_t total;        // bytes kept
    uint64_t begun;      // the gathers begun before it in the query, to find the oldest
    char* parts[HL_MAX_FRAGMENTS];
    size_t sizes[HL_MAX_FRAGMENTS];
};

// The split replies of one query: a few gathered at once, so that one that never completes
// (a fragment lost, replies reordered in flight, a late copy of a fragment) does not keep
// the next from being shown, and the last few request ids put together. HL_freeSplitReply
// gives back every fragment held.
struct HLSplitReply {
    HLGather gathers[HL_MAX_GATHERS];
    uint64_t gathersBegun;
    size_t total;                         // bytes kept in all the gathers
    uint32_t finishedIds[HL_MAX_FINISHED];
    unsigned finishedCount;               // ids remembered; the next one replaces the oldest
};

// A datagram headed fe ff ff ff and long enough for the fragment header.
int HL_isFragment(const char* bytes, size_t length);

// Keeps one fragment. Fragments of a reply already put together, repeated, numbered past
// their count, of another count than the first fragment of their id, or that would take
// their reply past HL_MAX_SPLIT_REPLY bytes are dropped. The first fragment of a request id
// begins a gather; when all HL_MAX_GATHERS are in use, the one begun first is given back.
// Answers a fresh heap block holding the whole reply (a terminating zero after it, its
// length in *wholeLength) once the last fragment is in, for the caller to free(); else
// null. *kept, when given, tells whether the fragment was kept (so too the last one).
char* HL_addFragment(HLSplitReply& split, const char* bytes, size_t length, size_t* wholeLength, int* kept);

// Gives back every fragment held and forgets the request ids.
void HL_freeSplitReply(HLSplitReply& split);

#endif
