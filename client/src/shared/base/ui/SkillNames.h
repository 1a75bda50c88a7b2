// The skills: their names with a flag byte each (from the data files, and from the server's
// skill-name list), the player's values, base values and lock states as the server last
// sent them, and whether the next skill list opens the skill window.
#pragma once
#include <cstdint>

constexpr int32_t SKILL_COUNT = 50;
constexpr int32_t SKILL_NAME_SIZE = 80; // 79 characters and the terminator

namespace Skills {
extern char names[SKILL_COUNT][SKILL_NAME_SIZE];
extern uint8_t flags[SKILL_COUNT];
extern uint16_t values[SKILL_COUNT];
extern uint16_t baseValues[SKILL_COUNT];
extern uint8_t lockStates[SKILL_COUNT];
// Zeroes the three value tables.
void ClearValues();
} // namespace Skills

// Loads the skill names (up to 49 records) at start. Nothing reads them yet.
void LoadSkillNames();

// Whether the next skill list opens the skill window: set when the player asks for it,
// cleared by the skill list and by the login confirmation.
void SetSkillGumpFlag(bool flag);
bool GetSkillGumpFlag();
