// The Quake 3 shell's path: one status reply through the parser with the OSP item checked
// or not (the first byte chooses), the rows sorted by each column, and every Player cell
// the reply yields walked over the canvas the list paints with.
#include <stdint.h>

#include <algorithm>

#include "fuzz_check.h"
#include "games/quake3/quake3_reply.h"

namespace {

// Counts what the walk paints and checks that it stays inside the cell's rows.
class CheckingCanvas : public Q3CellCanvas {
public:
    CheckingCanvas(int top, int bottom) : top_(top), bottom_(bottom), characters(0) {}
    void setTextColour(uint32_t colour) { checkColour(colour); }
    void drawDot(uint32_t colour, int left, int top, int right, int bottom) {
        checkColour(colour);
        FUZZ_CHECK(left <= right && top_ <= top && top <= bottom && bottom <= bottom_);
    }
    int drawCharacter(int, int y, uint32_t character) {
        FUZZ_CHECK(character != '\0');
        FUZZ_CHECK(y == top_);
        characters++;
        return 7;
    }
    static void checkColour(uint32_t colour) {
        FUZZ_CHECK(std::find(QUAKE_COLOURS, QUAKE_COLOURS + 10, colour) != QUAKE_COLOURS + 10);
    }
    int top_;
    int bottom_;
    size_t characters;
};

size_t countByte(const unsigned char* data, size_t size, unsigned char byte) {
    return (size_t)std::count(data, data + size, byte);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int ospChecked = data[0] & 1;
    const int sortColumn = (data[0] >> 1) % 3;
    data++;
    size--;

    FuzzBuffer reply(data, size);
    // A prefixed Player text is the name after a sort key of eight or thirteen characters
    // (backslash, five or ten digits, marker, blank), within 127.
    CheckingSink sink(size > 127 ? size : 127);
    Q3Display display = {ospChecked, sortColumn, -1, 0};
    int understood = Q3_parseReply(reply.bytes, sink, display);
    if (!understood) {
        FUZZ_CHECK(sink.acceptedCount == 0 && sink.rules.empty() && sink.players.empty());
        FUZZ_CHECK(display.sortColumn == sortColumn && display.ospServer == 0);
        return 0;
    }
    FUZZ_CHECK(sink.acceptedCount == 1);
    FUZZ_CHECK(display.sortColumn >= 0 && display.sortColumn <= 2);
    // Each rule is a field of the info string, each player row a line, plus at most
    // four group headers.
    FUZZ_CHECK(sink.rules.size() <= countByte(data, size, '\\') + 1);
    FUZZ_CHECK(sink.players.size() <= countByte(data, size, '\n') + 4);

    for (const auto& row : sink.players) {
        CheckingCanvas canvas(20, 36);
        Q3_walkPlayerCell(row[2].c_str(), 4, 20, 36, canvas);
        FUZZ_CHECK(canvas.characters <= row[2].size());
    }
    for (size_t column = 0; column < 3; column++) {
        sortColumnCopies(sink.players, column, 1, Q3_compareCells);
        sortColumnCopies(sink.players, column, -1, Q3_compareCells);
    }
    return 0;
}
