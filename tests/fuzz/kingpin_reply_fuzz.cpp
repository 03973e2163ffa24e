// The Kingpin shell's path: one status reply through the parser, the rows sorted by each
// column.
#include <stdint.h>

#include <algorithm>

#include "fuzz_check.h"
#include "games/kingpin/kingpin_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBuffer reply(data, size);
    CheckingSink sink(size);
    int understood = KP_parseReply(reply.bytes, sink);
    // A refused reply must reach the sink not at all and must leave its buffer byte for byte as
    // the input was.
    if (!understood) {
        FUZZ_CHECK(sink.acceptedCount == 0 && sink.rules.empty() && sink.players.empty());
        FUZZ_CHECK(memcmp(reply.bytes, data, size) == 0);
        return 0;
    }
    FUZZ_CHECK(sink.acceptedCount == 1);
    // Each rule ends at a backslash or at the end of the reply, and each player row at a newline,
    // so these counts bound the rows the parser can hand over.
    FUZZ_CHECK(sink.rules.size() <= (size_t)std::count(data, data + size, '\\') + 1);
    FUZZ_CHECK(sink.players.size() <= (size_t)std::count(data, data + size, '\n'));
    // Sorting each column both ways runs the comparator over every kind of cell the reply
    // produced.
    for (size_t column = 0; column < 3; column++) {
        sortColumnCopies(sink.players, column, 1, KP_compareCells);
        sortColumnCopies(sink.players, column, -1, KP_compareCells);
    }
    return 0;
}
