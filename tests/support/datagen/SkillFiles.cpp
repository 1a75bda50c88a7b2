/*
 * Turns skill names and flags into indexed records, and builds the image of a skill group file.
 * skillRecordBytes makes one record, skillFiles gathers them in a MulWriter by position, and
 * writeSkillFiles saves the index and data pair; the demo runs that same path on its own list.
 * skillGroupBytes stands apart and returns bytes without saving them.
 */
#include "support/datagen/SkillFiles.h"

namespace kvtest {

// The name has no terminator or length of its own, so its length is the record's size less the
// flag byte: "Fishing" makes 8 bytes.
Bytes skillRecordBytes(const SkillRecord& skill) {
    Bytes b;
    b.reserve(1 + skill.name.size());
    b.push_back(skill.flag);
    b.insert(b.end(), skill.name.begin(), skill.name.end());
    return b;
}

MulWriter skillFiles(const std::vector<SkillRecord>& skills) {
    MulWriter w(int32_t(skills.size()));
    for (size_t i = 0; i < skills.size(); ++i) w.add(int32_t(i), skillRecordBytes(skills[i]));
    return w;
}

Bytes skillGroupBytes(int32_t count, const std::vector<std::string>& names, const std::vector<int32_t>& groups,
                      int32_t cutTo) {
    Bytes b;
    auto put32 = [&b](int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t((uint32_t(v) >> (8 * i)) & 0xff));
    };
    put32(count);
    // Group 0 has no stored name, so names[0] belongs to group 1. A count of 3 writes two names
    // and gives 4 + 34 + 200 = 238 bytes; a count of 1 or less writes none.
    for (int32_t i = 1; i < count; ++i) {
        const std::string name = size_t(i - 1) < names.size() ? names[size_t(i - 1)] : std::string();
        // The 17th byte is always 0, so even a name cut at 16 characters stays terminated.
        for (size_t k = 0; k < 17; ++k) b.push_back(k < 16 && k < name.size() ? uint8_t(name[k]) : 0);
    }
    for (size_t i = 0; i < 50; ++i) put32(i < groups.size() ? groups[i] : 0);
    if (cutTo >= 0 && size_t(cutTo) < b.size()) b.resize(size_t(cutTo));
    return b;
}

bool writeSkillFiles(const std::string& folder, const MulWriter& files) {
    return files.write(folder + "skills.idx", folder + "skills.mul");
}

std::vector<SkillRecord> demoSkills() {
    static const char* const names[] = {
        "Weaving",      "Archery",      "Cartography", "Brewing",     "Lore",         "Fencing",
        "Herding",      "Masonry",      "Tracking",    "Swordplay",   "Alchemy",      "Begging",
        "Camping",      "Cooking",      "Dyeing",      "Evaluating",  "Fishing",      "Forensics",
        "Healing",      "Hiding",       "Inscription", "Juggling",    "Lockpicking",  "Lumberjacking",
        "Maceplay",     "Magery",       "Meditation",  "Mining",      "Musicianship", "Parrying",
        "Peacemaking",  "Poisoning",    "Provocation", "Resistance",  "Snooping",     "Spirit Speak",
        "Stealing",     "Tactics",      "Tailoring",   "Taming",      "Tasting",      "Tinkering",
        "Veterinary",   "Wrestling",    "Anatomy",     "Blacksmithy", "Bowcraft",     "Carpentry",
        "Discordance"};
    std::vector<SkillRecord> skills;
    // The flag is the position's lowest bit: Weaving at 0 gets 0, Archery at 1 gets 1.
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) skills.push_back({uint8_t(i % 2), names[i]});
    return skills;
}

bool writeSkillDemoFiles(const std::string& folder) { return writeSkillFiles(folder, skillFiles(demoSkills())); }

} // namespace kvtest
