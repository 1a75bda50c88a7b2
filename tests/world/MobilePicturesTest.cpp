// A dressed mobile drawn from its kept picture shows what its frames drawn one over the
// other show, in every rectangle, and after every change of what it is drawn from.
#include "ObjectWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "render/AnimFrames.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "world/DrawPass.h"
#include "render/RenderHooks.h"
#include "render/hue.h"
#include "support/HookScope.h"
#include "support/datagen/AnimWriter.h"
#include "support/datagen/RenderData.h"
#include "world/MobilePictures.h"

using namespace kvtest;

namespace {

constexpr int32_t STANDING = 4;
// Clothes: graphic 5000 + layer, animation 500 + layer.
constexpr int32_t PANTS = 4, SHIRT = 5, HAIR = 11, ROBE = 22, GLOVES = 7;
int32_t graphicOf(int32_t layer) { return 5000 + layer; }

struct PictureWorld : ObjectWorld {
    AnimFilesWriter anims;
    HuesFile hues;
    HookScope<RenderHooks> hooks{renderHooks};

    PictureWorld() {
        for (int32_t l : {PANTS, SHIRT, HAIR, ROBE, GLOVES})
            tiles.item(graphicOf(l)) = {TileFlag::WEARABLE, 1, uint8_t(l), 0, uint16_t(500 + l), 0, 0, 1, "clothes"};
        tiles.item(graphicOf(SHIRT)).flags |= TileFlag::PARTIAL_HUE;
        reload();
        DrawManager::ScrollCells(100, 100);
        ViewOffset.x = 22 * 6144 - 320;
        ViewOffset.y = 22 * 200 - 240;
        loadHues(7);
        // Two frames of a person in each direction group, and clothes over them that cover
        // each other in part; the outline is black (colour 0), which is drawn like any other.
        for (int32_t g = 0; g < 5; ++g) {
            AnimRecordSpec body = spec(), pants = spec(), shirt = spec(), hair = spec(), robe = spec();
            for (int32_t frame = 0; frame < 2; ++frame) {
                FigureSpec fig;
                fig.person = true;
                fig.frames = 4;
                fig.frame = frame;
                fig.group = g;
                body.frames.push_back(makeFigure(fig));
                pants.frames.push_back(makeOverlay(fig, {0, 22, 20, 40, AnimPalette::PANTS}));
                shirt.frames.push_back(makeOverlay(fig, {0, 9, 20, 26, AnimPalette::GREY}));
                hair.frames.push_back(makeOverlay(fig, {4, 0, 16, 7, AnimPalette::HAIR}));
                robe.frames.push_back(makeOverlay(fig, {2, 6, 18, 38, AnimPalette::ROBE}));
            }
            anims.addRecord(AnimFilesWriter::recordIndex(400, STANDING, g), makeAnimRecord(body));
            anims.addRecord(AnimFilesWriter::recordIndex(500 + PANTS, STANDING, g), makeAnimRecord(pants));
            anims.addRecord(AnimFilesWriter::recordIndex(500 + SHIRT, STANDING, g), makeAnimRecord(shirt));
            anims.addRecord(AnimFilesWriter::recordIndex(500 + HAIR, STANDING, g), makeAnimRecord(hair));
            anims.addRecord(AnimFilesWriter::recordIndex(500 + ROBE, STANDING, g), makeAnimRecord(robe));
            // Gloves whose second run lies above the first (a frame drawn into a rectangle
            // stops at its first run below it, so what shows depends on the rectangles).
            AnimRecordSpec gloves = spec();
            AnimFrameSpec f;
            f.width = 12;
            f.height = 30;
            f.runs = {{-6, -8, std::vector<uint8_t>(12, AnimPalette::STEEL)}, {-6, -30, std::vector<uint8_t>(12, AnimPalette::WOOD)}};
            gloves.frames = {f, f};
            anims.addRecord(AnimFilesWriter::recordIndex(500 + GLOVES, STANDING, g), makeAnimRecord(gloves));
        }
        anims.write(dir().path());
        openData();
        makePlayer(90, 90, 0);
        // The real world passes, without light, starting from nothing kept.
        renderHooks.drawWorld = DrawManager::DrawRect;
        renderHooks.lightPass = [](const Surface&, int32_t, int32_t, bool) {};
        renderHooks.beforeWorldPasses = renderHooks.afterWorldPasses = [] {};
        SetFullRedrawPending(false);
        MobilePictures::ForgetAll();
    }
    static AnimRecordSpec spec() {
        AnimRecordSpec r;
        AnimPalette::fill(r.palette);
        r.palette[AnimPalette::OUTLINE] = 0;
        return r;
    }
    void loadHues(int32_t seed) {
        for (int32_t h = 1; h <= 1000; ++h)
            hues.setRamp(h - 1, rgb555((h * seed) % 32, (h * 13) % 32, (h * 3 + seed) % 32 | 1));
        HueManager::LoadFromBytes(hues.bytes().data(), hues.bytes().size());
    }
    // The view drawn whole, frame by frame, over a background of many colours.
    std::vector<uint16_t> drawnWhole() {
        MobilePictures::enabled = false;
        background();
        drawAll();
        MobilePictures::enabled = true;
        return pixels();
    }
    // The view drawn as the dirty-rectangle frames draw it, from the kept pictures: two runs
    // of the world passes, one over each colour of a chequer of 16-pixel squares around the
    // mobiles (the rest of the view shows nothing), so that each mobile is drawn into several
    // rectangles of a run.
    std::vector<uint16_t> drawnInRuns(bool pictures = true) {
        MobilePictures::enabled = pictures;
        background();
        for (int32_t colour = 0; colour < 2; ++colour) {
            DirtyRectList.count = 0;
            for (int32_t y = 160; y < 320; y += 16)
                for (int32_t x = 256; x < 448; x += 16)
                    if ((x / 16 + y / 16) % 2 == colour) DirtyRect(ScreenRect{x, y, x + 16, y + 16});
            RenderDirtyAreas();
        }
        MobilePictures::enabled = true;
        return pixels();
    }
    void background() {
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) pixels()[size_t(y) * size_t(width()) + size_t(x)] = uint16_t((x * 37 + y * 11) & 0x7FFF);
    }
};

TEST(MobilePictures, AKeptPictureShowsWhatTheFramesShowAfterEveryChange) {
    PictureWorld w;
    auto wear = [&](CMobile* m, int32_t layer, uint32_t serial, uint16_t hue) {
        CDynamicObj* item = CObjectManager::MakeObject(serial, graphicOf(layer), 0);
        item->hue = hue;
        CMobile::Equip(item, m, layer);
        return item;
    };
    // The one changed, and a neighbour dressed otherwise that stays as it is.
    CMobile* m = w.mobile(0x10, 400, 100, 100);
    m->standing = 1;
    m->direction = 5;
    wear(m, PANTS, 0x40000001, 90);
    CDynamicObj* shirt = wear(m, SHIRT, 0x40000002, 38);
    wear(m, HAIR, 0x40000003, 0);
    CDynamicObj* robe = nullptr;
    CMobile* other = w.mobile(0x11, 400, 102, 100);
    other->standing = 1;
    other->direction = 5;
    wear(other, SHIRT, 0x40000011, 52);
    wear(other, ROBE, 0x40000012, 0x30);
    other->AddToDrawList();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"as dressed", [] {}},
        {"the body's hue", [&] { m->hue = 33; }},
        {"the shirt's hue", [&] { shirt->hue = 77; }},
        {"the next animation frame",
         [&] {
             m->anim.animating = 1;
             m->anim.action = STANDING;
             m->anim.currentFrame = 1;
         }},
        {"the mirrored facing of the same direction group", [&] { m->direction = 1; }},
        {"a facing of another direction group", [&] { m->direction = 3; }},
        {"a robe put on", [&] { robe = wear(m, ROBE, 0x40000004, 0x21); }},
        // (Hue cleared first: a released object keeps its hue for whoever takes it again.)
        {"the robe taken off", [&] { robe->hue = 0; robe->Release(); }},
        {"moved a cell", [&] { m->PlaceAt(101, 100, 0); }},
        {"the hue table loaded anew", [&] { w.loadHues(11); }},
        {"a shirt hue that darkens what is under it", [&] { shirt->hue = 77 | AnimFrames::HUE_SHADOW; }},
    };
    std::vector<uint16_t> before;
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        m->AddToDrawList();
        for (CMobile* o : {m, other}) {
            const ScreenRect& r = o->screenRect;
            ASSERT_TRUE(r.left - ViewOffset.x >= 256 && r.right - ViewOffset.x <= 448 && r.top - ViewOffset.y >= 160 &&
                        r.bottom - ViewOffset.y <= 320);
        }
        const std::vector<uint16_t> frames = w.drawnWhole();
        EXPECT_NE(frames, before) << "the change shows";
        EXPECT_EQ(w.drawnInRuns(), frames);
        // Drawn again from what was kept.
        EXPECT_EQ(w.drawnInRuns(), frames);
        before = frames;
    }
    EXPECT_GT(MobilePictures::KeptCount(), 0u);
}

// A frame whose runs go back up draws differently in different rectangles: such a mobile is
// drawn frame by frame, as it always was.
TEST(MobilePictures, AFrameWhoseRunsGoBackUpIsDrawnFrameByFrame) {
    PictureWorld w;
    CMobile* m = w.mobile(0x10, 400, 100, 100);
    m->standing = 1;
    m->direction = 5;
    CMobile::Equip(CObjectManager::MakeObject(0x40000001, graphicOf(GLOVES), 0), m, GLOVES);
    m->AddToDrawList();
    const std::vector<uint16_t> frames = w.drawnInRuns(false);
    EXPECT_NE(frames, w.drawnWhole()) << "the rectangles show in what is drawn";
    EXPECT_EQ(w.drawnInRuns(true), frames);
    EXPECT_EQ(w.drawnInRuns(true), frames);
}

} // namespace
