#include "core/KVReport.h"
#include "core/MonochromeMonitor.h"

#include "platform/Files.h"
#include "platform/System.h"

#include <cstdio>
#include <cstring>

namespace KVReport {

namespace {
bool g_started = false;
bool g_stopped = false;
bool g_errata = false;
int g_instance = 0;
FILE* g_log = nullptr;
char g_buffer[2048];
int g_level = 0;
Sink g_sink;

const char* const kCaptionFatal = "KVReport::fatal: ";
const char* const kCaptionError = "KVReport::error: ";
const char* const kCaptionWarning = "KVReport::warning: ";
const char* const kCaptionMessage = "KVReport::message: ";
const char* const kCaptionVerbose = "";

// Reports made by the facility about itself keep the level of the outer report.
void nested(const char* caption, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void nested(const char* caption, const char* fmt, ...) {
    int saved = g_level;
    g_level = LEVEL_MESSAGE;
    va_list ap;
    va_start(ap, fmt);
    outputText(caption, fmt, ap);
    va_end(ap);
    g_level = saved;
}

void openLog(const char* pattern, int number) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    if (g_log) std::fclose(g_log);
    g_log = plat::openFile(name, "w", true);
    if (g_log) nested(kCaptionMessage, "KVReport: created file '%s' for writing.\n", name);
    else nested(kCaptionWarning, "KVReport: cannot open file '%s' for writing.\n", name);
}

// Another copy of the program holds the start-up lock: this copy is the second. A lock
// that cannot be made at all says nothing about other copies: the box, and the instance
// number stays as it was.
void testInstance() {
    if (plat::namedLockHeldElsewhere("KVReport::startup")) {
        ++g_instance;
        return;
    }
    switch (plat::lockNamed("KVReport::startup")) {
    case plat::LockResult::Acquired: g_instance = 0; break;
    // Lost a race with a copy starting at the same moment: that copy is the first.
    case plat::LockResult::HeldElsewhere: ++g_instance; break;
    case plat::LockResult::Failed: plat::messageBox("Cannot CreateMutex.", "KVReport::startup:", plat::MB_OK_ERROR); break;
    }
}

void report(int level, const char* caption, const char* fmt, va_list ap) {
    int saved = g_level;
    g_level = level;
    outputText(caption, fmt, ap);
    g_level = saved;
}
} // namespace

void start() {
    if (!g_started && !g_stopped) {
        g_started = true;
        // The instance test comes before the log is named, so that a second copy writes
        // KVReport1.log and never empties the log of the copy that is running.
        testInstance();
        openLog("KVReport%d.log", g_instance);
        nested(kCaptionMessage, "KVReport: starting up...\n");
    } else if (g_started && !g_stopped) {
        nested(kCaptionWarning, "KVReport::start: already started!\n");
    } else if (g_started && g_stopped && !g_errata) {
        g_errata = true;
        char name[64];
        std::snprintf(name, sizeof name, "KVErrata%d.log", g_instance);
        nested(kCaptionWarning,
               "KVReport::start: already started & stopped! look in file '%s' for further information.\n", name);
        openLog("KVErrata%d.log", g_instance);
    } else if (g_started && g_stopped && g_errata) {
        // nothing more
    } else {
        fatal("KVReport::start: !started && stopped => freak occurance!\n");
    }
    MonochromeMonitor::clear();
    nested(kCaptionMessage, "KVReport: started.\n");
}

void stop() {
    if (!g_started) {
        nested(kCaptionWarning, "KVReport::stop: not started!\n");
        return;
    }
    if (g_stopped) {
        nested(kCaptionWarning, "KVReport::stop: already stopped!\n");
        return;
    }
    nested(kCaptionMessage, "KVReport: stopping...\n");
    if (g_log) {
        std::fclose(g_log);
        g_log = nullptr;
    }
    g_stopped = true;
}

int getInstanceCount() { return g_instance; }

void setSink(Sink sink) { g_sink = std::move(sink); }

void outputText(const char* caption, const char* fmt, va_list args) {
    if (!caption && !fmt) return;
    g_buffer[0] = 0;
    if (fmt) {
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(g_buffer, sizeof g_buffer, fmt, copy);
        va_end(copy);
        g_buffer[sizeof g_buffer - 1] = 0;
    }
    if ((g_stopped && !g_errata) || !g_started) {
        char saved[sizeof g_buffer];
        std::memcpy(saved, g_buffer, sizeof saved);
        start();
        nested(kCaptionWarning, "KVReport::outputText: had to call 'start'\n");
        std::memcpy(g_buffer, saved, sizeof saved);
    }
    if (g_log) {
        std::fputs(g_buffer, g_log);
        std::fflush(g_log);
    }
    if (g_sink) g_sink(caption ? caption : "", g_buffer);
    if ((g_level & 0x20) && (g_level & 0x08)) plat::messageBox(g_buffer, caption, plat::MB_OK_ERROR);
}

void fatal(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    report(LEVEL_FATAL, kCaptionFatal, fmt, ap);
    va_end(ap);
    // A launcher must see the failure: exit code 1. During the exit handlers the
    // process ends at once instead of running them again.
    plat::exitProcess(1);
}

#define KV_REPORT_FN(name, lvl, cap)          \
    void name(const char* fmt, ...) {         \
        va_list ap;                           \
        va_start(ap, fmt);                    \
        report(lvl, cap, fmt, ap);            \
        va_end(ap);                           \
    }
KV_REPORT_FN(error, LEVEL_ERROR, kCaptionError)
KV_REPORT_FN(warning, LEVEL_WARNING, kCaptionWarning)
KV_REPORT_FN(message, LEVEL_MESSAGE, kCaptionMessage)
KV_REPORT_FN(verbose, LEVEL_VERBOSE, kCaptionVerbose)
#undef KV_REPORT_FN

} // namespace KVReport
