// The link to the local translation server: when configured, the client starts the server
// program of its install folder, connects to it on the loopback address, sends texts of
// other languages with a text id and hands each translated text that comes back to the
// callback its requester gave.
//
// Wire format (integers little-endian, text UTF-16 little-endian):
//   request  id(4) sourceId(1) 0 sourceLetter3(1) 0 targetId(1) 0 targetLetter3(1) 0 text 0(2)
//   reply    id(4) 8 bytes not read, text up to a zero unit
// Replies are a byte stream like any other: they may come split over receives or several in
// one, so they go through ReplyFramer.
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <string>
#include <vector>

class CStreamSock;

// What the link needs of the layers above it, filled by the composition root.
struct TranslationHooks {
    // LanguageManager::getLanguageId of a three-letter code.
    uint8_t (*languageId)(const char* code) = [](const char*) -> uint8_t {
        HookNotWired("TranslationHooks::languageId");
        return 0;
    };
    // CApp::GetDataPath: the install folder's file `name` (the folder itself for "").
    // Null: no install folder, so no server program can be started.
    const char* (*dataPath)(const char* name) = [](const char*) -> const char* {
        HookNotWired("TranslationHooks::dataPath");
        return nullptr;
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("languageId", &TranslationHooks::languageId);
        visit("dataPath", &TranslationHooks::dataPath);
    }
};
static_assert(HookTableListsEveryEntry<TranslationHooks>());
extern TranslationHooks translationHooks;

namespace LanguageTranslationServer {

// Called with the requester's user data and value, the prefix (or null) and the translated
// text (without the prefix). After a lost link it gets the untranslated text instead.
using Callback = void (*)(void* userData, int32_t value, const char16_t* prefix, const char16_t* text);

constexpr uint32_t DEFAULT_ADDRESS = 0x7F000001u; // 127.0.0.1
constexpr int32_t DEFAULT_PORT = 28888;
constexpr int32_t REQUEST_HEADER_SIZE = 12;
constexpr int32_t REPLY_HEADER_SIZE = 12;
// A reply with no terminator within this many bytes is taken for a broken stream.
constexpr int32_t MAX_REPLY_SIZE = 64 * 1024;
// Connecting: one attempt every 250 ms, for at most 10 s.
constexpr uint32_t CONNECT_RETRY_MS = 250;
constexpr uint32_t CONNECT_GIVE_UP_MS = 10000;
// Answered texts kept, so that a second reply for the same id still finds its text.
constexpr int32_t KEPT_ANSWERED = 64;
constexpr const char* SERVER_PROGRAM = "TranServ.exe";
constexpr const char* SERVER_LOCK_NAME = "Kelvarn Online Local Translation Server";

// One text sent for translation.
struct Packet {
    Callback callback = nullptr;
    void* userData = nullptr;
    int32_t value = 0;
    char sourceLanguage[4] = {};
    char targetLanguage[4] = {};
    std::u16string text;
    std::u16string translated; // prefix + translation, once received
    std::u16string prefix;
    bool hasPrefix = false;
    int32_t textId = 0;
    bool done = false;

    // The next text id: 1, 2, 3, ...; after the largest positive value a warning box and 1.
    static int32_t generateId();
    // The request bytes of this text (see the wire format above).
    std::vector<uint8_t> request() const;
};

// Splits the reply stream into whole replies.
class ReplyFramer {
public:
    struct Reply {
        int32_t textId = 0;
        std::u16string text;
    };
    void feed(const uint8_t* data, size_t size);
    // The next whole reply; false when none is complete yet (or the stream overflowed).
    bool next(Reply& out);
    // True once a reply ran past MAX_REPLY_SIZE bytes without its terminator.
    bool overflowed() const { return m_overflowed; }
    size_t buffered() const { return m_bytes.size() - m_start; }
    void clear();

private:
    std::vector<uint8_t> m_bytes;
    size_t m_start = 0; // first byte not yet taken
    size_t m_scan = 0;  // where the search for the current reply's terminator goes on
    bool m_overflowed = false;
};

// Settings (the configuration reader calls these).
void enable();
bool isEnabled();
void setAddress(uint32_t address); // host order
void setPort(int32_t port);
void setTranslatorName(const char* name);
void setNFWMarker(const char* marker);
void setTopicalGlossaries(const char* value);
void setDocumentType(const char* value);
const char* translatorName();
const char* nfwMarker();
char topicalGlossaries();
char documentType();

// Once, from LanguageManager::startup: starts the server program (or finds it running) and
// begins connecting. Never blocks.
void install();
// From LanguageManager::shutdown: ends the program the link started and frees everything.
void shutdown();
// From the main loop: connects step by step, sends what waits, takes every whole reply.
void update();

void setUserLanguageCode(const char* code);
const char* userLanguageCode();
// True when the code's language differs from the user's (first two letters, any case);
// remembers it as the source language of the next request.
bool needsTranslation(const char* code);
// Queues the text; the id, or -1 when the link is not connected or the text needs none.
int32_t requestTranslation(const char16_t* prefix, const char16_t* text, Callback callback, void* userData,
                           int32_t value);
// A window that gave itself as user data is going away: its texts call nobody any more.
void forgetUserData(void* userData);

bool isInstalled();
bool isRunning();
bool isConnected();
// The process id of the server program the link started, or -1.
int64_t serverProcess();
int32_t pendingCount();  // texts sent and not yet answered
int32_t answeredCount(); // answered texts kept for late duplicates
// Tests: the next text id to hand out.
void setNextTextId(int32_t id);

} // namespace LanguageTranslationServer
