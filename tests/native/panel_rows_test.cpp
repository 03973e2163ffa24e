/*
 * Checks the panel's row store. addPanelRow copies up to ROW_MAX_CELLS cells into a new row and
 * answers 1, or 0 for a row with more cells or once the store holds LIST_MAX_ROWS rows.
 * panelRowCell reads any cell back and answers an empty text for a cell outside the rows.
 * clearPanelRows drops every row, resets count and shown, and may be called again. Each test
 * starts from a zeroed PanelRows and ends with a clear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_rows.h"

namespace {

typedef std::vector<std::string> Row;

// Every cell of every row, read back through panelRowCell up to ROW_MAX_CELLS.
std::vector<Row> readAll(const PanelRows& rows) {
    // Cells past those a row was given read as empty, so each row read back has ROW_MAX_CELLS
    // entries.
    std::vector<Row> all;
    for (int r = 0; r < rows.count; r++) {
        Row row;
        for (int c = 0; c < ROW_MAX_CELLS; c++) row.push_back(panelRowCell(&rows, r, c));
        all.push_back(row);
    }
    return all;
}

struct RowCase {
    const char* name;
    std::vector<const char*> cells;  // as the parser hands them, a null cell included
    int taken;                       // what addPanelRow answers
    Row readBack;                    // all ROW_MAX_CELLS cells as read afterwards
};

// A null cell and a missing cell both read back as empty. A rejected row leaves count at zero, so
// readAll answers no rows, which is why that case's readBack is empty.
const RowCase ROW_CASES[] = {
    {"a rule", {"sv_hostname", "Arena"}, 1, {"sv_hostname", "Arena", ""}},
    {"a player", {"12", "40", "^1Bob"}, 1, {"12", "40", "^1Bob"}},
    {"an empty cell before a full one", {"", "", "Anna"}, 1, {"", "", "Anna"}},
    {"a null cell reads as empty", {"0", nullptr, "x"}, 1, {"0", "", "x"}},
    {"one cell", {"only"}, 1, {"only", "", ""}},
    {"no cell", {}, 1, {"", "", ""}},
    {"more cells than a row holds", {"a", "b", "c", "d"}, 0, {}},
};

TEST(PanelRows, EachRowKeepsItsCellsAsGiven) {
    for (const RowCase& test : ROW_CASES) {
        SCOPED_TRACE(test.name);
        // Zeroed, so count and shown start at 0 and rows at null, as a clear leaves them.
        PanelRows rows = {};
        // For the case with no cells, data() of the empty vector may be null, with a count of 0.
        EXPECT_EQ(test.taken, addPanelRow(&rows, test.cells.data(), (int)test.cells.size()));
        std::vector<Row> expected;
        if (test.taken) expected.push_back(test.readBack);
        EXPECT_EQ(expected, readAll(rows));
        clearPanelRows(&rows);
    }
}

TEST(PanelRows, CellsAreCopiesNotThePartsOfTheReply) {
    PanelRows rows = {};
    char name[] = "Gordon";
    const char* cells[] = {"1", "2", name};
    ASSERT_EQ(1, addPanelRow(&rows, cells, 3));
    name[0] = 'X';  // the reply buffer is freed once the datagram is handled
    EXPECT_STREQ("Gordon", panelRowCell(&rows, 0, 2));
    clearPanelRows(&rows);
}

TEST(PanelRows, RowsStopAtTheListsBoundAndKeepTheirOrder) {
    PanelRows rows = {};
    int taken = 0;
    // Offers 40 rows past the bound. Each name string lives only for its own iteration, so the
    // store must keep copies.
    for (int i = 0; i < LIST_MAX_ROWS + 40; i++) {
        std::string name = "p" + std::to_string(i);
        const char* cells[] = {name.c_str(), "0"};
        taken += addPanelRow(&rows, cells, 2);
    }
    EXPECT_EQ(LIST_MAX_ROWS, taken) << "a server that keeps answering cannot grow the rows without bound";
    ASSERT_EQ(LIST_MAX_ROWS, rows.count);
    EXPECT_STREQ("p0", panelRowCell(&rows, 0, 0));
    // p511 is the last row kept, so LIST_MAX_ROWS is 512 here, and later rows are dropped rather
    // than taking the place of earlier ones.
    EXPECT_STREQ("p511", panelRowCell(&rows, LIST_MAX_ROWS - 1, 0));
    clearPanelRows(&rows);
}

TEST(PanelRows, OutsideTheRowsEveryCellIsEmpty) {
    PanelRows rows = {};
    const char* cells[] = {"a", "b"};
    addPanelRow(&rows, cells, 2);
    // A negative row or cell, the row just past count, the cell at ROW_MAX_CELLS and a far row all
    // read as empty.
    const int outside[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, ROW_MAX_CELLS}, {1000000, 1}};
    for (const auto& at : outside) EXPECT_STREQ("", panelRowCell(&rows, at[0], at[1])) << at[0] << "," << at[1];
    clearPanelRows(&rows);
    EXPECT_STREQ("", panelRowCell(&rows, 0, 0)) << "no row after a clear";
}

TEST(PanelRows, ClearingForgetsRowsAndWhatWasShownAndTheRowsComeAgain) {
    PanelRows rows = {};
    const char* cells[] = {"a", "b"};
    for (int i = 0; i < 20; i++) addPanelRow(&rows, cells, 2);
    // shown is set by hand to check that a clear resets it as well.
    rows.shown = 20;
    clearPanelRows(&rows);
    EXPECT_EQ(0, rows.count);
    EXPECT_EQ(0, rows.shown);
    EXPECT_EQ(nullptr, rows.rows);
    clearPanelRows(&rows);  // twice is harmless
    EXPECT_EQ(1, addPanelRow(&rows, cells, 2));
    EXPECT_STREQ("b", panelRowCell(&rows, 0, 1));
    clearPanelRows(&rows);
}

}  // namespace
