// Small services of the world objects: overhead texts, names, graphic sets, range and
// reach, ground height, personal light and the pointer arrow's angle.
#include <cmath>
#include <cstring>

#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/MultiComponents.h"
#include "world/WorldHooks.h"
#include "world/objects.h"
#include "world/thelightthingie.h"

namespace {

// Both ends count, so a range such as {3616, 3616} matches exactly one graphic.
bool inRange(int32_t g, int32_t lo, int32_t hi) { return g >= lo && g <= hi; }

// Holder walks stop here even if a cycle were ever made.
constexpr int32_t MAX_HOLDER_DEPTH = 256;

} // namespace

// ---- graphic sets ----------------------------------------------------------------------

bool IsFleshGraphic(int32_t g) {
    return g == 6941 || g == 6942 || inRange(g, 7389, 7408) || inRange(g, 7583, 7588) || inRange(g, 7597, 7602);
}

bool IsBloodGraphic(int32_t g) {
    static constexpr int32_t ranges[][2] = {{3616, 3616}, {3618, 3619}, {4379, 4385}, {4622, 4630},
                                            {4650, 4656}, {4677, 4685}, {4702, 4705}, {4719, 4722},
                                            {4728, 4731}, {7367, 7388}, {7409, 7442}, {7570, 7582}};
    for (const auto& r : ranges)
        if (inRange(g, r[0], r[1])) return true;
    return false;
}

bool IsSpellbookDropGraphic(int32_t g) { return inRange(g, 3827, 3833) || inRange(g, 7981, 8044); }
bool IsAmountArtGraphic(int32_t g) { return g == 654 || g == 3821 || g == 3824; }
bool IsContainerGraphic(int32_t g) { return (ItemTileFlags(g) & TileFlag::CONTAINER) != 0; }
bool IsMapItemGraphic(int32_t g) { return (ItemTileFlags(g) & TileFlag::MAP_ITEM) != 0; }

// ---- names -----------------------------------------------------------------------------

const char* GetTileName(int32_t graphic, bool plural) {
    // One buffer serves all calls, and GetName returns it too, so a caller that needs two names at
    // once must copy the first before asking for the second. An unknown graphic yields the empty
    // string, not null.
    static char buffer[64];
    size_t out = 0;
    buffer[0] = 0;
    const ItemTileData* e = TileData::Item(graphic);
    if (!e) return buffer;
    auto put = [&](char c) {
        // One byte stays reserved for the terminator: 63 characters are kept and further ones are
        // dropped.
        if (out + 1 < sizeof buffer) buffer[out++] = c;
    };
    if (!plural) {
        const char* article = "";
        // The two article flags work as a small code: either alone gives "a " or "an ", and both
        // together give "the ". Plural names get no article.
        switch (e->flags & (TileFlag::ARTICLE_A | TileFlag::ARTICLE_AN)) {
        case TileFlag::ARTICLE_A: article = "a "; break;
        case TileFlag::ARTICLE_AN: article = "an "; break;
        case TileFlag::ARTICLE_A | TileFlag::ARTICLE_AN: article = "the "; break;
        default: break;
        }
        for (const char* a = article; *a; ++a) put(*a);
    }
    const char* n = e->name;
    // At most 20 characters are examined, so a name that fills them without a terminator does not
    // run on into the bytes behind it.
    const size_t length = strnlen(n, 20);
    size_t i = 0;
    while (i < length) {
        if (n[i] != '%') {
            put(n[i++]);
            continue;
        }
        // Text between percent signs holds the plural ending, then optionally a slash and the
        // singular one. "loa%ves/f%" becomes "loaves" or "loaf", and "arrow%s%" becomes "arrows"
        // or "arrow". A group left open simply ends with the name.
        ++i;
        if (plural) {
            while (i < length && n[i] != '/' && n[i] != '%') put(n[i++]);
            while (i < length && n[i] != '%') ++i;
        } else {
            while (i < length && n[i] != '/' && n[i] != '%') ++i;
            if (i < length && n[i] == '/') ++i;
            while (i < length && n[i] != '%') put(n[i++]);
        }
        if (i < length) ++i; // the closing percent sign
    }
    buffer[out] = 0;
    return buffer;
}

const char* CObj::GetName() {
    // The amount counts only for stackable tiles; an object that is not stackable keeps its
    // singular name whatever its amount.
    const bool plural = (GetTileFlags() & TileFlag::STACKABLE) && amount > 1;
    return GetTileName(DisplayedGraphic(), plural);
}

// ---- overhead texts --------------------------------------------------------------------

COverheadText* CObj::AddOverheadText(const char* text, int32_t hue, int32_t font, CGump* holder, int32_t userValue,
                                     BarkJournal journal) {
    // Trimming comes first and leaves at most two texts when enough of them can be removed, so the
    // new one makes three. Persistent texts can push the number higher.
    TrimOverheadTexts();
    return worldHooks.makeBark(this, text, hue, font, holder, userValue, journal);
}

COverheadText* CObj::SetOverheadText(const char* text, int32_t hue, int32_t font, CGump* holder) {
    // Persistent texts survive this and stay beside the new one, which gets user value 0 and so
    // can be cleared or trimmed itself.
    ClearOverheadTexts();
    return worldHooks.makeBark(this, text, hue, font, holder, 0, BarkJournal::AsSet);
}

int32_t CObj::CountOverheadTexts() const {
    int32_t n = 0;
    for (COverheadText* t = overheadTexts; t; t = t->older()) ++n;
    return n;
}

void CObj::TrimOverheadTexts() {
    int32_t count = CountOverheadTexts();
    while (count >= 3) {
        COverheadText* oldest = overheadTexts;
        while (oldest && oldest->older()) oldest = oldest->older();
        // From the oldest text the walk goes back towards the newest, passing over persistent
        // ones. With a persistent oldest text and two plain newer ones, the middle one goes.
        COverheadText* victim = oldest;
        while (victim && victim->IsPersistent()) victim = victim->newer();
        // Only persistent texts are left, so nothing can be removed and the loop would otherwise
        // never end.
        if (!victim) return;
        victim->Discard();
        --count;
    }
}

void CObj::ClearOverheadTexts() {
    for (COverheadText* t = overheadTexts; t;) {
        // The neighbour is read before Discard, which may delete the text and in any case clears
        // its links.
        COverheadText* older = t->older();
        if (!t->IsPersistent()) t->Discard();
        t = older;
    }
}

// Unlike ClearOverheadTexts, this takes persistent texts as well. Setting the head on every pass
// makes the loop advance.
void CObj::DestroyOverheadTexts() {
    while (COverheadText* t = overheadTexts) {
        COverheadText* older = t->older();
        t->Discard(); // unlinks itself
        overheadTexts = older;
    }
}

// ---- range and reach -------------------------------------------------------------------

bool CObj::IsInside(const CObj* container) {
    // An object does not count as inside itself, because the walk starts at its parent. Objects
    // that are not dynamic have no holder to follow.
    if (!container || !IsDynamic()) return false;
    const CDynamicObj* p = static_cast<const CDynamicObj*>(this)->parent;
    for (int32_t depth = 0; p && depth < MAX_HOLDER_DEPTH; ++depth, p = p->parent)
        if (p == container) return true;
    return false;
}

// Answers the position of the outermost holder, since a held object is located by whatever finally
// carries it: an item in a bag in a chest gets the chest's cell.
void CObj::GetTestPosition(int32_t& tx, int32_t& ty, int32_t& tz) {
    CObj* at = this;
    if (IsDynamic()) {
        CDynamicObj* top = static_cast<CDynamicObj*>(this);
        for (int32_t depth = 0; top->parent && depth < MAX_HOLDER_DEPTH; ++depth) top = top->parent;
        at = top;
    }
    tx = at->x;
    ty = at->y;
    tz = at->z;
}

// Tests a square around the map centre and ignores height: with range 3, offsets of 3 and 3 are
// inside and 4 and 0 are not. The player is in range by definition.
bool CObj::IsInRange(int32_t range) {
    if (this == CObjectManager::GetPlayer()) return true;
    int32_t tx, ty, tz;
    if (IsMobile()) {
        static_cast<CMobile*>(this)->GetNewestPosition(tx, ty, tz);
    } else {
        GetTestPosition(tx, ty, tz);
        // A multi is measured from its own cell, so the range grows by the distance of its
        // farthest component; otherwise its outer parts could be near while the test failed.
        if (IsDynamic()) range += MzodoDanager::LargestComponentDistance(static_cast<CDynamicObj*>(this)->multiComponents);
    }
    return std::abs(tx - MapManager::GetCenterX()) <= range && std::abs(ty - MapManager::GetCenterY()) <= range;
}

bool CObj::CanReach() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    // The range test allows 3 cells, and a multi's components widen it as in IsInRange. Without a
    // player nothing can be reached.
    if (!player || !IsInRange(3)) return false;
    int32_t tx, ty, tz;
    GetTestPosition(tx, ty, tz);
    // The sight line ends 12 above the player's own z rather than at its feet.
    return MapManager::LineOfSight(tx, ty, tz, player->x, player->y, player->z + 12, TileFlag::IMPASSABLE);
}

// ---- ground, light, angle --------------------------------------------------------------

int32_t GetGroundZ(FrameCell at) {
    const int32_t x = at.x, y = at.y;
    int32_t top;
    if (DrawManager::showBelowZ) {
        top = 0;
    } else {
        // The land's heights are its map cell's; the objects stand in the frame.
        const int8_t* corners = MapManager::GetCornerZ(MapManager::ToMapCell(at));
        // The mean of two opposite corners, cut towards zero: 5 and 8 give 6, -5 and -8 give -6.
        top = (int32_t(corners[1]) + int32_t(corners[3])) / 2;
    }
    // A shown object is listed for drawing in its cell, so the cell's draw list holds every
    // object that counts: one off the lists (winter foliage) is hidden, and hidden objects do
    // not count (walking it instead of the whole world list keeps a placement preview of
    // many ghosts, each asking for its own cell, cheap).
    for (CDrawItem* item = DrawMapThingie::table[y & 63][x & 63]; item; item = item->nextDraw) {
        // The table wraps every 64 cells, so x 6 and x 70 share a list; comparing the full
        // coordinates keeps out objects from the other cell. IsObj must hold before the cast
        // below.
        if (!item->IsObj() || item->x != x || item->y != y || item->IsHidden()) continue;
        CObj* o = static_cast<CObj*>(item);
        // An object's top is its z plus its tile height: z 5 with height 3 offers 8, which wins
        // over land at 6.
        const int32_t t = o->z + TileData::GetHeight(o->DisplayedGraphic());
        if (t > top) top = t;
    }
    return top == -127 ? 0 : top;
}

void CDynamicObj::SetPersonalLight(int32_t level) {
    if (this != CObjectManager::GetPlayer() || level == personalLight) return;
    if (!notInWorld) {
        // The light keeper receives a difference, not a level: going from 4 to 10 adds 6. The old
        // level must therefore stay in personalLight until this has run. Out of the world, only
        // the field changes.
        thelightthingie::AddPersonalLightLevel(level - personalLight);
        worldHooks.renderRadar();
        RedrawAll();
    }
    personalLight = level;
}

int32_t ArrowAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const float a = float(std::atan2(double(y2 - y1), double(x2 - x1)));
    // A full turn has 256 steps, so 64 is a quarter turn, and the mask wraps the sum: 224 + 64 =
    // 288 becomes 32.
    return (RadiansToAngle256(a) + 64) & 255;
}
