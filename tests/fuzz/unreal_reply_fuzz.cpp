// The Unreal Tournament shell's path: one reply datagram through the parser, the rows
// sorted by each column; and the datagram twice through a query's state, which takes a
// repeat never, whatever its numbers.
#include <stdint.h>

#include <algorithm>

#include "fuzz_check.h"
#include "games/unreal/unreal_reply.h"

// The same datagram twice through a fresh query: the copy adds nothing.
static void takeTwice(const uint8_t* data, size_t size) {
    UTQueryState state;
    UT_resetQueryState(state);
    CheckingSink sink(size);
    FuzzBuffer first(data, size), second(data, size);
    UTTakeResult taken = UT_takeDatagram(state, first.bytes, sink);
    size_t rules = sink.rules.size(), players = sink.players.size();
    int accepted = sink.acceptedCount;
    UTTakeResult again = UT_takeDatagram(state, second.bytes, sink);
    FUZZ_CHECK(again == (taken == UT_REFUSED ? UT_REFUSED : UT_IGNORED));
    FUZZ_CHECK(sink.rules.size() == rules && sink.players.size() == players && sink.acceptedCount == accepted);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    takeTwice(data, size);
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
