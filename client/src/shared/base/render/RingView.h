// The circular back buffer seen through the view. View pixel (x, y) is stored at buffer
// index (y * width + x + start) modulo width * height, so a view rectangle may run over the
// buffer's end and continue at its start. The ring view cuts any view rectangle into the
// pieces that lie wholly on one side of that wrap point; each piece is an ordinary surface.
// Nothing else does the ring arithmetic.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"
#include "render/Surface.h"

struct RingView {
    uint16_t* bits = nullptr; // first pixel of the buffer (may be null: pieces are then only measured)
    int32_t width = 0;        // buffer width, which is also the pitch
    int32_t height = 0;
    int32_t start = 0;        // 0 <= start < width * height

    int64_t pixelCount() const { return int64_t(width) * height; }

    // The same buffer with the picture moved by (dx, dy): view pixel (x, y) of the result is
    // view pixel (x - dx, y - dy) of this one.
    RingView moved(int32_t dx, int32_t dy) const {
        RingView r = *this;
        const int64_t total = pixelCount();
        if (total <= 0) return r;
        int64_t s = (int64_t(start) - (int64_t(dy) * width + dx)) % total;
        if (s < 0) s += total;
        r.start = int32_t(s);
        return r;
    }

    // Calls fn(piece) for the at most four non-empty pieces of `rect` (clipped to the view's
    // width x height) on either side of the wrap, in this order: the whole rectangle when it
    // does not cross; else, with the wrap at view pixel (wx, wy), the rows before it and the
    // rows from it when wx lies outside the columns, or the four pieces around (wx, wy):
    // before it left and right, then after it right and left.
    template <class Fn>
    void splitAtWrap(const ScreenRect& rect, Fn&& fn) const {
        ScreenRect r{rect.left > 0 ? rect.left : 0, rect.top > 0 ? rect.top : 0,
                     rect.right < width ? rect.right : width, rect.bottom < height ? rect.bottom : height};
        if (r.empty()) return;
        const int64_t W = width;
        const int64_t P = pixelCount() - start; // view index of the first pixel after the wrap
        const int64_t a = int64_t(r.top) * W + r.left;
        const int64_t b = int64_t(r.bottom - 1) * W + r.right - 1;
        if (a >= P || b < P) {
            fn(r);
            return;
        }
        const int32_t wx = int32_t(P % W), wy = int32_t(P / W);
        auto emit = [&](const ScreenRect& piece) {
            if (!piece.empty()) fn(piece);
        };
        if (wx <= r.left) {
            emit({r.left, r.top, r.right, wy});
            emit({r.left, wy, r.right, r.bottom});
        } else if (wx >= r.right) {
            emit({r.left, r.top, r.right, wy + 1});
            emit({r.left, wy + 1, r.right, r.bottom});
        } else {
            emit({r.left, r.top, wx, wy + 1});
            emit({wx, r.top, r.right, wy});
            emit({wx, wy, r.right, r.bottom});
            emit({r.left, wy + 1, wx, r.bottom});
        }
    }

    // The pixels of a piece that does not cross the wrap, as a surface clipped to all of it:
    // its pixel (0, 0) is view pixel (piece.left, piece.top).
    Surface pieceSurface(const ScreenRect& piece) const {
        const int64_t first = int64_t(piece.top) * width + piece.left;
        int64_t index = first + start;
        if (index >= pixelCount()) index -= pixelCount();
        return WholeSurface(bits + index, width, piece.right - piece.left, piece.bottom - piece.top);
    }

    // Calls fn(pixels, viewIndex, count) for the whole picture in view order as runs of
    // consecutive buffer pixels: view pixels viewIndex .. viewIndex + count - 1 (counted row
    // by row, `width` to a row) are pixels[0 .. count - 1]. At most two runs: from the start
    // offset to the buffer's end, then from the buffer's beginning. Nothing without a buffer.
    template <class Fn>
    void forEachRun(Fn&& fn) const {
        const int64_t total = pixelCount();
        if (!bits || total <= 0) return;
        fn(static_cast<const uint16_t*>(bits + start), int32_t(0), int32_t(total - start));
        if (start != 0) fn(static_cast<const uint16_t*>(bits), int32_t(total - start), start);
    }

    // Calls fn(surface, x, y) for each piece of `rect` (as splitAtWrap cuts it) with the
    // piece's pixels as a plain surface whose pixel (0, 0) is view pixel (x, y). Nothing is
    // called without a buffer.
    template <class Fn>
    void forEachPiece(const ScreenRect& rect, Fn&& fn) const {
        if (!bits) return;
        splitAtWrap(rect, [&](const ScreenRect& piece) { fn(pieceSurface(piece), piece.left, piece.top); });
    }
};
