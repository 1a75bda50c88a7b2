#include "world/SeatedMobiles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/hue.h"
#include "world/CDHDCache.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MobileDraw.h"
#include "world/TileData.h"

using AnimFrames::Frame;
using namespace MobileDraw;

namespace Seats {

namespace {

constexpr SeatRow kSeats[] = {
    {2862, 4, 6, 6, 0},    {2863, 2, 6, 6, 0},    {2894, 2, 0, 0, 0},    {2895, 4, 0, 0, 0},
    {2898, 2, 0, 0, 0},    {2899, 4, 0, 0, 0},    {2902, 2, 4, 4, 0},    {2903, 4, 4, 4, 0},
    {2906, 2, 8, 8, 0},    {2907, 4, 8, 8, 0},    {4632, 4, 4, 4, 0},    {4633, 2, 4, 4, 0},
    {2896, 1, 0, 0, 1},    {2897, 8, 0, 0, 1},    {2900, 1, 0, 0, 1},    {2901, 8, 0, 0, 1},
    {2904, 8, 0, 8, 1},    {2905, 1, 0, 8, 1},    {2908, 1, 0, 8, 1},    {2909, 8, 0, 8, 1},
    {4634, 1, 0, 8, 3},    {4635, 8, 0, 8, 3},    {2866, 4, 0, 0, 0},    {2867, 2, 0, 0, 0},
    {5415, 2, 0, 0, 0},    {1113, 5, 2, 2, 0},    {1114, 10, 2, 2, 0},   {1115, 5, 2, 2, 0},
    {1116, 10, 2, 2, 0},   {2860, 10, 2, 2, 0},   {2861, 5, 2, 2, 0},    {15871, 5, 2, 2, 0},
    {15872, 10, 2, 2, 0},  {2911, 10, 3, 14, 0},  {2912, 10, 3, 14, 0},  {2913, 10, 3, 14, 0},
    {2914, 10, 3, 10, 0},  {2915, 10, 3, 10, 0},  {2916, 10, 3, 10, 0},  {2917, 5, 3, 10, 0},
    {2918, 5, 3, 10, 0},   {2919, 5, 3, 10, 0},   {2920, 5, 3, 10, 0},   {2921, 5, 3, 10, 0},
    {2922, 5, 3, 10, 0},   {2961, 4, 6, 6, 0},    {2962, 4, 6, 6, 0},    {2963, 2, 6, 6, 0},
    {2964, 2, 6, 6, 0},    {7623, 10, 3, 10, 0},  {7624, 10, 3, 10, 0},  {7625, 10, 3, 10, 0},
    {7626, 5, 3, 10, 0},   {7627, 5, 3, 10, 0},   {7628, 5, 3, 10, 0},   {7629, 10, 3, 10, 0},
    {7630, 10, 3, 10, 0},  {7631, 10, 3, 10, 0},  {7632, 5, 3, 10, 0},   {7633, 5, 3, 10, 0},
    {7634, 10, 3, 10, 0},  {4604, 15, 2, 7, 0},   {2602, 15, -4, -4, 0}, {2603, 15, -8, -8, 0},
    {3315, 26, 2, 8, 0},   {3316, 26, 2, 8, 0},   {3318, 21, 2, 8, 0},   {3319, 21, 2, 8, 0},
    {6001, 31, 0, 0, 0},   {6006, 31, 0, 0, 0},   {6009, 31, 0, 0, 0},   {0, 0, 0, 0, 0},
};
static_assert(std::size(kSeats) == 72, "71 seats and the end row");

int32_t g_row = -1;

// The composer's state.
std::vector<int32_t> g_fold; // four tables of WIDTH x HEIGHT source indexes
// For each table and row: the one picture row the row's pixels come from, their source
// columns never decreasing along the row; -1 for a row that is not so (none is: Present then
// takes it whole).
int32_t g_foldRow[4][SitComposer::HEIGHT];
int32_t g_facing = 4;
bool g_mirror = false;
// The frames given since Begin, composed when the picture is first wanted (see finish).
struct Part {
    uint32_t hue;
    Frame frame;
};
std::vector<Part> g_parts;
bool g_composed = false;
int32_t g_viewX = 0, g_viewY = 0;

// A composed picture, and the columns of each of its rows that the frames of the
// composition wrote (first > last: none); every other pixel of the picture is 0.
struct SeatPicture {
    uint16_t pixels[SitComposer::WIDTH * SitComposer::HEIGHT];
    int32_t writtenFirst[SitComposer::HEIGHT], writtenLast[SitComposer::HEIGHT];
};
// The picture of the composition since Begin, once finished: a kept one, or the one drawn
// frame by frame as the frames came (see composeAtOnce).
SeatPicture* g_shown = nullptr;
SeatPicture g_atOncePicture;
bool g_atOnce = false;

constexpr int32_t kFacingBits[8] = {1, 0, 2, 0, 4, 0, 8, 0};

int32_t seatYOffset(int32_t row, int32_t facing) {
    if (row < 0) return 0;
    return (facing == 2 || facing == 4) ? kSeats[row].eastSouthY : kSeats[row].northWestY;
}

// Does item e qualify as a seat of the mobile (given the row rule)?
bool qualifies(CDrawItem* e, CMobile* m, int32_t& row, bool& usable) {
    usable = false;
    if (std::abs(e->z - m->z) > 1 || e->x != m->x || e->y != m->y || !e->IsObj() || e->IsMobile()) return false;
    const int32_t r = FindSeatRow(static_cast<CObj*>(e)->graphic);
    if (r < 0) return false;
    row = r;
    usable = !((kSeats[r].mask & 0x10) && m->standing == 0);
    return true;
}

CDrawItem* findSeatItem(CMobile* m) {
    for (CDrawItem* e = DrawMapThingie::table[m->y & 63][m->x & 63]; e; e = e->nextDraw) {
        int32_t row = -1;
        bool usable = false;
        if (qualifies(e, m, row, usable) && usable) return e;
    }
    return nullptr;
}

const int8_t* seatedLayerOrder(CMobile* m) {
    static constexpr int8_t alt[5][25] = {
        {25, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 2, 21, 20, 6},
        {25, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 21, 20, 2, 6},
        {25, 20, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21},
        {25, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 21, 20, 6, 2},
        {25, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 2, 21, 20, 6},
    };
    const int32_t d = m->direction & 7;
    if (m->IsPlayer() || ItemAnimation(m->layers[13]) == 538 || ItemAnimation(m->layers[19]) == 528)
        return LayerOrder(d);
    static constexpr int8_t rowOf[8] = {0, 1, 1, 2, 3, 3, 4, 4};
    return alt[rowOf[d]];
}

// Hue rules of the seated drawing; -1 when the mobile is not drawn.
bool seatedHue(CMobile* m, int32_t& forced, bool& ghostsDiffer) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    const bool hidden = (m->statusFlags & 0x80) != 0;
    forced = -1;
    ghostsDiffer = false;
    if (m->IsPlayer()) {
        if (hidden) forced = HIDDEN_HUE;
        return true;
    }
    if (hidden && (!player || player->graphic != 987)) return false;
    int32_t f = hidden ? HIDDEN_HUE : -1;
    if (mobileDrawHooks.mobileUnderMouse() == m) f = NotorietyHueOf(m);
    if (mobileDrawHooks.isMarked(m->serial)) f = MARKED_HUE;
    if (mobileDrawHooks.helpQueueMobile() == m->serial) f = f == MARKED_HUE ? HELP_QUEUE_MARKED_HUE : HELP_QUEUE_HUE;
    forced = f;
    ghostsDiffer = CObjectManager::PlayerIsGhost() != m->HasBody402or403();
    return true;
}

bool fetchPose(int32_t animation, int32_t facing, Frame& f, uint32_t* count, Lookup* result = nullptr) {
    AnimChoice c;
    c.index = PoseRecordIndex(animation, facing);
    c.frame = 0;
    const Lookup got = FetchFrame(c, f, count);
    if (result) *result = got;
    return got == Lookup::Found;
}

bool recallSeat(CMobile* m, int32_t ox, int32_t oy);
void keepSeat(CMobile* m, const Anchor& a);
void composeAtOnce();

// Composes the seated picture of a mobile with its target origin; false when the body has
// no pose frame.
bool compose(CMobile* m, int32_t ox, int32_t oy) {
    if (recallSeat(m, ox, oy)) return true;
    int32_t forced;
    bool ghostsDiffer;
    if (!seatedHue(m, forced, ghostsDiffer)) return false;
    const int32_t facing = GetSeatFacing(m->direction);
    const Anchor a = AnchorOf(m);
    m->drawBaseLine = a.base;
    Frame f;
    uint32_t count = 0;
    Lookup got;
    fetchPose(m->graphic, facing, f, &count, &got);
    if (got != Lookup::Missing && got != Lookup::Bad) m->anim.frameCount = int32_t(count);
    if (got == Lookup::Empty) m->screenRect = ScreenRect{a.x, a.y, a.x, a.y};
    if (got != Lookup::Found) return false;
    uint32_t bodyHue = forced >= 0 ? uint32_t(forced) : m->hue;
    if (ghostsDiffer) bodyHue = GHOST_HUE;
    const bool mirror = facing == 0 || facing == 2;
    const int32_t viewX = a.x - ox - SitComposer::ANCHOR_X, viewY = a.y - oy - SitComposer::ANCHOR_Y;
    CDynamicObj* robe = m->layers[22];
    const bool hideHair = robe && robe->graphic == ROBE_HIDING_HAIR;
    const int8_t* order = seatedLayerOrder(m);
    auto addClothes = [&] {
        for (int32_t pos = 1; pos < 25; ++pos) {
            const int32_t l = order[pos];
            if (l == 21) continue;
            CDynamicObj* item = m->layers[l];
            if (!item || IsLayerCovered(l, m->layers) || (hideHair && IsHairItem(item))) continue;
            int32_t an = ItemAnimation(item);
            if (an < 400 || an >= 1000) continue;
            if (an == 538 && m->graphic == 401) an = 986;
            Frame lf;
            if (!fetchPose(an, facing, lf, nullptr)) continue;
            uint32_t h = forced >= 0 ? uint32_t(forced) : item->hue;
            if (ghostsDiffer) h = GHOST_HUE;
            else if (forced < 0 && (ItemTileFlags(item->DisplayedGraphic()) & TileFlag::PARTIAL_HUE))
                h |= AnimFrames::HUE_PARTIAL;
            SitComposer::AddFrame(h, lf);
        }
    };
    // A frame points into the data cache, which is valid only until the next lookup: the
    // frames are gathered while no lookup fills the cache, and the picture is known by them.
    const uint32_t content = CDHDCache::ContentGeneration();
    SitComposer::Begin(facing, mirror, viewX, viewY);
    SitComposer::AddFrame(bodyHue, f);
    addClothes();
    if (CDHDCache::ContentGeneration() == content) {
        keepSeat(m, a);
        return true;
    }
    // A lookup filled the cache (data read from the CD): a frame gathered before it may now
    // lie under another record. Each frame is fetched again and drawn in before the next
    // lookup, into a picture that is not kept.
    SitComposer::Begin(facing, mirror, viewX, viewY);
    composeAtOnce();
    if (fetchPose(m->graphic, facing, f, nullptr)) SitComposer::AddFrame(bodyHue, f);
    addClothes();
    return true;
}

} // namespace

const SeatRow* SeatTable() { return kSeats; }

int32_t FindSeatRow(int32_t graphic) {
    // Asked for every object in a mobile's cell at each of its draws: the first row of each
    // graphic, looked up by graphic.
    static const auto rows = [] {
        std::array<int8_t, 0x10000> t;
        t.fill(-1);
        for (int32_t i = 0; kSeats[i].graphic != 0; ++i)
            if (kSeats[i].mask != 0 && t[size_t(kSeats[i].graphic)] < 0) t[size_t(kSeats[i].graphic)] = int8_t(i);
        return t;
    }();
    static_assert(std::size(kSeats) <= 128, "a row fits the table");
    return graphic >= 0 && graphic < 0x10000 ? rows[size_t(graphic)] : -1;
}

int32_t CurrentSeatRow() { return g_row; }

bool FindSeatUnderMobile(CMobile* m) {
    if (!m || !m->inList || m->graphic < 400 || m->graphic > 999 || m->HasBody402or403()) return false;
    if (m->stepFramesLeft != 0 || m->IsMounted()) return false;
    if (m->IsPlayer() && static_cast<CPlayerMobile*>(m)->playerStepShown) return false;
    for (CDrawItem* e = DrawMapThingie::table[m->y & 63][m->x & 63]; e; e = e->nextDraw) {
        int32_t row = -1;
        bool usable = false;
        if (!qualifies(e, m, row, usable)) continue;
        g_row = row;
        if (usable) return true;
    }
    return false;
}

int32_t GetSeatFacingForRow(int32_t facing, int32_t row) {
    const int32_t d = facing & 7;
    const int32_t mask = row >= 0 ? kSeats[row].mask : 0;
    static constexpr int32_t tries[7] = {0, 1, -1, 2, -2, 3, -3};
    for (int32_t t : tries) {
        const int32_t f = (d + t + 8) & 7;
        if (kFacingBits[f] & mask) return f;
    }
    return (d + 4) & 7;
}

int32_t GetSeatFacing(int32_t facing) { return GetSeatFacingForRow(facing, g_row); }

int32_t PoseRecordIndex(int32_t animation, int32_t facing) {
    const int32_t g = AnimFrames::DirectionGroup(facing);
    return 175 * animation - 35000 + g + ((facing == 2 || facing == 4) ? 20 : 125);
}

void InitSeatTables() {
    using namespace SitComposer;
    if (!g_fold.empty()) return;
    g_fold.assign(size_t(4) * WIDTH * HEIGHT, 0);
    for (int32_t t = 0; t < 4; ++t) {
        for (int32_t r = 0; r < HEIGHT; ++r) {
            const int32_t j = r - 56;
            for (int32_t c = 0; c < WIDTH; ++c) {
                int32_t sr, sc;
                switch (t) {
                case 0:
                    sr = r - 26;
                    sc = c - 3;
                    break;
                case 3:
                    sr = r - 26;
                    sc = c + 3;
                    break;
                default: {
                    const int32_t sign = t == 1 ? -1 : 1;
                    if (r < 56) {
                        sr = r - 12;
                        sc = c;
                    } else if (r < 72) {
                        sr = r - 12 + (j >> 2);
                        sc = c + sign * (j >> 1);
                    } else {
                        sr = r - 8;
                        sc = c + sign * 8;
                    }
                }
                }
                sc = std::clamp(sc, 0, WIDTH - 1);
                if (sr > HEIGHT - 1) sr = HEIGHT - 1;
                g_fold[size_t(t) * WIDTH * HEIGHT + size_t(r) * WIDTH + c] = sr < 0 ? 0 : sr * WIDTH + sc;
            }
            const int32_t* row = g_fold.data() + size_t(t) * WIDTH * HEIGHT + size_t(r) * WIDTH;
            int32_t source = row[0] / WIDTH;
            for (int32_t c = 0; c < WIDTH && source >= 0; ++c)
                if (row[c] / WIDTH != source || (c > 0 && row[c] < row[c - 1])) source = -1;
            g_foldRow[t][r] = source;
        }
    }
}


namespace {

// Composed pictures kept for the next draw of the same composition: a seated mobile is
// drawn again in every frame in which a dirty rectangle touches it, and from the same frames
// with the same hues. A composition is known by what the picture is made of: the facing,
// the mirroring, the colour layout, and for each frame its hue, the hue's shades, and the
// frame's record (where its palette and runs are, their size, and a digest of its palette
// and shades, so that data loaded anew at the same place is not mistaken for the old).
struct Composition {
    std::vector<uint64_t> key;
    uint64_t digest = 0;
    uint32_t lastUse = 0;
    uint32_t generation = 0; // counts the compositions this slot has held
    SeatPicture picture;
};
constexpr size_t KEPT_COMPOSITIONS = 128;
std::vector<std::unique_ptr<Composition>> g_kept;
uint32_t g_useClock = 0;
Composition* g_shownSlot = nullptr;

// The seated mobiles composed in the current run of the world passes: a mobile is drawn
// into every dirty rectangle it touches, and nothing it is composed from changes while the
// passes run, so its picture is found once a run.
struct PassSeat {
    CMobile* mobile;
    Composition* slot;
    uint32_t generation;
    int32_t facing;
    bool mirror;
    int32_t anchorX, anchorY;
};
std::vector<PassSeat> g_passSeats;
uint32_t g_passSeatsSerial = 0;
constexpr size_t PASS_SEATS = 256;

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}
uint64_t digestBytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    uint64_t h = n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, b + i, 8);
        h = mix(h, w);
    }
    for (; i < n; ++i) h = mix(h, b[i]);
    return h;
}

const uint16_t* rampOf(uint32_t hue) {
    const int32_t e = int32_t(hue & 0x3FFF);
    if (e == 0) return nullptr;
    const bool partial = (hue & 0x8000) != 0;
    return HueManager::GetHueEntry(partial ? e - 1 : int32_t(hue) - 1).colors;
}

// One frame into the picture, with its hue: as it is without one; with one, the hue's shade
// for the pixel's red channel (a partial hue only on greys, the rest kept).
void addNow(uint32_t hue, const Frame& frame, SeatPicture& out) {
    const bool partial = (hue & 0x8000) != 0;
    const uint16_t* ramp = rampOf(hue);
    const int32_t shift = partial ? 10 : GraphicManager::redShift;
    auto colour = [&](uint16_t c) -> uint16_t {
        if (!ramp || (partial && (c & 0x3FF) != (c >> 5))) return c;
        return ramp[(c >> shift) & 31];
    };
    using SitComposer::ANCHOR_X, SitComposer::ANCHOR_Y, SitComposer::WIDTH;
    AnimFrames::RunReader reader(frame);
    AnimFrames::Run run;
    while (reader.Next(run)) {
        if (run.yOffset > 47) break;
        if (run.yOffset < -ANCHOR_Y) continue;
        uint16_t* row = out.pixels + size_t(run.yOffset + ANCHOR_Y) * WIDTH;
        const int32_t start = g_mirror ? ANCHOR_X - run.xOffset - run.count : ANCHOR_X + run.xOffset;
        // The run's columns inside the picture.
        const int32_t first = std::max(0, -start), end = std::min(run.count, WIDTH - start);
        if (first >= end) continue;
        const int32_t r = run.yOffset + ANCHOR_Y;
        out.writtenFirst[r] = std::min(out.writtenFirst[r], start + first);
        out.writtenLast[r] = std::max(out.writtenLast[r], start + end - 1);
        uint16_t* out = row + start;
        if (!ramp && !g_mirror) {
            for (int32_t i = first; i < end; ++i) out[i] = AnimFrames::PaletteColour(frame, run.bytes[i]);
        } else if (!ramp) {
            for (int32_t i = first; i < end; ++i) out[i] = AnimFrames::PaletteColour(frame, run.bytes[run.count - 1 - i]);
        } else {
            for (int32_t i = first; i < end; ++i)
                out[i] = colour(AnimFrames::PaletteColour(frame, run.bytes[g_mirror ? run.count - 1 - i : i]));
        }
    }
}

// The picture of the frames given since Begin: a kept one of the same composition, else
// composed now and kept.
void finish() {
    if (g_composed) return;
    g_composed = true;
    static std::vector<uint64_t> key;
    key.clear();
    key.push_back(uint64_t(g_facing) | (uint64_t(g_mirror) << 8) | (uint64_t(uint32_t(GraphicManager::redShift)) << 16));
    // The frames are known by where they lie, and the same place holds another record once
    // the cache has been filled again.
    key.push_back(uint64_t(CDHDCache::ContentGeneration()));
    uint64_t digest = mix(mix(0, key[0]), key[1]);
    for (const Part& p : g_parts) {
        const Frame& f = p.frame;
        const uint16_t* ramp = rampOf(p.hue);
        const uint64_t shape = uint64_t(f.width) | (uint64_t(f.height) << 16) | (uint64_t(uint16_t(f.centreX)) << 32) |
                               (uint64_t(uint16_t(f.centreY)) << 48);
        const uint64_t contents = mix(f.palette ? digestBytes(f.palette, 512) : 0, ramp ? digestBytes(ramp, 64) : 0);
        for (uint64_t v : {uint64_t(p.hue), uint64_t(reinterpret_cast<uintptr_t>(f.palette)),
                           uint64_t(reinterpret_cast<uintptr_t>(f.runs)), uint64_t(f.runBytes), shape,
                           uint64_t(reinterpret_cast<uintptr_t>(ramp)), contents}) {
            key.push_back(v);
            digest = mix(digest, v);
        }
    }
    ++g_useClock;
    for (const auto& k : g_kept)
        if (k->digest == digest && k->key == key) {
            k->lastUse = g_useClock;
            g_shownSlot = k.get();
            g_shown = &k->picture;
            return;
        }
    Composition* slot = nullptr;
    if (g_kept.size() < KEPT_COMPOSITIONS) {
        slot = g_kept.emplace_back(std::make_unique<Composition>()).get();
    } else {
        slot = std::min_element(g_kept.begin(), g_kept.end(), [](const auto& a, const auto& b) {
                   return a->lastUse < b->lastUse;
               })->get();
    }
    slot->key = key;
    slot->digest = digest;
    slot->lastUse = g_useClock;
    ++slot->generation;
    SeatPicture& out = slot->picture;
    std::memset(out.pixels, 0, sizeof out.pixels);
    std::fill(std::begin(out.writtenFirst), std::end(out.writtenFirst), SitComposer::WIDTH);
    std::fill(std::begin(out.writtenLast), std::end(out.writtenLast), -1);
    for (const Part& p : g_parts) addNow(p.hue, p.frame, out);
    g_shownSlot = slot;
    g_shown = &out;
}

// From here on each frame given is drawn into a picture of its own as it comes, before the
// next lookup can move what it points at; the picture is not kept.
void composeAtOnce() {
    g_atOnce = true;
    g_parts.clear();
    SeatPicture& out = g_atOncePicture;
    std::memset(out.pixels, 0, sizeof out.pixels);
    std::fill(std::begin(out.writtenFirst), std::end(out.writtenFirst), SitComposer::WIDTH);
    std::fill(std::begin(out.writtenLast), std::end(out.writtenLast), -1);
    g_composed = true;
    g_shownSlot = nullptr;
    g_shown = &out;
}

// The composition of a mobile already composed in this run of the world passes, made
// current for a target origin; false when there is none.
bool recallSeat(CMobile* m, int32_t ox, int32_t oy) {
    const uint32_t pass = WorldPassSerial();
    if (!pass) return false;
    if (pass != g_passSeatsSerial) {
        g_passSeats.clear();
        g_passSeatsSerial = pass;
        return false;
    }
    for (const PassSeat& e : g_passSeats) {
        if (e.mobile != m) continue;
        if (e.slot->generation != e.generation) return false;
        g_facing = e.facing;
        g_mirror = e.mirror;
        g_viewX = e.anchorX - ox - SitComposer::ANCHOR_X;
        g_viewY = e.anchorY - oy - SitComposer::ANCHOR_Y;
        g_parts.clear();
        g_composed = true;
        g_shownSlot = e.slot;
        g_shown = &e.slot->picture;
        return true;
    }
    return false;
}

// Keeps the composition just made for the rest of the run.
void keepSeat(CMobile* m, const Anchor& a) {
    if (!WorldPassSerial() || g_passSeats.size() >= PASS_SEATS) return;
    finish();
    for (PassSeat& e : g_passSeats)
        if (e.mobile == m) {
            e = PassSeat{m, g_shownSlot, g_shownSlot->generation, g_facing, g_mirror, a.x, a.y};
            return;
        }
    g_passSeats.push_back({m, g_shownSlot, g_shownSlot->generation, g_facing, g_mirror, a.x, a.y});
}

} // namespace

namespace SitComposer {

void Begin(int32_t facing, bool mirror, int32_t viewX, int32_t viewY) {
    InitSeatTables();
    g_facing = facing & 6;
    g_mirror = mirror;
    g_viewX = viewX;
    g_viewY = viewY;
    g_parts.clear();
    g_composed = false;
    g_atOnce = false;
}

void AddFrame(uint32_t hue, const Frame& frame) {
    if (g_atOnce) {
        addNow(hue, frame, g_atOncePicture);
        return;
    }
    g_parts.push_back({hue, frame});
    g_composed = false;
}

void Present(const Surface& target) {
    if (!target.pixels || target.clip.empty()) return;
    finish();
    const SeatPicture& shown = *g_shown;
    const int32_t* fold = g_fold.data() + size_t(g_facing / 2) * WIDTH * HEIGHT;
    const int32_t vy = g_viewY + seatYOffset(g_row, g_facing);
    const ScreenRect& clip = target.clip;
    const int32_t r0 = std::max(0, clip.top - vy), r1 = std::min(HEIGHT, clip.bottom - vy);
    const int32_t c0 = std::max(0, clip.left - g_viewX), c1 = std::min(WIDTH, clip.right - g_viewX);
    for (int32_t r = r0; r < r1; ++r) {
        uint16_t* dst = target.row(vy + r) + g_viewX;
        const int32_t* src = fold + size_t(r) * WIDTH;
        int32_t from = c0, to = c1;
        if (const int32_t source = g_foldRow[g_facing / 2][r]; source >= 0) {
            // Only the columns whose source pixels were written can show anything.
            if (shown.writtenFirst[source] > shown.writtenLast[source]) continue;
            const int32_t lo = source * WIDTH + shown.writtenFirst[source], hi = source * WIDTH + shown.writtenLast[source];
            from = std::max(from, int32_t(std::lower_bound(src, src + WIDTH, lo) - src));
            to = std::min(to, int32_t(std::upper_bound(src, src + WIDTH, hi) - src));
        }
        for (int32_t c = from; c < to; ++c)
            if (const uint16_t p = shown.pixels[src[c]]) dst[c] = p;
    }
}

uint16_t PixelAt(int32_t x, int32_t y) {
    InitSeatTables();
    finish();
    const int32_t vx = x - g_viewX, vy = y - g_viewY - seatYOffset(g_row, g_facing);
    if (vx < 0 || vx >= WIDTH || vy < 0 || vy >= HEIGHT) return 0;
    return g_shown->pixels[g_fold[size_t(g_facing / 2) * WIDTH * HEIGHT + size_t(vy) * WIDTH + vx]];
}

const uint16_t* Picture() {
    finish();
    return g_shown->pixels;
}

int32_t FoldSource(int32_t facing, int32_t row, int32_t column) {
    InitSeatTables();
    return g_fold[size_t((facing & 6) / 2) * WIDTH * HEIGHT + size_t(row) * WIDTH + column];
}

} // namespace SitComposer

} // namespace Seats

using namespace Seats;

void CMobile::DrawSeated(const Surface& target, int32_t ox, int32_t oy) {
    if (!compose(this, ox, oy)) return;
    SitComposer::Present(target);
    const int32_t facing = g_facing;
    const int32_t front = g_row >= 0 ? kSeats[g_row].frontWidth : 0;
    if ((facing != 0 && facing != 6) || front == 0) return;
    CDrawItem* seat = findSeatItem(this);
    if (!seat) return;
    const ScreenRect& s = seat->screenRect;
    ScreenRect r = target.clip;
    if (facing == 0) r.right = s.right - (s.right - s.left) / 2 + front - ox;
    else r.left = s.left + (s.right - s.left) / 2 - front - ox;
    const Surface narrowed = ClippedSurface(target, r);
    if (!narrowed.clip.empty()) seat->Draw(narrowed, ox, oy);
}

void CMobile::UpdateSeatedBounds() {
    const int32_t facing = GetSeatFacing(direction);
    const Anchor a = AnchorOf(this);
    drawBaseLine = a.base;
    if (!IsPlayer() && (statusFlags & 0x80)) {
        CPlayerMobile* player = CObjectManager::GetPlayer();
        if (!player || player->graphic != 987) {
            screenRect = ScreenRect{a.x, a.y, a.x, a.y};
            return;
        }
    }
    const bool mirror = facing == 0 || facing == 2;
    Frame f;
    uint32_t count = 0;
    Lookup got;
    fetchPose(graphic, facing, f, &count, &got);
    if (got != Lookup::Missing && got != Lookup::Bad) anim.frameCount = int32_t(count);
    if (got == Lookup::Beyond) return;
    if (got != Lookup::Found) {
        screenRect = ScreenRect{a.x, a.y, a.x, a.y};
        return;
    }
    cellShift = 0;
    ScreenRect r = FrameRect(f, mirror, a.x, a.y, false);
    for (int32_t l = 1; l <= 25; ++l) {
        if (l == 21 || !layers[l]) continue;
        const int32_t an = ItemAnimation(layers[l]);
        if (an < 400 || an >= 1000) continue;
        Frame lf;
        if (!fetchPose(an, facing, lf, nullptr)) continue;
        const ScreenRect lr = FrameRect(lf, mirror, a.x, a.y, false);
        r.left = std::min(r.left, lr.left);
        r.top = std::min(r.top, lr.top);
        r.right = std::max(r.right, lr.right);
        r.bottom = std::max(r.bottom, lr.bottom);
    }
    r.left -= 16;
    r.top -= 16;
    r.right += 16;
    r.bottom += 32;
    GrowForEffects(this, r);
    screenRect = r;
}

bool CMobile::HitTestSeated(int32_t px, int32_t py) {
    // Composed with the view's origin, the picture's pixel of a world-screen point is
    // looked up through the same origin.
    if (!compose(this, ViewOffset.x, ViewOffset.y)) return false;
    return SitComposer::PixelAt(px - ViewOffset.x, py - ViewOffset.y) != 0;
}
