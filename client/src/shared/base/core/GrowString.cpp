/*
 * Binds the shared text buffer to one growth step and funnels Add and AddNumber through Append, so
 * null or empty input leaves the string as it was.
 */
#include "core/GrowString.h"

#include <cstdio>

GrowString::GrowString() = default;

GrowString::GrowString(const char* text) : Buffer(text, GROW_STEP) {}

GrowString::GrowString(const GrowString& other) : GrowString(other.m_text) {}

GrowString::GrowString(GrowString&& other) noexcept = default;

GrowString& GrowString::operator=(const GrowString& other) {
    copyFrom(other, GROW_STEP);
    return *this;
}

GrowString& GrowString::operator=(GrowString&& other) noexcept = default;

GrowString::~GrowString() = default;

const char* GrowString::Append(const char* text) {
    appendText(text, GROW_STEP);
    return m_text;
}

GrowString& GrowString::Set(const char* text) {
    setText(text, GROW_STEP);
    return *this;
}

GrowString& GrowString::Add(const char* text) {
    Append(text);
    return *this;
}

GrowString& GrowString::AddNumber(int32_t value) {
    // The longest value, -2147483648, takes 11 characters plus the terminator, so 16 bytes hold
    // any int32_t.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    Append(digits);
    return *this;
}
