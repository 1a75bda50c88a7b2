#include "net/CClientSock.h"

#include "core/AppState.h"
#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "net/ShardConnection.h"
#include "net/Huffman.h"
#include "net/LoginHandshake.h"
#include "net/MessageTable.h"
#include "net/NetHooks.h"
#include "net/PacketCodec.h"
#include "net/PacketManager.h"
#include "platform/Clock.h"
#include "platform/Net.h"

#include <cstdio>
#include <cstring>

CClientSock* g_currentSocket = nullptr;
uint32_t g_connectionSeed = 0;
bool g_reconnectWanted = false;
int32_t g_reconnectCountdown = 0;
CClientSock* g_oldConnection = nullptr;

void ResetReconnect() {
    g_reconnectWanted = false;
    g_reconnectCountdown = 0;
}

namespace {
constexpr uint8_t MSG_PAUSE = 0x33;
CClientSock::AddressLookup g_localAddressLookup = plat::netLocalIPv4;
} // namespace

void CClientSock::SetLocalAddressLookup(AddressLookup lookup) {
    g_localAddressLookup = lookup ? lookup : plat::netLocalIPv4;
}

CClientSock::CClientSock() {
    KVReport::message("CClientSock::CClientSock(): begin.\n");
    m_sock = -1;
    if (!g_localAddressLookup(m_localAddress)) m_localAddress = 0;
    BuildHuffmanTree();
    m_cipher = new SocketCipher();
    m_cipher->Init(1, static_cast<int>(ProtocolConstants::get().initialKeyIndex));
    m_keystream.k1 = 0;
    m_keystream.k2 = 0;
}

CClientSock::~CClientSock() {
    delete m_cipher;
    m_cipher = nullptr;
    Close();
}

bool CClientSock::OpenSocket() {
    m_heldBytes = 0;
    m_paused = 0;
    m_outLength = 0;
    m_outEncrypted = 0;
    m_rawLength = 0;
    // Nothing of a previous connection's input may be taken for this one's.
    m_grouped.Clear();
    m_decodedLength = 0;
    m_bitPosition = 0;
    m_inputStart = 0;
    m_connecting = false;
    m_accountLoginWhenConnected = false;

    if (m_sock != -1) Close();
    m_sock = plat::netTcpSocket();
    if (m_sock == -1) {
        KVReport::message("socket creation failed\n");
        return false;
    }
    plat::netSetNoDelay(m_sock);
    return true;
}

void CClientSock::Connected() {
    m_connecting = false;
    m_loginKeystreamOn = 1;
    if (g_connectionSeed == 0) g_connectionSeed = m_localAddress;
    m_keystream.Init(g_connectionSeed);

    m_seed = g_connectionSeed;
    uint8_t seed[4];
    bytes::put32be(seed, g_connectionSeed);
    int sent = plat::netSend(m_sock, seed, 4);
    if (sent != 4) KVReport::error("CClientSock::Connect: the seed could not be sent\n");

    uint32_t seedNetworkOrder;
    std::memcpy(&seedNetworkOrder, seed, 4);
    m_streamCipher.Init(seedNetworkOrder);

    SetNonBlocking();
}

bool CClientSock::DropUnconnected() {
    ReportSocketError(plat::netLastError());
    plat::netClose(m_sock);
    m_sock = -1;
    return false;
}

bool CClientSock::Connect(uint32_t address, uint16_t port) {
    if (!OpenSocket()) return false;
    // Still a connect that waits, but never longer than the setting allows.
    if (plat::netConnectWithin(m_sock, address, port, ProtocolConstants::get().connectTimeoutMs) != 0)
        return DropUnconnected();
    Connected();
    return true;
}

namespace {
// A connect of a non-blocking socket that is still under way.
bool underWay(int error) {
    return error == plat::WSAEWOULDBLOCK || error == plat::WSAEINPROGRESS || error == plat::WSAEALREADY;
}
} // namespace

bool CClientSock::StartConnect(uint32_t address, uint16_t port) {
    if (!OpenSocket()) return false;
    SetNonBlocking();
    m_connectAddress = address;
    m_connectPort = port;
    m_connectStarted = plat::getTickCount();
    // Made at once or not, the next poll finishes it: the steps are the same either way.
    if (plat::netConnect(m_sock, address, port) != 0 && !underWay(plat::netLastError())) return DropUnconnected();
    m_connecting = true;
    return true;
}

int CClientSock::StepConnect() {
    // A repeated connect tells how the one under way stands: made (0, or already connected),
    // still under way, or failed with its error.
    int error = plat::netConnect(m_sock, m_connectAddress, m_connectPort) == 0 ? 0 : plat::netLastError();
    if (error == 0 || error == plat::WSAEISCONN) {
        Connected();
        return 1;
    }
    if (underWay(error)) {
        const uint32_t limit = ProtocolConstants::get().connectTimeoutMs;
        if (limit == 0 || plat::getTickCount() - m_connectStarted < limit) return 0;
        error = plat::WSAETIMEDOUT;
    }
    m_connecting = false;
    ReportSocketError(error);
    Close();
    return -1;
}

bool CClientSock::SendPacket(MessageWriter& message) {
    if (!message.ok()) {
        KVReport::error("CClientSock::SendPacket: message 0x%02x did not fit its buffer and is not sent\n",
                        message.id());
        return false;
    }
    if (message.length() == 0) return false;
    uint8_t* data = message.data();
    int length = static_cast<int>(message.length());
    if (MessageIsVariable(data[0])) bytes::put16be(data + 1, static_cast<uint16_t>(length));
    return QueueBytes(data, length);
}

bool CClientSock::QueueBytes(const uint8_t* data, int length) {
    if (!g_currentSocket || length <= 0) return false;
    // Before the seed nothing may go out (and the login keystream is not keyed yet).
    if (IsConnecting()) return false;
    if (m_outLength + length > BUFFER_SIZE) return false;
    uint8_t* dst = m_out + m_outLength;
    std::memcpy(dst, data, static_cast<size_t>(length));
    const bool loginForm = m_loginKeystreamOn && !m_loginKeystreamSuppressed && !m_gamePhase;
    if (m_loginKeystreamOn && !m_loginKeystreamSuppressed) m_keystream.Apply(dst, length);
    // Bytes in their login form are final: the game-phase layers, which start where the
    // final bytes end, never encrypt them again once the phase changes.
    if (loginForm && m_outEncrypted == m_outLength) m_outEncrypted += length;
    m_outLength += length;
    return true;
}

void CClientSock::ReportSocketError(int code) { KVReport::message("%s\n", SocketErrorText(code)); }

void CClientSock::SelectPoll() {
    if (m_sock == -1) {
        if (!AppState::quitting) OnDisconnect("dunno, select with invalid socket");
        return;
    }
    if (m_connecting) {
        const int step = StepConnect();
        if (step == 0) return;
        if (step < 0) {
            // A failed attempt is a lost connection, as a failed blocking connect was.
            OnDisconnect("connect failed");
            return;
        }
        if (m_accountLoginWhenConnected) {
            m_accountLoginWhenConnected = false;
            if (this == g_currentSocket && g_reconnectWanted && !AppState::inWorld) netHooks.verifyAccount();
        }
    }
    plat::NetReady ready;
    if (plat::netSelect(m_sock, true, m_outLength > 0, true, ready) < 0) return;
    if (ready.error) {
        Close();
        OnDisconnect("exception state on socket");
        return;
    }
    bool closedByPeer = false;
    if (ready.readable) {
        for (;;) {
            int space = BUFFER_SIZE - m_rawLength;
            if (space <= 0) break; // full: decoding and framing make room first
            int n = plat::netRecv(m_sock, m_raw + m_rawLength, space);
            if (n < 0) {
                int error = plat::netLastError();
                if (error == plat::WSAEWOULDBLOCK) break;
                ReportSocketError(error);
                Close();
                OnDisconnect("Exiting due to closed connection.");
                return;
            }
            // A receive of 0 bytes is the server's orderly close: the connection is lost like
            // a reset one (kept open it would read as ready on every poll, and nobody is told).
            if (n == 0) {
                closedByPeer = true;
                break;
            }
            m_rawLength += n;
            if (n != space) break;
        }
    }
    if (!closedByPeer && ready.writable && FlushOnce() < 0) return;
    // What the server sent before it closed is still handled.
    if (m_rawLength > 0) ProcessInput();
    if (closedByPeer && m_sock != -1 && !m_dropped) {
        Close();
        OnDisconnect("connection closed by the server");
    }
}

void CClientSock::EncryptPending() {
    if (m_outEncrypted >= m_outLength) return;
    const ProtocolSettings& s = ProtocolConstants::get();
    uint8_t* p = m_out + m_outEncrypted;
    int n = m_outLength - m_outEncrypted;
    uint8_t* run = p;
    int runLength = n;
    while (n > 0) {
        if (static_cast<uint32_t>(m_encryptedCount) >= s.rekeyInterval) {
            uint32_t next = (static_cast<uint32_t>(m_cipher->KeyIndex()) + s.keyIndexStep) % s.keyIndexModulus;
            m_cipher->Init(0, static_cast<int>(next));
            m_encryptedCount = 0;
        }
        int chunk = static_cast<int>(s.rekeyInterval - static_cast<uint32_t>(m_encryptedCount));
        if (chunk > n) chunk = n;
        m_cipher->Encrypt(p, p, chunk);
        m_encryptedCount += chunk;
        p += chunk;
        n -= chunk;
    }
    m_streamCipher.Crypt(run, runLength);
    m_outEncrypted = m_outLength;
}

int CClientSock::FlushOnce() {
    if (m_sock == -1) {
        if (!AppState::quitting) {
            OnDisconnect("dunno, select with invalid socket");
            return -1;
        }
        return 0;
    }
    if (m_gamePhase) EncryptPending();
    if (m_outLength == 0) return 0;
    int n = plat::netSend(m_sock, m_out, m_outLength);
    if (n < 0) {
        ReportSocketError(plat::netLastError());
        Close();
        OnDisconnect("socket error in send");
        return -1;
    }
    std::memmove(m_out, m_out + n, static_cast<size_t>(m_outLength - n));
    m_outLength -= n;
    m_outEncrypted -= n;
    if (m_outEncrypted < 0) m_outEncrypted = 0;
    return m_outLength > 0 ? 1 : 0;
}

bool CClientSock::Flush() { return FlushOnce() > 0; }

void CClientSock::FlushAll() {
    while (FlushOnce() > 0) {
    }
}

bool CClientSock::FlushWithin(int timeoutMs) {
    constexpr int SLICE_MS = 50;
    // Every round that sends moves at least one byte of the bounded output on; rounds
    // in which the peer takes nothing use up the time.
    // A send is tried only once the socket can take bytes (a full send queue would
    // otherwise count as a socket error).
    for (int left = timeoutMs; left > 0 && m_sock != -1;) {
        if (m_outLength == 0 && !m_gamePhase) return true;
        plat::NetReady ready;
        int wait = left < SLICE_MS ? left : SLICE_MS;
        if (plat::netWait(m_sock, false, true, wait, ready) <= 0 || !ready.writable) {
            left -= wait;
            continue;
        }
        int r = FlushOnce();
        if (r <= 0) return r == 0;
    }
    return m_outLength == 0;
}

namespace {
// Until the login server takes a new connection, the unconnected main connection stays
// listed: each pass of the main loop polls it, and that poll is the reconnect's next step.
void keepMainConnectionListed() {
    if (!AppState::inWorld && g_currentSocket && !g_currentSocket->IsOpen() && !g_currentSocket->IsDropped() &&
        !ShardConnections::FindBySocket(g_currentSocket))
        ShardConnections::Add(g_currentSocket, nullptr);
}
} // namespace

void CClientSock::OnDisconnect(const char*) {
    ShardConnection* current = ShardConnections::Active();
    if (current) {
        if (current->shardName) {
            char text[160];
            std::snprintf(text, sizeof text, "Disconnected from %s!", current->shardName);
            netHooks.showSystemMessage(0x21, 3, text);
        }
        ShardConnections::Remove(current);
        CClientSock* lost = current->socket;
        if (lost) {
            lost->Close();
            // Only one connection is kept for the login confirmation to drop; a previous
            // one that nothing else uses is dropped now.
            LoginHandshake::HoldOldConnection(lost);
        }
        ShardConnections::Free(current);
        ShardConnections::SetActive(nullptr);

        if (this != g_currentSocket) return;
        // What the lost main connection started or asked for ends with it, before another
        // connection takes over (the switch ends it) or a new one is made.
        if (ShardConnections::Count() > 0) {
            netHooks.switchConnection(ShardConnections::First());
            return;
        }
        netHooks.endSession();
    }
    // The login goes back to its login-server half with the main connection: a game login
    // sent on the lost one no longer names the shard in titles, and an older-form list of
    // the next login server is a shard list, not a character list.
    if (this == g_currentSocket) LoginState::gameLoginSent = false;
    if (!g_reconnectWanted) return;

    // A server's error box says why the login ended (the game server may close right after
    // it): the reconnect, whose boxes and shard list would take its place, waits until the
    // player has dismissed it, and then goes on from the next poll.
    if (!AppState::inWorld && netHooks.errorBoxShown()) {
        keepMainConnectionListed();
        return;
    }

    if (!netHooks.waitingGumpShown()) netHooks.openConnectionLostGump();

    --g_reconnectCountdown;
    if (g_reconnectCountdown <= 0) {
        g_reconnectCountdown = 13;
        if (!AppState::inWorld) {
            if (g_oldConnection == g_currentSocket) g_oldConnection = nullptr;
            CClientSock* old = g_currentSocket;
            // Deleted after the poll, with its record gone now: it may be this connection,
            // whose dispatch is still on the stack.
            ShardConnections::Drop(old);
            g_currentSocket = ShardConnections::Create();
            uint32_t address = 0;
            uint16_t port = 0;
            // No login server (none configured, or its host not found): no attempt. The
            // connect does not wait here (a server that drops every packet would hold the
            // program up to the connect time-out at each attempt): the main loop's polls of
            // the new connection step it, and the account login goes once it is made.
            if (netHooks.chooseLoginServer(address, port) && g_currentSocket->StartConnect(address, port)) {
                // The new connection joins the list so that the main loop polls it.
                ShardConnections::Add(g_currentSocket, nullptr);
                g_currentSocket->SetAccountLoginWhenConnected(true);
            }
        }
    }
    keepMainConnectionListed();
    netHooks.drawFrame();
    plat::sleepMs(76);
}

bool CClientSock::PutRawInput(const void* data, int length) {
    if (length < 0 || length > BUFFER_SIZE - m_rawLength) return false;
    std::memcpy(m_raw + m_rawLength, data, static_cast<size_t>(length));
    m_rawLength += length;
    return true;
}

void CClientSock::TakeHeldBytes() {
    m_inputStart += m_heldBytes;
    m_heldBytes = 0;
    if (!m_framing && m_inputStart > 0) {
        RemoveInput(0, m_inputStart);
        m_inputStart = 0;
    }
}

void CClientSock::RemoveInput(int at, int count) {
    uint8_t* in = InputBuffer();
    int& length = InputLength();
    std::memmove(in + at, in + at + count, static_cast<size_t>(length - at - count));
    length -= count;
}

void CClientSock::DropWithError(const char* reason) {
    KVReport::error("CClientSock::ProcessInput: %s; closing the connection\n", reason);
    Close();
    OnDisconnect(reason);
}

bool CClientSock::ProcessInput() {
    if (m_dropped) return false;
    if (m_gamePhase && m_rawLength > 0) {
        int consumed = HuffmanDecode(m_raw, m_rawLength, m_bitPosition, m_decoded, m_decodedLength, BUFFER_SIZE);
        if (consumed > 0) {
            std::memmove(m_raw, m_raw + consumed, static_cast<size_t>(m_rawLength - consumed));
            m_rawLength -= consumed;
        }
    }

    const bool gamePhase = m_gamePhase != 0;
    uint8_t* in = gamePhase ? m_decoded : m_raw;
    int& length = gamePhase ? m_decodedLength : m_rawLength;
    m_inputStart = 0;
    m_framing = true;
    // Ends the framing early: the connection was closed or dropped by what it dispatched.
    auto stop = [&]() {
        m_framing = false;
        return false;
    };

    // A complete one-byte message is taken at once, even as the last byte received: waiting
    // for a byte behind it would leave a login complete (0x55) or attack end (0x31) unhandled
    // until the server happens to send again. A variable-length one waits for its three
    // header bytes.
    while (length - m_inputStart - m_heldBytes >= 1) {
        uint8_t* m = in + m_inputStart + m_heldBytes;
        int id = m[0];
        if (!MessageIdKnown(id)) {
            char reason[64];
            std::snprintf(reason, sizeof reason, "message id 0x%02x has no table entry", id);
            DropWithError(reason);
            return stop();
        }
        int messageLength;
        bool variable = MessageIsVariable(id);
        if (variable) {
            if (length - m_inputStart - m_heldBytes < 3) break;
            messageLength = bytes::get16be(m + 1);
            if (messageLength < 3) {
                char reason[80];
                std::snprintf(reason, sizeof reason, "message 0x%02x declares a length of %d", id, messageLength);
                DropWithError(reason);
                return stop();
            }
            PacketSetHostLength(m, static_cast<uint16_t>(messageLength));
        } else {
            messageLength = MessageTable[id].length;
        }

        if (m_heldBytes + messageLength > BUFFER_SIZE) {
            // The held messages and this one cannot all stay: the pause ends early.
            m_paused = 0;
            if (!ReleaseHeld()) return stop();
            m = in + m_inputStart;
        }

        if (length - m_inputStart - m_heldBytes < messageLength) {
            if (variable) bytes::put16be(m + 1, static_cast<uint16_t>(messageLength));
            break;
        }

        const bool held = m_paused != 0;
        Dispatch(m);
        if (m_dropped) return stop();
        if (!held) m_inputStart += messageLength;
        if (m_sock == -1) break; // closed by its handler: nothing more of it is taken
        if (gamePhase != (m_gamePhase != 0)) break; // a handler switched the phase
    }

    // Compact: what was taken out goes; held messages move down with the rest, and their
    // offsets, counted from the start of the held bytes, stay as they are.
    if (m_inputStart > 0) {
        std::memmove(in, in + m_inputStart, static_cast<size_t>(length - m_inputStart));
        length -= m_inputStart;
        m_inputStart = 0;
    }
    m_framing = false;
    return true;
}

bool CClientSock::ReleaseHeld() {
    // The held bytes start where the framing has taken input out to.
    uint8_t* held = InputBuffer() + m_inputStart;
    for (int i = 0; i < m_grouped.Count(); ++i) {
        Dispatch(held + m_grouped.At(i));
        if (m_dropped) return false;
    }
    m_grouped.Clear();
    TakeHeldBytes();
    return true;
}

void CClientSock::Dispatch(uint8_t* message) {
    int id = message[0];
    if (m_paused) {
        if (id != MSG_PAUSE) {
            m_grouped.Add(m_heldBytes);
            m_heldBytes += PacketMessageLength(message);
            return;
        }
        if (message[1] == 0) {
            m_heldBytes += 2;
            m_paused = 0;
            ReleaseHeld();
        } else {
            // A second pause: taken out, nothing else.
            uint8_t* in = InputBuffer();
            RemoveInput(static_cast<int>(message - in), 2);
        }
        return;
    }
    if (id == MSG_PAUSE) {
        if (message[1] != 0) m_paused = 1;
        return;
    }

    ShardConnection* record = ShardConnections::FindBySocket(this);
    if (!record) {
        KVReport::warning("CClientSock::Dispatch: message 0x%02x on a connection without a record dropped\n", id);
        return;
    }
    ShardConnections::SetActive(record);
    if (this != g_currentSocket && m_gamePhase && !PacketManager::SecondaryAllows(id)) return;

    PacketHandler handler = PacketManager::GetHandler(id);
    if (handler) handler(message, PacketMessageLength(message));
}
