/*
 * Keeps an 80 by 25 text screen in memory, two bytes a cell, and moves a cursor through it as
 * characters arrive. Cells, cursor and overflow mode are shared by all callers without a lock.
 * putchar wraps or scrolls before it returns, so the cursor rests on a valid cell between calls.
 */
#include "core/MonochromeMonitor.h"
#include "core/KVReport.h"

#include <cstring>

namespace MonochromeMonitor {
namespace {
constexpr int kWidth = 80, kHeight = 25;
uint8_t g_cells[kWidth * kHeight * 2];
int g_col = 0, g_row = 0;
bool g_initialised = false;
bool g_scroll = false;
} // namespace

void clear() {
    if (g_initialised) return;
    for (int i = 0; i < kWidth * kHeight; ++i) putchar(' ');
    g_col = 0;
    g_row = 0;
    g_initialised = true;
}

void setMode(int mode) {
    if (mode == 1) g_scroll = false;
    else if (mode == 2) g_scroll = true;
}

void putchar(char c) {
    if (c == '\n') {
        g_col = 0;
        ++g_row;
    } else {
        // Row 1, column 2 gives (80 + 2) * 2 = 164, the character byte; the byte behind it is set
        // to 7.
        int offset = (g_row * kWidth + g_col) * 2;
        if (offset >= kWidth * kHeight * 2) {
            KVReport::error("MonochromeMonitor::putchar: offset >= SCREEN_WIDTH * SCREEN_HEIGHT * 2\n");
            g_col = 0;
            g_row = 0;
            offset = 0;
        }
        g_cells[offset] = static_cast<uint8_t>(c);
        g_cells[offset + 1] = 7;
        if (++g_col == kWidth) {
            g_col = 0;
            ++g_row;
        }
    }
    if (g_row >= kHeight) {
        if (g_scroll) {
            // Source and destination overlap, hence memmove; the last row is then filled with
            // zeros, not blanks.
            std::memmove(g_cells, g_cells + kWidth * 2, (kHeight - 1) * kWidth * 2);
            std::memset(g_cells + (kHeight - 1) * kWidth * 2, 0, kWidth * 2);
            g_row = kHeight - 1;
        } else {
            g_row = 0;
        }
        g_col = 0;
    }
}

const uint8_t* buffer() { return g_cells; }
int cursorColumn() { return g_col; }
int cursorRow() { return g_row; }
} // namespace MonochromeMonitor
