// Writes the test picture decoded as each movie frame type into a folder, as BMP files for a
// person to look at: qmpictures FOLDER
#include <cstdio>
#include <string>

#include "media/QmDecoder.h"
#include "support/Bmp16.h"
#include "support/RunFolder.h"
#include "support/datagen/QmFrames.h"

// Returns 2 for wrong arguments, 1 if the surfaces cannot be set up or a picture fails, and 0
// otherwise. A failed picture only clears ok, so the ones after it are still tried.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qmpictures FOLDER\n");
        return 2;
    }
    const std::string dir = kvtest::fromStartFolder(argv[1]) + "/";
    const kvtest::QmSampleFrames frames = kvtest::qmSampleFrames(160, 96);
    QmPlayParams params;
    QmDecoder d;
    if (!QmInitSurfaces(d, params, 0xF800, 0x07E0, 0x001F)) return 1;
    bool ok = true;
    auto save = [&](const char* name, int type, const kvtest::QmBytes& frame) {
        // The target is asked for anew for each picture, because the swap that ends every call,
        // failed or not, comes between one picture and the next.
        const Surface& a = QmTargetA(d);
        const std::string path = dir + name;
        if (!QmDecodeFrame(d, type, frame.data(), frame.size()) ||
            !kvtest::writeBmp16(path, a.pixels, a.width, a.height, a.pitch, true)) {
            std::fprintf(stderr, "qmpictures: %s failed\n", name);
            ok = false;
        } else {
            std::printf("%s (%zu bytes)\n", path.c_str(), frame.size());
        }
        QmSwapSurfaces(d);
    };
    // All five frames go through the one decoder d, so their order counts: the delta frame is
    // decoded on what the key frame left there.
    save("type1_key.bmp", QM_FRAME_KEY, frames.key);
    save("type2_delta.bmp", QM_FRAME_DELTA, frames.delta);
    save("type3_dct.bmp", QM_FRAME_DCT, frames.dct);
    save("type4_mpeg.bmp", QM_FRAME_MPEG, frames.mpeg);
    save("type4_mpeg_full_colour.bmp", QM_FRAME_MPEG, frames.mpegFullColour);
    return ok ? 0 : 1;
}
