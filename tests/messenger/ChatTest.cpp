// The player chat: the texts ("%1"/"%2" filling, the 1023-unit limit), the command letters
// and the exact bytes of the client's 0xB3 and 0xB5; the chat events and lines handed to
// their handlers in buffers of exactly their length (unterminated and over-long arguments
// included); the chat window's layout, drop-downs, dialogs, user picks, minimised picture
// and closing, driven through the window procedure, with what it sends read by the test
// shard; and the translation link's part.
#include "core/AppState.h"
#include "core/CUnicodeString.h"
#include "core/Settings.h"
#include "messenger/ChatGump.h"
#include "messenger/ChatMenu.h"
#include "messenger/ChatMessages.h"
#include "net/CClientSock.h"
#include "net/LanguageTranslationServer.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/BackBuffer.h"
#include "support/FakeTranslationServer.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/ShardClient.h"
#include "support/TempDir.h"
#include "support/TranslationLink.h"
#include "support/datagen/LanguageFiles.h"
#include "support/render/BlockFonts.h"
#include "support/testshard/ChatMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/ChatTextBox.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;
namespace LTS = LanguageTranslationServer;

std::string narrow(const char16_t* s) { return kvtest::narrow(s ? s : u""); }
std::u16string u16(const std::string& s) { return kvtest::u16(s); }

// The texts of the "chat" section the hook answers with; "<missing>" stands for a number
// the section lacks.
std::vector<std::u16string> g_texts;

bool chatSectionText(const char* section, int32_t index, CUnicodeString* out) {
    if (std::string(section) != "chat" || index < 0 || size_t(index) >= g_texts.size() ||
        g_texts[size_t(index)] == u"<missing>")
        return false;
    out->SetText(g_texts[size_t(index)].c_str());
    return true;
}

// Distinct colours, so that every line tells which rule coloured it.
enum : int32_t {
    TEXT = 0x0101, NAME = 0x0102, OPS_TEXT = 0x0103, OPS_NAME = 0x0104, MUTED_TEXT = 0x0105, MUTED_NAME = 0x0106,
    SELF_TEXT = 0x0107, SELF_NAME = 0x0108, SYSTEM = 0x0109, MENU = 0x010A, INPUT = 0x010B,
};

class Chat : public ::testing::Test {
protected:
    void SetUp() override {
        g_texts = kvtest::chatTexts();
        // A test shard session before may have put the handlers back to the network's own.
        PacketManager::SetHandler(0xB2, HandleChatMessage);
        PacketManager::SetHandler(0xB3, HandleChatText);
        PacketManager::SetHandler(0xB5, HandleOpenChat);
        uiHooks.languageSectionText = chatSectionText;
        fonts.use();
        ChatFontNumber = 1;
        ChatSpaceWidth = 4;
        ChatAntiAlias = 0;
        ChatColorText = TEXT, ChatColorName = NAME, ChatColorOpsText = OPS_TEXT, ChatColorOpsName = OPS_NAME;
        ChatColorMutedText = MUTED_TEXT, ChatColorMutedName = MUTED_NAME, ChatColorSelfText = SELF_TEXT;
        ChatColorSelfName = SELF_NAME, ChatColorSystemMessage = SYSTEM, ChatColorMenuOption = MENU;
        ChatColorInput = INPUT;
        TranslationServerAutomatic = 1;
        g_chatPlacement = ChatPlacement{};
        AppState::inWorld = true;
        LTS::setUserLanguageCode("enu");
    }
    void TearDown() override {
        if (ChatGump* w = ChatGump::Current()) w->Destroy(1);
        AppState::inWorld = false;
        g_chatPlacement = ChatPlacement{};
        TranslationServerAutomatic = 1;
    }

    // Opens the window through event 1005 for "Me".
    ChatGump* open(const std::u16string& name = u"Me") {
        kvtest::deliverToHandler(sm::chatEvent(1005, "enu", name, u""));
        return ChatGump::Current();
    }
    static void event(uint16_t n, const std::u16string& a1, const std::u16string& a2 = u"",
                      const std::string& language = "enu") {
        kvtest::deliverToHandler(sm::chatEvent(n, language, a1, a2));
    }
    static std::vector<std::string> lines(const ChatTextBox* box) {
        std::vector<std::string> out;
        for (const ChatLine* l = box->oldestLine; l; l = l->next) out.push_back(narrow(l->text.c_str()));
        return out;
    }
    // The centre of a child in screen coordinates.
    static void centre(CGump* g, int32_t* x, int32_t* y) {
        *x = g->width / 2;
        *y = g->height / 2;
        CGump::GumpToScreenCoords(g, x, y);
    }
    void clickOn(CGump* g) {
        int32_t x = 0, y = 0;
        centre(g, &x, &y);
        input.click(x, y);
    }
    // Clicks the line of a pick list that shows `text`.
    void pick(ChatTextBox* list, const std::string& text) {
        int64_t bottom = int64_t(list->maxOffset) + list->height - list->scrollOffset;
        for (ChatLine* l = list->newestLine; l; l = l->prev) {
            const int64_t top = bottom - l->height;
            if (narrow(l->text.c_str()) == text) {
                int32_t x = 10, y = int32_t(top) + 5;
                CGump::GumpToScreenCoords(list, &x, &y);
                input.move(x, y);
                input.click(x, y);
                return;
            }
            bottom = top;
        }
        ADD_FAILURE() << "no line " << text;
    }
    void type(const char* text) {
        input.text(text);
        input.key(13);
    }

    kvtest::HookScope<UiHooks> hooks{uiHooks};
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addChatArts};
    kvtest::BlockFonts fonts{5, 5, 5};
};

// The shard's end, for what the window sends.
struct Wire {
    kvtest::TestShard shard;
    CClientSock* sock = nullptr;
    Wire() { sock = kvtest::connectClient(shard); }
    ~Wire() { kvtest::disconnectClient(shard); }
    sm::ChatCommand command() {
        Bytes m;
        EXPECT_TRUE(shard.receiveMessage(m));
        const sm::ChatCommand c = sm::readChatCommand(m);
        EXPECT_TRUE(c.ok);
        return c;
    }
    std::string next() {
        const sm::ChatCommand c = command();
        return narrow(std::u16string(1, c.letter).c_str()) + "|" + narrow(c.argument.c_str());
    }
};

// ---- texts and letters ----------------------------------------------------------------------

TEST_F(Chat, FormatFillsArgumentsAndMarksTheName) {
    const std::u16string long1000(1000, u'n');
    struct Case {
        std::u16string pattern, a1, a2, out;
        int32_t first, last;
    } cases[] = {
        {u"%1 says %2", u"Ann", u"hi", u"Ann says hi", 0, 2},
        {u"%1 and %1", u"Bo", u"", u"Bo and Bo", 7, 8}, // the last copy is marked
        {u"x%y", u"Ann", u"two", u"xtwo", -1, -1},      // any other letter: argument 2
        {u"end %", u"Ann", u"two", u"end two", -1, -1}, // a final "%" puts argument 2 and ends
        {u"", u"Ann", u"two", u"", -1, -1},
        {u"<missing>", u"Ann", u"two", u"", -1, -1},
        {u"by %1", u"", u"", u"by ", -1, -1}, // an empty name marks nothing
    };
    for (const Case& c : cases) {
        g_texts[110] = c.pattern;
        int32_t first = 7, last = 7;
        EXPECT_EQ(FormatChatText(110, c.a1.c_str(), c.a2.c_str(), &first, &last), c.out) << narrow(c.pattern.c_str());
        EXPECT_EQ(first, c.first) << narrow(c.pattern.c_str());
        EXPECT_EQ(last, c.last) << narrow(c.pattern.c_str());
    }
    // The output stops at 1023 units; the mark is cut with it.
    g_texts[110] = u"12345 %2 %1";
    int32_t first = 0, last = 0;
    std::u16string out = FormatChatText(110, long1000.c_str(), long1000.c_str(), &first, &last);
    EXPECT_EQ(out.size(), CHAT_TEXT_UNITS);
    EXPECT_EQ(first, 1007);
    EXPECT_EQ(last, 1022);
    g_texts[110] = u"%2%2 %1";
    out = FormatChatText(110, u"Ann", long1000.c_str(), &first, &last);
    EXPECT_EQ(out.size(), CHAT_TEXT_UNITS);
    EXPECT_EQ(first, -1);
}

Bytes commandBytes(const std::string& language, char16_t letter, const std::u16string& argument) {
    Bytes m = {0xB3, 0, 0};
    for (size_t i = 0; i < 4; ++i) m.push_back(i < language.size() ? uint8_t(language[i]) : 0);
    m.push_back(0), m.push_back(uint8_t(letter));
    for (char16_t c : argument) m.push_back(uint8_t(c >> 8)), m.push_back(uint8_t(c));
    m.push_back(0), m.push_back(0);
    m[1] = uint8_t(m.size() >> 8), m[2] = uint8_t(m.size());
    return m;
}

TEST_F(Chat, TypedLinesFindTheirCommandLetter) {
    struct Case {
        std::string line;
        char16_t letter;
        std::string argument;
    } cases[] = {
        {"/join Tavern", u'b', "Tavern"},
        {"/joinTavern", u'b', "Tavern"},   // no blank after the word
        {"/JOIN Tavern", u'b', "Tavern"},  // other case
        {"/leave", u'd', ""},              // "$" word: its last character is not compared
        {"/allow Bo", u'l', "Bo"},
        {"/all hello", u'A', "hello"},     // 90 comes last
        {"/topic new", u'n', "c new"},     // a word without a blank: its last letter is not compared
        {"/exi", u'z', ""},                // 93
        {"/jo", u'a', "/jo"},              // shorter than the word
        {"hello there", u'a', "hello there"},
        {"", u'a', ""},
    };
    for (const Case& c : cases) {
        char16_t letter = 0;
        std::u16string argument;
        ChatCommandOf(u16(c.line), &letter, &argument);
        EXPECT_EQ(letter, c.letter) << c.line;
        EXPECT_EQ(narrow(argument.c_str()), c.argument) << c.line;
        uint8_t buffer[MAX_CHAT_COMMAND_MESSAGE];
        MessageWriter m(buffer);
        BuildChatCommandPacket(m, "enu", letter, argument.c_str());
        Bytes sent(buffer, buffer + m.length());
        sent[1] = uint8_t(m.length() >> 8), sent[2] = uint8_t(m.length()); // the length goes out big-endian
        EXPECT_EQ(sent, commandBytes("enu", letter, argument)) << c.line;
    }
    // A missing or empty word never matches (a word of one character matches everything).
    g_texts[65] = u"<missing>";
    g_texts[66] = u"";
    char16_t letter = 0;
    std::u16string argument;
    ChatCommandOf(u"/create x", &letter, &argument);
    EXPECT_EQ(letter, u'a');
    ChatCommandOf(u"/join x", &letter, &argument);
    EXPECT_EQ(letter, u'a');

    // 0xB5: the name cut at 30 units, no terminator inside them.
    uint8_t buffer[64];
    MessageWriter m(buffer);
    BuildOpenChatPacket(m, u"");
    EXPECT_EQ(Bytes(buffer, buffer + m.length()), kvtest::fixedMessage(0xB5, {}));
    const std::u16string forty = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    BuildOpenChatPacket(m, forty.c_str());
    ASSERT_EQ(m.length(), 64u);
    const sm::OpenChat o = sm::readOpenChat(Bytes(buffer, buffer + 64));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.name, forty.substr(0, 30));
    EXPECT_EQ(buffer[61], 'D');
}

TEST_F(Chat, TheShardsChatScript) {
    const std::vector<Bytes> opened = sm::chatAnswers(kvtest::fixedMessage(0xB5, {}));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], sm::chatEvent(1005, "enu", u"Aldric", u""));
    uint8_t buffer[MAX_CHAT_COMMAND_MESSAGE];
    MessageWriter m(buffer);
    BuildChatCommandPacket(m, "deu", u'a', u"hallo");
    Bytes line(buffer, buffer + m.length());
    line[1] = uint8_t(m.length() >> 8), line[2] = uint8_t(m.length());
    EXPECT_EQ(sm::chatAnswers(line), std::vector<Bytes>{sm::chatEvent(37, "deu", u"0Brenna", u"hallo")});
    line[8] = 'b';
    EXPECT_TRUE(sm::chatAnswers(line).empty());
}

// ---- chat events and lines ------------------------------------------------------------------

TEST_F(Chat, EventsFillTheWindow) {
    ChatGump* w = open(u"Me");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(lines(w->textBox), std::vector<std::string>{"Welcome to the chat."});
    EXPECT_EQ(lines(w->conferenceHeader), std::vector<std::string>{"No conference"});
    EXPECT_EQ(lines(w->commandHeader), std::vector<std::string>{"Commands"});

    struct Case {
        uint16_t event;
        std::u16string a1, a2;
        std::string line; // the newest line of the text box after the event
        int32_t colour, highlight, first, last;
        std::string tag;
    } cases[] = {
        {1, u"Ann", u"", "Ann joined the conference.", SYSTEM, SYSTEM, -1, -1, ""},
        {5, u"Ann", u"yes", "Ann may speak: yes", SYSTEM, SYSTEM, -1, -1, ""},
        {20, u"Ann", u"", " (from Ann)", SYSTEM, SYSTEM, -1, -1, ""},
        {40, u"Ann", u"two", "Ann renamed the conference to two.", SYSTEM, SYSTEM, -1, -1, ""},
        {41, u"Room", u"", "Conference Room closed.", SYSTEM, SYSTEM, -1, -1, ""},
        {37, u"0Ann", u"hello", "Ann: hello", TEXT, NAME, 0, 2, "enu"},
        {37, u"1Ann", u"hello", "Ann: hello", OPS_TEXT, OPS_NAME, 0, 2, "enu"},
        {37, u"2Bo", u"hello", "Bo: hello", MUTED_TEXT, MUTED_NAME, 0, 1, "enu"},
        {37, u"3Bo", u"hello", "Bo: hello", OPS_TEXT, OPS_NAME, 0, 1, "enu"},
        {37, u"5Sys", u"x", "Sys: x", SYSTEM, SYSTEM, 0, 2, "enu"},
        {37, u"9Bo", u"x", "Bo: x", TEXT, NAME, 0, 1, "enu"},       // outside 0..5: plain
        {37, u"/Bo", u"x", "Bo: x", TEXT, NAME, 0, 1, "enu"},       // below "0": plain
        {38, u"2Me", u"hi", "Me tells you: hi", SELF_TEXT, SELF_NAME, 0, 1, "enu"}, // own name, any digit
        {39, u"0Ann", u"psst", "Ann to you: psst", TEXT, NAME, 0, 2, "enu"},
        {37, u"", u"odd", ": odd", TEXT, NAME, -1, -1, "enu"},      // empty a1: no name, plain
        {37, u"0", u"odd", ": odd", TEXT, NAME, -1, -1, "enu"},
        {0, u"a", u"b", "Error", TEXT, NAME, -1, -1, ""},
        {42, u"a", u"b", "Error", TEXT, NAME, -1, -1, ""},
        {1002, u"a", u"b", "Error", TEXT, NAME, -1, -1, ""},
        {1010, u"a", u"b", "Error", TEXT, NAME, -1, -1, ""},
        {1009, u"Tavern", u"", "You are now in Tavern.", SYSTEM, SYSTEM, -1, -1, ""},
    };
    for (const Case& c : cases) {
        event(c.event, c.a1, c.a2);
        const ChatLine* l = w->textBox->newestLine;
        ASSERT_NE(l, nullptr);
        const std::string what = std::to_string(c.event) + " " + narrow(c.a1.c_str());
        EXPECT_EQ(narrow(l->text.c_str()), c.line) << what;
        EXPECT_EQ(l->colour, c.colour) << what;
        EXPECT_EQ(l->highlightColour, c.highlight) << what;
        EXPECT_EQ(l->highlightFirst, c.first) << what;
        EXPECT_EQ(l->highlightLast, c.last) << what;
        EXPECT_EQ(std::string(l->languageTag), c.tag) << what;
    }
    EXPECT_EQ(lines(w->conferenceHeader), std::vector<std::string>{"Tavern"});

    // Users: added by 1006 coloured by their digit, updated in place, removed by 1007 and 3.
    event(1006, u"0Ann");
    event(1006, u"1Bo");
    event(1006, u"2Cy");
    event(1006, u"");
    event(1006, u"3Ann");
    EXPECT_EQ(lines(w->userList), (std::vector<std::string>{"Ann", "Bo", "Cy", ""}));
    std::vector<int32_t> colours;
    for (const ChatLine* l = w->userList->oldestLine; l; l = l->next) colours.push_back(l->colour);
    EXPECT_EQ(colours, (std::vector<int32_t>{OPS_NAME, OPS_NAME, MUTED_NAME, NAME}));
    event(1007, u"Bo");
    event(3, u"Nobody");
    EXPECT_EQ(narrow(w->textBox->LastLineText()), "Nobody left the conference.");
    event(3, u"Cy");
    EXPECT_EQ(lines(w->userList), (std::vector<std::string>{"Ann", ""}));
    event(1008, u"");
    EXPECT_EQ(w->userList->lineCount, 0);
    EXPECT_EQ(lines(w->conferenceHeader), std::vector<std::string>{"No conference"});
    EXPECT_EQ(w->conferenceHeader->newestLine->colour, MENU);

    // Conferences: a password marks the command with a blank, none with "$".
    event(1000, u"Tavern", u"0");
    event(1000, u"Guild", u"1");
    event(1000, u"Tavern", u"1");
    ASSERT_EQ(w->conferences.size(), 3u);
    EXPECT_EQ(narrow(w->conferences[0].name.c_str()), "New conference...");
    EXPECT_EQ(narrow(w->conferences[1].command.c_str()), "/join \"Tavern\" ");
    EXPECT_EQ(narrow(w->conferences[2].command.c_str()), "/join \"Guild\" ");
    event(1001, u"Tavern");
    event(1001, u"New conference...");
    ASSERT_EQ(w->conferences.size(), 2u);
    EXPECT_EQ(narrow(w->conferences[1].name.c_str()), "Guild");

    // 0xB3 lines: the colours of their type, nothing marked, no tag.
    kvtest::deliverToHandler(sm::chatLine("deu", 2, u"server says"));
    const ChatLine* l = w->textBox->newestLine;
    EXPECT_EQ(narrow(l->text.c_str()), "server says");
    EXPECT_EQ(l->colour, MUTED_TEXT);
    EXPECT_EQ(l->highlightFirst, -1);
    EXPECT_STREQ(l->languageTag, "");

    // 1004 closes the window.
    event(1004, u"");
    EXPECT_EQ(ChatGump::Current(), nullptr);
}

TEST_F(Chat, ConferenceListStopsAtItsLimit) {
    ChatGump* w = open();
    for (int32_t i = 0; i < ChatGump::MAX_CONFERENCES + 5; ++i) w->AddConference(u16(std::to_string(i)).c_str(), false);
    EXPECT_EQ(int32_t(w->conferences.size()), ChatGump::MAX_CONFERENCES + 1);
    // The menu shows them all, item 0 first.
    w->HandleButtonPress(0);
    ASSERT_NE(w->conferenceMenu, nullptr);
    EXPECT_EQ(w->conferenceMenu->list->lineCount, ChatMenu::MAX_ITEMS);
    EXPECT_EQ(narrow(w->conferenceMenu->list->oldestLine->text.c_str()), "New conference...");
}

TEST_F(Chat, WithoutAWindowOnlyTheNameDialogAndOpeningAct) {
    for (uint16_t n : {1, 3, 37, 39, 1000, 1004, 1006, 1008, 1009, 0})
        event(n, u"0Ann", u"x");
    kvtest::deliverToHandler(sm::chatLine("enu", 0, u"dropped"));
    kvtest::deliverToHandler(sm::openChatAnswer());
    EXPECT_EQ(CGumpManager::topGump, nullptr);
    // 1003: the owner-less name dialog, in the middle of the screen.
    event(1003, u"");
    auto* d = dynamic_cast<ChatDialog*>(CGumpManager::topGump);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parent, nullptr);
    EXPECT_EQ(narrow(d->captionBox->LastLineText()), "Choose your chat name");
    EXPECT_EQ(d->x, 220);
    EXPECT_EQ(d->input2, nullptr);
    d->Destroy(1);
    // Short and unterminated messages: dropped or read to their end, never past it.
    kvtest::deliverToHandler(Bytes{0xB2, 0, 5, 0, 1});
    kvtest::deliverToHandler(Bytes{0xB3, 0, 5, 'e', 'n'});
    ChatGump* w = open();
    kvtest::deliverToHandler(sm::chatEvent(37, "enu", u"0Ann", u"no end", false));
    EXPECT_EQ(narrow(w->textBox->LastLineText()), "Ann: no end");
    Bytes odd = sm::chatEvent(37, "enu", u"0Ann", u"xy", false);
    odd.pop_back();
    odd[2] = uint8_t(odd.size());
    kvtest::deliverToHandler(odd);
    EXPECT_EQ(narrow(w->textBox->LastLineText()), "Ann: x");
    // A 4-byte language without its zero keeps three letters.
    kvtest::deliverToHandler(sm::chatEvent(37, "enuX", u"0Ann", u"tag"));
    EXPECT_STREQ(w->textBox->newestLine->languageTag, "enu");
    // A 1,500-unit argument is cut at 1023 and the next one still read.
    kvtest::deliverToHandler(sm::chatEvent(5, "enu", std::u16string(1500, u'a'), u"second"));
    const std::u16string line = w->textBox->LastLineText();
    EXPECT_EQ(line.size(), CHAT_TEXT_UNITS);
    kvtest::deliverToHandler(sm::chatEvent(20, "enu", std::u16string(1500, u'a'), u"second"));
    EXPECT_EQ(narrow(w->textBox->LastLineText()).substr(0, 6), "second");
    kvtest::deliverToHandler(sm::chatLine("enu", 0, std::u16string(1500, u'b'), false));
    EXPECT_EQ(std::u16string(w->textBox->LastLineText()).size(), CHAT_TEXT_UNITS);
}

TEST_F(Chat, OpeningAtTheSavedPlaceAndAgain) {
    g_chatPlacement = ChatPlacement{30, 40, 300, 200, 5000, -7, 0};
    ChatGump* w = open(u"Me");
    EXPECT_EQ(w->x, 30);
    EXPECT_EQ(w->width, 300);
    // Pane sizes from the desktop stay within the divider's reach.
    EXPECT_EQ(w->rightPaneWidth, 300 - ChatGump::DIVIDER_MIN_W);
    EXPECT_EQ(w->bottomPaneHeight, 8);
    // 1005 while open: the same window, with the new name, in front.
    auto* other = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 10, 10, 0x1111);
    EXPECT_EQ(CGumpManager::topGump, other);
    EXPECT_EQ(open(u"Again"), w);
    EXPECT_EQ(CGumpManager::topGump, w);
    event(37, u"0Again", u"x");
    EXPECT_EQ(w->textBox->newestLine->colour, SELF_TEXT);
    w->Destroy(1);
    EXPECT_EQ(ChatGump::Current(), nullptr);
    // Saved minimised, and a size outside the limits.
    g_chatPlacement = ChatPlacement{30, 40, 5000, 10, 200, 120, 1};
    w = open();
    EXPECT_EQ(w->minimized, 1);
    EXPECT_EQ(w->width, ChatGump::MAX_SIZE);
    EXPECT_EQ(w->height, ChatGump::MIN_HEIGHT);
}

// ---- the window ----------------------------------------------------------------------------

TEST_F(Chat, LayoutFollowsSizeAndDivider) {
    ChatGump* w = open();
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(w->width, 640);
    EXPECT_EQ(w->height, 480);
    // Frame strips 4 thick, arrows 16 x 16, close and minimise 14 wide: split at 440 x 360.
    auto rect = [](CGump* g) {
        return std::to_string(g->x) + "," + std::to_string(g->y) + " " + std::to_string(g->width) + "x" +
               std::to_string(g->height);
    };
    EXPECT_EQ(rect(w->conferenceHeader), "20,4 420x16");
    EXPECT_EQ(rect(w->commandArrow), "444,4 16x16");
    EXPECT_EQ(rect(w->commandHeader), "460,4 148x16");
    EXPECT_EQ(rect(w->minimizeButton), "608,4 14x16");
    EXPECT_EQ(rect(w->closeButton), "622,4 14x16");
    EXPECT_EQ(rect(w->textScrollBar), "4,24 16x336");
    EXPECT_EQ(rect(w->textBox), "20,24 420x336");
    EXPECT_EQ(rect(w->inputBox), "4,364 436x112");
    EXPECT_EQ(rect(w->userScrollBar), "444,24 16x452");
    EXPECT_EQ(rect(w->userList), "460,24 176x452");
    EXPECT_EQ(rect(w->resizeButton), "628,468 8x8");
    EXPECT_EQ(rect(w->dividerButton), "432,352 8x8");
    EXPECT_EQ(rect(w->borders[2]), "4,20 632x4");
    EXPECT_EQ(rect(w->borders[3]), "4,360 436x4");
    EXPECT_EQ(rect(w->borders[6]), "440,4 4x472");
    // The divider grip: an outline from the window's corner to the split follows the
    // pointer; its size on release moves the split.
    clickOn(w->dividerButton);
    input.move(300, 200);
    input.run(30);
    input.click(300, 200);
    EXPECT_EQ(w->rightPaneWidth, 340);
    EXPECT_EQ(w->bottomPaneHeight, 280);
    EXPECT_EQ(rect(w->textBox), "20,24 280x176");
    // The resize grip: the window takes the outline's size.
    clickOn(w->resizeButton);
    input.move(500, 400);
    input.run(30);
    input.click(500, 400);
    EXPECT_EQ(w->width, 500);
    EXPECT_EQ(w->height, 400);
    EXPECT_EQ(rect(w->resizeButton), "488,388 8x8");
    // A window 200 wide with the default right pane keeps its split at 34; the heights'
    // split at 90.
    w->Resize(200, 100, 0);
    w->rightPaneWidth = 200;
    w->Resize(200, 100, 0);
    EXPECT_EQ(w->SplitX(), 34);
    EXPECT_EQ(w->SplitY(), 90);
    EXPECT_EQ(rect(w->inputBox), "4,94 30x2");
    // The smallest size, and every part still inside the window.
    w->Resize(10, 10, 0);
    EXPECT_EQ(w->width, ChatGump::MIN_WIDTH);
    EXPECT_EQ(w->height, ChatGump::MIN_HEIGHT);
    for (CGump* c = w->firstChild; c; c = c->nextSibling) EXPECT_LE(c->x + c->width, 2048);
    // The divider's largest size never falls below its smallest.
    EXPECT_EQ(ChatGump::DividerMaxWidth(93), ChatGump::DIVIDER_MIN_W);
    EXPECT_EQ(ChatGump::DividerMaxHeight(85), ChatGump::DIVIDER_MIN_H);
    // Open menus shrink with the window.
    w->Resize(640, 480, 0);
    for (int32_t i = 0; i < 40; ++i) w->AddConference(u16(std::string("c").append(std::to_string(i))).c_str(), false);
    w->HandleButtonPress(0);
    ChatMenu* menu = w->conferenceMenu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->height, 8 + 18 * ChatMenu::VISIBLE_LINES);
    w->Resize(100, 120, 0);
    EXPECT_EQ(menu->height, 120 - 4 - 16);
    EXPECT_LE(menu->width, 100);
}

TEST_F(Chat, ConferenceMenuDialogAndLines) {
    Wire wire;
    ASSERT_NE(wire.sock, nullptr);
    ChatGump* w = open();
    event(1000, u"Tavern", u"0");
    event(1000, u"Guild", u"1");
    // The header opens the menu under it; a second click closes it.
    clickOn(w->conferenceHeader);
    ASSERT_NE(w->conferenceMenu, nullptr);
    EXPECT_EQ(w->conferenceMenu->x, 0);
    EXPECT_EQ(w->conferenceMenu->y, 20);
    EXPECT_EQ(w->conferenceMenu->list->lineCount, 3);
    clickOn(w->conferenceArrow);
    EXPECT_EQ(w->conferenceMenu, nullptr);
    // A conference without password goes at once as "b" with the quoted name.
    clickOn(w->conferenceArrow);
    pick(w->conferenceMenu->list, "Tavern");
    EXPECT_EQ(w->conferenceMenu, nullptr);
    EXPECT_EQ(wire.next(), "b|\"Tavern\"");
    EXPECT_EQ(CGumpManager::focusGump, w);
    // One with a password waits in the input line for it.
    clickOn(w->conferenceHeader);
    pick(w->conferenceMenu->list, "Guild");
    EXPECT_EQ(narrow(w->inputBox->LastLineText()), "/join \"Guild\" ");
    type("secret");
    EXPECT_EQ(wire.next(), "b|\"Guild\" secret");
    // Item 0: the new-conference dialog; OK with a name and no password sends no braces.
    clickOn(w->conferenceHeader);
    pick(w->conferenceMenu->list, "New conference...");
    ChatDialog* d = dynamic_cast<ChatDialog*>(w->firstChild);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parent, w);
    EXPECT_EQ(d->dialogIndex, -1);
    EXPECT_EQ(d->x, 320 - 100);
    ASSERT_NE(d->input2, nullptr);
    EXPECT_EQ(CGumpManager::focusGump, d->input1);
    input.text("Hall");
    clickOn(d->okButton);
    EXPECT_EQ(wire.next(), "c|Hall");
    EXPECT_EQ(CGumpManager::focusGump, w);
    // Enter in the second field accepts with both texts.
    clickOn(w->conferenceHeader);
    pick(w->conferenceMenu->list, "New conference...");
    d = dynamic_cast<ChatDialog*>(w->firstChild);
    ASSERT_NE(d, nullptr);
    input.text("Den");
    clickOn(d->input2);
    EXPECT_EQ(d->focusedInput, d->input2);
    type("pw");
    EXPECT_EQ(wire.next(), "c|Den{pw}");
    // Cancel, a right click and a typed line.
    clickOn(w->conferenceHeader);
    pick(w->conferenceMenu->list, "New conference...");
    d = dynamic_cast<ChatDialog*>(w->firstChild);
    ASSERT_NE(d, nullptr);
    clickOn(d->cancelButton);
    EXPECT_FALSE(kvtest::isTopLevel(d) || w->firstChild == d);
    clickOn(w->conferenceHeader);
    int32_t x = 0, y = 0;
    centre(w->conferenceMenu->list, &x, &y);
    input.click(x, y, true);
    EXPECT_EQ(w->conferenceMenu, nullptr);
    clickOn(w->textBox);
    EXPECT_EQ(CGumpManager::focusGump, w);
    type("hello");
    const sm::ChatCommand c = wire.command();
    EXPECT_EQ(c.language, "enu");
    EXPECT_EQ(c.letter, u'a');
    EXPECT_EQ(narrow(c.argument.c_str()), "hello");
    EXPECT_TRUE(wire.shard.quietFor(50));
}

TEST_F(Chat, CommandMenuAndUserPicks) {
    Wire wire;
    ASSERT_NE(wire.sock, nullptr);
    ChatGump* w = open();
    clickOn(w->commandHeader);
    ASSERT_NE(w->commandMenu, nullptr);
    EXPECT_EQ(w->commandMenu->x, w->SplitX());
    EXPECT_EQ(w->commandMenu->list->lineCount, ChatGump::COMMAND_COUNT);
    // A "$" command goes at once.
    pick(w->commandMenu->list, "List the users");
    EXPECT_EQ(wire.next(), "u|");
    // Others ask for their argument: caption 96 + the count of argument commands before.
    struct Case {
        std::string item, caption, typed, sent;
    } cases[] = {
        {"Private message", "Whom do you want to message?", "Bo", "e|Bo "},
        {"Stop ignoring", "Whom do you want to hear again?", "Cy", "t|Cy"},
        {"Rename the conference", "What is the new name?", "Hall", "v|Hall"},
    };
    for (const Case& c : cases) {
        clickOn(w->commandHeader);
        pick(w->commandMenu->list, c.item);
        auto* d = dynamic_cast<ChatDialog*>(w->firstChild);
        ASSERT_NE(d, nullptr) << c.item;
        EXPECT_EQ(narrow(d->captionBox->LastLineText()), c.caption);
        EXPECT_EQ(d->label2, nullptr);
        type(c.typed.c_str());
        if (c.item == "Private message") {
            // Item 0's line waits for the message.
            EXPECT_EQ(narrow(w->inputBox->LastLineText()), "/msg Bo ");
            type("hi");
            EXPECT_EQ(wire.next(), "e|Bo hi");
            continue;
        }
        EXPECT_EQ(wire.next(), c.sent);
    }
    // A dialog text ending in "$" is sent once, with its "$" in the argument's place.
    clickOn(w->commandHeader);
    pick(w->commandMenu->list, "Ignore a user");
    type("Dee$");
    EXPECT_EQ(wire.next(), "h|Dee$");
    EXPECT_TRUE(wire.shard.quietFor(50));

    // Users: into an empty line the private-message word, the name and a blank; into a line
    // with text the bare name.
    event(1006, u"0Ann");
    event(1006, u"0Bo");
    pick(w->userList, "Ann");
    EXPECT_EQ(narrow(w->inputBox->LastLineText()), "/msg Ann ");
    pick(w->userList, "Bo");
    EXPECT_EQ(narrow(w->inputBox->LastLineText()), "/msg Ann Bo");
    EXPECT_EQ(CGumpManager::focusGump, w);
}

TEST_F(Chat, MinimisedPictureAndClicks) {
    ChatGump* w = open();
    clickOn(w->minimizeButton);
    ASSERT_EQ(w->minimized, 1);
    const int32_t mx = w->x, my = w->y;
    const uint16_t plain = w->frames[1]->at(2, 2);
    EXPECT_EQ(plain, data.artPixel(ChatGump::PICTURE_ART, 2, 2));
    // The picture's transparent middle is no hit.
    EXPECT_EQ(w->HitTest(24, 18), 0);
    EXPECT_EQ(w->HitTest(2, 2), 1);
    // Event 39 switches the picture once; 37 does not.
    event(37, u"0Ann", u"x");
    EXPECT_EQ(w->newTextFlag, 0);
    event(39, u"0Ann", u"x");
    EXPECT_EQ(w->newTextFlag, 1);
    EXPECT_EQ(w->frames[1]->at(2, 2), data.artPixel(ChatGump::NEW_TEXT_PICTURE_ART, 2, 2));
    w->frames[1]->pixels[0] = 0x1234;
    event(39, u"0Ann", u"x");
    EXPECT_EQ(w->frames[1]->pixels[0], 0x1234);
    // A held single click drags it.
    input.press(mx + 2, my + 2);
    input.run(plat::doubleClickTime() + 50);
    input.move(mx + 30, my + 22);
    input.run(20);
    input.release(mx + 30, my + 22);
    EXPECT_EQ(w->x, mx + 28);
    EXPECT_EQ(w->y, my + 20);
    EXPECT_EQ(w->minimized, 1);
    // A double click restores it with the first picture again.
    input.click(w->x + 2, w->y + 2);
    input.click(w->x + 2, w->y + 2);
    EXPECT_EQ(w->minimized, 0);
    EXPECT_EQ(w->newTextFlag, 0);
    EXPECT_EQ(w->frames[1]->at(2, 2), plain);
    EXPECT_EQ(w->x, 0);
}

TEST_F(Chat, ClosingSendsLeaveOnlyInTheWorld) {
    Wire wire;
    ASSERT_NE(wire.sock, nullptr);
    ChatGump* w = open();
    clickOn(w->closeButton);
    EXPECT_EQ(ChatGump::Current(), nullptr);
    EXPECT_EQ(wire.next(), "X|");
    AppState::inWorld = false;
    open();
    event(1004, u"");
    EXPECT_EQ(ChatGump::Current(), nullptr);
    EXPECT_TRUE(wire.shard.quietFor(50));
    // The owner-less name dialog sends 0xB5 on OK only.
    event(1003, u"");
    auto* d = dynamic_cast<ChatDialog*>(CGumpManager::topGump);
    ASSERT_NE(d, nullptr);
    clickOn(d->cancelButton);
    EXPECT_TRUE(wire.shard.quietFor(50));
    event(1003, u"");
    input.text("Wanderer");
    input.key(13);
    Bytes m;
    ASSERT_TRUE(wire.shard.receiveMessage(m));
    const sm::OpenChat o = sm::readOpenChat(m);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(narrow(o.name.c_str()), "Wanderer");
}

TEST_F(Chat, ClosingWithAMenuAndDialogOpen) {
    ChatGump* w = open();
    w->HandleButtonPress(1);
    ASSERT_NE(w->commandMenu, nullptr);
    clickOn(w->conferenceHeader);
    pick(w->conferenceMenu->list, "New conference...");
    auto* d = dynamic_cast<ChatDialog*>(w->firstChild);
    ASSERT_NE(d, nullptr);
    input.text("Unsent");
    // The dialog closes with its owner and reports nothing to it.
    event(1004, u"");
    EXPECT_EQ(ChatGump::Current(), nullptr);
    input.run(30);
    EXPECT_EQ(CGumpManager::topGump, nullptr);
}

// ---- translation -----------------------------------------------------------------------------

class ChatTranslation : public Chat {
protected:
    void SetUp() override {
        Chat::SetUp();
        ASSERT_TRUE(link.connected());
    }
    bool answered(size_t requests) { return link.answered(requests); }
    kvtest::TranslationLink link;
    kvtest::FakeTranslationServer& server = link.server;
};

TEST_F(ChatTranslation, AutomaticManualAndLate) {
    ChatGump* w = open();
    // Automatic: a German line waits for its translation, which comes as "name: text".
    event(37, u"0Hans", u"hallo", "deu");
    EXPECT_EQ(narrow(w->textBox->LastLineText()), "Welcome to the chat.");
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(narrow(w->textBox->LastLineText()), "Hans: [hallo]");
    // A line in the user's own language needs none.
    event(37, u"0Ann", u"hello", "eng");
    EXPECT_EQ(narrow(w->textBox->LastLineText()), "Ann: hello");
    // Manual: a click on a line tagged with another language asks for it.
    TranslationServerAutomatic = 0;
    event(37, u"0Hans", u"gut", "deu");
    EXPECT_EQ(narrow(w->textBox->LastLineText()), "Hans: gut");
    int32_t x = 30, y = 0;
    y = w->textBox->height - 9;
    CGump::GumpToScreenCoords(w->textBox, &x, &y);
    input.move(x, y);
    input.click(x, y);
    ASSERT_TRUE(answered(2));
    EXPECT_EQ(narrow(w->textBox->LastLineText()), "[Hans: gut]");
    EXPECT_EQ(narrow(server.requests().back().text.c_str()), "Hans: gut");
    // A reply after the window closed goes nowhere.
    TranslationServerAutomatic = 1;
    server.setAutoAnswer(nullptr);
    event(37, u"0Hans", u"spaet", "deu");
    ASSERT_TRUE(link.requested(3));
    w->Destroy(1);
    input.run(30);
    ASSERT_TRUE(server.sendRaw(kvtest::FakeTranslationServer::reply(server.requests().back().id, u"late")));
    ASSERT_TRUE(link.settled());
}

} // namespace
