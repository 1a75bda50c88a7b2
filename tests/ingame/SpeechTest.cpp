// The journal and its log file, the obscenity filter, the speech senders on the wire, the
// Unicode speech message 0xAE and the skill notices, with the real barks.
#include "ingame/ObscenityFilter.h"
#include "app/ServerMessages.h"
#include "ingame/ServerSpeech.h"
#include "ingame/Speech.h"
#include "ingame/StatusMessages.h"
#include "net/CClientSock.h"
#include "net/MessageTable.h"
#include "net/PacketCodec.h"
#include "net/PacketManager.h"
#include "support/ReportCapture.h"
#include "support/ShardClient.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/TestShard.h"
#include "ui/SkillNames.h"

#include "SpeechScene.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
using kvtest::journalTexts;
using kvtest::lastJournalLine;
namespace sm = kvtest::shardmsg;

// Drives speech in both directions and checks what the player sees and what the shard receives.
// Incoming 0xAE messages are built as bytes and passed to the registered handler, and the outcome
// is read back from the barks and the journal. Outgoing text goes through the senders to a
// connected test shard, where the received bytes are checked. The journal, the filter and the
// skill notices are called directly. Hooks here capture nothing, so those that record do it in
// globals or statics, which are cleared before use.
constexpr uint32_t BOB = 0x100;
constexpr uint32_t IGNORED = 0x300;
constexpr uint32_t NOBODY = 0x999;

// A journal window as the journal sees one: a top-level gump answering IsTextGump.
class FakeJournalWindow : public kvtest::TestGump {
public:
    FakeJournalWindow() : TestGump(0, 0, 10, 10, 1) {}
    int32_t IsTextGump() override { return 1; }
};
// What each journal window saw as the oldest entry when it was told of its end.
std::map<CGump*, std::vector<std::string>> g_droppedSeen;
// Counts calls, not lines: with two windows open, each added line raises it by 2.
int g_refreshes = 0;

class Journal : public kvtest::SpeechScene {
protected:
    kvtest::HookScope<JournalWindowHooks> journalScope{journalWindowHooks};
    kvtest::TempDir dir;
    void SetUp() override {
        SpeechScene::SetUp();
        g_droppedSeen.clear();
        g_refreshes = 0;
        journalWindowHooks.oldestDropped = [](CGump* g) { g_droppedSeen[g].push_back(TextManager::Head()->text); };
        journalWindowHooks.refresh = [](CGump*) { ++g_refreshes; };
    }
};

TEST_F(Journal, TheHundredAndFirstLineDropsTheOldestAndTellsEveryWindowFirst) {
    auto* window = kvtest::linked<FakeJournalWindow>(nullptr);
    auto* other = kvtest::linked<FakeJournalWindow>(nullptr);
    // Fills the journal exactly to its limit. 100 lines refreshing two windows make 200 calls, and
    // nothing has to be dropped yet.
    for (int i = 0; i < 100; ++i) TextManager::AddLine(("line " + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(TextManager::Count(), 100);
    EXPECT_EQ(g_refreshes, 200);
    EXPECT_TRUE(g_droppedSeen.empty());
    // Kept from before the drop, so that comparing pointers afterwards shows the same entry moving
    // up to the head, not a copy of it.
    JournalEntry* second = TextManager::Head()->next;

    TextManager::AddLineUnicode(u"line 100", 7);
    EXPECT_EQ(TextManager::Count(), 100);
    EXPECT_EQ(TextManager::Head(), second);
    // Each window was told once, while the oldest entry was still there.
    EXPECT_EQ(g_droppedSeen[window], std::vector<std::string>{"line 0"});
    EXPECT_EQ(g_droppedSeen[other], std::vector<std::string>{"line 0"});
    // A line that pushes out another still refreshes each window just once: 200 + 2.
    EXPECT_EQ(g_refreshes, 202);
    EXPECT_EQ(TextManager::Tail()->isUnicode, 1u);
    EXPECT_EQ(TextManager::Tail()->hue, 7u);
    EXPECT_EQ(lastJournalLine(), "line 100");
    // The index follows the drop: entry 0 is the old second one, entry 99 the newest.
    EXPECT_EQ(TextManager::Entry(0), second);
    EXPECT_EQ(TextManager::Entry(0)->text, "line 1");
    EXPECT_EQ(TextManager::Entry(98)->text, "line 99");
    EXPECT_EQ(TextManager::Entry(99), TextManager::Tail());
    // The index just past the newest entry and a negative one both give null, so a caller can
    // probe without checking the count first.
    EXPECT_EQ(TextManager::Entry(100), nullptr);
    EXPECT_EQ(TextManager::Entry(-1), nullptr);
}

TEST_F(Journal, BarksEnterTheirPrefixedLinesUnlessSuspended) {
    CMobile* bob = world.mobile(BOB);
    const struct {
        // Mode 1 enters the bare text, 2 puts the name and a colon before it, 3 puts "You see: "
        // there. The unknown mode 9 behaves like 1.
        int32_t mode;
        // The name is kept in 30 bytes including its zero, so the long one is cut after 29
        // characters, at "the th".
        const char* name;
        // AsSet follows the mode and name set beforehand. WithoutSpeaker gives "You see: "
        // although the mode is 1, and NotRecorded enters nothing although a name is set.
        BarkJournal journal;
        bool suspended;
        const char* line; // null: nothing entered
    } cases[] = {
        {1, "Bob", BarkJournal::AsSet, false, "hi"},
        {2, "Bob", BarkJournal::AsSet, false, "Bob: hi"},
        {3, "Bob", BarkJournal::AsSet, false, "You see: hi"},
        {1, "", BarkJournal::WithoutSpeaker, false, "You see: hi"},
        {2, "Bob", BarkJournal::NotRecorded, false, nullptr},
        {2, "Bob", BarkJournal::AsSet, true, nullptr},
        {2, "A name far longer than the thirty bytes", BarkJournal::AsSet, false,
         "A name far longer than the th: hi"},
        {9, "Bob", BarkJournal::AsSet, false, "hi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "nothing");
        TextManager::startup();
        SetJournalPrefix(c.mode, c.name);
        journalSuspended = c.suspended;
        // The bark itself is made in every case; a suspended journal or NotRecorded holds back
        // only the line.
        ASSERT_NE(CBarkGump::Make(bob, "hi", 0, 3, nullptr, 0, c.journal), nullptr);
        journalSuspended = false;
        EXPECT_EQ(journalTexts(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        // A prefix serves one bark. Mode and name are plain and empty again afterwards, even when
        // no line was entered, so a caller has to set them before each bark that needs them.
        EXPECT_EQ(journalPrefixMode, JOURNAL_PLAIN);
        EXPECT_STREQ(journalPrefixName, "");
    }
}

TEST_F(Journal, LogFileLinesInBothForms) {
    const struct {
        bool unicode;
        bool wide;
        const char16_t* text;
        // The Unicode form is UTF-16 with the low byte first and no byte order mark, each line
        // ending in 0x0A, 0x0D: U+0142 becomes 42 01. Those strings need an explicit length
        // because they hold zero bytes. The 8-bit form keeps U+00E9 as the byte E9 but writes
        // U+0142, which does not fit a byte, as '?'.
        std::string bytes;
    } cases[] = {
        {true, false, u"abc", std::string("a\0b\0c\0\x0A\0\x0D\0", 10)},
        {true, true, u"\u0142x", std::string("\x42\x01x\0\x0A\0\x0D\0", 8)},
        {true, false, u"", std::string("\x0A\0\x0D\0", 4)},
        {false, false, u"abc", "abc\n"},
        {false, true, u"\u0142\u00e9", "?\xe9\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // Each case has its own file, so one left open must be closed before the name and the form
        // change.
        TextManager::CloseJournalFile();
        const std::string path = dir.file("journal" + std::to_string(n++) + ".txt");
        std::snprintf(JournalSaveFile, sizeof JournalSaveFile, "%s", path.c_str());
        SaveJournal = 1;
        JournalSaveUnicode = c.unicode;
        if (c.wide) TextManager::AddLineUnicode(c.text, 0);
        else TextManager::AddLine(kvtest::narrowText(c.text).c_str(), 0);
        // Closed before reading, so that nothing still buffered is missing from the comparison.
        TextManager::CloseJournalFile();
        EXPECT_EQ(kvtest::readFile(path), c.bytes);
    }
}

TEST_F(Journal, NoFileNamedOrNoneOpenedWritesNothingAndKeepsTheJournal) {
    SaveJournal = 1;
    JournalSaveFile[0] = 0;
    kvtest::ReportCapture reports;
    TextManager::AddLine("one", 0);
    // A folder cannot be opened as the file: skipped, and the next line tries again.
    std::snprintf(JournalSaveFile, sizeof JournalSaveFile, "%s", dir.path().c_str());
    TextManager::AddLine("two", 0);
    const std::string path = dir.file("later.txt");
    std::snprintf(JournalSaveFile, sizeof JournalSaveFile, "%s", path.c_str());
    TextManager::AddLine("three", 0);
    TextManager::CloseJournalFile();
    // Logging and the journal are independent: all three lines are kept in memory, while the file
    // gets only the line added once it could be opened. Earlier lines are not written later.
    EXPECT_EQ(journalTexts(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(kvtest::readFile(path), "three\n");
}

// ---- the filter --------------------------------------------------------------------------

class Filter : public kvtest::SpeechScene {};

TEST_F(Filter, ListedWordsAreOverwrittenLetterForLetter) {
    const struct {
        // The expected marks agree with the character code modulo 7 as index: 'D' is 68 and gives
        // 5, '&', while 'd' is 100 and gives 2, '#'. So matching ignores case, but the mark
        // depends on it.
        std::u16string in, out;
    } cases[] = {
        {u"oh Darn it", u"oh &*#& it"},         // D a r n -> indexes 5 6 2 5
        {u"DARNdarn", u"&#&@#*#&"},              // every occurrence, either case
        {u"aaaa", u"****"},                      // overlapping occurrences
        {u"a@@b", u"a@@b"},                      // a word of only '@' is never searched
        {u"d\u00e9arn", u"d\u00e9arn"},          // no match across another letter
        {u"", u""},
    };
    for (const auto& c : cases) {
        // The filter writes into the text it is given, so it gets a copy. One mark replaces one
        // letter, which keeps the length and the closing zero in place.
        std::u16string t = c.in;
        FilterObscenityW(t.data());
        EXPECT_EQ(t, c.out) << kvtest::narrowText(c.in);
    }
}

TEST_F(Filter, EightBitTextsOfAnyLengthKeepTheirHighBytes) {
    // Bytes above 0x7F stand before and after the word, to show that the filter neither changes
    // them nor stops at them.
    std::string text = "caf\xe9 darn \xff";
    FilterObscenity(text.data());
    EXPECT_EQ(text, "caf\xe9 #*#& \xff");
    // Longer than any fixed scratch: every word of it is filtered.
    std::string longText;
    while (longText.size() < 10000) longText += "darn ";
    FilterObscenity(longText.data());
    EXPECT_EQ(longText.find("darn"), std::string::npos);
    // The text is 2000 times "darn ", 10000 characters. Its last five show that filtering reaches
    // the end and leaves the blanks alone.
    EXPECT_EQ(longText.substr(longText.size() - 5), "#*#& ");
}

TEST_F(Filter, UnicodeSpeechBlanksWideLettersForTheNarrowPass) {
    // Replaces the fixture's list, so that one word has a letter that fits no single byte and can
    // be matched only in the wide text.
    setWords({u"darn", u"ab\u0142"});
    std::u16string t = u"da\u0142rn darn ab\u0142";
    FilterUnicodeSpeech(t.data());
    // The wide letter splits "darn" in both passes; the wide word is caught by the second.
    EXPECT_EQ(t.substr(0, 10), u"da\u0142rn #*#&");
    EXPECT_EQ(t.substr(10), u" *!!");
}

// ---- 0xAE --------------------------------------------------------------------------------

class UnicodeSpeech : public kvtest::SpeechScene {
protected:
    CMobile* bob = nullptr;
    void SetUp() override {
        SpeechScene::SetUp();
        bob = world.mobile(BOB);
        world.mobile(IGNORED);
        ingameHooks.isIgnored = [](uint32_t serial) { return serial == IGNORED; };
        // Has to run before deliver, which looks up the handler for 0xAE and fails if none is
        // found.
        ServerMessages::Install();
    }
    // Through the dispatch's handler, in a buffer of exactly the message's length.
    void deliver(const Bytes& message) {
        // A heap block of exactly the message's size, so a handler reading past the end leaves the
        // allocation, where a memory checker can notice it, instead of finding spare bytes.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[message.size()]);
        std::copy(message.begin(), message.end(), buffer.get());
        // The length field lies in bytes 1 and 2, so a message shorter than 3 bytes has no room
        // for it and is passed on unchanged.
        if (message.size() >= 3) PacketSetHostLength(buffer.get(), uint16_t(message.size()));
        PacketHandler handler = PacketManager::GetHandler(0xAE);
        // Inside a helper a failed ASSERT leaves only the helper; the calling test runs on and its
        // own checks fail as well.
        ASSERT_NE(handler, nullptr);
        handler(buffer.get(), int32_t(message.size()));
    }
    static sm::SpeechFields fields(uint32_t serial, uint8_t type) {
        sm::SpeechFields s;
        s.serial = serial;
        s.type = type;
        s.hue = 52;
        s.font = 3;
        s.name = "Bob";
        return s;
    }
    std::vector<std::string> bobTexts() {
        std::vector<std::string> out;
        for (CBarkGump* b : barksOf(bob)) out.push_back(b->text());
        return out;
    }
};

TEST_F(UnicodeSpeech, ShownByTypeOverTheSpeakerAsASystemLineOrNotAtAll) {
    const struct {
        uint32_t serial;
        // Types 0, 2, 7 and 9 are entered with the speaker's name, 6 with "You see: ", and 1, 5
        // and 10 are dropped whole. With a serial that matches no object the text becomes a system
        // line without a prefix, even for type 6. An ignored speaker shows nothing at all.
        uint8_t type;
        int bobBarks;
        int systemLines;
        const char* journal; // null: nothing
    } cases[] = {
        {BOB, 0, 1, 0, "Bob: hello"},
        {BOB, 2, 1, 0, "Bob: hello"},
        {BOB, 9, 1, 0, "Bob: hello"},
        {BOB, 6, 1, 0, "You see: hello"},
        {BOB, 7, 1, 0, "Bob: hello"},
        {BOB, 1, 0, 0, nullptr},
        {BOB, 5, 0, 0, nullptr},
        {BOB, 10, 0, 0, nullptr},
        {NOBODY, 0, 0, 1, "hello"},
        {0xFFFFFFFF, 6, 0, 1, "hello"},
        {NOBODY, 6, 0, 1, "hello"},
        {IGNORED, 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.serial) + " type " + std::to_string(c.type));
        // Barks and journal are emptied for each case, since the counts below would otherwise
        // include those of the cases before.
        kvtest::resetGumps();
        TextManager::startup();
        deliver(sm::unicodeSpeech(fields(c.serial, c.type), "DEU", u"hello"));
        EXPECT_EQ(int(barksOf(bob).size()), c.bobBarks);
        EXPECT_EQ(int(systemBarks().size()), c.systemLines);
        EXPECT_EQ(journalTexts(), c.journal ? std::vector<std::string>{c.journal} : std::vector<std::string>{});
        if (c.systemLines) {
            EXPECT_EQ(systemBarks()[0]->hue(), 52);
        }
        if (c.bobBarks) {
            EXPECT_STREQ(barksOf(bob)[0]->language, "DEU");
        }
    }
}

TEST_F(UnicodeSpeech, TypeSevenClearsTheSpeakersBarksAndOthersKeepTwo) {
    // When "four" arrives, three barks are up. The two newest, "three" and "two", stay and "one"
    // goes, so at most three show at once.
    for (const char16_t* t : {u"one", u"two", u"three", u"four"}) deliver(sm::unicodeSpeech(fields(BOB, 0), "ENU", t));
    EXPECT_EQ(bobTexts(), (std::vector<std::string>{"four", "three", "two"}));
    deliver(sm::unicodeSpeech(fields(BOB, 7), "ENU", u"only"));
    EXPECT_EQ(bobTexts(), (std::vector<std::string>{"only"}));
}

TEST_F(UnicodeSpeech, ShortUnterminatedAndOverlongMessagesStayInsideTheirFields) {
    kvtest::ReportCapture reports;
    // Shorter than the header: dropped with an error.
    deliver(sm::unicodeSpeech(fields(BOB, 0), "ENU", u"", false));
    Bytes shortOne = sm::unicodeSpeech(fields(BOB, 0), "ENU", u"", false);
    // One byte less than the 48 of a message with an empty text and no closing zero. That one,
    // delivered above, is the shortest accepted.
    shortOne.resize(47);
    deliver(shortOne);
    EXPECT_TRUE(reports.sawPart("HandleUnicodeSpeech: message of 47 bytes"));
    EXPECT_EQ(TextManager::Count(), 1); // the 48-byte one shows an empty text

    // No zero unit: the text runs to the end; an odd last byte is dropped.
    Bytes odd = sm::unicodeSpeech(fields(BOB, 0), "ENU", u"hey", false);
    // "hey" takes 6 bytes and this makes 7: three whole units are read and the lone byte cannot
    // form a fourth.
    odd.push_back('!');
    deliver(odd);
    EXPECT_EQ(lastJournalLine(), "Bob: hey");

    // Name and language filling their fields: 29 and 3 characters.
    deliver(sm::unicodeSpeech(fields(BOB, 0), "ENUX", u"hi", true, std::string(30, 'N')));
    EXPECT_EQ(lastJournalLine(), std::string(29, 'N') + ": hi");
    EXPECT_STREQ(barksOf(bob)[0]->language, "ENU");

    // A text past 2048 bytes is cut there.
    std::u16string longText(1500, u'w');
    deliver(sm::unicodeSpeech(fields(NOBODY, 0), "ENU", longText));
    EXPECT_EQ(lastJournalLine(), std::string(1024, 'w'));
}

TEST_F(UnicodeSpeech, TheFilterRunsWhenItIsOn) {
    ObscenityFilter = 1;
    deliver(sm::unicodeSpeech(fields(BOB, 0), "ENU", u"darn it"));
    EXPECT_EQ(lastJournalLine(), "Bob: #*#& it");
    // The setting is looked at for each message, so switching it off works at once, with nothing
    // installed again.
    ObscenityFilter = 0;
    deliver(sm::unicodeSpeech(fields(BOB, 0), "ENU", u"darn it"));
    EXPECT_EQ(lastJournalLine(), "Bob: darn it");
}

// ---- skill notices -----------------------------------------------------------------------

class SkillNotices : public kvtest::SpeechScene {
protected:
    void SetUp() override {
        SpeechScene::SetUp();
        Skills::ClearValues();
        // Changes not yet reported are carried from call to call, so they are cleared along with
        // the values.
        ResetSkillReports();
        std::snprintf(Skills::names[4], SKILL_NAME_SIZE, "%s", "Tailoring");
        // The smallest step counts: values are in tenths of a percent, so 500 to 501 is a rise of
        // 0.1% and is reported.
        SkillReportDiff = 1;
    }
};

TEST_F(SkillNotices, RisesAreReportedWithTheirChangeAndDropsAreNot) {
    const struct {
        uint16_t from, to;
        const char* line; // null: none
    } cases[] = {
        {500, 501, "Your skill in Tailoring has increased by 0.1%.  It is now 50.1%."},
        {500, 700, "Your skill in Tailoring has increased by 20.0%.  It is now 70.0%."},
        {500, 499, nullptr},
        {500, 500, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        TextManager::startup();
        // Without this the drop from 500 to 499 would still be owed in the case that follows it.
        ResetSkillReports();
        // The old value is read from this table and the new one passed as the argument, so the
        // table must still hold the old value at the call.
        Skills::values[4] = c.from;
        ReportSkillChange(4, c.to);
        EXPECT_EQ(journalTexts(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        if (c.line) {
            // Barks pile up over the cases, but index 0 is the newest, which is the notice just
            // made.
            EXPECT_EQ(systemBarks()[0]->hue(), 88);
        }
    }
    // A drop is owed first: the next rise of the same size is not reported.
    TextManager::startup();
    Skills::values[4] = 500;
    // Leaves -1 owed. The rise from 499 to 500 adds 1, the sum is 0 and stays below the reporting
    // step of 1.
    ReportSkillChange(4, 499);
    Skills::values[4] = 499;
    ReportSkillChange(4, 500);
    EXPECT_EQ(TextManager::Count(), 0);
    // An index outside the table is ignored.
    ReportSkillChange(SKILL_COUNT, 1000);
    ReportSkillChange(-1, 1000);
    EXPECT_EQ(TextManager::Count(), 0);
}

// ---- speech out --------------------------------------------------------------------------

class SpeechOut : public kvtest::SpeechScene {
protected:
    kvtest::TestShard shard;
    CClientSock* sock = nullptr;
    void SetUp() override {
        SpeechScene::SetUp();
        sock = kvtest::connectClient(shard);
        ASSERT_NE(sock, nullptr);
        // Hue and font for plain speech, then hue and font for emotes: type 0 goes out with 690
        // and 3, type 2 with 549 and 4. A caller passing hue 0 gets these.
        ingameHooks.speechStyle = [] { return SpeechStyle{690, 3, 549, 4}; };
        ingameHooks.speechAllowed = [] { return true; };
        ingameHooks.addSpeechCost = [](int32_t) {};
        ingameHooks.userLanguageCode = [] { return "DEU"; };
    }
    void TearDown() override {
        // The client is disconnected first, while the scene it may still use is in place.
        kvtest::disconnectClient(shard);
        SpeechScene::TearDown();
    }
    Bytes next() {
        Bytes m;
        // EXPECT rather than ASSERT, because a fatal check cannot be used in a function that
        // returns a value. The caller's comparison then shows the failure too.
        EXPECT_TRUE(shard.receiveMessage(m));
        return m;
    }
    static Bytes ascii(uint8_t type, uint16_t hue, uint16_t font, const std::string& text) {
        Bytes m{0x03, 0, 0, type, uint8_t(hue >> 8), uint8_t(hue), uint8_t(font >> 8), uint8_t(font)};
        m.reserve(m.size() + text.size() + 1);
        m.insert(m.end(), text.begin(), text.end());
        m.push_back(0);
        // The length is filled in last, high byte first, and counts the whole message: "hello
        // there" gives 8 + 11 + 1 = 20.
        m[1] = uint8_t(m.size() >> 8), m[2] = uint8_t(m.size());
        return m;
    }
    static Bytes wide(uint8_t type, uint16_t hue, uint16_t font, const std::u16string& text) {
        // 12 bytes come before the text, the last four being the language code with its zero.
        // "*waves*" then makes 12 + 14 + 2 = 28 bytes.
        Bytes m{0xAD, 0, 0, type, uint8_t(hue >> 8), uint8_t(hue), uint8_t(font >> 8), uint8_t(font), 'D', 'E', 'U', 0};
        const Bytes t = sm::wideBigEndian(text);
        m.insert(m.end(), t.begin(), t.end());
        m.push_back(0), m.push_back(0);
        m[1] = uint8_t(m.size() >> 8), m[2] = uint8_t(m.size());
        return m;
    }
};

TEST_F(SpeechOut, BlanksAndEmotesInBothForms) {
    // The 8-bit sender shrinks each run of blanks to one, also at the ends. The Unicode sender
    // below keeps inner runs and removes only trailing blanks. Type 2 adds the stars after this,
    // so "waves " becomes "*waves*".
    SendSpeechAuto("hello   there", 0, 0);
    EXPECT_EQ(next(), ascii(0, 690, 3, "hello there"));
    SendSpeechAuto("  two  ends  ", 0, 0);
    EXPECT_EQ(next(), ascii(0, 690, 3, " two ends "));
    SendSpeechAuto("waves", 0, 2);
    EXPECT_EQ(next(), ascii(2, 549, 4, "*waves*"));
    SayUnicode(u"hello   there  ", 0, 0);
    EXPECT_EQ(next(), wide(0, 690, 3, u"hello   there"));
    SayUnicode(u"waves ", 0, 2);
    EXPECT_EQ(next(), wide(2, 549, 4, u"*waves*"));
}

TEST_F(SpeechOut, ThrottledSpeechIsQueuedAndReportedNotSent) {
    static std::vector<std::string> s_events;
    s_events.clear();
    ingameHooks.speechAllowed = [] { return false; };
    ingameHooks.reportSpeechQueued = [] { s_events.push_back("reported"); };
    ingameHooks.queueSpeech = [](const char* t, int hue, int type) {
        s_events.push_back(std::string("queued ") + t + " " + std::to_string(hue) + " " + std::to_string(type));
    };
    ingameHooks.queueSpeech16 = [](const char16_t* t, int hue, int type) {
        s_events.push_back("queued16 " + kvtest::narrowText(t) + " " + std::to_string(hue) + " " + std::to_string(type));
    };
    SendSpeechAuto("a  b", 5, 0);
    SayUnicode(u"c", 6, 2);
    // The report comes before the queueing, and the queue gets the text as typed, with both blanks
    // and without stars, along with the caller's own hue and type.
    EXPECT_EQ(s_events, (std::vector<std::string>{"reported", "queued a  b 5 0", "reported", "queued16 c 6 2"}));
    EXPECT_TRUE(shard.quietFor(100));

    static std::vector<int32_t> s_costs;
    s_costs.clear();
    ingameHooks.speechAllowed = [] { return true; };
    ingameHooks.addSpeechCost = [](int32_t cost) { s_costs.push_back(cost); };
    SendSpeechAuto("a   b", 0, 2);
    SayUnicode(u"cd  ", 0, 0);
    // "cd  " costs 4 although only "cd" is sent.
    EXPECT_EQ(s_costs, (std::vector<int32_t>{5, 4})); // the length before normalising
    // Takes both messages off the connection, which also shows that allowed speech is really sent.
    next();
    next();
}

TEST_F(SpeechOut, LongTextsAreCutToTheMessage) {
    // More than a 16-bit length field can state (65535), so the text has to be cut; the closing
    // zero must still fit inside the limit.
    const std::string macro(70000, 'm');
    SendSpeech(macro.c_str(), 0);
    const Bytes m = next();
    EXPECT_EQ(m.size(), MAX_MESSAGE_LENGTH);
    EXPECT_EQ(m.back(), 0);
    const std::u16string wideMacro(40000, u'w');
    SendUnicodeSpeech(wideMacro.c_str(), 0);
    const Bytes w = next();
    // Not an exact size as above: 12 bytes of header and two per unit always make an even length,
    // so an odd limit could not be reached.
    EXPECT_LE(w.size(), MAX_MESSAGE_LENGTH);
    EXPECT_EQ(w[w.size() - 1], 0);
    EXPECT_EQ(w[w.size() - 2], 0);
    // An even size shows that the cut fell between two units and did not split one.
    EXPECT_EQ(w.size() % 2, 0u);
}

} // namespace
