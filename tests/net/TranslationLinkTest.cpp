// The translation-server link against the fake server: the request bytes, the reply stream
// cut any way, connecting without blocking, a lost link, the server program's life.
#include "support/BuildPaths.h"
#include "net/LanguageTranslationServer.h"
#include "platform/Clock.h"
#include "support/FakeTranslationServer.h"
#include "support/ReportCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace LTS = LanguageTranslationServer;
using kvtest::FakeTranslationServer;
using kvtest::u16;

namespace {

std::string g_folder; // the install folder the data-path hook answers with

// One call of the answer callback, with its texts copied into strings so that tests can compare
// them after the callback has returned.
struct Answer {
    void* userData;
    int32_t value;
    std::string prefix;
    std::string text;
};
std::vector<Answer> g_answers;

void record(void* userData, int32_t value, const char16_t* prefix, const char16_t* text) {
    g_answers.push_back({userData, value, prefix ? kvtest::narrow(prefix) : "<none>", kvtest::narrow(text)});
}

// Each test gets an empty temporary install folder, hooks that answer from it, and a clock that
// moves only when the test advances it. Retry and give-up times therefore pass only on purpose,
// while socket traffic with the fake server runs in real time.
class TranslationLink : public ::testing::Test {
protected:
    void SetUp() override {
        saved = translationHooks;
        // Only the first letter is looked at: 'd' gives 7, 'e' gives 101 and anything else 0. The
        // expected request bytes below contain these two numbers.
        translationHooks.languageId = [](const char* code) -> uint8_t { return code[0] == 'd' ? 7 : code[0] == 'e' ? 101 : 0; };
        translationHooks.dataPath = [](const char* name) -> const char* {
            // The returned pointer must outlive the call, hence the static string. The next call
            // overwrites it, so only the latest answer is valid.
            static std::string path;
            path = g_folder + name;
            return path.c_str();
        };
        g_folder = folder.path();
        g_answers.clear();
        plat::setFakeClock(true, 1000);
    }
    void TearDown() override {
        // The link is shut down first, while the hooks and the clock it was started with are still
        // in place.
        LTS::shutdown();
        plat::setFakeClock(false);
        translationHooks = saved;
    }
    // A server program that starts and ends at once, so the link talks to the fake.
    void installStandIn() { std::filesystem::create_symlink("/bin/true", folder.file("TranServ.exe")); }
    // install() starts the server program and does nothing unless the link is enabled, so enable()
    // has to come before it.
    void start(uint16_t port) {
        LTS::enable();
        LTS::setPort(port);
        LTS::install();
        LTS::setUserLanguageCode("enu");
    }
    // Updates the link and polls the fake until pred holds (real time, bounded).
    bool until(FakeTranslationServer& fake, const std::function<bool()>& pred) {
        return fake.pollUntil([&] {
            LTS::update();
            return pred();
        });
    }
    void connect(FakeTranslationServer& fake) {
        installStandIn();
        start(fake.port());
        // Both ends are waited for: the link can see its connection complete before the fake has
        // accepted it.
        ASSERT_TRUE(until(fake, [&] { return LTS::isConnected() && fake.connected(); }));
    }
    // needsTranslation() remembers the language code, and requestTranslation() then uses it as the
    // source language, so the two calls belong together in this order. The result is the positive
    // text id, or -1 when no request was made.
    int32_t ask(const char* from, const std::string& text, void* userData = nullptr, const char16_t* prefix = nullptr) {
        if (!LTS::needsTranslation(from)) return -1;
        return LTS::requestTranslation(prefix, u16(text).c_str(), record, userData, 5);
    }
    TranslationHooks saved;
    kvtest::TempDir folder;
};

} // namespace

TEST_F(TranslationLink, RequestOfHiFromGermanIsEighteenBytes) {
    FakeTranslationServer fake;
    connect(fake);
    ASSERT_GT(ask("deu", "hi"), 0);
    ASSERT_TRUE(until(fake, [&] { return fake.requests().size() == 1; }));
    // Four bytes of text id 1, low byte first, then two-byte units: language 7 and 'u' for "deu",
    // 101 and 'u' for "enu", 'h', 'i' and the zero end. That makes 4 + 7 * 2 = 18 bytes. The
    // letter is the third one of the code.
    const std::vector<uint8_t> expected{1, 0, 0, 0, 7, 0, 'u', 0, 101, 0, 'u', 0, 'h', 0, 'i', 0, 0, 0};
    EXPECT_EQ(fake.requests()[0].bytes, expected);
    EXPECT_EQ(fake.bytesReceived(), 18u);
}

TEST_F(TranslationLink, WhichCodesNeedTranslation) {
    FakeTranslationServer fake;
    connect(fake);
    struct Case {
        // The one-letter code has to stay last in the table, because the request after the loop
        // uses the code remembered from the last check.
        const char* code;
        bool needed;
    } cases[] = {{"ENG", false}, {"enu", false}, {"EnX", false}, {"deu", true}, {"", false}, {nullptr, false}, {"d", true}};
    for (const Case& c : cases) EXPECT_EQ(LTS::needsTranslation(c.code), c.needed) << (c.code ? c.code : "null");
    EXPECT_EQ(LTS::requestTranslation(nullptr, nullptr, record, nullptr, 0), -1);
    // The one-letter code was remembered as it is, not with letters read past its end.
    ASSERT_GT(LTS::requestTranslation(nullptr, u"x", record, nullptr, 0), 0);
    ASSERT_TRUE(until(fake, [&] { return fake.requests().size() == 1; }));
    EXPECT_EQ(fake.requests()[0].sourceLetter, 0);
    // ENG for a user of enu: no request.
    EXPECT_EQ(ask("ENG", "hello"), -1);
}

TEST_F(TranslationLink, RepliesAreFramedHoweverTheyArrive) {
    FakeTranslationServer fake;
    connect(fake);
    const int32_t a = ask("deu", "eins", &g_folder, u"Bob: ");
    const int32_t b = ask("deu", "zwei");
    const int32_t c = ask("deu", "drei");
    ASSERT_TRUE(until(fake, [&] { return fake.requests().size() == 3; }));
    kvtest::ReportCapture reports;
    // Two replies in one segment, the second of them first.
    std::vector<uint8_t> both = FakeTranslationServer::reply(b, u"two");
    const std::vector<uint8_t> first = FakeTranslationServer::reply(a, u"one");
    both.insert(both.end(), first.begin(), first.end());
    ASSERT_TRUE(fake.sendRaw(both));
    ASSERT_TRUE(until(fake, [&] { return g_answers.size() == 2; }));
    EXPECT_EQ(g_answers[0].text, "two");
    EXPECT_EQ(g_answers[0].prefix, "<none>");
    EXPECT_EQ(g_answers[1].text, "one");
    EXPECT_EQ(g_answers[1].prefix, "Bob: ");
    EXPECT_EQ(g_answers[1].userData, &g_folder);
    EXPECT_EQ(g_answers[1].value, 5);
    // One reply byte by byte, each byte its own update.
    for (uint8_t byte : FakeTranslationServer::reply(c, u"three")) {
        ASSERT_TRUE(fake.sendRaw({byte}));
        for (int i = 0; i < 3; ++i) LTS::update();
    }
    ASSERT_TRUE(until(fake, [&] { return g_answers.size() == 3; }));
    EXPECT_EQ(g_answers[2].text, "three");
    EXPECT_EQ(LTS::pendingCount(), 0);
    // An unknown id is dropped; a second reply for an answered text warns and calls again.
    ASSERT_TRUE(fake.sendRaw(FakeTranslationServer::reply(999, u"nobody's")));
    // The text for a has been answered but is still among the kept ones, so its id is found,
    // unlike 999.
    ASSERT_TRUE(fake.sendRaw(FakeTranslationServer::reply(a, u"uno")));
    ASSERT_TRUE(until(fake, [&] { return g_answers.size() == 4; }));
    EXPECT_EQ(g_answers[3].text, "uno");
    EXPECT_TRUE(reports.saw(kvtest::kWarning, "LanguageTranslationServer::Packet::update: Packet already translated!\n"));
    // The single warning belongs to the repeated reply; the unknown id was dropped without one.
    EXPECT_EQ(reports.count(kvtest::kWarning), 1);
    EXPECT_TRUE(LTS::isConnected());
}

TEST_F(TranslationLink, AnsweredTextsAreFreedButTheLastOnesKept) {
    FakeTranslationServer fake;
    connect(fake);
    fake.setAutoAnswer([](const FakeTranslationServer::Request& r) { return r.text; });
    // Asks for ten texts more than are kept. The fake echoes each, so all of them reach the
    // callback, yet only KEPT_ANSWERED remain stored afterwards.
    for (int i = 0; i < LTS::KEPT_ANSWERED + 10; ++i) ASSERT_GT(ask("deu", std::string("t").append(std::to_string(i))), 0);
    ASSERT_TRUE(until(fake, [&] { return g_answers.size() == size_t(LTS::KEPT_ANSWERED + 10); }));
    EXPECT_EQ(LTS::pendingCount(), 0);
    EXPECT_EQ(LTS::answeredCount(), LTS::KEPT_ANSWERED);
}

TEST_F(TranslationLink, AForgottenWindowIsNotCalled) {
    FakeTranslationServer fake;
    connect(fake);
    int window = 0;
    const int32_t id = ask("deu", "hallo", &window);
    ASSERT_TRUE(until(fake, [&] { return fake.requests().size() == 1; }));
    // Only the callback is dropped. The request stays pending until its reply comes in, which is
    // why the test waits for pendingCount() to reach 0 before checking that nothing was called.
    LTS::forgetUserData(&window);
    ASSERT_TRUE(fake.sendRaw(FakeTranslationServer::reply(id, u"hello")));
    ASSERT_TRUE(until(fake, [&] { return LTS::pendingCount() == 0; }));
    EXPECT_TRUE(g_answers.empty());
}

TEST_F(TranslationLink, ALateListenerIsFoundWithoutBlocking) {
    // The fake has a port number but does not listen yet, so connection attempts fail until
    // listen() is called below.
    FakeTranslationServer fake(0, false);
    installStandIn();
    start(fake.port());
    EXPECT_TRUE(LTS::isRunning());
    EXPECT_EQ(ask("deu", "zu frueh"), -1); // not connected yet: the caller shows the text itself
    // Each turn makes the next attempt due. The eight intervals must stay below
    // CONNECT_GIVE_UP_MS, or the link would stop running before the fake starts to listen.
    for (int i = 0; i < 8; ++i) {
        LTS::update();
        plat::advanceFakeClock(LTS::CONNECT_RETRY_MS);
    }
    EXPECT_FALSE(LTS::isConnected());
    ASSERT_TRUE(fake.listen());
    ASSERT_TRUE(fake.pollUntil([&] {
        LTS::update();
        // Without this step the fake clock would stand still and no further attempt would come
        // due.
        plat::advanceFakeClock(LTS::CONNECT_RETRY_MS);
        return LTS::isConnected();
    }));
    EXPECT_GT(ask("deu", "jetzt"), 0);
}

TEST_F(TranslationLink, AServerThatNeverListensIsGivenUpAfterTenSeconds) {
    FakeTranslationServer fake(0, false);
    installStandIn();
    kvtest::ReportCapture reports;
    start(fake.port());
    int updates = 0;
    // Each update is followed by 50 ms of fake time, so giving up takes about CONNECT_GIVE_UP_MS /
    // 50 updates; for 10000 ms that is 200, with one either way allowed. The limit of 1000 only
    // keeps a link that never gives up from looping forever.
    while (LTS::isRunning() && updates < 1000) {
        LTS::update();
        plat::advanceFakeClock(50);
        ++updates;
    }
    EXPECT_FALSE(LTS::isRunning());
    EXPECT_GE(updates, int(LTS::CONNECT_GIVE_UP_MS / 50) - 1);
    EXPECT_LE(updates, int(LTS::CONNECT_GIVE_UP_MS / 50) + 1);
    EXPECT_TRUE(reports.sawPart("no connection to the translation server"));
    EXPECT_EQ(ask("deu", "hallo"), -1);
}

TEST_F(TranslationLink, LostLinkHandsWaitingTextsOverUntranslated) {
    struct Case {
        const char* name;
        bool overflow; // the server sends a reply with no end instead of closing
    } cases[] = {{"server closes", false}, {"64 KB without an end", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTranslationServer fake;
        std::filesystem::remove(folder.file("TranServ.exe"));
        connect(fake);
        g_answers.clear();
        ask("deu", "eins", nullptr, u"Ann: ");
        ask("deu", "zwei");
        ASSERT_TRUE(until(fake, [&] { return fake.requests().size() == 2; }));
        kvtest::ReportCapture reports;
        if (c.overflow) {
            // The text alone takes MAX_REPLY_SIZE bytes at two per unit, and the final false
            // leaves off the end, so the link can never complete this reply and has to drop the
            // connection.
            std::vector<uint8_t> endless = FakeTranslationServer::reply(1, std::u16string(LTS::MAX_REPLY_SIZE / 2, u'x'), false);
            ASSERT_TRUE(fake.sendRaw(endless));
        } else {
            fake.closeClient();
        }
        ASSERT_TRUE(until(fake, [&] { return !LTS::isConnected(); }));
        ASSERT_EQ(g_answers.size(), 2u);
        // The waiting texts are handed back newest first, through the same callback as a
        // translation and with their own prefix, so no line is lost to the user.
        EXPECT_EQ(g_answers[0].text, "zwei");
        EXPECT_EQ(g_answers[1].text, "eins");
        EXPECT_EQ(g_answers[1].prefix, "Ann: ");
        EXPECT_EQ(reports.count(kvtest::kError), 1);
        EXPECT_EQ(ask("deu", "drei"), -1);
        // Ends the link inside the round, so the next case starts a new one on the port of a new
        // fake.
        LTS::shutdown();
    }
}

TEST_F(TranslationLink, TextIdsWrapAfterTheLargestValue) {
    FakeTranslationServer fake;
    connect(fake);
    kvtest::ReportCapture reports;
    // The largest id is still given out without a warning. Only the request after it wraps, and it
    // goes on at 1, not 0, so ids stay positive and distinct from the -1 that means no request.
    LTS::setNextTextId(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ask("deu", "a"), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(reports.boxes().empty());
    EXPECT_EQ(ask("deu", "b"), 1);
    ASSERT_EQ(reports.boxes().size(), 1u);
    EXPECT_EQ(reports.boxes()[0].text, "Warning. Text Id has wrapped. Restarting at id=1.");
    EXPECT_EQ(ask("deu", "c"), 2);
}

TEST_F(TranslationLink, TheServerProgramIsStartedWithItsArgumentsAndEndedAtShutdown) {
    std::filesystem::copy_file(KV_TRANSERV_EXE, folder.file("TranServ.exe"));
    // The probe is destroyed at the end of its block, which frees the port for the server program
    // to listen on.
    uint16_t port;
    { FakeTranslationServer probe; port = probe.port(); } // a free port
    // A real process needs real time to start and listen, so the fake clock from SetUp is switched
    // off before the link starts.
    plat::setFakeClock(false);
    start(port);
    const int64_t pid = LTS::serverProcess();
    ASSERT_GT(pid, 0);
    // Waits at least 4 s in all, but stops early if the link gives up.
    for (int i = 0; i < 4000 && !LTS::isConnected() && LTS::isRunning(); ++i) {
        LTS::update();
        usleep(1000);
    }
    ASSERT_TRUE(LTS::isConnected());
    // Read only after the connection stands, as the program needs time to start and write the
    // file. It holds one argument per line, beginning with the program's own path.
    const std::string args = kvtest::readFile(folder.file("transerv-argv.txt"));
    EXPECT_EQ(args, folder.file("TranServ.exe") + "\n-p=" + std::to_string(port) + "\n-d=" + folder.path() + "\n");
    ASSERT_GT(ask("deu", "hi"), 0);
    for (int i = 0; i < 4000 && g_answers.empty(); ++i) {
        LTS::update();
        usleep(1000);
    }
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].text, "T:hi");
    LTS::shutdown();
    EXPECT_EQ(LTS::serverProcess(), -1);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended process that
    // nobody has waited for would still be found, so -1 shows that it was reaped too.
    EXPECT_EQ(::kill(pid_t(pid), 0), -1); // ended and reaped
}

TEST_F(TranslationLink, OffUnlessEnabledOrLocal) {
    // With the program in place, the missing enable() is the only thing that keeps install() from
    // starting it.
    installStandIn();
    LTS::install(); // not enabled
    EXPECT_FALSE(LTS::isRunning());
    EXPECT_FALSE(LTS::isInstalled());
    EXPECT_EQ(ask("deu", "x"), -1);
    // Enabled later, the next install runs.
    kvtest::ReportCapture reports;
    LTS::enable();
    // This address is not a loopback one, so install() shows a message box and starts nothing even
    // though the link is now enabled.
    LTS::setAddress(0x0A000001u);
    LTS::install();
    EXPECT_FALSE(LTS::isRunning());
    ASSERT_EQ(reports.boxes().size(), 1u);
    EXPECT_EQ(reports.boxes()[0].caption, "LanguageTranslationServer::install:");
}
