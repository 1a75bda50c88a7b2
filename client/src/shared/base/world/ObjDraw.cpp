// Screen bounds and drawing of the world objects drawn from an item art image: statics,
// dynamic items, containers and map items.
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/CircleTrans.h"
#include "render/SkipDrawHandler.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/LandTile.h"
#include "world/TileData.h"
#include "core/Settings.h"
#include "world/objects.h"

namespace {

// The flesh replacement art.
constexpr int32_t FLESH_ART = 24871;

// UpdateBounds and Draw both choose their image here, so the flesh replacement affects the size of
// the bounds as well as the pixels.
ArtImage objectImage(CObj* o) {
    if (CensorFlesh && o->IsCensoredFlesh()) return GetArtImage(FLESH_ART);
    return o->GetArt();
}

// The mode is built in Draw from the tile flag bits under 0x60008, plus 2 for a hue. Bit 8 alone
// gives TranslucentSpan, and with a hue it becomes 0xA, HueTranslucentSpan. A combination without
// a case is copied plainly, such as 0x40000 without a hue.
SpanFn spanForMode(uint32_t mode) {
    switch (mode) {
    case 2:
    case 0x20002: return HueSpan;
    case 8:
    case 0x40008: return TranslucentSpan;
    case 0xA: return HueTranslucentSpan;
    case 0x40002:
    case 0x60002: return PartialHueSpan;
    case 0x4000A: return PartialHueTranslucentSpan;
    case 0x20008:
    case 0x60008: return FaintSpan;
    case 0x10: return BloodCensorSpan;
    default: return CopySpan;
    }
}

} // namespace

CObj* g_pickUpHighlight = nullptr;

// Compares the top of the object, its z plus its height, with the player's z. It reads screenRect,
// so UpdateBounds must have run before.
bool InTransparencyCircle(CObj* obj) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!obj || !player) return false;
    return CircleTrans::Contains(obj->IsDynamic(), obj->graphic, obj->z + obj->GetHeight(), player->z,
                                 obj->screenRect);
}

void CObj::UpdateBounds() {
    const int32_t isoXp = 22 * (x - y + 6144), isoYp = 22 * (x + y);
    ArtImage img = objectImage(this);
    if (img) {
        int32_t w = img.width(), h = img.height();
        // The second copy of a stack is drawn 5 pixels right and down, so the bounds grow by the
        // same amount.
        if (IsDrawnAsStack()) {
            w += 5;
            h += 5;
        }
        // Each unit of z lifts the image 4 pixels. At x 100, y 100, z 10, isoYp is 4400 and the
        // bottom is 4403; an image 60 high has its top at 4343.
        screenRect.bottom = isoYp - 4 * z + 43;
        screenRect.top = screenRect.bottom - h;
        screenRect.left = isoXp - (w >> 1);
        screenRect.right = screenRect.left + w;
    } else {
        screenRect.top = isoYp - 4 * z;
        screenRect.bottom = screenRect.top + 44;
        screenRect.left = isoXp;
        screenRect.right = screenRect.left + 44;
    }
}

void CObj::Draw(const Surface& target, int32_t originX, int32_t originY) {
    if (graphic == 1 || (graphic >= 8600 && graphic <= 8610)) return;
    const bool ghost = CObjectManager::PlayerIsGhost();
    // IsDynamic is tested first because only a CDynamicObj has statusFlags. A ghost player sees
    // everything drawn here in grey.
    const bool greyed = (IsDynamic() && (static_cast<CDynamicObj*>(this)->statusFlags & 0x80)) || ghost;
    ArtImage img = objectImage(this);
    const bool stack = IsDrawnAsStack();
    const uint32_t flags = GetTileFlags();
    if (flags & TileFlag::NO_DRAW) return;
    const int32_t sx = screenRect.left - originX, sy = screenRect.top - originY;
    if (!img) {
        if (greyed) DrawLandTileGrey(target, 0, sx, sy);
        else DrawLandTile(target, 0, sx, sy);
        return;
    }
    // Tests the object's own hue, not the grey one, so such an object stays undrawn when greyed
    // too.
    if (hue > 60000) return;
    const uint16_t drawnHue = greyed ? 995 : hue;
    const bool pickedUp = this == g_pickUpHighlight;
    // Hues count from 1 and the index from 0, so the grey hue 995 becomes 994. Hue 0 gives -1,
    // which goes with a mode that has no hue bit.
    const int32_t hueIndex = pickedUp ? 53 : int32_t(drawnHue) - 1;
    // Greyed objects drop their tile flag bits and, as 995 is not 0, end in mode 2, the plain
    // HueSpan.
    uint32_t mode = greyed ? 0 : (flags & 0x60008);
    if (drawnHue != 0 || pickedUp) mode += 2;
    // Replaces the whole mode, including the 2 added for a picked-up object, but only when no hue
    // is drawn.
    if (drawnHue == 0 && CensorBlood && IsCensoredBlood()) mode = 0x10;
    const SpanFn span = spanForMode(mode);
    // screenRect was computed when the item was listed; the image may have changed since
    // (flesh censoring, the amount graphics, the graphic increment), so the drawing is
    // clipped to the target, never trusted to lie inside it.
    if (UseCircleTrans && span != FaintSpan && InTransparencyCircle(this)) {
        // The circle needs the view position as well, while sx and sy are already relative to the
        // target.
        const int32_t viewX = originX - ViewOffset.x, viewY = originY - ViewOffset.y;
        CircleTrans::BlitSprite(target, viewX, viewY, span, img, sx, sy, hueIndex);
        if (stack) CircleTrans::BlitSprite(target, viewX, viewY, span, img, sx + 5, sy + 5, hueIndex);
    } else {
        SkipDraw(target, span, img, sx, sy, hueIndex);
        if (stack) SkipDraw(target, span, img, sx + 5, sy + 5, hueIndex);
    }
}
