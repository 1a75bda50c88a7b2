// Every server message id the client handles, with its handler: the list of which id goes to
// which handler, made of the network layer's own entries (PacketManager::BuiltinHandlers) and
// this module's entries for the layers above (the handlers stay in their modules; the lengths
// and names of the messages stay in the message table, net/MessageTable). Install puts them all into the
// dispatch table; the composition root calls it, and so does a test that needs the
// client's handlers back after a connection reset them to the network layer's own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/PacketManager.h"

namespace ServerMessages {

using Entry = PacketManager::HandlerEntry;

// The whole list, the network layer's own handlers included, in id order.
const Entry* Table(size_t* count);

void Install();

} // namespace ServerMessages
