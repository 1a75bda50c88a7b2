#include "ingame/CPointerGump.h"

#include <algorithm>

#include "core/AppState.h"
#include "net/ExtendedSenders.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CGumpManager.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/objects.h"

namespace {

// The base art of each arrow set.
constexpr int32_t ARROW_SET_BASE[CPointerGump::ARROW_SETS] = {CPointerGump::BASE_ART, CPointerGump::BASE_ART,
                                                               CPointerGump::BASE_ART};

int32_t validSet(int32_t set) { return set >= 0 && set < CPointerGump::ARROW_SETS ? set : 0; }

} // namespace

CPointerGump::CPointerGump(int32_t tx, int32_t ty, int32_t set)
    : CGump(0, 0, nullptr, nullptr, 1, 0, 0), targetX(tx), targetY(ty), arrowSet(validSet(set)) {
    label = "pointer gump";
    drawArrow(ARROW_SET_BASE[arrowSet], false);
}

void CPointerGump::Close() {
    if (!IsAlive()) return;
    if (CGumpManager::pointerGump == this) CGumpManager::pointerGump = nullptr;
    CGump::Close();
}

int32_t CPointerGump::ArrowArt(int32_t set, int32_t direction) {
    const int32_t base = ARROW_SET_BASE[validSet(set)];
    const int32_t octant = (direction & 255) / 32;
    return octant < 7 ? base + octant + 1 : base;
}

void CPointerGump::drawArrow(int32_t art, bool hued) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    width = w;
    height = h;
    stride = w;
    if (frames.empty()) SetFrameCount(1);
    frames[0] = std::make_unique<FrameBitmap>(w, h, w);
    // The art fills the frame made at its size; drawing stays inside it.
    if (hued) DrawGumpArt(HueSpanTransparent, art, 0, 0, frames[0]->surface(), BLINK_HUE - 1); // entry of hue 35
    else DrawGumpArt(CopySpanTransparent, art, 0, 0, frames[0]->surface());
    shownArt = art;
    shownHued = hued ? 1 : 0;
}

void CPointerGump::ShowDirection(int32_t direction, bool hued) { drawArrow(ArrowArt(arrowSet, direction), hued); }

void CPointerGump::Draw(const ScreenRect& rect) {
    if (!visible || !AppState::inWorld) return;
    DrawFrame(rect);
}

int32_t CPointerGump::HitTest(int32_t hx, int32_t hy) { return hx >= 0 && hy >= 0 && hx < width && hy < height; }

void CPointerGump::OnLButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    SendPointerClick(0);
}

void CPointerGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    SendPointerClick(1);
}

void CPointerGump::Update() {
    bool hued = false;
    if (++blinkTicks > BLINK_PERIOD) {
        blinkTicks = 0;
        hued = true;
    }
    // The target is the map's cell the server named; the player and the screen are in the
    // centre's frame, where the cell lies beside the player across the seam.
    const FrameCell target = MapManager::ToFrame(MapCell(targetX, targetY));
    // The arrow for the direction from the player's tile to the target tile: the arrow arts
    // follow the map's directions (north is up and to the right on the screen).
    int32_t direction = 0;
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) direction = ArrowAngle(player->x, player->y, target.x, target.y);
    ShowDirection(direction, hued);

    int32_t tx = 0, ty = 0;
    GraphicManager::TileToScreen(target.x, target.y, tx, ty);

    int32_t areaX = 0, areaY = 0;
    uiHooks.playAreaOffset(&areaX, &areaY);
    int64_t nx = int64_t(tx) + areaX, ny = int64_t(ty) + areaY;
    // Held inside the play area (the game view gump itself has no size).
    if (uiHooks.gameView()) {
        const int64_t right = int64_t(areaX) + GraphicManager::getGameplayWindowPixelWidth() - width;
        const int64_t bottom = int64_t(areaY) + GraphicManager::getGameplayWindowPixelHeight() - height;
        nx = std::clamp<int64_t>(nx, areaX, std::max<int64_t>(areaX, right));
        ny = std::clamp<int64_t>(ny, areaY, std::max<int64_t>(areaY, bottom));
    }
    nx = std::clamp<int64_t>(nx, INT32_MIN / 2, INT32_MAX / 2);
    ny = std::clamp<int64_t>(ny, INT32_MIN / 2, INT32_MAX / 2);
    MoveBy(this, int32_t(nx - x), int32_t(ny - y), 0);
}

void ShowPointerGump(int32_t x, int32_t y, int32_t show) {
    CGump* open = CGumpManager::pointerGump;
    if (open && ValidGump(open, __LINE__) && open->IsPointerGump()) {
        auto* arrow = static_cast<CPointerGump*>(open);
        if (show) {
            arrow->targetX = x;
            arrow->targetY = y;
            arrow->SetVisible(true);
        } else {
            arrow->SetVisible(false);
        }
        return;
    }
    // The show byte also picks the arrow set: one outside the table is set 0.
    auto* arrow = new CPointerGump(x, y, show);
    CGump::Link(arrow, nullptr);
    arrow->SetVisible(show);
    CGumpManager::pointerGump = arrow;
}
