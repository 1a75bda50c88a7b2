// Sending one client message on the current connection, into a buffer sized by the message
// table: a fixed-length message gets exactly its table length, a variable-length one the
// most its caller names. The message is named by its id as a `Msg`, so that a bare size
// (the old form of this call) does not compile, and a fixed-length message cannot be given
// a buffer of another size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/KVReport.h"
#include "net/CClientSock.h"
#include "net/MessageTable.h"
#include "net/PacketCodec.h"

// A client message's id, as the template argument of SendOnCurrentSocket.
enum class Msg : uint8_t {};

// The buffer a message of the id needs: its table length, or `most` for a variable-length
// one.
template <Msg Id, size_t Most = 0> constexpr size_t MessageBufferSize() {
    constexpr int id = int(Id);
    static_assert(MessageIdKnown(id), "a message id of the message table");
    static_assert(MessageIsVariable(id) || Most == 0,
                  "a fixed-length message takes its length from the message table");
    static_assert(!MessageIsVariable(id) || (Most >= 3 && Most <= MAX_MESSAGE_LENGTH),
                  "a variable-length message names the most it can hold (3 to 65535 bytes)");
    return MessageIsVariable(id) ? Most : size_t(MessageFixedLength(id));
}

// Builds message `Id` into a buffer of its own and queues it on the current connection
// (nothing without one). A build that starts another message, or leaves a fixed-length one
// short, is reported and not sent.
template <Msg Id, size_t Most = 0, class Build> void SendOnCurrentSocket(Build build) {
    constexpr size_t size = MessageBufferSize<Id, Most>();
    if (!g_currentSocket) return;
    uint8_t buffer[size];
    MessageWriter message(buffer);
    build(message);
    const bool fixed = !MessageIsVariable(int(Id));
    if (message.ok() && (message.id() != uint8_t(Id) || (fixed && message.length() != size))) {
        KVReport::error("SendOnCurrentSocket: message 0x%02x built as 0x%02x of %zu bytes is not sent\n", unsigned(Id),
                        unsigned(message.id()), message.length());
        return;
    }
    g_currentSocket->SendPacket(message);
}
