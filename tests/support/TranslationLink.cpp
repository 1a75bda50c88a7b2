/*
 * Points the translation hooks at a private folder, starts the link against the fake server's port
 * and drives it by calling LTS::update() inside each poll; the hooks have to be set before the
 * link starts.
 */
#include "support/TranslationLink.h"

#include <filesystem>
#include <string>

namespace kvtest {

namespace LTS = LanguageTranslationServer;

namespace {
// The hook lambdas capture nothing, so they find the folder here; the newest link's folder wins.
std::string g_folder;
} // namespace

TranslationLink::TranslationLink() : m_saved(translationHooks) {
    translationHooks.languageId = [](const char* code) -> uint8_t { return code[0] == 'd' ? 7 : 101; };
    g_folder = folder.path();
    translationHooks.dataPath = [](const char* name) -> const char* {
        static std::string full;
        // The static string keeps the returned pointer valid until the next call.
        full = g_folder + name;
        return full.c_str();
    };
    std::filesystem::create_symlink("/bin/true", folder.file("TranServ.exe"));
    server.setAutoAnswer([](const FakeTranslationServer::Request& r) { return u"[" + r.text + u"]"; });
    LTS::enable();
    LTS::setPort(server.port());
    LTS::install();
    LTS::setUserLanguageCode("enu");
    m_connected = server.pollUntil([] {
        LTS::update();
        return LTS::isConnected();
    });
}

TranslationLink::~TranslationLink() {
    // The link shuts down while the test's hooks are still in place.
    LTS::shutdown();
    translationHooks = m_saved;
}

bool TranslationLink::answered(size_t requests) {
    return server.pollUntil([&] {
        LTS::update();
        // Nothing is pending before the first request either, so the count is checked too.
        return server.requests().size() >= requests && LTS::pendingCount() == 0;
    });
}

bool TranslationLink::requested(size_t requests) {
    return server.pollUntil([&] {
        LTS::update();
        return server.requests().size() >= requests;
    });
}

bool TranslationLink::settled() {
    return server.pollUntil([] {
        LTS::update();
        return LTS::pendingCount() == 0;
    });
}

} // namespace kvtest
