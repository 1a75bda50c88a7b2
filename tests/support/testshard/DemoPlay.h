// The demo shard's answers once the player is in the world: what a person trying the demo
// gets back for walking, speaking, clicking and asking for status.
#pragma once

#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/TestShard.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

struct DemoPlayer {
    shardmsg::StatusFields status; // its serial and name too
    uint16_t body = 0x190;
};

// The answers to one message from the client (none for a message the demo ignores, or one
// that is too short for its kind):
//   0x02 walk          accepted (0x22 with its sequence)
//   0x03, 0xAD speech  said back by the player (0x1C, 0xAE), so it shows over the head
//   0x06 double click  the player's paperdoll (0x88), or the demo containers' windows (0x24)
//   0x09 single click  the name of the player or a demo object over it (0x1C, a label)
//   0x34 status        the player's status (0x11)
//   0x73 keep-alive    echoed
//   0xB3, 0xB5 chat    the chat script (testshard/ChatMessages.h: the window, a conference,
//                      typed lines echoed by another user)
std::vector<Bytes> answerDemoMessage(const DemoPlayer& player, const Bytes& message);

// Answers the client on `connection` until it leaves (true) or `timeoutMs` passes.
bool serveDemoWorld(TestShard& connection, const DemoPlayer& player, int timeoutMs);

} // namespace kvtest
