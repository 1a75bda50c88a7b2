/*
 * Carries the skill groups between the global SkillGroups and the character's file as one string
 * of bytes, whose format is left to ParseSkillGroups and SkillGroupBytes. The gump code reaches
 * loading and saving through the two uiHooks entries.
 */
#include "app/SkillGroupFile.h"

#include <cstring>
#include <string>

#include "app/config.h"
#include "core/KVReport.h"
#include "ingame/CSkillGump.h"
#include "ingame/SkillGroups.h"
#include "ui/SkillNames.h"
#include "ui/UiHooks.h"

namespace {
const char* const kFileName = "skillgrp.mul";

// Until the real names are loaded or arrive, the window has nine skills to show.
void placeholderSkills() {
    // Names already present, real ones or earlier placeholders, are kept, so loading again does
    // not overwrite them.
    if (Skills::count > 0) return;
    static const char* const names[] = {"Magic Defense", "Battle Defense", "Stealing", "Hiding", "First Aid",
                                        "Peek", "Melee", "Ranged Weapons", "Alchemy"};
    int32_t i = 0;
    for (const char* name : names) {
        Skills::SetName(i, 0, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
        ++i;
    }
    // After the loop i is 9, one past the last index used, which is the count.
    Skills::SetCount(i);
    Skills::placeholders = true;
}
} // namespace

void LoadSkillGroups() {
    placeholderSkills();
    // Reset comes before the read, so that with no file the groups loaded earlier do not linger.
    SkillGroups.Reset();
    std::string bytes;
    if (!ConfigFile::loadCharacterFile(kFileName, bytes)) return;
    ParseSkillGroups(bytes, SkillGroups);
}

void SaveSkillGroups() {
    const std::string bytes = SkillGroupBytes(SkillGroups);
    if (ConfigFile::writeCharacterFile(kFileName, bytes)) return;
    KVReport::warning("SaveSkillGroups: cannot open file 'skillgump.mul' for writing.\n");
}

void InstallSkillGroupHooks() {
    uiHooks.loadSkillGroups = LoadSkillGroups;
    uiHooks.saveSkillGroups = SaveSkillGroups;
}
