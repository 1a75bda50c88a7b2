#include "core/GrowString.h"

#include "core/GrowText.h"

#include <cstdio>
#include <cstring>
#include <utility>

GrowString::GrowString() = default;

GrowString::GrowString(const char* text) {
    if (!text) return;
    m_length = static_cast<int32_t>(std::strlen(text));
    m_capacity = m_length + m_growStep;
    m_text = new char[static_cast<size_t>(m_capacity)];
    std::memcpy(m_text, text, static_cast<size_t>(m_length) + 1);
}

GrowString::GrowString(const GrowString& other) : GrowString(other.m_text) {}

GrowString::GrowString(GrowString&& other) noexcept
    : m_text(std::exchange(other.m_text, nullptr)), m_length(std::exchange(other.m_length, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

GrowString& GrowString::operator=(const GrowString& other) {
    if (this != &other) {
        if (other.m_text) Set(other.m_text);
        else {
            delete[] m_text;
            m_text = nullptr;
            m_length = m_capacity = 0;
        }
    }
    return *this;
}

GrowString& GrowString::operator=(GrowString&& other) noexcept {
    if (this != &other) {
        delete[] m_text;
        m_text = std::exchange(other.m_text, nullptr);
        m_length = std::exchange(other.m_length, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

GrowString::~GrowString() { delete[] m_text; }

const char* GrowString::Append(const char* text) {
    if (!text || !*text) return m_text;
    growtext::append(m_text, m_length, m_capacity, text, static_cast<int32_t>(std::strlen(text)), m_growStep);
    return m_text;
}

GrowString& GrowString::Set(const char* text) {
    if (!text) {
        if (m_text) m_text[0] = 0;
        m_length = 0;
        return *this;
    }
    growtext::assign(m_text, m_length, m_capacity, text, static_cast<int32_t>(std::strlen(text)), m_growStep);
    return *this;
}

GrowString& GrowString::Add(const char* text) {
    Append(text);
    return *this;
}

GrowString& GrowString::AddNumber(int32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    Append(digits);
    return *this;
}
