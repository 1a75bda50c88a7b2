/*
 * Plays the server end of a TCP connection in tests, so that a client can be driven and checked
 * byte by byte. Incoming bytes are collected raw in m_pending by fill(), and receiveBytes()
 * deciphers them only as they are taken, which keeps the ciphers in stream order. Outgoing
 * messages pass through encode() to sendRaw(). A connection needs accept(), then readSeed(), then
 * receiving, with setGamePhase() at the point where the protocol changes. Loops that wait on a
 * socket call the pump, which lets a client on the same thread make progress.
 */
#include "support/testshard/TestShard.h"

#include "support/testshard/ShardTables.h"
#include "platform/Net.h"

#include <sys/socket.h>

// The server side deciphers with the same low-level Blowfish interface the client uses.
#define OPENSSL_SUPPRESS_DEPRECATED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>
#include <gcrypt.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace kvtest {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps time-outs unaffected by changes to the system time.
int elapsedMs(Clock::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

} // namespace

Bytes fixedMessage(uint8_t id, const Bytes& body) {
    int length = shard::messageLength(id);
    Bytes m;
    m.reserve(1 + body.size());
    m.push_back(id);
    m.insert(m.end(), body.begin(), body.end());
    // With a table length of 5, a body of two bytes gains two zeros and a body of six loses its
    // last two. A length of zero or less leaves the message as built.
    if (length > 0) m.resize(static_cast<size_t>(length), 0);
    return m;
}

Bytes variableMessage(uint8_t id, const Bytes& body) {
    Bytes m;
    // The total counts the id and the two length bytes: a body of 300 bytes gives 303, sent as
    // 0x01 0x2F. The field has 16 bits, so a body may hold at most 65532 bytes.
    size_t total = body.size() + 3;
    m.push_back(id);
    m.push_back(static_cast<uint8_t>(total >> 8));
    m.push_back(static_cast<uint8_t>(total));
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes huffmanCompress(const Bytes& message) {
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](int symbol) {
        const shard::Code& c = shard::codeOf(symbol);
        // Codes go out most significant bit first and may straddle bytes. Between symbols acc
        // keeps the fewer than eight bits not yet written.
        for (int i = c.bits - 1; i >= 0; --i) {
            acc = (acc << 1) | ((c.value >> i) & 1u);
            if (++bits == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                bits = 0;
            }
        }
    };
    for (uint8_t b : message) put(b);
    put(shard::END);
    // The left-over bits move to the top of the last byte: three bits 101 become 0xA0. Ending on a
    // byte boundary is what lets sendMessages() join compressed messages.
    if (bits) out.push_back(static_cast<uint8_t>(acc << (8 - bits)));
    return out;
}

// ---------------------------------------------------------------------------------------

struct ShardDecipher::State {
    // The login keystream state; both words advance once per login byte.
    uint32_t k1 = 0;
    uint32_t k2 = 0;
    BF_KEY schedules[shard::KEYS];
    // The CFB feedback block and the offset within it. They carry over between decipher() calls,
    // so a stream may be taken in pieces of any size.
    uint8_t vector[16] = {};
    int position = 0;
    gcry_cipher_hd_t twofish = nullptr;
    // The game keystream, used up byte by byte and then encrypted again in place to give the next
    // 256 bytes.
    uint8_t table[256] = {};
    int tablePosition = 0;
};

ShardDecipher::ShardDecipher() : m_state(new State), m_protocol(shard::defaultProtocol()) {}

ShardDecipher::~ShardDecipher() {
    if (m_state->twofish) gcry_cipher_close(m_state->twofish);
}

// Puts both cipher phases at their first byte for this seed. The phase flag is left alone, and a
// second call for a new connection is fine because all the running state is set again.
void ShardDecipher::start(uint32_t seed) {
    const shard::Protocol& s = m_protocol;
    State& st = *m_state;
    st.k1 = ~seed ^ s.loginSeedMask1;
    st.k2 = seed ^ s.loginSeedMask2;

    for (int i = 0; i < shard::KEYS; ++i) BF_set_key(&st.schedules[i], sizeof s.blowfishKeys[i], s.blowfishKeys[i]);
    // The remainder keeps the index inside the schedules array. The first vector comes from
    // vectors1, while later re-keys in decipher() take theirs from vectors0.
    m_keyIndex = static_cast<int>(s.initialKeyIndex % shard::KEYS);
    std::memcpy(st.vector, s.vectors1[m_keyIndex], sizeof st.vector);
    st.position = 0;
    m_count = 0;

    // libgcrypt is set up once per process, and its version check has to come before its other
    // use. The test skips this when an earlier start() or other code has already done it.
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    uint8_t seedBytes[4] = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed)};
    uint8_t key[sizeof s.streamKeyMask];
    // The four seed bytes, highest first, repeat along the key: byte 5 of the key is seed byte 1
    // XORed with mask byte 5.
    for (size_t i = 0; i < sizeof key; ++i) key[i] = seedBytes[i % 4] ^ s.streamKeyMask[i];
    if (st.twofish) gcry_cipher_close(st.twofish);
    st.twofish = nullptr;
    gcry_cipher_open(&st.twofish, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0);
    gcry_cipher_setkey(st.twofish, key, sizeof key);
    std::memcpy(st.table, s.streamStartTable, sizeof st.table);
    gcry_cipher_encrypt(st.twofish, st.table, sizeof st.table, nullptr, 0);
    st.tablePosition = 0;
}

// Works in place and moves the state on by exactly the bytes given, so each received byte must
// pass through once and in order. Login bytes leave the table position, the feedback and m_count
// untouched; the game layers therefore begin at their start whenever the phase changes.
void ShardDecipher::decipher(uint8_t* data, size_t length) {
    const shard::Protocol& s = m_protocol;
    State& st = *m_state;
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = data[i];
        if (!m_gamePhase) {
            b ^= static_cast<uint8_t>(st.k1);
            // Both words are computed from the old pair, hence the copies. Bit 0 of the old k1
            // enters k2 at the top in each of its two shifts, and bit 0 of the old k2 enters k1.
            uint32_t o1 = st.k1, o2 = st.k2, top = (o1 & 1u) << 31;
            st.k1 = ((o1 >> 1) | ((o2 & 1u) << 31)) ^ s.loginStep1;
            uint32_t t = ((o2 >> 1) | top) ^ s.loginStep2;
            st.k2 = ((t >> 1) | top) ^ s.loginStep3;
            data[i] = b;
            continue;
        }
        if (st.tablePosition == static_cast<int>(sizeof st.table)) {
            gcry_cipher_encrypt(st.twofish, st.table, sizeof st.table, nullptr, 0);
            st.tablePosition = 0;
        }
        b ^= st.table[st.tablePosition++];
        // The check comes before the byte is deciphered: with an interval of 100, bytes 1 to 100
        // use one key and byte 101 the next. The keystream table runs on across a re-key.
        // keyIndexModulus must not be zero.
        if (m_count >= s.rekeyInterval) {
            m_keyIndex = static_cast<int>(((static_cast<uint32_t>(m_keyIndex) + s.keyIndexStep) % s.keyIndexModulus) %
                                          shard::KEYS);
            std::memcpy(st.vector, s.vectors0[m_keyIndex], sizeof st.vector);
            st.position = 0;
            m_count = 0;
        }
        uint8_t plain;
        BF_cfb64_encrypt(&b, &plain, 1, &st.schedules[m_keyIndex], st.vector, &st.position, BF_DECRYPT);
        ++m_count;
        data[i] = plain;
    }
}

// ---------------------------------------------------------------------------------------

TestShard::TestShard(uint16_t port) { listenOn(m_address, port); }

bool TestShard::listenOn(uint32_t address, uint16_t port) {
    // The old listener goes first. On failure m_listener is -1 and m_port 0, though m_address
    // already holds the new address.
    if (m_listener != -1) plat::netClose(m_listener);
    m_address = address;
    m_port = 0;
    m_listener = plat::netTcpSocket();
    if (m_listener == -1) return false;
    plat::netSetReuseAddress(m_listener);
    if (!plat::netBind(m_listener, address, port) || !plat::netListen(m_listener, 8)) {
        plat::netClose(m_listener);
        m_listener = -1;
        return false;
    }
    // Port 0 lets the system choose, so the real number has to be read back from the socket.
    m_port = plat::netLocalPort(m_listener);
    return true;
}

bool TestShard::listenAt(uint32_t address) {
    if (m_client != -1 || (address >> 24) != 127) return false;
    return listenOn(address, 0);
}

TestShard::~TestShard() {
    // The script uses the sockets, so its thread must have ended before they are closed.
    join(10000);
    if (m_client != -1) plat::netClose(m_client);
    if (m_listener != -1) plat::netClose(m_listener);
}

void TestShard::pump() {
    if (m_pump) m_pump();
}

bool TestShard::accept(int timeoutMs) {
    if (m_listener == -1) return false;
    if (m_client != -1) plat::netClose(m_client);
    // The connection state is cleared before the wait, so after a time-out there is no client. The
    // keep-alive count and the old seed stay, and the cipher keys change only in readSeed().
    m_client = -1;
    m_pending.clear();
    m_wireRead = 0;
    m_gamePhase = false;
    m_decipher.setGamePhase(false);
    auto start = Clock::now();
    for (;;) {
        plat::NetReady r;
        plat::netWait(m_listener, true, false, 5, r);
        if (r.readable) {
            m_client = plat::netAccept(m_listener);
            if (m_client != -1) {
                plat::netSetNoDelay(m_client);
                return true;
            }
        }
        pump();
        if (elapsedMs(start) > timeoutMs) return false;
    }
}

// Waits until m_pending holds at least `count` bytes; a read may bring more, which stay for later
// calls. End of stream or an error gives false, but what had arrived remains buffered.
bool TestShard::fill(size_t count, int timeoutMs) {
    auto start = Clock::now();
    while (m_pending.size() < count) {
        if (m_client == -1) return false;
        plat::NetReady r;
        plat::netWait(m_client, true, false, 2, r);
        if (r.readable || r.error) {
            uint8_t buf[4096];
            int n = plat::netRecv(m_client, buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && plat::netLastError() == plat::WSAEWOULDBLOCK) continue;
                return false;
            }
            m_pending.insert(m_pending.end(), buf, buf + n);
            m_wireRead += static_cast<size_t>(n);
            continue;
        }
        pump();
        if (elapsedMs(start) > timeoutMs) return false;
    }
    return true;
}

bool TestShard::readSeed(int timeoutMs) {
    if (!fill(4, timeoutMs)) return false;
    // The seed itself is not enciphered, so it is taken straight from m_pending: 01 02 03 04 gives
    // 0x01020304. Deciphering starts with the byte after it.
    m_seed = (uint32_t(m_pending[0]) << 24) | (uint32_t(m_pending[1]) << 16) | (uint32_t(m_pending[2]) << 8) |
             uint32_t(m_pending[3]);
    m_pending.erase(m_pending.begin(), m_pending.begin() + 4);
    m_decipher.start(m_seed);
    return true;
}

void TestShard::setGamePhase(bool on) {
    // This flag steers encode() and the keep-alive skipping, the one in m_decipher the ciphers;
    // they must change together. Bytes already buffered are still raw and will be deciphered in
    // the new phase.
    m_gamePhase = on;
    m_decipher.setGamePhase(on);
}

bool TestShard::receiveBytes(size_t count, Bytes& out, int timeoutMs) {
    out.clear();
    // On a time-out nothing is taken or deciphered, so the same call can be repeated without
    // losing cipher step.
    if (!fill(count, timeoutMs)) return false;
    out.assign(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
    m_decipher.decipher(out.data(), out.size());
    return true;
}

bool TestShard::receiveMessage(Bytes& message, int timeoutMs) {
    for (;;) {
        // Each skipped keep-alive starts the time-out afresh.
        if (!receiveOne(message, timeoutMs)) return false;
        if (!(m_gamePhase && m_takeKeepAlives && message[0] == 0x73)) return true;
        ++m_keepAlives;
    }
}

bool TestShard::receiveOne(Bytes& message, int timeoutMs) {
    message.clear();
    Bytes part;
    if (!receiveBytes(1, part, timeoutMs)) return false;
    message = part;
    int id = message[0];
    // Without a table entry there is no length, and the id has already been consumed, so framing
    // cannot go on after this.
    if (!shard::messageKnown(id)) return false;
    size_t length;
    if (shard::messageVariable(id)) {
        if (!receiveBytes(2, part, timeoutMs)) return false;
        message.insert(message.end(), part.begin(), part.end());
        // The length includes the three bytes read so far: 00 0A means 10 in all, so seven more
        // follow.
        length = (size_t(message[1]) << 8) | message[2];
        if (length < 3) return false;
    } else {
        length = static_cast<size_t>(shard::messageLength(id));
    }
    if (length > message.size()) {
        if (!receiveBytes(length - message.size(), part, timeoutMs)) return false;
        message.insert(message.end(), part.begin(), part.end());
    }
    return true;
}

bool TestShard::quietFor(int ms) {
    size_t before = m_pending.size();
    // Asking for one byte more than is buffered makes fill() wait for new input. The sizes are
    // compared because a closed connection also ends the wait, and counts as quiet.
    fill(before + 1, ms);
    return m_pending.size() == before;
}

Bytes TestShard::encode(const Bytes& message) const { return m_gamePhase ? huffmanCompress(message) : message; }

bool TestShard::sendRaw(const Bytes& wire) {
    if (m_client == -1) return false;
    size_t sent = 0;
    auto start = Clock::now();
    while (sent < wire.size()) {
        int n = plat::netSend(m_client, wire.data() + sent, static_cast<int>(wire.size() - sent));
        if (n < 0) {
            if (plat::netLastError() != plat::WSAEWOULDBLOCK) return false;
            // A full send buffer empties only when the client reads, which on a single thread
            // happens inside the pump.
            pump();
            if (elapsedMs(start) > 5000) return false;
            continue;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool TestShard::sendMessage(const Bytes& message) { return sendRaw(encode(message)); }

bool TestShard::sendMessages(const std::vector<Bytes>& messages) {
    Bytes wire;
    for (const Bytes& m : messages) {
        Bytes e = encode(m);
        wire.insert(wire.end(), e.begin(), e.end());
    }
    return sendRaw(wire);
}

// Cuts must not decrease or pass the end. Ten bytes cut at {3, 7} go out as 3, 4 and 3 bytes with
// two gaps. A bad cut is found only when reached, after earlier pieces were sent.
bool TestShard::sendSplit(const Bytes& wire, const std::vector<size_t>& cuts, int gapMs) {
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(wire.size());
    for (size_t end : ends) {
        if (end < from || end > wire.size()) return false;
        if (end > from && !sendRaw(Bytes(wire.begin() + static_cast<std::ptrdiff_t>(from),
                                          wire.begin() + static_cast<std::ptrdiff_t>(end))))
            return false;
        from = end;
        if (end != wire.size()) {
            auto start = Clock::now();
            while (elapsedMs(start) < gapMs) {
                pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    return true;
}

void TestShard::close() {
    if (m_client != -1) plat::netClose(m_client);
    m_client = -1;
}

void TestShard::closeSending() {
    if (m_client != -1) ::shutdown(m_client, SHUT_WR);
}

void TestShard::reset() {
    if (m_client != -1) plat::netCloseReset(m_client);
    m_client = -1;
}

bool TestShard::peerClosed(int timeoutMs) {
    auto start = Clock::now();
    while (m_client != -1) {
        plat::NetReady r;
        plat::netWait(m_client, true, false, 2, r);
        if (r.readable || r.error) {
            uint8_t buf[4096];
            int n = plat::netRecv(m_client, buf, sizeof buf);
            if (n == 0) return true;
            // An error such as a reset also counts as closed. Data read before the end is kept in
            // m_pending for later receiving.
            if (n < 0) return plat::netLastError() != plat::WSAEWOULDBLOCK;
            m_pending.insert(m_pending.end(), buf, buf + n);
            m_wireRead += static_cast<size_t>(n);
        }
        pump();
        if (elapsedMs(start) > timeoutMs) return false;
    }
    return true;
}

void TestShard::run(std::function<void(TestShard&)> script) {
    // Assigning to a std::thread that is still joinable ends the program, so the previous script
    // is waited for first. A script must not call run() or join() on its own shard.
    join(10000);
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_done = done;
    m_thread = std::thread([this, script = std::move(script), done]() {
        script(*this);
        *done = true;
    });
}

bool TestShard::join(int timeoutMs) {
    if (!m_thread.joinable()) return true;
    auto start = Clock::now();
    while (!*m_done && elapsedMs(start) < timeoutMs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The time-out only decides the result; a late script is still waited for below.
    bool inTime = *m_done;
    // Every wait of a script has its own time-out, so the thread always ends.
    m_thread.join();
    return inTime;
}

bool pollUntil(const std::function<bool()>& done, const std::function<void()>& pump, int timeoutMs) {
    auto start = Clock::now();
    while (!done()) {
        if (pump) pump();
        // One last check counts a condition that the final pump has just made true.
        if (elapsedMs(start) > timeoutMs) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace kvtest

#pragma GCC diagnostic pop
