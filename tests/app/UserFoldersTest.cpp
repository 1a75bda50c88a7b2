// Programs of the test tree (tools and benchmarks, which have no test main) started as a
// user starts them, with the user's own HOME, TMPDIR and XDG_* folders: they leave all of
// them as they were, and write no report log where they were started.
#include "support/Subprocess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        found.push_back(it->path().string());
    return found;
}

} // namespace

TEST(UserFolders, TestTreeProgramsLeaveThemAlone) {
    const char* build = std::getenv("KV_BUILD_DIR");
    if (!build) GTEST_SKIP() << "KV_BUILD_DIR names the build folder; ctest sets it";
    kvtest::TempDir user;
    const std::string out = user.path() + "out/";
    std::filesystem::create_directories(out);
    const struct {
        std::string exe;
        std::vector<std::string> args;
    } programs[] = {
        {"tests/support/kvmkdemo", {"demo"}},
        {"bench/bench_world_draw", {"--benchmark_filter=BM_RedrawFlatLand", "--benchmark_min_time=0.001"}},
        {"bench/bench_world_records", {"--benchmark_filter=BM_PlainMemoryRead", "--benchmark_min_time=0.001"}},
    };
    const char* folders[] = {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME",
                             "XDG_DATA_HOME", "XDG_STATE_HOME", "TMPDIR"};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.exe);
        const std::string exe = std::string(build) + "/" + p.exe;
        if (!std::filesystem::exists(exe)) GTEST_SKIP() << exe << " is not built";
        std::vector<std::string> env{"KV_RUN_FOLDER="}; // started by the user, not by a test
        for (const char* f : folders) {
            const std::string path = user.path() + f;
            std::filesystem::create_directories(path);
            env.push_back(std::string(f) + "=" + path);
        }
        kvtest::Subprocess program(exe, out, env, p.args);
        ASSERT_TRUE(program.wait(120000));
        EXPECT_EQ(program.exitCode(), 0) << program.stderrText();
        for (const char* f : folders) EXPECT_EQ(filesBelow(user.path() + f), std::vector<std::string>{}) << f;
        EXPECT_FALSE(std::filesystem::exists(out + "KVReport0.log"));
    }
    // A relative folder on the command line is meant from where the program was started.
    EXPECT_TRUE(std::filesystem::exists(out + "demo/map0.mul"));
}
