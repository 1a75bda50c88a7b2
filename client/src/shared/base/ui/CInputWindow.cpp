/*
 * Holds the line a player types in the world, shows it with a prefix for its mode and sends it
 * off. Key presses arrive in OnKeyDown, which handles walking and the recall of the last line;
 * characters arrive in OnChar, which edits the line or switches the mode, and Enter leads to
 * Submit. Submit picks one way out: a reply to a pending prompt, a party command, a staff command
 * or speech. SetText keeps the 16-bit line and its 8-bit copy in step, and a change becomes
 * visible once UpdatePrompt has rebuilt the shown text and passed it to the hooks.
 */
#include "ui/CInputWindow.h"

#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/ExtendedSenders.h"
#include "net/SendOnCurrent.h"
#include "platform/Window.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/Walking.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CInputWindow* inputWindow = nullptr;
KV_HOOK_TABLE(InputWindowHooks, inputWindowHooks)

namespace {

// Function key codes are consecutive, so F4 is three above F1.
constexpr uint32_t VK_F4 = plat::VK_F1 + 3;
// A letter key's virtual-key code is its capital letter, whatever the shift state.
constexpr uint16_t CTRL_Q = 'Q';
constexpr int32_t STAFF_HUE = 995;
constexpr int32_t PARTY_HUE = 1153;

// Party words and their ids (the others of the command table belong to other lines).
enum : int32_t {
    CMD_REM = 220,
    CMD_ADD,
    CMD_QUIT,
    CMD_ACCEPT,
    CMD_DECLINE,
    CMD_BLANK,
    CMD_LIST,
    CMD_MEMBER_1,
    // The member ids must stay consecutive and agree with the table below (227 to 236), because
    // HandleCommand subtracts CMD_MEMBER_1 to get the member's slot.
    CMD_MEMBER_10 = CMD_MEMBER_1 + 9,
};

struct Command {
    const char* word;
    int32_t id;
};
// Words are in lower case because NextLowerWord delivers them so; the empty word matches a line of
// blanks. An id that HandleCommand has no case for, such as that of "who", is treated like
// ordinary party text.
const Command kCommands[] = {
    {"con", 216},    {"sw", 217},         {"next", 218},    {"done", 219},      {"dis", 238},      {"who", 10},
    {"where", 11},   {"query", 20},       {"fullscreen", 201}, {"action", 199}, {"helpme", 202},   {"version", 203},
    {"a", 204},      {"rem", CMD_REM},    {"add", CMD_ADD}, {"quit", CMD_QUIT}, {"accept", CMD_ACCEPT},
    {"decline", CMD_DECLINE},             {"", CMD_BLANK},  {"list", CMD_LIST}, {"1", 227},        {"2", 228},
    {"3", 229},      {"4", 230},          {"5", 231},       {"6", 232},         {"7", 233},        {"8", 234},
    {"9", 235},      {"10", 236},         {"transworld", 237},
};

int32_t commandId(const char* word) {
    for (const Command& c : kCommands)
        if (std::strcmp(c.word, word) == 0) return c.id;
    return -1;
}

std::u16string widen(const char* text) {
    std::u16string out;
    // Goes through uint8_t because a signed char holding 0xE9 would otherwise widen to 0xFFE9
    // instead of 0x00E9.
    for (const char* c = text ? text : ""; *c; ++c) out.push_back(char16_t(uint8_t(*c)));
    return out;
}

// The 8-bit form of a line: units above 255 become '?' (the 8-bit line never holds any).
std::string narrowLine(const std::u16string& units) {
    std::string out;
    for (char16_t u : units) out.push_back(u < 256 ? char(u) : '?');
    return out;
}

// The staff form: units of 128 and above are dropped.
std::string narrowAscii(const std::u16string& units) {
    std::string out;
    for (char16_t u : units)
        if (u < 128) out.push_back(char(u));
    return out;
}

bool playerHasStaffBody() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    return player && player->graphic == CInputWindow::STAFF_BODY;
}

uint32_t playerSerial() { return CObjectManager::PlayerSerial(); }

bool playerInParty() {
    // Looks for the player's own serial among the ten slots. A serial of 0 is refused, so a
    // missing player cannot match a slot that holds 0.
    const uint32_t self = playerSerial();
    uint32_t serial = 0;
    const char* name = nullptr;
    for (int32_t i = 0; i < 10; ++i)
        if (inputWindowHooks.partyMember(i, &serial, &name) && serial == self && self != 0) return true;
    return false;
}

void systemLine(const char* text) { uiHooks.showSystemMessage(0, 3, text); }

void noteToSelf(const std::string& text) {
    std::string line = "Note to self: " + text;
    inputWindowHooks.noteToSelf(line.c_str());
}

// A member number 1 to 10 at the start of a party line followed by a blank: the number, and
// where the text after the blank begins.
int32_t memberNumber(const std::u16string& line, size_t* textStart) {
    // Reads two digits at most. "10 hi" gives 10 with the text at 3; "100 hi" stops before a third
    // digit instead of a blank and gives 0, as do "0 hi", "11 hi" and a bare "3". On 0 textStart
    // is left as it was, so the caller has to preset it.
    size_t i = 0;
    int32_t n = 0;
    while (i < line.size() && i < 2 && line[i] >= u'0' && line[i] <= u'9') n = n * 10 + (line[i++] - u'0');
    if (i == 0 || i >= line.size() || line[i] != u' ' || n < 1 || n > 10) return 0;
    if (textStart) *textStart = i + 1;
    return n;
}

} // namespace

CInputWindow::CInputWindow() { KVReport::message("CInputWindow::CInputWindow(): begin.\n"); }

CInputWindow::~CInputWindow() {
    // A different window that has been registered since keeps its place.
    if (inputWindow == this) inputWindow = nullptr;
}

void CInputWindow::SetText(const std::u16string& units) {
    // Other methods read both forms, so the line should change through here alone. narrowLine
    // yields one character per unit, which keeps the two the same length.
    m_units = units.substr(0, MAX_LENGTH);
    m_narrow = narrowLine(m_units);
}

void CInputWindow::StartLine(const std::u16string& units, int32_t speechMode) {
    SetText(units);
    mode = speechMode;
    UpdatePrompt();
}

void CInputWindow::Clear() {
    // Keeps lastText and lastMode for Ctrl+Q, and leaves the shown line as it is until
    // UpdatePrompt runs.
    SetText(u"");
    mode = MODE_SPEECH;
}

// --- keys ---------------------------------------------------------------------------------

int32_t CInputWindow::OnKeyDown(uint32_t virtualKey, int64_t keyFlags) {
    // Has to precede the next test, which would answer 1 to Alt+F4 and Alt+Tab in the middle of a
    // line.
    if (plat::isKeyDown(plat::VK_MENU) && (virtualKey == VK_F4 || virtualKey == plat::VK_TAB)) return 0;
    // Outside the world, under a modal gump and while a line is being typed the keys do
    // nothing here.
    if (!AppState::inWorld || CGumpManager::modalGump || !m_units.empty()) return 1;
    // The navigation keys walk one step, clockwise from screen-up.
    static const struct {
        uint32_t key;
        int32_t direction;
    } kWalkKeys[] = {{plat::VK_UP, 0},  {plat::VK_PRIOR, 1}, {plat::VK_RIGHT, 2}, {plat::VK_NEXT, 3},
                     {plat::VK_DOWN, 4}, {plat::VK_END, 5},   {plat::VK_LEFT, 6},  {plat::VK_HOME, 7}};
    for (const auto& k : kWalkKeys)
        if (k.key == virtualKey) {
            // A sector from screen-up is the direction plus one (screen-up is direction 7).
            RequestKeyStep(k.direction, uint32_t(keyFlags));
            return 1;
        }
    // Ctrl+Q brings the last line back; its own character is dropped.
    if (virtualKey == CTRL_Q && plat::isKeyDown(plat::VK_CONTROL)) {
        // Reached with an empty line alone, because of the test further up, so the recalled text
        // overwrites nothing being typed.
        SetText(lastText);
        mode = lastMode;
        m_dropNextCharacter = true;
        UpdatePrompt();
        return 1;
    }
    return 0;
}

// --- characters ---------------------------------------------------------------------------

bool CInputWindow::Accepts(char16_t unit) const {
    if (m_units.size() >= size_t(MAX_LENGTH)) return false;
    if (UnicodeSpeech) {
        if (!UnicodeHasGlyph(unit)) return false;
        // Measures the line as it stands, without the new unit: a line just below MAX_WIDTH still
        // takes one more.
        return UnicodeStringWidth(m_units.c_str()) < MAX_WIDTH;
    }
    // The range test must come first, since the cast would turn 0x141 into 0x41 and look up the
    // glyph of "A".
    if (unit > 255 || !FontManager::HasGlyph(LINE_FONT, uint8_t(unit))) return false;
    return FontManager::CalcInfo(LINE_FONT, m_narrow.c_str()).width < MAX_WIDTH;
}

void CInputWindow::OnChar(uint16_t character) {
    if (!AppState::inWorld) return;
    if (m_dropNextCharacter) {
        m_dropNextCharacter = false;
        return;
    }
    const char16_t c = char16_t(character);
    if (c == 8) {
        if (!m_units.empty()) {
            std::u16string units = m_units;
            units.pop_back();
            SetText(units);
            // Deleting the last character also gives up the chosen mode, so what follows is normal
            // speech.
            if (m_units.empty()) mode = MODE_SPEECH;
        }
        UpdatePrompt();
        return;
    }
    if (c == 13 || c == 10) {
        // Enter on an empty line neither speaks nor answers a pending prompt.
        if (!m_units.empty()) Submit();
        return;
    }
    if (c < 32) return;
    // A prefix works once a blank follows it as the second character: "! hi" yells "hi", while
    // "!hi" is kept as typed. The prefix is already in the line by then and is removed; the blank
    // is never added.
    if (c == u' ' && m_units.size() == 1) {
        static const struct {
            char16_t prefix;
            int32_t mode;
        } kPrefixes[] = {{u'!', MODE_YELL}, {u':', MODE_EMOTE}, {u';', MODE_WHISPER}, {u'\'', MODE_SPEECH}};
        for (const auto& p : kPrefixes)
            if (m_units[0] == p.prefix) {
                mode = p.mode;
                SetText(u"");
                UpdatePrompt();
                return;
            }
    }
    // Unlike the prefixes above, the slash needs no blank and is not stored, so "/add" reaches
    // HandleCommand as "add".
    if (m_units.empty() && c == u'/') {
        mode = MODE_PARTY;
        UpdatePrompt();
        return;
    }
    // For a player without the staff body these two are ordinary characters and go on to Accepts.
    if (m_units.empty() && (c == u'.' || c == u'=') && playerHasStaffBody()) {
        mode = MODE_STAFF;
        UpdatePrompt();
        return;
    }
    if (!Accepts(c)) return;
    SetText(m_units + c);
    UpdatePrompt();
}

void CInputWindow::Submit() {
    // Saved before any branch, because each of them ends in Clear, which wipes both. Prompt
    // replies can thus be recalled too.
    lastText = m_units;
    lastMode = mode;
    // A pending prompt takes the line whatever its mode. ReplyToPrompt clears the line and updates
    // the display itself, hence the early return.
    if (promptPending) {
        if (UnicodeSpeech) SendPromptReplyUnicode(1, m_units.c_str());
        else SendPromptReply(1, m_narrow.c_str());
        return;
    }
    if (mode == MODE_PARTY) {
        HandleCommand();
    } else if (mode == MODE_STAFF && playerHasStaffBody()) {
        // What is no staff command is spoken, with "=" put in front even if the line was begun
        // with a full stop.
        if (!HandleStaffCommand()) SendAsSpeech(u"=" + m_units, MODE_SPEECH);
    } else {
        // A staff line whose staff body is gone is spoken as normal speech: 5 is no speech type the server takes.
        SendAsSpeech(m_units, mode == MODE_STAFF ? MODE_SPEECH : mode);
    }
    Clear();
    UpdatePrompt();
}

void CInputWindow::SendAsSpeech(const std::u16string& line, int32_t speechMode) {
    int32_t hue = 0, font = 0;
    inputWindowHooks.speechStyle(&hue, &font);
    if (UnicodeSpeech) inputWindowHooks.sayUnicode(line.c_str(), hue, speechMode);
    else inputWindowHooks.say(narrowLine(line).c_str(), hue, speechMode);
}

void CInputWindow::HandleCommand() {
    char word[32];
    // `rest` points into this string, so it has to live as long as `rest` is used.
    const std::string line = narrowLine(m_units);
    const char* rest = NextLowerWord(line.c_str(), word, sizeof word);
    const int32_t id = commandId(word);
    const bool inParty = playerInParty();
    uint32_t leader = 0;
    uint8_t mayLoot = 0;
    switch (id) {
    case CMD_REM:
        if (inParty) SendPartyRemoveMember(0);
        else systemLine("You are not in a party.");
        return;
    case CMD_ADD:
        if (!uiHooks.targetingInProgress()) SendPartyAddMember(0);
        return;
    case CMD_QUIT:
        // Quitting is a removal too, with the player's own serial where "rem" passes 0.
        SendPartyRemoveMember(playerSerial());
        return;
    case CMD_ACCEPT:
        if (inputWindowHooks.partyInvitation(&leader, &mayLoot)) SendPartyAccept(leader, mayLoot);
        else systemLine(inParty ? "You have already joined the party." : "No one has invited you to be in a party.");
        // Cleared on either path, so an invitation can be answered once.
        inputWindowHooks.clearPartyInvitation();
        return;
    case CMD_DECLINE:
        if (inputWindowHooks.partyInvitation(&leader, &mayLoot)) SendPartyDecline(leader);
        else
            systemLine(inParty ? "Too late to decline, you are already in the party. Try /quit."
                               : "No one has invited you to be in a party.");
        inputWindowHooks.clearPartyInvitation();
        return;
    case CMD_BLANK:
    case CMD_LIST:
        return;
    default:
        break;
    }
    if (id >= CMD_MEMBER_1 && id <= CMD_MEMBER_10) {
        size_t start = 0;
        memberNumber(m_units, &start);
        // Taken from the 16-bit line where possible, so that characters above 255 survive.
        // memberNumber wants the digits at the very start; for " 3 hi" it leaves start at 0, and
        // the 8-bit rest, "hi", is used instead.
        const std::u16string text = start > 0 ? m_units.substr(start) : std::u16string(widen(rest));
        if (!inParty) {
            noteToSelf(narrowLine(text));
            return;
        }
        uint32_t serial = 0;
        const char* name = nullptr;
        // "/3" has id 229 and so asks for slot 2. Nothing is sent for a slot without a serial.
        if (inputWindowHooks.partyMember(id - CMD_MEMBER_1, &serial, &name) && serial)
            SendPartyPrivateMessage(serial, text.c_str());
        return;
    }
    // No command: the whole line goes out, first word included, or becomes a note when there is no
    // party to read it.
    if (inParty) SendPartyMessage(m_units.c_str());
    else noteToSelf(line);
}

// Returns false for a word it does not know, which makes Submit speak the line. "Next abc" sends
// text command 218 with "abc"; the case of the word does not matter.
bool CInputWindow::HandleStaffCommand() {
    char word[32];
    const std::string line = narrowAscii(m_units);
    const char* rest = NextLowerWord(line.c_str(), word, sizeof word);
    if (std::strcmp(word, "next") == 0) {
        SendOnCurrentSocket<Msg{0x12}, MAX_TEXT_COMMAND_MESSAGE>([&](MessageWriter& m) { BuildTextCommandPacket(m, 218, rest); });
    } else if (std::strcmp(word, "con") == 0) {
        inputWindowHooks.connectToShard(rest);
    } else if (std::strcmp(word, "dis") == 0) {
        inputWindowHooks.closeChosenConnection();
    } else if (std::strcmp(word, "sw") == 0) {
        inputWindowHooks.selectConnection();
    } else {
        return false;
    }
    return true;
}

// --- prompts ------------------------------------------------------------------------------

void CInputWindow::SendPromptReply(int32_t code, const char* text) {
    // Both senders prepare both forms of the text, because promptUnicode and not the form of the
    // typed line decides which packet goes out.
    if (!text) text = "";
    ReplyToPrompt(code, widen(text), text);
}

void CInputWindow::SendPromptReplyUnicode(int32_t code, const char16_t* text) {
    const std::u16string wide = text ? text : u"";
    ReplyToPrompt(code, wide, narrowAscii(wide));
}

void CInputWindow::ReplyToPrompt(int32_t code, const std::u16string& wide, const std::string& narrow) {
    if (promptUnicode) {
        const size_t units = std::min(wide.size(), MAX_PROMPT_REPLY_UNITS);
        // Four zeroed bytes with at most three copied keep the code terminated, which strncpy
        // alone would not do for a code of three letters.
        char language[4] = {};
        if (const char* l = inputWindowHooks.userLanguageCode()) std::strncpy(language, l, 3);
        uint8_t buffer[MAX_UNICODE_PROMPT_REPLY_MESSAGE];
        MessageWriter message(buffer);
        BuildUnicodePromptReplyPacket(message, promptSerial, promptId, uint32_t(code), language, wide.c_str(), units);
        if (g_currentSocket) g_currentSocket->SendPacket(message);
        promptUnicode = false;
    } else {
        uint8_t buffer[MAX_PROMPT_REPLY_MESSAGE];
        MessageWriter message(buffer);
        BuildPromptReplyPacket(message, promptSerial, promptId, uint32_t(code), narrow.c_str());
        if (g_currentSocket) g_currentSocket->SendPacket(message);
    }
    // The prompt ends even without a connection to send on, so the next line is handled by its
    // mode again.
    promptPending = false;
    Clear();
    UpdatePrompt();
}

// --- the shown line -----------------------------------------------------------------------

void CInputWindow::UpdatePrompt() {
    // Nothing is shown before the world, and nothing is made outside it.
    if (!AppState::inWorld && !lineGump) return;
    int32_t hue = 0, font = 0;
    inputWindowHooks.speechStyle(&hue, &font);
    std::u16string prefix;
    switch (mode) {
    case MODE_EMOTE:
        prefix = u"Emote: ";
        inputWindowHooks.emoteStyle(&hue, &font);
        break;
    case MODE_STAFF:
        prefix = u"C: ";
        hue = STAFF_HUE;
        break;
    case MODE_WHISPER: prefix = u"Whisper: "; break;
    case MODE_YELL: prefix = u"Yell: "; break;
    case MODE_PARTY: {
        hue = PARTY_HUE;
        prefix = u"Party: ";
        // Looked up afresh at each update: "3" still shows "Party: ", and the blank after it turns
        // the prefix into "Tell [name]: ". The number itself stays in the line.
        if (const int32_t n = memberNumber(m_units, nullptr)) {
            uint32_t serial = 0;
            const char* name = nullptr;
            // A slot without a member or a name shows empty brackets.
            if (!inputWindowHooks.partyMember(n - 1, &serial, &name) || !name) name = "";
            prefix = u"Tell [" + widen(name) + u"]: ";
        }
        break;
    }
    default: break;
    }
    m_shown = prefix + m_units;
    // The caret, shown while no gump has the keyboard focus. It is added to the shown text alone,
    // so it is not part of what is sent.
    if (!CGumpManager::focusGump) m_shown += u'_';
    m_shownHue = hue;
    m_shownFont = font;
    // The gump may have gone since the last update; a stale pointer must not reach the hook.
    if (lineGump && !ValidGump(lineGump, __LINE__)) lineGump = nullptr;
    // Exactly one of the two text arguments is set, the other being null. The returned gump is
    // kept for the next update.
    if (UnicodeSpeech) lineGump = inputWindowHooks.showLine(lineGump, nullptr, m_shown.c_str(), hue, font);
    else lineGump = inputWindowHooks.showLine(lineGump, narrowLine(m_shown).c_str(), nullptr, hue, font);
}

// --- helpers ------------------------------------------------------------------------------

const char* NextLowerWord(const char* source, char* destination, size_t capacity) {
    // Copies the next word in lower case and returns where the rest begins: "  Add Bob" yields
    // "add" and returns "Bob". Null counts as an empty source, and without a destination the word
    // is just skipped.
    if (!source) source = "";
    while (*source == ' ') ++source;
    size_t n = 0;
    for (; *source && *source != ' '; ++source) {
        // A word too long for the buffer is cut, leaving room for the terminator, but is still
        // skipped to its end, so the rest does not begin inside it.
        if (!destination || n + 1 >= capacity) continue;
        const char c = *source;
        destination[n++] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    if (destination && capacity > 0) destination[n] = 0;
    // One blank is consumed; further ones stay at the front of the rest.
    if (*source == ' ') ++source;
    return source;
}

// Uses no state of the input window, so it can be called whether or not one exists.
void SendHelpRequest() {
    SendOnCurrentSocket<Msg{0x9B}>([](MessageWriter& m) { BuildHelpRequestPacket(m, 0, ""); });
}
