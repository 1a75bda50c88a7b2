#include "ui/SkillNames.h"

#include <cstring>

namespace Skills {
char names[SKILL_COUNT][SKILL_NAME_SIZE];
uint8_t flags[SKILL_COUNT];
uint16_t values[SKILL_COUNT];
uint16_t baseValues[SKILL_COUNT];
uint8_t lockStates[SKILL_COUNT];

void ClearValues() {
    std::memset(values, 0, sizeof values);
    std::memset(baseValues, 0, sizeof baseValues);
    std::memset(lockStates, 0, sizeof lockStates);
}
} // namespace Skills

namespace {
bool g_skillGumpFlag = false;
}

void LoadSkillNames() {}

void SetSkillGumpFlag(bool flag) { g_skillGumpFlag = flag; }
bool GetSkillGumpFlag() { return g_skillGumpFlag; }
