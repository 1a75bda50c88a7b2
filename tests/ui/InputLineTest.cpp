// The typed-input line: speech modes and their prefixes, the limits of the line, the recall,
// prompts, the party and staff lines; and the speech-line gump that shows it.
#include "app/CApp.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "ingame/CInputGump.h"
#include "net/CClientSock.h"
#include "net/MessageTable.h"
#include "platform/Window.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "support/HookScope.h"
#include "support/datagen/FontFiles.h"
#include "support/ui/ControlData.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives a typed-input line one character at a time and checks the text it shows, the speech it
// hands to hooks and the messages it queues on a socket. The hooks are lambdas without captures,
// so they reach the running test through two static pointers, the record and the fixture itself,
// which must be set before a character is typed. Speech, system messages and notes to self land in
// one ordered list of strings, while prompt answers, party text and the staff text command are
// read back as bytes from the socket. The last tests leave that fixture: they check a word-copying
// helper and the gump that draws the line.
std::vector<std::string>* g_said = nullptr;
// Without a record the text is dropped, so a hook that fires after TearDown has cleared the
// pointer does no harm.
void note(const std::string& s) {
    if (g_said) g_said->push_back(s);
}
// The seven slots without a name are null. The partyMember hook refuses indexes above 2, so no
// null name is handed out.
const char* kRoster[10] = {"Aldric", "Brenna", "Cora"};

// Each UTF-16 unit gives exactly one char, with '?' for units of 128 and up, so lengths still
// match after the conversion.
std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) out.push_back(u < 128 ? char(u) : '?');
    return out;
}

// Fonts of one fixed width (`glyphWidth` a character) in every slot, the line in the world,
// its speech going to a record and its messages to a connection of its own.
struct Line : ::testing::Test {
    kvtest::HookScope<InputWindowHooks> hooks{inputWindowHooks};
    kvtest::HookScope<UiHooks> ui{uiHooks};
    std::vector<std::string> said;
    CClientSock sock;
    CClientSock* savedSock = nullptr;
    // The serial 0x1000 is also the one SetUp registers as the player's and the one party slot 0
    // reports, so the first party member is the player.
    CPlayerMobile player{0x1000, 400, 0};
    CInputWindow line;
    bool inParty = false;
    // Lets the partyMember hook, which can capture nothing, read inParty of the test that is
    // running.
    static Line* self;

    void SetUp() override {
        self = this;
        kvtest::resetGumps();
        g_said = &said;
        savedSock = g_currentSocket;
        g_currentSocket = &sock;
        AppState::inWorld = true;
        CObjectManager::SetPlayer(&player);
        CObjectManager::SetPlayerSerial(0x1000);
        inputWindow = &line;
        useFont(6);
        // The record puts the type before the hue, the reverse of the parameter order: a whispered
        // "a word" becomes "say 8 11 [a word]".
        inputWindowHooks.say = [](const char* text, int32_t hue, int32_t type) {
            note("say " + std::to_string(type) + " " + std::to_string(hue) + " [" + text + "]");
        };
        inputWindowHooks.sayUnicode = [](const char16_t* text, int32_t hue, int32_t type) {
            note("sayU " + std::to_string(type) + " " + std::to_string(hue) + " [" + narrow(text) + "]");
        };
        // Speech and emotes get different hues, 11 and 22, so a recorded line tells which of the
        // two styles was asked for.
        inputWindowHooks.speechStyle = [](int32_t* hue, int32_t* font) { *hue = 11, *font = 3; };
        inputWindowHooks.emoteStyle = [](int32_t* hue, int32_t* font) { *hue = 22, *font = 3; };
        // No gump is made here. The tests of this fixture read the line through ShownLine and
        // ShownHue instead.
        inputWindowHooks.showLine = [](CGump*, const char*, const char16_t*, int32_t, int32_t) -> CGump* { return nullptr; };
        inputWindowHooks.noteToSelf = [](const char* text) { note(std::string("bark ") + text); };
        // Slot 0 is the player and slot i above it has serial 0x2000 + i, so slot 2, Cora, is
        // 0x2002. When the answer is false the outputs stay untouched.
        inputWindowHooks.partyMember = [](int32_t i, uint32_t* serial, const char** name) {
            if (!self->inParty || i < 0 || i > 2) return false;
            *serial = i == 0 ? 0x1000u : 0x2000u + uint32_t(i);
            *name = kRoster[i];
            return true;
        };
        uiHooks.showSystemMessage = [](int32_t, int32_t, const char* text) { note(std::string("system ") + text); };
    }
    // The Control key, UnicodeSpeech and the window, player and socket pointers outlive the
    // fixture, so they are put back even if a test stopped halfway. The window pointer goes first
    // among the pointers because it refers to a member of this object.
    void TearDown() override {
        plat::setKeyDown(plat::VK_CONTROL, false);
        UnicodeSpeech = 0;
        inputWindow = nullptr;
        kvtest::resetGumps();
        CObjectManager::SetPlayer(nullptr);
        g_currentSocket = savedSock;
        FontManager::FreeFonts();
        g_said = nullptr;
    }
    // With one width for every glyph, n characters measure n times glyphWidth, which lets the
    // tests work out pixel limits by hand.
    void useFont(int glyphWidth) {
        kvtest::FontsFile fonts;
        for (int slot = 0; slot < 10; ++slot) fonts.set(slot, kvtest::fixedWidthFont(glyphWidth, 10, 0x7fff));
        const kvtest::Bytes b = fonts.bytes();
        FontManager::LoadFontsFromBytes(b.data(), b.size());
    }
    void type(const std::string& text) {
        // The cast to uint8_t keeps a char above 127 from turning into a negative number on its
        // way to OnChar.
        for (char c : text) line.OnChar(uint8_t(c));
    }
    std::string shown() const { return narrow(line.ShownLine()); }
    // The ids of the messages queued so far.
    std::string sentIds() const {
        std::string out;
        const uint8_t* d = sock.OutputData();
        for (int at = 0; at < sock.OutputLength();) {
            const uint8_t id = d[at];
            // A variable message carries its length in bytes 1 and 2, high byte first; the length
            // of the others comes from the message table.
            const int length = MessageIsVariable(id) ? (d[at + 1] << 8 | d[at + 2]) : MessageFixedLength(id);
            char text[8];
            std::snprintf(text, sizeof text, "%s%02x", out.empty() ? "" : " ", id);
            out += text;
            // A length of zero would keep the loop on the same byte forever, so it jumps to the
            // end of the buffer instead.
            at += length > 0 ? length : sock.OutputLength();
        }
        return out;
    }
};
Line* Line::self = nullptr;

} // namespace

// The prefixes ; ! : and ' count at the start of the line and need a blank after them: ";x" and
// "a; b" stay plain speech. The slash needs no blank. The dot opens the staff mode for the staff
// body alone, and Enter then sends the text with '=' in front. One line serves every case, so each
// case also depends on Enter having reset the one before.
TEST_F(Line, ModesTakeTheirPrefixesAndEnterSendsTheLineAsTheirSpeech) {
    struct Case {
        const char* typed;
        bool staff;
        const char* shown;
        int32_t hue;
        const char* sent; // what Enter did
    } cases[] = {
        {"hello", false, "hello_", 11, "say 0 11 [hello]"},
        {"; a word", false, "Whisper: a word_", 11, "say 8 11 [a word]"},
        {"! hey", false, "Yell: hey_", 11, "say 9 11 [hey]"},
        {": waves", false, "Emote: waves_", 22, "say 2 11 [waves]"},
        {"' plain", false, "plain_", 11, "say 0 11 [plain]"},
        {"a; b", false, "a; b_", 11, "say 0 11 [a; b]"},
        {";x", false, ";x_", 11, "say 0 11 [;x]"},
        {"/hi there", false, "Party: hi there_", 1153, "bark Note to self: hi there"},
        {".x", false, ".x_", 11, "say 0 11 [.x]"},
        {".hello", true, "C: hello_", 995, "say 0 11 [=hello]"},
        {"=where", true, "C: where_", 995, "say 0 11 [=where]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        said.clear();
        // Set for each case, since the body decides whether a leading dot is a prefix or plain
        // text.
        player.graphic = c.staff ? CInputWindow::STAFF_BODY : 400;
        type(c.typed);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(line.ShownHue(), c.hue);
        line.OnChar(13);
        // Comparing the whole record proves that Enter spoke exactly once and that typing alone
        // spoke nothing.
        EXPECT_EQ(said, (std::vector<std::string>{c.sent}));
        EXPECT_EQ(line.Text(), "");
        EXPECT_EQ(line.mode, 0);
        EXPECT_EQ(shown(), "_");
    }
    // Not even the party line reached the socket: with inParty false it became a note to self.
    EXPECT_EQ(sentIds(), "");
}

// "; w" leaves one character of text in whisper mode. A single backspace removes that character
// and the mode with it, so the next text is plain speech.
TEST_F(Line, BackspaceEmptiesTheModeAndTheCaretShowsOnlyWithoutAFocusGump) {
    type("; w");
    EXPECT_EQ(line.mode, CInputWindow::MODE_WHISPER);
    line.OnChar(8);
    EXPECT_EQ(line.mode, 0);
    EXPECT_EQ(shown(), "_");
    type("ab");
    auto* focus = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 10, 10, uint16_t(1));
    CGumpManager::SetFocusGump(focus);
    EXPECT_EQ(shown(), "ab");
    CGumpManager::ReleaseFocusGump();
    EXPECT_EQ(shown(), "ab_");
    // Enter on an empty line sends nothing; outside the world nothing is typed.
    line.OnChar(8), line.OnChar(8), line.OnChar(13);
    // It can stay false at the end of the test, because SetUp turns it on again for the next one.
    AppState::inWorld = false;
    type("zz");
    EXPECT_EQ(line.Text(), "");
    EXPECT_TRUE(said.empty());
}

// Two font widths separate two limits. At 4 pixels the count stops the line, as 128 characters
// take 512 of the 600 pixels; at 6 pixels the width stops it first, as 128 characters would need
// 768.
TEST_F(Line, TheLineHoldsAtMost128CharactersAndStopsAt600Pixels) {
    // Four pixels a character: 128 fit in 512 pixels, the 129th is refused.
    useFont(4);
    type(std::string(140, 'x'));
    EXPECT_EQ(line.Text().size(), 128u);
    line.OnChar(13);
    // Six pixels a character: the 100th makes the line 600 wide, then nothing more is taken.
    useFont(6);
    type(std::string(120, 'y'));
    EXPECT_EQ(line.Text().size(), 100u);
    // A character the font has no glyph for is not taken either.
    line.OnChar(8);
    line.OnChar(0x1F);
    line.OnChar(7);
    EXPECT_EQ(line.Text().size(), 99u);
}

// Follows the order of a real key press, first the key-down that recalls the line and then the
// character it produces. If that character were accepted, it would end up behind the recalled
// text.
TEST_F(Line, CtrlQRecallsTheLastLineAndItsModeAndDropsItsOwnCharacter) {
    type("; secret plan");
    line.OnChar(13);
    said.clear();
    plat::setKeyDown(plat::VK_CONTROL, true);
    EXPECT_EQ(line.OnKeyDown('Q', 0), 1);
    line.OnChar(0x11); // the character Ctrl+Q makes
    plat::setKeyDown(plat::VK_CONTROL, false);
    EXPECT_EQ(line.Text(), "secret plan");
    EXPECT_EQ(shown(), "Whisper: secret plan_");
    // With text in the line the keys (the recall and the walking keys) do nothing.
    plat::setKeyDown(plat::VK_CONTROL, true);
    // Control is still held, yet a printable character is added as usual. It is also no yell
    // prefix here, since the line already has text.
    type("!");
    // The result is 1 again although the text stays as it is, so a caller can't tell from it
    // whether a line was recalled.
    EXPECT_EQ(line.OnKeyDown('Q', 0), 1);
    EXPECT_EQ(line.Text(), "secret plan!");
}

// While a prompt is pending, Enter sends the line as message 9a instead of speech, which is why
// the record stays empty. Either key ends the prompt, and the code in the message tells an answer
// (1) from a cancel (0).
TEST_F(Line, APendingPromptTakesTheLineOnEnterAndAnEmptyAnswerOnEscape) {
    line.promptPending = true;
    line.promptSerial = 0x01020304;
    line.promptId = 0x0A0B0C0D;
    type("my answer");
    line.OnChar(13);
    EXPECT_FALSE(line.promptPending);
    EXPECT_TRUE(said.empty());
    ASSERT_EQ(sentIds(), "9a");
    const uint8_t* d = sock.OutputData();
    EXPECT_EQ(d[14], 1); // the response code's low byte
    // Building the string from a pointer reads up to the first zero byte, so this also checks that
    // the text is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 15)), "my answer");
    // Escape answers with code 0 and nothing.
    line.promptPending = true;
    type("half");
    // Escape enters through the application's character handler, which is given no window and has
    // to find this line through the global inputWindow.
    CApp::HandleCharacter(27);
    EXPECT_FALSE(line.promptPending);
    EXPECT_EQ(line.Text(), "");
    ASSERT_EQ(sentIds(), "9a 9a");
    // The second answer starts where the first one ends, so the size of the first is its offset.
    // It comes from the table, or from bytes 1 and 2 if the table has no fixed size.
    const int second = MessageFixedLength(0x9A) > 0 ? MessageFixedLength(0x9A) : (d[1] << 8 | d[2]);
    EXPECT_EQ(d[second + 14], 0);
    EXPECT_EQ(d[second + 15], 0);
}

TEST_F(Line, PartyLinesTellMembersAndRunTheirCommands) {
    inParty = true;
    // "/3 text" tells the third member by name; Enter sends only the text, privately.
    type("/3 meet me");
    // The digit counts members from 1, so 3 means roster index 2. It stays visible while typing
    // and is cut off when the line is sent.
    EXPECT_EQ(shown(), "Tell [Cora]: 3 meet me_");
    EXPECT_EQ(line.ShownHue(), 1153);
    line.OnChar(13);
    ASSERT_EQ(sentIds(), "bf");
    const uint8_t* d = sock.OutputData();
    const int length = d[1] << 8 | d[2];
    EXPECT_EQ(d[5], 3); // a private text
    // Bytes 6 to 9 hold the receiver's serial, high byte first: 0x2002 is Cora's slot 2.
    EXPECT_EQ(uint32_t(d[6] << 24 | d[7] << 16 | d[8] << 8 | d[9]), 0x2002u);
    std::string text;
    // The text is two bytes a character, high byte first, and taking the low one is enough for
    // ASCII. "meet me" and its terminator are 8 units, 16 bytes from offset 10, hence the '\0' in
    // the comparison below.
    for (int i = 10; i + 1 < length; i += 2) text.push_back(char(d[i + 1]));
    EXPECT_EQ(text, std::string("meet me") + '\0');
    // A plain party line goes to the party; the commands answer without a party.
    type("/all of you");
    line.OnChar(13);
    EXPECT_EQ(sentIds(), "bf bf");
    // From here the hook denies every slot, so the commands and the numbered line end in local
    // messages and the socket still holds just the two earlier ones.
    inParty = false;
    for (const char* command : {"/rem", "/accept", "/3 note"}) {
        type(command);
        line.OnChar(13);
    }
    EXPECT_EQ(said, (std::vector<std::string>{"system You are not in a party.",
                                               "system No one has invited you to be in a party.",
                                               "bark Note to self: note"}));
    EXPECT_EQ(sentIds(), "bf bf");
}

// The command word matches in capitals too. One of the two blanks after it is the separator and
// the other belongs to the text, hence " page 4" with its leading blank.
TEST_F(Line, StaffNextGoesOutAsATextCommand) {
    player.graphic = CInputWindow::STAFF_BODY;
    type(".NEXT  page 4");
    line.OnChar(13);
    ASSERT_EQ(sentIds(), "12");
    const uint8_t* d = sock.OutputData();
    EXPECT_EQ(d[3], 218);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 4)), " page 4");
    EXPECT_TRUE(said.empty());
}

TEST_F(Line, WithUnicodeSpeechTheLineHoldsUtf16AndGoesOutThroughTheUnicodeSender) {
    kvtest::ControlData data; // the Unicode fonts
    UnicodeSpeech = 1;
    // Calls OnChar directly, because type() passes single bytes and could not deliver these as
    // UTF-16 units.
    for (char16_t u : std::u16string(u"; gr\u00fc\u00df dich")) line.OnChar(uint16_t(u));
    EXPECT_EQ(line.WideText(), u"gr\u00fc\u00df dich");
    EXPECT_EQ(line.ShownLine(), u"Whisper: gr\u00fc\u00df dich_");
    line.OnChar(13);
    EXPECT_EQ(said, (std::vector<std::string>{"sayU 8 11 [gr?? dich]"}));
    // A unit the Unicode font has no glyph for is not taken.
    line.OnChar(0xE000);
    EXPECT_EQ(line.WideText(), u"");
}

// Leading blanks are skipped, and the copy stops at capacity - 1 to leave room for the terminator.
// The returned pointer still passes the whole word and the blanks after it: "Longword rest" with
// capacity 5 gives "long" and then "rest".
TEST(NextLowerWord, CopiesTheWordLowerCasedWithinTheDestinationsCapacity) {
    struct Case {
        const char* source;
        size_t capacity;
        const char* word;
        const char* rest;
    } cases[] = {
        {"  Hello World", 32, "hello", "World"},
        {"ABC", 32, "abc", ""},
        {"Longword rest", 5, "long", "rest"},
        {"x", 1, "", ""},
        {"", 8, "", ""},
        {"Mixed-Case_9 z", 32, "mixed-case_9", "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        char out[32];
        // The fill makes a stray write visible: with capacity 5, out[5] must still be '#'.
        std::memset(out, '#', sizeof out);
        const char* rest = NextLowerWord(c.source, out, c.capacity);
        EXPECT_STREQ(out, c.word);
        EXPECT_STREQ(rest, c.rest);
        // Nothing is written past the capacity.
        if (c.capacity < sizeof out) {
            EXPECT_EQ(out[c.capacity], '#');
        }
    }
    // With no destination at all the word is still skipped, so a caller can use this to step over
    // a word.
    EXPECT_STREQ(NextLowerWord("word rest", nullptr, 0), "rest");
}

namespace {
// Needs neither hooks nor a socket, as these tests call ShowInputLine directly. FrameCounter is
// global and one test turns it on, so it is cleared here for the tests that follow.
struct SpeechLine : ::testing::Test {
    void SetUp() override { kvtest::resetGumps(); }
    void TearDown() override {
        FrameCounter = 0;
        kvtest::resetGumps();
    }
};
} // namespace

TEST_F(SpeechLine, TheGumpSitsOnTheViewsBottomAndIsNeverSmallerThanTwoByOne) {
    kvtest::ControlData data;
    const int32_t vh = GraphicManager::getGameplayWindowPixelHeight();
    CGump* g = ShowInputLine(nullptr, "", nullptr, 0, 3);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->IsInputGump());
    EXPECT_EQ(g->width, 2);
    EXPECT_GE(g->height, 1);
    EXPECT_EQ(g->y + g->height, vh);
    EXPECT_EQ(g->x, 0);
    // A longer line grows the pixels; a shorter one reuses them.
    EXPECT_EQ(ShowInputLine(g, "twenty characters...", nullptr, 0, 3), g);
    // "twenty characters..." is 20 characters long, punctuation included.
    EXPECT_EQ(g->width, 20 * kvtest::FONT_W);
    const size_t grown = static_cast<CInputGump*>(g)->PixelBytes();
    ShowInputLine(g, "ab", nullptr, 0, 3);
    EXPECT_EQ(g->width, 2 * kvtest::FONT_W);
    EXPECT_EQ(static_cast<CInputGump*>(g)->PixelBytes(), grown);
    // Two redraws in one millisecond with the frame counter show 0 frames a second.
    FrameCounter = 1;
    ShowInputLine(g, "x", nullptr, 0, 3);
    ShowInputLine(g, "x", nullptr, 0, 3);
    // The counter is padded to three places and becomes part of the drawn text: "  0 fps x" is 9
    // characters.
    EXPECT_EQ(g->width, int32_t(std::string("  0 fps x").size()) * kvtest::FONT_W);
    // The input line forgets the gump when it closes.
    CInputWindow line;
    // The closing gump can find its owner through this global alone, so it must be set before
    // Destroy.
    inputWindow = &line;
    line.lineGump = g;
    g->Destroy(1);
    EXPECT_EQ(line.lineGump, nullptr);
    // The line is a local variable, and the global must not point to it once the test returns.
    inputWindow = nullptr;
}

TEST_F(SpeechLine, TheUnicodeFormIsDrawnInItsHuesThirtiethShadeWithADarkOutline) {
    kvtest::ControlData data;
    CGump* g = ShowInputLine(nullptr, nullptr, u"Hi_", 40, 3);
    ASSERT_NE(g, nullptr);
    FrameBitmap* b = g->CurrentBitmap();
    ASSERT_NE(b, nullptr);
    int ink = 0, outline = 0, other = 0;
    for (int32_t y = 0; y < b->height; ++y)
        for (int32_t x = 0; x < b->width; ++x) {
            const uint16_t p = b->at(x, y);
            // Zero pixels are left uncounted as empty. The outline has the value 1, so it can be
            // told from a pixel that was not drawn.
            if (p == kvtest::controlHueColor(40, 30)) ++ink;
            else if (p == 1) ++outline;
            else if (p) ++other;
        }
    EXPECT_GT(ink, 0);
    EXPECT_GT(outline, 0);
    EXPECT_EQ(other, 0);
    // The outline frames the text: the border rows and columns hold no ink.
    for (int32_t x = 0; x < b->width; ++x) EXPECT_NE(b->at(x, 0), kvtest::controlHueColor(40, 30));
}
