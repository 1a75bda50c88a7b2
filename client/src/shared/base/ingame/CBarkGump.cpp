#include "ingame/CBarkGump.h"

// Texts are not measured or drawn yet (no fonts): a bark keeps its text, hue and font, and
// one without a speaker belongs to the top-level gumps.
CBarkGump::CBarkGump(CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder, int32_t userValue)
    : COverheadText(speaker, text, hue, font, userValue) {
    label = "bark gump";
    CGump::Link(this, holder);
}
