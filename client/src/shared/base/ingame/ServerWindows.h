// What the server-message handlers of the in-game layer hand to the windows and services
// that show them: Unicode speech and system lines, the journal's speaker, status and
// target bars, shop windows, the skill window, the party windows, the path search and the
// messenger's mail. Every entry starts as a safe do-nothing (answering null or nothing), so
// the handlers run before those windows exist; the code that builds a window fills its
// entries, and tests put recording fakes in.
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <string>
#include <vector>

class CGump;
class CObj;
struct StatusRecord;

// The status record in the report log (what updateStatusBars does until it is filled).
void LogStatusRecord(const StatusRecord& record);

struct ServerWindowHooks {
    // --- speech ---------------------------------------------------------------------------
    // ShowSystemMessage (hue, font, text): a system line at the bottom of the game view.
    void (*showSystemMessage)(int32_t hue, int32_t font, const char* text) = [](int32_t, int32_t, const char*) {
        HookNotWired("ServerWindowHooks::showSystemMessage");
    };
    // DisplayUnicodeSpeech: Unicode speech shown by its type.
    void (*displayUnicodeSpeech)(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                                 const char* language, const char* name, const char16_t* text) =
        [](uint32_t, uint16_t, uint8_t, uint16_t, uint16_t, const char*, const char*, const char16_t*) {
            HookNotWired("ServerWindowHooks::displayUnicodeSpeech");
        };
    // CUnicodeBarkGump: a text over the speaker, or a system line when there is none.
    void (*unicodeBark)(CObj* speaker, const char16_t* text, int32_t hue, int32_t font, const char* language,
                        int32_t flags) = [](CObj*, const char16_t*, int32_t, int32_t, const char*, int32_t) {
        HookNotWired("ServerWindowHooks::unicodeBark");
    };
    // FilterObscenity: overwrites the obscene words of a text (the handler's own copy).
    void (*filterObscenity)(char* text) = [](char*) { HookNotWired("ServerWindowHooks::filterObscenity"); };

    // --- status and target bars, shops ----------------------------------------------------
    // Every open status bar of the mobile takes the status record, starts renaming when
    // asked, and redraws (CStatusGump::Update).
    // Until the status bars exist, the record is logged.
    void (*updateStatusBars)(CObj* mobile, const StatusRecord& record,
                             bool rename) = [](CObj*, const StatusRecord& record, bool) {
        HookNotWired("ServerWindowHooks::updateStatusBars");
        LogStatusRecord(record);
    };
    // Every open target bar that shows the serial takes the two values.
    void (*setTargetBarValues)(uint32_t serial, uint16_t hits, uint16_t maxHits) = [](uint32_t, uint16_t, uint16_t) {
        HookNotWired("ServerWindowHooks::setTargetBarValues");
    };
    // Every open target bar closes.
    void (*closeTargetBars)() = [] { HookNotWired("ServerWindowHooks::closeTargetBars"); };
    // Every open shop window takes the player's money (all 32 bits) and redraws its bill.
    void (*setShopMoney)(uint32_t money) = [](uint32_t) { HookNotWired("ServerWindowHooks::setShopMoney"); };
    // Every open shop window of the vendor takes changes of its bill again and redraws
    // (purchase result 1), or closes (result 0).
    void (*clearShopBills)(uint32_t vendor) = [](uint32_t) { HookNotWired("ServerWindowHooks::clearShopBills"); };
    void (*closeShopWindows)(uint32_t vendor) = [](uint32_t) { HookNotWired("ServerWindowHooks::closeShopWindows"); };

    // --- skills -----------------------------------------------------------------------------
    // ReportSkillChange: tells the player about a skill's new value before it is stored.
    void (*reportSkillChange)(int32_t index, uint16_t value) = [](int32_t, uint16_t) {
        HookNotWired("ServerWindowHooks::reportSkillChange");
    };
    // The skill window: open?, brought to the front (restored, kept on screen) or made at
    // (100, 100); one skill's values; all rows redrawn.
    bool (*skillGumpOpen)() = [] {
        HookNotWired("ServerWindowHooks::skillGumpOpen");
        return false;
    };
    void (*showSkillGump)() = [] { HookNotWired("ServerWindowHooks::showSkillGump"); };
    void (*setSkillGumpValue)(int32_t index, uint16_t value, uint16_t base, uint8_t lock) =
        [](int32_t, uint16_t, uint16_t, uint8_t) { HookNotWired("ServerWindowHooks::setSkillGumpValue"); };
    void (*rebuildSkillGump)() = [] { HookNotWired("ServerWindowHooks::rebuildSkillGump"); };
    // A separate skill window at (100, 100) that shows its own values (all 50 cleared), its
    // values, and its rebuild.
    void (*openSeparateSkillGump)() = [] { HookNotWired("ServerWindowHooks::openSeparateSkillGump"); };
    void (*setSeparateSkillValue)(int32_t index, uint16_t value, uint16_t base, uint8_t lock) =
        [](int32_t, uint16_t, uint16_t, uint8_t) { HookNotWired("ServerWindowHooks::setSeparateSkillValue"); };
    void (*rebuildSeparateSkillGump)() = [] { HookNotWired("ServerWindowHooks::rebuildSeparateSkillGump"); };

    // --- the party --------------------------------------------------------------------------
    // The open status bar of a mobile, or null.
    CGump* (*findStatusBar)(CObj* mobile) = [](CObj*) -> CGump* {
        HookNotWired("ServerWindowHooks::findStatusBar");
        return nullptr;
    };
    // CStatusGump::AddPartyButtons on an open bar.
    void (*addPartyButtons)(CGump* bar) = [](CGump*) { HookNotWired("ServerWindowHooks::addPartyButtons"); };
    // A party status bar for the mobile at (x, y).
    void (*openPartyStatusBar)(CObj* mobile, int32_t x, int32_t y) = [](CObj*, int32_t, int32_t) {
        HookNotWired("ServerWindowHooks::openPartyStatusBar");
    };
    // The size of a party status bar.
    void (*partyStatusBarSize)(int32_t* width, int32_t* height) = [](int32_t* w, int32_t* h) {
        HookNotWired("ServerWindowHooks::partyStatusBarSize");
        *w = *h = 0;
    };
    // Closes the open status bar of the serial's mobile, if any.
    void (*closeStatusBar)(uint32_t serial) = [](uint32_t) { HookNotWired("ServerWindowHooks::closeStatusBar"); };
    // The open party window shows (true) or removes its kick and add-member buttons.
    void (*partyLeaderButtons)(bool show) = [](bool) { HookNotWired("ServerWindowHooks::partyLeaderButtons"); };
    // PartyChatGump::AddLine when the party chat window is open.
    void (*partyChatLine)(const char16_t* line) = [](const char16_t*) {
        HookNotWired("ServerWindowHooks::partyChatLine");
    };

    // --- the world and the messenger ----------------------------------------------------
    // StartPathfinding (x, y, z).
    void (*startPathfinding)(int32_t x, int32_t y, int32_t z) = [](int32_t, int32_t, int32_t) {
        HookNotWired("ServerWindowHooks::startPathfinding");
    };
    // ComposeMessengerMail: a mail with "To:", "From:" and "Subject:" headers sent on the
    // messenger connection.
    void (*composeMail)(const char16_t* address, const char16_t* name, const char16_t* subject, const char16_t* body,
                        const char16_t* heading, const char16_t* sender) =
        [](const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*) {
            HookNotWired("ServerWindowHooks::composeMail");
        };

    // --- names, tips, text entry, help and pointers ---------------------------------------
    // CTipsGump (x, y, lines, tip?): the tips window with the lines (each at most 80
    // characters), with its "Don't show again" box for a tip; placed beside the game view
    // afterwards when asked.
    void (*openTips)(int32_t x, int32_t y, const std::vector<std::string>& lines, bool isTip,
                     bool besideGameView) = [](int32_t, int32_t, const std::vector<std::string>&, bool, bool) {
        HookNotWired("ServerWindowHooks::openTips");
    };
    // CStringQueryGump (serial, parent id, title, cancel allowed, style, limit, description),
    // linked on top.
    void (*openTextEntry)(uint32_t serial, uint16_t parentId, const std::string& title, uint8_t cancelAllowed,
                          uint8_t style, uint32_t limit, const std::string& description) =
        [](uint32_t, uint16_t, const std::string&, uint8_t, uint8_t, uint32_t, const std::string&) {
            HookNotWired("ServerWindowHooks::openTextEntry");
        };
    // OpenAttackTargetGump (mobile): the attack-target bar, replacing the previous one.
    void (*openAttackTargetGump)(CObj* mobile) = [](CObj*) { HookNotWired("ServerWindowHooks::openAttackTargetGump"); };
    // CObjectHelpGump (x, y, 160, 100, text), linked on top; null when none is made.
    CGump* (*openObjectHelp)(int32_t x, int32_t y, int32_t width, int32_t height,
                             const char16_t* text) = [](int32_t, int32_t, int32_t, int32_t, const char16_t*) -> CGump* {
        HookNotWired("ServerWindowHooks::openObjectHelp");
        return nullptr;
    };
    // CGumpManager::ShowPointerGump (x, y, flag): shows, moves or hides the pointer arrow.
    void (*showPointerGump)(int32_t x, int32_t y, int32_t flag) = [](int32_t, int32_t, int32_t) {
        HookNotWired("ServerWindowHooks::showPointerGump");
    };

    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("showSystemMessage", &ServerWindowHooks::showSystemMessage);
        visit("displayUnicodeSpeech", &ServerWindowHooks::displayUnicodeSpeech);
        visit("unicodeBark", &ServerWindowHooks::unicodeBark);
        visit("filterObscenity", &ServerWindowHooks::filterObscenity);
        visit("updateStatusBars", &ServerWindowHooks::updateStatusBars);
        visit("setTargetBarValues", &ServerWindowHooks::setTargetBarValues);
        visit("closeTargetBars", &ServerWindowHooks::closeTargetBars);
        visit("setShopMoney", &ServerWindowHooks::setShopMoney);
        visit("clearShopBills", &ServerWindowHooks::clearShopBills);
        visit("closeShopWindows", &ServerWindowHooks::closeShopWindows);
        visit("reportSkillChange", &ServerWindowHooks::reportSkillChange);
        visit("skillGumpOpen", &ServerWindowHooks::skillGumpOpen);
        visit("showSkillGump", &ServerWindowHooks::showSkillGump);
        visit("setSkillGumpValue", &ServerWindowHooks::setSkillGumpValue);
        visit("rebuildSkillGump", &ServerWindowHooks::rebuildSkillGump);
        visit("openSeparateSkillGump", &ServerWindowHooks::openSeparateSkillGump);
        visit("setSeparateSkillValue", &ServerWindowHooks::setSeparateSkillValue);
        visit("rebuildSeparateSkillGump", &ServerWindowHooks::rebuildSeparateSkillGump);
        visit("findStatusBar", &ServerWindowHooks::findStatusBar);
        visit("addPartyButtons", &ServerWindowHooks::addPartyButtons);
        visit("openPartyStatusBar", &ServerWindowHooks::openPartyStatusBar);
        visit("partyStatusBarSize", &ServerWindowHooks::partyStatusBarSize);
        visit("closeStatusBar", &ServerWindowHooks::closeStatusBar);
        visit("partyLeaderButtons", &ServerWindowHooks::partyLeaderButtons);
        visit("partyChatLine", &ServerWindowHooks::partyChatLine);
        visit("startPathfinding", &ServerWindowHooks::startPathfinding);
        visit("composeMail", &ServerWindowHooks::composeMail);
        visit("openTips", &ServerWindowHooks::openTips);
        visit("openTextEntry", &ServerWindowHooks::openTextEntry);
        visit("openAttackTargetGump", &ServerWindowHooks::openAttackTargetGump);
        visit("openObjectHelp", &ServerWindowHooks::openObjectHelp);
        visit("showPointerGump", &ServerWindowHooks::showPointerGump);
    }
};
static_assert(HookTableListsEveryEntry<ServerWindowHooks>());

// The table in force.
extern ServerWindowHooks serverWindows;
// The in-game layer's own speech: system lines, Unicode speech on its own copy, Unicode
// barks, the obscenity filter and the skill-change report.
void InstallServerWindowSpeech();

// The language code that the next text over an object carries (three letters).
extern char TextLanguageCode[4];
void SetTextLanguageCode(const char* code);

// How the next bark goes into the journal: kind 2 with the speaker's name, kind 3 as a
// "You see: " label (SetJournalPrefix).
void SetJournalSpeaker(int32_t kind, const char* name);
