/*
 * Keeps each row as one heap block in a pointer array that grows up to LIST_MAX_ROWS. addPanelRow
 * measures the cells, then copies them into a block. panelRowCell walks a block's terminated cells
 * to the one asked for. clearPanelRows frees everything.
 */
#include "panel/panel_rows.h"

#include <stdlib.h>
#include <string.h>

// Doubles from 16 (16, 32, … 512), so the cap is met exactly. When realloc fails, the old array
// and its rows stay as they were.
static int makeRoom(PanelRows* rows) {
    if (rows->count < rows->capacity) return 1;
    int capacity = rows->capacity == 0 ? 16 : rows->capacity * 2;
    if (capacity > LIST_MAX_ROWS) capacity = LIST_MAX_ROWS;
    char** grown = (char**)realloc(rows->rows, (size_t)capacity * sizeof(char*));
    if (grown == NULL) return 0;
    rows->rows = grown;
    rows->capacity = capacity;
    return 1;
}

// Each row is one block: its number of cells in the first byte, then the cells, each
// terminated.
int addPanelRow(PanelRows* rows, const char* const* cells, int cellCount) {
    // The row-count test comes first because once at the cap, makeRoom cannot grow any further.
    if (cellCount < 0 || cellCount > ROW_MAX_CELLS || rows->count >= LIST_MAX_ROWS || !makeRoom(rows)) return 0;
    size_t lengths[ROW_MAX_CELLS];
    size_t total = 0;
    for (int i = 0; i < cellCount; i++) {
        lengths[i] = cells[i] != NULL ? strlen(cells[i]) : 0;
        total += lengths[i] + 1;
    }
    // The first byte holds the number of cells.
    char* row = (char*)malloc(1 + total);
    if (row == NULL) return 0;
    row[0] = (char)cellCount;
    char* end = row + 1;
    for (int i = 0; i < cellCount; i++) {
        if (lengths[i] != 0) memcpy(end, cells[i], lengths[i]);
        end += lengths[i];
        *end++ = '\0';
    }
    rows->rows[rows->count++] = row;
    return 1;
}

const char* panelRowCell(const PanelRows* rows, int row, int cell) {
    if (row < 0 || row >= rows->count || cell < 0 || cell >= ROW_MAX_CELLS) return "";
    const char* text = rows->rows[row];
    // A cell beyond the row's own count answers "", like a missing row.
    if (cell >= (int)text[0]) return "";
    text++;
    for (int i = 0; i < cell; i++) text += strlen(text) + 1;
    return text;
}

void clearPanelRows(PanelRows* rows) {
    for (int i = 0; i < rows->count; i++) free(rows->rows[i]);
    free(rows->rows);
    // Zeroing also resets shown, so the list starts again from the first row.
    memset(rows, 0, sizeof *rows);
}
