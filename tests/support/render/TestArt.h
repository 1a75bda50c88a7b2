// In-memory art for render tests: an art store that serves records to GetArtImage, and
// draw items that draw a run-length image or stand in for land, mobiles and the player.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "render/DrawItem.h"
#include "render/SkipDrawHandler.h"

namespace kvtest {

// Serves the records put into it through SkipDrawHandler's art record source while it
// lives (one store at a time).
class ArtStore {
public:
    ArtStore();
    ~ArtStore();
    ArtStore(const ArtStore&) = delete;
    ArtStore& operator=(const ArtStore&) = delete;
    void put(int32_t id, std::vector<uint8_t> record) { m_records[id] = std::move(record); }
    void remove(int32_t id) { m_records.erase(id); }
    ArtImage image(int32_t id) const;

private:
    static const uint8_t* lookup(int32_t id, size_t* length);
    std::map<int32_t, std::vector<uint8_t>> m_records;
    const uint8_t* (*m_previousSource)(int32_t, size_t*) = nullptr;
    static ArtStore* s_current;
};

// A world item that draws an art image of the store at its world-screen position
// (sx = 22 * isoX, sy = 22 * isoY - 4 * z, left-top of the image) through a span function.
class ArtItem : public CDrawItem {
public:
    ArtItem(int32_t artId, int16_t mapX, int16_t mapY, int16_t mapZ, SpanFn span = CopySpanTransparent,
            int32_t hue = -1);
    void Draw(const Surface& target, int32_t originX, int32_t originY) override;
    void UpdateBounds() override;
    bool IsObj() override { return true; }
    bool IsLand() override { return m_land; }
    bool IsDynamic() override { return m_dynamic; }
    bool IsMobile() override { return m_mobile; }
    bool IsPlayer() override { return m_player; }

    int32_t artId;
    SpanFn span;
    int32_t hue;
    bool m_land = false, m_dynamic = true, m_mobile = false, m_player = false;
    uint32_t serial = 0;
    int32_t draws = 0;
    static int32_t released;
    void Release() override {
        ++released;
        CDrawItem::Release();
    }
    // Lists a land item with key z - 1 (land tiles file themselves that way).
    void AddToDrawList() override;
};

} // namespace kvtest
