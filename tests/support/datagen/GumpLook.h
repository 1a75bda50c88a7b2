// The look of the gump art: each id is drawn as what it is in the windows (a panel of
// stone, wood, marble or parchment with a bevelled frame, a button raised, lit or pressed
// with its word or symbol, an arrow, a check box, a scroll bar's parts, a status bar, the
// pieces of a framed box cut from one whole frame, a picture), procedurally and in 5-5-5
// colours, never 0 where the art is not transparent. Every art's texture is seeded by its
// id, so no two arts share a patch of pixels and a picture of the screen tells them apart.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// The w x h picture of an id (row-major, 0 transparent).
std::vector<uint16_t> gumpLookPixels(int32_t id, int w, int h);

// The pieces of a framed box of nine arts (base + 0 .. base + 8: corners, edges, centre, in
// rows) at the sizes given, cut from one whole frame so that they join. `sizes` holds the
// nine widths and heights.
std::vector<uint16_t> ninePieceLookPixels(int32_t base, int piece, const int sizes[9][2]);

// A frame's ornament: a small clasp of dark metal with a rivet.
std::vector<uint16_t> ornamentLookPixels(int32_t id, int w, int h);

// A word in the art's 5 x 7 capitals (A-Z, '?', '-', '!', blank) at (x, y) in a w-wide
// picture, `scale` pixels a dot; letters it lacks are left blank.
void drawLookText(std::vector<uint16_t>& px, int w, int h, int x, int y, const std::string& text, uint16_t colour,
                  int scale = 1);
// The width of such a word.
int lookTextWidth(const std::string& text, int scale = 1);

} // namespace kvtest
