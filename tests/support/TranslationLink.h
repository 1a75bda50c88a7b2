// A live translation link for a test: the link's hooks pointed at a private folder (with a
// stand-in translation server program), the link started against a fake translation
// server that answers every request with its text in brackets, and everything put back
// when the scope ends. German ("d...") needs translation; other codes do not.
#pragma once
#include <cstddef>

#include "net/LanguageTranslationServer.h"
#include "support/FakeTranslationServer.h"
#include "support/TempDir.h"

namespace kvtest {

class TranslationLink {
public:
    TranslationLink();
    ~TranslationLink();
    TranslationLink(const TranslationLink&) = delete;
    TranslationLink& operator=(const TranslationLink&) = delete;

    // True once the link is connected to the server.
    bool connected() const { return m_connected; }
    // Polls until the server has taken `requests` requests and none waits for an answer.
    bool answered(size_t requests);
    // Polls until the server has taken `requests` requests.
    bool requested(size_t requests);
    // Polls until no request waits for an answer.
    bool settled();

    TempDir folder;
    FakeTranslationServer server;

private:
    TranslationHooks m_saved;
    bool m_connected = false;
};

} // namespace kvtest
