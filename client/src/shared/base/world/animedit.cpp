/*
 * Keeps a table of art animations and steps the animated world objects through their frames. Load
 * or LoadFromBytes clears the table and fills it group by group; ApplyPatches then overwrites
 * single groups, so it has to come after loading, which would wipe them. Update advances the
 * shared tick and writes the current frame's offset into each due object.
 */
#include "world/animedit.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/ByteReader.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "world/CObjectManager.h"
#include "world/CVersionManager.h"
#include "world/objects.h"

namespace animCrap {

namespace {

Entry g_entries[ENTRIES];
int32_t g_tick = 0;

void clearTable() {
    for (Entry& e : g_entries) e = Entry{};
}

// One 68-byte entry; a frame count above the 64 offsets is kept at 64.
void readEntry(Entry& e, ByteReader& r) {
    for (int8_t& o : e.offsets) o = int8_t(r.u8());
    e.frameIndex = r.u8();
    e.frameCount = r.u8();
    e.interval = r.u8();
    e.startDelay = r.u8();
    if (e.frameCount > FRAMES) e.frameCount = FRAMES;
    // A stored index past the last frame restarts at 0, as does any index when the count is 0.
    if (e.frameIndex >= e.frameCount) e.frameIndex = 0;
    e.lastTick = 0;
}

// Reads whole groups from the bytes; a group cut short by the end of the data is dropped
// and the entries from there on keep their defaults.
void readGroups(const uint8_t* data, size_t size) {
    ByteReader r(data, size);
    const size_t groups = size / size_t(GROUP_BYTES);
    if (size % size_t(GROUP_BYTES) != 0 && groups < size_t(GROUPS))
        KVReport::warning("animCrap::Load: animdata.mul ends inside group %zu; the rest keep their defaults.\n", groups);
    for (size_t g = 0; g < groups && g < size_t(GROUPS); ++g) {
        // Four leading bytes are skipped, then eight 68-byte entries follow: 548 bytes a group.
        r.skip(4);
        for (int32_t i = 0; i < 8; ++i) readEntry(g_entries[g * 8 + size_t(i)], r);
    }
}

} // namespace

void LoadFromBytes(const uint8_t* data, size_t size) {
    clearTable();
    g_tick = 0;
    if (data && size) readGroups(data, size);
}

bool ApplyGroup(int32_t group, const uint8_t* data, size_t size) {
    if (group < 0 || group >= GROUPS || !data || size < size_t(GROUP_BYTES)) {
        KVReport::error("animCrap::ApplyGroup: patch of group %d with %zu bytes is not a group of the table; ignored.\n",
                        group, size);
        return false;
    }
    ByteReader r(data, size);
    r.skip(4);
    // Group 3 replaces entries 24 to 31.
    for (int32_t i = 0; i < 8; ++i) readEntry(g_entries[size_t(group) * 8 + size_t(i)], r);
    return true;
}

void Load() {
    KVReport::message("animCrap::Load: begin.\n");
    clearTable();
    g_tick = 0;
    if (FILE* f = FileManager::open("animdata.mul", "rb")) {
        std::vector<uint8_t> bytes(size_t(GROUPS) * size_t(GROUP_BYTES));
        const size_t got = FileManager::read(bytes.data(), 1, bytes.size(), f);
        FileManager::close(f);
        readGroups(bytes.data(), got);
    }
}

void ApplyPatches() {
    ForEachVersionPatch(VerdataFile::ANIMDATA, [](int32_t index, const uint8_t* data, int32_t length) {
        // A negative length becomes 0, which ApplyGroup refuses, instead of wrapping to a huge
        // size.
        ApplyGroup(index, data, length > 0 ? size_t(length) : 0);
    });
}

Entry* GetEntry(int32_t graphic) { return graphic >= 0 && graphic < ENTRIES ? &g_entries[graphic] : nullptr; }

int32_t Tick() { return g_tick; }

void Reset() {
    clearTable();
    g_tick = 0;
}

void Update() {
    // The first tick is 1, so it differs from the lastTick of 0 that readEntry leaves.
    const int32_t t = ++g_tick;
    for (CObj* o = CObjectManager::animatedList.head; o;) {
        if (!ValidateObject(o, "animCrap::Update: either pointer 'pObj' is not valid, or the data it points to is not "
                               "valid. breaking out of loop.\n"))
            break;
        CObj* next = o->animatedNext;
        Entry* e = GetEntry(o->graphic);
        // The interval is tested for 0 before the modulo divides by it. With interval 6 and
        // startDelay 2, an entry is due at ticks 4, 10 and 16.
        if (o->IsHidden() || !e || e->interval == 0 || (int64_t(t) + e->startDelay) % e->interval != 0) {
            o = next;
            continue;
        }
        o->RemoveFromDrawList();
        // Objects with the same graphic share one entry: the first one reached in a tick advances
        // the frame, the others only take it over.
        if (e->lastTick != t) {
            e->frameIndex = uint8_t(e->frameIndex + 1 >= e->frameCount ? 0 : e->frameIndex + 1);
            e->lastTick = t;
        }
        o->graphicIncrement = e->offsets[e->frameIndex < FRAMES ? e->frameIndex : 0];
        o->AddToDrawList();
        o = next;
    }
}

} // namespace animCrap
