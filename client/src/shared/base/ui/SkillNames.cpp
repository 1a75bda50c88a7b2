/*
 * Keeps the skill table in fixed global arrays indexed by skill number. A load walks the file
 * records, packs those present into consecutive slots through SetName, blanks the rest, and ends
 * in SetCount, which sorts slot numbers while the names stay in place.
 */
#include "ui/SkillNames.h"

#include <algorithm>
#include <cstring>

#include "core/KVReport.h"
#include "world/CDHDCache.h"

namespace Skills {
char names[SKILL_COUNT][SKILL_NAME_SIZE];
uint8_t flags[SKILL_COUNT];
uint8_t order[SKILL_COUNT];
int32_t count = 0;
bool placeholders = false;
uint16_t values[SKILL_COUNT];
uint16_t baseValues[SKILL_COUNT];
uint8_t lockStates[SKILL_COUNT];

void ClearValues() {
    std::memset(values, 0, sizeof values);
    std::memset(baseValues, 0, sizeof baseValues);
    std::memset(lockStates, 0, sizeof lockStates);
}

bool SetName(int32_t index, uint8_t flag, const uint8_t* name, size_t length) {
    if (index < 0 || index >= SKILL_COUNT) return false;
    // Stops at 79 at most, leaving room for the terminator; a null name keeps 0 bytes, so the slot
    // becomes an empty string.
    size_t kept = 0;
    while (name && kept < length && kept < SKILL_NAME_SIZE - 1 && name[kept]) ++kept;
    if (kept) std::memcpy(names[index], name, kept);
    names[index][kept] = 0;
    flags[index] = flag;
    return true;
}

void SetCount(int32_t filled) {
    count = std::clamp(filled, 0, SKILL_COUNT);
    placeholders = false;
    std::memset(order, 0, sizeof order);
    for (int32_t i = 0; i < count; ++i) order[i] = uint8_t(i);
    // Byte-wise unsigned comparison; the sort is stable, so equal names keep their numbers' order.
    std::stable_sort(order, order + count, [](uint8_t a, uint8_t b) {
        return std::strcmp(names[a], names[b]) < 0;
    });
}

// The range tests come first, so a bad index never reaches the flags array.
bool IsUsable(int32_t index) { return index >= 0 && index < count && (flags[index] & 1) != 0; }
} // namespace Skills

namespace {
bool g_skillGumpFlag = false;
constexpr int32_t SKILLS_IDX = 15, SKILLS_MUL = 16;
} // namespace

void LoadSkillNames() {
    int32_t filled = 0;
    for (int32_t record = 0; record < SKILL_FILE_RECORDS; ++record) {
        int32_t length = 0;
        const uint8_t* data = CDHDCache::GetCacheItem(SKILLS_IDX, SKILLS_MUL, record, &length, nullptr);
        // A record needs its flag byte; anything shorter counts as missing.
        if (!data || length < 1) {
            if (data) KVReport::error("LoadSkillNames: skill record %d is empty, skipped\n", record);
            // The slot number does not advance: with record 1 missing, record 2 lands in slot 1
            // and overwrites this blank.
            Skills::SetName(filled, 0, nullptr, 0);
            continue;
        }
        // A record of length 1 has a flag but no name, and still takes a slot.
        Skills::SetName(filled, data[0], data + 1, size_t(length - 1));
        ++filled;
    }
    // Slots the files did not fill are empty.
    for (int32_t i = filled; i < SKILL_COUNT; ++i) Skills::SetName(i, 0, nullptr, 0);
    // Must come last, since the sort reads the finished names.
    Skills::SetCount(filled);
}

void SetSkillGumpFlag(bool flag) { g_skillGumpFlag = flag; }
bool GetSkillGumpFlag() { return g_skillGumpFlag; }
