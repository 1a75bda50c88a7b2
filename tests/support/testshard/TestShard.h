// A scripted login and game server of our own on 127.0.0.1 (ephemeral port), speaking the
// protocol from the server side, for every network test.
//
// It accepts one client connection at a time, reads the 4-byte seed, and from then on
// undoes the client's ciphers on everything it reads: the login keystream in the login
// phase; in the game phase the keystream XOR first, then Blowfish CFB64 decryption with the
// client's re-key schedule. What it sends goes out plain in the login phase and
// Huffman-compressed (one end symbol and padding per message) in the game phase. Raw bytes,
// split and merged segments, an orderly close and a reset can be scripted as well. Its
// compression code and message lengths are its own (ShardTables.h), not the client's.
//
// Single-threaded tests set a pump (typically a poll of the client) that every waiting
// call runs between its checks; a script can also run on the shard's own thread with run().
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/testshard/ShardProtocol.h"

namespace kvtest {

using Bytes = std::vector<uint8_t>;

// A fixed-length message: the id, then `body`, zero-padded (or cut) to the table length.
Bytes fixedMessage(uint8_t id, const Bytes& body = {});
// A variable-length message: the id, the big-endian total length, then `body`.
Bytes variableMessage(uint8_t id, const Bytes& body = {});
// Concatenation.
Bytes join(std::initializer_list<Bytes> parts);

// The server's Huffman encoder: every byte's code, then the end symbol, padded with zero
// bits to a whole byte.
Bytes huffmanCompress(const Bytes& message);

// The server's view of the client's ciphers: undoes them byte for byte.
class ShardDecipher {
public:
    ShardDecipher();
    ~ShardDecipher();
    ShardDecipher(const ShardDecipher&) = delete;
    ShardDecipher& operator=(const ShardDecipher&) = delete;

    // The constants it deciphers with (its own defaults unless a test gives others); keys
    // and vectors take effect at the next start, the re-key schedule at once.
    void setProtocol(const shard::Protocol& protocol) { m_protocol = protocol; }
    const shard::Protocol& protocol() const { return m_protocol; }
    void start(uint32_t seed);
    void setGamePhase(bool on) { m_gamePhase = on; }
    bool gamePhase() const { return m_gamePhase; }
    void decipher(uint8_t* data, size_t length);
    // Blowfish key index and byte count since the last re-key (game phase).
    int keyIndex() const { return m_keyIndex; }
    uint32_t sinceRekey() const { return m_count; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    shard::Protocol m_protocol;
    bool m_gamePhase = false;
    int m_keyIndex = 0;
    uint32_t m_count = 0;
};

class TestShard {
public:
    // Listens on `port` of 127.0.0.1 (0: a free one).
    explicit TestShard(uint16_t port = 0);
    ~TestShard();
    TestShard(const TestShard&) = delete;
    TestShard& operator=(const TestShard&) = delete;

    bool listening() const { return m_listener != -1; }
    uint32_t address() const { return m_address; } // host order
    // Listens anew on a free port of another loopback address (host order, 127.x.y.z),
    // before any client: a relay can then name an address that is not the client's own.
    bool listenAt(uint32_t address);
    uint16_t port() const { return m_port; }

    // Run between the checks of every waiting call.
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // Accepts the next client (closing a previous one).
    bool accept(int timeoutMs = 3000);
    bool connected() const { return m_client != -1; }
    // Reads the seed and starts the deciphering from it.
    bool readSeed(int timeoutMs = 3000);
    uint32_t seed() const { return m_seed; }
    // Game phase: input deciphered with the game-phase layers, output compressed.
    void setGamePhase(bool on);
    bool gamePhase() const { return m_gamePhase; }
    const ShardDecipher& decipher() const { return m_decipher; }
    // The protocol constants the shard speaks (ShardProtocol.h).
    void setProtocol(const shard::Protocol& protocol) { m_decipher.setProtocol(protocol); }
    const shard::Protocol& protocol() const { return m_decipher.protocol(); }

    // Exactly `count` deciphered bytes from the client.
    bool receiveBytes(size_t count, Bytes& out, int timeoutMs = 3000);
    // One client message, framed by the message table. In the game phase a keep-alive
    // (0x73) may come between any two messages: while `takeKeepAlives` is on it is counted
    // and skipped (the login scripts turn it on).
    bool receiveMessage(Bytes& message, int timeoutMs = 3000);
    void setTakeKeepAlives(bool on) { m_takeKeepAlives = on; }
    int keepAlivesTaken() const { return m_keepAlives; }
    // Total bytes read from the wire (the seed included).
    size_t wireBytesRead() const { return m_wireRead; }
    // True when nothing more arrives within `ms` (bytes already read and not yet taken do
    // not count: see hasInput).
    bool quietFor(int ms);
    // Whether bytes already read from the wire wait to be taken.
    bool hasInput() const { return !m_pending.empty(); }

    // One message to the client (compressed in the game phase).
    bool sendMessage(const Bytes& message);
    // Several messages in one segment.
    bool sendMessages(const std::vector<Bytes>& messages);
    // What sendMessage puts on the wire for a message.
    Bytes encode(const Bytes& message) const;
    // Bytes exactly as given.
    bool sendRaw(const Bytes& wire);
    // Wire bytes in separate segments cut at the given offsets, `gapMs` apart (the pump
    // runs in between).
    bool sendSplit(const Bytes& wire, const std::vector<size_t>& cuts, int gapMs = 30);

    // An orderly close, or a reset (abortive close) of the client connection.
    void close();
    void reset();
    // An orderly close of the shard's sending side only: the client reads the end of the
    // stream, and what it still sends arrives (the connection stays open on this side).
    void closeSending();
    // Whether the client has closed its end (a read gives end of stream).
    bool peerClosed(int timeoutMs = 1000);

    // Runs a script on the shard's own thread; join() waits for it (false on time-out).
    void run(std::function<void(TestShard&)> script);
    bool join(int timeoutMs = 5000);
    // Set by scripts to report a failed expectation to the test thread.
    void fail(const std::string& why) { m_failure = why; }
    const std::string& failure() const { return m_failure; }

private:
    bool fill(size_t count, int timeoutMs); // raw wire bytes into m_pending
    bool receiveOne(Bytes& message, int timeoutMs);
    void pump();

    bool listenOn(uint32_t address, uint16_t port);
    int m_listener = -1;
    int m_client = -1;
    uint32_t m_address = 0x7F000001;
    uint16_t m_port = 0;
    uint32_t m_seed = 0;
    bool m_gamePhase = false;
    bool m_takeKeepAlives = false;
    int m_keepAlives = 0;
    ShardDecipher m_decipher;
    Bytes m_pending; // deciphered input not yet taken
    size_t m_wireRead = 0;
    std::function<void()> m_pump;
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_done;
    std::string m_failure;
};

// Runs `pump` until `done` holds or the time is up; returns `done()`.
bool pollUntil(const std::function<bool()>& done, const std::function<void()>& pump, int timeoutMs = 3000);

} // namespace kvtest
