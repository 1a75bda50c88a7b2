// The character's desktop as the client keeps it (see app/DesktopStore.h): which windows go into
// desktop.kvs, what each record reopens at login, and the save and load around the file that
// ui/Desktop.cpp reads and writes.
#include "app/DesktopStore.h"

#include <algorithm>
#include <cstdio>

#include "app/CApp.h"
#include "app/CharData.h"
#include "app/OptionRegistry.h"
#include "app/config.h"
#include "app/multcli.h"
#include "core/AppState.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CFightingGump.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/OpenGump.h"
#include "ingame/PlayerWindows.h"
#include "media/MusicManager.h"
#include "media/SoundManager.h"
#include "messenger/ChatGump.h"
#include "messenger/ChatMessages.h"
#include "messenger/GMChatGump.h"
#include "messenger/MessengerStores.h"
#include "messenger/MessengerWindows.h"
#include "net/CClientSock.h"
#include "net/CGMSSock.h"
#include "net/ClientMessages.h"
#include "net/LoginState.h"
#include "net/ObjectMessageHooks.h"
#include "net/SendOnCurrent.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/Macros.h"
#include "ui/SkillNames.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

namespace DesktopStore {

namespace {

// Or-ed into the player's serial when a saved paperdoll is asked for again with a double click
// message.
constexpr uint32_t PAPERDOLL_REQUEST = 0x80000000u;
constexpr int32_t BACKPACK_LAYER = 21;
// Saved and restored positions are held to -32767..32767, so a damaged record cannot carry a
// larger coordinate into a window.
constexpr int32_t MAX_POSITION = 32767;
constexpr int32_t MIN_SCREEN_W = 640, MIN_SCREEN_H = 480, MAX_SCREEN_SIDE = 8192;
// The deepest nesting that is saved. carriedDepth and the depth loop in Collect share this bound,
// so change it for both together; it also ends the parent walk if a chain never reaches the
// player.
constexpr int32_t MAX_CONTAINER_DEPTH = 32;

const char* const kFile = "desktop.kvs";
const char* const kDefaultFile = "desktop.zoz";

int32_t clampPosition(int32_t v) { return std::clamp(v, -MAX_POSITION, MAX_POSITION); }

CDynamicObj* backpackOf(CPlayerMobile* player) { return player ? player->layers[BACKPACK_LAYER] : nullptr; }

// The object a window shows: its owner, or for a spellbook window (which names its book by
// serial and has no owner) the book.
CDynamicObj* windowObject(CGump* g) {
    // This test comes first because a spellbook window would otherwise fall through to the owner
    // test and give null. The lookup goes by serial, so callers must be ready for null here too.
    if (g->IsSpellbookGump()) return CObjectManager::FindObject(static_cast<CSpellbookGump*>(g)->bookSerial);
    return g->owner && g->owner->IsDynamic() ? static_cast<CDynamicObj*>(g->owner) : nullptr;
}

// How many holders a carried object has up to the player (1: directly on the player);
// 0 when the player does not carry it.
int32_t carriedDepth(CObj* obj, CPlayerMobile* player) {
    if (!obj || !player || !obj->IsDynamic() || !obj->IsInside(player)) return 0;
    int32_t depth = 0;
    // The count rises before the comparison, so a backpack worn by the player gives 1 and a pouch
    // in that backpack gives 2. An object nested deeper than 32 holders leaves the loop without
    // meeting the player and gives 0, which no pass of Collect asks for.
    for (CDynamicObj* p = static_cast<CDynamicObj*>(obj)->parent; p && depth < MAX_CONTAINER_DEPTH; p = p->parent) {
        ++depth;
        if (p == player) return depth;
    }
    return 0;
}

// Fills in just the fields that window records have in common; the rest keep the defaults of
// DesktopRecord until the caller sets them. The minimized state is cut to its low byte.
DesktopRecord windowRecord(uint8_t type, CGump* g) {
    DesktopRecord d;
    d.type = type;
    d.x = g->x;
    d.y = g->y;
    d.minimized = g->minimized & 0xFF;
    return d;
}

// Adds the size for windows that can be resized, held to 0..65535: a width of 70000 is saved as
// 65535 and a negative one as 0.
DesktopRecord sizedRecord(uint8_t type, CGump* g) {
    DesktopRecord d = windowRecord(type, g);
    d.width = std::clamp(g->width, 0, 0xFFFF);
    d.height = std::clamp(g->height, 0, 0xFFFF);
    return d;
}

// Besides returning the record, this keeps a copy in Desktop::state.savedWindows, so the last
// geometry stays in memory after the save. The index is the distance from DSK_GMCHAT, which
// requires the game masters' chat, web page and messenger types to keep matching the order of that
// array. Unlike windowRecord it keeps the minimized value whole.
DesktopRecord savedWindowRecord(uint8_t type, CGump* g) {
    DesktopRecord d = sizedRecord(type, g);
    d.minimized = g->minimized;
    d.open = 1;
    Desktop::state.savedWindows[type - DSK_GMCHAT] = d;
    return d;
}

// The record of a top-level gump (false for gumps that are not saved this way).
bool recordOf(CGump* g, CPlayerMobile* player, DesktopRecord& d, bool& chatOpen) {
    // Paperdolls and status windows of other mobiles fail this test and are not saved, since the
    // restore can reopen them for the player alone.
    const bool mine = g->owner && g->owner == player;
    if (g->IsPaperdoll() && mine) d = windowRecord(DSK_PAPERDOLL, g);
    else if (g->IsStatusGump() && mine) d = windowRecord(DSK_STATUS, g);
    else if (g->IsTextGump()) d = sizedRecord(DSK_TEXT, g);
    else if (g->IsSpellIconGump()) {
        d = windowRecord(DSK_SPELLICON, g);
        // Saved one higher than the index, so spell index 0 is written as 1 and a 0 in the file
        // means no spell. applyRecord takes the 1 off again.
        d.spell = static_cast<CSpellIconGump*>(g)->spellIndex + 1;
    } else if (g->IsSkillGump()) d = sizedRecord(DSK_SKILLS, g);
    else if (g->IsOptionsGump()) d = windowRecord(DSK_CLIENTCFG, g);
    else if (g->IsFightingGump()) d = windowRecord(DSK_FIGHTING, g);
    else if (g->IsGMChatGump()) d = savedWindowRecord(DSK_GMCHAT, g);
    else if (g == CGumpManager::webPageGump) d = savedWindowRecord(DSK_WEBPAGE, g);
    else if (g->IsMessengerList()) d = savedWindowRecord(DSK_MESSENGER, g);
    else if (g->IsChatGump()) {
        // The chat window updates the kept chat record instead of yielding one of its own. Collect
        // writes that record whether or not a window is open, so returning true here would put the
        // chat in the file twice.
        DesktopRecord& chat = Desktop::state.chat;
        chat.x = g->x;
        chat.y = g->y;
        chat.width = g->width;
        chat.height = g->height;
        chat.minimized = g->minimized;
        // The window's own two words: the sizes of its right and bottom panes.
        if (auto* window = dynamic_cast<ChatGump*>(g)) {
            chat.words[0] = window->rightPaneWidth;
            chat.words[1] = window->bottomPaneHeight;
        }
        chatOpen = true;
        return false;
    } else if (g->IsRadarGump()) {
        d = windowRecord(DSK_RADAR, g);
        // The radar is saved as not minimized whatever its state; its large or small form is what
        // the restore goes by.
        d.minimized = 0;
        d.largeRadar = desktopHooks.radarIsLarge(g) ? 1 : 0;
    } else {
        return false;
    }
    return true;
}

// Takes the view offsets, window position and client size from the live globals and the platform
// window at the moment of saving. applyGeometry is its counterpart at load.
DesktopRecord geometryRecord() {
    DesktopRecord d;
    d.type = DSK_GEOMETRY;
    d.offsetX = viewOffsetX;
    d.offsetY = viewOffsetY;
    GetMainWindowPosition(d.windowX, d.windowY);
    d.screenWidth = clientWidth;
    d.screenHeight = clientHeight;
    d.maximized = plat::windowMaximised() ? 1 : 0;
    return d;
}

// --- files ---

bool characterFile(const char* name, std::string& relative) { return ConfigFile::characterPath(name, relative); }

// The slot number in the name counts from 1: DefaultChar 0 gives desktop.kv1 and 4 gives
// desktop.kv5. Callers check the range 0 to 4 first.
std::string slotFile() {
    char name[24]; // room for any int
    std::snprintf(name, sizeof name, "desktop.kv%d", int(DefaultChar) + 1);
    return name;
}

// Chooses one destination and does not try another when it fails: with a character folder the slot
// file is left alone, even if the folder cannot be made. Without one, DefaultChar must be 0 to 4
// or nothing is written.
bool writeDesktopBytes(const std::string& bytes) {
    std::string relative;
    if (characterFile(kFile, relative)) {
        const std::string full = std::string(FileManager::getHDPath()) + relative;
        // Everything before the last slash is the folder, which has to exist before the file can
        // be put into it.
        const std::string folder = full.substr(0, full.rfind('/'));
        if (!plat::makeDirectories(plat::toNativePath(folder.c_str()).c_str())) {
            KVReport::error("CGumpManager::SaveDesktop: could not create directory: %s\n", folder.c_str());
            return false;
        }
        return ConfigFile::replace(ConfigFile::pathFor(relative.c_str()), bytes, false);
    }
    if (DefaultChar < 0 || DefaultChar > 4) {
        KVReport::warning("CGumpManager::SaveDesktop: no character folder and no slot file for slot %d.\n",
                          int(DefaultChar));
        return false;
    }
    return ConfigFile::replace(ConfigFile::pathFor(slotFile().c_str()), bytes, false);
}

// The desktop to read: the character's, the slot's, or the default one.
bool readDesktopBytes(std::string& bytes, bool& isDefault) {
    isDefault = false;
    std::string relative;
    // A character path that exists but whose file cannot be loaded does not end the search. A
    // character without a desktop of its own therefore still picks up the slot file, and after
    // that the default.
    if (characterFile(kFile, relative) && ConfigFile::load(relative.c_str(), bytes)) return true;
    if (DefaultChar >= 0 && DefaultChar <= 4 && ConfigFile::load(slotFile().c_str(), bytes)) return true;
    if (ConfigFile::load(kDefaultFile, bytes)) {
        // Set for the default file alone. It tells Apply to accept a serial that is not the
        // player's, and the container record to use the player's own backpack.
        isDefault = true;
        return true;
    }
    return false;
}

// --- applying records ---

bool connected() { return g_currentSocket && g_currentSocket->IsOpen(); }

void placeAt(CGump* g, int32_t x, int32_t y) {
    g->x = clampPosition(x);
    g->y = clampPosition(y);
}

// Copies what a window needs when it opens later, after the server has answered. The position is
// clamped here, so whoever takes the pending placement gets it already within range.
Desktop::PendingPlacement pendingOf(const DesktopRecord& d) {
    Desktop::PendingPlacement p;
    p.type = d.type;
    p.serial = d.serial;
    p.minimized = d.minimized;
    p.page = d.page;
    p.width = d.width;
    p.height = d.height;
    p.x = clampPosition(d.x);
    p.y = clampPosition(d.y);
    return p;
}

// A ghost's containers and spellbooks are not queued for opening.
void queueCarried(uint32_t serial, bool ghost) {
    if (!ghost) Desktop::Enqueue(serial);
}

// The journal and the skills window keep sizes a screen can show.
void resizeSaved(CGump* g, int32_t width, int32_t height) {
    // The upper limits never fall below 640 by 480, even with a smaller back buffer. That keeps
    // each maximum above its minimum, which std::clamp requires.
    const int32_t maxW = std::max(BackBuffer.width, MIN_SCREEN_W), maxH = std::max(BackBuffer.height, MIN_SCREEN_H);
    // A record without a usable size leaves the window at the size it opened with.
    if (width <= 0 || height <= 0) return;
    g->Resize(std::clamp(width, 8, maxW), std::clamp(height, 1, maxH), 0);
}

// The screen size is checked before anything is changed, so a refused record leaves the client
// size, the offsets and windowPlacementPending as they were. Sizes from 640 by 480 up to 8192 on a
// side are taken.
void applyGeometry(const DesktopRecord& d) {
    if (d.screenWidth < MIN_SCREEN_W || d.screenHeight < MIN_SCREEN_H || d.screenWidth > MAX_SCREEN_SIDE ||
        d.screenHeight > MAX_SCREEN_SIDE) {
        KVReport::warning("CGumpManager::LoadDesktop: a screen of %d x %d is outside what the client can show; the "
                          "window keeps its size.\n",
                          int(d.screenWidth), int(d.screenHeight));
        return;
    }
    clientWidth = d.screenWidth;
    clientHeight = d.screenHeight;
    if (FullScreen) {
        // In full screen the saved client size is still taken over, but the view starts at the
        // corner and the window is neither moved nor resized.
        viewOffsetX = viewOffsetY = 0;
    } else {
        // An offset may not lie beyond the saved screen: with a width of 800, an offset of 900
        // becomes 800 and -5 becomes 0.
        viewOffsetX = std::clamp(d.offsetX, 0, d.screenWidth);
        viewOffsetY = std::clamp(d.offsetY, 0, d.screenHeight);
        Display::SetWindowViewOffsets(viewOffsetX, viewOffsetY);
        SetWindowClientSize(clampPosition(d.windowX), clampPosition(d.windowY), d.screenWidth, d.screenHeight);
        // Maximising comes after the normal position and size are set. Records of the older
        // geometry type share this function, but their maximized field is not consulted.
        if (d.type == DSK_GEOMETRY && d.maximized == 1) plat::maximiseWindow(true);
    }
    Desktop::state.windowPlacementPending = false;
}

// Restores one record. Some windows are built or opened here at once; the paperdoll, skills,
// containers and spellbooks depend on the server, so their placement is put on the pending list
// and a request is sent or queued. Each case must cope with a missing player, for whom the serial
// is 0.
void applyRecord(const DesktopRecord& d, bool isDefault) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    const bool ghost = CObjectManager::PlayerIsGhost();
    const uint32_t me = player ? player->serial : 0;
    switch (d.type) {
    case DSK_PAPERDOLL:
        if (ghost || !player) break;
        // The placement is recorded before the request goes out, so that it is already waiting
        // when the paperdoll opens.
        Desktop::AddPending(pendingOf(d));
        SendDoubleClick(me | PAPERDOLL_REQUEST);
        break;
    case DSK_STATUS: {
        if (!player) break;
        // The status window needs no answer to exist: it is created and linked now, and the query
        // afterwards asks for the figures. It is remembered in restoredStatus.
        auto* status = new CStatusGump(player, d.minimized == 1);
        placeAt(status, d.x, d.y);
        CGump::Link(status, nullptr);
        SendMobileQuery(4, me);
        Desktop::state.restoredStatus.set(status);
        break;
    }
    case DSK_TEXT: {
        CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0);
        if (!journal) {
            KVReport::warning("CGumpManager::LoadDesktop, case 'DSK_TEXT': Prevented client crash by testing for return "
                              "value from 'CGumpManager::OpenGump(NULL,7,NULL,FALSE);'. It is NULL!\n");
            break;
        }
        // Size first, then the minimized state, then the position, so the saved coordinates have
        // the last word whatever the earlier steps did to the window.
        resizeSaved(journal, d.width, d.height);
        if (d.minimized == 1) CGump::Minimize(journal);
        placeAt(journal, d.x, d.y);
        break;
    }
    case DSK_CONTAINER: {
        Desktop::PendingPlacement p = pendingOf(d);
        // The default desktop is not tied to one character, so the serial in its container record
        // is replaced by that of the player's backpack. The placement and the queued request below
        // must use the same replaced serial to match each other.
        if (isDefault) {
            if (CDynamicObj* pack = backpackOf(player)) p.serial = pack->serial;
        }
        Desktop::AddPending(p);
        queueCarried(p.serial, ghost);
        break;
    }
    case DSK_SKILLS:
        Desktop::AddPending(pendingOf(d));
        SendMobileQuery(5, me);
        SetSkillGumpFlag(true);
        break;
    case DSK_SPELLBOOK:
        Desktop::AddPending(pendingOf(d));
        queueCarried(d.serial, ghost);
        break;
    case DSK_CLIENTCFG: {
        CGump* options = CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0);
        if (!options) {
            KVReport::warning("CGumpManager::LoadDesktop, case 'DSK_CLIENTCFG': Prevented client crash by testing for "
                              "return value from 'CGumpManager::OpenGump(NULL,5000,NULL,FALSE);'. It is NULL!\n");
            break;
        }
        if (d.minimized == 1) CGump::Minimize(options);
        placeAt(options, d.x, d.y);
        break;
    }
    case DSK_FIGHTING: {
        // There is one fighting window at a time; if it is already up, the record is dropped and
        // the window stays where it is.
        if (CGumpManager::fightingGump) break;
        // A window saved minimized is built at 0,0 and gets its saved position after it has been
        // minimized; otherwise the saved position goes straight to the constructor.
        auto* fighting = new CFightingGump(d.minimized == 1 ? 0 : clampPosition(d.x), d.minimized == 1 ? 0 : clampPosition(d.y));
        CGumpManager::fightingGump = fighting;
        CGump::Link(fighting, nullptr);
        if (d.minimized == 1) {
            CGump::Minimize(fighting);
            placeAt(fighting, d.x, d.y);
        }
        break;
    }
    case DSK_SPELLICON:
        // File values run from 1 to SPELL_COUNT. The check must precede the subtraction below,
        // where a 0 would turn into index -1.
        if (d.spell < 1 || d.spell > SPELL_COUNT) {
            KVReport::warning("CGumpManager::LoadDesktop: spell icon of spell %d, which does not exist; dropped.\n",
                              int(d.spell));
            break;
        }
        CGump::Link(new CSpellIconGump(clampPosition(d.x), clampPosition(d.y), d.spell - 1), nullptr);
        break;
    case DSK_HELPPOSITION:
        Desktop::state.helpX = clampPosition(d.x);
        Desktop::state.helpY = clampPosition(d.y);
        break;
    case DSK_CHAT: {
        Desktop::state.chat = d;
        Desktop::state.chat.x = clampPosition(d.x);
        Desktop::state.chat.y = clampPosition(d.y);
        // The chat window opens where it was, with its panes as they were (the window keeps
        // them within its limits); a record that never saw a window leaves the default.
        if (d.width > 0 && d.height > 0) {
            const DesktopRecord& c = Desktop::state.chat;
            g_chatPlacement = ChatPlacement{c.x, c.y, std::min(c.width, MAX_SCREEN_SIDE), std::min(c.height, MAX_SCREEN_SIDE),
                                            c.words[0], c.words[1], c.minimized ? 1 : 0};
        }
        bool chatOpen = false;
        // Looks for a living chat window first, so a second one is not requested. The request also
        // needs an open connection, while the placement above is kept either way.
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsAlive() && g->IsChatGump()) chatOpen = true;
        if (d.open == 1 && !chatOpen && connected()) SendOpenChat(u"");
        break;
    }
    case DSK_GEOMETRY_OLD:
    case DSK_GEOMETRY: applyGeometry(d); break;
    case DSK_GMCHAT:
    case DSK_WEBPAGE:
    case DSK_MESSENGER: {
        // The rectangle is the file's: kept on a screen the client can show.
        DesktopRecord kept = d;
        kept.x = clampPosition(d.x);
        kept.y = clampPosition(d.y);
        kept.width = std::clamp(d.width, 0, MAX_SCREEN_SIDE);
        kept.height = std::clamp(d.height, 0, MAX_SCREEN_SIDE);
        // The record is marked open for the game masters' chat whatever the file says; the web
        // page and messenger keep the file's flag, which decides below whether they reopen.
        if (d.type == DSK_GMCHAT) kept.open = 1;
        Desktop::state.savedWindows[d.type - DSK_GMCHAT] = kept;
        // The game masters' chat opens where it was.
        if (d.type == DSK_GMCHAT && kept.width > 0 && kept.height > 0) {
            ChatPlacement& gm = g_gmChatPlacement;
            gm.x = kept.x, gm.y = kept.y, gm.width = kept.width, gm.height = kept.height;
            gm.minimized = kept.minimized ? 1 : 0;
        }
        // The web page and mailbox windows reopen on a messenger connection that is up.
        const bool messenger = g_messengerSocket && g_messengerSocket->IsOpen();
        if (d.type == DSK_WEBPAGE && d.open == 1 && !CGumpManager::webPageGump && messenger) OpenWebPageGump();
        if (d.type == DSK_MESSENGER && d.open == 1 && !CGumpManager::messengerListGump && messenger)
            OpenMessengerGump();
        break;
    }
    case DSK_RADAR: {
        // 5010 opens the large radar and 5011 the small one, matching the largeRadar field written
        // by recordOf.
        CGump* radar = CGumpManager::OpenGump(nullptr, d.largeRadar == 1 ? 5010 : 5011, nullptr, 0, 0);
        if (!radar) break;
        placeAt(radar, d.x, d.y);
        Desktop::state.restoredRadar.set(radar);
        break;
    }
    default: break; // types above 16 carry nothing
    }
}

// The open-container message's window: a queued container or spellbook takes its place.
void applySavedPlacement(CGump* g) {
    if (!g || !g->IsAlive()) return;
    CDynamicObj* shown = windowObject(g);
    if (!shown) return;
    const uint32_t serial = shown->serial;
    // The window goes in as the third argument for a spellbook and the second for a container,
    // with null for the other. Other kinds of window are left alone.
    if (g->IsSpellbookGump()) ApplySavedGumpPlacement(serial, nullptr, g);
    else if (g->IsContainerGump()) ApplySavedGumpPlacement(serial, g, nullptr);
}

// Pages count from 1. For a book of 8 pages, 3 is opened through OpenPair, while 0 or 9 is logged
// and answered with false, leaving the book as it is.
bool setSpellbookPage(CGump* g, int32_t page) {
    if (!g || !g->IsSpellbookGump()) return false;
    auto* book = static_cast<CSpellbookGump*>(g);
    if (page < 1 || page > book->pageCount) {
        KVReport::warning("CGumpManager::LoadDesktop: page %d of a spellbook of %d pages; the book opens where it "
                          "would.\n",
                          int(page), int(book->pageCount));
        return false;
    }
    book->OpenPair(page);
    return true;
}

} // namespace

// The order of the records matters, because Apply works through them in file order and queues
// requests as it goes.
DesktopFile Collect() {
    DesktopFile file;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    file.serial = player ? player->serial : 0;
    bool chatOpen = false;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!g->IsAlive()) break;
        DesktopRecord d;
        if (recordOf(g, player, d, chatOpen)) file.records.push_back(d);
    }
    // Starts from the kept record, so the place of a chat window closed earlier is still saved;
    // just the open flag tells whether it is up now.
    DesktopRecord chat = Desktop::state.chat;
    chat.type = DSK_CHAT;
    chat.open = chatOpen ? 1 : 0;
    file.records.push_back(chat);
    file.records.push_back(geometryRecord());
    // Outer containers before the ones inside them.
    for (int32_t depth = 1; depth <= MAX_CONTAINER_DEPTH; ++depth) {
        bool wroteContainer = false;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
            if (!g->IsAlive()) break;
            CDynamicObj* shown = windowObject(g);
            if (!shown || carriedDepth(shown, player) != depth) continue;
            const uint32_t serial = shown->serial;
            if (g->IsContainerGump()) {
                DesktopRecord d = windowRecord(DSK_CONTAINER, g);
                d.serial = serial;
                file.records.push_back(d);
                wroteContainer = true;
            } else if (g->IsSpellbookGump()) {
                DesktopRecord d = windowRecord(DSK_SPELLBOOK, g);
                d.serial = serial;
                // The page is saved in one byte.
                d.page = static_cast<CSpellbookGump*>(g)->currentPage & 0xFF;
                file.records.push_back(d);
            }
        }
        // A level without a container window ends the search: a bag at depth 3 is saved only if
        // some container was written at depths 1 and 2. A spellbook does not count as a container
        // here.
        if (!wroteContainer) break;
    }
    DesktopRecord help;
    help.type = DSK_HELPPOSITION;
    help.x = Desktop::state.helpX;
    help.y = Desktop::state.helpY;
    file.records.push_back(help);
    return file;
}

bool Save() {
    // Outside the world there is nothing to save, which counts as success and leaves the macros
    // and settings unwritten too.
    if (!AppState::inWorld || !CObjectManager::PlayerInWorld()) return true;
    const std::string bytes = WriteDesktopFile(Collect());
    // A failed write keeps the old file; the macros and settings are saved either way.
    const bool written = writeDesktopBytes(bytes);
    if (!written) KVReport::error("CGumpManager::SaveDesktop: the desktop could not be written.\n");
    CApp::SaveMacros();
    uiHooks.saveSkillGroups();
    SaveConfigOptions();
    return written;
}

void SaveAtExit() {
    if (!AppState::inWorld || !CObjectManager::PlayerInWorld()) return;
    // The result is not looked at: the messenger's stores are emptied even when the desktop could
    // not be written.
    CGumpManager::SaveDesktop();
    ResetAddressBook();
    ResetMessageTable();
}

int32_t Apply(const DesktopFile& file, bool isDefault) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    const uint32_t me = player ? player->serial : 0;
    // A desktop's serials mean nothing to another character, so a mismatch restores nothing and
    // leaves the restore state untouched. The default desktop is exempt.
    if (file.serial != me && !isDefault) {
        KVReport::message("CGumpManager::LoadDesktop: the desktop belongs to another character; nothing restored.\n");
        return 0;
    }
    // Raised before the records are applied, since applying them already sends requests. It stays
    // up on return while placements are pending and is dropped at once when there are none.
    Desktop::state.restoreInProgress = true;
    Desktop::state.pending.clear();
    for (const DesktopRecord& d : file.records) applyRecord(d, isDefault);
    if (Desktop::state.pending.empty()) Desktop::state.restoreInProgress = false;
    return int32_t(Desktop::state.pending.size());
}

int32_t Load() {
    // The reset has to come before the fields set below, or it would wipe them.
    Desktop::Reset();
    Desktop::state.lastRequestTick = plat::getTickCount();
    // Stays set when no desktop is found or its geometry is refused; applyGeometry clears it once
    // a screen size has been accepted.
    Desktop::state.windowPlacementPending = true;
    CApp::LoadMacros();
    uiHooks.loadSkillGroups();
    LoadSkillNames();
    CApp::LoadCharData();
    // The account login chose not to keep the password: the character's settings drop it.
    if (LoginState::forgetSavedPassword) {
        saveConfigDirective(CFG_RememberAcctPW, "no");
        saveConfigDirective(CFG_AcctPassword, "");
        saveConfigDirective(CFG_NumPassTries, "-1");
    }
    MusicManager::Enable(Music);
    SoundManager::Enable(Sound);
    if (Sound) SoundManager::SetVolume(SoundVol);
    std::string bytes;
    bool isDefault = false;
    // Macros, skill groups, character data and sound are in place by now, so a character without a
    // desktop file still gets those.
    if (!readDesktopBytes(bytes, isDefault)) return 0;
    if (isDefault) {
        Desktop::state.defaultDesktop = true;
        Desktop::state.paperdollBesideView = true;
        // Done before Apply because applyGeometry tests FullScreen, and in full screen it would
        // ignore the window position and offsets of the default desktop.
        if (FullScreen) SwitchToWindowed();
    }
    DesktopFile file;
    if (!ReadDesktopFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file)) {
        KVReport::warning("CGumpManager::LoadDesktop: the desktop file has no header; nothing restored.\n");
        return 0;
    }
    return Apply(file, isDefault);
}

// Must run before the first login or save, as the gump manager and the object messages reach this
// code through these hooks.
void Install() {
    desktopHooks.saveDesktop = Save;
    desktopHooks.loadDesktop = Load;
    desktopHooks.setSpellbookPage = setSpellbookPage;
    objectMessageHooks.applySavedPlacement = applySavedPlacement;
}

} // namespace DesktopStore
