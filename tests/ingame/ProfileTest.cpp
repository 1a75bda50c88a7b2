// The character profile window in the real gump tree: the 0xB8 reply (cut and unterminated
// texts, a second reply), editing keys in the owner's profile, scrolling with the caret,
// and what closing sends (read at the test shard).
#include "ingame/CProfileGump.h"
#include "ingame/PlayerWindows.h"
#include "net/PacketManager.h"
#include "render/UnicodeFont.h"
#include "support/HookScope.h"
#include "support/ShardClient.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/ReaderFiles.h"
#include "support/testshard/GumpMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/CThumbGump.h"
#include "world/CObjectManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;

constexpr uint32_t ME = 0x1234, OTHER = 0x5678;

class Profiles : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addReaderArts};
    kvtest::TestShard shard;
    kvtest::HookScope<PlayerWindowHooks> hooks{playerWindowHooks};
    Bytes font = kvtest::blockUnifont(4, 8).bytes();
    void SetUp() override {
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
        UnicodeUseFontData(1, font.data(), font.size());
        CObjectManager::SetPlayerSerial(ME);
        InstallProfileHooks();
    }
    void TearDown() override {
        kvtest::resetGumps();
        kvtest::disconnectClient(shard);
        CObjectManager::SetPlayerSerial(0);
        UnicodeFontsReset();
        PacketManager::ResetHandlers();
    }
    CProfileGump* reply(uint32_t serial, const std::string& title, const std::u16string& fixed,
                        const std::u16string& profile, bool terminate = true) {
        const Bytes m = msg::profileReply(serial, title, fixed, profile, terminate);
        PacketManager::GetHandler(0xB8)(m.data(), int32_t(m.size()));
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsAlive() && g->IsProfileGump() && static_cast<CProfileGump*>(g)->serial == serial)
                return static_cast<CProfileGump*>(g);
        return nullptr;
    }
    // A single click of the window's text area, settled after the double-click time.
    void startEditing(CProfileGump* p) {
        p->OnLButtonDown(100, 150);
        p->OnLButtonUp(100, 150);
    }
    Bytes nextMessage() {
        Bytes m;
        return shard.receiveMessage(m, 300) ? m : Bytes{};
    }
};

TEST_F(Profiles, TheReplyOpensOneWindowPerCharacter) {
    CProfileGump* p = reply(OTHER, "Brenna the Bold", u"Joined long ago", u"Likes roses");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 170);
    EXPECT_EQ(p->y, 90);
    EXPECT_EQ(p->title, u"Brenna the Bold");
    EXPECT_EQ(p->staticText, u"Joined long ago");
    EXPECT_EQ(p->profileText, u"Likes roses");
    EXPECT_EQ(p->editable, 0);
    // A second reply for the open character changes nothing.
    p->x = 5000;
    CProfileGump* again = reply(OTHER, "Other", u"", u"Changed");
    EXPECT_EQ(again, p);
    EXPECT_EQ(p->profileText, u"Likes roses");
    EXPECT_LT(p->x, 5000); // kept on the screen
    // Texts end at the message's end when unterminated, and are cut to 1,023 characters.
    CProfileGump* own = reply(ME, std::string(2000, 't'), std::u16string(2000, u's'), u"half", false);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->editable, 1);
    EXPECT_EQ(own->title.size(), 1023u);
    EXPECT_EQ(own->staticText.size(), 1023u);
    EXPECT_EQ(own->profileText, u"half");
    // A message too short for its serial is dropped.
    const Bytes shortMessage{0xB8, 0x00, 0x05, 0x00, 0x01};
    PacketManager::GetHandler(0xB8)(shortMessage.data(), int32_t(shortMessage.size()));
}

TEST_F(Profiles, KeysEditTheOwnProfile) {
    CProfileGump* p = reply(ME, "Me", u"", u"abc");
    ASSERT_NE(p, nullptr);
    startEditing(p);
    ASSERT_EQ(p->editing, 1);
    EXPECT_EQ(CGumpManager::focusGump, p);
    EXPECT_EQ(p->caret, 3);
    const struct {
        int32_t key;
        const char16_t* text;
        int32_t caret;
    } steps[] = {
        {0xE024, u"abc", 0},   // Home
        {8, u"abc", 0},        // Backspace at 0: nothing
        {0xE025, u"abc", 0},   // Left at 0
        {0xE027, u"abc", 1},   // Right
        {0xE02E, u"ac", 1},    // Delete
        {'x', u"axc", 2},      //
        {0xE023, u"axc", 3},   // End
        {0xE02E, u"axc", 3},   // Delete at the end: nothing
        {0xE027, u"axc", 3},   // Right at the end
        {13, u"axc\r", 4},     // Enter
        {8, u"axc", 3},        // Backspace
        {0x4E00, u"axc", 3},   // no glyph in the font
        {9, u"axc", 3},        // Tab: nothing
        {0xE026, u"axc", 0},   // Up
        {0xE028, u"axc", 3},   // Down
    };
    for (const auto& s : steps) {
        p->OnKey(s.key);
        EXPECT_EQ(p->profileText, s.text) << std::hex << s.key;
        EXPECT_EQ(p->caret, s.caret) << std::hex << s.key;
    }
    // Typing stops at 511 characters.
    p->profileText = std::u16string(510, u'a');
    p->caret = 510;
    p->OnKey('b');
    p->OnKey('c');
    EXPECT_EQ(p->profileText.size(), 511u);
    EXPECT_EQ(p->profileText.back(), u'b');
    // Escape gives the focus back and ends editing.
    p->OnKey(27);
    EXPECT_EQ(p->editing, 0);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

TEST_F(Profiles, AnotherCharactersProfileIsNeverEdited) {
    CProfileGump* p = reply(OTHER, "Them", u"", u"text");
    ASSERT_NE(p, nullptr);
    startEditing(p);
    EXPECT_EQ(p->editing, 0);
    p->OnKey('z');
    EXPECT_EQ(p->profileText, u"text");
    p->Destroy(1);
    EXPECT_TRUE(nextMessage().empty());
}

TEST_F(Profiles, ClosingSendsTheChangedTextOnly) {
    CProfileGump* same = reply(ME, "Me", u"", u"abc");
    ASSERT_NE(same, nullptr);
    startEditing(same);
    same->OnKey('x');
    same->OnKey(8); // back to what came
    same->Destroy(1);
    EXPECT_TRUE(nextMessage().empty());
    CProfileGump* p = reply(ME, "Me", u"", u"ab");
    ASSERT_NE(p, nullptr);
    startEditing(p);
    p->OnKey('c');
    p->Destroy(1);
    EXPECT_EQ(nextMessage(), (Bytes{0xB8, 0x00, 0x12, 0x01, 0x00, 0x00, 0x12, 0x34, 0x00, 0x01, 0x00, 0x03, 0x00, 'a',
                                    0x00, 'b', 0x00, 'c'}));
    // Without a connection nothing goes anywhere.
    CProfileGump* offline = reply(ME, "Me", u"", u"ab");
    ASSERT_NE(offline, nullptr);
    startEditing(offline);
    offline->OnKey('d');
    kvtest::disconnectClient(shard);
    offline->Destroy(1);
}

TEST_F(Profiles, TheCaretStaysInSightAndTheThumbScrolls) {
    CProfileGump* p = reply(ME, "Me", u"", u"");
    ASSERT_NE(p, nullptr);
    startEditing(p);
    // Line after line typed at the bottom, ending on an empty line after Enter.
    for (int i = 0; i < 20; ++i) {
        p->OnKey('a');
        p->OnKey(13);
    }
    // The caret's line (the empty last one) ends inside the text's clip.
    EXPECT_GT(p->scrollOffset, 0);
    EXPECT_LE(p->scrollOffset, p->maxScroll);
    EXPECT_LE(p->ContentBottom(), p->height - 70);
    EXPECT_GT(p->ContentBottom(), p->height - 70 - 18);
    // While editing the view follows the caret; once editing ends the thumb scrolls: at
    // the top it shows the top; a track of no length changes nothing.
    p->OnKey(27);
    p->OnScrollThumbMoved(0, 100, p->thumb);
    EXPECT_EQ(p->scrollOffset, 0);
    p->OnScrollThumbMoved(50, 0, p->thumb);
    EXPECT_EQ(p->scrollOffset, 0);
    p->OnScrollThumbMoved(100, 100, p->thumb);
    EXPECT_EQ(p->scrollOffset, p->maxScroll);
    // Taller, the window needs less scrolling.
    const int32_t before = p->maxScroll;
    p->Resize(p->width, 500, 0);
    EXPECT_EQ(p->height, 500);
    EXPECT_LT(p->maxScroll, before);
}

TEST_F(Profiles, ThePaperdollsRequest) {
    playerWindowHooks.requestProfile(OTHER);
    EXPECT_EQ(nextMessage(), (Bytes{0xB8, 0x00, 0x08, 0x00, 0x00, 0x00, 0x56, 0x78}));
}

} // namespace
