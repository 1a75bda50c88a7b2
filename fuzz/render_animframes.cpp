// Feeds arbitrary bytes as an animation record to the frame, shadow and hit-test readers
// and to the seated and the dressed mobiles' composers: nothing may be read outside the
// record or written outside the target or a composer's picture.
#include "render/AnimFrames.h"
#include "world/MobilePictures.h"
#include "world/SeatedMobiles.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exact-size copy, so that a read past the record is caught.
    std::unique_ptr<uint8_t[]> rec(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(rec.get(), data, size);
    AnimFrames::Record record;
    if (!AnimFrames::OpenRecord(rec.get(), size, record)) return 0;
    constexpr int W = 96, H = 96;
    std::vector<uint16_t> target(size_t(W) * H, 0x1234);
    const Surface surface = WholeSurface(target.data(), W, W, H);
    const uint32_t frames = record.frameCount < 4 ? record.frameCount : 4;
    // The record's frames as the layers of one dressed mobile, with the first one's shadow.
    MobilePictures::Key key;
    key.Begin((size & 1) != 0);
    for (uint32_t i = 0; i < frames; ++i) {
        AnimFrames::Frame f;
        if (AnimFrames::GetFrame(record, i, f) != AnimFrames::FrameResult::Found) continue;
        const bool mirror = (i & 1) != 0;
        AnimFrames::DrawAnimFrame(surface, 0, 0, mirror, i * 0x4001u, 48, 60, f);
        AnimFrames::DrawAnimFrame(ClippedSurface(surface, ScreenRect{10, 10, 40, 40}), -7, 3, !mirror, 0x8005, 30, 30, f);
        AnimFrames::DrawAnimShadow(surface, 0, 0, mirror, 48, 60, f);
        for (int32_t y = 40; y < 64; y += 3) (void)AnimFrames::HitTestAnimFrame(48, y, mirror, 48, 60, f);
        Seats::SitComposer::Begin(int32_t(i * 2), mirror, 10, -20);
        Seats::SitComposer::AddFrame(0x8003, f);
        Seats::SitComposer::Present(surface);
        (void)Seats::SitComposer::PixelAt(40, 40);
        if (i == 0) key.AddShadow(f);
        key.Add(i * 0x4001u, f);
    }
    if (const MobilePictures::Picture* picture = MobilePictures::Compose(key); picture && MobilePictures::Drawable(*picture)) {
        MobilePictures::Draw(*picture, surface, 0, 0, 48, 60);
        MobilePictures::Draw(*picture, ClippedSurface(surface, ScreenRect{10, 10, 40, 40}), -7, 3, 30, 30);
        MobilePictures::Draw(*picture, surface, 0, 0, -3000, 5000);
    }
    // Kept pictures are known by where their frames lie, which is this input's copy.
    MobilePictures::ForgetAll();
    return 0;
}
