#include "world/MobilePictures.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "render/GraphicManager.h"
#include "render/hue.h"
#include "world/CDHDCache.h"

namespace MobilePictures {

bool enabled = true;

struct Picture {
    std::vector<uint64_t> words;
    uint32_t lastUse = 0;
    bool drawable = false; // false: the composition is drawn frame by frame
    int32_t left = 0, top = 0, width = 0, height = 0; // relative to the anchor
    std::vector<uint16_t> pixels;                      // 0 where nothing was written
    std::vector<uint16_t> marks;                       // 0xFFFF where a frame wrote
    std::vector<int16_t> first, end;                   // each row's written columns
    size_t bytes() const { return sizeof(Picture) + (pixels.size() + marks.size()) * 2 + (first.size() + end.size()) * 2 + words.size() * 8; }
};

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

// The kept pictures by their key's digest, and the bytes they take.
std::unordered_map<uint64_t, std::unique_ptr<Picture>> g_kept;
size_t g_keptBytes = 0;
uint32_t g_clock = 0;
uint32_t g_generation = 0;
constexpr size_t KEPT_BYTES = size_t(64) << 20;

// Where a picture is composed: columns -ANCHOR_X .. WIDTH - ANCHOR_X - 1 and rows -ANCHOR_Y ..
// HEIGHT - ANCHOR_Y - 1 around the anchor (a run's row is a signed 10-bit offset, so every
// row fits). Kept clear between compositions; each row's written columns are tracked.
constexpr int32_t WIDTH = 512, HEIGHT = 1024, ANCHOR_X = 256, ANCHOR_Y = 512;
std::vector<uint16_t> g_pixels, g_marks;
std::vector<int16_t> g_first, g_end;

struct Build {
    std::vector<uint64_t> words;
    bool mirror = false;
    bool usable = true;
    int32_t left = WIDTH, top = HEIGHT, right = 0, bottom = 0; // what the frames reached
} g_build;

void forgetOldest() {
    std::vector<std::pair<uint32_t, uint64_t>> ages;
    ages.reserve(g_kept.size());
    for (const auto& [digest, p] : g_kept) ages.emplace_back(p->lastUse, digest);
    std::sort(ages.begin(), ages.end());
    for (const auto& [age, digest] : ages) {
        if (g_keptBytes <= KEPT_BYTES * 3 / 4) break;
        auto it = g_kept.find(digest);
        g_keptBytes -= it->second->bytes();
        g_kept.erase(it);
        ++g_generation;
    }
}

// The rows and columns a frame's runs reach, in the composing area; false when they do not
// fit it or a run lies above the one before (a frame drawn into a rectangle stops at its first
// run below it, so such a frame would not draw the same in every rectangle).
bool reach(const AnimFrames::Frame& frame, bool mirror) {
    AnimFrames::RunReader reader(frame);
    AnimFrames::Run run;
    int32_t last = INT_MIN;
    while (reader.Next(run)) {
        if (run.yOffset < last) return false;
        last = run.yOffset;
        if (run.count == 0) continue;
        const int32_t start = (mirror ? -run.xOffset - run.count : run.xOffset) + ANCHOR_X;
        if (start < 0 || start + run.count > WIDTH) return false;
        const int32_t row = run.yOffset + ANCHOR_Y;
        g_first[size_t(row)] = int16_t(std::min<int32_t>(g_first[size_t(row)], start));
        g_end[size_t(row)] = int16_t(std::max<int32_t>(g_end[size_t(row)], start + run.count));
        g_build.left = std::min(g_build.left, start);
        g_build.right = std::max(g_build.right, start + run.count);
        g_build.top = std::min(g_build.top, row);
        g_build.bottom = std::max(g_build.bottom, row + 1);
    }
    return true;
}

} // namespace

void Key::Begin(bool mirror) {
    m_mirror = mirror;
    m_keepable = true;
    words.clear();
    words.push_back(uint64_t(mirror) | (uint64_t(uint32_t(GraphicManager::redShift)) << 8));
    words.push_back(uint64_t(CDHDCache::ContentGeneration()) | (uint64_t(HueManager::Generation()) << 32));
    digest = 0;
    for (uint64_t v : words) digest = mix(digest, v);
}

void Key::Add(uint32_t hue, const AnimFrames::Frame& f) {
    if (AnimFrames::HueReadsUnder(hue)) m_keepable = false;
    const uint64_t shape = uint64_t(f.width) | (uint64_t(f.height) << 16) | (uint64_t(uint16_t(f.centreX)) << 32) |
                           (uint64_t(uint16_t(f.centreY)) << 48);
    for (uint64_t v : {uint64_t(hue), uint64_t(reinterpret_cast<uintptr_t>(f.palette)),
                       uint64_t(reinterpret_cast<uintptr_t>(f.runs)), uint64_t(f.runBytes), shape}) {
        words.push_back(v);
        digest = mix(digest, v);
    }
}

const Picture* Find(const Key& key) {
    auto it = g_kept.find(key.digest);
    if (it == g_kept.end() || it->second->words != key.words) return nullptr;
    it->second->lastUse = ++g_clock;
    return it->second.get();
}

void BeginPicture(const Key& key) {
    if (g_pixels.empty()) {
        g_pixels.assign(size_t(WIDTH) * HEIGHT, 0);
        g_marks.assign(size_t(WIDTH) * HEIGHT, 0);
        g_first.assign(HEIGHT, int16_t(WIDTH));
        g_end.assign(HEIGHT, 0);
    }
    g_build.words = key.words;
    g_build.mirror = key.Mirror();
    g_build.usable = key.Keepable();
    g_build.left = WIDTH;
    g_build.top = HEIGHT;
    g_build.right = g_build.bottom = 0;
}

void AddToPicture(uint32_t hue, const AnimFrames::Frame& frame) {
    if (!g_build.usable) return;
    if (AnimFrames::HueReadsUnder(hue) || !reach(frame, g_build.mirror)) {
        g_build.usable = false;
        return;
    }
    const Surface area = WholeSurface(g_pixels.data(), WIDTH, WIDTH, HEIGHT);
    AnimFrames::DrawAnimFrameMarked(area, g_marks.data(), -ANCHOR_X, -ANCHOR_Y, g_build.mirror, hue, 0, 0, frame);
}

const Picture* FinishPicture() {
    auto p = std::make_unique<Picture>();
    p->words = g_build.words;
    p->drawable = g_build.usable;
    const Build& b = g_build;
    if (b.usable && b.left < b.right && b.top < b.bottom) {
        p->left = b.left - ANCHOR_X;
        p->top = b.top - ANCHOR_Y;
        p->width = b.right - b.left;
        p->height = b.bottom - b.top;
        const size_t w = size_t(p->width);
        p->pixels.resize(w * size_t(p->height));
        p->marks.resize(w * size_t(p->height));
        p->first.resize(size_t(p->height));
        p->end.resize(size_t(p->height));
        for (int32_t r = 0; r < p->height; ++r) {
            const size_t from = size_t(b.top + r) * WIDTH + size_t(b.left);
            std::memcpy(&p->pixels[size_t(r) * w], &g_pixels[from], w * 2);
            std::memcpy(&p->marks[size_t(r) * w], &g_marks[from], w * 2);
            const int32_t f = g_first[size_t(b.top + r)], e = g_end[size_t(b.top + r)];
            p->first[size_t(r)] = int16_t(f < e ? f - b.left : 0);
            p->end[size_t(r)] = int16_t(f < e ? e - b.left : 0);
        }
    }
    // The composing area cleared again for the next one.
    if (b.left < b.right && b.top < b.bottom) {
        for (int32_t r = b.top; r < b.bottom; ++r) {
            const size_t from = size_t(r) * WIDTH + size_t(b.left);
            std::fill_n(&g_pixels[from], size_t(b.right - b.left), uint16_t(0));
            std::fill_n(&g_marks[from], size_t(b.right - b.left), uint16_t(0));
            g_first[size_t(r)] = int16_t(WIDTH);
            g_end[size_t(r)] = 0;
        }
    }
    // Kept under the digest Key makes: its words mixed in order from 0.
    uint64_t digest = 0;
    for (uint64_t v : p->words) digest = mix(digest, v);
    p->lastUse = ++g_clock;
    auto& slot = g_kept[digest];
    if (slot) {
        g_keptBytes -= slot->bytes();
        ++g_generation;
    }
    g_keptBytes += p->bytes();
    slot = std::move(p);
    const Picture* kept = slot.get();
    // The newest is never among the oldest forgotten (one picture is at most 2 MB).
    if (g_keptBytes > KEPT_BYTES) forgetOldest();
    return kept;
}

bool Drawable(const Picture& p) { return p.drawable; }

void Draw(const Picture& p, const Surface& target, int32_t originX, int32_t originY, int32_t ax, int32_t ay) {
    if (!target.pixels || target.clip.empty() || p.width == 0) return;
    const ScreenRect& clip = target.clip;
    const int32_t px = ax - originX + p.left, py = ay - originY + p.top;
    const int32_t r0 = std::max(0, clip.top - py), r1 = std::min(p.height, clip.bottom - py);
    for (int32_t r = r0; r < r1; ++r) {
        const int32_t c0 = std::max<int32_t>(p.first[size_t(r)], clip.left - px);
        const int32_t c1 = std::min<int32_t>(p.end[size_t(r)], clip.right - px);
        if (c0 >= c1) continue;
        uint16_t* dst = target.row(py + r) + px;
        const uint16_t* src = &p.pixels[size_t(r) * size_t(p.width)];
        const uint16_t* m = &p.marks[size_t(r) * size_t(p.width)];
        for (int32_t c = c0; c < c1; ++c) dst[c] = uint16_t((dst[c] & ~m[c]) | src[c]);
    }
}

void ForgetAll() {
    g_kept.clear();
    g_keptBytes = 0;
    ++g_generation;
}

uint32_t Generation() { return g_generation; }

size_t KeptCount() { return g_kept.size(); }

} // namespace MobilePictures
