// Skill names from the data files.
#pragma once

// Loads the skill names (up to 49 records) at start. Nothing reads them yet.
void LoadSkillNames();
