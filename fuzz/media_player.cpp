// Plays arbitrary bytes as a whole movie file through the player: read-ahead, stores, the
// feeder (silent clock, no device), the play loop, the decoders into exact-size memory
// targets and the subtitle step. Nothing may be read or written outside a payload, a store,
// a ring or a target, and every file must come to an end.
//
// The player's steps are driven here on one thread, as QmPlayFile drives them with its
// feeder thread: a feeder pass after every pass of the loop. Starting and stopping a thread
// for every input, and the yields of its handshakes, would cost more than the playing.
#include "media/QmPlayer.h"
#include "platform/Clock.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t W = 64, H = 48;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::setFakeSleep(true, false);
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.empty()) bytes.push_back(0);
    std::FILE* file = fmemopen(bytes.data(), size, "rb");
    if (!file) return 0;
    // Exact-size targets: an overrun is caught.
    std::vector<uint16_t> a(size_t(2 * W) * H), b(size_t(2 * W) * H);
    QmPlayParams params;
    params.flags = QM_CALLER_FILE | QM_MEMORY_TARGETS | QM_DOUBLE_PIXELS;
    params.file = file;
    params.redMask = 0xF800;
    params.greenMask = 0x07E0;
    params.memoryTargetA = Surface{a.data(), 2 * W, 2 * W, H, ScreenRect{0, 0, 2 * W, H}};
    params.memoryTargetB = Surface{b.data(), 2 * W, 2 * W, H, ScreenRect{0, 0, 2 * W, H}};
    auto player = std::make_unique<QmPlayer>();
    QmPlayer& p = *player;
    p.params = &params;
    params.player = &p;
    // The player's stores (a megabyte, zeroed as the file opens) are lent from input to
    // input: fresh memory for each would cost more than the playing.
    static std::vector<uint8_t> videoStore, audioStore, scratch;
    auto lend = [&] {
        p.videoStore.swap(videoStore);
        p.audioStore.swap(audioStore);
        p.scratch.swap(scratch);
    };
    lend();
    if (QmOpenFile(nullptr, p) != 0) {
        lend(); // back
    } else {
        MovieAudioCreate(p);
        if (params.countAudioChunks ||
            QmInitSurfaces(p.decoder, params, params.redMask, params.greenMask, params.blueMask)) {
            if (QmStartLoop(p, false))
                while (QmPlayLoopPass(p)) QmAudioFeederPass(p);
            QmEndLoop(p);
        }
        lend(); // back
        QmCloseFile(p);
        MovieAudioRelease(p);
        QmFreeDecoder(p.decoder);
    }
    params.player = nullptr;
    std::fclose(file);
    return 0;
}
