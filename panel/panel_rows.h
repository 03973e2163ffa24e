// The rows of a reply as plain data: what the panel's two lists show. A reply's parser
// adds rows here; the panel window puts the rows it has not shown yet into its list. Pure
// code: no Windows headers.
#ifndef FRAGSCOPE_PANEL_ROWS_H
#define FRAGSCOPE_PANEL_ROWS_H

#include <stddef.h>

// A list takes at most LIST_MAX_ROWS rows, more than any one reply carries, so a server
// that keeps answering cannot grow it without bound; rows beyond are dropped.
enum { LIST_MAX_ROWS = 512, ROW_MAX_CELLS = 3 };

struct PanelRows {
    char** rows;   // one block per row (see panel_rows.cpp)
    int count;     // rows taken
    int capacity;  // rows the array has room for
    int shown;     // rows the panel's list has been given, from the first on
};

// Copies the cells (cellCount of them, at most ROW_MAX_CELLS; a null cell is empty) into
// a new last row. Answers 1, or 0 when the rows are full or memory ran out: the row is
// dropped.
int addPanelRow(PanelRows* rows, const char* const* cells, int cellCount);

// The text of a row's cell, or "" for a row or cell that does not exist.
const char* panelRowCell(const PanelRows* rows, int row, int cell);

// Frees every row: no rows, none shown.
void clearPanelRows(PanelRows* rows);

#endif
