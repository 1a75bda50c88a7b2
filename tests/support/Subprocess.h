// Runs a program as a child process with extra environment variables and a working
// folder, its standard output and error kept in files of the test's private folder (not the
// child's working folder). Every wait is bounded.
#pragma once
#include "support/BuildPaths.h"

#include <string>
#include <vector>

namespace kvtest {

class Subprocess {
public:
    // Starts `exe` in `cwd` with the current environment plus `env` ("NAME=value").
    Subprocess(const std::string& exe, const std::string& cwd, const std::vector<std::string>& env = {},
               const std::vector<std::string>& args = {});
    ~Subprocess(); // kills a child still running
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    bool started() const { return m_pid > 0; }
    int pid() const { return m_pid; }
    // Waits at most timeoutMs for the child to end. True when it ended; exitCode() then holds
    // its exit code (128 + signal when a signal ended it).
    bool wait(int timeoutMs);
    int exitCode() const { return m_exitCode; }
    bool running();
    void sendSignal(int sig);
    void terminate(); // SIGTERM
    // Standard error of the child so far.
    std::string stderrText() const;
    // Standard output of the child so far.
    std::string stdoutText() const;

private:
    int m_pid = -1;
    int m_exitCode = -1;
    bool m_done = false;
    std::string m_stderrPath;
    std::string m_stdoutPath;
};

// Waits at most timeoutMs until the file contains the text.
bool waitForFileText(const std::string& path, const std::string& text, int timeoutMs);

} // namespace kvtest
