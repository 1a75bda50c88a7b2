// Captures every report text while it lives (KVReport::setSink), for checking log lines.
#pragma once
#include <string>
#include <vector>

#include "app/KVReport.h"

namespace kvtest {

class ReportCapture {
public:
    ReportCapture() {
        KVReport::setSink([this](const char*, const char* text) { m_texts.emplace_back(text ? text : ""); });
    }
    ~ReportCapture() { KVReport::setSink(nullptr); }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    const std::vector<std::string>& texts() const { return m_texts; }
    bool saw(const std::string& text) const {
        for (const std::string& t : m_texts)
            if (t == text) return true;
        return false;
    }
    bool sawPart(const std::string& part) const {
        for (const std::string& t : m_texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    void clear() { m_texts.clear(); }

private:
    std::vector<std::string> m_texts;
};

} // namespace kvtest
