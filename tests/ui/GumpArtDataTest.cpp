// The synthetic gump-art and cursor-art files hold what their writers promise: records
// that decode, by the file format alone, to the pictures the tests compare against.
#include "core/ByteReader.h"
#include "render/SkipDrawHandler.h"
#include "support/TempDir.h"
#include "support/datagen/CursorArt.h"
#include "support/datagen/GumpArtWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

uint32_t le32(const std::string& b, size_t at) { return bytes::get32le(reinterpret_cast<const uint8_t*>(b.data()) + at); }

// Reads record `id` of gumpidx.mul/gumpart.mul and expands it to pixels.
bool decodeGumpArt(const kvtest::TempDir& dir, int32_t id, int* w, int* h, std::vector<uint16_t>* px) {
    const std::string idx = dir.read("gumpidx.mul"), dat = dir.read("gumpart.mul");
    if (idx.size() < size_t(id) * 12 + 12) return false;
    const uint32_t offset = le32(idx, size_t(id) * 12), length = le32(idx, size_t(id) * 12 + 4);
    const uint32_t extra = le32(idx, size_t(id) * 12 + 8);
    if (offset == 0xffffffffu || size_t(offset) + length > dat.size()) return false;
    const std::string rec = dat.substr(offset, length);
    *w = int(extra >> 16);
    *h = int(extra & 0xffff);
    px->assign(size_t(*w) * size_t(*h), 0xdead);
    for (int y = 0; y < *h; ++y) {
        size_t word = le32(rec, size_t(y) * 4);
        for (int x = 0; x < *w; ++word) {
            const uint32_t run = le32(rec, word * 4);
            const int n = int(run >> 16);
            if (n <= 0 || x + n > *w) return false;
            for (int i = 0; i < n; ++i) (*px)[size_t(y) * size_t(*w) + size_t(x + i)] = uint16_t(run);
            x += n;
        }
    }
    return true;
}

TEST(GumpArtData, RecordsDecodeToTheirPictures) {
    kvtest::GumpArtWriter gumps(6000);
    gumps.addReadable(1234, 40, 20);
    gumps.addReadable(2000, 30, 30, true);
    gumps.addNinePiece(2600, {10, 24}, true);
    gumps.add(50, 3, 1, {0, 7, 0});
    kvtest::TempDir dir;
    ASSERT_TRUE(gumps.write(dir.path()));

    struct Case {
        int32_t id;
        int w, h;
    } cases[] = {{1234, 40, 20}, {2000, 30, 30}, {50, 3, 1}, {2600, 10, 10}, {2601, 24, 10},
                 {2603, 10, 24}, {2604, 24, 24}, {2608, 10, 10}, {2611, 12, 8}, {2613, 8, 12}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        std::vector<uint16_t> px;
        ASSERT_TRUE(decodeGumpArt(dir, c.id, &w, &h, &px)) << c.id;
        EXPECT_EQ(w, c.w) << c.id;
        EXPECT_EQ(h, c.h) << c.id;
        EXPECT_EQ(px, gumps.pixelsOf(c.id)) << c.id;
    }
    // Pieces 2609 and 2610 are not part of a family.
    int w = 0, h = 0;
    std::vector<uint16_t> px;
    EXPECT_FALSE(decodeGumpArt(dir, 2609, &w, &h, &px));

    // A picture is opaque but in the hole of a colour-keyed one; two arts of one look (a
    // button's faces, the tiles of a frame's centre) differ in most pixels, so a picture
    // of the screen tells them apart.
    const std::vector<uint16_t>& a = gumps.pixelsOf(1234);
    EXPECT_EQ(std::count(a.begin(), a.end(), uint16_t(0)), 0);
    const std::vector<uint16_t>& holed = gumps.pixelsOf(2000);
    EXPECT_EQ(holed[size_t(15 * 30 + 15)], 0);
    EXPECT_NE(holed[size_t(5 * 30 + 25)], 0);
    for (auto [one, other] : {std::pair{2006, 2007}, std::pair{5516, 5517}, std::pair{2604, 3004}}) {
        const std::vector<uint16_t> p = kvtest::readableGumpPixels(one, 24, 24), q = kvtest::readableGumpPixels(other, 24, 24);
        int same = 0;
        for (size_t i = 0; i < p.size(); ++i) same += p[i] == q[i];
        EXPECT_LT(same, int(p.size()) / 2) << one << " " << other;
    }
}

TEST(GumpArtData, CursorArtsCarryTheirHotSpotMarkers) {
    for (int32_t art = kvtest::CURSOR_FIRST_ART; art <= kvtest::CURSOR_LAST_ART; ++art) {
        const kvtest::CursorArt c = kvtest::cursorArt(art);
        const kvtest::Bytes rec = kvtest::cursorArtRecord(art);
        const ArtImage image{rec.data(), rec.size()};
        ASSERT_EQ(image.width(), c.w) << art;
        ASSERT_EQ(image.height(), c.h) << art;
        EXPECT_EQ(c.w % 2, 0) << art;
        int markers = 0, picture = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint16_t p = GetArtPixel(image, x, y);
                ASSERT_EQ(p, c.pixels[size_t(y * c.w + x)]) << art << " " << x << "," << y;
                if (p == kvtest::CURSOR_MARKER) ++markers;
                else if (p != 0) ++picture;
                const bool inPicture = x >= 1 && x <= c.w - 2 && y >= 1;
                if (!inPicture && p != 0) {
                    EXPECT_EQ(p, kvtest::CURSOR_MARKER) << art << " " << x << "," << y;
                }
            }
        EXPECT_EQ(markers, 2) << art;
        EXPECT_GT(picture, 20) << art;
        EXPECT_EQ(GetArtPixel(image, c.hotX, 0), kvtest::CURSOR_MARKER) << art;
        EXPECT_EQ(GetArtPixel(image, 0, c.hotY), kvtest::CURSOR_MARKER) << art;
    }
    // Arrows point their way: direction 0 (up) has its tip at the top, 2 (right) at the right.
    const kvtest::CursorArt up = kvtest::cursorArt(24659), right = kvtest::cursorArt(24661);
    EXPECT_LT(up.hotY, 6);
    EXPECT_EQ(up.hotX, up.w / 2);
    EXPECT_GT(right.hotX, right.w - 6);
    EXPECT_EQ(right.hotY, right.h / 2);
    // The default pointer's tip is its top-left corner; its second art is the larger.
    EXPECT_EQ(kvtest::cursorArt(24668).hotX, 1);
    EXPECT_GT(kvtest::cursorArt(24669).w, kvtest::cursorArt(24668).w);
    EXPECT_TRUE(kvtest::cursorArt(24658).pixels.empty());
}

} // namespace
