// The server's extended command (message 0xBF): fast-walk keys, help mail for the
// messenger, closing server-described gumps, the party and the map facet. It also arrives
// on secondary connections, whose walk keys and facet are kept in their connection record.
#pragma once
#include <cstdint>

namespace PacketManager {

void HandleExtendedCommand(const uint8_t* message, int32_t length);
// Sub-command 6: the party command byte at offset 5 and its fields.
void HandlePartyCommand(const uint8_t* message, int32_t length);

// The longest party text taken from a message, in characters.
constexpr int32_t MAX_PARTY_TEXT_IN = 2048;

} // namespace PacketManager
