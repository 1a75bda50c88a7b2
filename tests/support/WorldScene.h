// A small world for tests: a temporary install folder for synthetic data files, a memory
// back buffer, and the world model's state reset around each test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/TempDir.h"

#include "render/Surface.h"
#include "world/CMobile.h"
#include "world/objects.h"

namespace kvtest {

// The player's mobile drawn as an item of its graphic (mobile drawing comes with the
// animations), with the player's anchor (the middle of its cell, 20 pixels down). The scene
// owns it: Release leaves it alone.
class TestPlayer : public CPlayerMobile {
public:
    TestPlayer() : CPlayerMobile(1, 400, 0) {}
    void Draw(const Surface& target, int32_t originX, int32_t originY) override { CObj::Draw(target, originX, originY); }
    void UpdateBounds() override { CObj::UpdateBounds(); }
    void AddToDrawList() override { CObj::AddToDrawList(); }
    void RemoveFromDrawList() override { CDrawItem::RemoveFromDrawList(); }
    bool IsHidden() override { return CObj::IsHidden(); }
    uint32_t GetTileFlags() override { return CObj::GetTileFlags(); }
    int32_t GetHeight() override { return CObj::GetHeight(); }
    ArtImage GetArt() override { return CObj::GetArt(); }
    void GetAnchor(int32_t& ax, int32_t& ay) override {
        ax = 22 * (x - y + 6144) + 1;
        ay = 22 * (x + y) - 4 * z + 20;
    }
    void Release() override {}
};

class WorldScene {
public:
    explicit WorldScene(int32_t width = 640, int32_t height = 480);
    ~WorldScene();
    WorldScene(const WorldScene&) = delete;
    WorldScene& operator=(const WorldScene&) = delete;

    const TempDir& dir() const { return m_dir; }
    // Maps the data files written to the folder so far.
    void openData();
    // Fills the buffer with a colour.
    void fill(uint16_t colour);
    uint16_t pixel(int32_t x, int32_t y) const { return m_pixels[size_t(y) * m_width + x]; }
    std::vector<uint16_t>& pixels() { return m_pixels; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    // Draws the whole view through the world pass (no light).
    void drawAll();
    // The scene's pixels as a surface whose pixel (0, 0) is view pixel (0, 0).
    Surface surface();
    // The player, placed at a cell.
    TestPlayer* makePlayer(int32_t x, int32_t y, int32_t z, int32_t body = 400);
    // Saves the buffer as a 24-bit BMP (for a person to look at).
    bool saveBmp(const std::string& path) const;

private:
    TempDir m_dir;
    int32_t m_width, m_height;
    std::vector<uint16_t> m_pixels;
    TestPlayer* m_player = nullptr;
};

} // namespace kvtest
