// Sending one fixed-length client message on the current connection.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/CClientSock.h"
#include "net/PacketCodec.h"

// Builds a client message of at most N bytes into a buffer of its own and queues it on the
// current connection (nothing without one).
template <size_t N, class Build> void SendOnCurrentSocket(Build build) {
    if (!g_currentSocket) return;
    uint8_t buffer[N];
    MessageWriter message(buffer);
    build(message);
    g_currentSocket->SendPacket(message);
}
