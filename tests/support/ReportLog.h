// Captures the texts of every report (and message box) made while it lives.
#pragma once
#include <string>
#include <vector>

namespace kvtest {

class ReportLog {
public:
    struct Entry {
        std::string caption;
        std::string text;
    };
    ReportLog();
    ~ReportLog();
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    const std::vector<Entry>& reports() const { return m_reports; }
    const std::vector<Entry>& boxes() const { return m_boxes; }
    // The report texts alone, in order.
    std::vector<std::string> texts() const;
    // True when a report had exactly this text.
    bool saw(const std::string& text) const;
    // True when a report with this caption ("KVReport::warning: " etc.) had exactly this text.
    bool saw(const std::string& caption, const std::string& text) const;
    // Number of reports with this caption.
    int count(const std::string& caption) const;
    // True when a report's text contains the fragment.
    bool sawPart(const std::string& fragment) const;
    // True when a report's text starts with the prefix.
    bool sawPrefix(const std::string& prefix) const;
    void clear();

private:
    std::vector<Entry> m_reports;
    std::vector<Entry> m_boxes;
};

// Report captions.
inline const char* const kFatal = "KVReport::fatal: ";
inline const char* const kError = "KVReport::error: ";
inline const char* const kWarning = "KVReport::warning: ";
inline const char* const kMessage = "KVReport::message: ";
inline const char* const kVerbose = "";

} // namespace kvtest
