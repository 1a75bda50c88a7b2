// The server messages for names, prompts, web pages, tips, the attack target, text entry,
// death animations, server gumps, object help, the feature flag and the pointer arrow.
// Each message is handed to its handler in a heap buffer of exactly its length (an
// over-read trips ASan) and must be unchanged afterwards; what the handlers hand to the
// windows and the application is recorded by fakes in the hook tables.
#include "app/GumpHooksSetup.h"
#include "ingame/IngameWiring.h"
#include "core/Settings.h"
#include "ingame/GenericGump.h"
#include "ingame/GumpMessages.h"
#include "ingame/IngameHooks.h"
#include "ingame/PlayerStatus.h"
#include "ingame/ServerWindows.h"
#include "net/PacketManager.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "support/FakeTranslationServer.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/ReportCapture.h"
#include "support/datagen/FontFiles.h"
#include "support/testshard/GumpMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/Desktop.h"
#include "ui/MouseManager.h"
#include "world/GumpRef.h"
#include "world/ObjectWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;

// The fakes' lambdas capture nothing, so they reach the running test through this pointer. SetUp
// aims it at the fixture's `calls` and TearDown clears it; while it is null, call() drops its
// record.
std::vector<std::string>* g_calls = nullptr;
void call(const std::string& what) {
    if (g_calls) g_calls->push_back(what);
}
// Null text becomes an empty string, so a handler that passes no text still gives a readable
// record.
std::string narrow(const char16_t* t) { return kvtest::narrow(t ? t : u""); }
// The cast is unchecked, so this must be given null or a CDynamicObj. The serial is written in
// decimal: BOB, 0x100, appears as "256".
std::string obj(CObj* o) { return o ? std::to_string(static_cast<CDynamicObj*>(o)->serial) : "none"; }

// The lines of the latest tip window. The record in `calls` holds only their count, so tests that
// look at the text read it here.
std::vector<std::string> g_tipLines;
// The latest help gump the fake returned, compared with CGumpManager::helpTextGump to see which
// one the handler kept.
CGump* g_helpGump = nullptr;

// Overwrites single entries of the two hook tables and leaves the others as they are. Each fake
// turns its arguments into one line of text, so a test can compare contents and order in a single
// vector comparison.
void fakeWindows() {
    ServerWindowHooks& w = serverWindows;
    w.openTips = [](int32_t x, int32_t y, const std::vector<std::string>& lines, bool isTip, bool beside) {
        g_tipLines = lines;
        call("tips " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(lines.size()) +
             (isTip ? " tip" : " notice") + (beside ? " beside" : ""));
    };
    // Numbers are recorded in decimal and texts in brackets, so an empty title or description
    // still shows as "[]".
    w.openTextEntry = [](uint32_t s, uint16_t parent, const std::string& title, uint8_t cancel, uint8_t style,
                         uint32_t limit, const std::string& description) {
        call("entry " + std::to_string(s) + " " + std::to_string(parent) + " [" + title + "] " + std::to_string(cancel) +
             " " + std::to_string(style) + " " + std::to_string(limit) + " [" + description + "]");
    };
    w.openAttackTargetGump = [](CObj* m) { call("attack bar " + obj(m)); };
    w.openObjectHelp = [](int32_t x, int32_t y, int32_t wd, int32_t h, const char16_t* text) -> CGump* {
        call("help " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(wd) + "x" +
             std::to_string(h) + " " + narrow(text));
        // Builds a gump rather than returning null, because the object help test needs one that
        // can be held as helpTextGump and closed by a later message.
        g_helpGump = kvtest::linked<kvtest::TestGump>(nullptr, x, y, wd, h, 0x1111);
        return g_helpGump;
    };
    w.showPointerGump = [](int32_t x, int32_t y, int32_t flag) {
        call("pointer " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(flag));
    };
    IngameHooks& h = ingameHooks;
    h.openWebPage = [](const char* url) {
        // The address is appended as a C string, so the record ends at its first zero.
        call(std::string("browser ") + url);
        return 1;
    };
    h.leaveFullScreen = [] { call("windowed"); };
    h.saveTipNumber = [](bool notice, int32_t n) { call((notice ? "CurrentVer " : "LastTip ") + std::to_string(n)); };
    // ObjectHelp relies on this answer: with English and no configured option the pop-ups stay
    // off.
    h.languageName = [] { return "English"; };
}

// SetUp puts BOB and ITEM into the world. NOBODY is not created there and stands for a serial the
// client does not know.
constexpr uint32_t BOB = 0x100, NOBODY = 0x999, ITEM = 0x40000500;

// Each test delivers messages built by the `sm` functions and then compares `calls` and the
// client's globals. Those globals outlive a test, which is why SetUp and TearDown put many of them
// back.
class GumpMessagesTest : public ::testing::Test {
protected:
    kvtest::ObjectWorld world;
    kvtest::DemoUnicodeFontsInUse fonts;
    kvtest::ControlData data; // 8-bit fonts of 6-pixel characters
    kvtest::HookScope<ServerWindowHooks> windowScope{serverWindows};
    kvtest::HookScope<IngameHooks> ingameScope{ingameHooks};
    std::vector<std::string> calls;
    std::unique_ptr<CInputWindow> line;

    void SetUp() override {
        kvtest::resetGumps();
        InstallGumpHooks();
        InstallIngameWiring();
        g_calls = &calls;
        g_tipLines.clear();
        g_helpGump = nullptr;
        // Comes after the two Install calls, so that the fakes are the entries left in the tables
        // when a test starts.
        fakeWindows();
        world.mobile(BOB);
        world.item(ITEM, kvtest::G::BAG);
        // The tests compare these three globals with exact values, and a notice is shown only if
        // its number is above CurrentVer, so a value left by an earlier test would change the
        // results.
        AttackTargetSerial = 0;
        CurrentVer = 0;
        LastTip = 0;
        // A window is made only if none exists, and `line` owns it; the global is just a pointer
        // to it.
        if (!inputWindow) {
            line = std::make_unique<CInputWindow>();
            inputWindow = line.get();
        }
        inputWindow->promptPending = false;
    }
    void TearDown() override {
        // Cleared before the gumps are reset, so nothing that happens during the reset is
        // recorded, and before `calls` itself is destroyed.
        g_calls = nullptr;
        kvtest::resetGumps();
        PopupHelpEnabled = 0;
        PopupHelpEnabledConfigured = 0;
        PopupHelpPersistant = PopupHelpSticky = 0;
        ResetHelpPopupFlag();
    }

    void deliver(const Bytes& message) { kvtest::deliverToHandler(message); }
    // Drops bytes from the end and leaves the rest alone, so a length carried inside the message
    // still states the earlier size.
    static Bytes cut(Bytes m, size_t size) {
        m.resize(size);
        return m;
    }
    // Walks from the top gump down through the siblings, so index 0 is the topmost one and older
    // gumps follow.
    static std::vector<GenericGump*> genericGumps() {
        std::vector<GenericGump*> out;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsGenericGump()) out.push_back(static_cast<GenericGump*>(g));
        return out;
    }
};

TEST_F(GumpMessagesTest, PromptsWaitForTheTypedLine) {
    deliver(sm::asciiPrompt(0x11, 0x22, "not shown"));
    EXPECT_TRUE(inputWindow->promptPending);
    EXPECT_FALSE(inputWindow->promptUnicode);
    EXPECT_EQ(inputWindow->promptSerial, 0x11u);
    EXPECT_EQ(inputWindow->promptId, 0x22u);
    // Sent while the first prompt is still pending: the newer prompt takes over the kind, serial
    // and id.
    deliver(sm::unicodePrompt(0x33, 0x44, u"x"));
    EXPECT_TRUE(inputWindow->promptUnicode);
    EXPECT_EQ(inputWindow->promptSerial, 0x33u);
    EXPECT_EQ(inputWindow->promptId, 0x44u);
}

TEST_F(GumpMessagesTest, OnlyWellFormedWebAddressesReachTheBrowser) {
    deliver(sm::webPage("https://example.org/news?id=4"));
    EXPECT_EQ(calls, (std::vector<std::string>{"windowed", "browser https://example.org/news?id=4"}));
    // Read within the message: an address with its zero and bytes after it.
    calls.clear();
    // The length is given because a string built from the bare literal would end at the zero. The
    // 22 bytes are 17 of address, the zero and the 4 of "junk".
    deliver(sm::webPage(std::string("http://a.example/\0junk", 22)));
    EXPECT_EQ(calls, (std::vector<std::string>{"windowed", "browser http://a.example/"}));
    // Two wrong schemes, no scheme at all, a byte outside ASCII, an address of 3017 characters and
    // an empty one. The escape \xE9 ends before the x, which is not a hex digit.
    for (const std::string& bad : {std::string("javascript:alert(1)"), std::string("file:///etc/passwd"),
                                   std::string("-x"), std::string("http://\xE9xample.org/"),
                                   "http://a.example/" + std::string(3000, 'a'), std::string("")}) {
        SCOPED_TRACE(bad.substr(0, 40));
        calls.clear();
        // A fresh capture for each address, so a report from the previous one cannot satisfy the
        // check.
        kvtest::ReportCapture log;
        deliver(sm::webPage(bad));
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(calls.empty()) << calls.front(); // not even full screen is left
        EXPECT_TRUE(log.sawPart("address refused"));
    }
}

TEST_F(GumpMessagesTest, TipsAndNotices) {
    // A tip is shown every time and stores its number.
    deliver(sm::tip(0, 12, "First line\rSecond line"));
    deliver(sm::tip(0, 12, "Again"));
    EXPECT_EQ(LastTip, 12);
    // A notice above the last one shows and stores its number; one not above it neither
    // shows nor lowers the stored number (the newest notice seen stays).
    CurrentVer = 7;
    deliver(sm::tip(1, 8, "News"));
    EXPECT_EQ(CurrentVer, 8);
    // 5 is below the stored 8 and the next message equals it; both must be ignored, so the
    // comparison is strict.
    deliver(sm::tip(1, 5, "Old news"));
    deliver(sm::tip(1, 8, "News again"));
    EXPECT_EQ(CurrentVer, 8);
    // Other kinds show without the box and store nothing.
    deliver(sm::tip(4, 99, "Other"));
    // Six messages give four windows, as the two notices not above 8 are missing. Each window is
    // recorded before its number is saved. The carriage return makes two lines of the first tip,
    // and the last entry has no number after it because kind 4 stores none.
    EXPECT_EQ(calls, (std::vector<std::string>{"tips 200,100 2 tip", "LastTip 12", "tips 200,100 1 tip", "LastTip 12",
                                              "tips 200,100 1 notice", "CurrentVer 8", "tips 200,100 1 notice"}));
    EXPECT_EQ(LastTip, 12);
    EXPECT_EQ(CurrentVer, 8);
}

TEST_F(GumpMessagesTest, TipsStandBesideTheViewOnANewPlayersLargeScreen) {
    // Only a desktop from the new-player default file on a screen of at least 800 x 600
    // puts the window beside the game view; a restored desktop of its own does not.
    const struct {
        // The first two cases differ only in restoreFinished and expect the same window, so that
        // flag alone must not move it. The other two each take away one condition: the default
        // desktop, then the screen size.
        bool defaultDesktop, restoreFinished;
        int32_t w, h;
        const char* opened;
    } cases[] = {
        {true, true, 800, 600, "tips 450,500 1 tip beside"},
        {true, false, 800, 600, "tips 450,500 1 tip beside"},
        {false, true, 800, 600, "tips 200,100 1 tip"},
        {true, true, 640, 480, "tips 200,100 1 tip"},
    };
    // SetUp does not touch these two globals, so the test keeps their values and writes them back
    // at the end.
    const bool wasDefault = Desktop::state.defaultDesktop, wasFinished = desktopRestoreFinished;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        calls.clear();
        Desktop::state.defaultDesktop = c.defaultDesktop;
        desktopRestoreFinished = c.restoreFinished;
        GraphicManager::setGameplayWindowPixelWidthAndHeight(c.w, c.h);
        deliver(sm::tip(0, 3, "Hello"));
        // Guards front() below. Only the first record is compared, since the saved tip number
        // follows it.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), c.opened);
    }
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    Desktop::state.defaultDesktop = wasDefault;
    desktopRestoreFinished = wasFinished;
}

TEST_F(GumpMessagesTest, TipLinesAreBoundedAndNeverEmpty) {
    std::string many;
    // Makes 750 characters in 150 short lines, so the limit on the number of lines is what cuts
    // this text, not the width.
    for (int i = 0; i < 150; ++i) many += "line\r";
    const struct {
        const char* what;
        // For the wide word, 14 full lines of 35 hold 490 characters and the remaining 10 need a
        // fifteenth. The empty tip still gives one line.
        std::string text;
        size_t lines;
    } cases[] = {
        {"one word wider than the window", std::string(500, 'W'), 15}, // 35 a line
        {"150 lines", many, size_t(TIP_MAX_LINES)},
        {"an empty tip", "", 1},
        {"a zero inside", std::string("ab\0cd", 5), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_tipLines.clear();
        deliver(sm::tip(0, 1, c.text));
        if (c.lines) {
            EXPECT_EQ(g_tipLines.size(), c.lines);
        }
        EXPECT_LE(g_tipLines.size(), size_t(TIP_MAX_LINES));
        size_t total = 0;
        for (const std::string& l : g_tipLines) {
            EXPECT_LE(l.size(), size_t(TIP_LINE_CHARS));
            total += l.size();
        }
        // The length picks out the wide word; the other texts have 750, 0 and 5 characters. The
        // sum shows that splitting a word loses and repeats nothing.
        if (c.text.size() == 500) {
            EXPECT_EQ(total, 500u); // every character on some line, each line at least one
            for (const std::string& l : g_tipLines) EXPECT_FALSE(l.empty());
        }
    }
    // Looks at what the last case left behind, so the text with the zero must stay last in the
    // table. What follows the zero is not shown.
    EXPECT_EQ(g_tipLines[0], "ab");
}

TEST_F(GumpMessagesTest, AttackTargetTextEntryDeathFeatureAndPointer) {
    deliver(sm::attackTarget(BOB));
    EXPECT_EQ(AttackTargetSerial, BOB);
    // Serial 0 opens nothing and forgets the target; an unknown one is kept, no bar.
    deliver(sm::attackTarget(0));
    EXPECT_EQ(AttackTargetSerial, 0u);
    deliver(sm::attackTarget(NOBODY));
    EXPECT_EQ(AttackTargetSerial, NOBODY);
    deliver(sm::textEntry(0x55, 3, "Title", 1, 2, 40, "Describe"));
    deliver(sm::textEntry(0x56, 4, "", 0, 0, 0, ""));
    deliver(sm::pointer(1, 1200, 900));
    deliver(sm::messageBB(1, 2));
    // Seven messages leave four records: attack target 0, the unknown target and the BB message
    // open nothing. Serials 0x55 and 0x56 read 85 and 86, and the pointer's flag comes first in
    // the message but last in the record.
    EXPECT_EQ(calls, (std::vector<std::string>{"attack bar 256", "entry 85 3 [Title] 1 2 40 [Describe]",
                                              "entry 86 4 [] 0 0 0 []", "pointer 1200,900 1"}));
    // Only the lowest bit counts: 0xFFFE has it clear and gives 0, while 3 has it set and gives 1.
    deliver(sm::featureFlags(0xFFFE));
    EXPECT_EQ(GetFeatureFlag(), 0u);
    deliver(sm::featureFlags(3));
    EXPECT_EQ(GetFeatureFlag(), 1u);
    // SetUp does not reset the flag, so it is cleared here for the tests that follow.
    SetFeatureFlag(0);

    // The pointer is taken before the death message, because that message changes the serial by
    // which Bob is looked up.
    CMobile* bob = static_cast<CMobile*>(CObjectManager::FindObject(BOB));
    ASSERT_NE(bob, nullptr);
    deliver(sm::deathAnimation(NOBODY, 0x40009999, 0));
    // ITEM exists but is not a mobile; like the unknown serial before it, it must leave Bob as he
    // is.
    deliver(sm::deathAnimation(ITEM, 0x40009999, 0));
    EXPECT_EQ(bob->serial, BOB);
    deliver(sm::deathAnimation(BOB, 0x40009999, 0));
    // The death sets the top bit and keeps the rest: 0x100 becomes 0x80000100.
    EXPECT_EQ(bob->serial, BOB | 0x80000000u);
}

TEST_F(GumpMessagesTest, ServerGumpsFromTheirMessage) {
    // The last number of a text element is its index into the text lines, so index 1 picks "one".
    // The next two gumps ask for index 0 without having any line and must get an empty text.
    deliver(sm::genericGump(7, 0x99, 30, 40, "{gumppic 0 0 1150}{text 0 0 1 1}", {u"zero", u"one"}));
    // With no text lines, and with the count missing altogether.
    deliver(sm::genericGump(7, 0x9A, 30, 40, "{text 0 0 1 0}", {}));
    deliver(sm::genericGump(7, 0x9B, 2147483647, -2147483647, "{text 0 0 1 0}", {}, -1, false));
    const auto gumps = genericGumps();
    // Stops the test here if a gump is missing, since the fixed indices below would read past the
    // vector.
    ASSERT_EQ(gumps.size(), 3u);
    GenericGump* first = gumps[2]; // the newest is on top
    EXPECT_EQ(first->gumpId, 0x99u);
    EXPECT_EQ(first->serial, 7u);
    EXPECT_EQ(first->x, 30);
    EXPECT_EQ(first->y, 40);
    ASSERT_EQ(first->AllElements().size(), 2u);
    EXPECT_EQ(first->AllElements()[1]->text, u"one");
    EXPECT_EQ(gumps[1]->AllElements()[0]->text, u"");
    EXPECT_EQ(gumps[0]->AllElements()[0]->text, u"");
    // A position far off the screen is pulled in.
    EXPECT_LE(gumps[0]->x, 2 * GENERIC_MAX_COORD);
    EXPECT_GE(gumps[0]->y, -GENERIC_MAX_COORD);
}

TEST_F(GumpMessagesTest, ObjectHelp) {
    MouseManager::SetPosition(300, 200);
    int32_t hx = 0, hy = 0;
    MouseManager::GetHotSpotPosition(hx, hy);
    // The expected window positions are worked out from the hot spot, so the test first makes sure
    // that it lies exactly at the pointer.
    ASSERT_EQ(hx, 300);
    ASSERT_EQ(hy, 200);
    // English without a configured option: no pop-ups.
    deliver(sm::objectHelp(BOB, u"Bob"));
    EXPECT_TRUE(calls.empty());
    ResetHelpPopupFlag();
    PopupHelpEnabledConfigured = 1;
    PopupHelpEnabled = 1;
    // Pop-ups are on now, so it is the unknown serial alone that keeps this one from opening.
    deliver(sm::objectHelp(NOBODY, u"nobody"));
    EXPECT_TRUE(calls.empty());
    deliver(sm::objectHelp(BOB, u"Bob"));
    // The 160 x 100 window is centred on the hot spot: 300 - 80 = 220 and 200 - 50 = 150.
    EXPECT_EQ(calls, (std::vector<std::string>{"help 220,150 160x100 Bob"}));
    CGump* firstHelp = g_helpGump;
    EXPECT_EQ(CGumpManager::helpTextGump, firstHelp);
    // Persistent: the open one stays, the new one is dropped.
    PopupHelpPersistant = 1;
    deliver(sm::objectHelp(ITEM, u"bag"));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(CGumpManager::helpTextGump, firstHelp);
    // Otherwise the open one closes; sticky opens at the hot spot itself. (The new one may
    // take the closed one's address: a reference that its close clears tells them apart.)
    PopupHelpPersistant = 0;
    PopupHelpSticky = 1;
    const GumpRef first(firstHelp);
    deliver(sm::objectHelp(ITEM, u"bag"));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(calls.back(), "help 300,200 160x100 bag");
    EXPECT_EQ(CGumpManager::helpTextGump, g_helpGump);
}

TEST_F(GumpMessagesTest, ShortAndMalformedMessagesAreDropped) {
    const struct {
        // Most rows cut a message short. Two are whole but claim more than they hold: the tip
        // states 6 bytes for the 5 of "short", and one gump states a layout of 200 for 18
        // characters.
        Bytes message;
        const char* report;
    } cases[] = {
        {cut(sm::nameReply(1, "x"), 6), "HandleNameReply"},
        {cut(sm::asciiPrompt(1, 2), 14), "HandleAsciiPrompt"},
        {cut(sm::unicodePrompt(1, 2), 18), "HandleUnicodePrompt"},
        {cut(sm::tip(0, 1, ""), 9), "HandleTipWindow"},
        {sm::tip(0, 1, "short", 6), "runs past the message"},
        {cut(sm::attackTarget(BOB), 4), "HandleAttackTarget"},
        {cut(sm::textEntry(1, 2, "title", 1, 1, 1, "d"), 15), "HandleTextEntryGump"},
        {cut(sm::textEntry(1, 2, "title", 1, 1, 1, "description"), 30), "HandleTextEntryGump"},
        {cut(sm::deathAnimation(BOB, 1, 0), 12), "HandleDeathAnimation"},
        {cut(sm::genericGump(1, 2, 0, 0, "{gumppic 0 0 1150}", {}), 20), "HandleGenericGump"},
        {sm::genericGump(1, 2, 0, 0, "{gumppic 0 0 1150}", {}, 200), "layout runs past"},
        {cut(sm::genericGump(1, 2, 0, 0, "{gumppic 0 0 1150}", {u"abc"}), 47), "text 0 of gump"},
        {cut(sm::objectHelp(BOB, u""), 6), "HandleObjectHelp"},
        {cut(sm::featureFlags(1), 2), "HandleFeatureFlags"},
        {cut(sm::pointer(1, 2, 3), 5), "HandlePointer"},
        {cut(sm::messageBB(1, 2), 8), "HandleMessageBB"},
    };
    // With pop-ups off, the object help row would open nothing for the wrong reason; turned on,
    // only its missing bytes can stop it.
    PopupHelpEnabledConfigured = PopupHelpEnabled = 1;
    // Gumps, target and prompt are not reset between rows, so anything a message leaves behind
    // also fails the rows after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        calls.clear();
        kvtest::ReportCapture log;
        deliver(c.message);
        EXPECT_TRUE(log.sawPart(c.report));
        EXPECT_TRUE(calls.empty()) << calls.front();
        EXPECT_TRUE(genericGumps().empty());
        EXPECT_EQ(AttackTargetSerial, 0u);
        EXPECT_FALSE(inputWindow->promptPending);
    }
    CMobile* bob = static_cast<CMobile*>(CObjectManager::FindObject(BOB));
    // The shortened death message named BOB, so an unchanged serial shows that it was not acted on
    // in part.
    EXPECT_EQ(bob->serial, BOB);
    // A name reply without a waiting field changes nothing.
    deliver(sm::nameReply(BOB, "Bob"));
    EXPECT_TRUE(calls.empty());
}

} // namespace
