// The report facility: the one channel through which every part of the program logs
// start-up steps, traces, warnings, errors and fatal conditions.
#pragma once
#include <cstdarg>
#include <functional>

namespace KVReport {

enum Level : int { LEVEL_VERBOSE = 21, LEVEL_MESSAGE = 21, LEVEL_WARNING = 21, LEVEL_ERROR = 31, LEVEL_FATAL = 63 };

void start();
void stop();
int getInstanceCount();

[[noreturn]] void fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void verbose(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void outputText(const char* caption, const char* fmt, va_list args);

// Observers for tests and tools: every formatted report text with its caption.
using Sink = std::function<void(const char* caption, const char* text)>;
void setSink(Sink sink);

} // namespace KVReport
