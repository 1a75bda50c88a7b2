/*
 * Turns chat events and chat lines from the server into changes of the open chat window, and typed
 * commands into messages for the server. Both window handlers read the fixed fields first, drop
 * the message if those are short, then take the texts and act on the window ChatGump::Current()
 * gives. Events 1 to 41 name their display text by number: event + 20 is the text FormatChatText
 * fills with the message's two arguments. On the way out, the Build functions fill a writer and
 * the Send functions supply the connection, so the layouts stand apart from the socket.
 */
#include "messenger/ChatMessages.h"
#include "net/SendOnCurrent.h"

#include <algorithm>
#include <cstring>

#include "core/AppState.h"
#include "core/ByteReader.h"
#include "core/CUnicodeString.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "messenger/ChatGump.h"
#include "messenger/ChatMenu.h"
#include "net/CClientSock.h"
#include "net/LanguageTranslationServer.h"
#include "net/PacketManager.h"
#include "ui/ChatTextBox.h"
#include "ui/UiHooks.h"

namespace {

// A zero-ended UTF-16 big-endian text read from the reader: at most CHAT_TEXT_UNITS units
// are kept, the rest up to the zero is skipped; a text without its zero runs to the end.
std::u16string readWide(ByteReader& in) {
    std::u16string out;
    while (in.remaining() >= 2) {
        const char16_t unit = char16_t(in.u16be());
        if (unit == 0) break;
        // Units past the limit are still read, so the next text starts in the right place: a first
        // text of 1500 units keeps 1023, and the second still begins behind the first one's zero.
        if (out.size() < CHAT_TEXT_UNITS) out.push_back(unit);
    }
    // A lone byte can't form a unit; it is used up here, also when it follows the closing zero.
    if (in.remaining() == 1) in.skip(1);
    return out;
}

// The 4-byte language field: three letters and a zero (a field without its zero keeps its
// first three bytes).
void readLanguage(ByteReader& in, char code[4]) {
    in.bytes(code, 4);
    code[3] = 0;
}

bool sameName(const std::u16string& a, const std::u16string& b) { return a == b; }

// The translation link's callback for chat lines: the box given as user data.
void translatedChatLine(void* userData, int32_t, const char16_t* prefix, const char16_t* text) {
    // The user data is a raw pointer, so a box about to go away has to be withdrawn with
    // forgetUserData first, as GMChatGump::Close does.
    FormatChatLine(static_cast<ChatTextBox*>(userData), nullptr, prefix, text);
}

// Shows events 37 to 39, whose first argument carries a status digit before the name: "1Bob" gives
// type 1 and the name "Bob". The player's own name overrides the digit with type 4, which has its
// own colours.
void chatLine(ChatGump* w, int32_t event, const char* language, const std::u16string& a1, const std::u16string& a2) {
    // The status digit and the name behind it; an empty argument gives an empty name of the
    // plain type.
    int32_t type = a1.empty() ? 0 : int32_t(a1[0]) - '0';
    const std::u16string name = a1.size() > 1 ? a1.substr(1) : std::u16string();
    if (sameName(name, w->ownName)) type = 4;
    if (event == 39) w->FlagNewText();
    int32_t first = -1, last = -1;
    const std::u16string text = FormatChatText(event + 20, name.c_str(), a2.c_str(), &first, &last);
    if (TranslationServerAutomatic && LanguageTranslationServer::needsTranslation(language)) {
        // The bare name and text are sent, not the formatted line; the callback builds the line
        // when the translation arrives.
        const int32_t id = LanguageTranslationServer::requestTranslation(name.c_str(), a2.c_str(), translatedChatLine,
                                                                        w->textBox, 0);
        // With a request under way the callback adds the line, so adding it here too would show it
        // twice. An id of -1 means no request was made, and the untranslated line is shown
        // instead.
        if (id != -1) return;
    }
    w->AddText(text.c_str(), type, first, last, language);
}

void systemLine(ChatGump* w, const std::u16string& text) {
    w->textBox->AddLine(text.c_str(), ChatColorSystemMessage, ChatColorSystemMessage, -1, -1, nullptr);
}

} // namespace

// ---- texts -------------------------------------------------------------------------------

bool GetChatText(int32_t number, std::u16string* out) {
    out->clear();
    CUnicodeString text;
    if (number < 0 || !uiHooks.languageSectionText("chat", number, &text)) return false;
    // The length is raised to 0 before the cast, as a negative one would become a huge size_t. A
    // text that is found but has no characters still counts as found.
    if (text.GetText()) out->assign(text.GetText(), size_t(std::max(text.GetLength(), 0)));
    return true;
}

std::u16string ChatText(int32_t number) {
    std::u16string text;
    GetChatText(number, &text);
    return text;
}

// Walks the pattern once; inserted arguments are not scanned again, so a "%1" typed by a player
// stays as it is. With the pattern "%1: %2", "Bob" and "hi" give "Bob: hi" and the range 0 to 2.
// If "%1" occurs twice, the later one sets the range.
std::u16string FormatChatText(int32_t number, const char16_t* first, const char16_t* second, int32_t* highlightFirst,
                              int32_t* highlightLast) {
    *highlightFirst = *highlightLast = -1;
    const std::u16string pattern = ChatText(number);
    const std::u16string one = first ? first : u"", two = second ? second : u"";
    std::u16string out;
    auto put = [&out](const std::u16string& s) {
        // The inner min keeps the subtraction from wrapping below zero. With 1000 units in `out`
        // there is room for 23, so a 40-unit name is cut and its range becomes 1000 to 1022.
        out.append(s, 0, std::min(s.size(), CHAT_TEXT_UNITS - std::min(out.size(), CHAT_TEXT_UNITS)));
    };
    for (size_t i = 0; i < pattern.size() && out.size() < CHAT_TEXT_UNITS; ++i) {
        if (pattern[i] != u'%') {
            out.push_back(pattern[i]);
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == u'1') {
            const size_t at = out.size();
            put(one);
            if (out.size() > at) {
                *highlightFirst = int32_t(at);
                *highlightLast = int32_t(out.size() - 1);
            }
        } else {
            // "%" and any other character, or a "%" at the very end: the second argument.
            put(two);
        }
        // Steps over the character behind the "%"; for a "%" at the very end this merely ends the
        // loop.
        ++i;
    }
    return out;
}

void ChatTypeColours(int32_t type, int32_t* text, int32_t* name) {
    switch (type) {
    case 1:
    case 3:
        *text = ChatColorOpsText, *name = ChatColorOpsName;
        return;
    case 2:
        *text = ChatColorMutedText, *name = ChatColorMutedName;
        return;
    case 4:
        *text = ChatColorSelfText, *name = ChatColorSelfName;
        return;
    case 5:
        *text = *name = ChatColorSystemMessage;
        return;
    default:
        *text = ChatColorText, *name = ChatColorName;
    }
}

// Uses the name colours of ChatTypeColours for types 1 to 3; a digit 4 or anything else gives the
// plain name colour here.
int32_t ChatUserColour(char16_t digit) {
    if (digit == u'1' || digit == u'3') return ChatColorOpsName;
    if (digit == u'2') return ChatColorMutedName;
    return ChatColorName;
}

// ---- command letters ---------------------------------------------------------------------

namespace {

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// True when `line` begins with the first `n` characters of `word`, ignoring ASCII case.
bool beginsWith(const std::u16string& line, const std::u16string& word, size_t n) {
    if (line.size() < n || word.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (asciiLower(line[i]) != asciiLower(word[i])) return false;
    return true;
}

} // namespace

// Tries the words in table order and takes the first match, so a word that begins like a later one
// hides it. The words come from the language section on every call. Letter "a" and the whole line
// are set beforehand and stay when nothing matches.
void ChatCommandOf(const std::u16string& line, char16_t* letter, std::u16string* argument) {
    struct Word {
        int32_t text;
        char16_t letter;
    };
    static const Word words[] = {
        {65, u'b'}, {66, u'c'}, {67, u'd'}, {68, u'e'}, {69, u'f'}, {70, u'g'}, {71, u'h'}, {72, u'i'}, {73, u'j'},
        {74, u'k'}, {75, u'l'}, {76, u'm'}, {77, u'n'}, {78, u'o'}, {79, u'p'}, {80, u'q'}, {81, u'r'}, {82, u's'},
        {83, u't'}, {84, u'u'}, {85, u'v'}, {86, u'w'}, {87, u'x'}, {88, u'y'}, {89, u'z'}, {92, u'z'}, {93, u'z'},
        {90, u'A'},
    };
    *letter = u'a';
    *argument = line;
    for (const Word& w : words) {
        const std::u16string word = ChatText(w.text);
        // A missing or empty word never matches.
        if (word.empty()) continue;
        // The word's last character is left out of the comparison. For a word "/msg*" n is 4, and
        // "/MSG Bob hi" matches with the argument "Bob hi".
        const size_t n = word.size() - 1;
        if (!beginsWith(line, word, n)) continue;
        *letter = w.letter;
        size_t from = n;
        // One blank is skipped but not required: "/msgBob" gives "Bob", and a second blank would
        // stay in the argument.
        if (from < line.size() && line[from] == u' ') ++from;
        *argument = line.substr(from);
        return;
    }
}

// ---- client messages ---------------------------------------------------------------------

void BuildChatCommandPacket(MessageWriter& m, const char* language, char16_t letter, const char16_t* argument) {
    PacketInit(m, 0xB3);
    // Starts as zeros, so a short or null language code is padded and the fourth byte stays 0.
    char code[4] = {};
    if (language)
        for (int i = 0; i < 3 && language[i]; ++i) code[i] = language[i];
    PacketAddBytes(m, code, 4);
    PacketAddShort(m, letter);
    size_t units = argument ? std::char_traits<char16_t>::length(argument) : 0;
    // Two bytes are held back for the closing zero, and the comparison comes first so that a
    // nearly full writer gives 0 instead of wrapping. With a capacity of 8203 and 9 bytes written,
    // (8203 - 9 - 2) / 2 leaves 4096 units.
    const size_t room = m.capacity() > m.length() + 2 ? (m.capacity() - m.length() - 2) / 2 : 0;
    const size_t limit = std::min(room, MAX_CHAT_COMMAND_UNITS);
    if (units > limit) {
        KVReport::warning("BuildChatCommandPacket: argument of %zu units cut to %zu.\n", units, limit);
        units = limit;
    }
    for (size_t i = 0; i < units; ++i) PacketAddShort(m, argument[i]);
    PacketAddShort(m, 0);
}

void BuildOpenChatPacket(MessageWriter& m, const char16_t* name) {
    PacketInit(m, 0xB5);
    PacketAddByte(m, 0);
    const size_t units = name ? std::min(std::char_traits<char16_t>::length(name), OPEN_CHAT_NAME_UNITS) : 0;
    // Writes all 30 units whatever the name's length, which keeps the message at its fixed size:
    // "Bob" is followed by 27 zeros.
    for (size_t i = 0; i < OPEN_CHAT_NAME_UNITS; ++i) PacketAddShort(m, i < units ? name[i] : 0);
    PacketAddShort(m, 0);
}

void SendChatCommand(char16_t letter, const char16_t* argument) {
    SendOnCurrentSocket<Msg{0xB3}, MAX_CHAT_COMMAND_MESSAGE>([&](MessageWriter& m) {
        BuildChatCommandPacket(m, LanguageTranslationServer::userLanguageCode(), letter, argument);
    });
}

void SendOpenChat(const char16_t* name, bool needOpenSocket) {
    // Without a current socket nothing is sent in either mode; the flag just decides whether a
    // socket that is not open also stops the request.
    if (!g_currentSocket || (needOpenSocket && !g_currentSocket->IsOpen())) return;
    SendOnCurrentSocket<Msg{0xB5}>([&](MessageWriter& m) { BuildOpenChatPacket(m, name); });
}

// ---- server messages ---------------------------------------------------------------------

void HandleChatMessage(const uint8_t* message, int32_t length) {
    ByteReader in = PacketManager::MessageFields(message, length, 3);
    const int32_t event = in.u16be();
    char language[4] = {};
    readLanguage(in, language);
    // Checked before the texts are read, since a missing text is no error: readWide then gives an
    // empty one.
    if (!in.ok()) {
        PacketManager::DropShortMessage("ChatMessages", "HandleChatMessage", length);
        return;
    }
    const std::u16string a1 = readWide(in);
    const std::u16string a2 = readWide(in);

    ChatGump* w = ChatGump::Current();
    // Events 1003 and 1005 come before the window check because they work without an open window:
    // one asks for a chat name, the other opens the window. The dialog is not kept here, as it
    // links itself at the top level.
    if (event == 1003) {
        new ChatDialog(nullptr, -1, ChatText(16).c_str(), ChatText(17).c_str(), nullptr);
        return;
    }
    if (event == 1005) {
        OpenChatGump(a1.c_str());
        return;
    }
    if (!w) return;
    // These events show texts 21 to 56, 60 and 61. Event 3 also takes the name out of the user
    // list, and its argument is the bare name without a status digit.
    if ((event >= 1 && event <= 36) || event == 40 || event == 41) {
        int32_t first = -1, last = -1;
        systemLine(w, FormatChatText(event + 20, a1.c_str(), a2.c_str(), &first, &last));
        if (event == 3) w->userList->RemoveLine(a1.c_str());
        return;
    }
    if (event >= 37 && event <= 39) {
        chatLine(w, event, language, a1, a2);
        return;
    }
    switch (event) {
    case 1000:
        w->AddConference(a1.c_str(), !a2.empty() && a2[0] == u'1');
        return;
    case 1001:
        w->RemoveConference(a1.c_str());
        return;
    case 1004:
        w->Destroy(1);
        return;
    // The argument is a status digit and a name, so "2Bob" lists "Bob" in the muted name colour.
    // An empty argument counts as digit 0 with an empty name.
    case 1006: {
        const std::u16string name = a1.size() > 1 ? a1.substr(1) : std::u16string();
        const int32_t colour = ChatUserColour(a1.empty() ? u'0' : a1[0]);
        w->userList->SetOrAddLine(name.c_str(), colour, colour, -1, -1, nullptr);
        return;
    }
    case 1007:
        w->userList->RemoveLine(a1.c_str());
        return;
    case 1008:
        w->userList->Clear();
        w->SetHeader(ChatText(1).c_str());
        return;
    case 1009: {
        w->SetHeader(a1.c_str());
        int32_t first = -1, last = -1;
        systemLine(w, FormatChatText(95, a1.c_str(), nullptr, &first, &last));
        return;
    }
    default:
        // Numbers without a case, such as 42 or 1002, end up here and leave a visible line.
        w->textBox->AddLine(u"Error", ChatColorText, ChatColorName, -1, -1, nullptr);
    }
}

// The field order differs from HandleChatMessage: the language comes first, then the 16-bit type.
// The language is read to reach the type and is not passed on to AddText.
void HandleChatText(const uint8_t* message, int32_t length) {
    ByteReader in = PacketManager::MessageFields(message, length, 3);
    char language[4] = {};
    readLanguage(in, language);
    const int32_t type = in.u16be();
    if (!in.ok()) {
        PacketManager::DropShortMessage("ChatMessages", "HandleChatText", length);
        return;
    }
    ChatGump* w = ChatGump::Current();
    if (!w) return;
    const std::u16string text = readWide(in);
    w->AddText(text.c_str(), type, -1, -1, nullptr);
}

void HandleOpenChat(const uint8_t* message, int32_t length) {
    // The request's answer carries nothing the client uses.
    if (!message || length < 2) KVReport::error("HandleOpenChat: message of %d bytes, dropped\n", length);
}

