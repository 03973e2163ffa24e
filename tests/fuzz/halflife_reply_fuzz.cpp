// The Half Life shell's path: one reply datagram through the parser, read from exactly
// the bytes received, and the rows sorted by each column.
#include <stdint.h>

#include "fuzz_check.h"
#include "games/halflife/halflife_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No terminator after the bytes: the parser must go by the length alone.
    std::vector<char> bytes(data, data + size);
    // Every text is a string of the reply, a number or a time of at most 31 characters.
    CheckingSink sink(size > 31 ? size : 31);
    int understood = HL_parseReply(bytes.data(), size, sink);
    if (!understood) {
        FUZZ_CHECK(sink.acceptedCount == 0 && sink.rules.empty() && sink.players.empty());
        return 0;
    }
    FUZZ_CHECK(sink.acceptedCount == 1);
    // A player record takes at least ten bytes after the five of the header and count;
    // a rule pair at least two after the seven of its header; the info reply names three
    // rows.
    FUZZ_CHECK(sink.players.size() <= (size > 6 ? (size - 6) / 10 : 0));
    FUZZ_CHECK(sink.rules.size() <= 3 || sink.rules.size() <= (size > 7 ? (size - 7) / 2 : 0));
    for (size_t column = 0; column < 3; column++) {
        sortColumnCopies(sink.players, column, 1, HL_compareCells);
        sortColumnCopies(sink.players, column, -1, HL_compareCells);
    }
    return 0;
}
