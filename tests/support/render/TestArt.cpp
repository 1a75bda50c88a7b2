/*
 * Feeds made-up art to the renderer through the global artRecord hook and draws it with items that
 * count their draws. A store must outlive the drawing that uses its records, since lookups hand
 * out pointers into them.
 */
#include "support/render/TestArt.h"

#include "render/BackBuffer.h"
#include "render/RenderHooks.h"

namespace kvtest {

ArtStore* ArtStore::s_current = nullptr;
int32_t ArtItem::released = 0;

ArtStore::ArtStore() {
    s_current = this;
    m_previousSource = renderHooks.artRecord;
    renderHooks.artRecord = &ArtStore::lookup;
}

ArtStore::~ArtStore() {
    // A store that a later one has replaced leaves both globals untouched.
    if (s_current == this) {
        s_current = nullptr;
        renderHooks.artRecord = m_previousSource;
    }
}

ArtImage ArtStore::image(int32_t id) const {
    auto it = m_records.find(id);
    if (it == m_records.end()) return {};
    return ArtImage{it->second.data(), it->second.size()};
}

const uint8_t* ArtStore::lookup(int32_t id, size_t* length) {
    if (!s_current) return nullptr;
    auto it = s_current->m_records.find(id);
    if (it == s_current->m_records.end()) return nullptr;
    *length = it->second.size();
    return it->second.data();
}

ArtItem::ArtItem(int32_t id, int16_t mapX, int16_t mapY, int16_t mapZ, SpanFn spanFn, int32_t hueIndex)
    : artId(id), span(spanFn), hue(hueIndex) {
    x = mapX;
    y = mapY;
    z = mapZ;
}

void ArtItem::UpdateBounds() {
    ArtImage img = GetArtImage(artId);
    // For isoX 2, isoY 3 and z 5 the image's left-top lands at (44, 46).
    const int32_t sx = 22 * isoX, sy = 22 * isoY - 4 * z;
    screenRect = ScreenRect{sx, sy, sx + img.width(), sy + img.height()};
}

void ArtItem::Draw(const Surface& target, int32_t originX, int32_t originY) {
    ++draws;
    // The default hue of -1 is passed on as 0.
    SkipDraw(target, span, GetArtImage(artId), screenRect.left - originX, screenRect.top - originY, hue >= 0 ? hue : 0);
}

void ArtItem::AddToDrawList() {
    if (inList == 1) RemoveFromDrawList();
    ListWithKey(m_land ? z - 1 : z);
}

} // namespace kvtest
