/*
 * Checks memory-mapped files on real files in a temporary folder: CMMF maps an existing file for
 * reading, and CMMF_Wr creates or grows a file to a given size and maps it for writing.
 * Constructing either object only names the file; Open makes the mapping, and at and Read give
 * access within its bounds. A ReportLog captures the messages and error boxes, so a test can check
 * both the result of a failure and how it was reported. Errors that end the program are run as
 * death tests in a child process.
 */
#include "core/CMMF.h"
#include "app/CApp.h"
#include "support/InstallFolder.h"

#include "support/ReportLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using kvtest::ReportLog;

TEST(CMMF, OpenFailuresShowTheirBoxes) {
    kvtest::TempDir dir;
    std::filesystem::create_directories(dir.path() + "folder");
    // The numbers in the boxes are Windows error codes: 2 is file not found, and 5 is access
    // denied, which is what opening a folder as a file gives. An empty path fails without a box.
    struct Case {
        std::string path;
        std::string box; // empty: no box
    } cases[] = {
        {"", ""},
        {dir.file("missing.mul"), "Failed to open mmf " + dir.file("missing.mul") + ": Error 2."},
        {dir.file("folder"), "Failed to open mmf " + dir.file("folder") + ": Error 5."},
    };
    for (auto& c : cases) {
        // A new log for each row keeps the count of boxes to that row alone.
        ReportLog log;
        CMMF m(c.path.c_str());
        EXPECT_EQ(m.Open(), nullptr) << c.path;
        EXPECT_FALSE(m.isOpen());
        if (c.box.empty()) {
            EXPECT_TRUE(log.boxes().empty()) << c.path;
        } else {
            ASSERT_EQ(log.boxes().size(), 1u) << c.path;
            EXPECT_EQ(log.boxes()[0].caption, "MMF Error");
            EXPECT_EQ(log.boxes()[0].text, c.box);
        }
    }
}

// An empty data file (a world without statics) is an empty file: it opens, quietly, and holds
// no record; opened again, and after a close, it is the same.
TEST(CMMF, AnEmptyFileOpensAndHoldsNothing) {
    kvtest::TempDir dir;
    const std::string path = dir.write("nostatics.mul", "");
    ReportLog log;
    // Each round opens the file, closes it, opens it again and leaves that second mapping to the
    // destructor, so the next round also shows that nothing was left holding the file.
    for (int i = 0; i < 3; ++i) {
        CMMF m(path.c_str());
        // Open returns a pointer even though there is no byte behind it, because null means
        // failure. Callers have to go by the size or by at() before reading.
        ASSERT_NE(m.Open(), nullptr);
        EXPECT_TRUE(m.isOpen());
        EXPECT_EQ(m.size(), 0);
        EXPECT_TRUE(m.isUnchanged());
        EXPECT_EQ(m.at(0, 1), nullptr);
        char byte = 0;
        EXPECT_EQ(m.Read(0, 1, &byte), 0);
        m.Close();
        EXPECT_FALSE(m.isOpen());
        EXPECT_NE(m.Open(), nullptr);
    }
    EXPECT_TRUE(log.boxes().empty());
    // Written to since, it is no longer the file that was mapped.
    CMMF m(path.c_str());
    ASSERT_NE(m.Open(), nullptr);
    dir.write("nostatics.mul", "now");
    EXPECT_FALSE(m.isUnchanged());
}

TEST(CMMF, MapsSmallAndLargeFilesAndNeverReadsPastTheEnd) {
    kvtest::TempDir dir;
    ReportLog log;
    std::string path = dir.write("Small.MUL", "0123456789");
    {
        CMMF m((dir.path() + "small.mul").c_str()); // letter case resolved
        const uint8_t* v = m.Open();
        ASSERT_NE(v, nullptr);
        // The message gives the name as it was asked for, not the letter case found on disk.
        EXPECT_TRUE(log.saw(kvtest::kMessage, "CMMF::CMMF: begin. file '" + dir.path() + "small.mul'\n"));
        EXPECT_EQ(m.size(), 10);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(v), 10), "0123456789");
        char buf[8] = {};
        EXPECT_EQ(m.Read(6, 4, buf), 4);
        EXPECT_EQ(std::string(buf, 4), "6789");
        // A read is all or nothing: 7 + 4 = 11 exceeds the 10 bytes, so it returns 0 and not the 3
        // bytes that exist.
        EXPECT_EQ(m.Read(7, 4, buf), 0); // one byte short
        EXPECT_EQ(m.Read(-1, 2, buf), 0);
        // Added in 32 bits these two would wrap to -2 and seem to lie inside the file, so the
        // bounds check must not depend on such a sum.
        EXPECT_EQ(m.Read(0x7FFFFFFF, 0x7FFFFFFF, buf), 0);
        EXPECT_NE(m.at(9, 1), nullptr);
        EXPECT_EQ(m.at(9, 2), nullptr);
        // An empty range at the very end is valid and gives the one-past-the-end pointer, which
        // must not be read through.
        EXPECT_EQ(m.at(10, 0), v + 10);
        m.Close();
        m.Close(); // the second does nothing
        EXPECT_EQ(m.at(0, 1), nullptr);
        EXPECT_NE(m.Open(), nullptr); // opened again
    }
    std::string big = dir.file("big.mul");
    const int64_t bigSize = 64LL * 1024 * 1024 + 3;
    {
        // Only "head" is written. Growing the file fills the rest with zero bytes, which is why
        // the last byte is expected to be 0.
        std::filesystem::resize_file(dir.write("big.mul", "head"), bigSize);
        CMMF m(big.c_str());
        const uint8_t* v = m.Open();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(m.size(), bigSize);
        EXPECT_EQ(v[0], 'h');
        EXPECT_EQ(v[bigSize - 1], 0);
        EXPECT_NE(m.at(bigSize - 3, 3), nullptr);
        EXPECT_EQ(m.at(bigSize - 3, 4), nullptr);
    }
    EXPECT_TRUE(log.boxes().empty());
}

TEST(CMMF_Wr, CreatesGrowsAndWritesBack) {
    kvtest::TempDir dir;
    ReportLog log;
    std::string fresh = dir.file("cache0.kv");
    {
        // The enclosing block destroys the object, and with it the mapping, before the file is
        // read back below.
        CMMF_Wr w(fresh.c_str(), 4096);
        uint8_t* v = w.Open();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v[4095], 0);
        v[0] = 'A';
        v[4095] = 'Z';
    }
    EXPECT_TRUE(log.saw(kvtest::kMessage, "CMMF_Wr::CMMF_Wr(const char *theName, int theSize): begin.\n"));
    // The writable class logs a begin line of its own, and the line of the read-only class must
    // not appear with it.
    EXPECT_FALSE(log.sawPart("CMMF::CMMF: begin."));
    std::string bytes = kvtest::readFile(fresh);
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(bytes.front(), 'A');
    EXPECT_EQ(bytes.back(), 'Z');

    std::string shorter = dir.write("short.kv", "abc");
    {
        // The file has 3 bytes and is grown to the requested 100000 when it is opened; the size
        // given is that of the whole mapping, not an addition.
        CMMF_Wr w(shorter.c_str(), 100000);
        uint8_t* v = w.Open();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(v), 3), "abc"); // old bytes kept
        v[99999] = 'q';
        EXPECT_EQ(w.at(99999, 2), nullptr);
    }
    bytes = kvtest::readFile(shorter);
    ASSERT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(bytes.substr(0, 3), "abc");
    EXPECT_EQ(bytes.back(), 'q');
    EXPECT_TRUE(log.boxes().empty());
}

TEST(CMMF_Wr, FailuresAreReported) {
    kvtest::TempDir dir;
    ReportLog log;
    std::string path = dir.file("held.kv");
    CMMF_Wr first(path.c_str(), 64);
    ASSERT_NE(first.Open(), nullptr);
    // Error 32 is the Windows sharing violation. It depends on the first object staying open, so
    // the first must remain in scope.
    CMMF_Wr second(path.c_str(), 64); // no sharing while the first holds it
    EXPECT_EQ(second.Open(), nullptr);
    ASSERT_EQ(log.boxes().size(), 1u);
    EXPECT_EQ(log.boxes()[0].text, "Failed to open mmf_wr " + path + ": Error 32.");

    std::string zero = dir.file("zero.kv");
    // An empty mapping cannot be created for writing. This failure goes to the error log and not
    // to a box, so the count of boxes stays at 1.
    CMMF_Wr none(zero.c_str(), 0);
    EXPECT_EQ(none.Open(), nullptr);
    EXPECT_TRUE(log.saw(kvtest::kError,
                        "CMMF_Wr::Open: Failed to create mapping for mmf_wr " + zero + ": Error 1006."));
    EXPECT_EQ(log.boxes().size(), 1u);

    std::string longName = dir.path() + std::string(300, 'n');
    CMMF_Wr cut(longName.c_str(), 64);
    EXPECT_EQ(cut.Open(), nullptr); // a name too long for the file system
    ASSERT_EQ(log.boxes().size(), 2u);
    EXPECT_EQ(log.boxes()[1].text.size(), 255u); // formatted into 256 bytes and cut
}

TEST(CMMFDeathTest, NullNameIsFatal) {
    // In this style the child process runs the test binary again from the start instead of
    // continuing from a fork, which is the sounder choice when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The constructor itself ends the program, so no call to Open is needed.
    EXPECT_EXIT(CMMF m(nullptr), ::testing::ExitedWithCode(1), "CMMF::setName: new_name == NULL");
    EXPECT_EXIT(CMMF_Wr w(nullptr, 10), ::testing::ExitedWithCode(1), "CMMF::setName: new_name == NULL");
}

// A file the system has no memory to map ends the program as a failed allocation does,
// through the handler the application installs at start-up: the "Out of memory" box (always
// written to standard error as well) and exit code 1.
TEST(CMMFDeathTest, NoMemoryEndsThroughTheApplicationsHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler is called directly, so no memory has to be exhausted. Start-up runs inside the
    // child as well, because the handler it installs and the exit both belong to that process.
    EXPECT_EXIT(
        {
            kvtest::InstallFolder install;
            CApp::startup();
            HandleOutOfMemory();
        },
        ::testing::ExitedWithCode(1), "Out of memory There is not enough memory to continue execution");
}

} // namespace
