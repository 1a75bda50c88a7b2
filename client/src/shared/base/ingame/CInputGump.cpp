#include "ingame/CInputGump.h"

namespace CInputGump {
void Redraw(const char*, int32_t, int32_t) {}
} // namespace CInputGump
