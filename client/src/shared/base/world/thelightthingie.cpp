/*
 * Lights the drawn world: for each rectangle handed to a light pass it collects the light sources
 * in view and gives them, with the ambient darkness, to LightBlocks, which changes the pixels. A
 * source is an object of the light list; its shape comes from two mapped data files, its place
 * from whatever holds it. Sources are kept for a whole run of world passes and point into the
 * mapped files, so startup and shutdown drop them before the mapping changes. The two light levels
 * feed the ambient darkness, and changing them redraws everything.
 */
#include "world/thelightthingie.h"

#include <memory>
#include <vector>

#include "core/ByteReader.h"
#include "core/CMMF.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "world/WorldHooks.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/LightTables.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "core/Settings.h"
#include "world/objects.h"

uint32_t RadarShadeBlue[32][32];
uint32_t RadarShadeGreen[32][32];
uint32_t RadarShadeRed[32][32];

void InitLightTables() {
    for (int c = 0; c < 32; ++c)
        for (int l = 0; l < 32; ++l) {
            // The indices swap here: the source table is [l][c], the radar tables [c][l]. A shade
            // of 3 is stored as 3, 96 and 3072.
            const uint32_t v = LightTables::shade[l][c];
            RadarShadeBlue[c][l] = v;
            RadarShadeGreen[c][l] = v << 5;
            RadarShadeRed[c][l] = v << 10;
        }
}

namespace thelightthingie {
namespace {

std::unique_ptr<CMMF> g_index;
std::unique_ptr<CMMF> g_shapes;
int32_t g_global = 0;
int32_t g_personal = 0;
std::vector<LightBlocks::LightSourceBox> g_sources;

std::unique_ptr<CMMF> mapDataFile(const char* name) {
    const char* path = FileManager::findFile(name);
    // A file that is missing or won't open gives null, which GetLightShape treats as having no
    // shapes, so no source is cast.
    if (!path) return nullptr;
    auto m = std::make_unique<CMMF>(path);
    if (!m->Open()) return nullptr;
    return m;
}

void levelsChanged() {
    worldHooks.renderRadar();
    RedrawAll();
}

// The object that shines (the container or mobile holding it, else the object).
CObj* holderOf(CObj* obj) {
    if (obj->IsDynamic()) {
        CDynamicObj* d = static_cast<CDynamicObj*>(obj);
        // Goes up one level only; an object that is its own parent counts as standing alone.
        if (d->parent && d->parent != d) return d->parent;
    }
    return obj;
}

int32_t lightIndexOf(CObj* obj, CObj* holder, bool coloured) {
    // An object standing alone carries its shape index in its direction; a held one takes it from
    // its tile data.
    int32_t index = holder == obj ? obj->direction : obj->GetTileValue();
    if (coloured && ((obj->graphic >= 15874 && obj->graphic <= 15883) || (obj->graphic >= 14612 && obj->graphic <= 14633)))
        index = 2;
    return index;
}


bool occluded(CObj* holder) {
    // Looks only at the cell one step further in both x and y. The mask wraps coordinates into the
    // 64 x 64 table, so x = 63 looks in column 0.
    for (CDrawItem* e = DrawMapThingie::table[(holder->y + 1) & 63][(holder->x + 1) & 63]; e; e = e->nextDraw) {
        // With the holder at z 10, an item at 14 is passed over and one at 15 can hide the light.
        if (e->z <= holder->z + 4) continue;
        if (e->IsMobile() || e->IsBigMobComponent() || e->IsHidden()) continue;
        if (e->IsLand() || !(e->GetTileFlags() & TileFlag::NO_OCCLUDE)) return true;
    }
    return false;
}

// The run of the world passes the sources were found for (0: none), and in which mode.
uint32_t g_sourcesPass = 0;
bool g_sourcesColoured = false;

// The coloured pass's per-channel darkness taken by a shape of the shapes' file in a class,
// worked out once; forgotten when the file is mapped again.
struct ShapeTake {
    const int8_t* data;
    int32_t width, height;
    LightBlocks::LightClass cls;
    std::vector<uint8_t> planes[3];
};
// The boxes in g_sources hold raw pointers into these planes, so entries may go only once those
// boxes are gone.
std::vector<std::unique_ptr<ShapeTake>> g_takes;
constexpr size_t TAKES_LIMIT = 256;

void useShapeTakes(LightBlocks::LightSourceBox& box) {
    if (box.cls == LightBlocks::LIGHT_WHITE || !box.shape.data) return;
    ShapeTake* found = nullptr;
    for (const auto& t : g_takes)
        if (t->data == box.shape.data && t->width == box.shape.width && t->height == box.shape.height && t->cls == box.cls) {
            found = t.get();
            break;
        }
    if (!found) {
        g_takes.push_back(std::make_unique<ShapeTake>(ShapeTake{box.shape.data, box.shape.width, box.shape.height, box.cls, {}}));
        found = g_takes.back().get();
        LightBlocks::ShapeTakes(box.shape, box.cls, found->planes);
    }
    for (int ch = 0; ch < 3; ++ch) box.take[ch] = found->planes[ch].data();
}

void pass(const Surface& target, int32_t x, int32_t y, bool coloured) {
    // Within one run of the world passes nothing moves between its rectangles: the sources
    // found for the first serve them all.
    const uint32_t run = WorldPassSerial();
    // Run 0 never reuses sources. A change of mode rebuilds them too, since shape index and class
    // depend on it.
    if (run == 0 || run != g_sourcesPass || coloured != g_sourcesColoured) {
        g_sources.clear();
        // Checked only here, after the boxes are cleared and before new ones point into the
        // planes; one rebuild may therefore grow past the limit.
        if (g_takes.size() > TAKES_LIMIT) g_takes.clear();
        for (CObj* o = CObjectManager::lightList.head; o; o = o->lightNext) {
            LightBlocks::LightSourceBox box;
            if (!ResolveSource(o, coloured, box)) continue;
            if (coloured) useShapeTakes(box);
            g_sources.push_back(box);
        }
        g_sourcesPass = run;
        g_sourcesColoured = coloured;
    }
    // Runs even with no sources, and reads the darkness anew for each rectangle.
    LightBlocks::LightRect(target, x, y, CurrentAmbientDarkness(), g_sources.data(),
                           int32_t(g_sources.size()), coloured, GraphicManager::getUse565());
}

} // namespace

void startup() {
    KVReport::verbose("thelightthingie::startup:\n");
    g_sources.clear();
    g_sourcesPass = 0;
    g_takes.clear();
    g_index = mapDataFile("lightidx.mul");
    g_shapes = mapDataFile("light.mul");
}

void shutdown() {
    KVReport::verbose("thelightthingie::shutdown:\n");
    // Boxes and takes refer to the mapped shapes, so they go before the files are released.
    g_sources.clear();
    g_sourcesPass = 0;
    g_takes.clear();
    g_index.reset();
    g_shapes.reset();
}

int32_t GetGlobalLightLevel() { return g_global; }
int32_t GetPersonalLightLevel() { return g_personal; }

void SetGlobalLightLevel(int32_t level) {
    g_global = level;
    levelsChanged();
}

void AddPersonalLightLevel(int32_t delta) {
    g_personal += delta;
    levelsChanged();
}

void ResetLightLevels() {
    g_global = 0;
    g_personal = 0;
    // The personal level is the light of the placed player: the two go to 0 together, or a
    // later change of the player's light (which adds the difference) leaves the level apart.
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->personalLight = 0;
    levelsChanged();
}

int32_t CurrentAmbientDarkness() {
    return LightBlocks::AmbientDarkness(g_global, g_personal, DarkNights, CObjectManager::PlayerIsGhost());
}

bool GetLightShape(int32_t index, LightBlocks::LightShape& shape) {
    if (index < 0 || index >= 100 || !g_index || !g_shapes) return false;
    if (!g_index->contains(int64_t(index) * 12, 12)) return false;
    // Records are 12 bytes: offset, four skipped bytes, width, height. Index 3 starts at byte 36.
    ByteReader r(g_index->view() + index * 12, 12);
    const int32_t offset = r.s32le();
    r.skip(4);
    const int32_t w = r.u16le(), h = r.u16le();
    // The product is taken in 64 bits, as two 16-bit sizes can overflow 32. A negative offset
    // means no shape.
    if (offset < 0 || w <= 0 || h <= 0 || !g_shapes->contains(offset, int64_t(w) * h)) return false;
    shape.width = w;
    shape.height = h;
    // Points into the mapping without copying, so the shape is valid only while the file stays
    // mapped.
    shape.data = reinterpret_cast<const int8_t*>(g_shapes->view() + offset);
    return true;
}

bool ResolveSource(CObj* obj, bool coloured, LightBlocks::LightSourceBox& out) {
    CObj* holder = holderOf(obj);
    if (holder->IsHidden() || !holder->inList) return false;
    if (occluded(holder)) return false;
    if (!LightGeometry(obj, coloured, out.rect, out.shape)) return false;
    // The class follows the shining object's own graphic, not its holder's.
    out.cls = coloured ? LightBlocks::LightClassOf(obj->graphic) : LightBlocks::LIGHT_WHITE;
    return true;
}

bool LightGeometry(CObj* obj, bool coloured, ScreenRect& rect, LightBlocks::LightShape& shape) {
    CObj* holder = holderOf(obj);
    if (!GetLightShape(lightIndexOf(obj, holder, coloured), shape)) return false;
    int32_t cx, cy;
    if (holder->IsMobile()) {
        static_cast<CDynamicObj*>(holder)->GetAnchor(cx, cy);
        cx -= ViewOffset.x;
        cy -= ViewOffset.y;
    } else {
        // Stored when listed; an unlisted holder is placed from its cell.
        const int32_t ix = holder->inList ? holder->isoX : holder->x - holder->y + 6144;
        const int32_t iy = holder->inList ? holder->isoY : holder->x + holder->y;
        // A listless holder at x 100, y 40, z 5 has ix 6204 and iy 140, giving 136488 and 3103
        // before the view offset is taken off.
        cx = 22 * ix - ViewOffset.x;
        cy = 22 * iy - 4 * holder->z - ViewOffset.y + 43;
    }
    rect = LightBlocks::ShapeRect(cx, cy, shape.width, shape.height);
    return true;
}

void LightPass(const Surface& target, int32_t x, int32_t y) { pass(target, x, y, true); }
void LightPassPlain(const Surface& target, int32_t x, int32_t y) { pass(target, x, y, false); }

} // namespace thelightthingie

void InvalidateLightArea(CObj* obj) {
    if (!obj) return;
    ScreenRect rect;
    LightBlocks::LightShape shape;
    // LightGeometry rather than ResolveSource, so that an object just hidden or occluded still has
    // its lit area redrawn. The mode must match the pass in use, as it can change the shape.
    if (thelightthingie::LightGeometry(obj, ColoredLighting, rect, shape)) DirtyRect(rect);
}
