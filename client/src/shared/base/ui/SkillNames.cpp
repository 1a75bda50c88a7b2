#include "ui/SkillNames.h"

void LoadSkillNames() {}
