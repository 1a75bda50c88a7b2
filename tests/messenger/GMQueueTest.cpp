// The game masters' help queue: the 0xC3 entry as the box shows it, the box's life (one box,
// kept in place by a second entry, safe after the gumps are closed), the entry from another
// shard, the command menu's speech and resolutions exactly as the test shard receives
// them, and entries whose length fields lie.
#include "core/Settings.h"
#include "messenger/ChatMenu.h"
#include "messenger/ChatMessages.h"
#include "messenger/GMQueue.h"
#include "messenger/Messenger.h"
#include "net/CClientSock.h"
#include "net/ShardConnection.h"
#include "support/HookScope.h"
#include "support/ReportCapture.h"
#include "support/ShardClient.h"
#include "support/render/BlockFonts.h"
#include "support/testshard/ChatMessages.h"
#include "support/ui/ControlData.h"
#include "ui/CGumpManager.h"
#include "ui/ChatTextBox.h"

#include "world/MobileDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace sm = kvtest::shardmsg;
using kvtest::Bytes;

std::string narrow(const std::u16string& s) {
    std::string out;
    // Lossy on purpose: a unit of 128 or more becomes '?', so the result can only be compared with
    // plain ASCII. Checks on accented letters have to use the UTF-16 string itself.
    for (char16_t c : s) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// Entries go straight into the handler and skip the socket; only what the client sends back
// travels through the test shard.
void deliver(const Bytes& m) { HandleGMQueueEntry(m.data(), int32_t(m.size())); }

// Each test runs with a client connected to a test shard under the name "Dale". The hooks write
// into function-local statics, which outlive the fixture object, so whatever one test records must
// be reset before the next.
class GMQueue : public ::testing::Test {
protected:
    void SetUp() override {
        fonts.use();
        sock = kvtest::connectClient(shard);
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_NE(sock, nullptr);
        // The socket may already have a connection record. Renaming that one avoids a second
        // record for the same socket.
        if (ShardConnection* c = ShardConnections::FindBySocket(sock)) ShardConnections::SetName(c, "Dale");
        else ShardConnections::Add(sock, "Dale");
        messengerHooks.showSystemMessage = [](int32_t hue, int32_t font, const char* text) {
            shown().push_back(std::to_string(hue) + "/" + std::to_string(font) + " " + text);
        };
        messengerHooks.setHighlightedSerial = [](int32_t serial) { highlighted() = serial; };
        // Makes the random draws predictable: successive calls with 15 give 3, 7, 11 and so on,
        // and a call with another bound gives 0.
        messengerHooks.randomBelow = [](int32_t n) { return n == 15 ? 3 + 4 * int32_t(randoms()++) : 0; };
        // -2 means that the hook has not been called. It has to differ from -1, which the client
        // sets when a resolution removes the mark.
        highlighted() = -2;
        randoms() = 0;
        // The remembered geometry is global, so a test that sets it would otherwise decide where
        // the next test's box opens.
        HTMLBoxLastGeometry = HTMLBoxGeometry{};
    }
    void TearDown() override {
        SetGMQueueMenuChooser(nullptr);
        // Closing comes before freeing, since only closed gumps are freed. The hooks are still the
        // recording ones here, because the scope member is destroyed after TearDown.
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        kvtest::disconnectClient(shard);
        shown().clear();
    }
    static std::vector<std::string>& shown() {
        static std::vector<std::string> s;
        return s;
    }
    static int32_t& highlighted() {
        static int32_t s;
        return s;
    }
    static uint32_t& randoms() {
        static uint32_t s;
        return s;
    }
    // What the shard received since the last call: speech as "say TEXT", text commands as
    // "TYPE TEXT".
    std::vector<std::string> received() {
        std::vector<std::string> out;
        Bytes m;
        // Drains the shard until no message arrives within the wait. Messages of other kinds are
        // dropped silently, so an empty result means no speech and no text command, not that
        // nothing was sent.
        while (shard.receiveMessage(m, 50)) {
            if (m[0] == 0x03) {
                const sm::AsciiSpeech s = sm::readAsciiSpeech(m);
                EXPECT_TRUE(s.ok);
                out.push_back("say " + s.text);
            } else if (m[0] == 0x12) {
                const sm::TextCommand c = sm::readTextCommand(m);
                EXPECT_TRUE(c.ok);
                out.push_back(std::to_string(c.type) + " " + c.text);
            }
        }
        return out;
    }

    kvtest::TestShard shard;
    CClientSock* sock = nullptr;
    // As a member it is constructed before SetUp replaces the hooks, which is what lets it hold
    // the earlier ones.
    kvtest::HookScope<MessengerHooks> hooks{messengerHooks};
    kvtest::ControlData data{kvtest::addChatArts};
    kvtest::BlockFonts fonts{5, 5, 5};
};

TEST_F(GMQueue, TheEntryIsShownAsItsHtml) {
    struct Case {
        uint32_t serial, type, callTime;
        const char* customerLine;
        const char* typeLine;
        const char* callLine;
    };
    // The times sit on the edges of the format. Exactly 60 stays "60s" and exactly 3600 stays "60m
    // 0s", so the larger unit starts only above its limit. 3661 gives 1h 1m 1s, while 7200 gives
    // "2h 0s" with the zero minutes left out. A serial of 0xFFFFFFFF adds "Offline", and type 7
    // falls to UNKNOWN.
    const Case cases[] = {
        {0x1234, 0, 3600, "Customer: Ann 1 (2) <BR>", "Type: STUCK<BR>", "Call Time: 60m 0s<BR>"},
        {0xFFFFFFFF, 1, 3661, "Customer: Ann 1 (2) Offline<BR>", "Type: OTHER<BR>", "Call Time: 1h 1m 1s<BR>"},
        {0x1234, 2, 59, "Customer: Ann 1 (2) <BR>", "Type: HARASSMENT<BR>", "Call Time: 59s<BR>"},
        {0x1234, 3, 60, "Customer: Ann 1 (2) <BR>", "Type: ADVICE<BR>", "Call Time: 60s<BR>"},
        {0x1234, 4, 7200, "Customer: Ann 1 (2) <BR>", "Type: TRANSFER<BR>", "Call Time: 2h 0s<BR>"},
        {0x1234, 7, 0, "Customer: Ann 1 (2) <BR>", "Type: UNKNOWN<BR>", "Call Time: 0s<BR>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callTime);
        sm::HelpEntry e;
        e.serial = c.serial, e.type = c.type, e.callTime = c.callTime;
        // A negative height shows that z is read as a signed value.
        e.z = -3;
        const Bytes m = sm::helpQueueEntry(e);
        GMQueueEntry entry;
        ASSERT_TRUE(ReadGMQueueEntry(m.data(), int32_t(m.size()), &entry));
        EXPECT_EQ(narrow(GMQueueEntryHtml(entry)), std::string(c.customerLine) +
                                                       "Coords: Dale (100,200,-3) map Silvane<BR>"
                                                       "ID: 41  Rank: 8  Volume: 7<BR>" +
                                                       c.typeLine + c.callLine + "<BR>[ENU] I am stuck");
    }
    sm::HelpEntry e;
    e.facet = 0;
    // The name travels as single bytes, so 0xE9 must come out as the unit U+00E9, while the text
    // below is already UTF-16.
    e.name = "Ren\xe9";
    e.text = u"\u00e9t\u00e9";
    const Bytes m = sm::helpQueueEntry(e);
    GMQueueEntry entry;
    ASSERT_TRUE(ReadGMQueueEntry(m.data(), int32_t(m.size()), &entry));
    const std::u16string html = GMQueueEntryHtml(entry);
    EXPECT_NE(html.find(u"Customer: Ren\u00e9 1"), std::u16string::npos);
    EXPECT_NE(html.find(u"map Duskmere"), std::u16string::npos);
    // The entry's text closes the HTML, so its last three units are the three of the text.
    EXPECT_EQ(html.substr(html.size() - 3), u"\u00e9t\u00e9");
}

TEST_F(GMQueue, OneBoxShowsTheEntryMarksTheCustomerAndKeepsItsPlace) {
    // The order is width, height, x, y: the box is expected at 40, 30 with a size of 320 by 200.
    HTMLBoxLastGeometry = HTMLBoxGeometry{320, 200, 40, 30};
    sm::HelpEntry e;
    deliver(sm::helpQueueEntry(e));
    GMQueueBox* box = GMQueueBox::Current();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parent, nullptr);
    EXPECT_EQ(CGumpManager::topGump, box);
    EXPECT_EQ((std::vector<int32_t>{box->x, box->y, box->width, box->height}), (std::vector<int32_t>{40, 30, 320, 200}));
    EXPECT_TRUE(box->movable && box->resizable && box->helpQueueEntry);
    EXPECT_EQ(box->flags, HTMLFlags::SMALL_FRAME | HTMLFlags::READ_ONLY);
    EXPECT_EQ(box->frameArts[0], 3000);
    // The mark is checked in three places that must agree: the hook's call, the global serial and
    // the value the world drawing asks for.
    EXPECT_EQ(highlighted(), 0x1234);
    EXPECT_EQ(GMHighlightedSerial, 0x1234);
    EXPECT_EQ(mobileDrawHooks.helpQueueMobile(), 0x1234u); // the world draws it marked
    // A second entry replaces the text in the same box, wherever the player put it.
    box->Resize(5, 6, 250, 150);
    e.entryId = 42;
    e.serial = 0x5678;
    deliver(sm::helpQueueEntry(e));
    // The same pointer proves that the box was reused, not closed and built again.
    EXPECT_EQ(GMQueueBox::Current(), box);
    EXPECT_EQ((std::vector<int32_t>{box->x, box->y, box->width, box->height}), (std::vector<int32_t>{5, 6, 250, 150}));
    EXPECT_EQ(CurrentGMQueueEntry.entryId, 42u);
    EXPECT_EQ(highlighted(), 0x5678);
    // Nothing in the queue: a line, the box stays.
    e.entryId = 0xFFFFFFFF;
    // Entry id 0xFFFFFFFF stands for an empty queue. It must not overwrite the current entry,
    // which is still 42 below.
    deliver(sm::helpQueueEntry(e));
    EXPECT_EQ(shown(), std::vector<std::string>{"33/3 There is nothing in the queue available to you at this time."});
    EXPECT_EQ(CurrentGMQueueEntry.entryId, 42u);
    // Closing every gump frees the box; the next entry makes a new one.
    CGumpManager::CloseAllGumps();
    // The local box pointer dangles after this call, so the rest of the test asks Current() again.
    CGumpManager::FreeClosedGumps();
    EXPECT_EQ(GMQueueBox::Current(), nullptr);
    e.entryId = 43;
    deliver(sm::helpQueueEntry(e));
    ASSERT_NE(GMQueueBox::Current(), nullptr);
    EXPECT_EQ(CurrentGMQueueEntry.entryId, 43u);
}

TEST_F(GMQueue, AnEntryOfAnotherShardSendsTheTeleportOrSaysItIsNotConnected) {
    sm::HelpEntry e;
    e.sameShard = 0;
    e.shard = "dale"; // the current shard, by another case
    deliver(sm::helpQueueEntry(e));
    EXPECT_EQ(highlighted(), 0x1234);
    EXPECT_TRUE(received().empty());

    // Back to the "not called" value, so that the next check can tell an untouched mark from the
    // one set above.
    highlighted() = -2;
    e.shard = "Far";
    deliver(sm::helpQueueEntry(e));
    EXPECT_EQ(shown(), std::vector<std::string>{"33/3 You are not connected to Far!"});
    EXPECT_EQ(highlighted(), -2);
    // The entry is still shown when its shard is not connected; only the mark and the teleport are
    // left out.
    EXPECT_NE(GMQueueBox::Current(), nullptr);

    ShardConnections::Add(ShardConnections::Create(), "FAR");
    deliver(sm::helpQueueEntry(e));
    // The speech arrives at the fixture's shard, so it goes out on the current connection and not
    // on the one named "FAR". The stubbed draws are 3 and then 7, which show in 6003 and 2007; the
    // two deliveries before must therefore not have drawn.
    EXPECT_EQ(received(), std::vector<std::string>{"say =tp (6003 2007) f"});
    EXPECT_EQ(highlighted(), -2);
    // Still only the line from the unconnected try: the teleport adds no second one.
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(GMQueue, TheMenusCommandsGoOutAsSpeechAndResolutions) {
    sm::HelpEntry e;
    // 4660 is 0x1234; the commands write the serial in decimal. Facet 0 ends the teleport with
    // "f", and facet 1 further down ends it with "t".
    e.serial = 4660, e.x = 1500, e.y = 1600, e.z = -2, e.facet = 0;
    deliver(sm::helpQueueEntry(e));
    struct Case {
        int32_t command;
        std::vector<std::string> sent;
    };
    const Case speech[] = {
        {GMQ_FIND_PLAYER, {"say =go #4660"}},
        {GMQ_GOTO_SCENE, {"say =tp (1500 1600 -2) f"}},
        {GMQ_TRANSFER, {"say =tr #4660"}},
        {GMQ_JAIL, {"say =ip #4660"}},
        {0, {}},
        {2, {}},
    };
    for (const Case& c : speech) {
        SCOPED_TRACE(c.command);
        GMQueueCommandChosen(c.command);
        EXPECT_EQ(received(), c.sent);
        // None of these commands closes the box, so one delivered entry serves the whole loop.
        EXPECT_NE(GMQueueBox::Current(), nullptr);
    }
    std::vector<int32_t> resolutions;
    for (int32_t id = GMQ_FIRST_RESOLUTION; id <= GMQ_LAST_RESOLUTION; ++id) resolutions.push_back(id);
    // Escalation is added by hand because the loop covers only the first to last resolution, yet
    // it follows the same rule for the number sent.
    resolutions.push_back(GMQ_ESCALATE);
    for (int32_t id : resolutions) {
        SCOPED_TRACE(id);
        e.facet = 1;
        // Needed in every round, because the resolution of the round before closed the box.
        deliver(sm::helpQueueEntry(e));
        ASSERT_NE(GMQueueBox::Current(), nullptr);
        if (id == GMQ_FIRST_RESOLUTION) {
            GMQueueCommandChosen(GMQ_GOTO_SCENE);
            // Reading here also empties the shard's messages, so the check after the resolution
            // sees only its own two.
            EXPECT_EQ(received(), std::vector<std::string>{"say =tp (1500 1600 -2) t"});
        }
        GMQueueCommandChosen(id);
        // The order matters: "vislist 0" goes first, then the resolution. Its number is the
        // command id minus 23, so renumbering the menu ids would change what the shard receives.
        EXPECT_EQ(received(), (std::vector<std::string>{"107 vislist 0", "219 " + std::to_string(id - 23)}));
        EXPECT_EQ(GMQueueBox::Current(), nullptr);
        EXPECT_EQ(highlighted(), -1);
        CGumpManager::FreeClosedGumps();
    }
    deliver(sm::helpQueueEntry(e));
    GMQueueCommandChosen(GMQ_CLOSE);
    EXPECT_EQ(GMQueueBox::Current(), nullptr);
    EXPECT_TRUE(received().empty());
}

TEST_F(GMQueue, TheRightButtonShowsTheMenuAsAListInTheBox) {
    deliver(sm::helpQueueEntry(sm::HelpEntry{}));
    GMQueueBox* box = GMQueueBox::Current();
    ASSERT_NE(box, nullptr);
    box->OnRButtonDown(30, 40);
    ASSERT_NE(box->menu, nullptr);
    EXPECT_EQ(box->menu->parent, box);
    std::vector<std::string> lines;
    // The list is walked from its oldest line, which gives the menu's own order with one line for
    // each item.
    for (const ChatLine* l = box->menu->list->oldestLine; l; l = l->next) lines.push_back(narrow(l->text));
    ASSERT_EQ(lines.size(), GMQueueMenuItems().size());
    EXPECT_EQ(lines[0], "Player");
    EXPECT_EQ(lines[1], "  Find Player");
    EXPECT_EQ(lines.back(), "Close");
    // A pick of the list carries out its command; a heading does nothing.
    box->OnChildPicked(u"Player", box->menu);
    // Picking a heading sends nothing but still closes the menu, so it must be opened again before
    // the next pick.
    EXPECT_EQ(box->menu, nullptr);
    EXPECT_TRUE(received().empty());
    box->OnRButtonDown(30, 40);
    // The pick passes the line's text with its two leading spaces, just as the list shows it.
    box->OnChildPicked(u"  Find Player", box->menu);
    EXPECT_EQ(received(), std::vector<std::string>{"say =go #4660"});
    // A new entry closes an open menu.
    box->OnRButtonDown(0, 0);
    ASSERT_NE(box->menu, nullptr);
    deliver(sm::helpQueueEntry(sm::HelpEntry{}));
    EXPECT_EQ(box->menu, nullptr);
    // Without the help-queue flag the right button does nothing; a chooser of the test
    // replaces the list.
    static GMQueueBox* chosenFor;
    // The lambda captures nothing, so the box is passed out through a static, which starts as
    // null. TearDown takes the chooser away again.
    SetGMQueueMenuChooser([](GMQueueBox* b, int32_t, int32_t) { chosenFor = b; });
    box->helpQueueEntry = 0;
    box->OnRButtonDown(0, 0);
    EXPECT_EQ(chosenFor, nullptr);
    box->helpQueueEntry = 1;
    box->OnRButtonDown(0, 0);
    EXPECT_EQ(chosenFor, box);
    EXPECT_EQ(box->menu, nullptr);
}

TEST_F(GMQueue, EntriesWhoseLengthsLieAreDroppedAndLogged) {
    struct Case {
        const char* what;
        sm::HelpEntry entry;
    };
    std::vector<Case> cases(5);
    cases[0].what = "name", cases[0].entry.nameLength = 250;
    cases[1].what = "shard", cases[1].entry.shardLength = 250;
    cases[2].what = "text", cases[2].entry.textLength = 11;
    cases[3].what = "text far", cases[3].entry.textLength = 65535;
    cases[4].what = "no text", cases[4].entry.text = u"", cases[4].entry.textLength = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that a report from an earlier one cannot satisfy the
        // check.
        kvtest::ReportCapture capture;
        deliver(sm::helpQueueEntry(c.entry));
        EXPECT_EQ(GMQueueBox::Current(), nullptr);
        EXPECT_TRUE(capture.sawPart("cut short"));
    }
    // Cut anywhere, the message is dropped whole.
    const Bytes whole = sm::helpQueueEntry(sm::HelpEntry{});
    // Tries every shorter length from 0 to one byte less than the whole. The buffer itself stays
    // complete; only the size passed is smaller.
    for (size_t n = 0; n < whole.size(); ++n) HandleGMQueueEntry(whole.data(), int32_t(n));
    EXPECT_EQ(GMQueueBox::Current(), nullptr);
    HandleGMQueueEntry(nullptr, 10);
    // The same bytes at full length are accepted, which shows that the refusals came from the size
    // alone and left nothing behind that blocks a good entry.
    deliver(whole);
    EXPECT_NE(GMQueueBox::Current(), nullptr);
}

} // namespace
