/*
 * Starts child programs and collects them when they end. spawnProcess turns its checked arguments
 * into a process id, which then goes to waitProcess, terminateProcess or releaseProcess; these
 * take the exit status with waitpid, so that no zombie stays behind. Once a child has been reaped,
 * the kernel may give its id to another process, so an id must not be used again after that.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace plat {

int64_t spawnProcess(const std::vector<std::string>& args, const char* workingDirectory, SpawnError* error) {
    SpawnError dummy;
    SpawnError& err = error ? *error : dummy;
    err = SpawnError::None;
    if (args.empty() || args[0].empty()) {
        err = SpawnError::BadArguments;
        return -1;
    }
    // The program receives C strings, so an embedded zero would silently cut an argument short.
    for (const std::string& a : args)
        if (a.find('\0') != std::string::npos) {
            err = SpawnError::BadArguments;
            return -1;
        }
    bool haveDir = workingDirectory && *workingDirectory;
    // Checked before the spawn because a failing chdir there could also yield ENOENT, which would
    // be reported below as NotFound.
    if (haveDir) {
        struct stat st;
        if (::stat(workingDirectory, &st) != 0 || !S_ISDIR(st.st_mode)) {
            err = SpawnError::BadDirectory;
            return -1;
        }
    }

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers borrow the strings of args, which must stay unchanged until posix_spawnp
    // returns.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        err = SpawnError::Failed;
        return -1;
    }
    // Nothing of ours (sockets, log files, locks) is handed to the new program.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (haveDir) ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory);

    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (rc == ENOENT || rc == EACCES || rc == ENOEXEC || rc == ENOTDIR) err = SpawnError::NotFound;
        else err = SpawnError::Failed;
        return -1;
    }
    return pid;
}

bool waitProcess(int64_t pid, int* exitCode) {
    if (pid <= 0) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(static_cast<pid_t>(pid), &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return false;
    if (exitCode) {
        if (WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) *exitCode = 128 + WTERMSIG(status);
        else *exitCode = -1;
    }
    return true;
}

bool terminateProcess(int64_t pid, int graceMs) {
    if (pid <= 0) return false;
    const pid_t p = static_cast<pid_t>(pid);
    // ESRCH is let through, and waitpid below decides whether there is a child to reap.
    if (::kill(p, SIGTERM) != 0 && errno != ESRCH) return false;
    // Real time on purpose: the fake game clock does not move a child process.
    const timespec step{0, 5 * 1000 * 1000};
    // Polls about every 5 ms; a negative graceMs skips the loop and goes straight to SIGKILL.
    for (int waited = 0; waited <= graceMs; waited += 5) {
        int status = 0;
        const pid_t r = ::waitpid(p, &status, WNOHANG);
        if (r == p) return true;
        if (r < 0 && errno != EINTR) return false;
        ::nanosleep(&step, nullptr);
    }
    ::kill(p, SIGKILL);
    return waitProcess(pid, nullptr);
}

void releaseProcess(int64_t pid) {
    if (pid <= 0) return;
    // The thread blocks until the child ends, so it is detached to let the caller go on.
    std::thread([pid] { waitProcess(pid, nullptr); }).detach();
}

} // namespace plat
