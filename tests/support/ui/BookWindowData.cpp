/*
 * Puts pictures of fixed ids and sizes into a writer that the caller owns. Each window family has
 * its own function, so a test can take just the art it needs, and addBookWindowArts runs the four
 * gump functions in turn. The signatures fit the two callbacks of the ControlData constructor: the
 * gump functions as its extra, addMenuItems as its items.
 */
#include "support/ui/BookWindowData.h"

#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/WorldArt.h"

#include <vector>

namespace kvtest {

void addBookArts(GumpArtWriter& w) {
    w.addReadable(510, BW::BOOK_W, BW::BOOK_H);
    w.addReadable(511, 40, 30);
    w.addReadable(512, 40, 30);
}

void addSpellbookArts(GumpArtWriter& w) {
    w.addReadable(2220, BW::SPELLBOOK_W, BW::SPELLBOOK_H);
    w.addReadable(2234, 40, 40);
    for (int32_t id : {2235, 2236}) w.addReadable(id, 20, 20);
    for (int32_t id = 2225; id <= 2232; ++id) w.addReadable(id, 20, 12);
    for (int32_t id = 2221; id <= 2224; ++id) w.addReadable(id, 8, 8);
    for (int32_t id = 2240; id <= 2303; ++id) w.addReadable(id, 30, 30);
    w.addReadable(2101, 20, 4);
}

void addBoardArts(GumpArtWriter& w) {
    w.addReadable(2170, 400, 350);
    for (int32_t id : {5411, 5401}) w.addReadable(id, 16, 16);
    for (int32_t id : {55, 56, 2084, 2085}) w.addReadable(id, 12, 12);
    w.addReadable(2088, 14, 20);
    for (int32_t id : {2080, 2081, 2082}) w.addReadable(id, 270, 60);
    w.addReadable(2179, 80, 20);
    w.addReadable(2091, 200, 4);
    w.addReadable(2101, 20, 4);
    w.addReadable(2094, 20, 20);
    for (int32_t id : {2180, 2181, 2182}) w.addReadable(id, 50, 20);
}

void addMenuArts(GumpArtWriter& w) {
    w.addReadable(2320, 300, 130);
    w.addNinePiece(5100, {16, 32});
    for (int32_t id : {5002, 5003}) w.addReadable(id, 15, 15);
    for (int32_t id : {5200, 5201, 5042, 5043}) w.addReadable(id, 60, 24);
    w.addReadable(1140, 320, 230);
    for (int32_t id : {1141, 1142, 1143}) w.addReadable(id, 200, 20);
    for (int32_t id = 1144; id <= 1149; ++id) w.addReadable(id, 60, 20);
    w.addReadable(2600, 200, 100);
}

// Id 2101 comes in twice on this path, from the spellbook and from the board arts. Both give it 20
// by 4, so the order of the calls makes no difference to its size; change the size in both places
// or not at all.
void addBookWindowArts(GumpArtWriter& w) {
    addBookArts(w);
    addSpellbookArts(w);
    addBoardArts(w);
    addMenuArts(w);
}

void addMenuItems(ArtFilesWriter& art) {
    const struct {
        uint16_t graphic;
        int w, h;
        uint16_t colour;
    } items[] = {{BW::AXE, 30, 40, 0x1234}, {BW::BOW, 20, 44, 0x4210}, {BW::CAP, 50, 20, 0x03E0},
                 {BW::NAIL, 8, 30, 0x7C00}, {BW::PIN, 9, 30, 0x001F}};
    // Each picture is one flat colour, w * h pixels of it: the AXE is 30 * 40 = 1200 pixels of
    // 0x1234. The five colours differ, so a drawn pixel tells which item it came from.
    for (const auto& i : items)
        art.addItem(i.graphic, makeArtImage(i.w, i.h, std::vector<uint16_t>(size_t(i.w * i.h), i.colour)));
}

} // namespace kvtest
