// The report facility's life cycle and the memory manager's edge cases. Each case runs in a
// fresh process (a re-executed death test), since the facility's state is process-wide.
#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "platform/System.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using kvtest::kMessage;
using kvtest::kWarning;

namespace {

// Each case also gets a folder and a runtime folder of its own, so that logs and instance
// locks left by earlier cases of the same run do not change the names the facility picks.
struct FreshProcess : ::testing::Test {
    // A threadsafe death test re-executes the program, and the child runs this SetUp again before
    // its statement, so parent and child each work in a folder of their own.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Taken before the change of folder below, since TearDown must return to the folder the
        // test began in.
        m_previous = std::filesystem::current_path();
        // getenv gives null for an unset variable, which a std::string must not be assigned from;
        // m_runtime then stays empty. The text is copied because the setenv below may invalidate
        // the pointer.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) m_runtime = runtime;
        std::filesystem::create_directories(m_folder.file("runtime"));
        ::setenv("XDG_RUNTIME_DIR", m_folder.file("runtime").c_str(), 1);
        std::filesystem::current_path(m_folder.path());
    }
    void TearDown() override {
        // Members are destroyed after TearDown, so the process has left m_folder by the time its
        // destructor runs.
        std::filesystem::current_path(m_previous);
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    }
    kvtest::TempDir m_folder;
    std::filesystem::path m_previous;
    std::string m_runtime;
};

// Ends the child: 0 when every check held, else the number of the first failed check.
#define CHILD_CHECK(n, cond)                                                                                     \
    do {                                                                                                         \
        if (!(cond)) {                                                                                           \
            std::fprintf(stderr, "check %d failed: %s\n", n, #cond);                                            \
            std::_Exit(n);                                                                                       \
        }                                                                                                        \
    } while (0)

// A plain function, so that it can be registered as an exit handler by its name.
void fatalDuringExit() { KVReport::fatal("test: fatal in an exit handler\n"); }

} // namespace

// The reports are checked by index, so both their order and their number count: the log file and
// the start come first, then the warning about the implied start, and the caller's text last. The
// file is read while the facility still runs, so a message must have reached it without waiting
// for a stop. The child leaves through _Exit, which runs no exit handlers.
TEST_F(FreshProcess, ReportBeforeStartStartsTheFacility) {
    EXPECT_EXIT(
        {
            kvtest::ReportLog log;
            KVReport::message("first report\n");
            const auto& r = log.reports();
            CHILD_CHECK(1, r.size() == 5);
            CHILD_CHECK(2, r[0].text == "KVReport: created file 'KVReport0.log' for writing.\n");
            CHILD_CHECK(3, r[1].text == "KVReport: starting up...\n");
            CHILD_CHECK(4, r[2].text == "KVReport: started.\n");
            CHILD_CHECK(5, r[3].caption == kWarning && r[3].text == "KVReport::outputText: had to call 'start'\n");
            CHILD_CHECK(6, r[4].caption == kMessage && r[4].text == "first report\n");
            log.clear();
            KVReport::start();
            CHILD_CHECK(7, log.saw(kWarning, "KVReport::start: already started!\n"));
            CHILD_CHECK(8, KVReport::getInstanceCount() == 0);
            // The log file holds the texts.
            std::string text = kvtest::readFile("KVReport0.log");
            CHILD_CHECK(9, text.find("first report\n") != std::string::npos);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Walks through stop before start, a normal start and stop, and then reports after the stop. The
// log is cleared before the two late messages, so the count covers just these: both texts must
// land in the errata file, but the restart line may appear once, not once per message. The last
// message follows the repeated stop and must still reach the same file.
TEST_F(FreshProcess, StopTwiceAndTheErrataFileMadeOnce) {
    EXPECT_EXIT(
        {
            kvtest::ReportLog log;
            KVReport::stop();
            CHILD_CHECK(1, log.saw(kWarning, "KVReport::stop: not started!\n"));
            KVReport::start();
            KVReport::stop();
            CHILD_CHECK(2, log.saw(kMessage, "KVReport: stopping...\n"));
            log.clear();
            KVReport::message("after the stop\n");
            KVReport::message("once more\n");
            const std::string restart = "KVReport::start: already started & stopped! look in file 'KVErrata0.log' "
                                        "for further information.\n";
            int restarts = 0;
            for (const auto& e : log.reports()) restarts += e.text == restart;
            CHILD_CHECK(3, restarts == 1);
            CHILD_CHECK(4, log.saw(kMessage, "KVReport: created file 'KVErrata0.log' for writing.\n"));
            // A second stop reports and keeps the errata file open.
            KVReport::stop();
            CHILD_CHECK(5, log.saw(kWarning, "KVReport::stop: already stopped!\n"));
            KVReport::message("last words\n");
            std::string errata = kvtest::readFile("KVErrata0.log");
            CHILD_CHECK(6, errata.find("after the stop\n") != std::string::npos);
            CHILD_CHECK(7, errata.find("once more\n") != std::string::npos);
            CHILD_CHECK(8, errata.find("last words\n") != std::string::npos);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Of the 3000 characters the first 2047 must remain, which with a terminator makes 2048, and the
// other 953 are dropped without an error. The text goes through "%s", so it is the formatted
// result that is cut, not the format string.
TEST_F(FreshProcess, LongTextsAreCut) {
    EXPECT_EXIT(
        {
            kvtest::ReportLog log;
            KVReport::start();
            std::string big(3000, 'x');
            KVReport::message("%s", big.c_str());
            CHILD_CHECK(1, log.reports().back().text == std::string(2047, 'x'));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// No _Exit follows the fatal call: were it to return, the statement would end without exiting and
// the death test would fail. The pattern is a regular expression searched for in the child's
// stderr, where " +" accepts one or more spaces before the text and the 7 shows that the arguments
// were formatted.
TEST_F(FreshProcess, FatalEndsWithCodeOneAndShowsItsBox) {
    EXPECT_EXIT(
        {
            KVReport::start();
            KVReport::fatal("test: the end %d\n", 7);
        },
        ::testing::ExitedWithCode(1), "KVReport::fatal: +test: the end 7");
}

// The handlers run inside std::exit(0), yet the expected code is 1, so fatal has to replace the
// status already chosen. Calling std::exit a second time from a handler is undefined behaviour, so
// fatal must end the process in another way here.
TEST_F(FreshProcess, FatalDuringExitHandlersDoesNotExitAgain) {
    EXPECT_EXIT(
        {
            KVReport::start();
            plat::atExit(KVReport::stop);
            plat::atExit(fatalDuringExit);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "fatal in an exit handler");
}

// Unlike a size of 0, which is reported and still yields a block, a size of -1 must end the
// process with code 1.
TEST_F(FreshProcess, RefusedAllocationIsFatal) {
    EXPECT_EXIT(
        {
            KVReport::start();
            MemoryManager::GetMem(-1);
        },
        ::testing::ExitedWithCode(1), "MemoryManager::GetMem: m == 0");
}

// Runs in the shared test process, not in a child, so the manager may still be started when the
// case begins. The log is created after the first shutdown and therefore holds nothing of it.
TEST(MemoryManagerLife, StartTwiceAndShutdownWithoutStart) {
    MemoryManager::shutdown(); // whatever an earlier test left
    kvtest::ReportLog log;
    MemoryManager::shutdown();
    int lines = 0;
    // rfind with position 0 can match only at the start of the text, so this counts the reports
    // that begin with the name. Without a start, the "stopping" line must be the only one.
    for (const auto& e : log.reports()) lines += e.text.rfind("MemoryManager", 0) == 0;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.saw("MemoryManager::shutdown: stopping...\n"));
    log.clear();
    MemoryManager::start();
    MemoryManager::start();
    int starts = 0, started = 0;
    for (const auto& e : log.reports()) {
        // Compared whole, line end included, because "MemoryManager::start" is also the beginning
        // of the "started" text. The second start reports its call but must not report "started"
        // again: 2 against 1.
        starts += e.text == "MemoryManager::start\n";
        started += e.text == "MemoryManager::started\n";
    }
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(started, 1);
    log.clear();
    // One shutdown must be enough after two starts; starts are not counted up.
    MemoryManager::shutdown();
    EXPECT_TRUE(log.saw(" MemoryManager__OVERLOAD_GLOBAL_NEW_AND_DELETE not defined. nothing to report.\n"));
    EXPECT_TRUE(log.saw("MemoryManager::stopped.\n"));
}

// The error report does not mean failure to the caller: the pointer is not null and has to be
// given back through FreeMem like any other.
TEST(MemoryManagerLife, ZeroSizeIsAnErrorButUsable) {
    kvtest::ReportLog log;
    void* p = MemoryManager::GetMem(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.saw(kvtest::kError, "MemoryManager::GetMem: size <= 0\n"));
    MemoryManager::FreeMem(p);
    void* q = MemoryManager::GetMem(16);
    ASSERT_NE(q, nullptr);
    // Index 15 is the last byte of the 16 asked for, so the whole size must be writable.
    static_cast<char*>(q)[15] = 1;
    MemoryManager::FreeMem(q);
}
