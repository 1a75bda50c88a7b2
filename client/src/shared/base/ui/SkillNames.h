// The skills: their names with a flag byte each (from the data files, and from the server's
// skill-name list), the order of the names, the player's values, base values and lock states
// as the server last sent them, and whether the next skill list opens the skill window.
//
// The table has 50 slots (skill numbers 0..49, as the server numbers them); the data files
// fill at most the first 49. Both sources go through SetName and end with SetCount, which
// rebuilds the alphabetical order, so the order never names a slot past the count.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t SKILL_COUNT = 50;
constexpr int32_t SKILL_FILE_RECORDS = 49; // records read from skills.idx / skills.mul
constexpr int32_t SKILL_NAME_SIZE = 80;    // 79 characters and the terminator

namespace Skills {
// The names, flags and order are the program's (the data files', replaced by a shard's list
// when it sends one); the values, base values and lock states below are the character's and
// go with the game connection (CApp::EndSession).
extern char names[SKILL_COUNT][SKILL_NAME_SIZE];
// First byte of each record: bit 0 set = the skill can be used actively.
extern uint8_t flags[SKILL_COUNT];
// Skill numbers sorted by name (byte-wise, unsigned: upper case before lower case); the
// first `count` entries are meaningful.
extern uint8_t order[SKILL_COUNT];
// Slots filled (0..SKILL_COUNT).
extern int32_t count;
// True while the table holds the skill groups' stand-in names, before any are loaded from
// the data files or received; SetCount clears it.
extern bool placeholders;
extern uint16_t values[SKILL_COUNT];
extern uint16_t baseValues[SKILL_COUNT];
extern uint8_t lockStates[SKILL_COUNT];
// Zeroes the three value tables.
void ClearValues();
// Slot `index` gets the flag and the name: `length` bytes, cut at the first zero byte and
// at 79 characters. False (nothing changed) for an index outside the table.
bool SetName(int32_t index, uint8_t flag, const uint8_t* name, size_t length);
// The number of filled slots (clamped to 0..SKILL_COUNT); rebuilds the order.
void SetCount(int32_t filled);
// Whether skill `index` is usable actively (false outside the filled slots).
bool IsUsable(int32_t index);
} // namespace Skills

// Reads the skill names from the data files: records 0..48, the names of the records that
// exist in turn (a missing record leaves no gap: the next one takes its slot), then sorts
// them. Runs at start, and again where the desktop, the macros or the skill window need
// them; each call reloads the table.
void LoadSkillNames();

// Whether the next skill list opens the skill window: set when the player asks for it,
// cleared by the skill list and by the login confirmation.
void SetSkillGumpFlag(bool flag);
bool GetSkillGumpFlag();
