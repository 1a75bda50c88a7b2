// The desktop and the macros in the real client, through the login screens into the demo
// town: keys of the install's macros.txt speak, open the journal, the backpack and the
// paperdoll, and quit (its question answered yes); the quit writes the character's
// desktop.kvs; at the next login the journal is back at once where the player left it, the
// paperdoll is asked for, the backpack is double-clicked for the player and opens where it
// was; a maximised main window stays maximised from one run to the next.
#include "support/Bmp16.h"
#include "support/ClientRun.h"
#include "support/TempDir.h"
#include "support/datagen/DesktopFiles.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/testshard/WorldMessages.h"
#include "ui/Desktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace script = kvtest::shardmsg::script;

constexpr uint32_t PLAYER = 0x1234;
constexpr uint32_t VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78;
constexpr int32_t JOURNAL_ART = 2080, CONTAINER_ART = 60, YES_ART = 2074, STATUS_ART = 2050;

uint32_t be32(const Bytes& m, size_t at) {
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}

class DesktopEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        kvtest::writeFile(install.file("macros.txt"), "F5 0 0 0\r\nSay hello\r\n########\r\n"
                                                      "F6 0 0 0\r\nOpen Journal\r\n########\r\n"
                                                      "F7 0 0 0\r\nOpen Backpack\r\n########\r\n"
                                                      "F8 0 0 0\r\nQuitGame \r\n########\r\n"
                                                      "F9 0 0 0\r\nOpen Paperdoll\r\n########\r\n");
    }
    void TearDown() override { finish(); }

    // The geometry record of a desktop file (null when it has none).
    static DesktopRecord* geometryOf(DesktopFile& file) {
        for (DesktopRecord& d : file.records)
            if (d.type == DSK_GEOMETRY) return &d;
        return nullptr;
    }
    static bool readDesktop(const std::string& path, DesktopFile& file) {
        const std::string bytes = kvtest::readFile(path);
        return ReadDesktopFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file);
    }
    // F8 and yes to the question: the desktop is written and the program ends.
    void quit(const std::string& shotName) {
        macroKey(VK_F8);
        shot(shotName);
        int yx = 0, yy = 0;
        ASSERT_TRUE(findArt(YES_ART, yx, yy));
        ASSERT_TRUE(control.click(yx + 4, yy + 4));
        ASSERT_TRUE(client->wait(kWaitMs));
        EXPECT_EQ(client->exitCode(), 0);
    }
    // A macro's key, then time for its world ticks: a key that comes while a macro still
    // runs only ends that macro's wait.
    void macroKey(uint32_t vk) {
        ASSERT_TRUE(control.key(vk));
        ASSERT_TRUE(control.frames(12));
    }
    // A press on (x, y), a move in steps to (x + dx, y + dy), the release.
    void drag(int x, int y, int dx, int dy) {
        ASSERT_TRUE(control.move(x, y));
        ASSERT_TRUE(control.frames(2));
        ASSERT_TRUE(control.command("press " + std::to_string(x) + " " + std::to_string(y)));
        ASSERT_TRUE(control.frames(2));
        for (int i = 1; i <= 4; ++i) {
            ASSERT_TRUE(control.move(x + dx * i / 4, y + dy * i / 4));
            ASSERT_TRUE(control.frames(2));
        }
        ASSERT_TRUE(control.command("release " + std::to_string(x + dx) + " " + std::to_string(y + dy)));
        ASSERT_TRUE(control.frames(3));
    }
    // The client's next message of `id`, others passed over.
    Bytes nextOf(uint8_t id) {
        Bytes m = nextWithId(*game, id);
        if (m.empty()) ADD_FAILURE() << "no message " << int(id);
        return m;
    }
    // The character's saved desktop, found under Desktop/ (the folder names are the cleaned
    // account, shard and character names).
    std::string savedDesktop() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(install.file("Desktop"), ec))
            if (e.path().filename() == "desktop.kvs") return e.path().string();
        return "";
    }
};

TEST_F(DesktopEndToEnd, TheWindowsComeBackWhereTheyWereAfterQuittingAndMacroKeysWork) {
    enterDemoTown();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessages(script::carriedPack(PLAYER)));
    ASSERT_TRUE(control.frames(4));

    // F5 says "hello" (the text, then its zero).
    macroKey(VK_F5);
    const Bytes say = nextOf(0x03);
    ASSERT_GE(say.size(), 14u);
    EXPECT_EQ(std::string(say.begin() + 8, say.end()), std::string("hello\0", 6));

    // F6 opens the journal, F7 asks for the backpack, F9 for the paperdoll.
    macroKey(VK_F6);
    macroKey(VK_F7);
    Bytes open = nextOf(0x06);
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(be32(open, 1), script::BACKPACK);
    ASSERT_TRUE(game->sendMessages(script::openCarried(script::BACKPACK)));
    macroKey(VK_F9);
    open = nextOf(0x06);
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(be32(open, 1), PLAYER | 0x80000000u);
    ASSERT_TRUE(game->sendMessage(kvtest::shardmsg::paperdoll(PLAYER, "Aldric")));
    shot("desktop-opened.bmp");
    int jx = 0, jy = 0, px = 0, py = 0;
    ASSERT_TRUE(findArt(JOURNAL_ART, jx, jy));
    ASSERT_TRUE(findArt(CONTAINER_ART, px, py));

    // Both moved by the player.
    drag(jx + 4, jy + 4, 40, 60);
    drag(px + 4, py + 4, -30, 50);
    shot("desktop-moved.bmp");
    int jx2 = 0, jy2 = 0, px2 = 0, py2 = 0;
    ASSERT_TRUE(findArt(JOURNAL_ART, jx2, jy2));
    ASSERT_TRUE(findArt(CONTAINER_ART, px2, py2));
    EXPECT_NE(jx2, jx);
    EXPECT_NE(px2, px);

    // F8 asks whether to quit; yes writes the desktop and ends the program.
    quit("desktop-quit.bmp");
    ASSERT_FALSE(HasFatalFailure());
    const std::string desktop = savedDesktop();
    ASSERT_FALSE(desktop.empty()) << "no desktop.kvs under " << install.file("Desktop");
    EXPECT_NE(kvtest::readFile(std::filesystem::path(desktop).parent_path().string() + "/macros.txt").find("Say hello"),
              std::string::npos);
    // The window was not maximised; the file now says it was, and the next run maximises it.
    DesktopFile saved;
    ASSERT_TRUE(readDesktop(desktop, saved));
    ASSERT_NE(geometryOf(saved), nullptr);
    EXPECT_EQ(geometryOf(saved)->maximized, 0);
    geometryOf(saved)->maximized = 1;
    ASSERT_TRUE(kvtest::writeFile(desktop, WriteDesktopFile(saved)));

    // The account panel is typed into again: the saved account name goes first.
    std::string settings, line;
    for (std::istringstream lines(kvtest::readFile(install.file("kv.cfg"))); std::getline(lines, line);)
        if (line.rfind("AcctID=", 0) != 0) settings += line + "\n";
    kvtest::writeFile(install.file("kv.cfg"), settings);

    // Again: the journal is there at once, the paperdoll is asked for; the backpack is
    // double-clicked for the player (3 seconds later) and opens where it was.
    enterDemoTown();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessages(script::carriedPack(PLAYER)));
    shot("desktop-back.bmp");
    int x = 0, y = 0;
    ASSERT_TRUE(findArt(JOURNAL_ART, x, y));
    EXPECT_EQ(x, jx2);
    EXPECT_EQ(y, jy2);
    open = nextOf(0x06);
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(be32(open, 1), PLAYER | 0x80000000u);
    open = nextOf(0x06);
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(be32(open, 1), script::BACKPACK);
    ASSERT_TRUE(game->sendMessages(script::openCarried(script::BACKPACK)));
    shot("desktop-restored.bmp");
    ASSERT_TRUE(findArt(CONTAINER_ART, x, y));
    EXPECT_EQ(x, px2);
    EXPECT_EQ(y, py2);
    // The macros came back with the character.
    macroKey(VK_F5);
    EXPECT_FALSE(nextOf(0x03).empty());
    // Quit again: the maximised window is written as such.
    quit("desktop-quit-again.bmp");
    ASSERT_FALSE(HasFatalFailure());
    DesktopFile again;
    ASSERT_TRUE(readDesktop(desktop, again));
    ASSERT_NE(geometryOf(again), nullptr);
    EXPECT_EQ(geometryOf(again)->maximized, 1);
}

// A first login reads the install's default desktop: the window takes the desktop's work area
// (the headless desktop's 1024 x 768 less 30 pixels of height, raised to a multiple of 4), and
// the status bar it opens stands beside the game view, in the room that made.
TEST_F(DesktopEndToEnd, AFirstLoginsDefaultDesktopTakesTheWorkAreaWithTheStatusBarBesideTheView) {
    ASSERT_TRUE(kvtest::writeDemoDesktop(install.path()));
    enterDemoTown();
    ASSERT_FALSE(HasFatalFailure());
    shot("default-desktop.bmp");
    EXPECT_EQ(control.width(), 1024);
    EXPECT_EQ(control.height(), 740);
    int x = 0, y = 0;
    ASSERT_TRUE(findArt(STATUS_ART, x, y));
    EXPECT_TRUE(x >= 640 || y >= 480) << x << "," << y;
}

} // namespace
