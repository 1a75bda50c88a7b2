/*
 * Looks up the registered handler by the message's first byte and runs it on a private copy,
 * comparing the bytes afterwards.
 */
#include "support/MessageDelivery.h"

#include "net/MessageTable.h"
#include "net/PacketCodec.h"
#include "net/PacketManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kvtest {

void deliverToHandler(const Bytes& message) {
    ASSERT_FALSE(message.empty());
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[message.size()]);
    std::copy(message.begin(), message.end(), buffer.get());
    // The length field follows the id byte, so a shorter message has no complete one to rewrite.
    if (MessageIsVariable(message[0]) && message.size() >= 3)
        PacketSetHostLength(buffer.get(), static_cast<uint16_t>(message.size()));
    // Taken after the length is rewritten, so that only changes made by the handler count as a
    // difference.
    const Bytes before(buffer.get(), buffer.get() + message.size());
    PacketHandler handler = PacketManager::GetHandler(message[0]);
    ASSERT_NE(handler, nullptr) << std::hex << int(message[0]);
    handler(buffer.get(), static_cast<int32_t>(message.size()));
    EXPECT_EQ(Bytes(buffer.get(), buffer.get() + message.size()), before) << "message changed";
}

} // namespace kvtest
