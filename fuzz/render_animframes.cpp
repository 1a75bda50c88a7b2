// Feeds arbitrary bytes as an animation record to the frame, shadow and hit-test readers
// and to the seated composer: nothing may be read outside the record or written outside
// the target or the composer's picture.
#include "render/AnimFrames.h"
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
    }
    return 0;
}
