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

} // namespace kvtest
