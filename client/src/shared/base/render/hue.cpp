/*
 * Keeps the hue colours in one static table and turns notoriety codes into configured hues. A full
 * load, from disk or from memory, clears the table, reads whole entries until the data runs out
 * and then sets unusable colours to 1; a patch replaces and corrects eight entries in place. Both
 * raise a shared generation counter, which lets users of the table notice that colours they
 * derived are out of date. Before the first load the table holds zeros, so a load has to come
 * before drawing with hues.
 */
#include "render/hue.h"

#include "core/ByteReader.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"

#include <cstring>
#include <vector>

int32_t GetNotorietyHue(int32_t code) {
    switch (code) {
    case 1: return HighlightColorInnocent;
    case 2: return HighlightColorFriend;
    case 3: return HighlightColorCanAttack;
    case 4: return HighlightColorCriminal;
    case 5: return HighlightColorEnemy;
    case 6: return HighlightColorMurderer;
    default: return 0;
    }
}

namespace HueManager {

namespace {

HueEntry g_hues[HUE_COUNT];
uint32_t g_generation = 0;

// A hued pixel must never be 0, the transparent colour, so 0 (and anything that is not a
// 15-bit colour) becomes 1.
void fixColours(HueEntry& e) {
    for (auto& c : e.colors)
        if (c == 0 || c > 0x7fff) c = 1;
}

// The name field is 20 bytes that need not end in a 0; the last byte is always made one so
// the name can be read as a string.
void readEntry(ByteReader& r, HueEntry& e) {
    for (auto& c : e.colors) c = r.u16le();
    e.tableStart = r.u16le();
    e.tableEnd = r.u16le();
    r.bytes(e.name, sizeof e.name);
    e.name[sizeof e.name - 1] = 0;
}

// Reads as many whole entries as the image holds; returns that count.
int32_t parse(const uint8_t* data, size_t length) {
    // Clearing first means entries the data does not reach hold 0, not colours from an earlier
    // load; fixAll later turns those zeros into 1.
    ++g_generation;
    std::memset(g_hues, 0, sizeof g_hues);
    ByteReader r(data, length);
    int32_t e = 0;
    for (; e < HUE_COUNT; ++e) {
        // A four-byte header precedes entries 0, 8, 16 and so on, and it has to be skipped before
        // the entry is read.
        if (e % ENTRIES_PER_GROUP == 0 && !r.skip(4)) break;
        if (!r.has(ENTRY_BYTES)) break;
        readEntry(r, g_hues[e]);
    }
    return e;
}

void fixAll() {
    for (auto& e : g_hues) fixColours(e);
}

} // namespace

void startup() {
    KVReport::message("HueManager::startup: begin.\n");
    std::vector<uint8_t> bytes;
    FILE* f = FileManager::open("hues.mul", "rb");
    if (!f) {
        KVReport::error("File:%s, Function:HueManager::CHueManager(): cannot open file ''. in-game colours may no be "
                        "correct.\n",
                        __FILE__);
        ++g_generation;
        std::memset(g_hues, 0, sizeof g_hues);
    } else {
        int32_t size = FileManager::getOpenFileSize(f);
        size_t wanted = size_t(GROUP_COUNT) * GROUP_BYTES;
        // Reads at most 375 * 708 = 265500 bytes; a reported size of 0 or less asks for that full
        // amount and lets the read decide.
        bytes.resize(size > 0 && size_t(size) < wanted ? size_t(size) : wanted);
        size_t got = bytes.empty() ? 0 : FileManager::read(bytes.data(), 1, bytes.size(), f);
        FileManager::close(f);
        int32_t entries = parse(bytes.data(), got);
        if (entries < HUE_COUNT)
            KVReport::error("HueManager::startup: hues.mul holds only %d of %d hues; the rest stay near black.\n",
                            entries, HUE_COUNT);
    }
    fixAll();
}

const HueEntry& GetHueEntry(int32_t index) {
    if (index < 0 || index >= HUE_COUNT) index = 0;
    return g_hues[index];
}

bool ApplyVerdataHueGroup(int32_t group, const uint8_t* data, size_t length) {
    if (group < 0 || group >= GROUP_COUNT) {
        KVReport::error("HueManager::ApplyVerdataHueGroup: hue group %d is outside the table.\n", group);
        return false;
    }
    if (!data || length < size_t(GROUP_BYTES)) {
        KVReport::error("HueManager::ApplyVerdataHueGroup: patch of hue group %d holds %zu bytes, %d needed.\n", group,
                        data ? length : 0, GROUP_BYTES);
        return false;
    }
    // Raised only after both checks, so a refused patch leaves the table and the counter as they
    // were.
    ++g_generation;
    ByteReader r(data, length);
    r.skip(4);
    for (int32_t i = 0; i < ENTRIES_PER_GROUP; ++i) {
        // Entry 3 of group 2 lands at 2 * 8 + 3 = 19.
        HueEntry& e = g_hues[group * ENTRIES_PER_GROUP + i];
        readEntry(r, e);
        fixColours(e);
    }
    return true;
}

uint32_t Generation() { return g_generation; }

void LoadFromBytes(const uint8_t* data, size_t length) {
    parse(data, length);
    fixAll();
}

} // namespace HueManager
