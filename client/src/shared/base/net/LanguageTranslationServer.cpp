/*
 * Runs the translation link as a small state machine kept in one shared State and driven by
 * update(). The settings and enable() come first, then install() finds or starts the server and
 * begins connecting, and each update() moves the connection on, sends queued bytes and reads
 * replies. A text goes in through needsTranslation() and then requestTranslation(), waits in the
 * pending list under its id, and leaves through takeReply() when the framer has a whole reply with
 * that id. When the link fails, waiting texts go back to their callbacks untranslated. Nothing
 * here locks, so calls must not overlap between threads.
 */
#include "net/LanguageTranslationServer.h"

#include "core/KVReport.h"
#include "net/CStreamSock.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/System.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <memory>

KV_HOOK_TABLE(TranslationHooks, translationHooks)

namespace LanguageTranslationServer {

namespace {

// connecting and connected are never both set. installed stays true after a failed start or a lost
// link, so a new install() does nothing until shutdown() has reset it.
struct State {
    bool enabled = false;
    bool installed = false;
    bool running = false;
    bool connected = false;
    uint32_t address = DEFAULT_ADDRESS;
    int32_t port = DEFAULT_PORT;
    char userCode[4] = {};
    char sourceCode[4] = {}; // remembered by the last needsTranslation that answered true
    std::string translatorName;
    char marker[16] = {};
    char glossaries = 0;
    char documentType = 0;
    int64_t process = -1;
    std::unique_ptr<CStreamSock> socket;
    bool connecting = false;
    uint32_t connectStart = 0;
    uint32_t lastAttempt = 0;
    std::vector<uint8_t> out; // request bytes not yet sent
    ReplyFramer framer;
    std::list<Packet> pending;  // newest first
    std::deque<Packet> answered; // newest last, at most KEPT_ANSWERED
    int32_t nextId = 1;
};

// The state is built on first use, so a setting made during static initialisation finds it ready.
State& S() {
    static State s;
    return s;
}

// Copies at most three characters and fills the rest with zeros, so the result is terminated: "en"
// gives e, n, 0, 0. A null source gives an empty code.
void copyCode(char* dst, const char* src) {
    size_t i = 0;
    for (; src && i < 3 && src[i]; ++i) dst[i] = src[i];
    for (; i < 4; ++i) dst[i] = 0;
}

// Where either code ends early they match only if both end there: "e" and "en" differ, two empty
// codes match. Returning at that point also keeps the loop from reading past a terminator.
bool sameFirstTwo(const char* a, const char* b) {
    for (int i = 0; i < 2; ++i) {
        if (!a[i] || !b[i]) return a[i] == b[i];
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The vector must already reach at + 4. 0x01020304 is stored as 04 03 02 01.
void putLE32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// Hands every waiting text to its callback untranslated: nothing will answer it any more.
void handOverWaiting() {
    // The list is emptied before the first callback runs, so a callback that changes the pending
    // list cannot upset this loop.
    std::list<Packet> waiting;
    waiting.swap(S().pending);
    for (Packet& p : waiting)
        if (p.callback) p.callback(p.userData, p.value, p.hasPrefix ? p.prefix.c_str() : nullptr, p.text.c_str());
}

// Final for this install: nothing starts connecting again. A server program the link started keeps
// running, and its process id is kept for shutdown().
void dropLink(const char* why) {
    State& s = S();
    if (s.connected || s.connecting)
        KVReport::error("LanguageTranslationServer::update: %s; the translation link is off.\n", why);
    s.socket.reset();
    s.connected = false;
    s.connecting = false;
    s.running = false;
    s.out.clear();
    s.framer.clear();
    // Comes last because callbacks may ask for new translations: with connected already false they
    // get -1 instead of queueing on a dead link.
    handOverWaiting();
}

void startConnecting() {
    State& s = S();
    if (s.connected || s.connecting) return;
    s.connecting = true;
    s.connectStart = plat::getTickCount();
    // Unsigned wrap-around is harmless here: with a tick count of 100 this stores 4294967146, and
    // 100 minus that is 250 again, so the first connectStep() does not wait.
    s.lastAttempt = s.connectStart - CONNECT_RETRY_MS; // the first attempt goes at once
}

// One connect step; never waits. An attempt under way is asked again at every update; a
// new attempt (a fresh socket) goes at most once every CONNECT_RETRY_MS.
void connectStep() {
    State& s = S();
    const uint32_t now = plat::getTickCount();
    // Measured from startConnecting(), not from the latest attempt, and checked first, so an
    // attempt still under way at 10000 ms is abandoned too.
    if (now - s.connectStart >= CONNECT_GIVE_UP_MS) {
        KVReport::error("LanguageTranslationServer::connect: no connection to the translation server at "
                        "127.0.0.1:%d after %u ms; the translation link is off.\n",
                        int(s.port), unsigned(CONNECT_GIVE_UP_MS));
        s.socket.reset();
        s.connecting = false;
        s.running = false;
        handOverWaiting();
        return;
    }
    if (!s.socket || s.socket->m_sock == -1) {
        // lastAttempt is when the socket was created, so an attempt that took 400 ms to fail is
        // followed by a new one without further waiting.
        if (now - s.lastAttempt < CONNECT_RETRY_MS) return;
        s.socket = std::make_unique<CStreamSock>(s.address, uint16_t(s.port));
        s.lastAttempt = now;
    }
    // False is not taken as failure; the next step looks at m_sock to see whether the attempt
    // still lives.
    if (s.socket->Connect()) {
        s.connecting = false;
        s.connected = true;
        KVReport::verbose("LanguageTranslationServer::connect: connected to 127.0.0.1:%d.\n", int(s.port));
    }
}

void sendWaiting() {
    State& s = S();
    while (!s.out.empty() && s.connected) {
        // The cap of 1 MiB per call keeps the size within int, whatever has queued up.
        const int n = s.socket->SendSome(s.out.data(), int(std::min<size_t>(s.out.size(), 1 << 20)));
        if (n < 0) {
            dropLink("the connection broke while sending");
            return;
        }
        if (n == 0) return; // the rest goes later
        // A send may stop in the middle of a request. Only the sent bytes are removed, so the next
        // send goes on at the exact byte and the stream stays in step.
        s.out.erase(s.out.begin(), s.out.begin() + n);
    }
}

void remember(Packet&& p) {
    State& s = S();
    // The 65th answer pushes out the oldest; a later duplicate for that id then matches nothing
    // and is dropped.
    s.answered.push_back(std::move(p));
    while (int32_t(s.answered.size()) > KEPT_ANSWERED) s.answered.pop_front();
}

void takeReply(const ReplyFramer::Reply& r) {
    // Waiting texts are searched before answered ones, newest first in both, so if ids repeat
    // after a wrap the latest text gets the reply.
    State& s = S();
    Packet* packet = nullptr;
    auto it = s.pending.begin();
    for (; it != s.pending.end(); ++it)
        if (it->textId == r.textId) break;
    if (it != s.pending.end()) {
        packet = &*it;
    } else {
        for (auto a = s.answered.rbegin(); a != s.answered.rend() && !packet; ++a)
            if (a->textId == r.textId) packet = &*a;
    }
    if (!packet) return; // no text of ours: dropped
    if (packet->done) KVReport::warning("LanguageTranslationServer::Packet::update: Packet already translated!\n");
    packet->translated = packet->prefix + r.text;
    packet->done = true;
    // The callback may request new texts; take the packet out of the pending list first.
    Packet copy = *packet;
    // Only a text that was waiting moves to the answered list; a duplicate has updated its entry
    // in place. The erase ends the life of what packet points to, so from here on only the copy is
    // used.
    if (it != s.pending.end()) {
        s.pending.erase(it);
        remember(Packet(copy));
    }
    // A duplicate reply calls the callback again. The callback is null once forgetUserData() has
    // cleared it.
    if (copy.callback) copy.callback(copy.userData, copy.value, copy.hasPrefix ? copy.prefix.c_str() : nullptr, r.text.c_str());
}

} // namespace

// ---- Packet ----

int32_t Packet::generateId() {
    State& s = S();
    // Zero or less means the ids ran out. After 2147483647 is handed out nextId becomes 0, which
    // avoids signed overflow; the next call warns, returns 1 and leaves 2 for the one after.
    if (s.nextId <= 0) {
        plat::messageBox("Warning. Text Id has wrapped. Restarting at id=1.", "LanguageTranslationServer::Packet::generateId:");
        s.nextId = 2;
        return 1;
    }
    const int32_t id = s.nextId;
    s.nextId = id == std::numeric_limits<int32_t>::max() ? 0 : id + 1;
    return id;
}

std::vector<uint8_t> Packet::request() const {
    // Everything starts as zero, so the gaps in the header and the closing zero unit need no
    // writing. "Hi" takes 12 + 2 * 3 = 18 bytes, the text part being 48 00 69 00 00 00.
    std::vector<uint8_t> b(REQUEST_HEADER_SIZE + 2 * (text.size() + 1), 0);
    putLE32(b, 0, uint32_t(textId));
    b[4] = translationHooks.languageId(sourceLanguage);
    // A two-letter code has its terminator here, so the third letter is sent as 0.
    b[6] = uint8_t(sourceLanguage[2]);
    b[8] = translationHooks.languageId(targetLanguage);
    b[10] = uint8_t(targetLanguage[2]);
    size_t at = REQUEST_HEADER_SIZE;
    for (char16_t u : text) {
        b[at++] = uint8_t(u);
        b[at++] = uint8_t(u >> 8);
    }
    return b;
}

// ---- ReplyFramer ----

void ReplyFramer::feed(const uint8_t* data, size_t size) {
    // After an overflow new bytes are ignored until clear(), as the place where the next reply
    // begins is no longer known.
    if (m_overflowed || !size) return;
    // Drop what was taken before the buffer grows.
    if (m_start > 0 && m_start == m_bytes.size()) {
        m_bytes.clear();
        m_scan -= m_start;
        m_start = 0;
    } else if (m_start > 4096) {
        // Moving the remaining bytes forward costs time, so it waits until more than 4096 taken
        // bytes have gathered. m_scan is an index into the same buffer, never below m_start, and
        // must shift by the same amount.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + ptrdiff_t(m_start));
        m_scan -= m_start;
        m_start = 0;
    }
    m_bytes.insert(m_bytes.end(), data, data + size);
}

bool ReplyFramer::next(Reply& out) {
    if (m_overflowed) return false;
    // The search begins behind the header, whose bytes may well be zero: id 5 is 05 00 00 00. From
    // there it goes in steps of two, so in 41 00 00 01 the two middle zeros, which belong to
    // different units, do not end the text.
    if (m_scan < m_start + REPLY_HEADER_SIZE) m_scan = m_start + REPLY_HEADER_SIZE;
    while (m_scan + 2 <= m_bytes.size()) {
        // Judged by the reply's own length, so however the stream is cut the verdict is the same.
        if (m_scan + 2 - m_start > size_t(MAX_REPLY_SIZE)) {
            // The limit counts header and terminator: a reply of exactly 65536 bytes, with 32761
            // text units, still passes.
            m_overflowed = true;
            return false;
        }
        if (m_bytes[m_scan] == 0 && m_bytes[m_scan + 1] == 0) {
            const uint8_t* p = m_bytes.data() + m_start;
            out.textId = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            out.text.clear();
            for (size_t i = m_start + REPLY_HEADER_SIZE; i < m_scan; i += 2)
                out.text.push_back(char16_t(m_bytes[i] | m_bytes[i + 1] << 8));
            // The taken bytes stay in the buffer until a later feed(). Another whole reply may
            // follow directly, so callers repeat next() until it returns false.
            m_start = m_scan + 2;
            m_scan = m_start + REPLY_HEADER_SIZE;
            return true;
        }
        m_scan += 2;
    }
    // m_scan stays at the first unit not yet examined, so the next call goes on there instead of
    // searching the whole reply again.
    return false;
}

void ReplyFramer::clear() {
    m_bytes.clear();
    m_start = m_scan = 0;
    m_overflowed = false;
}

// ---- settings ----

void enable() { S().enabled = true; }
bool isEnabled() { return S().enabled; }
void setAddress(uint32_t address) { S().address = address; }
void setPort(int32_t port) { S().port = port; }
void setTranslatorName(const char* name) { S().translatorName = name ? name : ""; }
void setNFWMarker(const char* marker) {
    // Clearing first and copying at most 15 characters keeps the marker terminated; a longer one
    // is cut, and null leaves it empty.
    std::memset(S().marker, 0, sizeof S().marker);
    if (marker) std::strncpy(S().marker, marker, sizeof S().marker - 1);
}
void setTopicalGlossaries(const char* value) { S().glossaries = value ? value[0] : 0; }
void setDocumentType(const char* value) { S().documentType = value ? value[0] : 0; }
const char* translatorName() { return S().translatorName.c_str(); }
const char* nfwMarker() { return S().marker; }
char topicalGlossaries() { return S().glossaries; }
char documentType() { return S().documentType; }

// ---- life cycle ----

void install() {
    State& s = S();
    if (s.installed) return;
    // A link that is off stays uninstalled, so that an install after enabling it still runs.
    if (!s.enabled) return;
    // Set before the checks below, so a refused address, a bad port or a failed start is not tried
    // again by a second call.
    s.installed = true;
    if (s.address == 0 || s.port == 0) {
        s.address = DEFAULT_ADDRESS;
        s.port = DEFAULT_PORT;
    }
    if (s.translatorName.empty()) s.translatorName = "Systran";
    if (s.address != DEFAULT_ADDRESS) {
        plat::messageBox("currently no support for translationServerIPAddress != 0x7f000001 (127.0.0.1)",
                         "LanguageTranslationServer::install:");
        return;
    }
    if (s.port < 1 || s.port > 65535) {
        KVReport::error("LanguageTranslationServer::install: port %d is no port; the translation link is off.\n",
                        int(s.port));
        return;
    }
    if (plat::namedLockHeldElsewhere(SERVER_LOCK_NAME)) {
        // A server program is running already (ours from an earlier run, or the user's):
        // talk to it.
        KVReport::message("LanguageTranslationServer::install: the translation server is running already.\n");
        // process stays -1 on this path, so shutdown() leaves a server that this link did not
        // start running.
        s.running = true;
        startConnecting();
        return;
    }
    // The data path is one buffer that each call overwrites: keep each answer at once.
    const char* program = translationHooks.dataPath(SERVER_PROGRAM);
    if (!program) return;
    const std::string programPath = plat::resolvePath(program);
    const char* folder = translationHooks.dataPath("");
    if (!folder) return;
    std::string folderText = plat::resolvePath(folder);
    if (!folderText.empty() && folderText.back() != '/') folderText += '/';
    char portArg[32];
    std::snprintf(portArg, sizeof portArg, "-p=%d", int(s.port));
    // An argument vector, never a shell: no character of the folder's name changes what runs.
    const std::vector<std::string> args{programPath, portArg, "-d=" + folderText};
    plat::SpawnError why = plat::SpawnError::None;
    const int64_t pid = plat::spawnProcess(args, plat::isFolder(folderText.c_str()) ? folderText.c_str() : nullptr, &why);
    if (pid < 0) {
        KVReport::verbose("LanguageTranslationServer::install: cannot start '%s'.\n", programPath.c_str());
        return;
    }
    // The new program may not be listening yet. startConnecting() only sets the timers; the
    // attempts are made by update().
    s.process = pid;
    s.running = true;
    startConnecting();
}

void shutdown() {
    State& s = S();
    if (!s.installed) return;
    s.socket.reset();
    s.connected = s.connecting = false;
    s.out.clear();
    s.framer.clear();
    if (s.process > 0) plat::terminateProcess(s.process);
    s.process = -1;
    s.running = false;
    // Unlike a lost link, this drops waiting texts without calling their callbacks.
    s.pending.clear();
    s.answered.clear();
    s.translatorName.clear();
    std::memset(s.userCode, 0, sizeof s.userCode);
    std::memset(s.sourceCode, 0, sizeof s.sourceCode);
    s.installed = false;
    // The link must be enabled again before another install() has any effect.
    s.enabled = false;
    s.address = DEFAULT_ADDRESS;
    s.port = DEFAULT_PORT;
    s.nextId = 1;
}

void update() {
    State& s = S();
    if (!s.installed || !s.enabled) return;
    if (s.connecting) connectStep();
    if (!s.connected) return;
    sendWaiting();
    // A failed send has already dropped the link and released the socket, which the loop below
    // would use.
    if (!s.connected) return;
    // Every receive that finds bytes; bounded, so a flooding server cannot hold the loop.
    for (int round = 0; round < 64 && s.connected; ++round) {
        const int n = s.socket->Receive();
        if (n > 0) s.framer.feed(s.socket->Buffer(), size_t(n));
        ReplyFramer::Reply r;
        while (s.connected && s.framer.next(r)) takeReply(r);
        // A callback can break the link itself, since a new request sends at once and may fail;
        // the socket is then gone.
        if (!s.connected) return;
        if (s.framer.overflowed()) {
            dropLink("a reply ran past 64 KB without its end");
            return;
        }
        // Asked only after the received bytes were taken, so whole replies that arrived before the
        // close still reach their callbacks. A partial one is lost and its text is handed over
        // untranslated.
        if (s.socket->Broken()) {
            dropLink("the translation server closed the connection");
            return;
        }
        if (n <= 0) break;
    }
}

// ---- requests ----

void setUserLanguageCode(const char* code) {
    if (!code) {
        plat::messageBox("! ul. not setting user language code", "LanguageTranslationServer::setUserLanguageCode:");
        return;
    }
    copyCode(S().userCode, code);
}

const char* userLanguageCode() { return S().userCode; }

// With user code "enu", "ENG" answers false and "deu" true. While no user code is set, every
// non-empty code answers true. A false answer leaves the earlier source code in place, so request
// only after a true one.
bool needsTranslation(const char* code) {
    if (!code || !code[0]) return false;
    if (sameFirstTwo(code, S().userCode)) return false;
    copyCode(S().sourceCode, code);
    return true;
}

int32_t requestTranslation(const char16_t* prefix, const char16_t* text, Callback callback, void* userData,
                           int32_t value) {
    State& s = S();
    // Only a connected link sends: a text queued while connecting or after the link broke
    // would never be answered, and its speech would never show.
    if (!s.installed || !s.enabled || !s.running || !s.connected || !text) return -1;
    // Checked again because the user's language may have changed since needsTranslation()
    // answered.
    if (!s.sourceCode[0] || sameFirstTwo(s.sourceCode, s.userCode)) return -1;
    Packet p;
    p.callback = callback;
    p.userData = userData;
    p.value = value;
    std::memcpy(p.sourceLanguage, s.sourceCode, 4);
    std::memcpy(p.targetLanguage, s.userCode, 4);
    p.text = text;
    if (prefix) {
        p.prefix = prefix;
        p.hasPrefix = true;
    }
    p.textId = Packet::generateId();
    const std::vector<uint8_t> bytes = p.request();
    s.out.insert(s.out.end(), bytes.begin(), bytes.end());
    s.pending.push_front(std::move(p));
    // Read before sending: a failed send empties the pending list. In that case the callback has
    // already run with the untranslated text before the caller receives this id.
    const int32_t id = s.pending.front().textId;
    sendWaiting();
    return id;
}

void forgetUserData(void* userData) {
    // Null names no particular requester, so texts sent with null user data keep their callbacks.
    if (!userData) return;
    // The packets stay in their lists, so replies still find their ids but call nobody. Answered
    // ones are covered too, because a duplicate reply would call them again.
    for (Packet& p : S().pending)
        if (p.userData == userData) p.callback = nullptr;
    for (Packet& p : S().answered)
        if (p.userData == userData) p.callback = nullptr;
}

bool isInstalled() { return S().installed; }
bool isRunning() { return S().running; }
bool isConnected() { return S().connected; }
int64_t serverProcess() { return S().process; }
int32_t pendingCount() { return int32_t(S().pending.size()); }
int32_t answeredCount() { return int32_t(S().answered.size()); }
void setNextTextId(int32_t id) { S().nextId = id; }

} // namespace LanguageTranslationServer
