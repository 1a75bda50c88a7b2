// One TCP connection to a login or game server: connecting and the seed, the send queue
// and its ciphers, the poll the main loop runs, input decoding, framing and the pause, and
// what happens when the connection drops.
//
// The connection list (ShardConnections) owns every connection; code that wants one gone
// asks with ShardConnections::Drop and the list deletes it after the poll. A connection
// dropped while it dispatches its own input stops dispatching and stays valid until then.
#pragma once
#include <cstdint>

#include "net/CSocket.h"
#include "net/GroupedPackets.h"
#include "net/LoginKeystream.h"
#include "net/PacketCodec.h"
#include "net/SocketCipher.h"
#include "net/SocketStreamCipher.h"
#include "platform/Window.h"

class CClientSock : public CSocket {
public:
    static constexpr int BUFFER_SIZE = 65536;

    CClientSock();
    ~CClientSock() override;

    // How a new connection finds this machine's own IPv4 address (host order); tests
    // replace it. Null puts the platform's host-name lookup back.
    using AddressLookup = bool (*)(uint32_t& address);
    static void SetLocalAddressLookup(AddressLookup lookup);

    // Blocking connect to an IPv4 address (host order) and port, then the 4-byte seed in
    // plain; the socket is non-blocking afterwards. False when no connection was made.
    bool Connect(uint32_t address, uint16_t port);
    // The same connect without waiting: it is started here and stepped by each poll
    // (SelectPoll), which sends the seed once it is made, or reports the failure (the
    // ConnectTimeout setting bounds it) as Connect does and runs the disconnect handling.
    // False when it failed at once (reported, socket closed). While it is under way the
    // connection is not open (IsOpen) and queues nothing.
    bool StartConnect(uint32_t address, uint16_t port);
    bool IsConnecting() const { return m_connecting && m_sock != -1; }
    // A connect under way sends the account login (the disconnect handling's reconnect) when
    // it is made.
    void SetAccountLoginWhenConnected(bool on) { m_accountLoginWhenConnected = on; }
    // Queues one client message built with the codec, its length field (variable-length
    // ids) filled in big-endian. A message whose writer failed is not queued (reported);
    // false then, and when there is no main connection or no room in the output.
    bool SendPacket(MessageWriter& message);
    // Queues bytes as they are (through the login keystream while it is on). False when
    // nothing was queued: no main connection, nothing given, or no room.
    bool QueueBytes(const uint8_t* data, int length);
    // One poll with zero time-outs: receive, send, process input.
    void SelectPoll();
    // What the main loop's wait watches this connection for: input while the input buffer
    // has room, the peer taking output while output is pending (nothing when closed).
    // A connect under way is watched for its end (the socket turns writable).
    plat::WaitSocket WaitFor() const {
        if (IsConnecting()) return {m_sock, false, true};
        return {m_sock, m_sock != -1 && m_rawLength < BUFFER_SIZE, m_sock != -1 && m_outLength > 0};
    }
    // One send of the pending output; true while output remains.
    bool Flush();
    void FlushAll();
    // Sends the pending output, waiting at most about `timeoutMs` in all for the peer to
    // take it, so that a peer that takes nothing cannot hold the program up. True when
    // everything went out.
    bool FlushWithin(int timeoutMs);
    void OnDisconnect(const char* reason);
    static void ReportSocketError(int code);

    // Decodes (game phase) and frames the input, dispatching each complete message. False
    // when the connection was closed or dropped meanwhile.
    bool ProcessInput();
    // Pause handling, the secondary filter and the handler call for one message of the
    // input buffer: the message the framing found behind the held bytes.
    void Dispatch(uint8_t* message);

    // Set by ShardConnections::Drop: the connection waits for deletion after the poll and
    // dispatches nothing more.
    bool IsDropped() const { return m_dropped; }
    void MarkDropped() { m_dropped = true; }

    // State.
    bool IsSecondary() const { return m_secondary != 0; }
    void SetSecondary(bool on) { m_secondary = on; }
    bool IsLoggedIn() const { return m_loggedIn != 0; }
    void SetLoggedIn(bool on) { m_loggedIn = on; }
    bool IsGamePhase() const { return m_gamePhase != 0; }
    void SetGamePhase(bool on) { m_gamePhase = on; }
    bool IsLoginKeystreamSuppressed() const { return m_loginKeystreamSuppressed != 0; }
    void SetLoginKeystreamSuppressed(bool on) { m_loginKeystreamSuppressed = on; }
    bool IsLoginKeystreamOn() const { return m_loginKeystreamOn != 0; }
    bool IsPaused() const { return m_paused != 0; }
    int HeldBytes() const { return m_heldBytes; }
    const GroupedPackets& Held() const { return m_grouped; }
    uint32_t LocalAddress() const { return m_localAddress; }
    // The seed the last connect sent.
    uint32_t Seed() const { return m_seed; }
    // Connected (a connect under way is not yet open).
    bool IsOpen() const { return m_sock != -1 && !m_connecting; }
    int Handle() const { return m_sock; }
    // True while the framing runs over this connection's input (a handler is on the stack).
    bool IsProcessing() const { return m_framing; }
    int RawLength() const { return m_rawLength; }
    int DecodedLength() const { return m_decodedLength; }
    int BitPosition() const { return m_bitPosition; }
    int OutputLength() const { return m_outLength; }
    // The pending output (OutputLength bytes), for tests that read what was queued.
    const uint8_t* OutputData() const { return m_out; }
    int EncryptedCount() const { return m_encryptedCount; }
    const SocketCipher& Cipher() const { return *m_cipher; }
    const LoginKeystream& Keystream() const { return m_keystream; }
    // Places received bytes in the raw input as a receive would (tests, tools). False when
    // they do not fit.
    bool PutRawInput(const void* data, int length);

private:
    uint8_t* InputBuffer() { return m_gamePhase ? m_decoded : m_raw; }
    int& InputLength() { return m_gamePhase ? m_decodedLength : m_rawLength; }
    // Removes bytes [at, at + count) of the input buffer.
    void RemoveInput(int at, int count);
    // Takes the held bytes (the resume message included) out of the front of the input.
    void TakeHeldBytes();
    // Dispatches every held message in arrival order, empties the queue and takes the held
    // bytes out. False when the connection was dropped meanwhile (the rest stays held).
    bool ReleaseHeld();
    void EncryptPending();
    // 1 sent (output may remain), 0 nothing remains, -1 dropped.
    int FlushOnce();
    void DropWithError(const char* reason);
    // The state of a new attempt: nothing of a previous connection stays; then a new socket
    // (false when none could be made).
    bool OpenSocket();
    // A connect that failed at once: its error reported, the socket closed; false.
    bool DropUnconnected();
    // Once connected: the login keystream, the seed sent in plain, the stream cipher; the
    // socket is non-blocking.
    void Connected();
    // One step of a connect under way: 1 made now, 0 still under way, -1 failed (reported,
    // socket closed).
    int StepConnect();

    int m_secondary = 0;
    int m_loggedIn = 0;
    int m_encryptedCount = 0;
    SocketCipher* m_cipher = nullptr;
    int m_loginKeystreamSuppressed = 0;
    int m_gamePhase = 0;
    uint8_t m_decoded[BUFFER_SIZE];
    int m_decodedLength = 0;
    int m_bitPosition = 0;
    uint8_t m_raw[BUFFER_SIZE];
    uint8_t m_out[BUFFER_SIZE];
    int m_rawLength = 0;
    int m_outLength = 0;
    LoginKeystream m_keystream;
    int m_loginKeystreamOn = 0;
    uint32_t m_localAddress = 0;
    uint32_t m_seed = 0;
    int m_paused = 0;
    int m_heldBytes = 0;
    GroupedPackets m_grouped;
    SocketStreamCipher m_streamCipher;

    int m_outEncrypted = 0; // pending output bytes already in their game-phase form
    int m_inputStart = 0;   // framing: bytes of the input buffer already taken out
    bool m_framing = false;
    bool m_dropped = false;
    // A connect under way (StartConnect): where to, and since when (tick count).
    bool m_connecting = false;
    bool m_accountLoginWhenConnected = false;
    uint32_t m_connectAddress = 0;
    uint16_t m_connectPort = 0;
    uint32_t m_connectStarted = 0;
};

// The connection through which client messages go out (null before the first one). It
// points at a connection the list owns.
extern CClientSock* g_currentSocket;
// The seed every connection sends first: the key of the last relay, else the local address.
extern uint32_t g_connectionSeed;
// Set when an account login starts; the disconnect handling reconnects only while it is set.
extern bool g_reconnectWanted;
// Disconnect handlings left until the next reconnect attempt (0: the next one tries).
extern int32_t g_reconnectCountdown;
// No reconnect wanted, and the countdown back at its start: the next session's first lost
// connection tries at once (the return to the main menu, a reset).
void ResetReconnect();
// The connection kept after a server switch (socket closed; the login confirmation drops
// it with ShardConnections::Drop). It points at a connection the list owns.
extern CClientSock* g_oldConnection;
