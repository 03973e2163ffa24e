// The Unreal Tournament shell's path: one reply datagram through the parser, the rows
// sorted by each column.
#include <stdint.h>

#include <algorithm>

#include "fuzz_check.h"
#include "games/unreal/unreal_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBuffer reply(data, size);
    CheckingSink sink(size);
    int understood = UT_parseReply(reply.bytes, sink);
    if (!understood) {
        FUZZ_CHECK(sink.acceptedCount == 0 && sink.rules.empty() && sink.players.empty());
        FUZZ_CHECK(memcmp(reply.bytes, data, size) == 0);
        return 0;
    }
    FUZZ_CHECK(sink.acceptedCount == 1);
    // A rule is a key and a value, a player at least its player_N key and name: each
    // field ends at a backslash.
    size_t backslashes = (size_t)std::count(data, data + size, '\\');
    FUZZ_CHECK(sink.rules.size() <= backslashes / 2 + 1);
    FUZZ_CHECK(sink.players.size() <= backslashes / 2 + 1);
    for (size_t column = 0; column < 3; column++) {
        sortColumnCopies(sink.players, column, 1, UT_compareCells);
        sortColumnCopies(sink.players, column, -1, UT_compareCells);
    }
    return 0;
}
