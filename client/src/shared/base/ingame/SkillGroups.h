// The player's skill groups: up to 12 named groups (group 0 "Miscellaneous", never stored
// and never deleted) and the group of each of the 50 skills. They are kept per character
// in skillgrp.mul (little-endian, no header): the count, count - 1 names of 17 bytes for
// groups 1.., then 50 signed 32-bit group numbers by skill number.
//
// The file is outside input: a count outside 1..12 or a file shorter than its layout
// leaves the defaults (logged), a group number outside 0..count - 1 becomes 0.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t SKILL_GROUP_MAX = 12;
constexpr int32_t SKILL_GROUP_NAME_SIZE = 17; // 16 characters and the terminator

struct SkillGroupTable {
    int32_t count = 1;
    char names[SKILL_GROUP_MAX][SKILL_GROUP_NAME_SIZE] = {};
    int32_t groupOfSkill[50] = {};

    // One group, "Miscellaneous", holding every skill.
    void Reset();
    // Group `index` takes the name, cut at 16 characters (nothing outside the table).
    void SetName(int32_t index, const char* name);
    // Whether any skill belongs to the group.
    bool HasSkills(int32_t group) const;
    // Appends a shut group named "New Group"; false when 12 exist.
    bool Append();
    // Deletes group `index` (1..count - 1): its skills go to group 0, later groups move
    // down one. The number of skills moved, or -1 when the group cannot be deleted.
    int32_t Delete(int32_t index);
};

extern SkillGroupTable SkillGroups;

// Reads the table from a file's bytes; false (defaults kept, logged) when they do not
// hold a whole table of 1..12 groups.
bool ParseSkillGroups(const std::string& bytes, SkillGroupTable& table);
// The file's bytes for a table.
std::string SkillGroupBytes(const SkillGroupTable& table);
