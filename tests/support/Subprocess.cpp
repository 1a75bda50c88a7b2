/*
 * Starts a program with fork and execve, its standard output and error redirected into files that
 * can be read while it runs or after it ends. The constructor returns without waiting; wait()
 * polls for the end, reaps the child and stores its exit code, and the destructor kills whatever
 * is still running.
 */
#include "support/Subprocess.h"
#include "support/RunFolder.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kvtest {

namespace {
int g_counter = 0;
}

Subprocess::Subprocess(const std::string& exe, const std::string& cwd, const std::vector<std::string>& env,
                       const std::vector<std::string>& args) {
    // The captures go into the test's private folder, apart from the child's working folder,
    // so that a test sees there only what the child wrote.
    const std::string folder = runFolder().empty() ? cwd : runFolder();
    // The process id keeps programs sharing one run folder apart, and the counter separates the
    // children of one program.
    const std::string stem = folder + "/" + std::to_string(::getpid()) + "-" + std::to_string(++g_counter);
    m_stderrPath = stem + "-stderr.txt";
    m_stdoutPath = stem + "-stdout.txt";
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    for (const auto& kv : env) {
        // "NAME=" of the variable being set; the same variable inherited is dropped.
        std::string prefix = kv.substr(0, kv.find('='));
        // The '=' is part of the comparison, so setting "HOME=/x" drops an inherited "HOME=..."
        // but leaves "HOMEPATH=..." alone. If env names a variable twice, the last one wins.
        prefix += '=';
        for (auto& existing : envStore)
            if (existing.compare(0, prefix.size(), prefix) == 0) existing.clear();
        envStore.push_back(kv);
    }
    // Pointers are collected only once envStore has stopped growing, as a reallocation would leave
    // them dangling. Entries blanked above are skipped.
    std::vector<char*> envp;
    for (auto& s : envStore)
        if (!s.empty()) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{exe};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStore) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Everything that allocates is prepared before the fork; the child makes only system calls
    // until it is replaced or exits.
    int pid = ::fork();
    if (pid == 0) {
        int fd = ::open(m_stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::close(fd);
        }
        int out = ::open(m_stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::close(out);
        }
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::close(devnull);
        }
        // The folder changes before execve, so a relative exe is resolved against cwd. Exit code
        // 126 means the folder could not be entered, 127 that the program could not be started.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execve(exe.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // Holds -1 when the fork failed; the other methods then treat the child as never started.
    m_pid = pid;
}

Subprocess::~Subprocess() {
    if (m_pid > 0 && !m_done) {
        ::kill(m_pid, SIGKILL);
        // SIGKILL cannot be caught, so this normally returns quickly; it reaps the child, which
        // would otherwise remain a zombie.
        wait(5000);
    }
}

bool Subprocess::wait(int timeoutMs) {
    if (m_pid <= 0) return false;
    if (m_done) return true;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // Asked before the deadline is checked, so a timeout of 0 still makes one query, which
        // running() relies on.
        int r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_done = true;
            // Death by signal is reported the way a shell does: SIGKILL, number 9, gives 137.
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (r < 0) return false;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Subprocess::running() { return m_pid > 0 && !wait(0); }

void Subprocess::sendSignal(int sig) {
    // Once the child is reaped its id may belong to another process, so nothing is sent after
    // m_done.
    if (m_pid > 0 && !m_done) ::kill(m_pid, sig);
}
void Subprocess::terminate() { sendSignal(SIGTERM); }

std::string Subprocess::stderrText() const { return readFile(m_stderrPath); }
std::string Subprocess::stdoutText() const { return readFile(m_stdoutPath); }

// Rereads the whole file every 20 ms, looking at least once even with a timeout of 0.
bool waitForFileText(const std::string& path, const std::string& text, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (readFile(path).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace kvtest
