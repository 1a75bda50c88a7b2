/*
 * Keeps a singly linked list of effect entries on a mobile and draws them centred on its screen
 * rectangle. Attach and Detach walk the list through the address of each link, so the head pointer
 * and the inner links are changed by the same code. The entries are linked, not copied, and
 * nothing here frees them.
 */
#include "world/AttachedEffects.h"

#include "render/EffectBlit.h"
#include "render/SkipDrawHandler.h"
#include "world/CMobile.h"

namespace AttachedEffects {

void Attach(CMobile* mobile, AttachedEffect* effect) {
    if (!mobile || !effect) return;
    effect->next = nullptr;
    AttachedEffect** link = &mobile->attachedEffects;
    while (*link) {
        if (*link == effect) return;
        link = &(*link)->next;
    }
    *link = effect;
}

void Detach(CMobile* mobile, AttachedEffect* effect) {
    if (!mobile || !effect) return;
    for (AttachedEffect** link = &mobile->attachedEffects; *link; link = &(*link)->next)
        if (*link == effect) {
            *link = effect->next;
            effect->next = nullptr;
            return;
        }
}

void Draw(CMobile* mobile, const Surface& target, int32_t originX, int32_t originY) {
    if (!mobile) return;
    const ScreenRect& r = mobile->screenRect;
    const int32_t cx = (r.left + r.right) >> 1, cy = (r.top + r.bottom) >> 1;
    for (AttachedEffect* e = mobile->attachedEffects; e; e = e->next) {
        const ArtImage img = GetArtImage(e->art + 0x4000);
        if (!img) continue;
        const int32_t w = img.width(), h = img.height();
        // Right and bottom are measured from the halved left and top, so an odd size keeps its
        // full extent: width 45 around 100 gives 78 to 123.
        const ScreenRect rect{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
        DrawArtCentered(target, originX, originY, e->art, rect, e->hue, e->renderMode);
    }
}

} // namespace AttachedEffects
