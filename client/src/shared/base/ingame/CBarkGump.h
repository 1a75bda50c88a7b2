// A text shown over its speaker (or as a system line when there is none). A bark is one of
// the speaker's overhead texts: linked as its newest when made, unlinked when destroyed.
#pragma once
#include <cstdint>

#include "ui/CGump.h"
#include "world/OverheadText.h"

class CObj;

class CBarkGump : public CGump, public COverheadText {
public:
    CBarkGump(CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder, int32_t userValue);
};
