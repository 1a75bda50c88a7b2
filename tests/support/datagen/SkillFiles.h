// Skill names for tests and the demo: skills.idx / skills.mul, one record a skill: a flag
// byte (bit 0: the skill can be used actively), then the name's characters, not terminated.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/datagen/MulWriter.h"

namespace kvtest {

struct SkillRecord {
    uint8_t flag = 0;
    std::string name;
};

// A record of a flag and a name.
Bytes skillRecordBytes(const SkillRecord& skill);
// The files of these skills, record n = skills[n]; more records (missing, empty, raw) can be
// set on the result before it is written.
MulWriter skillFiles(const std::vector<SkillRecord>& skills);
// skills.idx and skills.mul into `folder` (ending in '/').
bool writeSkillFiles(const std::string& folder, const MulWriter& files);

// The demo's 49 skills, every other one usable, in an order that is not alphabetical.
std::vector<SkillRecord> demoSkills();
bool writeSkillDemoFiles(const std::string& folder);

// A skillgrp.mul image: the count, the names of groups 1..count - 1 (17 bytes each, cut at
// 16 characters), 50 group numbers; `names` may hold fewer or more names than the count
// asks for, `groups` fewer or more than 50 numbers (missing ones are 0), and `cutTo` (when
// not negative) cuts the image to that many bytes.
Bytes skillGroupBytes(int32_t count, const std::vector<std::string>& names, const std::vector<int32_t>& groups,
                      int32_t cutTo = -1);

} // namespace kvtest
