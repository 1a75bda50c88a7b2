// A text shown over its speaker (or as a system line when there is none).
#pragma once
#include <cstdint>
#include <string>

#include "ui/CGump.h"

class CObj;

class CBarkGump : public CGump {
public:
    CBarkGump(CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder, int32_t userValue);

    const std::string& text() const { return m_text; }
    int32_t hue() const { return m_hue; }
    int32_t font() const { return m_font; }

private:
    std::string m_text;
    int32_t m_hue;
    int32_t m_font;
};
