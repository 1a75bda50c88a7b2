// The skill groups' file skillgrp.mul: beside the character's kv.cfg copy
// ("Desktop/<account>/<shard>/<character>/skillgrp.mul") when a shard and a character are
// known and that file exists, else "skillgrp.mul" on the search paths. Written through a
// temporary file renamed into place.
#pragma once

// Gives the skill names placeholders while none are loaded, resets the groups to one
// ("Miscellaneous") and reads the file; a missing or bad file leaves the defaults.
void LoadSkillGroups();
// Writes the groups; logs a report when no file can be written.
void SaveSkillGroups();
// The gump manager loads and saves through these, and the skill window's server-message
// entries are filled.
void InstallSkillGroupHooks();
