#include "support/ReportLog.h"

#include "app/KVReport.h"
#include "platform/System.h"

namespace kvtest {

ReportLog::ReportLog() {
    KVReport::setSink([this](const char* caption, const char* text) { m_reports.push_back({caption, text}); });
    plat::setMessageBoxLogSink([this](const char* caption, const char* text) { m_boxes.push_back({caption, text}); });
}

ReportLog::~ReportLog() {
    KVReport::setSink(nullptr);
    plat::setMessageBoxLogSink(nullptr);
}

bool ReportLog::saw(const std::string& text) const {
    for (auto& e : m_reports)
        if (e.text == text) return true;
    return false;
}

bool ReportLog::saw(const std::string& caption, const std::string& text) const {
    for (auto& e : m_reports)
        if (e.caption == caption && e.text == text) return true;
    return false;
}

int ReportLog::count(const std::string& caption) const {
    int n = 0;
    for (auto& e : m_reports)
        if (e.caption == caption) ++n;
    return n;
}

bool ReportLog::sawPart(const std::string& fragment) const {
    for (auto& e : m_reports)
        if (e.text.find(fragment) != std::string::npos) return true;
    return false;
}

void ReportLog::clear() {
    m_reports.clear();
    m_boxes.clear();
}

} // namespace kvtest
