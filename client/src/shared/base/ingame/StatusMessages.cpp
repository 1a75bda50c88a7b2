#include "ingame/StatusMessages.h"

#include "core/AppState.h"
#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/IngameHooks.h"
#include "ingame/PartyList.h"
#include "ingame/PartyMessages.h"
#include "ingame/PlayerStatus.h"
#include "ingame/ServerSpeech.h"
#include "ingame/ServerWindows.h"
#include "net/LoginHooks.h"
#include "net/PacketManager.h"
#include "platform/System.h"
#include "ui/SkillNames.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MobileDraw.h"
#include "world/Walking.h"
#include "world/objects.h"

#include <cstdio>
#include <cstring>

StatusRecord statusRecord;
uint32_t AttackTargetSerial = 0;

void InstallPlayerStatusHooks() {
    mobileDrawHooks.attackTarget = [] { return AttackTargetSerial; };
}

namespace PacketManager {

namespace {

constexpr int32_t STATUS_BASE_LENGTH = 43;     // up to the extended flag
constexpr int32_t STATUS_EXTENDED_LENGTH = 66; // with the extended fields

const char* const kStatChanged[3] = {
    "Your strength has changed by %d.  It is now %d.",
    "Your dexterity has changed by %d.  It is now %d.",
    "Your intelligence has changed by %d.  It is now %d.",
};

// The player's remembered strength, dexterity and intelligence (-1 until the first report)
// against the new ones: each change is told when the StatReport option is on.
void reportStatChanges(CPlayerMobile* player, const uint16_t now[3]) {
    for (int i = 0; i < 3; ++i) {
        const int32_t before = player->statusWords[i];
        if (before != -1 && before != now[i] && StatReport) {
            char line[96];
            std::snprintf(line, sizeof line, kStatChanged[i], now[i] - before, now[i]);
            serverWindows.showSystemMessage(368, 3, line);
        }
        player->statusWords[i] = now[i];
    }
}

} // namespace

void HandleMobileStatus(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, STATUS_BASE_LENGTH, "HandleMobileStatus")) return;
    ByteReader r = MessageFields(message, length, 3);
    const uint32_t serial = r.u32be();
    char name[31];
    r.fixedString(name, sizeof name, 30);
    const uint16_t firstBar = r.u16be();
    const uint16_t secondBar = r.u16be();
    const uint8_t mayRename = r.u8();
    const uint8_t extended = r.u8();
    if (extended && !MessageHolds(length, STATUS_EXTENDED_LENGTH, "HandleMobileStatus (extended)")) return;

    StatusRecord& s = statusRecord;
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.name, name, sizeof s.name);
    s.firstBar = firstBar;
    s.secondBar = secondBar;
    if (extended) {
        s.sexOrForm = r.u8();
        s.strength = r.u16be();
        s.dexterity = r.u16be();
        s.intelligence = r.u16be();
        for (uint16_t& v : s.further) v = r.u16be();
        s.gold = r.u32be();
        for (uint16_t& v : s.lastValues) v = r.u16be();
    }

    CPlayerMobile* player = CObjectManager::GetPlayer();
    const bool isPlayer = serial == CObjectManager::PlayerSerial();
    if (extended && isPlayer && player) {
        const uint16_t now[3] = {s.strength, s.dexterity, s.intelligence};
        reportStatChanges(player, now);
    }

    const int32_t member = PartyList::FindMember(serial);
    if (member >= 0) {
        char* to = PartyList::members[member].name;
        std::snprintf(to, sizeof PartyList::members[member].name, "%.30s", name);
    }

    CDynamicObj* mobile = CObjectManager::FindObject(serial);
    if (mobile)
        // The bars' hits and maximum, as the status bars take them.
        serverWindows.setTargetBarValues(serial, firstBar, secondBar);
    else
        serverWindows.closeTargetBars();
    if (!mobile) return;
    serverWindows.updateStatusBars(mobile, s, mayRename != 0);
    // Only an extended status carries gold: a short one leaves the shop's money as it is
    // rather than setting it to the 0 it stands for.
    if (isPlayer && extended) serverWindows.setShopMoney(s.gold);
}

void HandleFollow(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 9, "HandleFollow")) return;
    ByteReader r = MessageFields(message, length, 1);
    const uint32_t follower = r.u32be();
    const uint32_t followed = r.u32be();
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (follower == 0 || followed == 0) {
        SetTextLanguageCode("YOU");
        if (player) {
            player->AddOverheadText("No longer following.", 0, 3, nullptr, 0);
            player->followFlag = 0;
        }
        SetWalkFollowMode(false);
    }
    if (CDynamicObj* target = followed ? CObjectManager::FindObject(followed) : nullptr) {
        SetTextLanguageCode("???");
        target->AddOverheadText("Now following.", 0, 3, nullptr, 0);
        if (player) {
            player->followFlag = 1;
            player->followSerial = followed;
        }
        // While following, a queued step is walked on screen only once the server confirmed it.
        SetWalkFollowMode(true);
    }
}

void HandleAttackGranted(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 5, "HandleAttackGranted")) return;
    const uint32_t serial = MessageFields(message, length, 1).u32be();
    AttackTargetSerial = CObjectManager::FindObject(serial) ? serial : 0;
}

void HandleAttackEnded(const uint8_t*, int32_t) { AttackTargetSerial = 0; }

void HandlePathfind(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 7, "HandlePathfind")) return;
    ByteReader r = MessageFields(message, length, 1);
    const int16_t x = r.s16be(), y = r.s16be(), z = r.s16be();
    serverWindows.startPathfinding(x, y, z);
}

namespace {

constexpr uint8_t SKILL_NAMES = 0xFE;
constexpr uint8_t ONE_SKILL = 0xFF;
constexpr size_t SKILL_ENTRY = 7;

// 0xFE: per skill a flag byte, a name length and the name, for at most 50 slots and never
// past the message.
void readSkillNames(ByteReader& r) {
    const uint16_t count = r.u16be();
    if (!r.ok()) return;
    if (count > SKILL_COUNT)
        KVReport::error("PacketManager::HandleSkills: %u skill names announced, %d kept\n", count, SKILL_COUNT);
    int32_t filled = 0;
    for (int32_t i = 0; i < count && i < SKILL_COUNT; ++i) {
        const uint8_t flag = r.u8();
        const uint8_t n = r.u8();
        if (!r.ok() || !r.has(n)) {
            KVReport::error("PacketManager::HandleSkills: skill name %d runs past the message, list ended\n", i);
            break;
        }
        Skills::SetName(i, flag, r.current(), n);
        r.skip(n);
        filled = i + 1;
    }
    // The names read so far count, and the alphabetical order follows them.
    if (filled > 0) Skills::SetCount(std::max(filled, Skills::count));
}

void readOneSkill(ByteReader& r) {
    const uint16_t index = r.u16be();
    const uint16_t value = r.u16be();
    const uint16_t base = r.u16be();
    const uint8_t lock = r.u8();
    if (!r.ok()) {
        KVReport::error("PacketManager::HandleSkills: one-skill message too short, dropped\n");
        return;
    }
    if (index >= SKILL_COUNT) return;
    serverWindows.reportSkillChange(index, value);
    Skills::values[index] = value;
    Skills::baseValues[index] = base;
    Skills::lockStates[index] = lock;
    if (serverWindows.skillGumpOpen()) {
        serverWindows.setSkillGumpValue(index, value, base, lock);
        serverWindows.rebuildSkillGump();
    }
}

// A list: entries of number (from 1; 0 ends the list), value, base value and lock state,
// as long as whole entries remain, at most 50. Numbers outside 1..50 are skipped. Kind 1
// fills a separate read-only window; kind 0, the full list, clears the store and fills it;
// every kind but 1 hands its entries to the registered window's own copy, and only kind 0
// is stored.
void readSkillList(ByteReader& r, uint8_t type) {
    if (GetSkillGumpFlag()) {
        serverWindows.showSkillGump();
        SetSkillGumpFlag(false);
    }
    if (type == 1) serverWindows.openSeparateSkillGump();
    if (type == 0) Skills::ClearValues();
    const bool windowOpen = serverWindows.skillGumpOpen();
    for (int32_t read = 0; read < SKILL_COUNT && r.has(SKILL_ENTRY); ++read) {
        const uint16_t number = r.u16be();
        const uint16_t value = r.u16be();
        const uint16_t base = r.u16be();
        const uint8_t lock = r.u8();
        if (number == 0) break;
        if (number > SKILL_COUNT) {
            KVReport::error("PacketManager::HandleSkills: skill number %u skipped\n", number);
            continue;
        }
        const int32_t index = number - 1;
        if (type != 1) {
            if (type == 0) {
                Skills::values[index] = value;
                Skills::baseValues[index] = base;
                Skills::lockStates[index] = lock;
            }
            if (windowOpen) serverWindows.setSkillGumpValue(index, value, base, lock);
        } else {
            serverWindows.setSeparateSkillValue(index, value, base, lock);
        }
    }
    if (windowOpen) serverWindows.rebuildSkillGump();
    if (type == 1) serverWindows.rebuildSeparateSkillGump();
}

} // namespace

void HandleSkills(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 4, "HandleSkills")) return;
    ByteReader r = MessageFields(message, length, 3);
    const uint8_t type = r.u8();
    if (type == SKILL_NAMES)
        readSkillNames(r);
    else if (type == ONE_SKILL)
        readOneSkill(r);
    else
        readSkillList(r, type);
}

void HandleBuyResult(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 8, "HandleBuyResult")) return;
    ByteReader r = MessageFields(message, length, 3);
    const uint32_t vendor = r.u32be();
    const uint8_t result = r.u8();
    if (!CObjectManager::FindObject(vendor)) return;
    if (result == 1) {
        serverWindows.clearShopBills(vendor);
    } else if (result == 0) {
        // Closing with the quitting flag on keeps the windows from talking to the server;
        // the flag is put back as it was.
        const bool wasQuitting = AppState::quitting;
        AppState::quitting = true;
        serverWindows.closeShopWindows(vendor);
        AppState::quitting = wasQuitting;
    }
}

void HandlePersonalLight(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 6, "HandlePersonalLight")) return;
    ByteReader r = MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const uint8_t level = r.u8();
    if (CDynamicObj* obj = CObjectManager::FindObject(serial)) obj->SetPersonalLight(level);
}

namespace {

const char* const kCouldNotAttach =
    "The client could not attach to the game server. It must have been taken down, please wait a few minutes and try "
    "again.";

const char* errorText(uint8_t code) {
    switch (code) {
    case 2: return "This character already exists.\nPlaying...";
    case 5:
        return "Another character from this account is currently online in this world.  You must either log in as "
               "that character or wait for it to time out.";
    case 6:
        return "An error has occurred in the synchronization between the login servers and this world.  Please close "
               "your client and try again.";
    case 7:
        return "You have been idle for too long.  If you do not do anything in the next minute, you will be logged "
               "out.";
    default: return kCouldNotAttach;
    }
}

} // namespace

void HandleErrorCode(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 2, "HandleErrorCode")) return;
    const uint8_t code = MessageFields(message, length, 1).u8();
    LoginHooks& h = loginHooks;
    h.closeFrontEndDialogs();
    h.closeWaitingGump();
    const bool list = h.characterListExists();
    const LoginScreen owner = list ? LoginScreen::CharacterList : LoginScreen::None;
    switch (code) {
    case 0:
        if (list)
            h.openWaitingGump(owner, "Incorrect password.");
        else
            h.openClosingWaitingGump(owner, "You entered an incorrect password.  Closing...");
        break;
    case 1:
        if (!list) {
            plat::messageBox("Character does not exist.\n Closing...", "Access Denied!");
            plat::exitProcess(0);
        }
        h.openWaitingGump(owner, "This character does not exist anymore.  You will have to recreate it.");
        h.removeSelectedCharacter();
        break;
    case 5:
        h.closeCreationScreens();
        h.openWaitingGump(owner, errorText(code));
        break;
    case 2: case 6: case 7:
        h.openWaitingGump(owner, errorText(code));
        break;
    default:
        // Above the character list, else above the last front-end screen: the account panel
        // when it is open.
        h.openWaitingGump(list ? owner : h.accountScreenExists() ? LoginScreen::Account : LoginScreen::None,
                          kCouldNotAttach);
        break;
    }
    // The box outlives the login confirmation that may follow at once (code 2 plays on), so
    // that it can be read; the login's end waits for its dismissal.
    h.holdErrorBox();
}

void HandleRegionData(const uint8_t*, int32_t length) {
    // The region record is read whole and not used.
    (void)MessageHolds(length, 110, "HandleRegionData");
}

void HandleTimeOfDay(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 4, "HandleTimeOfDay")) return;
    ByteReader r = MessageFields(message, length, 1);
    const uint8_t hour = r.u8();
    const uint8_t minute = r.u8();
    const uint8_t second = r.u8();
    ingameHooks.setGameClock(hour, minute, second);
}

void HandleStaffData(const uint8_t*, int32_t) {}

} // namespace PacketManager

