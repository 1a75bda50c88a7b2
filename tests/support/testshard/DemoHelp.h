// The demo shard's help queue: a player's help request (0x9B) waits for the game-master
// account, whose login brings the first waiting request (0xC3) and whose resolution (text
// command 0x12 type 219) closes it and brings the next, or the entry that says the queue is
// empty. One request waits from the start: Brenna, the player's neighbour, is stuck.
#pragma once
#include "support/testshard/TestShard.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest::demo {

// The game-master account and its character.
constexpr const char* GM_ACCOUNT = "gm";
constexpr const char* GM_CHARACTER = "Seraphine";

// A system line of the demo's game master's side (0x1C).
Bytes systemLine(const std::string& text);

class HelpQueue {
public:
    HelpQueue();
    struct Request {
        uint32_t id = 0, serial = 0;
        std::string name;
        uint16_t x = 0, y = 0;
        int16_t z = 0;
        uint32_t type = 0;
        std::u16string text;
        int64_t madeAt = 0; // seconds since the epoch
    };
    // A player's request: queued; the answer tells the player that a game master heard it.
    std::vector<Bytes> ask(const Request& request);
    // The help-queue entry of the first waiting request, or the one of an empty queue.
    Bytes current() const;
    // The game master's answers (0x12 type 219 closes the current request: the next entry
    // follows); none for any other message.
    std::vector<Bytes> answerGameMaster(const Bytes& message);
    const std::vector<Request>& waiting() const { return m_waiting; }

private:
    std::vector<Request> m_waiting;
    uint32_t m_nextId = 100;
};

} // namespace kvtest::demo
