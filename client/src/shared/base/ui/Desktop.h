// The desktop of a character: where its windows were when it left the world, written to
// its desktop.kvs and read back at the next login.
//
// The file (little-endian): uint32 the player's serial, then records of a type byte and the
// type's payload to the end of the file. This unit holds the file's records (reading and
// writing bytes), the restore state the login leaves behind (the pending placements, the
// queue of containers and spellbooks still to be opened, the default-desktop flags) and
// the steps that work that state off: one open request every 3 seconds and the placing of
// each window as the server opens it. Which windows are written and what a record opens
// is the composition root's (app/DesktopStore).
#pragma once
#include "core/HookTable.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/GumpRef.h"

class CGump;

enum DesktopRecordType : uint8_t {
    DSK_PAPERDOLL = 0,
    DSK_STATUS = 1,
    DSK_TEXT = 2,
    DSK_CONTAINER = 3,
    DSK_SKILLS = 4,
    DSK_SPELLBOOK = 5,
    DSK_CLIENTCFG = 6,
    DSK_FIGHTING = 7,
    DSK_SPELLICON = 8,
    DSK_HELPPOSITION = 9,
    DSK_CHAT = 10,
    DSK_GEOMETRY_OLD = 11,
    DSK_GMCHAT = 12,
    DSK_WEBPAGE = 13,
    DSK_MESSENGER = 14,
    DSK_RADAR = 15,
    DSK_GEOMETRY = 16,
    DSK_LAST_TYPE = 16,
};

// One record. Only the fields of its type are written and read:
//   0, 1, 6, 7   x, y, minimized
//   2, 4         x, y, minimized, width, height (uint16)
//   3            x, y, serial, minimized
//   5            x, y, minimized, page, serial
//   8            x, y, spell
//   9            x, y
//   10           x, y, width, height, words[0], words[1], minimized, open
//   12, 13, 14   x, y, width, height, minimized, open
//   15           x, y, largeRadar
//   11, 16       offsetX, offsetY, windowX, windowY, screenWidth, screenHeight (16: maximized)
//   17-255       nothing
struct DesktopRecord {
    uint8_t type = 0;
    int32_t x = 0, y = 0;
    int32_t minimized = 0;
    int32_t width = 0, height = 0;
    uint32_t serial = 0;
    int32_t page = 0;
    int32_t spell = 0;
    int32_t words[2] = {0, 0};
    int32_t open = 0;
    int32_t largeRadar = 0;
    int32_t offsetX = 0, offsetY = 0, windowX = 0, windowY = 0, screenWidth = 0, screenHeight = 0;
    int32_t maximized = 0;
};

struct DesktopFile {
    uint32_t serial = 0;
    std::vector<DesktopRecord> records;
};

// Reads the bytes of a desktop file. False when they hold no header; a record cut short by
// the end of the bytes ends the reading (logged) with the records before it kept.
bool ReadDesktopFile(const uint8_t* data, size_t size, DesktopFile& out);
// The bytes of a desktop file.
std::string WriteDesktopFile(const DesktopFile& file);
// Appends one record's bytes.
void AppendDesktopRecord(std::string& out, const DesktopRecord& record);

namespace Desktop {

constexpr int32_t MAX_PENDING = 50;
constexpr uint32_t REQUEST_INTERVAL_MS = 3000;

// A window of the loaded desktop still waiting for its window to arrive.
struct PendingPlacement {
    uint8_t type = 0;
    uint32_t serial = 0;
    int32_t minimized = 0;
    int32_t page = 0;
    int32_t width = 0, height = 0;
    int32_t x = 0, y = 0;
};

struct RestoreState {
    std::vector<PendingPlacement> pending; // at most MAX_PENDING
    std::vector<uint32_t> queue;           // containers and spellbooks to open, in order
    bool queueEmpty = true;
    uint32_t lastRequestTick = 0; // the tick count of the last request
    bool backpackOpened = false;
    bool restoreInProgress = false;
    // Set at the start of a load, cleared when a geometry record placed the main window.
    bool windowPlacementPending = false;
    // The desktop came from desktop.zoz; the next paperdoll goes beside the game view.
    bool defaultDesktop = false;
    bool paperdollBesideView = false;
    // The radar and status bar the load made (the login places them beside the game view
    // after a default desktop); cleared when those windows close.
    GumpRef restoredRadar;
    GumpRef restoredStatus;
    // Record 10's values (kept from the last load or save when no chat window is open) and
    // record 9's help-popup position.
    DesktopRecord chat;
    int32_t helpX = 0, helpY = 0;
    // The last rectangle, minimised and open flags of the GM chat, web page and messenger
    // list windows (records 12, 13, 14), kept from the last load or save.
    DesktopRecord savedWindows[3];
};
extern RestoreState state;

// Adds a pending placement; false (logged) when the table is full.
bool AddPending(const PendingPlacement& placement);
// Appends a serial to the request queue.
void Enqueue(uint32_t serial);
// Forgets everything of the last restore but the kept window values (a new load).
void Reset();
// The first pending placement of a type (and, for containers and spellbooks, a serial), or
// null: the paperdoll, status and skills windows take theirs when the server opens them.
const PendingPlacement* FindPending(uint8_t type, uint32_t serial = 0);
// Takes the first pending placement of a type (and serial, as FindPending) out of the table
// into `out`; false when there is none. Once the table is empty the restore is over.
bool TakePending(uint8_t type, PendingPlacement& out, uint32_t serial = 0);

} // namespace Desktop

// One step of the desktop restore: at most one open request every 3 seconds. Called every
// world tick; nothing while the queue is empty.
void SendNextGumpRequest();
// A container or spellbook window the server opened: when it was queued, it leaves the
// queue and takes its saved place (either gump may be null).
void ApplySavedGumpPlacement(uint32_t serial, CGump* containerGump, CGump* spellbookGump);
// Empties the request queue (the KillGumpOpen macro action).
void ClearGumpRequestQueue();

// What the restore asks of the layers above.
struct DesktopHooks {
    // Writes the character's desktop (false when its file could not be written), and reads
    // it back returning the number of pending placements (CGumpManager::SaveDesktop and
    // LoadDesktop).
    bool (*saveDesktop)() = [] {
        HookNotWired("DesktopHooks::saveDesktop");
        return false;
    };
    int32_t (*loadDesktop)() = [] {
        HookNotWired("DesktopHooks::loadDesktop");
        return 0;
    };
    // Whether a radar window shows its large form (kind 5010) rather than the small one.
    bool (*radarIsLarge)(CGump* radar) = [](CGump*) {
        HookNotWired("DesktopHooks::radarIsLarge");
        return false;
    };
    // A spellbook window turns to a page (1-based index page); false when the book has no
    // such page.
    bool (*setSpellbookPage)(CGump* spellbook, int32_t page) = [](CGump*, int32_t) {
        HookNotWired("DesktopHooks::setSpellbookPage");
        return false;
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("saveDesktop", &DesktopHooks::saveDesktop);
        visit("loadDesktop", &DesktopHooks::loadDesktop);
        visit("radarIsLarge", &DesktopHooks::radarIsLarge);
        visit("setSpellbookPage", &DesktopHooks::setSpellbookPage);
    }
};
static_assert(HookTableListsEveryEntry<DesktopHooks>());
extern DesktopHooks desktopHooks;
