/*
 * Installs itself as the sink of both the report system and the platform's message boxes, and
 * appends each text to one of two lists in order of arrival. The search methods walk the report
 * list only; message boxes are reached through boxes().
 */
#include "support/ReportLog.h"

#include "core/KVReport.h"
#include "platform/System.h"

namespace kvtest {

namespace {
// Null becomes an empty string, so the searches can compare without checking.
ReportLog::Entry entry(const char* caption, const char* text) { return {caption ? caption : "", text ? text : ""}; }
} // namespace

// Both sinks capture this, so the object must stay in place until the destructor has removed them;
// copying is deleted for the same reason.
ReportLog::ReportLog() {
    KVReport::setSink([this](const char* caption, const char* text) { m_reports.push_back(entry(caption, text)); });
    plat::setMessageBoxLogSink([this](const char* caption, const char* text) { m_boxes.push_back(entry(caption, text)); });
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

bool ReportLog::sawPrefix(const std::string& prefix) const {
    // Searching backwards from position 0 can match only at the start: "disk" is found in "disk
    // full" but not in "no disk".
    for (auto& e : m_reports)
        if (e.text.rfind(prefix, 0) == 0) return true;
    return false;
}

std::vector<std::string> ReportLog::texts() const {
    std::vector<std::string> out;
    out.reserve(m_reports.size());
    for (auto& e : m_reports) out.push_back(e.text);
    return out;
}

// Empties the lists but leaves the sinks installed, so later reports are still captured.
void ReportLog::clear() {
    m_reports.clear();
    m_boxes.clear();
}

} // namespace kvtest
