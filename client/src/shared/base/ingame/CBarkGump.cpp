#include "ingame/CBarkGump.h"

// Texts are not measured or drawn yet (no fonts): a bark keeps its text, hue and font, and
// one without a speaker belongs to the top-level gumps.
CBarkGump::CBarkGump(CObj*, const char* text, int32_t hue, int32_t font, CGump* holder, int32_t)
    : m_text(text ? text : ""), m_hue(hue), m_font(font) {
    label = "bark gump";
    CGump::Link(this, holder);
}
