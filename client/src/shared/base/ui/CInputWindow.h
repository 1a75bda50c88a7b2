// The typed-input line at the bottom of the game view: what the player types while no gump
// holds the keyboard focus. It keeps the line (8-bit characters, or UTF-16 units with the
// UnicodeSpeech setting on, at most 128), its speech mode and the last line sent, filters
// the keys (walking keys, the recall with Ctrl+Q, Alt combinations) and on Enter sends the
// line as speech, as a party line or command, as a staff command or as the answer to a
// pending server prompt. It is shown through the speech-line gump with a prefix that names
// the mode and a caret.
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <string>

class CGump;

class CInputWindow {
public:
    // The longest line and the width past which nothing more is taken.
    static constexpr int32_t MAX_LENGTH = 128;
    static constexpr int32_t MAX_WIDTH = 600;
    // The font the line is measured and shown in (8-bit form).
    static constexpr int32_t LINE_FONT = 3;
    // Speech modes: the four speech types and the two command lines.
    static constexpr int32_t MODE_SPEECH = 0, MODE_EMOTE = 2, MODE_WHISPER = 8, MODE_YELL = 9, MODE_STAFF = 5,
                             MODE_PARTY = 11;
    // The staff body: "." and "=" open the staff command line.
    static constexpr int32_t STAFF_BODY = 987;

    CInputWindow();
    virtual ~CInputWindow();
    // Rebuilds the shown line (prefix, text and caret; the caret only while no gump holds
    // the keyboard focus) and redraws the speech-line gump, made on first use.
    void UpdatePrompt();
    // Takes a typed character (only in the world).
    void OnChar(uint16_t character);
    // Filters a key-down (walking keys, recall, Alt combinations); non-zero when it used it.
    int32_t OnKeyDown(uint32_t virtualKey, int64_t keyFlags);
    // Answers the pending server text prompt on the current connection: 0xC2 with the
    // text widened (at most 255 characters) when the prompt came in its Unicode form, else
    // 0x9A; both carry the prompt's serial and id and the response code (0 with an empty
    // text cancels it). Then the prompt is cleared, the line emptied, the mode made 0 and
    // the shown line rebuilt.
    void SendPromptReply(int32_t code, const char* text);
    // The same from UTF-16: for the 8-bit form the units below 128 are kept, the others
    // dropped.
    void SendPromptReplyUnicode(int32_t code, const char16_t* text);
    void SetSpeechMode(int32_t newMode) { mode = newMode; }
    // The line replaced by `units` (cut to the longest line) in the speech mode, and shown.
    void StartLine(const std::u16string& units, int32_t speechMode);

    // The line typed so far: 8-bit (units above 255 shown as '?') and as UTF-16 units.
    const std::string& Text() const { return m_narrow; }
    const std::u16string& WideText() const { return m_units; }
    // What the last UpdatePrompt showed (prefix, line and caret), its hue and font.
    const std::u16string& ShownLine() const { return m_shown; }
    int32_t ShownHue() const { return m_shownHue; }
    int32_t ShownFont() const { return m_shownFont; }

    // A server text prompt waits for its answer.
    bool promptPending = false;
    // The prompt is no longer awaited (its connection has ended): Enter speaks again.
    void ForgetServerPrompt() {
        promptPending = promptUnicode = false;
        promptSerial = promptId = 0;
    }
    bool promptUnicode = false;
    uint32_t promptSerial = 0;
    uint32_t promptId = 0;
    // The speech mode of the line.
    int32_t mode = 0;
    // The speech-line gump (cleared by that gump when it closes).
    CGump* lineGump = nullptr;
    // The last line sent with Enter, and its mode.
    std::u16string lastText;
    int32_t lastMode = 0;

private:
    void SetText(const std::u16string& units);
    void Clear();
    void Submit();
    void ReplyToPrompt(int32_t code, const std::u16string& wide, const std::string& narrow);
    // The one place a typed line goes out as speech.
    void SendAsSpeech(const std::u16string& line, int32_t speechMode);
    void HandleCommand();
    // A staff command; false when the line holds none.
    bool HandleStaffCommand();
    bool Accepts(char16_t unit) const;

    std::u16string m_units;
    std::string m_narrow;
    bool m_dropNextCharacter = false;
    std::u16string m_shown;
    int32_t m_shownHue = 0, m_shownFont = 0;
};

// The one typed-input line, made by WinMain.
extern CInputWindow* inputWindow;

// Skips blanks, copies the next word (up to a blank or the end) into `destination` in lower
// case (A to Z only), cut to `capacity` - 1 characters and terminated; returns the text after
// the word and one blank. A null destination or a capacity below 1 copies nothing.
const char* NextLowerWord(const char* source, char* destination, size_t capacity);
// The help request 0x9B (type 0, empty text) on the current connection.
void SendHelpRequest();

// What the input line asks of the layers above it, filled in by the composition root at
// start-up (the in-game windows' and the application's installs). Left empty: the Unicode prompt reply carries no language
// code, the line is not shown, nothing is said, nobody is in a party and there are no
// connections to switch.
struct InputWindowHooks {
    // The three-letter user language code.
    const char* (*userLanguageCode)() = [] {
        HookNotWired("InputWindowHooks::userLanguageCode");
        return "";
    };
    // Shows the line in the speech-line gump (made when `line` is null; `wide` set for the
    // UTF-16 form, else `narrow`); returns the gump.
    CGump* (*showLine)(CGump* line, const char* narrow, const char16_t* wide, int32_t hue,
                       int32_t font) = [](CGump*, const char*, const char16_t*, int32_t, int32_t) -> CGump* {
        HookNotWired("InputWindowHooks::showLine");
        return nullptr;
    };
    // The throttled speech senders (8-bit and UTF-16) with the speech hue and type.
    void (*say)(const char* text, int32_t hue, int32_t type) = [](const char*, int32_t, int32_t) {
        HookNotWired("InputWindowHooks::say");
    };
    void (*sayUnicode)(const char16_t* text, int32_t hue, int32_t type) = [](const char16_t*, int32_t, int32_t) {
        HookNotWired("InputWindowHooks::sayUnicode");
    };
    // The player's speech and emote hue and font.
    void (*speechStyle)(int32_t* hue, int32_t* font) = [](int32_t* hue, int32_t* font) {
        HookNotWired("InputWindowHooks::speechStyle");
        *hue = 995;
        *font = 3;
    };
    void (*emoteStyle)(int32_t* hue, int32_t* font) = [](int32_t* hue, int32_t* font) {
        HookNotWired("InputWindowHooks::emoteStyle");
        *hue = 995;
        *font = 3;
    };
    // The party: roster entry `index` (0 the leader) when it holds a member, the invitation
    // waiting for an answer, and clearing it.
    bool (*partyMember)(int32_t index, uint32_t* serial, const char** name) = [](int32_t, uint32_t*, const char**) {
        HookNotWired("InputWindowHooks::partyMember");
        return false;
    };
    bool (*partyInvitation)(uint32_t* leader, uint8_t* mayLootMe) = [](uint32_t*, uint8_t*) {
        HookNotWired("InputWindowHooks::partyInvitation");
        return false;
    };
    void (*clearPartyInvitation)() = [] { HookNotWired("InputWindowHooks::clearPartyInvitation"); };
    // "Note to self: ..." as a system bark in font 3.
    void (*noteToSelf)(const char* text) = [](const char*) { HookNotWired("InputWindowHooks::noteToSelf"); };
    // The staff's connection commands: connect to a named shard, close and switch to the
    // connection chosen from the pop-up.
    void (*connectToShard)(const char* name) = [](const char*) { HookNotWired("InputWindowHooks::connectToShard"); };
    void (*closeChosenConnection)() = [] { HookNotWired("InputWindowHooks::closeChosenConnection"); };
    void (*selectConnection)() = [] { HookNotWired("InputWindowHooks::selectConnection"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("userLanguageCode", &InputWindowHooks::userLanguageCode);
        visit("showLine", &InputWindowHooks::showLine);
        visit("say", &InputWindowHooks::say);
        visit("sayUnicode", &InputWindowHooks::sayUnicode);
        visit("speechStyle", &InputWindowHooks::speechStyle);
        visit("emoteStyle", &InputWindowHooks::emoteStyle);
        visit("partyMember", &InputWindowHooks::partyMember);
        visit("partyInvitation", &InputWindowHooks::partyInvitation);
        visit("clearPartyInvitation", &InputWindowHooks::clearPartyInvitation);
        visit("noteToSelf", &InputWindowHooks::noteToSelf);
        visit("connectToShard", &InputWindowHooks::connectToShard);
        visit("closeChosenConnection", &InputWindowHooks::closeChosenConnection);
        visit("selectConnection", &InputWindowHooks::selectConnection);
    }
};
static_assert(HookTableListsEveryEntry<InputWindowHooks>());
extern InputWindowHooks inputWindowHooks;
