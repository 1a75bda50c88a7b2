// The real client started headless as a child process on a demo install folder: a clean
// run and its shutdown order, a close by SIGTERM, the refusals, and the translation server
// program it starts and ends.
#include "app/InstallKey.h"
#include "platform/System.h"
#include "support/FakeTranslationServer.h"
#include "support/InstallFolder.h"
#include "support/Subprocess.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoWorld.h"
#include "support/datagen/FontFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kWaitMs = 20000;

class Startup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kvtest::writeDemoInstall(install.path())); }
    // The children's lock files: a folder of their own, apart from the locks this test
    // process holds itself (its own report facility's start-up lock among them).
    std::string runtime() const { return install.path() + "run"; }
    std::string log(int instance = 0) const {
        return kvtest::readFile(install.path() + "KVReport" + std::to_string(instance) + ".log");
    }
    std::vector<std::string> env(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> e{"KV_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                   "XDG_RUNTIME_DIR=" + runtime()};
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }
    // Checks that the texts appear in the log in this order.
    static void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
        size_t at = 0;
        for (const auto& line : lines) {
            size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line;
            at = found + line.size();
        }
    }
    static const std::vector<std::string>& shutdownOrder() {
        static const std::vector<std::string> lines{
            "WinMain: just before main program loop.\n", "SetShutdownSequenceStarted\n", "SoundManager::shutdown\n",
            "MusicManager::shutdown\n",                   "CApp::shutdown: begin.\n",
            "CDHDCache::shutdown: shut down\n",           "CGumpManager::shutdown(): begin.\n",
            "FontManager::shutdown: stopping...\n",      "CFont::~CFont()\n",
            "FontManager::shutdown: stopped.\n",         "TextManager::shutdown\n",                    "MouseManager::shutdown\n",
            "FileManager::shutdown: stopping...\n",       "MemoryManager::shutdown: stopping...\n",
            "KVReport: stopping...\n"};
        return lines;
    }
    kvtest::InstallFolder install;
};

} // namespace

TEST_F(Startup, RunsFramesAndShutsDownInReverseOrder) {
    kvtest::Subprocess client(KV_CLIENT_EXE, install.path(), env({"KV_QUIT_AFTER_FRAMES=5"}));
    ASSERT_TRUE(client.wait(kWaitMs)) << "the client did not end";
    EXPECT_EQ(client.exitCode(), 0) << client.stderrText();
    std::string text = log();
    expectInOrder(text, {"reached winmain!\n", "MemoryManager::start\n", "FileManager::startup",
                         "FontManager::startup: started.\n", "CObjectManager::startup: begin.\n",
                         "CApp::startup: begin.\n", "MzodoDanager::startup: begin.\n",
                         "WeatherManager::startup: begin.\n", "animCrap::Load: begin.\n", "CDHDCache::Init(): begin.\n", "LoadVersionFile(): mapping file '",
                         "WinMain: just before main program loop.\n"});
    expectInOrder(text, shutdownOrder());
    // No data record is asked for before the data files are open.
    EXPECT_EQ(text.find("code would have crashed"), std::string::npos);
    // Every file read at start-up went back through the file manager: none is still open at
    // the end. A stream closed past it leaves a record that answers for the next file
    // handed the same address.
    size_t report = text.rfind("FileManager::reportOpenFiles:\n");
    ASSERT_NE(report, std::string::npos);
    std::string openFiles = text.substr(report, text.find("FileManager::shutdown: stopped.", report) - report);
    EXPECT_EQ(openFiles.find("\n  yes "), std::string::npos) << openFiles;
    EXPECT_EQ(text.find("was closed without the file manager"), std::string::npos);
    // Every font of fonts.mul, and the one the demo's verdata.mul replaces.
    size_t fonts = 0;
    for (size_t at = text.find("CFont::CFont(): begin.\n"); at != std::string::npos;
         at = text.find("CFont::CFont(): begin.\n", at + 1))
        ++fonts;
    EXPECT_EQ(fonts, size_t(kvtest::DEMO_FONT_COUNT + 1));
}

TEST_F(Startup, MissingFontsFileIsFatal) {
    std::remove((install.path() + "fonts.mul").c_str());
    kvtest::Subprocess client(KV_CLIENT_EXE, install.path(), env({"KV_QUIT_AFTER_FRAMES=5"}));
    ASSERT_TRUE(client.wait(kWaitMs));
    EXPECT_EQ(client.exitCode(), 1);
    EXPECT_NE(client.stderrText().find("FontManager::LoadFonts: cannot open 'fonts.mul'."), std::string::npos)
        << client.stderrText();
    EXPECT_EQ(log().find("WinMain: just before main program loop.\n"), std::string::npos);
}

TEST_F(Startup, SigtermClosesThroughTheDestroyPath) {
    kvtest::Subprocess client(KV_CLIENT_EXE, install.path(), env());
    ASSERT_TRUE(kvtest::waitForFileText(install.path() + "KVReport0.log", "just before main program loop", kWaitMs));
    client.terminate();
    ASSERT_TRUE(client.wait(kWaitMs)) << "the client did not end on SIGTERM";
    EXPECT_EQ(client.exitCode(), 0) << client.stderrText();
    expectInOrder(log(), shutdownOrder());
}

TEST_F(Startup, SecondCopyIsRefusedAndKeepsTheFirstLog) {
    kvtest::Subprocess first(KV_CLIENT_EXE, install.path(), env());
    ASSERT_TRUE(kvtest::waitForFileText(install.path() + "KVReport0.log", "just before main program loop", kWaitMs));
    kvtest::Subprocess second(KV_CLIENT_EXE, install.path(), env());
    ASSERT_TRUE(second.wait(kWaitMs)) << "the second copy did not end";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_NE(second.stderrText().find("Another copy of KV is already running!"), std::string::npos)
        << second.stderrText();
    // Beside the box, one line that says what happened and what to do.
    EXPECT_NE(second.stderrText().find("Instance: another copy of the client is already running; this copy ends (close "
                                       "the other one first)\n"),
              std::string::npos)
        << second.stderrText();
    // The second copy logged into a file of its own; the first copy's log is intact.
    EXPECT_NE(log(1).find("Another copy of KV is already running!"), std::string::npos);
    EXPECT_NE(log(0).find("WinMain: just before main program loop.\n"), std::string::npos);
    EXPECT_EQ(log(1).find("MemoryManager::start\n"), std::string::npos); // refused before any manager
    EXPECT_TRUE(first.running());
    first.terminate();
    ASSERT_TRUE(first.wait(kWaitMs));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(Startup, LockHeldByAnotherProgramStopsTheClientAtOnce) {
    // Held as the other program holds it, in the children's lock folder: the patch program,
    // or another copy of the client that is still starting (it has no window yet).
    const struct {
        const char* lock;
        const char* text;
    } cases[] = {{"KvPatchApp", "An instance of KV Patch is already running."},
                 {"KvClientApp", "Another instance of KV is already running."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
        bool held = plat::acquireNamedLock(c.lock);
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        ASSERT_TRUE(held);
        kvtest::Subprocess client(KV_CLIENT_EXE, install.path(), env({"KV_QUIT_AFTER_FRAMES=5"}));
        bool ended = client.wait(kWaitMs);
        plat::releaseNamedLock(c.lock);
        ASSERT_TRUE(ended);
        EXPECT_EQ(client.exitCode(), 1);
        EXPECT_NE(client.stderrText().find(c.text), std::string::npos) << client.stderrText();
        // Ended at once: none of the registered shutdowns ran.
        std::string text = log();
        EXPECT_NE(text.find("CApp::startup: begin.\n"), std::string::npos);
        EXPECT_EQ(text.find("CApp::shutdown: begin.\n"), std::string::npos);
        EXPECT_EQ(text.find("KVReport: stopping...\n"), std::string::npos);
        std::remove((install.path() + "KVReport0.log").c_str());
    }
}

TEST_F(Startup, DesktopBelowSixteenBitsIsRefused) {
    kvtest::Subprocess client(KV_CLIENT_EXE, install.path(), env({"KV_DESKTOP_BPP=8", "KV_QUIT_AFTER_FRAMES=5"}));
    ASSERT_TRUE(client.wait(kWaitMs));
    EXPECT_EQ(client.exitCode(), 1);
    EXPECT_NE(client.stderrText().find("requires that Windows be in 16-bit color mode"), std::string::npos);
    EXPECT_EQ(log().find("WinMain: just before main program loop.\n"), std::string::npos);
    EXPECT_EQ(log().find("CApp::shutdown: begin.\n"), std::string::npos);
}

TEST_F(Startup, UnusableLockFolderIsReportedNotTakenForASecondCopy) {
    // The runtime folder is a plain file: no lock file can be made there.
    install.write("notafolder", "x");
    kvtest::Subprocess client(KV_CLIENT_EXE, install.path(),
                              env({"XDG_RUNTIME_DIR=" + install.path() + "notafolder", "KV_QUIT_AFTER_FRAMES=5"}));
    ASSERT_TRUE(client.wait(kWaitMs));
    EXPECT_NE(client.stderrText().find("KVReport::startup: Cannot CreateMutex."), std::string::npos)
        << client.stderrText();
    // Still the first copy: its log is KVReport0.log.
    EXPECT_NE(log(0).find("reached winmain!\n"), std::string::npos);
    EXPECT_EQ(kvtest::readFile(install.path() + "KVReport1.log"), "");
}

// The user's registry stand-in names an install folder that is gone (an earlier test run's
// temporary folder, a moved install).
class StaleInstallPath : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        std::string gone;
        {
            kvtest::TempDir removed;
            gone = removed.path();
        }
        staleFolder = gone;
        userRegistry = install.path() + "userconfig/kvclient/registry";
        ASSERT_TRUE(kvtest::writeFile(userRegistry, std::string(kGameInstallKey) + "|ExePath=" +
                                                        kvtest::toBackslashes(gone) + "kvclient\n"));
    }
    std::vector<std::string> userEnv(const std::vector<std::string>& extra) const {
        std::vector<std::string> e = env(extra);
        e.push_back("XDG_CONFIG_HOME=" + install.path() + "userconfig");
        return e;
    }
    std::string staleFolder, userRegistry;
};

TEST_F(StaleInstallPath, IsReportedWithThePathAndWhereItCameFrom) {
    kvtest::Subprocess client(KV_CLIENT_EXE, install.path(), userEnv({"KV_QUIT_AFTER_FRAMES=5"}));
    ASSERT_TRUE(client.wait(kWaitMs));
    const std::string err = client.stderrText();
    EXPECT_NE(err.find("The install folder '" + staleFolder + "' does not exist"), std::string::npos) << err;
    EXPECT_NE(err.find("'" + userRegistry + "'"), std::string::npos) << err;
}

TEST_F(StaleInstallPath, DemoRunKeepsARegistryOfItsOwn) {
    // As tools/run starts it: a copy of the program in the demo folder, with the demo's own
    // registry stand-in, whatever the user's says.
    std::filesystem::copy_file(KV_CLIENT_EXE, install.path() + "kvclient");
    const std::string demoRegistry = install.path() + "registry";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        kvtest::Subprocess client(install.path() + "kvclient", install.path(),
                                  userEnv({"KV_QUIT_AFTER_FRAMES=5", "KV_REGISTRY_FILE=" + demoRegistry}));
        ASSERT_TRUE(client.wait(kWaitMs));
        EXPECT_EQ(client.exitCode(), 0) << client.stderrText();
        EXPECT_EQ(client.stderrText().find("does not exist"), std::string::npos) << client.stderrText();
        EXPECT_NE(log().find("WinMain: just before main program loop.\n"), std::string::npos);
    }
    // The user's registry stand-in is as it was.
    EXPECT_EQ(kvtest::readFile(userRegistry),
              std::string(kGameInstallKey) + "|ExePath=" + kvtest::toBackslashes(staleFolder) + "kvclient\n");
}

// The real client with translation configured: it starts the install folder's server
// program with its arguments, connects to it from its loop, and ends it at exit.
TEST_F(Startup, StartsTheTranslationServerAndEndsItAtExit) {
    std::filesystem::copy_file(KV_TRANSERV_EXE, install.file("TranServ.exe"));
    uint16_t port;
    { kvtest::FakeTranslationServer probe; port = probe.port(); } // a free port
    std::vector<std::string> lines = kvtest::demoConfigLines();
    lines.push_back("TranslationServer=on");
    lines.push_back("TranslationServerIPAddress=127.0.0.1," + std::to_string(port));
    ASSERT_TRUE(kvtest::writeConfigFile(install.file("kv.cfg"), lines));
    kvtest::Subprocess client(KV_CLIENT_EXE, install.path(), env({"KV_QUIT_AFTER_FRAMES=100"}));
    ASSERT_TRUE(client.wait(kWaitMs)) << "the client did not end";
    EXPECT_EQ(client.exitCode(), 0) << client.stderrText();
    EXPECT_EQ(kvtest::readFile(install.file("transerv-argv.txt")),
              install.file("TranServ.exe") + "\n-p=" + std::to_string(port) + "\n-d=" + install.path() + "\n");
    EXPECT_TRUE(kvtest::waitForFileText(install.file("transerv-events.txt"), "connected\nended\n", kWaitMs))
        << kvtest::readFile(install.file("transerv-events.txt"));
}
