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

// A picture larger than this is not made (no mobile's frames come near it).
constexpr int64_t LARGEST_PICTURE = 256 * 1024;

// Each run of a frame with pixels, where it lands relative to the anchor. False at the first
// run above the one before: a frame drawn into a rectangle stops at its first run below it,
// so such a frame would not draw the same in every rectangle.
template <class Visit>
bool forEachRun(const AnimFrames::Frame& frame, bool mirror, Visit&& visit) {
    AnimFrames::RunReader reader(frame);
    AnimFrames::Run run;
    int32_t last = INT_MIN;
    while (reader.Next(run)) {
        if (run.yOffset < last) return false;
        last = run.yOffset;
        if (run.count != 0) visit(run.yOffset, mirror ? -run.xOffset - run.count : run.xOffset, run.count);
    }
    return true;
}

// Works the picture out from the key's frames; false when it cannot be drawn as one.
bool compose(const Key& key, Picture& p) {
    int32_t left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const Key::Part& part : key.parts) {
        if (AnimFrames::HueReadsUnder(part.hue)) return false;
        const bool ordered = forEachRun(part.frame, key.Mirror(), [&](int32_t row, int32_t start, int32_t count) {
            left = std::min(left, start);
            right = std::max(right, start + count);
            top = std::min(top, row);
            bottom = std::max(bottom, row + 1);
        });
        if (!ordered) return false;
    }
    if (left >= right) return true; // nothing drawn
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    if (w > INT16_MAX || w * h > LARGEST_PICTURE) return false;
    p.left = left;
    p.top = top;
    p.width = int32_t(w);
    p.height = int32_t(h);
    p.pixels.assign(size_t(w) * size_t(h), 0);
    p.marks.assign(size_t(w) * size_t(h), 0);
    p.first.assign(size_t(h), int16_t(w));
    p.end.assign(size_t(h), 0);
    const Surface surface = WholeSurface(p.pixels.data(), p.width, p.width, p.height);
    for (const Key::Part& part : key.parts) {
        forEachRun(part.frame, key.Mirror(), [&](int32_t row, int32_t start, int32_t count) {
            const size_t r = size_t(row - top);
            p.first[r] = int16_t(std::min<int32_t>(p.first[r], start - left));
            p.end[r] = int16_t(std::max<int32_t>(p.end[r], start - left + count));
        });
        AnimFrames::DrawAnimFrameMarked(surface, p.marks.data(), left, top, key.Mirror(), part.hue, 0, 0, part.frame);
    }
    return true;
}

} // namespace

void Key::Begin(bool mirror) {
    m_mirror = mirror;
    content = CDHDCache::ContentGeneration();
    parts.clear();
    words.clear();
    words.push_back(uint64_t(mirror) | (uint64_t(uint32_t(GraphicManager::redShift)) << 8));
    words.push_back(uint64_t(content) | (uint64_t(HueManager::Generation()) << 32));
    digest = 0;
    for (uint64_t v : words) digest = mix(digest, v);
}

void Key::Add(uint32_t hue, const AnimFrames::Frame& f) {
    parts.push_back({hue, f});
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

const Picture* Compose(const Key& key) {
    if (CDHDCache::ContentGeneration() != key.content) return nullptr;
    auto p = std::make_unique<Picture>();
    p->words = key.words;
    p->drawable = compose(key, *p);
    if (!p->drawable) {
        p->width = p->height = 0;
        p->pixels = p->marks = {};
        p->first = p->end = {};
    }
    p->lastUse = ++g_clock;
    auto& slot = g_kept[key.digest];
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
