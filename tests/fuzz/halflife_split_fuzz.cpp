// The Half Life shell's path over a whole query: datagrams in a row through
// HL_takeDatagram, which gathers fragments by request id, a few replies at once, puts a
// split reply together and parses it, answers a challenge through HL_challengeRequests, and takes each reply kind
// once per query.
//
// Input: records of three header bytes and a datagram. Bytes 1 and 2 give the datagram's
// length, at most the shell's receive buffer (REPLY_BUFFER_SIZE). Bit 0 of byte 0 starts a
// new query first, as the shell's sendQuery does. Bit 1 pads: the record holds only the
// first 32 bytes and zeros fill the datagram to its length, so that short inputs reach the
// largest datagrams and fragments; without it the datagram is cut at the bytes left.
#include <stdint.h>

#include <vector>

#include "fuzz_check.h"
#include "games/halflife/halflife_reply.h"

enum { MAX_DATAGRAM = 65507, PADDED_HEAD = 32 };

// What one query has received, for the bounds the state must keep.
struct QueryTally {
    size_t fragmentBytes;  // fragment payloads received since the query began
    size_t longestReply;   // the longest reply a parser may have read: one datagram or one whole split reply
};

// The fragments the state keeps: each gather's blocks match its bits and hold no more than
// a datagram's worth, all of them together no more than what was received; a gather is
// never complete (a complete one is put together at once), and its request id is gathered
// nowhere else and was not put together already.
static void checkSplit(const HLSplitReply& split, const QueryTally& tally) {
    FUZZ_CHECK(split.total <= tally.fragmentBytes);
    FUZZ_CHECK(split.finishedCount <= HL_MAX_FINISHED);
    size_t all = 0;
    for (unsigned g = 0; g < HL_MAX_GATHERS; g++) {
        const HLGather& gather = split.gathers[g];
        FUZZ_CHECK(gather.total <= HL_MAX_SPLIT_REPLY);
        FUZZ_CHECK(gather.count <= HL_MAX_FRAGMENTS);
        size_t kept = 0;
        for (unsigned i = 0; i < HL_MAX_FRAGMENTS; i++) {
            int has = (gather.received >> i) & 1;
            FUZZ_CHECK(has == (gather.parts[i] != NULL));
            FUZZ_CHECK(!has || i < gather.count);
            kept += gather.sizes[i];
        }
        FUZZ_CHECK(kept == gather.total);
        FUZZ_CHECK(gather.active == (gather.received != 0));
        FUZZ_CHECK(!gather.active || gather.received != (1u << gather.count) - 1);
        if (gather.active) {
            for (unsigned h = g + 1; h < HL_MAX_GATHERS; h++)
                FUZZ_CHECK(!split.gathers[h].active || split.gathers[h].requestId != gather.requestId);
            for (unsigned f = 0; f < split.finishedCount; f++) FUZZ_CHECK(split.finishedIds[f] != gather.requestId);
        }
        all += gather.total;
    }
    FUZZ_CHECK(all == split.total);
}

// The same fragments through HL_addFragment alone: a dropped fragment changes nothing; a
// reply put together is terminated, never longer than one datagram's worth or than the
// fragment bytes received, and its request id is remembered. Returns the length handed to
// the parser.
static size_t mirrorFragment(HLSplitReply& mirror, const char* bytes, size_t length, const QueryTally& tally) {
    size_t wholeLength = 0, before = mirror.total;
    int kept = -1;
    char* whole = HL_addFragment(mirror, bytes, length, &wholeLength, &kept);
    FUZZ_CHECK(kept == 0 || kept == 1);
    if (!kept) FUZZ_CHECK(whole == NULL && mirror.total == before);
    if (whole == NULL) return 0;
    FUZZ_CHECK(wholeLength <= tally.fragmentBytes && wholeLength <= HL_MAX_SPLIT_REPLY);
    FUZZ_CHECK(whole[wholeLength] == '\0');
    const unsigned char* p = (const unsigned char*)bytes + 4;
    uint32_t id = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    FUZZ_CHECK(mirror.finishedCount > 0 && mirror.finishedIds[mirror.finishedCount - 1] == id);
    free(whole);
    return wholeLength;
}

static void checkChallenge(HLQueryState& state, const char* bytes, size_t length) {
    int roundsBefore = state.challengeRounds;
    HLRequest requests[3];
    int count = HL_challengeRequests(state, bytes, length, requests);
    FUZZ_CHECK(count >= 0 && count <= 3);
    FUZZ_CHECK(state.challengeRounds <= HL_MAX_CHALLENGE_ROUNDS);
    FUZZ_CHECK(state.challengeRounds == roundsBefore + (count > 0 ? 1 : 0) || count == 0);
    for (int i = 0; i < count; i++) {
        FUZZ_CHECK(requests[i].length > 4 && requests[i].length <= (int)sizeof requests[i].bytes);
        // Every request ends with the challenge the server sent.
        FUZZ_CHECK(memcmp(requests[i].bytes + requests[i].length - 4, bytes + 5, 4) == 0);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HLQueryState state;
    memset(&state, 0, sizeof state);
    HLSplitReply mirror;
    memset(&mirror, 0, sizeof mirror);
    QueryTally tally = {0, 0};
    // Texts of a split reply may be as long as the reply; the Time texts are at most 31.
    CheckingSink sink(HL_MAX_SPLIT_REPLY);
    size_t at = 0;
    while (at + 3 <= size) {
        unsigned flags = data[at];
        size_t length = (data[at + 1] | (size_t)data[at + 2] << 8) % (MAX_DATAGRAM + 1);
        at += 3;
        if (flags & 1) {
            HL_resetQueryState(state);
            HL_freeSplitReply(mirror);
            memset(&mirror, 0, sizeof mirror);
            tally = QueryTally{0, 0};
            sink.players.clear();
            sink.rules.clear();
        }
        size_t held = length;
        if (flags & 2 && held > PADDED_HEAD) held = PADDED_HEAD;
        if (held > size - at) held = size - at;
        if (!(flags & 2)) length = held;
        // Each datagram in a block of its own size: a read past it is caught.
        std::vector<unsigned char> bytes(data + at, data + at + held);
        bytes.resize(length, 0);
        FuzzBuffer datagram(bytes.data(), length);
        at += held;

        if (HL_isFragment(datagram.bytes, length)) {
            tally.fragmentBytes += length - HL_SPLIT_HEADER_SIZE;
            size_t whole = mirrorFragment(mirror, datagram.bytes, length, tally);
            if (whole > tally.longestReply) tally.longestReply = whole;
        } else if (length > tally.longestReply) {
            tally.longestReply = length;
        }
        size_t playersBefore = sink.players.size(), rulesBefore = sink.rules.size();
        int acceptedBefore = sink.acceptedCount;
        unsigned kindsBefore = state.kindsTaken;
        HLTakeResult result = HL_takeDatagram(state, datagram.bytes, length, sink);
        checkSplit(state.split, tally);
        // The state and HL_addFragment alone see the same fragments the same way.
        FUZZ_CHECK(state.split.total == mirror.total && state.split.finishedCount == mirror.finishedCount);
        for (unsigned g = 0; g < HL_MAX_GATHERS; g++) {
            FUZZ_CHECK(state.split.gathers[g].received == mirror.gathers[g].received);
            FUZZ_CHECK(state.split.gathers[g].requestId == mirror.gathers[g].requestId);
        }
        if (result == HL_REFUSED || result == HL_IGNORED) {
            FUZZ_CHECK(sink.acceptedCount == acceptedBefore);
            FUZZ_CHECK(sink.players.size() == playersBefore && sink.rules.size() == rulesBefore);
            FUZZ_CHECK(state.kindsTaken == kindsBefore);
        } else {
            FUZZ_CHECK(sink.acceptedCount == acceptedBefore + 1);
        }
        if (result == HL_CHALLENGED) checkChallenge(state, datagram.bytes, length);
        // Each kind once per query: the rows never outgrow what one reply can carry,
        // however many replies come (a player takes ten bytes after the header and count,
        // a rule two after its header, the info reply three rows).
        size_t longest = tally.longestReply;
        FUZZ_CHECK(sink.players.size() <= (longest > 6 ? (longest - 6) / 10 : 0));
        FUZZ_CHECK(sink.rules.size() <= 3 + (longest > 7 ? (longest - 7) / 2 : 0));
    }
    for (size_t column = 0; column < 3; column++) sortColumnCopies(sink.players, column, 1, HL_compareCells);
    HL_resetQueryState(state);
    HL_freeSplitReply(mirror);
    return 0;
}
