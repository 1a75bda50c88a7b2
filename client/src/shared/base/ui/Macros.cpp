#include "ui/Macros.h"

namespace CApp {

Macro* macroList = nullptr;
int32_t macroDelay = 0;

void LoadMacros() {}
void FreeMacros() {}
void StartMacro(int32_t) {}
void UpdateMacros() {}

} // namespace CApp
