/*
 * Readies a fuzz target before libFuzzer feeds it the first input. LLVMFuzzerInitialize passes the
 * command line to prepareFuzzRun, which takes the run folder, links two report files there to
 * /dev/null and rewrites the path arguments. The folder then goes to fuzzSetUp, if there is one.
 * An empty folder name means there is no run folder: the arguments stay as they are and fuzzSetUp
 * is not called.
 */
#include "support/FuzzRun.h"
#include "support/RunFolder.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace kvtest {

namespace {
// libFuzzer flags whose value is a path (or, for -seed_inputs, a comma-separated list of
// paths, or "@" and a file naming them).
const char* const kPathFlags[] = {"-artifact_prefix=",  "-exact_artifact_path=", "-dict=",
                                  "-merge_control_file=", "-features_dir=",      "-seed_inputs=",
                                  "-merge_inv_control_file=", "-data_flow_trace=", "-focus_function_file="};

std::string absoluteList(const std::string& list) {
    // Just the name of the list file is rewritten; the paths inside it are left alone.
    if (!list.empty() && list[0] == '@') return "@" + fromStartFolder(list.substr(1));
    std::string out;
    size_t at = 0;
    for (;;) {
        size_t comma = list.find(',', at);
        out += fromStartFolder(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return out;
        out += ',';
        at = comma + 1;
    }
}

// "-dict=a.dict" keeps its flag and has the value rewritten, while "-runs=100" matches no path
// flag and passes unchanged. hasArtifactPath is set but never cleared, so one flag object can
// collect over all arguments.
std::string absoluteArgument(const std::string& arg, bool& hasArtifactPath) {
    if (arg.empty()) return arg;
    if (arg[0] != '-') return fromStartFolder(arg); // a corpus folder or an input file
    for (const char* flag : kPathFlags) {
        const std::string f = flag;
        if (arg.rfind(f, 0) != 0) continue;
        if (f == "-artifact_prefix=" || f == "-exact_artifact_path=") hasArtifactPath = true;
        const std::string value = arg.substr(f.size());
        return f + (f == "-seed_inputs=" ? absoluteList(value) : fromStartFolder(value));
    }
    return arg;
}
} // namespace

std::string memoryFolder() {
    struct Folder {
        std::string path;
        // A forked child inherits the static folder object and would delete the parent's folder on
        // exit; comparing process ids leaves that to the process that made it.
        pid_t owner = ::getpid();
        Folder() {
            std::error_code ec;
            if (!std::filesystem::is_directory("/dev/shm", ec)) return;
            std::string made = "/dev/shm/kvfuzz-XXXXXX";
            // mkdtemp fills in the X's in place, hence the writable string. On failure path stays
            // empty, which is what callers then get.
            if (::mkdtemp(made.data())) path = made;
        }
        ~Folder() {
            std::error_code ec;
            if (!path.empty() && owner == ::getpid()) std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

std::string prepareFuzzRun(int* argc, char*** argv) {
    const std::string& base = runFolder();
    if (base.empty()) return "";
    ::setenv("KV_HEADLESS", "1", 1);
    std::error_code ec;
    // The error code is ignored, so a link that already exists does not stop the run.
    std::filesystem::create_symlink("/dev/null", base + "/KVReport0.log", ec);
    std::filesystem::create_symlink("/dev/null", base + "/KVReport1.log", ec);
    if (!argc || !argv || !*argv) return base;

    // Static because libFuzzer goes on using the new argv after this function has returned.
    static std::vector<std::string> store;
    static std::vector<char*> pointers;
    store.clear();
    bool hasArtifactPath = false;
    for (int i = 0; i < *argc; ++i) {
        const std::string arg = (*argv)[i] ? (*argv)[i] : "";
        store.push_back(i == 0 ? arg : absoluteArgument(arg, hasArtifactPath));
    }
    // libFuzzer puts the prefix before the file name as plain text, so the final slash is needed
    // to mean a folder.
    if (!hasArtifactPath) store.push_back("-artifact_prefix=" + startFolder() + "/");
    pointers.clear();
    // Pointers are taken only once store is complete, since a growing vector may move its strings
    // and leave them dangling. The closing null follows the argv convention and is not counted in
    // argc.
    for (std::string& s : store) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    *argc = int(store.size());
    *argv = pointers.data();
    return base;
}

} // namespace kvtest

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string base = kvtest::prepareFuzzRun(argc, argv);
    if (!base.empty() && kvtest::fuzzSetUp) kvtest::fuzzSetUp(base);
    return 0;
}
