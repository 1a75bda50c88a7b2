// The dispatch table of server messages by id, the header size of every id, and the
// manager's start-up and shutdown.
#pragma once
#include "core/ByteReader.h"

#include <cstddef>
#include <cstdint>

// A handler gets the whole message (the id at offset 0; a variable-length message's length
// field already in host order) and its length.
using PacketHandler = void (*)(const uint8_t* message, int32_t length);

namespace PacketManager {

// One id and its handler.
struct HandlerEntry {
    uint8_t id;
    PacketHandler handler;
};
// The network layer's own handlers (the login handshake, walking, the world's objects, the
// light), which ResetHandlers puts back; the application's list adds the rest.
const HandlerEntry* BuiltinHandlers(size_t* count);

void startup();
void shutdown();

// 3 for a variable-length id, 1 otherwise.
int32_t MessageHeaderSize(int id);

// The handler of an id (null when none: the message is accepted by length and ignored).
PacketHandler GetHandler(int id);
// Installs a handler and returns the previous one (later subsystems, tests).
PacketHandler SetHandler(int id, PacketHandler handler);
// Puts the built-in table back.
void ResetHandlers();

// Ids that a secondary connection in its game phase passes on.
bool SecondaryAllows(int id);

// The checks the handlers share: a message length as a byte count (a negative length holds
// nothing), and whether a message holds `need` bytes (a shorter one is reported under the
// handler's name and dropped).
size_t MessageSize(int32_t length);
// The reader every handler reads its fields through: over the whole message, placed at
// byte `at` (a read past the end fails the reader and yields zeros).
ByteReader MessageFields(const uint8_t* message, int32_t length, size_t at);
bool MessageHolds(int32_t length, int32_t need, const char* handler);
// The one report of a message whose fields run past its end, before the handler drops it:
// "<owner>::<handler>: short message dropped (<length> bytes)".
void DropShortMessage(const char* owner, const char* handler, int32_t length);
// Whether a cell the server names for the player or the map's centre lies on the map (x
// 0..6143, y 0..4095); one that does not is reported under the handler's name, as
// "<owner>::<handler>: position (<x>, <y>) outside the map; message dropped", and the
// handler drops the message: the player stays where it was.
bool CellOnMap(const char* owner, const char* handler, int32_t x, int32_t y);

// The built-in handlers of this module.
void HandleGlobalLight(const uint8_t* message, int32_t length); // 0x4F
void HandleNoEffect(const uint8_t* message, int32_t length);    // 0x5C, 0x69, 0x6A, 0x73

} // namespace PacketManager
