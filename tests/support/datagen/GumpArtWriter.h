// Gump art for tests and the demo: gumpidx.mul/gumpart.mul. A gump-art record is an array
// of 32-bit little-endian words: one word a row holding the offset (in words from the
// record's start) of the row's first run, then the runs of each row, a run being colour
// (low 16 bits, 5-5-5, 0 transparent) and length in pixels (high 16 bits). The index
// record's extra word holds width << 16 | height.
//
// Readable art: every id is drawn as what it is (GumpLook.h: panels, buttons, arrows,
// check boxes, bars, framed boxes), with a grain of its own, so that a picture of drawn
// gumps tells which art went where. The same pixels are available as a reference image for
// per-pixel comparisons.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/datagen/MulWriter.h"
#include "support/datagen/RenderData.h"

namespace kvtest {

// One run of a gump-art row.
struct GumpRun {
    uint16_t color = 0;
    uint16_t length = 0;
};

// The record of a w x h image (row-major 5-5-5 pixels, 0 transparent), each row coded as
// runs of equal colour.
Bytes makeGumpArt(int w, int h, const std::vector<uint16_t>& pixels);
// A record of hand-made rows (for malformed records): the row table holds `offsets` when
// given (one word a row, taken as they are), else the true offsets of the rows.
Bytes makeGumpArtFromRuns(const std::vector<std::vector<GumpRun>>& rows, const std::vector<uint32_t>& offsets = {});
// The index record's extra word for an art of that size.
int32_t gumpArtExtra(int w, int h);

// A colour of an id's own (never 0, never the cursor marker 992): what makePlain fills with.
uint16_t gumpIdColor(int32_t id);
// The readable picture of an id: w x h pixels, row-major, never 0 but in the hole: with
// `hole` the middle third of each axis is transparent (0).
std::vector<uint16_t> readableGumpPixels(int32_t id, int w, int h, bool hole = false);

// Sizes of the pieces of a nine-piece family: corners corner x corner, the top and bottom
// edges edge x corner, the left and right edges corner x edge, the centre edge x edge. A
// `band` above 0 is the height of the top and bottom rows in place of the corner's (a frame
// with a title strip and a button row).
struct NinePieceSize {
    int corner = 16;
    int edge = 32;
    int band = 0;
};

class GumpArtWriter {
public:
    // Gump ids run to 65535; tests that need fewer records pass a smaller count.
    explicit GumpArtWriter(int32_t recordCount = 0x10000) : m_mul(recordCount) {}

    // An art of these pixels (w x h, row-major).
    void add(int32_t id, int w, int h, const std::vector<uint16_t>& pixels);
    // The readable art of the id (see readableGumpPixels).
    void addReadable(int32_t id, int w, int h, bool hole = false);
    // A nine-piece family: pieces base to base + 8 (corners, edges, centre) cut from one
    // framed box, and with `ornaments` the pairs base + 11 to base + 18 (12 x 8 on the top
    // and bottom edges, 8 x 12 on the left and right).
    void addNinePiece(int32_t base, NinePieceSize size = {}, bool ornaments = false);
    // The nine pieces at sizes of their own (width, height each, in rows).
    void addNinePieceOfSizes(int32_t base, const int sizes[9][2]);
    // A three-piece bar: readable caps base and base + 2 (cap x height) and middle base + 1.
    void addThreePieceBar(int32_t base, int cap, int middle, int height);
    // A record as given, with its extra word (for records that do not match their size).
    void addRecord(int32_t id, const Bytes& record, int32_t extra);
    // An index record of raw values (offset past the data file's end, negative length).
    void setRaw(int32_t id, int32_t offset, int32_t length, int32_t extra);
    // Every art added so far becomes plain: its id's colour wherever it was not transparent,
    // at its size. For the fuzz targets, whose windows' arts are the same for every input:
    // a plain row is one run and costs little to draw. Call it before any setRaw.
    void makePlain();

    // The size recorded for an id by add/addReadable (0 x 0 when none).
    void sizeOf(int32_t id, int* w, int* h) const;
    // The pixels given for an id by add/addReadable (empty when none).
    const std::vector<uint16_t>& pixelsOf(int32_t id) const;

    const MulWriter& files() const { return m_mul; }
    // gumpidx.mul and gumpart.mul into `folder` (ending in '/').
    bool write(const std::string& folder) const;

private:
    struct Art {
        int w = 0, h = 0;
        std::vector<uint16_t> pixels;
    };
    MulWriter m_mul;
    std::map<int32_t, Art> m_arts;
};

// Malformed gump-art records, one fault each, added at ids first, first + 1, ...; the
// list says which id has which fault. A reader must survive every one without reading
// outside the record.
struct BadGumpRecord {
    int32_t id;
    const char* fault;
};
std::vector<BadGumpRecord> addBadGumpRecords(GumpArtWriter& writer, int32_t first);

// The arts of the controls, every face readable and distinct: scroll arrows 250-253
// (16 x 16), thumb 254 (16 x 10), track bottom 255, middle 256, top 257 (16 x 8, 16 x 12,
// 16 x 8), box buttons 1150-1155 (40 x 20), check boxes 2151-2154 (20 x 20), list markers
// 2360-2362 (12 x 12), sort buttons 2363-2371 (100 x 20), drop-down arrows 2437 and 5009
// (8 x 8), field arts 2443-2444 (160 x 24), 2445 (120 x 24) and 2446 (140 x 24: the two of a
// macro editor row fit its 270 pixels), the box background 2600-2608 (corners and
// edges 20 and 40 wide, the top and bottom rows 36 high: the messenger windows' title and
// buttons sit in them; ornaments) and the field background 3000-3018 (corners 4, edges 8, ornaments).
void addControlArts(GumpArtWriter& writer);

// The arts of the pop-up lists and edit lists: the list frame 2485 (top 100 x 10, middle
// pieces 2486-2488 of 80 wide and 6, 5 and 7 high, bottom 2489 100 x 8), a frame 2490 whose
// middle pieces are missing (bottom 2494), the highlight masks 5109/5110 (6 x 14), the
// arrows 2435/2436 (10 x 8) and 2438 (8 x 8), the 8-bit edit list's background 2425 with its
// lines 2426 (170 x 130) and the step art 5031 (16 x 16), and the UTF-16 edit list's
// background 2431 with its lines 2430 (170 x 100).
void addListArts(GumpArtWriter& writer);

// The arts of the amount window (2140, slider 2117/2118 8 x 14, OK 2141/2142, 2076), the
// fighting-style window (2110 290 x 220, minimised 2131, toggles 2111-2116, buttons
// 2119-2130), the target bar (frame 4200 40 x 8, fill 4201 40 x 6) and the eight pointer
// arrows 4500-4507, each of a size of its own (16 + 2i x 24 - 2i).
void addWindowArts(GumpArtWriter& writer);
// The chat windows' arts: the minimised pictures 2642 and 2643 (48 x 36, the middle
// transparent), the frame strips 2700 (32 x 4) and 2701 (4 x 32), the grip 2703 (8 x 8),
// close 2708/2709 and minimise 2710/2711 (14 x 16) and OK 2714/2715 (28 x 16); the arrows,
// thumb and track 250-256 come with addControlArts.
void addChatArts(GumpArtWriter& writer);
// The messenger windows' arts besides the frame 2600-2608 of addControlArts: the chat arts
// (grip, close, minimise, 2700), the list frame 3500-3508 (corners 16, edges 32),
// the mailbag pictures 4000 and 4001 (40 x 30 with a hole), the action buttons 4002-4031
// (30 x 16) and the check box 210 (on) / 211 (off), 14 x 14.
void addMessengerArts(GumpArtWriter& writer);
// Only the mailbag pictures 4000, 4001 and the action buttons 4002-4031.
void addMailbagArts(GumpArtWriter& writer);
// The tooltip box's nine pieces 3000-3008 at the sizes the box insists on: corners 4 x 4,
// top and bottom 245 x 4, sides 4 x 244, middle 240 x 240.
void addToolTipArts(GumpArtWriter& writer);
// The paperdoll's pieces beside its background: the profile scroll 2002 (20 x 30), the
// faces of its column of buttons 2006-2029 and 2031-2033 (20 x 20) and the party manifest
// 2030 (100 x 30).
void addPaperdollButtonArts(GumpArtWriter& writer);
// The player's windows' own arts, shared by the tests and the demo, each large enough for
// the controls it holds: the paperdoll's backgrounds 2000 (the player's) and 2001 (another
// mobile's), 262 x 324, which hold the column of buttons at x 185-205, the minimise
// rectangle (223, 258)-(245, 280) and the title at y 264, with its button arts; the status
// bar's full form 2050 (276 x 140, the minimise rectangle (240, 112)-(263, 136) inside), the
// small forms 2051 and 2055 (the player's, 160 x 60) and 2052 (another mobile's, 160 x 50),
// and the bars 40, 41, 2053, 2054, 2056 and 2057 (109 x 11, at x 34 below y 49 or 57); the
// container windows 9, 60-66, 2330 and 2350 each large enough for its item area, the
// backpack's minimised form 80 (60 x 40), the blinking light 69/70 and the trade box's 2331.
void addPlayerWindowFrameArts(GumpArtWriter& writer);

// The options window's arts, every one readable: the side pieces 202 and 203 (40 x 480,
// 45 x 480, so the window is 640 wide and its right-hand tabs stand clear of the scroll
// bar, over the frame's edge as the left-hand ones do), choice markers 208/209 (16 x 16),
// check box 210/211 (16 x 16), the swatch 212 (20 x 20, its middle transparent for the
// colour), the slider track 213-215 (10, 20, 10 x 12) and knob 216 (8 x 12), the tabs
// 217-237 (47 x 60, the top-left 6 x 6 corner transparent), the command buttons 238-249
// (60 x 22), the scroll bar 250-257 (as addControlArts), check boxes 2151-2154, the lists'
// arts 2430-2436 and 2485, the fields 2440-2446 (120 x 24), the page buttons 2450-2471
// (40 x 20) and 2472-2474 (30 x 20, clear of the label beside it), the frame 2600-2608 and
// the window arts 5000 and 5001.
void addOptionsArts(GumpArtWriter& writer);

// The demo install folder's gump art: the nine-piece families and single arts that the
// windows use, all readable.
bool writeGumpDemoFiles(const std::string& folder);
// The same arts into a writer.
void addDemoGumpArts(GumpArtWriter& writer);
// The demo's arts, made once (for finding them in pictures of the running client).
const GumpArtWriter& demoGumpArts();

} // namespace kvtest
