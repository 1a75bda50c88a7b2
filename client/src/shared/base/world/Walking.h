// The player's walking, as the keyboard asks for steps.
#pragma once
#include <cstdint>

// One step from the keyboard in a direction 0-7 (0 north, clockwise).
void RequestKeyStep(int32_t direction);
