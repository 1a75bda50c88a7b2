// Writes one test picture decoded as each movie frame type into a folder, as BMP files for a
// person to look at: qmpictures FOLDER
#include <cmath>
#include <cstdio>
#include <string>

#include "media/QmDecoder.h"
#include "support/Bmp16.h"
#include "support/datagen/QmFrames.h"

namespace {

constexpr int W = 160, H = 96;

kvtest::QmPicture picture() {
    kvtest::QmPicture p{W, H, {}};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = x - 50, dy = y - 48;
            kvtest::QmRgb c{uint8_t(30 + 200 * x / W), uint8_t(40 + 150 * y / H), uint8_t(120 + 80 * std::sin(x * 0.08))};
            if (dx * dx + dy * dy < 30 * 30) c = {230, 200, 40};       // a yellow disc
            if (x >= 100 && x < 150 && y >= 20 && y < 76 && (x / 6) % 2) c = {20, 20, 160}; // blue bars
            p.pixels.push_back(c);
        }
    return p;
}

// A 6 x 6 x 6 colour cube palette and the picture mapped onto it.
std::vector<kvtest::QmRgb> cube() {
    std::vector<kvtest::QmRgb> pal;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) pal.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
    return pal;
}
kvtest::QmBytes indexed(const kvtest::QmPicture& p) {
    kvtest::QmBytes out;
    for (const kvtest::QmRgb& c : p.pixels) out.push_back(uint8_t(36 * ((c.r + 25) / 51) + 6 * ((c.g + 25) / 51) + (c.b + 25) / 51));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qmpictures FOLDER\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const kvtest::QmPicture pic = picture();
    QmPlayParams params;
    QmDecoder d;
    if (!QmInitSurfaces(d, params, 0xF800, 0x07E0, 0x001F)) return 1;
    auto save = [&](const char* name, int type, const kvtest::QmBytes& frame) {
        const bool ok = QmDecodeFrame(d, type, frame.data(), frame.size());
        const Surface& a = QmTargetA(d);
        const std::string path = dir + name;
        if (!ok || !kvtest::writeBmp16(path, a.pixels, a.width, a.height, a.pitch, true)) {
            std::fprintf(stderr, "qmpictures: %s failed\n", name);
            return false;
        }
        std::printf("%s (%zu bytes)\n", path.c_str(), frame.size());
        QmSwapSurfaces(d);
        return true;
    };
    bool ok = save("type1_key.bmp", QM_FRAME_KEY, kvtest::qmKeyFrame(W, H, cube(), kvtest::qmLzPack(indexed(pic))));
    // The delta frame moves the whole picture 8 pixels left and 4 up (the right and bottom edges
    // repeat), and puts a four-colour checker block in every fourth block of the top rows.
    kvtest::QmDeltaSpec delta;
    delta.vectors = {{8, 4}, {0, 4}, {8, 0}, {0, 0}};
    kvtest::QmFourColourBlock checker{{0, 215, 180, 30}, {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2}};
    delta.fourColour = {checker};
    delta.bits = 3;
    for (int by = 0; by < H / 4; ++by)
        for (int bx = 0; bx < W / 4; ++bx) {
            const bool right = bx * 4 + 8 > W - 4, bottom = by * 4 + 4 > H - 4;
            uint32_t i = right ? (bottom ? 3 : 1) : (bottom ? 2 : 0);
            if (by < 4 && bx % 4 == 0) i = 4;
            delta.indexes.push_back(i);
        }
    ok &= save("type2_delta.bmp", QM_FRAME_DELTA, kvtest::qmDeltaFrame(delta));
    ok &= save("type3_dct.bmp", QM_FRAME_DCT, kvtest::qmEncodeType3(pic, 80));
    ok &= save("type4_mpeg.bmp", QM_FRAME_MPEG, kvtest::qmEncodeType4(pic, 80, 0));
    ok &= save("type4_mpeg_full_colour.bmp", QM_FRAME_MPEG, kvtest::qmEncodeType4(pic, 80, QM_TYPE4_FULL_COLOUR));
    return ok ? 0 : 1;
}
