// Writes the seeds of fuzz_render_animframes into a folder: a readable figure record, a
// record of hand-made runs at the 10-bit edges and an empty frame.
//   fuzz_render_animframes_seeds FOLDER
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/datagen/AnimWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_render_animframes_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = kvtest::fromStartFolder(argv[1]) + "/";
    using namespace kvtest;
    AnimRecordSpec figure;
    AnimPalette::fill(figure.palette);
    for (int32_t i = 0; i < 3; ++i) {
        FigureSpec s;
        s.frame = i;
        s.group = i;
        s.reachBelow = i * 10;
        figure.frames.push_back(makeFigure(s));
    }
    AnimRecordSpec edges;
    AnimFrameSpec f;
    f.width = 60;
    f.height = 60;
    f.runs = {{-512, -512, {1, 2, 3}}, {-40, -60, {4, 5}}, {511, 47, {6}}, {30, -1, std::vector<uint8_t>(40, 7)}};
    edges.frames = {f, AnimFrameSpec{}};
    edges.frames[1].empty = true;
    const Bytes seeds[] = {makeAnimRecord(figure), makeAnimRecord(edges)};
    int n = 0;
    for (const Bytes& b : seeds)
        if (!writeFile(folder + "seed" + std::to_string(n++), std::string(b.begin(), b.end()))) return 1;
    return 0;
}
