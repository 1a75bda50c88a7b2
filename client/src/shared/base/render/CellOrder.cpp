#include "render/CellOrder.h"

namespace CellOrder {
namespace {
int32_t g_cells[CAPACITY];
int32_t g_count = 0;

// Cells numbered along the diagonals: numbers rise with column + row and, within a
// diagonal, with the column.
int32_t diagonalNumber(int32_t c, int32_t r) {
    const int32_t d = c + r;
    if (d <= 63) return d * (d + 1) / 2 + c;
    return 4095 - diagonalNumber(63 - c, 63 - r);
}
} // namespace

void Build() {
    if (g_count) return;
    int32_t cellOfNumber[4096];
    for (int32_t r = 0; r < 64; ++r)
        for (int32_t c = 0; c < 64; ++c) cellOfNumber[diagonalNumber(c, r)] = r * 64 + c;
    int32_t n = 0;
    for (int32_t k = 0; k < 4096; ++k) {
        const int32_t cell = cellOfNumber[k];
        const int32_t c = cell & 63, r = cell >> 6;
        if (c - r >= -29 && c - r <= 29 && c + r >= 31 && c + r <= 97 && n < CAPACITY) g_cells[n++] = cell;
    }
    g_count = n;
}

int32_t Count() { return g_count; }
const int32_t* Cells() { return g_cells; }

} // namespace CellOrder
