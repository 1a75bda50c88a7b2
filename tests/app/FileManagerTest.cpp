/*
 * Runs the file layer on real temporary folders and checks both the files it finds and the wording
 * of the reports it writes. The fixture fills an install folder and a CD folder whose contents
 * name their origin, so the text read back tells which copy was opened. Tests first call
 * useInstallFolder, which sets the search paths and starts the manager, and then open, load or
 * find files through static calls. Because that state outlives a fixture, TearDown shuts the
 * manager down. A ReportLog collects reports, so where it is created or cleared decides which
 * lines a check covers.
 */
#include "core/FileManager.h"

#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using kvtest::ReportLog;

// Appends by the count fread returns, so zero bytes survive and an empty file gives an empty
// string. The stream stays open; closing it is the caller's job.
std::string readStream(FILE* f) {
    std::string s;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// An install folder and a CD folder ("client\" below it) with files in mixed case.
class FileManagerTest : public ::testing::Test {
protected:
    // Members outlive TearDown, so the manager is shut down while both folders still exist.
    kvtest::TempDir hd, cd;
    void SetUp() override {
        hd.write("Map0.mul", "hd map0");
        hd.write("dup.mul", "hd dup");
        hd.write("CASE.txt", "hd CASE");
        hd.write("Language/LangCode.iff", "hd langcode");
        hd.write("tutorial/tut.txt", "hd tutorial");
        hd.write("kv.cfg", "cfg");
        hd.write("empty.mul", "");
        cd.write("client/art.mul", "cd art");
        cd.write("client/dup.mul", "cd dup");
        cd.write("client/case.txt", "cd case");
        cd.write("tutorial/cdtut.txt", "cd tutorial");
        std::filesystem::create_directories(hd.path() + "folder.mul");
    }
    void TearDown() override { FileManager::shutdown(); }
    std::string contentOf(const char* name) {
        FILE* f = FileManager::open(name, "rb");
        if (!f) return "<none>";
        std::string s = readStream(f);
        FileManager::close(f);
        return s;
    }
};

TEST_F(FileManagerTest, SearchPathsWithAndWithoutCD) {
    {
        // The log has to exist before useInstallFolder, since the lines checked below are written
        // during that call.
        ReportLog log;
        kvtest::useInstallFolder(hd.path(), cd.path());
        ASSERT_EQ(FileManager::getNumSearchPaths(), 4);
        std::string h = kvtest::toBackslashes(hd.path()), c = kvtest::toBackslashes(cd.path());
        EXPECT_EQ(FileManager::getSearchPath(0), h);
        EXPECT_EQ(FileManager::getSearchPath(1), c + "client\\");
        // The tutorial entries come after both main folders and are formed from each of them, so
        // two folders give four paths.
        EXPECT_EQ(FileManager::getSearchPath(2), h + "tutorial\\");
        EXPECT_EQ(FileManager::getSearchPath(3), c + "client\\tutorial\\");
        EXPECT_EQ(std::string(FileManager::getHDPath()), h);
        EXPECT_EQ(std::string(FileManager::getCDPath()), c + "client\\");
        EXPECT_TRUE(log.saw("FileManager::setCDPath: set CDPath to '" + c + "client\\'\n"));
        EXPECT_TRUE(log.saw("FileManager::startup: search paths are:\n"));
        EXPECT_TRUE(log.saw(" " + h + "tutorial\\\n"));
    }
    {
        ReportLog log;
        kvtest::useInstallFolder(hd.path());
        // Without a CD its own entry is dropped, but its tutorial entry stays and shrinks to the
        // bare relative "tutorial\", which leaves three paths.
        ASSERT_EQ(FileManager::getNumSearchPaths(), 3);
        std::string h = kvtest::toBackslashes(hd.path());
        EXPECT_EQ(FileManager::getSearchPath(0), h);
        EXPECT_EQ(FileManager::getSearchPath(1), h + "tutorial\\");
        EXPECT_EQ(FileManager::getSearchPath(2), std::string("tutorial\\"));
        EXPECT_STREQ(FileManager::getCDPath(), "");
        EXPECT_TRUE(log.saw(kvtest::kError, "FileManager::setCDPath: CDPath not set\n"));
    }
}

TEST_F(FileManagerTest, LookupsFollowTheSearchOrderAndIgnoreCase) {
    // The CD's "tutorial" folder is a sibling of "client", so it lies outside the
    // search paths: it is reached through the configured extra path below.
    kvtest::useInstallFolder(hd.path(), cd.path());
    std::string extra = kvtest::toBackslashes(cd.path()) + "tutorial"; // no trailing separator
    // A name is appended to this path as it stands: "cdtut.txt" becomes "tutorialcdtut.txt" and is
    // missed, while the leading backslash of "\cdtut.txt" supplies the separator.
    FileManager::addSearchPath(extra.c_str());
    struct Case {
        const char* name;
        const char* content;
    } cases[] = {
        {"Map0.mul", "hd map0"},
        {"map0.mul", "hd map0"},               // found ignoring case
        {"MAP0.MUL", "hd map0"},
        {"art.mul", "cd art"},                 // the CD's client folder
        {"dup.mul", "hd dup"},                 // the install folder comes first
        {"case.txt", "cd case"},               // an exact name on a later path beats a case match on an earlier one
        {"language\\langcode.iff", "hd langcode"}, // backslashes and case per component
        {"LANGUAGE\\LANGCODE.IFF", "hd langcode"},
        {"tut.txt", "hd tutorial"},
        {"\\cdtut.txt", "cd tutorial"},        // joined to the unterminated path as written
        {"cdtut.txt", "<none>"},
        {"missing.mul", "<none>"},
        {"folder.mul", "<none>"},              // a folder is no file
    };
    // The case.txt row needs exact names tried on all paths before case is ignored. A fallback
    // made path by path would stop at the install folder's CASE.txt and give "hd CASE".
    for (auto& c : cases) EXPECT_EQ(contentOf(c.name), c.content) << c.name;
}

TEST_F(FileManagerTest, ReopeningReusesTheRecord) {
    kvtest::useInstallFolder(hd.path());
    ReportLog log;
    // Both spellings resolve to the same file on disk, so the second open finds the first one's
    // record. From then on this stream is closed and must not be used.
    FILE* a = FileManager::open("kv.cfg", "rb");
    ASSERT_NE(a, nullptr);
    FILE* b = FileManager::open("KV.CFG", "rb"); // the first stream is closed first
    ASSERT_NE(b, nullptr);
    std::string actual = kvtest::toBackslashes(hd.path()) + "kv.cfg";
    EXPECT_TRUE(log.saw(kvtest::kWarning, "FileManager::open: file '" + actual + "' currently open. closing.\n"));
    EXPECT_TRUE(log.saw("FileManager::close: closing file '" + actual + "'.\n"));
    EXPECT_TRUE(log.saw("FileManager::open: file 'KV.CFG' now open 2 times.\n"));
    char buf[3];
    EXPECT_EQ(FileManager::read(buf, 1, 3, b), 3u);
    EXPECT_EQ(FileManager::seek(b, 0, SEEK_SET), 0);
    // The file holds three bytes: this read takes them again after the seek, and the next one
    // meets the end, returns 0 and warns.
    EXPECT_EQ(FileManager::read(buf, 1, 3, b), 3u);
    EXPECT_EQ(FileManager::read(buf, 1, 3, b), 0u);
    EXPECT_TRUE(log.saw(kvtest::kWarning, "FileManager::read: items_read(0) != count(3)\n"));
    FileManager::close(b);
    log.clear();
    FileManager::reportOpenFiles();
    EXPECT_TRUE(log.saw(" open timesOpened         size numreads            givenName actualName\n"));
    char line[2048];
    // Not open, opened 2 times, 3 bytes, 3 reads: the empty read counts too. The given name stays
    // "kv.cfg" from the first open, although the second asked for "KV.CFG".
    std::snprintf(line, sizeof line, "   no %11d %12d %8d %20s %s\n", 2, 3, 3, "kv.cfg", actual.c_str());
    EXPECT_TRUE(log.saw(line)) << line;
}

TEST_F(FileManagerTest, AFileFoundNowhereIsNotRecorded) {
    kvtest::useInstallFolder(hd.path());
    // Created after the set-up, so the warnings counted below come from the failed open alone.
    ReportLog log;
    EXPECT_EQ(FileManager::open("nothing.mul", "rb"), nullptr);
    EXPECT_EQ(log.count(kvtest::kWarning), 3);
    EXPECT_TRUE(log.saw("FileManager::open: failed to open 'nothing.mul' with given mode 'rb' on any of paths in "
                        "searchPaths, even by ignoring case.\n"));
    log.clear();
    FileManager::reportOpenFiles();
    EXPECT_EQ(log.reports().size(), 2u); // the heading and the column names only
}

TEST_F(FileManagerTest, CloseOfNullAndOfUnknownStreams) {
    kvtest::useInstallFolder(hd.path());
    ReportLog log;
    FileManager::close(nullptr);
    EXPECT_TRUE(log.reports().empty());
    // The manager has no record of this stream, so close warns and leaves it alone; the test still
    // owns it and closes it itself.
    FILE* stranger = std::tmpfile();
    FileManager::close(stranger);
    EXPECT_TRUE(log.saw(kvtest::kWarning, "FileManager::close: trying to close unopened or unknown file!\n"));
    EXPECT_EQ(std::fputc('x', stranger), 'x'); // still open
    std::fclose(stranger);
}

TEST_F(FileManagerTest, LoadReadsWholeFiles) {
    kvtest::useInstallFolder(hd.path());
    ReportLog log;
    // A null pointer asks load to allocate the buffer. The caller then owns it and frees it with
    // delete[].
    uint8_t* data = nullptr;
    ASSERT_EQ(FileManager::load("language\\langcode.iff", &data), 11);
    // The length is passed explicitly, so the check does not depend on a terminating zero behind
    // the 11 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 11), "hd langcode");
    delete[] data;

    uint8_t small[4] = {};
    // A pointer that is already set makes load fill the caller's buffer, with the third argument
    // as its capacity. A file too large gives 0 and leaves the first byte untouched.
    uint8_t* into = small;
    EXPECT_EQ(FileManager::load("Map0.mul", &into, sizeof small), 0); // 7 bytes do not fit
    EXPECT_EQ(small[0], 0);
    uint8_t big[16] = {};
    into = big;
    // The result is the file's 7 bytes, not the 16 of the buffer.
    EXPECT_EQ(FileManager::load("Map0.mul", &into, sizeof big), 7);

    // An empty file counts as a failed load: the pointer stays null and there is nothing to free.
    uint8_t* none = nullptr;
    EXPECT_EQ(FileManager::load("empty.mul", &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(log.saw(kvtest::kError, "FileManager::load: len=0.\n"));
    EXPECT_TRUE(log.saw(kvtest::kWarning, "FileManager::load: failed to load 'empty.mul'.\n"));
    log.clear();
    FileManager::reportOpenFiles();
    EXPECT_TRUE(log.sawPart("empty.mul"));
    // The first column is five wide, "   no" or "  yes", and rfind from position 0 tests just that
    // prefix. Loads that failed must have closed their files as well.
    for (auto& e : log.reports()) EXPECT_NE(e.text.rfind("  yes", 0), 0u) << e.text; // every record closed
}

TEST_F(FileManagerTest, CreatingAFileResolvesItsFolders) {
    std::filesystem::create_directories(hd.path() + "desktop/acct");
    kvtest::useInstallFolder(hd.path());
    // The folders exist in lower case, so the new file must land in desktop/acct and not in a
    // second folder spelled as asked.
    FILE* f = FileManager::open("Desktop\\Acct\\kv.cfg", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileManager::write("x=1\n", 1, 4, f), 4u);
    FileManager::close(f);
    EXPECT_EQ(hd.read("desktop/acct/kv.cfg"), "x=1\n");
    // A missing folder is not created on the way; the open fails.
    EXPECT_EQ(FileManager::open("Nofolder\\kv.cfg", "wb"), nullptr);
}

TEST_F(FileManagerTest, AbsoluteOpensAndFindFile) {
    kvtest::useInstallFolder(hd.path(), cd.path());
    // The file on disk is Map0.mul, so an absolute path, too, is matched without regard to case
    // and with backslashes.
    std::string path = kvtest::toBackslashes(hd.path()) + "MAP0.mul";
    for (int i = 0; i < 2; ++i) { // the second open reuses the record of the first
        FILE* f = FileManager::openAbsolute(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(readStream(f), "hd map0");
        FileManager::close(f);
    }
    EXPECT_EQ(FileManager::openAbsolute((hd.path() + "gone.mul").c_str(), "rb"), nullptr);
    // No file has exactly this spelling, so the match ignoring case on the earlier path wins.
    // "case.txt" below exists exactly in the CD folder and is taken from there.
    const char* found = FileManager::findFile("CASE.TXT");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), hd.path() + "CASE.txt");
    found = FileManager::findFile("case.txt");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), cd.path() + "client/case.txt");
    EXPECT_EQ(FileManager::findFile("folder.mul"), nullptr);
}

TEST_F(FileManagerTest, UseBeforeStartupStartsTheManager) {
    kvtest::useInstallFolder(hd.path());
    // Undoes the start made by useInstallFolder. The open below must start the manager again and
    // still find the file in the folder set before.
    FileManager::shutdown();
    ReportLog log;
    FILE* f = FileManager::open("kv.cfg", "rb");
    ASSERT_NE(f, nullptr);
    FileManager::close(f);
    EXPECT_TRUE(log.saw(kvtest::kWarning,
                        "FileManager::open: had to startup FileManager. KV startup code needs to be re-designed!\n"));
}

using FileManagerDeathTest = FileManagerTest;

TEST_F(FileManagerDeathTest, TableLimitsAndUnknownSeeksAreFatal) {
    // In this style the child process runs the test again from its start, so it sets up its own
    // search paths before it reaches the fatal statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kvtest::useInstallFolder(hd.path()); // three paths in use
    // Three paths and seven more make ten, one too many. The additions happen in the child, so the
    // parent still has three afterwards and can add six.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 7; ++i) FileManager::addSearchPath("x\\");
        },
        ::testing::ExitedWithCode(1), "numSearchPaths >= MAX_SEARCH_PATHS");
    for (int i = 0; i < 6; ++i) FileManager::addSearchPath("x\\"); // nine paths: still fine
    EXPECT_EQ(FileManager::getNumSearchPaths(), 9);
    std::string longPath(512, 'a');
    // The expected text is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(FileManager::addSearchPath(longPath.c_str()), ::testing::ExitedWithCode(1),
                "strlen\\(new_path\\) >= SearchPathInfo::MAX_PATH_LENGTH");
    FILE* stranger = std::tmpfile();
    // Unlike close, which just warns about an unknown stream, seek ends the process with exit code
    // 1.
    EXPECT_EXIT(FileManager::seek(stranger, 0, SEEK_SET), ::testing::ExitedWithCode(1),
                "trying to seek into unopened or unknown file");
    std::fclose(stranger);
}

} // namespace
