/*
 * Turns a help request from the server into HTML in a single box, and turns the menu choices made
 * there into staff speech or text commands. HandleGMQueueEntry parses the message into a local
 * entry, formats it, reuses or creates the box, and then moves the entry into CurrentGMQueueEntry,
 * which GMQueueCommandChosen reads later. A menu choice comes back through OnChildPicked as text
 * and is matched to its command id. Highlight changes go through setHighlight, which updates the
 * global before calling the hook. InstallGMQueueHooks must have run for the world view to follow
 * them.
 */
#include "messenger/GMQueue.h"

#include <cstdio>
#include <strings.h>

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "messenger/ChatGump.h"
#include "messenger/ChatMenu.h"
#include "messenger/ChatMessages.h"
#include "messenger/Messenger.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/LoginState.h"
#include "net/SendOnCurrent.h"
#include "net/ShardConnection.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "world/CObjectManager.h"
#include "world/objects.h"
#include "world/MobileDraw.h"

GMQueueEntry CurrentGMQueueEntry;
int32_t GMHighlightedSerial = -1;

namespace {

// Does not own the box. The constructor sets it, and closeBox, Close and the destructor clear it.
GMQueueBox* g_box = nullptr;

std::u16string latin1(const std::string& text) {
    std::u16string out;
    // The cast through uint8_t stops sign extension where char is signed: byte 0xE9 becomes unit
    // 0x00E9, not 0xFFE9.
    for (char c : text) out.push_back(char16_t(uint8_t(c)));
    return out;
}

// A counted 8-bit text; the part before a zero byte is kept.
std::string countedText(ByteReader& in, size_t count) {
    std::string text(count, '\0');
    // A failed read gives an empty string here; the caller learns of it from the in.ok() check at
    // the end of ReadGMQueueEntry.
    if (!in.bytes(text.data(), count)) return std::string();
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, pattern);
    // Output is cut at 1023 characters plus the terminator. The names in an entry have one-byte
    // lengths, so at most 255 characters each, and the lines built from them fit.
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

const char* typeText(uint32_t type) {
    static const char* const TYPES[] = {"STUCK<BR>", "OTHER<BR>", "HARASSMENT<BR>", "ADVICE<BR>", "TRANSFER<BR>"};
    // The type comes straight from the message. It is unsigned, so this one comparison covers the
    // whole range, and a new type needs both a table row and a higher bound.
    return type < 5 ? TYPES[type] : "UNKNOWN<BR>";
}

void speech(const std::string& text) { messengerHooks.sendSpeech(text.c_str()); }

void sendTextCommand(uint8_t type, const char* text) {
    SendOnCurrentSocket<Msg{0x12}, 64>([&](MessageWriter& m) { BuildTextCommandPacket(m, type, text); });
}

// The customer whose mobile the world draws highlighted (-1: none).
int32_t g_markedCustomer = -1;

void markCustomer(int32_t serial) {
    // Both the mobile losing the mark and the one gaining it are invalidated, since each changes
    // its look. -1 and serials without an object are skipped.
    for (int32_t s : {g_markedCustomer, serial})
        if (s != -1)
            if (CDynamicObj* mobile = CObjectManager::FindObject(uint32_t(s))) mobile->Invalidate();
    g_markedCustomer = serial;
}

void setHighlight(int32_t serial) {
    GMHighlightedSerial = serial;
    messengerHooks.setHighlightedSerial(serial);
}

// The name of the shard of the current connection.
const char* currentShardName() {
    const ShardConnection* c = ShardConnections::FindBySocket(g_currentSocket);
    // Falls back to the login's shard name when the current socket has no connection entry, or has
    // one without a name.
    return c && c->shardName ? c->shardName : LoginState::shardName;
}

void defaultChooser(GMQueueBox* box, int32_t x, int32_t y);
GMQueueMenuChooser g_chooser = defaultChooser;

// The menu as a list in the box, since the window system has no pop-up menus of its own to
// track: submenu headings and separators are shown but pick nothing.
std::vector<ChatItem> menuLines() {
    std::vector<ChatItem> items;
    for (const GMQueueMenuItem& item : GMQueueMenuItems()) {
        // Builds exactly one line per menu item, in the same order, because OnChildPicked uses the
        // line's index as the item's index. The '&' marks are dropped and each depth level adds
        // two blanks, so "Improper H&ousing" at depth 1 becomes "  Improper Housing".
        std::u16string name = item.separator ? u"----" : u"";
        for (int32_t i = 0; i < item.depth; ++i) name += u"  ";
        for (const char* p = item.text; *p; ++p)
            if (*p != '&') name.push_back(char16_t(uint8_t(*p)));
        items.push_back({name, u""});
    }
    return items;
}

void defaultChooser(GMQueueBox* box, int32_t x, int32_t y) {
    // Drops a menu that is still open, so that the box never holds two.
    box->CloseMenu();
    box->menu = new ChatMenu(box, menuLines(), ChatColorCommandMenuBackground);
    // Keeps the whole menu inside the box: with a box 300 wide and a menu 120 wide, x 250 becomes
    // 180. The inner max holds the upper bound at 0 when the menu is larger than the box, as
    // std::clamp needs a lower bound no greater than the upper.
    box->menu->x = std::clamp(x, 0, std::max(box->width - box->menu->width, 0));
    box->menu->y = std::clamp(y, 0, std::max(box->height - box->menu->height, 0));
}

void closeBox() {
    GMQueueBox* box = g_box;
    // Cleared before the close runs, so that GMQueueBox::Current already gives null to anything
    // the closing calls.
    g_box = nullptr;
    if (box) CloseGumpCallback(box);
}

} // namespace

// ---- the message -------------------------------------------------------------------------

bool ReadGMQueueEntry(const uint8_t* message, int32_t length, GMQueueEntry* out) {
    if (!message || length < 0 || !out) return false;
    ByteReader in(message, size_t(length));
    // Fields are read into a local in wire order, so the order of these statements is the message
    // layout. Numbers are big-endian, except for the units of the text.
    GMQueueEntry e;
    // Three bytes of message id and length, then four bytes that are not used.
    in.skip(3 + 4);
    e.entryId = in.u32be();
    e.number2 = in.u32be();
    e.number1 = in.u32be();
    e.customerSerial = in.u32be();
    const uint8_t nameLength = in.u8();
    e.customerName = countedText(in, nameLength);
    e.kept = in.u16be();
    const uint8_t shardLength = in.u8();
    e.shardName = countedText(in, shardLength);
    e.callTime = in.u32be();
    e.facet = in.u16be();
    e.x = in.u32be();
    e.y = in.u32be();
    e.z = in.s32be();
    e.volume = in.u32be();
    e.rank = in.u32be();
    e.unshown = in.u32be();
    e.type = in.u32be();
    e.sameShard = in.u8();
    in.bytes(e.language, 3);
    e.language[3] = 0;
    const uint16_t textLength = in.u16be();
    // The length is checked before any unit is read, so a false count cannot reserve or fill text
    // beyond the message. The units are little-endian although their count is big-endian. In the
    // other branch the skip runs past the end, so that the check below rejects the entry.
    if (in.ok() && in.has(size_t(textLength) * 2)) {
        e.text.reserve(textLength);
        for (uint16_t i = 0; i < textLength; ++i) e.text.push_back(char16_t(in.u16le()));
    } else {
        in.skip(size_t(textLength) * 2);
    }
    // One check covers the reads above. The output is written only after it, so on false the
    // caller's entry is left as it was.
    if (!in.ok()) {
        KVReport::error("HandleGMQueueEntry: a help-queue entry of %d bytes is cut short; it is dropped.\n", length);
        return false;
    }
    *out = std::move(e);
    return true;
}

std::u16string GMQueueEntryHtml(const GMQueueEntry& e) {
    std::string html;
    html += format("Customer: %s %u (%u) %s<BR>", e.customerName.c_str(), e.number1, e.number2,
                   e.customerSerial == 0xFFFFFFFFu ? "Offline" : "");
    html += format("Coords: %s (%u,%u,%d) map %s<BR>", e.shardName.c_str(), e.x, e.y, e.z,
                   e.facet ? "Silvane" : "Duskmere");
    html += format("ID: %u  Rank: %u  Volume: %u<BR>", e.entryId, e.rank, e.volume);
    html += std::string("Type: ") + typeText(e.type);
    std::string wait;
    // Splits seconds into larger units, each added only when the rest exceeds it: 3725 gives "1h
    // ", leaves 125, gives "2m ", leaves 5 and ends as "1h 2m 5s", while 60 stays "60s".
    uint32_t t = e.callTime;
    if (t > 3600) wait += format("%uh ", t / 3600), t %= 3600;
    if (t > 60) wait += format("%um ", t / 60), t %= 60;
    wait += format("%us", t);
    html += "Call Time: " + wait + "<BR>";
    html += format("<BR>[%s] ", e.language);
    // Only the 8-bit part is widened; the request's own text is already in 16-bit units and is
    // appended unchanged.
    return latin1(html) + e.text;
}

void HandleGMQueueEntry(const uint8_t* message, int32_t length) {
    GMQueueEntry entry;
    if (!ReadGMQueueEntry(message, length, &entry)) return;
    // This id means an empty queue. An entry already on show stays, with its box and highlight,
    // because nothing has been touched yet.
    if (entry.entryId == 0xFFFFFFFFu) {
        messengerHooks.showSystemMessage(33, 3, "There is nothing in the queue available to you at this time.");
        return;
    }
    const std::u16string html = GMQueueEntryHtml(entry);
    if (GMQueueBox* box = GMQueueBox::Current()) {
        box->CloseMenu();
        box->SetText(html.c_str(), 0);
    } else {
        box = new GMQueueBox();
        box->SetText(html.c_str(), 0);
    }
    // The entry is moved from here on, so the HTML had to be built before this, and the code below
    // reads the global through e.
    CurrentGMQueueEntry = std::move(entry);
    const GMQueueEntry& e = CurrentGMQueueEntry;

    // Either the message's flag or a name equal but for case counts as the same shard. Otherwise
    // the function returns before setHighlight, since the serial belongs to a mobile in another
    // shard's world.
    if (!e.sameShard && strcasecmp(e.shardName.c_str(), currentShardName()) != 0) {
        messengerHooks.saveConnectionState();
        bool found = false;
        for (const ShardConnection* c : ShardConnections::List())
            if (c->shardName && strcasecmp(c->shardName, e.shardName.c_str()) == 0) found = true;
        // The teleport line is spoken only when a connection to that shard is in the list; without
        // one the game master just gets a notice.
        if (found) {
            const int32_t x = 6000 + messengerHooks.randomBelow(15), y = 2000 + messengerHooks.randomBelow(15);
            speech(format("=tp (%d %d) f", x, y));
        } else {
            const std::string line = format("You are not connected to %s!", e.shardName.c_str());
            messengerHooks.showSystemMessage(33, 3, line.c_str());
        }
        return;
    }
    // An offline customer has serial 0xFFFFFFFF, which becomes -1 here, the value for no
    // highlight.
    setHighlight(int32_t(e.customerSerial));
}

// ---- the box and its menu ------------------------------------------------------------------

const std::vector<GMQueueMenuItem>& GMQueueMenuItems() {
    // Ids 23 to 35 are sent as their distance from 23, so renumbering one changes what the server
    // receives. Lines that pick a command need distinct texts, because OnChildPicked takes the
    // first line whose text matches.
    static const std::vector<GMQueueMenuItem> items = {
        {0, "&Player", 0},
        {GMQ_FIND_PLAYER, "&Find Player", 1},
        {GMQ_GOTO_SCENE, "Goto Scene", 1},
        {GMQ_TRANSFER, "&Transfer", 1},
        {GMQ_JAIL, "&Jail", 1},
        {0, "", 0, true},
        {0, "&Done", 0},
        {23, "&Valid Counselor Call", 1},
        {24, "&Harassment", 1},
        {25, "&Stuck In Map", 1},
        {26, "&Improper Counselor Call", 1},
        {27, "&Lag", 1},
        {28, "&Repeat Caller", 1},
        {29, "&Done without Response", 1},
        {30, "&Macroer - Done", 1},
        {31, "Macroer - &Not Macroing", 1},
        {32, "Macroer - &Busted", 1},
        {33, "Improper H&ousing", 1},
        {34, "&Treasure Chest", 1},
        {35, "&Unreachable Corpse", 1},
        {0, "", 1, true},
        {GMQ_ESCALATE, "&Escalate", 1},
        {0, "", 0, true},
        {GMQ_CLOSE, "&Close", 0},
    };
    return items;
}

GMQueueBox::GMQueueBox() : HTMLBox(nullptr, 0, HTMLFlags::SMALL_FRAME | HTMLFlags::READ_ONLY, 0, false) {
    label = "GMQueueBox";
    Link(this, nullptr);
    Resize(HTMLBoxLastGeometry.x, HTMLBoxLastGeometry.y, HTMLBoxLastGeometry.width, HTMLBoxLastGeometry.height);
    movable = resizable = helpQueueEntry = 1;
    // HandleGMQueueEntry creates a box only when Current gives null, so this does not displace a
    // live one.
    g_box = this;
}

GMQueueBox::~GMQueueBox() {
    // The comparison keeps an older box's destruction from clearing the pointer to a newer one.
    if (g_box == this) g_box = nullptr;
}

GMQueueBox* GMQueueBox::Current() { return g_box; }

void GMQueueBox::Close() {
    if (!IsAlive()) return;
    if (g_box == this) g_box = nullptr;
    menu = nullptr;
    HTMLBox::Close();
}

void GMQueueBox::CloseMenu() {
    ChatMenu* m = menu;
    // Cleared before Destroy, so that a call back into the box during it finds no menu.
    menu = nullptr;
    if (m) m->Destroy(1);
}

void GMQueueBox::OnRButtonDown(int32_t px, int32_t py) {
    if (!helpQueueEntry) return;
    ShowGMQueueMenu(px, py);
}

void GMQueueBox::ShowGMQueueMenu(int32_t px, int32_t py) {
    // The box gives up the mouse first; while it held the capture, the menu would not get the
    // clicks.
    MouseManager::ReleaseCaptureOf(this);
    g_chooser(this, px, py);
}

void GMQueueBox::OnChildPicked(const char16_t* value, CGump* child) {
    if (!child || child != menu) return;
    // Copied before CloseMenu, which destroys the menu that passed the text and may own it.
    const std::u16string picked = value ? value : u"";
    CloseMenu();
    const std::vector<ChatItem> lines = menuLines();
    const std::vector<GMQueueMenuItem>& items = GMQueueMenuItems();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].name == picked) {
            // Headings and separators have id 0, which GMQueueCommandChosen ignores, so picking
            // one merely closes the menu.
            GMQueueCommandChosen(items[i].id);
            return;
        }
}

void SetGMQueueMenuChooser(GMQueueMenuChooser chooser) { g_chooser = chooser ? chooser : defaultChooser; }

void GMQueueCommandChosen(int32_t command) {
    const GMQueueEntry& e = CurrentGMQueueEntry;
    switch (command) {
    // Closing and the player commands return from the switch. The player commands leave the box
    // open, so several can be used on one request, such as going to the player and then jailing.
    case GMQ_CLOSE: closeBox(); return;
    case GMQ_FIND_PLAYER: speech(format("=go #%u", e.customerSerial)); return;
    case GMQ_GOTO_SCENE: speech(format("=tp (%u %u %d) %c", e.x, e.y, e.z, e.facet ? 't' : 'f')); return;
    case GMQ_TRANSFER: speech(format("=tr #%u", e.customerSerial)); return;
    case GMQ_JAIL: speech(format("=ip #%u", e.customerSerial)); return;
    default: break;
    }
    // Lets through 23 to 35 and 37; 0, 36 and other ids do nothing.
    if ((command < GMQ_FIRST_RESOLUTION || command > GMQ_LAST_RESOLUTION) && command != GMQ_ESCALATE) return;
    // The code sent is the distance from the first resolution: 23 gives "0", 35 gives "12" and
    // escalating (37) gives "14".
    const std::string code = format("%d", command - GMQ_FIRST_RESOLUTION);
    sendTextCommand(107, "vislist 0");
    setHighlight(-1);
    sendTextCommand(219, code.c_str());
    closeBox();
}

void ResetGMQueue() {
    closeBox();
    CurrentGMQueueEntry = GMQueueEntry{};
    setHighlight(-1);
}

void InstallGMQueueHooks() {
    // Reads the global at every call, so one installation follows later changes. With no customer
    // marked, -1 is handed over as 0xFFFFFFFF.
    mobileDrawHooks.helpQueueMobile = [] { return uint32_t(GMHighlightedSerial); };
    messengerHooks.setHighlightedSerial = markCustomer;
}
