// Speech over heads with the real barks: lives, placement and clamping, stacks, the system
// line, covered and solid drawing, the hover highlight, "You see: " labels, following, the
// outline of Unicode barks, items in closed containers and barks going with their speaker.
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/hue.h"
#include "ui/CGumpManager.h"
#include "ingame/TextManager.h"
#include "net/ObjectMessageHooks.h"
#include "support/HookScope.h"
#include "ingame/CMapGump.h"
#include "world/CContainerObj.h"

#include "SpeechScene.h"
#include "support/TranslationLink.h"

#include <algorithm>
#include <climits>

namespace {

using kvtest::GLYPH_W;
using kvtest::INK;

constexpr uint32_t BOB = 0x100, CAROL = 0x200;

class Barks : public kvtest::SpeechScene {
protected:
    // The scene is built first, then the clock is frozen at 100000 ms and the view offset zeroed.
    // With another offset the screen rectangles given to mobileAt would no longer equal view
    // positions.
    void SetUp() override {
        SpeechScene::SetUp();
        plat::setFakeClock(true, 100000);
        ViewOffset = ViewOffsetXY{};
    }
    // The real clock comes back last, after the scene is gone, so a frozen time does not leak into
    // the tests that follow.
    void TearDown() override {
        SpeechScene::TearDown();
        plat::setFakeClock(false);
    }
    // A mobile whose screen rectangle (world-screen pixels; the view offset is 0) is given.
    CMobile* mobileAt(uint32_t serial, ScreenRect r) {
        // Barks are placed from screenRect, so writing it here replaces drawing the mobile first.
        CMobile* m = world.mobile(serial);
        m->screenRect = r;
        return m;
    }
    // Gives 5 * count - 1 characters, with no blank at either end. Six words make 29 characters
    // and seven make 34, one more than a line of 33 holds, so words(18) wraps into exactly three
    // lines.
    static std::string words(int count) {
        std::string t;
        for (int i = 0; i < count; ++i) t.append(i ? " " : "").append("word");
        return t;
    }
};

TEST_F(Barks, LiveByLinesAndTheTimeSettings) {
    CMobile* bob = mobileAt(BOB, {300, 200, 340, 260});
    // 200 pixels hold 33 characters of 6: six words a line.
    const struct {
        uint8_t scale;
        int32_t modifier;
        std::string text;
        int32_t lines;
        uint32_t life;
    } cases[] = {
        {1, 100, "hello", 1, 4000},
        {1, 100, words(18), 3, 12000},
        {0, 100, words(18), 3, 4000},
        {1, 50, "hello", 1, 2000},
        {1, INT32_MAX, words(18), 3, uint32_t(INT32_MAX)}, // clamped, never negative
        {1, -5, "hello", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12) + " modifier " + std::to_string(c.modifier));
        ScaleBarkTimes = c.scale;
        BarkTimeModifier = c.modifier;
        CBarkGump* b = CBarkGump::Make(bob, c.text.c_str(), 0, 3, nullptr, 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->lineCount, c.lines);
        EXPECT_EQ(b->height, c.lines * 15);
        EXPECT_EQ(b->displayTime, c.life);
        // The end of the life is inclusive: at exactly displayTime the bark still stands, one
        // millisecond later it has expired.
        EXPECT_FALSE(b->Expired(plat::getTickCount() + c.life));
        // One millisecond past INT32_MAX no longer fits a signed 32-bit span, so the clamped case
        // checks only the lower side.
        if (c.life < uint32_t(INT32_MAX)) {
            EXPECT_TRUE(b->Expired(plat::getTickCount() + c.life + 1));
        }
        // Each case must leave bob without barks. The one with the clamped life would never expire
        // here, and the checks for an empty overheadTexts and an empty gump list at the end would
        // fail.
        b->Destroy(1);
    }
    // The gump manager closes a bark once its life has passed.
    ScaleBarkTimes = 1;
    BarkTimeModifier = 100;
    CBarkGump* b = CBarkGump::Make(bob, "bye", 0, 3, nullptr, 0);
    // The manager learns through this hook whether a bark is over; the cast holds because barks
    // are the only gumps in this test.
    uiHooks.barkExpired = [](CGump* g, uint32_t now) { return static_cast<CBarkGump*>(g)->Expired(now); };
    plat::advanceFakeClock(4000);
    CGumpManager::Update();
    EXPECT_TRUE(b->IsAlive());
    plat::advanceFakeClock(1);
    CGumpManager::Update(); // closed, and freed as the step ends
    // From here on b may already be freed, so only the speaker and the gump list are looked at.
    EXPECT_EQ(bob->overheadTexts, nullptr);
    EXPECT_EQ(CGumpManager::topGump, nullptr);
}

TEST_F(Barks, StandCentredOverTheSpeakerAndStayInsideTheView) {
    // The bark is centred on the speaker's rectangle and its bottom lies 4 pixels below the
    // rectangle's top. For the first case the centre is (300 + 340) / 2 = 320, so x = 320 - 15 =
    // 305 and y = 200 + 4 - 15 = 189. The second would start at 625 and end at 655, so it is moved
    // back to 609.
    const struct {
        ScreenRect speaker;
        int32_t x, y;
    } cases[] = {
        {{300, 200, 340, 260}, 320 - 15, 204 - 15}, // "hello" is 30 wide
        {{630, 200, 650, 260}, 639 - 30, 204 - 15}, // ends at the view's last column
        {{-20, 200, 0, 260}, 0, 204 - 15},           // starts at x = 0
        {{300, -40, 340, 0}, 305, 0},                // never above the top
        {{300, 560, 340, 600}, 305, 480 - 15},       // an anchor below the view: at its bottom
    };
    // Each case gets a mobile of its own; a second bark over the same one would push the first
    // upward and change the expected y.
    uint32_t serial = BOB;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.speaker.left) + "," + std::to_string(c.speaker.top));
        CBarkGump* b = CBarkGump::Make(mobileAt(serial++, c.speaker), "hello", 0, 3, nullptr, 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, 5 * GLYPH_W);
        EXPECT_EQ(b->x, c.x);
        EXPECT_EQ(b->y, c.y);
    }
}

TEST_F(Barks, StacksGrowUpwardAndPushTheOldestOutOfAFullView) {
    // The bottom of the stack is 460 + 4 = 464. Sixty words wrap into 10 lines, 150 pixels, so
    // three barks stand at 314, 164 and 14, and a fourth would need a place above the top of the
    // view.
    CMobile* bob = mobileAt(BOB, {300, 460, 340, 476});
    const std::string tenLines = words(60); // three of them fit into the view, four do not
    std::vector<CBarkGump*> made;
    for (int i = 0; i < 3; ++i) made.push_back(CBarkGump::Make(bob, tenLines.c_str(), 0, 3, nullptr, 0));
    const int32_t h = made[0]->height;
    ASSERT_LE(3 * h, 480);
    ASSERT_GT(4 * h, 480);
    // The newest at the bottom, each older one directly above it, all inside the view.
    EXPECT_EQ(made[2]->y, 464 - h);
    EXPECT_EQ(made[1]->y, made[2]->y - h);
    EXPECT_EQ(made[0]->y, made[1]->y - h);
    EXPECT_GE(made[0]->y, 0);

    CBarkGump* fourth = CBarkGump::Make(bob, tenLines.c_str(), 0, 3, nullptr, 0);
    EXPECT_FALSE(made[0]->IsAlive());
    // barksOf lists the newest first, so index 0 is the bottom of the stack and each further index
    // lies one height higher.
    const std::vector<CBarkGump*> stack = barksOf(bob);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], fourth);
    EXPECT_EQ(stack[1]->y, stack[0]->y - h);
    EXPECT_EQ(stack[2]->y, stack[1]->y - h);
    EXPECT_GE(stack[2]->y, 0);
    EXPECT_LE(stack[0]->y + stack[0]->height, 480);

    // A persistent bark is pushed out all the same.
    CMobile* carol = mobileAt(CAROL, {300, 460, 340, 476});
    // The last argument 1 makes the bark persistent. It is the oldest of the four made for carol,
    // so the fourth one drives it out.
    CBarkGump* kept = CBarkGump::Make(carol, tenLines.c_str(), 0, 3, nullptr, 1);
    for (int i = 0; i < 3; ++i) CBarkGump::Make(carol, tenLines.c_str(), 0, 3, nullptr, 0);
    EXPECT_FALSE(kept->IsAlive());
}

TEST_F(Barks, SystemLinesStackAtTheBottomLeft) {
    // The newest line takes the lowest place and lifts the older ones by its height: "first" moves
    // from 435 to 420 when "second" arrives.
    CBarkGump* first = ShowSystemMessage(0, 3, "first");
    CBarkGump* second = ShowSystemMessage(0, 3, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->x, 0);
    EXPECT_EQ(second->y, 480 - 45);
    EXPECT_EQ(first->y, 480 - 45 - 15);
    // No language is passed here, and the bark reports "enu".
    CBarkGump* wide = ShowUnicodeSystemMessage(0, 3, u"wide", nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->y, 480 - 48);
    EXPECT_STREQ(wide->language, "enu");
    EXPECT_EQ(systemBarks().size(), 3u);
    // A font that is not loaded shows nothing.
    EXPECT_EQ(ShowSystemMessage(0, 20, "lost"), nullptr);
    // The line in the missing font left no journal entry either, so the journal holds just the
    // three lines that were shown.
    EXPECT_EQ(kvtest::journalTexts(), (std::vector<std::string>{"first", "second", "wide"}));
}

TEST_F(Barks, TheDeathScreenClearsTheSystemLinesButNotTheSpeech) {
    // InstallSystemLineHooks changes a global table, so the scope keeps that change inside this
    // test.
    kvtest::HookScope<ObjectMessageHooks> restore(objectMessageHooks);
    InstallSystemLineHooks();
    CMobile* bob = mobileAt(BOB, ScreenRect{300, 200, 320, 260});
    CBarkGump* said = CBarkGump::Make(bob, "hello", 0, 3, nullptr, 0);
    ASSERT_NE(said, nullptr);
    CBarkGump* first = ShowSystemMessage(0, 3, "first");
    CBarkGump* wide = ShowUnicodeSystemMessage(0, 3, u"wide", nullptr);
    ASSERT_TRUE(first && wide);
    // The call goes through the hook table, so the installation is tested along with the clearing
    // itself.
    objectMessageHooks.clearSystemLines();
    EXPECT_EQ(CBarkGump::NewestSystemBark(), nullptr);
    EXPECT_FALSE(first->IsAlive());
    EXPECT_FALSE(wide->IsAlive());
    EXPECT_TRUE(said->IsAlive());
    EXPECT_EQ(bob->overheadTexts, static_cast<COverheadText*>(said));
    // The next line starts the stack afresh at the bottom.
    CBarkGump* next = ShowSystemMessage(0, 3, "next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->y, 480 - 45);
    // The cleared lines must also be unlinked: a link left behind would point to a closed bark and
    // lift it with each new line.
    EXPECT_EQ(next->older(), nullptr);
}

TEST_F(Barks, ACoveredBarkIsBlendedAndTheTopOneSolid) {
    // The lower bark is 60 wide and spans x 290 to 350, the upper one is 6 wide and spans 327 to
    // 333 at the same height. The lower bark's first glyph at 290 therefore lies outside the
    // overlap, which shows that a covered bark is blended as a whole.
    CMobile* bob = mobileAt(BOB, {300, 200, 340, 260});
    CMobile* carol = mobileAt(CAROL, {310, 200, 350, 260});
    CBarkGump* lower = CBarkGump::Make(bob, "aaaaaaaaaa", 0, 3, nullptr, 0);
    CBarkGump* upper = CBarkGump::Make(carol, "b", 0, 3, nullptr, 0);
    ASSERT_TRUE(RectsOverlap(ScreenRect{lower->x, lower->y, lower->x + lower->width, lower->y + lower->height},
                             ScreenRect{upper->x, upper->y, upper->x + upper->width, upper->y + upper->height}));
    EXPECT_TRUE(IsCovered(lower));
    EXPECT_FALSE(IsCovered(upper));

    const uint16_t back = 0x1234;
    std::fill(BackBuffer.bits, BackBuffer.bits + BackBuffer.width * BackBuffer.height, back);
    // The gump pass without the present: the back buffer keeps what the gumps drew.
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 0);
    const std::vector<uint16_t> seen(BackBuffer.bits, BackBuffer.bits + 640 * 480);
    const uint16_t m = GraphicManager::blendMaskHalf;
    // Both colours are masked before they are added and halved, so the bits the mask drops cannot
    // carry into a neighbouring channel. The final | 1 keeps a blend from ever becoming 0.
    const uint16_t blended = uint16_t((((back & m) + (INK & m)) >> 1) | 1);
    // Offset (1, 5) falls on an inked pixel of the first glyph; the hover test reads the same
    // spot. The factor 640 assumes a back buffer as wide as the view.
    EXPECT_EQ(seen[size_t(lower->y + 5) * 640 + lower->x + 1], blended);
    EXPECT_EQ(seen[size_t(upper->y + 5) * 640 + upper->x + 1], INK);
    EXPECT_EQ(seen[size_t(upper->y + 5) * 640 + upper->x + upper->width + 30], back); // beside both

    // Each redraw finds the covers anew: the lower bark is solid with the upper one hidden, above
    // it or gone, and blended again under it.
    auto lowerPixel = [&] {
        // The background is refilled each time, or a blend would mix the ink with what the last
        // pass left behind.
        std::fill(BackBuffer.bits, BackBuffer.bits + BackBuffer.width * BackBuffer.height, back);
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 0);
        return BackBuffer.bits[size_t(lower->y + 5) * 640 + lower->x + 1];
    };
    upper->SetVisible(false);
    EXPECT_EQ(lowerPixel(), INK);
    upper->SetVisible(true);
    EXPECT_EQ(lowerPixel(), blended);
    // Linking to a null parent again moves a gump to the top of the list, so this puts lower above
    // upper and the next Link reverses it.
    CGump::Link(lower, nullptr);
    EXPECT_EQ(lowerPixel(), INK);
    CGump::Link(upper, nullptr);
    EXPECT_EQ(lowerPixel(), blended);
    // The bark is closed but not yet freed at this point; it must stop counting as a cover at
    // once.
    upper->Destroy(1);
    EXPECT_EQ(lowerPixel(), INK);
}

TEST_F(Barks, HoverHighlightsTheBarkOfAMobileOnly) {
    CMobile* bob = mobileAt(BOB, {300, 200, 340, 260});
    CBarkGump* b = CBarkGump::Make(bob, "hey", 0, 3, nullptr, 0);
    CBarkGump* other = ShowSystemMessage(0, 3, "sys");
    // Hue numbers start at 1 and table entries at 0, hence the - 1. In the same way the Unicode
    // test makes a bark in hue 2 and compares it with entry 1.
    const uint16_t highlight = HueManager::GetHueEntry(CBarkGump::HOVER_HUE - 1).colors[31];
    // If both colours were equal, the checks below would pass without any highlight.
    ASSERT_NE(highlight, INK);
    // Reads the bark's own bitmap, so the change of colour shows without a draw pass.
    auto ink = [](CBarkGump* g) { return g->frames[0]->at(1, 5); };
    EXPECT_EQ(ink(b), INK);
    b->OnMouseOver(1, 1);
    EXPECT_EQ(ink(b), highlight);
    EXPECT_EQ(CGumpManager::topGump, b); // raised
    b->OnMouseLeave();
    EXPECT_EQ(ink(b), INK);
    other->OnMouseOver(1, 1);
    EXPECT_EQ(ink(other), INK);
}

TEST_F(Barks, ASingleClickUnderATargetCursorPicksTheSpeakerAfterTheDoubleClickTime) {
    kvtest::HookScope<MapGumpHooks> mapScope{mapGumpHooks};
    // Static, so the hook's lambda can reach it without a capture. It outlives the test, which is
    // why it is cleared before use.
    static std::vector<CDrawItem*> s_picked;
    s_picked.clear();
    mapGumpHooks.targetReady = [] { return true; };
    mapGumpHooks.targetPicked = [](CDrawItem* pick) { s_picked.push_back(pick); };
    NotorietyQuery = 0;
    CMobile* bob = mobileAt(BOB, {300, 200, 340, 260});
    CBarkGump* b = CBarkGump::Make(bob, "hey", 0, 3, nullptr, 0);
    CBarkGump* sys = ShowSystemMessage(0, 3, "sys");
    // A press that moves up to 4 pixels is still a click, 5 pixels make it a drag and pick
    // nothing. The system line has no speaker, so clicking it picks nothing either.
    const struct {
        CBarkGump* bark;
        int32_t moveX;
        size_t picks;
    } cases[] = {{b, 0, 1}, {b, 4, 1}, {b, 5, 0}, {sys, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.moveX));
        s_picked.clear();
        c.bark->OnLButtonDown(2, 2);
        c.bark->OnMouseDrag(2 + c.moveX, 2);
        c.bark->OnLButtonUp(2 + c.moveX, 2);
        // The click waits for the full double-click time: at exactly that span the tick does
        // nothing yet, one millisecond later it picks the speaker.
        plat::advanceFakeClock(plat::doubleClickTime());
        c.bark->OnHoverTick();
        EXPECT_TRUE(s_picked.empty()); // not yet: a second press may follow
        plat::advanceFakeClock(1);
        c.bark->OnHoverTick();
        EXPECT_EQ(s_picked.size(), c.picks);
        if (c.picks) {
            EXPECT_EQ(s_picked[0], static_cast<CDrawItem*>(bob));
        }
    }
    // A right click closes the bark.
    b->OnRButtonUp(1, 1);
    EXPECT_FALSE(b->IsAlive());
    EXPECT_EQ(bob->overheadTexts, nullptr);
}

// A single click on a bark in another language asks for its translation unless texts are
// translated as they come; the answer is a bark over the same speaker in the highlight hue.
TEST_F(Barks, ASingleClickAsksForTheTranslationOfAForeignBark) {
    kvtest::TranslationLink link;
    ASSERT_TRUE(link.connected());
    CMobile* bob = mobileAt(BOB, {300, 200, 340, 260});
    // Press and release at the same point, then a tick just past the double-click time, since the
    // request leaves from the tick and not from the release.
    auto click = [](CBarkGump* b) {
        b->OnLButtonDown(2, 2);
        b->OnLButtonUp(2, 2);
        plat::advanceFakeClock(plat::doubleClickTime() + 1);
        b->OnHoverTick();
    };
    // The two cases that must stay silent run first, so the single request counted at the end can
    // only come from the third click.
    TranslationServerAutomatic = 1;
    click(CUnicodeBarkGump::Make(bob, u"hallo", 0, 0, "deu", nullptr));
    EXPECT_TRUE(link.server.requests().empty()) << "automatic translation: no click asks";
    TranslationServerAutomatic = 0;
    click(CUnicodeBarkGump::Make(bob, u"hello", 0, 0, "enu", nullptr));
    EXPECT_TRUE(link.server.requests().empty()) << "the user's own language";
    click(CUnicodeBarkGump::Make(bob, u"guten tag", 0, 0, "deu", nullptr));
    ASSERT_TRUE(link.answered(1));
    ASSERT_EQ(link.server.requests().size(), 1u);
    EXPECT_EQ(link.server.requests().back().text, u"guten tag");
    // The newest bark comes first, so the front one is the answer and the clicked bark stands
    // behind it. The test server answers with the text in brackets.
    const std::vector<CBarkGump*> barks = barksOf(bob);
    ASSERT_FALSE(barks.empty());
    auto* answer = dynamic_cast<CUnicodeBarkGump*>(barks.front());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->WideText(), u"[guten tag]");
    EXPECT_EQ(answer->hue(), CBarkGump::HOVER_HUE);
}

TEST_F(Barks, YouSeeLabelsOfItemsStandWhereThePlayerPressed) {
    // Stands in for the game view; dragX and dragY hold the point where the player pressed, which
    // places the label.
    kvtest::TestGump view(0, 0, 640, 480, 1);
    view.dragX = 100;
    view.dragY = 300;
    static CGump* s_view = nullptr;
    s_view = &view;
    uiHooks.gameView = [] { return s_view; };
    CDynamicObj* rock = world.item(0x40000010, kvtest::G::CRATE);
    rock->screenRect = ScreenRect{400, 100, 444, 144};
    CDynamicObj* corpse = world.item(0x40000011, 8198);
    corpse->screenRect = ScreenRect{500, 100, 544, 144};
    ASSERT_TRUE(corpse->IsCorpse());

    SetJournalPrefix(JOURNAL_YOU_SEE, "");
    CBarkGump* label = CBarkGump::Make(rock, "a crate", 0, 3, nullptr, 0);
    EXPECT_EQ(label->x, 100 - label->width / 2);
    EXPECT_EQ(label->y, 300 - 15);
    // The prefix is used up by one message, so it is set again before the second label.
    SetJournalPrefix(JOURNAL_YOU_SEE, "");
    CBarkGump* onCorpse = CBarkGump::Make(corpse, "a corpse", 0, 3, nullptr, 0);
    // A corpse is treated like a speaker and the press point is ignored: its centre is (500 + 544)
    // / 2 = 522, and the bark's bottom is 100 + 4 = 104.
    EXPECT_EQ(onCorpse->x, 522 - onCorpse->width / 2);
    EXPECT_EQ(onCorpse->y, 104 - 15);
    EXPECT_EQ(kvtest::journalTexts(), (std::vector<std::string>{"You see: a crate", "You see: a corpse"}));
}

TEST_F(Barks, FollowTheirSpeakerButNotThePlayer) {
    CMobile* bob = mobileAt(BOB, {300, 200, 340, 260});
    CBarkGump* b = CBarkGump::Make(bob, "hello", 0, 3, nullptr, 0);
    const int32_t x0 = b->x, y0 = b->y;
    bob->screenRect = ScreenRect{344, 222, 384, 282};
    CBarkGump::FollowSpeaker(b);
    EXPECT_EQ(b->x, x0 + 44);
    EXPECT_EQ(b->y, y0 + 22);
    // Off the edge: clamped, but the wanted place is kept for the way back.
    bob->screenRect = ScreenRect{900, 222, 940, 282};
    CBarkGump::FollowSpeaker(b);
    // The speaker's centre of 920 would put the bark at 905; the clamp holds it at 609. Were 609
    // stored as its place, the way back would not end at x0.
    EXPECT_EQ(b->x, 639 - b->width);
    bob->screenRect = ScreenRect{300, 200, 340, 260};
    CBarkGump::FollowSpeaker(b);
    EXPECT_EQ(b->x, x0);

    CPlayerMobile* player = CObjectManager::GetPlayer();
    player->screenRect = ScreenRect{300, 200, 340, 260};
    CBarkGump* own = CBarkGump::Make(player, "me", 0, 3, nullptr, 0);
    const int32_t ox = own->x;
    player->screenRect = ScreenRect{400, 200, 440, 260};
    CBarkGump::FollowSpeaker(own);
    EXPECT_EQ(own->x, ox);

    // Over a mobile whose fixed effects raised its top the bark starts lower by that room,
    // and keeps it while it follows.
    CMobile* carol = mobileAt(CAROL, {300, 200, 340, 260});
    // The 12 is added to y when the bark is made: 189 + 12 = 201. The speaker then moves down by
    // 10, which gives 211, or y0 + 22.
    carol->boundsB = 12;
    CBarkGump* c = CBarkGump::Make(carol, "hello", 0, 3, nullptr, 0);
    EXPECT_EQ(c->y, y0 + 12);
    carol->screenRect = ScreenRect{300, 210, 340, 270};
    CBarkGump::FollowSpeaker(c);
    EXPECT_EQ(c->y, y0 + 22);
}

TEST_F(Barks, UnicodeBarksAreOutlined) {
    CMobile* bob = mobileAt(BOB, {300, 200, 340, 260});
    CUnicodeBarkGump* b = CUnicodeBarkGump::Make(bob, u"Hi", 2, 3, "DEU", nullptr);
    ASSERT_NE(b, nullptr);
    const FrameBitmap& px = *b->frames[0];
    const uint16_t ink = HueManager::GetHueEntry(1).colors[30];
    int inked = 0, outline = 0;
    for (int32_t y = 0; y < px.height; ++y)
        for (int32_t x = 0; x < px.width; ++x) {
            const uint16_t p = px.at(x, y);
            // In the bitmap 0 is empty, 1 is outline and any other value is ink.
            if (p == 1) ++outline;
            else if (p != 0) {
                ++inked;
                EXPECT_EQ(p, ink);
                // Every neighbour of an ink pixel is ink or outline.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) EXPECT_NE(px.at(x + dx, y + dy), 0);
            }
        }
    EXPECT_GT(inked, 0);
    // Guards against an outline of a few stray pixels, which the neighbour check alone would not
    // count.
    EXPECT_GT(outline, inked / 2);
    EXPECT_STREQ(b->language, "DEU");
}

TEST_F(Barks, OutlineOnePassLeavesTheBorder) {
    // 5 x 4: an ink pixel inside and one on the border.
    std::vector<uint16_t> px = {0, 0, 0, 0, 0,
                                0, 7, 0, 0, 0,
                                0, 0, 0, 0, 9,
                                0, 0, 0, 0, 0};
    // The 7 gets all eight neighbours set to 1, while the 9 in the last column gets none. Pixels
    // that were just set to 1 must not count as ink in the same pass, or the outline would spread
    // into the fourth column.
    OutlineTextPixels(px.data(), 5, 4, 5, 1);
    EXPECT_EQ(px, (std::vector<uint16_t>{1, 1, 1, 0, 0,
                                         1, 7, 1, 0, 0,
                                         1, 1, 1, 0, 9,
                                         0, 0, 0, 0, 0}));
}

TEST_F(Barks, AnItemInAClosedContainerShowsNoBarkButKeepsItsJournalLine) {
    CContainerObj* bag = world.container(0x40000020);
    CDynamicObj* coin = world.item(0x40000021, kvtest::G::COIN);
    // The bag has no open window, so there is no place on the screen for the coin's bark. Make
    // then returns null, which callers have to expect even for valid text.
    ASSERT_TRUE(CContainerObj::AddContent(coin, bag, 10, 10, 0));
    SetJournalPrefix(JOURNAL_NAMED, "Coin");
    EXPECT_EQ(CBarkGump::Make(coin, "clink", 0, 3, nullptr, 0), nullptr);
    EXPECT_EQ(coin->overheadTexts, nullptr);
    EXPECT_EQ(kvtest::lastJournalLine(), "Coin: clink");
    // The prefix "Coin" went with the first message, so this line enters the journal bare.
    EXPECT_EQ(CUnicodeBarkGump::Make(coin, u"clonk", 0, 3, nullptr, nullptr), nullptr);
    EXPECT_EQ(kvtest::lastJournalLine(), "clonk");
}

TEST_F(Barks, GoWithTheirSpeakerPersistentOnesToo) {
    CMobile* bob = mobileAt(BOB, {300, 200, 340, 260});
    CBarkGump* a = CBarkGump::Make(bob, "one", 0, 3, nullptr, 1);
    CBarkGump* b = CBarkGump::Make(bob, "two", 0, 3, nullptr, 0);
    // bob must not be used after this. The barks can still be asked, because closed gumps are
    // freed only by the call at the end.
    bob->Release();
    EXPECT_FALSE(a->IsAlive());
    EXPECT_FALSE(b->IsAlive());
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) EXPECT_NE(g, static_cast<CGump*>(a));
    CGumpManager::FreeClosedGumps();
}

TEST_F(Barks, HugeTextsAreNoTallerThanTheView) {
    CMobile* bob = mobileAt(BOB, {300, 200, 340, 260});
    // 2000 characters, far more than the view can hold. Both the gump and its bitmap have to be
    // limited to the same height, or drawing would not match the bark's rectangle.
    std::u16string huge;
    for (int i = 0; i < 400; ++i) huge += u"word ";
    CUnicodeBarkGump* b = CUnicodeBarkGump::Make(bob, huge.c_str(), 0, 3, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_LE(b->height, 480);
    EXPECT_EQ(b->frames[0]->height, b->height);
    EXPECT_GT(b->lineCount, 30);
    EXPECT_GE(b->y, 0);
}

} // namespace
