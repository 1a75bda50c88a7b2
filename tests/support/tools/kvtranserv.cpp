// The fake translation server as a program, installed as TranServ.exe by tests that start
// the real client: kvtranserv -p=PORT -d=FOLDER
// It holds the server's named lock, writes its arguments (one a line) to
// FOLDER/transerv-argv.txt, listens on 127.0.0.1:PORT, answers every text with "T:" and the
// text, logs each request's text to FOLDER/transerv-requests.txt, and ends on SIGTERM
// with exit code 0. FOLDER/transerv-events.txt gets "connected" when a client connects and
// "ended" when the program ends.
#include "net/LanguageTranslationServer.h"
#include "platform/System.h"
#include "support/FakeTranslationServer.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onTerm(int) { g_stop = 1; }
} // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, onTerm);
    int port = 0;
    std::string folder = ".";
    std::string args;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        args += a + "\n";
        if (a.rfind("-p=", 0) == 0) port = std::atoi(a.c_str() + 3);
        if (a.rfind("-d=", 0) == 0) folder = a.substr(3);
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';
    plat::acquireNamedLock(LanguageTranslationServer::SERVER_LOCK_NAME);
    kvtest::writeFile(folder + "transerv-argv.txt", args);
    if (port <= 0 || port > 65535) return 2;
    kvtest::FakeTranslationServer server(uint16_t(port), true);
    if (!server.bound()) return 3;
    std::string log;
    server.setAutoAnswer([&](const kvtest::FakeTranslationServer::Request& r) {
        log += kvtest::narrow(r.text) + "\n";
        kvtest::writeFile(folder + "transerv-requests.txt", log);
        return u"T:" + r.text;
    });
    std::string events;
    while (!g_stop) {
        server.poll(20);
        if (server.connected() && events.empty()) {
            events = "connected\n";
            kvtest::writeFile(folder + "transerv-events.txt", events);
        }
    }
    kvtest::writeFile(folder + "transerv-events.txt", events + "ended\n");
    return 0;
}
