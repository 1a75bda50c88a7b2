// The in-game layer's server messages: speech, numbered messages, status, skills, combat,
// light, the clock, login errors, the extended command and the party. Each message is
// handed to its handler in a heap buffer of exactly its length (an over-read trips ASan)
// and must be unchanged afterwards; what the handlers hand to the windows is recorded by
// fakes in the hook tables, what they send is read at the test shard.
#include "app/LanguageManager.h"
#include "app/ServerMessages.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "ingame/IngameHooks.h"
#include "ingame/PartyList.h"
#include "ingame/PartyMessages.h"
#include "ingame/PlayerStatus.h"
#include "ingame/ServerSpeech.h"
#include "ingame/ServerWindows.h"
#include "ingame/TextManager.h"
#include "ingame/StatusMessages.h"
#include "net/CClientSock.h"
#include "net/ExtendedSenders.h"
#include "net/LoginHooks.h"
#include "net/MessageTable.h"
#include "net/PacketCodec.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "render/GraphicManager.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/ReportCapture.h"
#include "support/ShardClient.h"
#include "support/datagen/LanguageFiles.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/TestShard.h"
#include "support/ui/TestGumps.h"
#include "ui/SkillNames.h"
#include "ui/UiHooks.h"
#include "world/ObjectWorld.h"
#include "world/Season.h"
#include "world/Walking.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;

// The fakes below are lambdas without captures, so they reach the running test's record through
// this global. It is null outside a test, and a fake that fires then records nothing instead of
// writing to a vector that is gone.
std::vector<std::string>* g_calls = nullptr;
void call(const std::string& what) {
    if (g_calls) g_calls->push_back(what);
}

std::string narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    return out;
}

// The cast is unchecked, so the object passed must be a CDynamicObj. Serials are printed in
// decimal: BOB, 0x100, appears as 256 in the expected lines and CAROL, 0x200, as 512.
std::string obj(CObj* o) { return o ? std::to_string(static_cast<CDynamicObj*>(o)->serial) : "none"; }

// Every window entry writes one line.
void fakeWindows() {
    // Two entries work without recording: the obscenity filter and the party bar size. Entries not
    // assigned here, such as findStatusBar and skillGumpOpen, are set by the tests that depend on
    // them. The wording and field order of each line are part of the expected values below, so
    // changing one means changing both.
    ServerWindowHooks& w = serverWindows;
    w.showSystemMessage = [](int32_t hue, int32_t font, const char* t) {
        call("system " + std::to_string(hue) + " " + std::to_string(font) + " " + t);
    };
    // The name stands in brackets so that an empty one still shows, as [].
    w.displayUnicodeSpeech = [](uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                                const char* lang, const char* name, const char16_t* text) {
        call("unicode " + std::to_string(serial) + " " + std::to_string(graphic) + " " + std::to_string(type) + " " +
             std::to_string(hue) + " " + std::to_string(font) + " " + lang + " [" + name + "] " + narrow(text));
    };
    // The last argument is not recorded, so no test here pins its value. A bark without a speaker
    // starts "ubark none".
    w.unicodeBark = [](CObj* speaker, const char16_t* text, int32_t hue, int32_t font, const char* lang, int32_t) {
        call("ubark " + obj(speaker) + " " + std::to_string(hue) + " " + std::to_string(font) + " " + lang + " [" +
             narrow(text) + "]");
    };
    // Works in place and keeps the length, which is why the caller must hand it a copy and not the
    // message's own bytes. With it "xox" becomes "*o*".
    w.filterObscenity = [](char* text) {
        for (char* c = text; *c; ++c)
            if (*c == 'x') *c = '*';
    };
    // The name is read with strnlen because a name that fills its field has no terminator; the
    // status test with a 30-character name relies on this.
    w.updateStatusBars = [](CObj* m, const StatusRecord& r, bool rename) {
        call("status bars " + obj(m) + " " + std::string(r.name, strnlen(r.name, sizeof r.name)) +
             (rename ? " rename" : ""));
    };
    w.setTargetBarValues = [](uint32_t s, uint16_t a, uint16_t b) {
        call("target bar " + std::to_string(s) + " " + std::to_string(a) + "/" + std::to_string(b));
    };
    w.closeTargetBars = [] { call("target bars closed"); };
    w.setShopMoney = [](uint32_t m) { call("shop money " + std::to_string(m)); };
    w.clearShopBills = [](uint32_t v) { call("bills cleared " + std::to_string(v)); };
    // Adds the state of AppState::quitting at the moment of the call. A flag raised just for the
    // closing and put back afterwards could not be seen once the handler has returned.
    w.closeShopWindows = [](uint32_t v) {
        call("shops closed " + std::to_string(v) + (AppState::quitting ? " quitting" : ""));
    };
    w.reportSkillChange = [](int32_t i, uint16_t v) { call("skill report " + std::to_string(i) + " " + std::to_string(v)); };
    w.showSkillGump = [] { call("skill gump shown"); };
    w.setSkillGumpValue = [](int32_t i, uint16_t v, uint16_t b, uint8_t l) {
        call("skill gump " + std::to_string(i) + " " + std::to_string(v) + " " + std::to_string(b) + " " +
             std::to_string(l));
    };
    w.rebuildSkillGump = [] { call("skill gump rebuilt"); };
    w.openSeparateSkillGump = [] { call("separate opened"); };
    w.setSeparateSkillValue = [](int32_t i, uint16_t v, uint16_t b, uint8_t l) {
        call("separate " + std::to_string(i) + " " + std::to_string(v) + " " + std::to_string(b) + " " +
             std::to_string(l));
    };
    w.rebuildSeparateSkillGump = [] { call("separate rebuilt"); };
    w.addPartyButtons = [](CGump*) { call("party buttons"); };
    w.openPartyStatusBar = [](CObj* m, int32_t x, int32_t y) {
        call("party bar " + obj(m) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    // These sizes fix the layout expected of the party roster: bars 40 apart down a column,
    // columns 120 apart.
    w.partyStatusBarSize = [](int32_t* width, int32_t* height) { *width = 120, *height = 40; };
    w.closeStatusBar = [](uint32_t s) { call("bar closed " + std::to_string(s)); };
    w.partyLeaderButtons = [](bool show) { call(show ? "leader buttons" : "no leader buttons"); };
    w.partyChatLine = [](const char16_t* line) { call("chat [" + narrow(line) + "]"); };
    w.startPathfinding = [](int32_t x, int32_t y, int32_t z) {
        call("path " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    };
    w.composeMail = [](const char16_t* a, const char16_t* n, const char16_t* s, const char16_t* b, const char16_t* h,
                       const char16_t* f) {
        call("mail " + narrow(a) + "|" + narrow(n) + "|" + narrow(s) + "|" + narrow(b) + "|" + narrow(h) + "|" + narrow(f));
    };
}

// These globals are what the fake login and message hooks answer from. SetUp resets the two screen
// flags and the message text, and a test changes them before it delivers its message.
bool g_characterList = false;
bool g_accountScreen = false;
std::u16string g_lastArguments;
// Tells a null argument pointer from an empty string, which g_lastArguments alone cannot do since
// both leave it empty.
bool g_argumentsGiven = false;
std::u16string g_messageText;

void fakeApp() {
    // The same serial as IGNORED, which is declared further down; the two must change together.
    ingameHooks.isIgnored = [](uint32_t serial) { return serial == 0x300; };
    ingameHooks.setGameClock = [](int h, int m, int s) {
        call("clock " + std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s));
    };
    // Answers with g_messageText whatever number is asked for and leaves placeholders alone, so
    // the tests see what the handler itself does with the text and the arguments.
    ingameHooks.numberedMessage = [](int32_t, const char16_t* arguments) {
        g_argumentsGiven = arguments != nullptr;
        g_lastArguments = arguments ? arguments : u"";
        return CUnicodeString(g_messageText.c_str());
    };
    // Differs from the "enu" of the language files written below, so a "deu" in a recorded line
    // shows that the language was taken from this hook.
    ingameHooks.userLanguageCode = [] { return "deu"; };
    LoginHooks& l = loginHooks;
    l.characterListExists = [] { return g_characterList; };
    l.accountScreenExists = [] { return g_accountScreen; };
    l.closeFrontEndDialogs = [] { call("dialogs closed"); };
    l.closeWaitingGump = [] { call("waiting closed"); };
    l.closeCreationScreens = [] { call("creation closed"); };
    l.removeSelectedCharacter = [] { call("selected removed"); };
    auto ownerName = [](LoginScreen o) {
        return std::string(o == LoginScreen::CharacterList ? "list" : o == LoginScreen::Account ? "account" : "none");
    };
    // A lambda without captures may use a static variable but not a local one, so the helper is
    // copied into a static for the two hooks below to call.
    static auto s_owner = ownerName;
    l.openWaitingGump = [](LoginScreen o, const char* t) { call("waiting " + s_owner(o) + ": " + t); };
    l.openClosingWaitingGump = [](LoginScreen o, const char* t) { call("closing " + s_owner(o) + ": " + t); };
}

constexpr uint32_t BOB = 0x100;     // a known mobile
constexpr uint32_t CAROL = 0x200;   // another
constexpr uint32_t IGNORED = 0x300; // a known mobile on the ignore list
constexpr uint32_t NOBODY = 0x999;  // no object
constexpr uint32_t PLAYER = 1;

// Each test runs against a fresh world with a player and three mobiles, and with the window,
// in-game and login tables filled by fakes. The members are destroyed in reverse order after
// TearDown, so the hook scopes end before the world does.
class ServerMessagesTest : public ::testing::Test {
protected:
    kvtest::ObjectWorld world;
    // Copied during construction, before SetUp puts the fakes in.
    // NumberedMessagesFromTheLanguageFiles takes the real message lookup back from here.
    const IngameHooks realIngameHooks = ingameHooks; // as the composition root filled it
    kvtest::HookScope<ServerWindowHooks> windowScope{serverWindows};
    kvtest::HookScope<IngameHooks> ingameScope{ingameHooks};
    kvtest::HookScope<LoginHooks> loginScope{loginHooks};
    kvtest::HookScope<UiHooks> uiScope{uiHooks};
    std::vector<std::string> calls;
    kvtest::TestPlayer* player = nullptr;

    void SetUp() override {
        // Set before the fakes are installed and the world is filled, so a hook called by that
        // work would already be recorded.
        g_calls = &calls;
        g_characterList = g_accountScreen = false;
        g_messageText = u"";
        fakeWindows();
        fakeApp();
        player = world.makePlayer(100, 100, 0);
        CObjectManager::SetPlayerSerial(PLAYER);
        world.mobile(BOB);
        world.mobile(CAROL);
        world.mobile(IGNORED);
        // The party, skills, attack target, options and facet are globals that outlive a test, so
        // each is put to a known value here. Without this the result of a test would depend on
        // which one ran before it.
        PartyList::Clear();
        PartyList::playerIsLeader = PartyList::invitationPending = 0;
        PartyList::invitingLeader = 0;
        Skills::ClearValues();
        SetSkillGumpFlag(false);
        AttackTargetSerial = 0;
        // Stat changes are told by default; the status test turns this off to check that a change
        // is then remembered silently.
        StatReport = 1;
        ObscenityFilter = 0;
        CurrentFacet = 0;
    }
    void TearDown() override {
        // Comes first so that hooks called by the rest of the teardown add nothing to the record.
        g_calls = nullptr;
        GraphicManager::setDeathFadeCounter(0);
        PartyList::Clear();
        // The active connection is cleared before the connections are deleted, and the current
        // socket after them, so neither global is left pointing at something from this test.
        ShardConnections::SetActive(nullptr);
        ShardConnections::DeleteAll();
        g_currentSocket = nullptr;
    }

    // Two unconnected connections, the first the game's; messages then arrive on the
    // second (a secondary connection) or on the game's own.
    ShardConnection* arriveOn(bool secondary) {
        // Both connections are made in either case and the game's socket stays the current one;
        // only the active record differs. The tests on the two kinds of connection therefore
        // differ in that one thing. The record returned is the one the message will arrive on.
        CClientSock* game = ShardConnections::Create();
        ShardConnection* gameRecord = ShardConnections::Add(game, "Here");
        ShardConnection* other = ShardConnections::Add(ShardConnections::Create(), "Far");
        g_currentSocket = game;
        ShardConnections::SetActive(secondary ? other : gameRecord);
        return secondary ? other : gameRecord;
    }

    // Hands a message to the handler of its id, in a buffer of exactly its length, as the
    // dispatcher does (length field in host order), and checks it is left as it was.
    void deliver(const Bytes& message) { kvtest::deliverToHandler(message); }
    // A message cut to `size` bytes (its length field then says `size`).
    static Bytes cut(Bytes m, size_t size) {
        m.resize(size);
        return m;
    }
    // One line per bark: speaker serial, text, user value. "256 hello 1" is BOB saying hello with
    // user value 1, which among the cases below is what type 10 gives.
    std::vector<std::string> barkTexts() const {
        std::vector<std::string> out;
        for (const auto& b : world.hooks.barks) out.push_back(obj(b.speaker) + " " + b.text + " " + std::to_string(b.userValue));
        return out;
    }
};

// Hue 52 and font 3 are fixed here and come back as the "52 3" in the expected lines. The graphic
// is left alone and is recorded as 0 unless a test sets it.
sm::SpeechFields speech(uint32_t serial, uint8_t type, const std::string& name = "Bob") {
    sm::SpeechFields s;
    s.serial = serial;
    s.type = type;
    s.hue = 52;
    s.font = 3;
    s.name = name;
    return s;
}

// Type 1 becomes a system line with the name in front, whoever speaks, even someone on the ignore
// list. Types 0, 2, 6, 7, 9 and 10 go over the head of a known speaker; for types 0, 6 and 10 an
// unknown speaker gives a system line without the name. Types 5, 11 and 200 show nothing. The
// death fade silences the two types tried with it, 0 and 1.
TEST_F(ServerMessagesTest, AsciiSpeechByTypeAndSpeaker) {
    const std::string sys = "system 52 3 ";
    const struct {
        uint32_t serial;
        uint8_t type;
        bool deathFade;
        std::vector<std::string> calls; // system lines
        std::vector<std::string> barks;
        int32_t journalKind;            // 0: not checked
    } cases[] = {
        {0xFFFFFFFF, 1, false, {sys + "[System]: hello"}, {}, 0},
        {BOB, 1, false, {sys + "Bob: hello"}, {}, 0},
        {NOBODY, 1, false, {sys + "Bob: hello"}, {}, 0},
        {0xFFFFFFFF, 1, true, {}, {}, 0},
        {NOBODY, 0, false, {sys + "hello"}, {}, 0},
        {BOB, 0, false, {}, {"256 hello 0"}, 2},
        {BOB, 2, false, {}, {"256 hello 0"}, 2},
        {BOB, 9, false, {}, {"256 hello 0"}, 2},
        {BOB, 0, true, {}, {}, 0},
        {IGNORED, 0, false, {}, {}, 0},
        {IGNORED, 1, false, {sys + "Bob: hello"}, {}, 0},
        {BOB, 6, false, {}, {"256 hello 0"}, 3},
        {0xFFFFFFFF, 6, false, {sys + "hello"}, {}, 0},
        {BOB, 7, false, {}, {"256 hello 0"}, 2},
        {BOB, 10, false, {}, {"256 hello 1"}, 2},
        {NOBODY, 10, false, {sys + "hello"}, {}, 0},
        {BOB, 5, false, {}, {}, 0},
        {BOB, 11, false, {}, {}, 0},
        {BOB, 200, false, {}, {}, 0},
        {0xFFFFFFFF, 5, false, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.serial) + " type " + std::to_string(c.type) + (c.deathFade ? " fading" : ""));
        calls.clear();
        world.hooks.barks.clear();
        // Emptied before each delivery, so the journal checks below cannot pass on what the
        // previous case left behind.
        SetJournalSpeaker(0, "");
        // A counter other than zero stands for a fade in progress. It is set for each case, so a
        // fading case does not silence the next.
        GraphicManager::setDeathFadeCounter(c.deathFade ? 1 : 0);
        deliver(sm::asciiSpeech(speech(c.serial, c.type), "hello"));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(barkTexts(), c.barks);
        // Kind 3 is expected for type 6 and kind 2 for the other overhead types. Cases with 0 show
        // no bark, and their journal state is left unchecked.
        if (c.journalKind) {
            EXPECT_EQ(journalPrefixMode, c.journalKind);
            EXPECT_STREQ(journalPrefixName, "Bob");
        }
    }
}

TEST_F(ServerMessagesTest, AsciiSpeechTextsAndNames) {
    // An empty name still shows; an empty text does not; the text may run to the end of
    // the message without a terminator.
    deliver(sm::asciiSpeech(speech(BOB, 1, ""), "hi"));
    // This message must add nothing: the list below holds just the lines of the one before and the
    // one after it.
    deliver(sm::asciiSpeech(speech(BOB, 1), ""));
    // The last argument leaves the terminator off, and since the buffer is exactly as long as the
    // message, reading on for a zero would leave it.
    deliver(sm::asciiSpeech(speech(0xFFFFFFFF, 1), "open end", false));
    EXPECT_EQ(calls, (std::vector<std::string>{"system 52 3 : hi", "system 52 3 [System]: open end"}));

    // A 3000-byte text of type 1 is cut to fit the 1536-byte line with its prefix.
    calls.clear();
    deliver(sm::asciiSpeech(speech(0xFFFFFFFF, 1), std::string(3000, 'a')));
    ASSERT_EQ(calls.size(), 1u);
    // Of the 1536 bytes one goes to the terminator and 10 to "[System]: ", which leaves 1525 of
    // the 3000 letters.
    EXPECT_EQ(calls[0], "system 52 3 [System]: " + std::string(1535 - 10, 'a'));

    // The filter works on a copy (deliver checks the message is unchanged).
    calls.clear();
    ObscenityFilter = 1;
    deliver(sm::asciiSpeech(speech(0xFFFFFFFF, 1), "xox"));
    EXPECT_EQ(calls, (std::vector<std::string>{"system 52 3 [System]: *o*"}));
}

TEST_F(ServerMessagesTest, SpeechOfTypeSevenReplacesTransientTexts) {
    CDynamicObj* bob = CObjectManager::FindObject(BOB);
    // The last argument decides what happens: texts added with 0 are taken away by type 7, the one
    // added with 1 stays. The two that go lie on either side of the one that stays, so both the
    // newest and the oldest entry have to be unlinked.
    bob->AddOverheadText("old one", 0, 3, nullptr, 0);
    bob->AddOverheadText("kept", 0, 3, nullptr, 1);
    bob->AddOverheadText("old two", 0, 3, nullptr, 0);
    deliver(sm::asciiSpeech(speech(BOB, 7), "new"));
    std::vector<std::string> left;
    // The list is walked from the newest text to the oldest, so the new speech is expected in
    // front.
    for (COverheadText* t = bob->overheadTexts; t; t = t->older()) left.push_back(t->text());
    EXPECT_EQ(left, (std::vector<std::string>{"new", "kept"}));
}

TEST_F(ServerMessagesTest, NumberedMessages) {
    g_messageText = u"You see ~1_NAME~";
    sm::SpeechFields s = speech(BOB, 0, "Bob");
    // 0x190 is the 400 after the serial in the expected lines.
    s.graphic = 0x190;
    deliver(sm::localizedMessage(s, 1042971, u""));
    // Empty arguments reach the lookup as a null pointer, not as an empty string. The fake returns
    // its text as it is, so the placeholder in the next line comes through untouched.
    EXPECT_FALSE(g_argumentsGiven);
    EXPECT_EQ(calls, (std::vector<std::string>{"unicode 256 400 0 52 3 deu [Bob] You see ~1_NAME~"}));

    // Arguments are read big-endian up to their terminator, or the end of the message (an
    // odd last byte dropped).
    const struct {
        Bytes message;
        std::u16string arguments;
    } cases[] = {
        {sm::localizedMessage(s, 5, u"gold\t\u00e9t\u0100"), u"gold\t\u00e9t\u0100"},
        {sm::localizedMessage(s, 5, u"open", false), u"open"},
        {[&] { Bytes m = sm::localizedMessage(s, 5, u"odd", false); m.push_back('z'); return m; }(), u"odd"},
    };
    for (const auto& c : cases) {
        deliver(c.message);
        EXPECT_TRUE(g_argumentsGiven);
        EXPECT_EQ(g_lastArguments, c.arguments);
    }

    // The text is cut at 1023 characters.
    calls.clear();
    // The sender and language stand outside this limit: only the text itself is shortened, from
    // 2000 characters to 1023.
    g_messageText = std::u16string(2000, u'b');
    deliver(sm::localizedMessage(s, 5, u""));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "unicode 256 400 0 52 3 deu [Bob] " + std::string(1023, 'b'));
}

TEST_F(ServerMessagesTest, NumberedMessagesFromTheLanguageFiles) {
    ::setenv("LC_ALL", "en_US", 1);
    // Drops language data loaded earlier in the process, so the lookups below work from the files
    // written next.
    LanguageManager::shutdown();
    const std::string& hd = world.dir().path();
    kvtest::writeLanguageFile(hd, "langcode.iff", kvtest::languageCodesIff(kvtest::standardLanguageCodes()));
    kvtest::writeNumberedMessages(hd, "enu", {{1000000, u"Welcome, ~1_NAME~!"}, {1000001, u"Keep ~1_X~"}});
    // Only the lookup becomes real. The language code still comes from the fake, which is why the
    // lines say "deu" although the texts are from the "enu" file.
    ingameHooks.numberedMessage = realIngameHooks.numberedMessage;
    const sm::SpeechFields s = speech(0xFFFFFFFF, 6, "");
    deliver(sm::localizedMessage(s, 1000000, u"Aldric"));
    // Without arguments nothing is put in, so the placeholder is shown as written.
    deliver(sm::localizedMessage(s, 1000001, u""));
    EXPECT_EQ(calls, (std::vector<std::string>{"unicode 4294967295 0 6 52 3 deu [] Welcome, Aldric!",
                                              "unicode 4294967295 0 6 52 3 deu [] Keep ~1_X~"}));
    // Drops the messages loaded from this test's directory, so a later test does not find them.
    LanguageManager::shutdown();
    ::unsetenv("LC_ALL");
}

TEST_F(ServerMessagesTest, StatusFillsTheRecordAndReportsChanges) {
    sm::StatusFields s;
    s.serial = PLAYER;
    s.name = "Aldric";
    s.firstBar = 40, s.secondBar = 50;
    s.extended = true;
    // The gold, 0x12345, is the 74565 of the "shop money" line.
    s.strength = 50, s.dexterity = 30, s.intelligence = 20, s.gold = 0x12345;

    // The first report of the player is silent.
    deliver(sm::mobileStatus(s));
    EXPECT_EQ(statusRecord.strength, 50);
    EXPECT_EQ(statusRecord.gold, 0x12345u);
    EXPECT_EQ(player->statusWords[0], 50);
    // The comparison covers the whole list, so it also proves that no "system" line was written
    // for the first report.
    EXPECT_EQ(calls, (std::vector<std::string>{"target bar 1 40/50", "status bars 1 Aldric", "shop money 74565"}));

    // A change is told with StatReport on, and remembered either way.
    calls.clear();
    s.strength = 51;
    deliver(sm::mobileStatus(s));
    // The change is told before the bars are updated, so it is the first line. The difference is
    // taken from the remembered 50, giving "by 1" and the new value 51.
    EXPECT_EQ(calls.front(), "system 368 3 Your strength has changed by 1.  It is now 51.");
    calls.clear();
    StatReport = 0;
    s.dexterity = 25;
    deliver(sm::mobileStatus(s));
    // With the report off the list starts with the target bar, yet the new dexterity has still
    // been stored on the player.
    EXPECT_EQ(calls.front(), "target bar 1 40/50");
    EXPECT_EQ(player->statusWords[1], 25);

    // Without the extended fields the record's stats are zeros; the remembered ones stay.
    calls.clear();
    StatReport = 1;
    s.extended = false;
    s.mayRename = 1;
    deliver(sm::mobileStatus(s));
    EXPECT_EQ(statusRecord.strength, 0);
    EXPECT_EQ(statusRecord.dexterity, 0);
    EXPECT_EQ(statusRecord.gold, 0u);
    // This is the 51 of the last full report: a short status clears the shared record but not the
    // values that the next change is measured against. It also sends no shop money line.
    EXPECT_EQ(player->statusWords[0], 51);
    EXPECT_EQ(calls, (std::vector<std::string>{"target bar 1 40/50", "status bars 1 Aldric rename"}));
}

TEST_F(ServerMessagesTest, StatusOfOthersAndOfNobody) {
    // Puts BOB into a party slot by hand, to see that a member's status also fills in the name
    // kept for the party.
    PartyList::members[2].serial = BOB;
    sm::StatusFields s;
    s.serial = BOB;
    s.name = std::string(30, 'n'); // fills the field: no terminator
    s.extended = true;
    s.strength = 90;
    deliver(sm::mobileStatus(s));
    EXPECT_EQ(std::string(PartyList::members[2].name), std::string(30, 'n'));
    // The player's remembered strength is still at its starting -1: another mobile's 90 must not
    // go there, or the player's next report would announce a false change.
    EXPECT_EQ(player->statusWords[0], -1);
    EXPECT_EQ(calls, (std::vector<std::string>{"target bar 256 0/0", "status bars 256 " + std::string(30, 'n')}));

    calls.clear();
    s.serial = NOBODY;
    s.name = "Ghost";
    deliver(sm::mobileStatus(s));
    // The record is filled even when no object has the serial. Only the step after it differs: the
    // target bars are closed and no status bar is updated.
    EXPECT_STREQ(statusRecord.name, "Ghost");
    EXPECT_EQ(calls, (std::vector<std::string>{"target bars closed"}));
}

TEST_F(ServerMessagesTest, FollowAttackPathLightAndClock) {
    deliver(sm::follow(PLAYER, BOB));
    EXPECT_EQ(player->followFlag, 1);
    // Following changes three things together, the player's flag, the walk mode and the text
    // language code, and a follow with target 0 has to put all three back.
    EXPECT_TRUE(GetWalkState().followMode) << "steps wait for their confirmation";
    EXPECT_STREQ(TextLanguageCode, "???");
    deliver(sm::follow(PLAYER, 0));
    EXPECT_EQ(player->followFlag, 0);
    EXPECT_FALSE(GetWalkState().followMode);
    EXPECT_STREQ(TextLanguageCode, "YOU");
    // The start is spoken by the one followed, serial 256, and the end by the player, serial 1.
    EXPECT_EQ(barkTexts(), (std::vector<std::string>{"256 Now following. 0", "1 No longer following. 0"}));

    deliver(sm::attackGranted(BOB));
    EXPECT_EQ(AttackTargetSerial, BOB);
    deliver(sm::attackEnded());
    EXPECT_EQ(AttackTargetSerial, 0u);
    // A target that is not in the world must not become the attack target, so the serial stays 0.
    deliver(sm::attackGranted(NOBODY));
    EXPECT_EQ(AttackTargetSerial, 0u);

    // The negative coordinate checks that the values are read as signed: read as unsigned 16-bit,
    // -3 would come out as 65533.
    deliver(sm::pathfind(1200, -3, 7));
    deliver(sm::timeOfDay(13, 45, 9));
    EXPECT_EQ(calls, (std::vector<std::string>{"path 1200 -3 7", "clock 13:45:9"}));

    deliver(sm::personalLight(PLAYER, 6));
    EXPECT_EQ(player->personalLight, 6);
    // Nothing can be read back for an unknown serial; the delivery passes if the handler simply
    // returns.
    deliver(sm::personalLight(NOBODY, 9));
}

TEST_F(ServerMessagesTest, SkillLists) {
    // A leftover value that the full list does not mention. It has to be cleared, and the count of
    // zeros below would be one short if it were not.
    Skills::values[10] = 77;
    SetSkillGumpFlag(true);
    // List numbers start at 1 and the arrays at 0, so skills 1, 5 and 50 land in slots 0, 4 and
    // 49. The other 47 slots must be zero in both value and base.
    deliver(sm::skillList(0, {{1, 100, 90, 1}, {5, 200, 180, 2}, {50, 300, 250, 0}}));
    EXPECT_EQ(Skills::values[0], 100);
    EXPECT_EQ(Skills::baseValues[4], 180);
    EXPECT_EQ(Skills::lockStates[4], 2);
    EXPECT_EQ(Skills::values[49], 300);
    int zeros = 0;
    for (int i = 0; i < SKILL_COUNT; ++i) zeros += Skills::values[i] == 0 && Skills::baseValues[i] == 0;
    EXPECT_EQ(zeros, 47);
    // The flag is used up by the list that shows the window.
    EXPECT_FALSE(GetSkillGumpFlag());
    EXPECT_EQ(calls, (std::vector<std::string>{"skill gump shown"}));

    // Numbers outside 1..50 are skipped and the list goes on; 0 ends it; a cut entry is
    // not read.
    deliver(sm::skillList(0, {{51, 1, 1, 1}, {65535, 2, 2, 2}, {2, 20, 20, 0}, {0, 9, 9, 9}, {3, 30, 30, 0}}));
    // Skill 2 comes after two bad numbers and is still stored. Skill 3 stands behind the 0 that
    // ends the list, so its slot stays empty.
    EXPECT_EQ(Skills::values[1], 20);
    EXPECT_EQ(Skills::values[2], 0);
    // 4 header bytes, one whole entry of 7 and 5 bytes of the next make 16. Skill 4 is complete
    // and is stored; skill 6 lacks its last two bytes and must be left out.
    deliver(cut(sm::skillList(0, {{4, 40, 40, 0}, {6, 60, 60, 0}}, false), 4 + 7 + 5));
    EXPECT_EQ(Skills::values[3], 40);
    EXPECT_EQ(Skills::values[5], 0);

    // Type 1 goes only into the separate window.
    calls.clear();
    deliver(sm::skillList(1, {{7, 70, 60, 1}}));
    // Neither stored nor cleared: slot 6 stays 0 and the 40 from the list before is still in slot
    // 3. The window is given the slot number, so skill 7 shows as 6.
    EXPECT_EQ(Skills::values[6], 0);
    EXPECT_EQ(Skills::values[3], 40);
    EXPECT_EQ(calls, (std::vector<std::string>{"separate opened", "separate 6 70 60 1", "separate rebuilt"}));

    // Other kinds store nothing.
    for (uint8_t kind : {2, 0x7F, 0xDF}) {
        // Skill 4 is sent with 44 against the stored 40, so both a write and a clearing of the
        // table would be noticed.
        deliver(sm::skillList(kind, {{4, 44, 44, 1}, {9, 90, 90, 2}}));
        EXPECT_EQ(Skills::values[3], 40) << int(kind);
        EXPECT_EQ(Skills::baseValues[3], 40) << int(kind);
        EXPECT_EQ(Skills::lockStates[3], 0) << int(kind);
        EXPECT_EQ(Skills::values[8], 0) << int(kind);
    }
}

TEST_F(ServerMessagesTest, OneSkillAndSkillNames) {
    // Set to open so that the window's update and rebuild are recorded as well as the report.
    serverWindows.skillGumpOpen = [] { return true; };
    // Here the number is the slot itself, unlike in the lists, where it starts at 1. 49 is
    // therefore the last valid one, and 50 is dropped without a call.
    deliver(sm::oneSkill({49, 123, 100, 2}));
    deliver(sm::oneSkill({50, 999, 999, 1}));
    EXPECT_EQ(Skills::values[49], 123);
    EXPECT_EQ(calls, (std::vector<std::string>{"skill report 49 123", "skill gump 49 123 100 2", "skill gump rebuilt"}));

    // Names: at most 50 slots of 79 characters, never past the message.
    std::vector<sm::SkillName> names;
    // Sixty entries for fifty slots: the ten extra must not be written past the table. The flags
    // alternate, so slot 1 holds 1.
    for (int i = 0; i < 60; ++i) names.push_back({uint8_t(i & 1), "Skill " + std::to_string(i)});
    names[3].name = std::string(100, 'L');
    deliver(sm::skillNames(names, 300));
    EXPECT_STREQ(Skills::names[0], "Skill 0");
    EXPECT_EQ(Skills::flags[1], 1);
    EXPECT_EQ(std::string(Skills::names[3]), std::string(79, 'L'));
    EXPECT_STREQ(Skills::names[49], "Skill 49");

    // The second entry gives a length of 200, far more than the message holds. The entry before it
    // is taken, and slot 1 keeps the name from the earlier message.
    Bytes overrun = sm::skillNames({{0, "Alpha"}, {1, "Beta", 200}}, 2);
    deliver(overrun);
    EXPECT_STREQ(Skills::names[0], "Alpha");
    EXPECT_STREQ(Skills::names[1], "Skill 1");
}

TEST_F(ServerMessagesTest, BuyResults) {
    AppState::quitting = false;
    deliver(sm::buyResult(BOB, 1));
    deliver(sm::buyResult(BOB, 0));
    deliver(sm::buyResult(BOB, 2));
    deliver(sm::buyResult(NOBODY, 0));
    // Four messages give two lines, both for serial 256; the unknown serial gives none. The word
    // "quitting" shows that the flag was up while the shops were closing.
    EXPECT_EQ(calls, (std::vector<std::string>{"bills cleared 256", "shops closed 256 quitting"}));
    EXPECT_FALSE(AppState::quitting);
    // The second half starts with the flag already up: the handler must put back the value it
    // found and not simply clear it, or a program that is ending would forget that it is.
    AppState::quitting = true;
    deliver(sm::buyResult(BOB, 0));
    EXPECT_TRUE(AppState::quitting);
    AppState::quitting = false;
}

TEST_F(ServerMessagesTest, LoginErrors) {
    const std::string attach =
        "The client could not attach to the game server. It must have been taken down, please wait a few minutes and "
        "try again.";
    const struct {
        uint8_t code;
        // These two say which front-end screens exist and so which one owns the notice. With both
        // present the character list wins, as code 4 shows; with neither the owner is "none".
        bool list;
        bool account;
        std::vector<std::string> after; // what follows the closing of the dialogs
    } cases[] = {
        {0, true, false, {"waiting list: Incorrect password."}},
        {0, false, false, {"closing none: You entered an incorrect password.  Closing..."}},
        {1, true, false,
         {"waiting list: This character does not exist anymore.  You will have to recreate it.", "selected removed"}},
        {2, true, false, {"waiting list: This character already exists.\nPlaying..."}},
        {5, false, false,
         {"creation closed", "waiting none: Another character from this account is currently online in this world.  "
                             "You must either log in as that character or wait for it to time out."}},
        {6, true, false,
         {"waiting list: An error has occurred in the synchronization between the login servers and this world.  "
          "Please close your client and try again."}},
        {7, true, false,
         {"waiting list: You have been idle for too long.  If you do not do anything in the next minute, you will be "
          "logged out."}},
        {4, true, true, {"waiting list: " + attach}},
        {4, false, true, {"waiting account: " + attach}},
        {200, false, false, {"waiting none: " + attach}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.list ? " with list" : ""));
        calls.clear();
        g_characterList = c.list;
        g_accountScreen = c.account;
        deliver(sm::errorCode(c.code));
        // The dialogs and the old waiting window go before the new notice opens, in each case.
        // Code 200, which has no text of its own, falls back to the same message as code 4.
        std::vector<std::string> expected{"dialogs closed", "waiting closed"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(ServerMessagesTest, MissingCharacterWithoutTheListEndsTheProgram) {
    g_characterList = false;
    // The delivery runs in a child process, so the exit does not end the test program. The exit
    // code must be 0 and the text must appear on the child's standard error.
    EXPECT_EXIT(deliver(sm::errorCode(1)), ::testing::ExitedWithCode(0), "Character does not exist");
}

TEST_F(ServerMessagesTest, ShortMessagesAreDropped) {
    // Five keys of 4 bytes after a 5-byte header make a message of 25 bytes; the case below cuts
    // it to 24, one short of complete.
    static const uint32_t keys[5] = {1, 2, 3, 4, 5};
    sm::StatusFields extendedStatus;
    // The extended status is tried at two lengths, since it is checked in two steps: at 42 bytes
    // it is too short for any status, at 65 for the extended fields it announces.
    extendedStatus.serial = PLAYER;
    extendedStatus.extended = true;
    const struct {
        Bytes message;
        const char* report;
    } cases[] = {
        {cut(sm::asciiSpeech(speech(0xFFFFFFFF, 1), ""), 43), "HandleAsciiSpeech"},
        {cut(sm::localizedMessage(speech(BOB, 0), 1, u""), 47), "HandleLocalizedMessage"},
        {cut(sm::mobileStatus(extendedStatus), 42), "HandleMobileStatus"},
        {cut(sm::mobileStatus(extendedStatus), 65), "HandleMobileStatus (extended)"},
        {cut(sm::skillList(0, {}), 3), "HandleSkills"},
        {cut(sm::oneSkill({1, 1, 1, 1}), 10), "one-skill"},
        {cut(sm::buyResult(BOB, 0), 7), "HandleBuyResult"},
        {cut(sm::extended(1), 4), "extended command"},
        {cut(sm::walkKeys(keys), 24), "walk keys"},
        {cut(sm::addWalkKey(9), 8), "walk key"},
        {cut(sm::helpMail("a", "b", "c", "d"), 132), "help mail"},
        {cut(sm::closeGump(1, 2), 12), "gump close"},
        {cut(sm::facet(1), 5), "facet"},
        {cut(sm::partyRoster({BOB}), 5), "without its command"},
        {cut(sm::partyRoster({}), 6), "roster without its count"},
        {cut(sm::partyRemoval(BOB, {}), 10), "removal shorter"},
        {cut(sm::partyText(4, BOB, u"x"), 9), "party text shorter"},
        {cut(sm::partyInvitation(BOB), 9), "invitation without"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        calls.clear();
        world.hooks.barks.clear();
        kvtest::ReportCapture log;
        // Taken before each delivery, because a status cut at 65 bytes still has a readable name
        // and bars. They must not reach the record either.
        const StatusRecord before = statusRecord;
        deliver(c.message);
        EXPECT_TRUE(log.sawPart(c.report));
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(calls.empty()) << calls.front();
        EXPECT_TRUE(world.hooks.barks.empty());
        EXPECT_EQ(std::memcmp(&before, &statusRecord, sizeof before), 0);
        EXPECT_EQ(PartyList::invitationPending, 0);
    }
    // Checked once after all the cases: neither of the two cut key messages may have stored a key.
    for (const uint32_t key : player->walkKeys) EXPECT_EQ(key, 0u);
}

// A server-described gump, for the close request of sub-command 4.
class GenericTestGump : public kvtest::TestGump {
public:
    GenericTestGump() : TestGump(0, 0, 10, 10, 1) {}
    // This answer is what marks the window as one the server may close by request; the plain test
    // window does not give it.
    int32_t IsGenericGump() override { return 1; }
};

TEST_F(ServerMessagesTest, ExtendedCommandsOnTheGameConnection) {
    ShardConnection* record = arriveOn(false);

    const uint32_t keys[5] = {11, 12, 13, 14, 15};
    deliver(sm::walkKeys(keys));
    EXPECT_EQ(std::vector<uint32_t>(player->walkKeys, player->walkKeys + 5), (std::vector<uint32_t>{11, 12, 13, 14, 15}));
    // With five keys held a new one is dropped.
    deliver(sm::addWalkKey(99));
    EXPECT_EQ(player->walkKeys[4], 15u);
    // Taking a key frees the front slot, and the next key sent goes into that slot, so 99 is
    // expected at index 0 and not at the end.
    player->TakeWalkKey();
    deliver(sm::addWalkKey(99));
    EXPECT_EQ(player->walkKeys[0], 99u);
    // While there is a player, keys arriving on the game connection go to the player and the
    // connection's own store stays empty.
    for (const uint32_t key : record->walkKeys) EXPECT_EQ(key, 0u);

    // Texts of the help mail that fill their 32 bytes are read within their field.
    deliver(sm::helpMail(std::string(32, 'a'), "Staff", std::string(40, 's'), "Body text"));
    EXPECT_EQ(calls, (std::vector<std::string>{"mail " + std::string(32, 'a') + "|Staff|" + std::string(32, 's') +
                                              "|Body text|Help Email|" + std::string(32, 'a')}));

    calls.clear();
    GenericTestGump generic;
    CGump::Link(&generic, nullptr);
    uiHooks.closeGenericByServer = [](CGump*, int32_t id, int32_t button) {
        call("generic " + std::to_string(id) + " " + std::to_string(button));
    };
    // 0x1234 is the 4660 of the expected line, followed by the button number.
    deliver(sm::closeGump(0x1234, 7));
    EXPECT_EQ(calls, (std::vector<std::string>{"generic 4660 7"}));

    deliver(sm::facet(2));
    EXPECT_EQ(CurrentFacet, 2);
    // On the game connection the facet goes to the global, and the record's own field is not
    // touched. The secondary connection does the reverse.
    EXPECT_EQ(record->facet, 0);

    // Sub-commands 5, 7 and unknown ones change nothing.
    calls.clear();
    for (uint16_t sub : {5, 7, 99}) deliver(sm::extended(sub, Bytes(24, 0x11)));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(CurrentFacet, 2);
    EXPECT_EQ(player->walkKeys[0], 99u);

    // Without a player, the keys of sub 1 are dropped and those of sub 2 kept by the
    // connection.
    CObjectManager::SetPlayer(nullptr);
    deliver(sm::walkKeys(keys));
    deliver(sm::addWalkKey(42));
    // The zeros behind the 42 show that the five keys sent just before were really dropped and did
    // not fall back to the connection.
    EXPECT_EQ(std::vector<uint32_t>(record->walkKeys, record->walkKeys + 5), (std::vector<uint32_t>{42, 0, 0, 0, 0}));
    // Put back before the fixture is torn down, which expects the world as SetUp made it.
    CObjectManager::SetPlayer(player);
}

TEST_F(ServerMessagesTest, ExtendedCommandsOnASecondaryConnection) {
    ShardConnection* record = arriveOn(true);

    const uint32_t keys[5] = {21, 22, 23, 24, 25};
    deliver(sm::walkKeys(keys));
    // The same message as in the test above, but on this connection the keys go to the record
    // although a player exists.
    EXPECT_EQ(std::vector<uint32_t>(record->walkKeys, record->walkKeys + 5), (std::vector<uint32_t>{21, 22, 23, 24, 25}));
    for (const uint32_t key : player->walkKeys) EXPECT_EQ(key, 0u);
    deliver(sm::addWalkKey(26)); // only on the game connection
    EXPECT_EQ(record->walkKeys[0], 21u);
    for (const uint32_t key : player->walkKeys) EXPECT_EQ(key, 0u);
    deliver(sm::facet(3));
    EXPECT_EQ(record->facet, 3);
    EXPECT_EQ(CurrentFacet, 0);
}

TEST_F(ServerMessagesTest, PartyRosterOpensBarsInTwoColumns) {
    std::vector<uint32_t> members{PLAYER, BOB, CAROL};
    for (uint32_t s = 0x401; s <= 0x404; ++s) {
        world.mobile(s);
        members.push_back(s);
    }
    deliver(sm::partyRoster(members));
    // Bars are 40 high and a column takes five, at y 0 to 160. The sixth, serial 1025 + 2, starts
    // the next column at 120,0 and the seventh follows at 120,40.
    EXPECT_EQ(calls, (std::vector<std::string>{"party bar 1 0,0", "party bar 256 0,40", "party bar 512 0,80",
                                              "party bar 1025 0,120", "party bar 1026 0,160", "party bar 1027 120,0",
                                              "party bar 1028 120,40", "leader buttons"}));
    // The player leads because the player's serial comes first in the roster.
    EXPECT_EQ(PartyList::playerIsLeader, 1);

    // A member with an open bar gets the party buttons; one not in the world is not online.
    calls.clear();
    static CGump* s_bar = nullptr;
    kvtest::TestGump bar(0, 0, 10, 10, 1);
    CGump::Link(&bar, nullptr);
    s_bar = &bar;
    // Only BOB is reported as having an open bar. The bar is reached through a static, since the
    // hook cannot capture it, and it lives on this test's stack, so the hook must not be used
    // after the test.
    serverWindows.findStatusBar = [](CObj* m) { return obj(m) == std::to_string(BOB) ? s_bar : nullptr; };
    deliver(sm::partyRoster({CAROL, BOB, NOBODY}));
    // CAROL gets a new bar, BOB's existing one gets the buttons, and the member who is not in the
    // world gets no window at all, only a slot with its serial. CAROL is first, so the player no
    // longer leads.
    EXPECT_EQ(calls, (std::vector<std::string>{"party bar 512 0,0", "party buttons", "no leader buttons"}));
    EXPECT_STREQ(PartyList::members[2].name, "<Not Online>");
    EXPECT_EQ(PartyList::members[2].serial, NOBODY);
    EXPECT_EQ(PartyList::playerIsLeader, 0);
}

TEST_F(ServerMessagesTest, PartyRemovalAndInvitation) {
    deliver(sm::partyRoster({CAROL, BOB, PLAYER}));
    calls.clear();
    // A member other than the leader and the player leaves.
    deliver(sm::partyRemoval(BOB, {CAROL, PLAYER}));
    EXPECT_EQ(calls, (std::vector<std::string>{"bar closed 256"}));
    // Those who stay move up in the order given, and the slot left over at the end is cleared to
    // 0.
    EXPECT_EQ(PartyList::members[0].serial, CAROL);
    EXPECT_EQ(PartyList::members[1].serial, PLAYER);
    EXPECT_EQ(PartyList::members[2].serial, 0u);
    EXPECT_EQ(PartyList::playerIsLeader, 0);

    // The leader leaves: the party is dissolved.
    calls.clear();
    deliver(sm::partyRemoval(CAROL, {PLAYER, BOB}));
    // The bars closed are those the message lists. Serial 256 is among them although BOB had left
    // the stored roster before, so the handler goes by the message here.
    EXPECT_EQ(calls, (std::vector<std::string>{"bar closed 1", "bar closed 256", "leader buttons"}));
    EXPECT_FALSE(PartyList::IsMember(PLAYER));
    // A player without a party counts as leader again, which is why the leader buttons come back
    // although the party has just ended.
    EXPECT_EQ(PartyList::playerIsLeader, 1);

    deliver(sm::partyInvitation(BOB));
    EXPECT_EQ(PartyList::invitingLeader, BOB);
    EXPECT_EQ(PartyList::invitationPending, 1);

    // Unknown party commands change nothing.
    calls.clear();
    // Each payload is long enough to hold a command and a serial, so these are ignored because the
    // command is unknown and not because the message is short.
    for (uint8_t command : {0, 6, 8, 255}) deliver(sm::extended(6, {command, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ServerMessagesTest, PartyTexts) {
    deliver(sm::partyRoster({BOB, PLAYER}));
    // The name is written by hand because the text lines take it from the member's slot.
    std::snprintf(PartyList::members[0].name, sizeof PartyList::members[0].name, "Bob");
    calls.clear();
    PartyMessageColor = 144;
    deliver(sm::partyText(4, BOB, u"hi all"));
    deliver(sm::partyText(3, NOBODY, u"who?"));
    deliver(sm::partyText(5, BOB, u"no end", false));
    deliver(sm::partyText(4, BOB, std::u16string(3000, u'w')));
    // Four texts give two lines each, one for the chat window and one for a bark without a
    // speaker. This is an ASSERT because the lines are read by index below.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0], "chat [[Bob]: hi all]");
    EXPECT_EQ(calls[1], "ubark none 144 3 ENU [[Bob]: hi all]");
    // The sender is not in the party, so the text "who?" is withheld and both lines come out
    // empty.
    EXPECT_EQ(calls[2], "chat []");
    EXPECT_EQ(calls[3], "ubark none 144 3 ENU []");
    EXPECT_EQ(calls[4], "chat [[Bob]: no end]");
    // 3000 characters are cut to 2048, and the name prefix does not count towards that limit.
    EXPECT_EQ(calls[6], "chat [[Bob]: " + std::string(2048, 'w') + "]");
}

// The party roster and the senders against the test shard: what goes out on the wire.
class PartyWireTest : public ServerMessagesTest {
protected:
    kvtest::TestShard shard;
    CClientSock* sock = nullptr;
    void SetUp() override {
        // The base comes first: the world, hooks and record must stand before the connection is
        // made, as real traffic can then reach the handlers.
        ServerMessagesTest::SetUp();
        sock = kvtest::connectClient(shard);
        ASSERT_NE(sock, nullptr);
        ServerMessages::Install();
    }
    void TearDown() override {
        // The connection is closed before the base teardown deletes the connections. The handlers
        // are then installed again, so the tests that follow find them in the table.
        kvtest::disconnectClient(shard);
        ServerMessages::Install();
        ServerMessagesTest::TearDown();
    }
    Bytes next() {
        Bytes m;
        // A failed receive is recorded without ending the test, so the cases after it still run.
        EXPECT_TRUE(shard.receiveMessage(m));
        return m;
    }
};

TEST_F(PartyWireTest, RosterClaimingTooManyMembersKeepsTenAndQueriesThem) {
    // Client and shard are both put into the game phase before anything is sent, since the two
    // ends have to agree on how the stream is written and read.
    sock->SetGamePhase(true);
    sock->SetLoginKeystreamSuppressed(true);
    shard.setGamePhase(true);
    std::vector<uint32_t> serials;
    for (uint32_t i = 0; i < 12; ++i) serials.push_back(0x5000 + i);
    // The message holds 12 serials but claims 255. Neither number may be followed past the ten
    // slots of the party.
    ASSERT_TRUE(shard.sendMessage(sm::partyRoster(serials, 255)));
    // Slot 9 is the last to be filled, so once it holds a serial the whole roster has been
    // handled. The second function keeps the client reading its connections while the test waits.
    ASSERT_TRUE(kvtest::pollUntil([] { return PartyList::members[9].serial != 0; }, [] { ShardConnections::PollAll(); }));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(PartyList::members[i].serial, 0x5000u + i);
        EXPECT_STREQ(PartyList::members[i].name, "<Not Online>");
        const uint32_t s = 0x5000 + i;
        // Each unknown member is asked for by its own message, with the serial in big-endian
        // order: 0x5003 ends in 0, 0, 0x50, 3.
        EXPECT_EQ(next(), (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0x04, uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8),
                                 uint8_t(s)}));
    }
    // Serials 11 and 12 of the message must not be asked for either.
    EXPECT_TRUE(shard.quietFor(100));
}

TEST_F(PartyWireTest, SendersWriteTheirMessages) {
    const struct {
        const char* what;
        void (*send)();
        // The layout is the id, a 16-bit total length, a 16-bit sub-command and the contents. The
        // private text takes 5 bytes of header, 1 command byte, 4 of serial and 6 for two
        // characters and their terminator: 16.
        Bytes wire;
    } cases[] = {
        {"disarm", [] { SendWrestleDisarm(); }, {0xBF, 0, 5, 0, 9}},
        {"stun", [] { SendWrestleStun(); }, {0xBF, 0, 5, 0, 10}},
        {"add", [] { SendPartyAddMember(0x01020304); }, {0xBF, 0, 10, 0, 6, 1, 1, 2, 3, 4}},
        {"remove", [] { SendPartyRemoveMember(0x0A0B0C0D); }, {0xBF, 0, 10, 0, 6, 2, 0x0A, 0x0B, 0x0C, 0x0D}},
        {"private", [] { SendPartyPrivateMessage(0x100, u"h\u00e9"); },
         {0xBF, 0, 16, 0, 6, 3, 0, 0, 1, 0, 0, 'h', 0, 0xE9, 0, 0}},
        {"text", [] { SendPartyMessage(u"ok\u0142"); }, {0xBF, 0, 14, 0, 6, 4, 0, 'o', 0, 'k', 0x01, 0x42, 0, 0}},
        {"empty text", [] { SendPartyMessage(u""); }, {0xBF, 0, 8, 0, 6, 4, 0, 0}},
        {"can loot", [] { SendPartyCanLoot(1); }, {0xBF, 0, 7, 0, 6, 6, 1}},
        {"decline", [] { SendPartyDecline(0x300); }, {0xBF, 0, 10, 0, 6, 9, 0, 0, 3, 0}},
        {"pointer", [] { SendPointerClick(2); }, {0xBF, 0, 6, 0, 7, 2}},
        {"close status", [] { SendCloseStatus(0x11223344); }, {0xBF, 0, 9, 0, 12, 0x11, 0x22, 0x33, 0x44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.send();
        EXPECT_EQ(next(), c.wire);
    }
    // Kept out of the table because it sends two messages: the acceptance with the leader's
    // serial, then the looting choice, here 0.
    SendPartyAccept(0x300, 0);
    EXPECT_EQ(next(), (Bytes{0xBF, 0, 10, 0, 6, 8, 0, 0, 3, 0}));
    EXPECT_EQ(next(), (Bytes{0xBF, 0, 7, 0, 6, 6, 0}));
    EXPECT_TRUE(shard.quietFor(50));
}

} // namespace
