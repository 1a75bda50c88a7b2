// A player's first contact with the program: the usage, a run on a machine without the game
// files, a run without a display, and the install into a prefix. Each runs the real program
// (or the build's real install script) in temporary folders.
#include "app/InstallKey.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "support/BuildPaths.h"
#include "support/InstallFolder.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"
#include "support/datagen/DemoWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kWaitMs = 60000;

// Every file below the folder, as paths relative to it.
std::set<std::string> filesBelow(const std::string& folder) {
    std::set<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory()) found.insert(fs::relative(it->path(), folder).string());
    return found;
}

// A user's folders, all empty, under one temporary folder: HOME, the XDG folders and the
// folder the program is started in.
class UserFolders {
public:
    UserFolders() {
        for (const char* f : kFolders) fs::create_directories(root.path() + f);
        fs::create_directories(cwd());
    }
    std::string cwd() const { return root.path() + "cwd/"; }
    std::vector<std::string> env(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> e;
        for (const char* f : kFolders) e.push_back(std::string(f) + "=" + root.path() + f);
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }
    std::string registry() const { return root.path() + "XDG_CONFIG_HOME/kvclient/registry"; }
    kvtest::TempDir root;

private:
    static constexpr const char* kFolders[] = {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME",
                                               "XDG_DATA_HOME", "TMPDIR"};
};

const std::vector<std::string> kHeadless{"KV_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(FirstRun, HelpPrintsTheUsageAndWritesNothing) {
    for (const char* arg : {"--help", "-h"}) {
        SCOPED_TRACE(arg);
        UserFolders user;
        kvtest::Subprocess client(KV_CLIENT_EXE, user.cwd(), user.env(kHeadless), {arg});
        ASSERT_TRUE(client.wait(kWaitMs));
        EXPECT_EQ(client.exitCode(), 0) << client.stderrText();
        const std::string out = client.stdoutText();
        EXPECT_EQ(out.rfind("Usage: kvclient", 0), 0u) << out;
        // The registry file in use, its two lines, and what a player may set.
        for (const std::string& text : {user.registry(), std::string(kGameInstallKey) + "|ExePath=",
                                        std::string(kGameInstallKey) + "|InstCDPath=", std::string("KV_REGISTRY_FILE"),
                                        std::string("login.cfg"), std::string("protocol.cfg")})
            EXPECT_NE(out.find(text), std::string::npos) << text;
        EXPECT_EQ(client.stderrText(), "");
        // No report log, no lock file, no settings: nothing at all.
        EXPECT_EQ(filesBelow(user.root.path()), std::set<std::string>{});
    }
}

// The program copied somewhere with no game files beside it, as a new player tries it: the
// fatal report of the first file missing, then where the files were looked for and the
// registry line that points the client at an install. The message box shows the same text
// (the box's text is what reaches standard error).
TEST(FirstRun, WithoutGameFilesSaysWhereItLookedAndHowToPointItElsewhere) {
    UserFolders user;
    const std::string game = user.root.path() + "games/kv/";
    fs::create_directories(game);
    fs::copy_file(KV_CLIENT_EXE, game + "kvclient");
    const std::string own = user.root.path() + "own-registry";
    const std::string empty = user.root.path() + "empty/";
    fs::create_directories(empty);
    ASSERT_TRUE(kvtest::writeFile(own, std::string(kGameInstallKey) + "|ExePath=" + empty + "kvclient\n"));
    const struct {
        const char* name;
        std::vector<std::string> env;
        std::string folder, registry;
    } cases[] = {
        {"the program's own folder", {}, game, user.registry()},
        {"the folder a registry file names", {"KV_REGISTRY_FILE=" + own}, empty, own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::Subprocess client(game + "kvclient", user.cwd(), user.env(plus(kHeadless, c.env)));
        ASSERT_TRUE(client.wait(kWaitMs));
        EXPECT_EQ(client.exitCode(), 1);
        const std::string fatal = "FontManager::LoadFonts: cannot open 'fonts.mul'.\n";
        const std::string note = "The game's files were looked for in '" + c.folder + "', '" + c.folder + "tutorial/'";
        const std::string how = "To play on the game files of another folder, name it in the registry file '" +
                                c.registry + "' with the line " + kGameInstallKey + "|ExePath=/that/folder/kvclient";
        const std::string err = client.stderrText();
        EXPECT_NE(err.find("KVReport::fatal: " + fatal + note), std::string::npos) << err;
        EXPECT_NE(err.find(how), std::string::npos) << err;
        const std::string log = kvtest::readFile(user.cwd() + "KVReport0.log");
        EXPECT_NE(log.find(fatal + note), std::string::npos) << log;
        fs::remove(user.cwd() + "KVReport0.log");
    }
}

// SDL's own box does not wrap: the long lines of a report reach the box broken at spaces,
// the lines of the text kept, a path longer than a line whole on a line of its own.
TEST(FirstRun, TheBoxBreaksLongLinesAtSpaces) {
    const struct {
        std::string text;
        size_t width;
        std::string shown;
    } cases[] = {
        {"short line\nand another\n", 20, "short line\nand another\n"},
        {"one two three four five", 9, "one two\nthree\nfour five"},
        {"see /a/very/long/path/name here", 8, "see\n/a/very/long/path/name\nhere"},
        {"first line is long enough\nsecond", 12, "first line\nis long\nenough\nsecond"},
        {"", 10, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::wrapForMessageBox(c.text, c.width), c.shown) << c.text;
}

// A player's run (not headless) where no display answers: one line that says so, then the
// window's fatal report, and no word on Unicode speech.
TEST(FirstRun, WithoutADisplaySaysSoInOneLine) {
    const std::string display = "4711";
    if (fs::exists("/tmp/.X11-unix/X" + display)) GTEST_SKIP() << "display :" << display << " exists here";
    kvtest::InstallFolder install;
    ASSERT_TRUE(kvtest::writeDemoInstall(install.path()));
    UserFolders user;
    kvtest::Subprocess client(KV_CLIENT_EXE, install.path(),
                              user.env({"KV_REGISTRY_FILE=" + plat::registryFile(), "KV_HEADLESS=", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                        "DISPLAY=:" + display, "WAYLAND_DISPLAY="}));
    ASSERT_TRUE(client.wait(kWaitMs));
    EXPECT_EQ(client.exitCode(), 1);
    const std::string err = client.stderrText();
    EXPECT_NE(err.find("Display: no display ("), std::string::npos) << err;
    EXPECT_NE(err.find("CreateMainWindow: the main window cannot be created."), std::string::npos) << err;
    EXPECT_EQ(err.find("Unicode speech"), std::string::npos) << err;
}

// The build's own install script run into a temporary prefix: the client, its desktop entry
// and its icon, and nothing of the tests. The script writes its manifest into the build
// folder; the copy run here writes it beside the prefix instead.
TEST(FirstRun, InstallPutsTheClientItsDesktopEntryAndIconUnderThePrefixAndNothingElse) {
    kvtest::TempDir work;
    const std::string build = KV_BUILD_DIR_PATH;
    std::string script = kvtest::readFile(build + "/cmake_install.cmake");
    ASSERT_FALSE(script.empty()) << build << "/cmake_install.cmake";
    const std::string manifest = "file(WRITE \"" + build + "/${CMAKE_INSTALL_MANIFEST}\"";
    const size_t at = script.find(manifest);
    ASSERT_NE(at, std::string::npos) << "the install script no longer writes its manifest as this test expects";
    script.replace(at, manifest.size(), "file(WRITE \"" + work.path() + "${CMAKE_INSTALL_MANIFEST}\"");
    const std::string copy = work.write("install.cmake", script);
    const std::string prefix = work.path() + "prefix dir";

    kvtest::Subprocess cmake(KV_CMAKE_EXE, work.path(), {}, {"-DCMAKE_INSTALL_PREFIX=" + prefix, "-P", copy});
    ASSERT_TRUE(cmake.wait(120000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.stderrText() << cmake.stdoutText();

    const std::set<std::string> expected{"bin/kvclient", "share/applications/kvclient.desktop",
                                         "share/icons/hicolor/scalable/apps/kvclient.svg"};
    EXPECT_EQ(filesBelow(prefix), expected);
    // The manifest (what an uninstall removes) lists the same files.
    std::set<std::string> listed;
    const std::string text = kvtest::readFile(work.path() + "install_manifest.txt");
    for (size_t begin = 0; begin < text.size();) {
        size_t end = std::min(text.find('\n', begin), text.size());
        if (end > begin) listed.insert(fs::relative(text.substr(begin, end - begin), prefix).string());
        begin = end + 1;
    }
    EXPECT_EQ(listed, expected);

    const std::string entry = kvtest::readFile(prefix + "/share/applications/kvclient.desktop");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    for (const std::string& line : {std::string("Type=Application\n"), std::string("Name=Kelvarn Online\n"),
                                    "Exec=\"" + prefix + "/bin/kvclient\"\n", std::string("Icon=kvclient\n"),
                                    std::string("Terminal=false\n")})
        EXPECT_NE(entry.find("\n" + line), std::string::npos) << line << entry;
    const std::string icon = kvtest::readFile(prefix + "/share/icons/hicolor/scalable/apps/kvclient.svg");
    EXPECT_NE(icon.find("<svg "), std::string::npos);
    EXPECT_NE(icon.find("</svg>"), std::string::npos);

    // The installed program is the client: it answers --help.
    struct stat st {};
    ASSERT_EQ(::stat((prefix + "/bin/kvclient").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    UserFolders user;
    kvtest::Subprocess client(prefix + "/bin/kvclient", user.cwd(), user.env(kHeadless), {"--help"});
    ASSERT_TRUE(client.wait(kWaitMs));
    EXPECT_EQ(client.exitCode(), 0) << client.stderrText();
    EXPECT_EQ(client.stdoutText().rfind("Usage: kvclient", 0), 0u);
}
