/*
 * Maps each message id to the function that handles it and offers the checks that handlers share.
 * The table is filled from kBuiltins during static initialisation; SetHandler then replaces single
 * entries and ResetHandlers returns to the built-in state. Handlers read through MessageFields,
 * and when a message is too short or names a cell off the map, the helpers here log it while the
 * handler itself has to return.
 */
#include "net/PacketManager.h"

#include "core/KVReport.h"
#include "net/LoginHandshake.h"
#include "net/MessageTable.h"
#include "net/ObjectMessages.h"
#include "net/PacketCodec.h"
#include "net/WalkMessages.h"
#include "world/MapGeometry.h"
#include "world/thelightthingie.h"

namespace {

// Indexed directly by message id; a null entry means that no handler is installed.
PacketHandler g_handlers[256];

using Builtin = PacketManager::HandlerEntry;

// The handlers of this module; the layers above install theirs through SetHandler at
// start-up (app). Every other id of the table is accepted by its length and ignored.
const Builtin kBuiltins[] = {
    {0x1B, LoginHandshake::HandleLoginConfirm},
    {0x55, LoginHandshake::HandleLoginComplete},
    {0x81, LoginHandshake::HandleCombinedLoginList},
    {0x82, LoginHandshake::HandleLoginRefused},
    {0x85, LoginHandshake::HandleCharacterRefused},
    {0x86, LoginHandshake::HandleCharacterListUpdate},
    {0x8C, LoginHandshake::HandleRelay},
    {0xA8, LoginHandshake::HandleServerList},
    {0xA9, LoginHandshake::HandleCharacterList},
    {0xBD, LoginHandshake::HandleVersionRequest},
    {0xBE, LoginHandshake::HandleValueRequest},
    {0x20, PacketManager::HandlePlayerUpdate},
    {0x21, PacketManager::HandleWalkRefused},
    {0x22, PacketManager::HandleWalkAccepted},
    {0x4F, PacketManager::HandleGlobalLight},
    {0x5C, PacketManager::HandleNoEffect},
    {0x69, PacketManager::HandleNoEffect},
    {0x6A, PacketManager::HandleNoEffect},
    {0x73, PacketManager::HandleNoEffect},
    // The world's objects, containers, pick-up answers, death and status values.
    {0x1A, PacketManager::HandleWorldItem},
    {0x1D, PacketManager::HandleDeleteObject},
    {0x23, PacketManager::HandleDragAnimation},
    {0x24, PacketManager::HandleOpenContainer},
    {0x25, PacketManager::HandleContainerItem},
    {0x27, PacketManager::HandlePickUpRefused},
    {0x28, PacketManager::HandleDropRefused},
    {0x29, PacketManager::HandleDropAccepted},
    {0x2C, PacketManager::HandleDeathScreen},
    {0x2D, PacketManager::HandleMobileAttributes},
    {0x2E, PacketManager::HandleEquipItem},
    {0x2F, PacketManager::HandleCombatant},
    {0x39, PacketManager::HandleGroup},
    {0x3C, PacketManager::HandleContainerContents},
    {0x76, PacketManager::HandleMapChange},
    {0x77, PacketManager::HandleMobileMoving},
    {0x78, PacketManager::HandleIncomingMobile},
    {0x89, PacketManager::HandleCorpseEquipment},
    {0x90, PacketManager::HandleMapDisplay},
    {0xA1, PacketManager::HandleHitPoints},
    {0xA2, PacketManager::HandleMana},
    {0xA3, PacketManager::HandleStamina},
    {0xC4, PacketManager::HandleObjectMark},
};

bool installBuiltins() {
    // Clearing first removes handlers that SetHandler added for ids outside kBuiltins.
    for (PacketHandler& h : g_handlers) h = nullptr;
    for (const Builtin& b : kBuiltins) g_handlers[b.id] = b.handler;
    // The result is constant; it exists so that the call can initialise g_installed.
    return true;
}

// Runs the fill before main. The order between source files is not fixed, so a SetHandler call
// from another file's static initialiser could be overwritten by it.
const bool g_installed = installBuiltins();

} // namespace

namespace PacketManager {

void startup() { KVReport::message("PacketManager::startup: begin.\n"); }

// The main window has no menu to destroy, and nothing of this manager needs releasing.
void shutdown() {}

// The 3 bytes are the id and the 16-bit length behind it; a fixed-length message has the id alone.
int32_t MessageHeaderSize(int id) { return MessageIsVariable(id) ? 3 : 1; }

PacketHandler GetHandler(int id) {
    (void)g_installed;
    return id >= 0 && id < 256 ? g_handlers[id] : nullptr;
}

// A null handler empties the entry. A null result can mean either an id out of range or an entry
// that was empty before.
PacketHandler SetHandler(int id, PacketHandler handler) {
    if (id < 0 || id >= 256) return nullptr;
    PacketHandler previous = g_handlers[id];
    g_handlers[id] = handler;
    return previous;
}

// Handlers installed from outside are lost here and have to be set again by their owners.
void ResetHandlers() { installBuiltins(); }

// The count pointer must not be null, since it is written unchecked. The returned table is static
// and stays valid.
const HandlerEntry* BuiltinHandlers(size_t* count) {
    *count = sizeof kBuiltins / sizeof kBuiltins[0];
    return kBuiltins;
}

// Passing this test does not mean that a handler exists: 0xBF is let through but has no entry in
// kBuiltins.
bool SecondaryAllows(int id) {
    switch (id) {
    case 0x0E: case 0x1B: case 0x33: case 0x35: case 0x73: case 0x8C:
    case 0xA9: case 0xBD: case 0xBE: case 0xBF: case 0xC3:
        return true;
    default:
        return false;
    }
}

void HandleGlobalLight(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 1);
    uint8_t level = r.u8();
    // Tested before the level is used, because a failed read yields 0, which would otherwise be
    // taken for a real light level.
    if (!r.ok()) {
        DropShortMessage("PacketManager", "HandleGlobalLight", length);
        return;
    }
    // The lighting refreshes the radar and redraws the view on a change.
    if (level != thelightthingie::GetGlobalLightLevel()) thelightthingie::SetGlobalLightLevel(level);
}

// Without the test a length of -1 would convert to the largest size_t and lift the reader's bound.
size_t MessageSize(int32_t length) { return length > 0 ? size_t(length) : 0; }

// Positions count from the id at byte 0, unlike the PacketGet offsets, which start behind the
// header. A fixed-length message therefore has its first field at 1, a variable-length one at 3.
ByteReader MessageFields(const uint8_t* message, int32_t length, size_t at) {
    ByteReader r(message, MessageSize(length));
    r.seek(at);
    return r;
}

// The needed length includes the header bytes, and a message of exactly that length passes.
bool MessageHolds(int32_t length, int32_t need, const char* handler) {
    if (length >= need) return true;
    DropShortMessage("PacketManager", handler, length);
    return false;
}

// Only writes the report; the calling handler must still return by itself.
void DropShortMessage(const char* owner, const char* handler, int32_t length) {
    KVReport::error("%s::%s: short message dropped (%d bytes)\n", owner, handler, int(length));
}

bool CellOnMap(const char* owner, const char* handler, int32_t x, int32_t y) {
    if (MapGeometry::InMap(x, y)) return true;
    KVReport::error("%s::%s: position (%d, %d) outside the map; message dropped\n", owner, handler, int(x), int(y));
    return false;
}

// Gives its ids a non-null entry, so GetHandler finds a handler for them although nothing is done
// with the message.
void HandleNoEffect(const uint8_t*, int32_t) {}

} // namespace PacketManager
