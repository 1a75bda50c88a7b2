/*
 * Keeps the table of skill groups and converts it to and from the bytes of skillgrp.mul. Groups
 * are numbered without gaps, so Append adds at the end, while Delete closes the hole and renumbers
 * the skills with it. ParseSkillGroups fills a separate table and hands it over only once
 * everything was read, so a failure leaves the caller's table untouched.
 */
#include "ingame/SkillGroups.h"

#include <cstring>

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "ui/SkillNames.h"

SkillGroupTable SkillGroups;

void SkillGroupTable::Reset() {
    count = 1;
    std::memset(names, 0, sizeof names);
    std::memset(groupOfSkill, 0, sizeof groupOfSkill);
    SetName(0, "Miscellaneous");
}

void SkillGroupTable::SetName(int32_t index, const char* name) {
    if (index < 0 || index >= SKILL_GROUP_MAX || !name) return;
    std::strncpy(names[index], name, SKILL_GROUP_NAME_SIZE - 1);
    // strncpy writes no terminator when the name has 16 or more characters, so the last byte is
    // set here.
    names[index][SKILL_GROUP_NAME_SIZE - 1] = 0;
}

bool SkillGroupTable::HasSkills(int32_t group) const {
    for (int32_t g : groupOfSkill)
        if (g == group) return true;
    return false;
}

bool SkillGroupTable::Append() {
    if (count >= SKILL_GROUP_MAX) return false;
    SetName(count, "New Group");
    ++count;
    return true;
}

int32_t SkillGroupTable::Delete(int32_t index) {
    // Group 0 is refused because it takes in the skills of deleted groups.
    if (index <= 0 || index >= count) return -1;
    int32_t moved = 0;
    // Deleting group 2 sends its skills to 0 and turns 3 into 2, while 1 stays.
    for (int32_t& g : groupOfSkill) {
        if (g == index) {
            g = 0;
            ++moved;
        } else if (g > index) {
            --g;
        }
    }
    // The names move down in step with the numbers above, so each group keeps its own name.
    for (int32_t i = index; i + 1 < count; ++i) std::memcpy(names[i], names[i + 1], SKILL_GROUP_NAME_SIZE);
    std::memset(names[count - 1], 0, SKILL_GROUP_NAME_SIZE);
    --count;
    return moved;
}

bool ParseSkillGroups(const std::string& bytes, SkillGroupTable& table) {
    ByteReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const int32_t count = int32_t(r.u32le());
    if (!r.ok() || count < 1 || count > SKILL_GROUP_MAX) {
        KVReport::error("LoadSkillGroups: skillgrp.mul holds %d groups (1 to %d allowed); defaults kept.\n",
                        r.ok() ? int(count) : -1, int(SKILL_GROUP_MAX));
        return false;
    }
    // Checked before any name is copied, since the memcpy below reads straight from the bytes.
    // Three groups need 4 + 2 * 17 + 4 * 50 = 238 bytes.
    const size_t need = 4 + size_t(count - 1) * SKILL_GROUP_NAME_SIZE + 4 * SKILL_COUNT;
    if (bytes.size() < need) {
        KVReport::error("LoadSkillGroups: skillgrp.mul is %zu bytes, %zu needed; defaults kept.\n", bytes.size(), need);
        return false;
    }
    SkillGroupTable read;
    read.Reset();
    read.count = count;
    for (int32_t i = 1; i < count; ++i) {
        char name[SKILL_GROUP_NAME_SIZE] = {};
        // The 17th byte stays zero, so a name that fills its whole field is still terminated.
        std::memcpy(name, r.current(), SKILL_GROUP_NAME_SIZE - 1);
        r.skip(SKILL_GROUP_NAME_SIZE);
        read.SetName(i, name);
    }
    int32_t outside = 0;
    for (int32_t& g : read.groupOfSkill) {
        g = int32_t(r.u32le());
        if (g < 0 || g >= count) {
            g = 0;
            ++outside;
        }
    }
    if (!r.ok()) return false;
    if (outside)
        KVReport::error("LoadSkillGroups: %d skills of skillgrp.mul name a group outside 0..%d; put in group 0.\n",
                        int(outside), int(count - 1));
    table = read;
    return true;
}

std::string SkillGroupBytes(const SkillGroupTable& table) {
    const int32_t count = table.count < 1 || table.count > SKILL_GROUP_MAX ? 1 : table.count;
    std::string out;
    auto put32 = [&out](int32_t v) {
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i) out.push_back(char((u >> (8 * i)) & 0xff));
    };
    put32(count);
    for (int32_t i = 1; i < count; ++i) {
        char name[SKILL_GROUP_NAME_SIZE] = {};
        // strncpy pads short names with zeros, which gives every name its fixed 17 bytes.
        std::strncpy(name, table.names[i], SKILL_GROUP_NAME_SIZE - 1);
        out.append(name, SKILL_GROUP_NAME_SIZE);
    }
    for (int32_t g : table.groupOfSkill) put32(g >= 0 && g < count ? g : 0);
    return out;
}
