// The soak: the real client, started headless on the demo install, plays a long seeded game
// against the soak shard (testshard/SoakPlay.h) and must come through it whole.
//
//   kvsoak --seconds S --seed N [--out FOLDER] [--replay "COMMAND"] [--avoid SCENES]
//
// (--avoid leaves out scenes of a fault being fixed: see SoakPlay::avoid.)
// It fails on a sanitizer report or a crash of the client, on a hang (the client's main loop
// stops answering its control channel for kHangMs), on a game connection the client lost
// without the soak causing it, on a check of the play that does not hold (the client's state,
// asked through the control channel, against what the shard sent: after a login again, say)
// or a walk of the client against it, and on memory that keeps growing (the client's resident size
// sampled every two seconds: the last quarter of the run may not stand above the second
// quarter's peak by more than half of it plus kGrowthMb). Every step is written to steps.log
// in FOLDER, with the client's log, its standard error, the last screenshots and the figures
// (summary.txt); without FOLDER they stay in the run's private folder and go with it. On a
// failure the replay command (--replay, as the caller runs the soak) is printed.
#include "support/ClientRun.h"
#include "support/Bmp16.h"
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/SoakPlay.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using kvtest::Bytes;
using Clock = std::chrono::steady_clock;
namespace sm = kvtest::shardmsg;

constexpr int kHangMs = 30000;
constexpr long kGrowthMb = 300;
constexpr int kShotsKept = 4;

double g_seconds = 60;
uint64_t g_seed = 1;
std::string g_out;
std::string g_replay;
std::string g_avoid;

// The resident size and its peak (kB) of a process, from /proc.
bool memoryOf(int pid, long& rss, long& peak) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    rss = peak = -1;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::strtol(line.c_str() + 6, nullptr, 10);
        if (line.rfind("VmHWM:", 0) == 0) peak = std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return rss >= 0;
}

// A sanitizer's report in the client's standard error: its first line.
std::string sanitizerReport(const std::string& err) {
    for (const char* mark : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer",
                             "UndefinedBehaviorSanitizer", "AddressSanitizer:DEADLYSIGNAL"}) {
        const size_t at = err.find(mark);
        if (at == std::string::npos) continue;
        const size_t start = err.rfind('\n', at);
        const size_t end = err.find('\n', at);
        return err.substr(start == std::string::npos ? 0 : start + 1, end == std::string::npos ? std::string::npos : end - (start == std::string::npos ? 0 : start + 1));
    }
    return "";
}

class Soak : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        if (g_out.empty()) g_out = install.path() + "soak";
        std::filesystem::create_directories(g_out);
        for (const auto& e : std::filesystem::directory_iterator(g_out)) std::filesystem::remove_all(e.path());
        m_steps.open(g_out + "/steps.log");
    }
    void TearDown() override {
        finish();
        std::filesystem::copy_file(install.file("KVReport0.log"), g_out + "/client.log",
                                   std::filesystem::copy_options::overwrite_existing);
        if (client) kvtest::writeFile(g_out + "/client-stderr.txt", client->stderrText());
    }

    void log(const std::string& line) {
        m_steps << line << '\n';
        m_steps.flush();
    }
    // Why the run failed (the first reason kept); the run stops at the next check.
    void fail(const std::string& why) {
        if (m_failure.empty()) m_failure = why;
    }
    // A client that stopped answering or dropped the connection: a sanitizer's report or its
    // end tells why, else `otherwise` stands (a client going down ends within moments).
    void lost(const std::string& otherwise) {
        if (failed()) return;
        client->wait(15000);
        const std::string report = sanitizerReport(client->stderrText());
        if (!report.empty()) fail("sanitizer: " + report);
        else if (!client->running() && client->exitCode() == 0) m_quit = true; // quit by the soak's own input
        else if (!client->running()) fail("the client ended (exit code " + std::to_string(client->exitCode()) + ")");
        else fail(otherwise + " (the client still runs)");
    }
    bool stopped() const { return failed() || m_quit; }
    bool failed() const { return !m_failure.empty(); }

    // Answers what the client sent until it has been quiet for `quietMs`.
    void serve(int quietMs) {
        std::vector<Bytes> out;
        while (!stopped() && (game->hasInput() || !game->quietFor(quietMs))) {
            Bytes m;
            if (!game->receiveMessage(m, 5000)) {
                char id[64];
                std::snprintf(id, sizeof id, " (it began 0x%02X, %zu bytes)", m.empty() ? 0 : m[0], m.size());
                lost(game->peerClosed(1) ? "the client closed the game connection"
                                         : std::string("a client message did not come whole") + (m.empty() ? "" : id));
                return;
            }
            if (m.empty()) continue;
            ++m_seen[m[0]];
            if (m[0] == 0xA7) continue; // the tip window would lie over the view
            if (!play->answer(m, out)) out = kvtest::answerDemoMessage(player, m);
            if (!out.empty() && !game->sendMessages(out)) lost("the game connection was lost (sending)");
        }
    }
    // Frames one at a time, each answered; a frame that does not come in time is a hang (or
    // a client that went).
    void waitFrames(int n) {
        for (int i = 0; i < n && !stopped(); ++i) {
            if (!control.frames(1, kHangMs)) {
                lost("hang: no frame for " + std::to_string(kHangMs / 1000) + " s");
                return;
            }
            serve(2);
        }
    }
    void perform(const kvtest::SoakPlay::Action& a) {
        switch (a.kind) {
        case kvtest::SoakPlay::Action::Send:
            if (!game->sendMessages(a.messages)) lost("the game connection was lost (sending)");
            serve(5);
            break;
        case kvtest::SoakPlay::Action::Input:
            if (!control.command(a.command, kHangMs))
                lost("hang: the control channel did not answer \"" + a.command + "\"");
            break;
        case kvtest::SoakPlay::Action::Frames: waitFrames(a.frames); break;
        case kvtest::SoakPlay::Action::EndSession: endSession(a.command == "lost-connection"); break;
        case kvtest::SoakPlay::Action::LogIn: logInAgain(a.messages); break;
        case kvtest::SoakPlay::Action::Check: verify(a.command, a.why, a.frames); break;
        }
    }

    // The client's state as the control channel tells it: its names and values.
    bool clientState(std::map<std::string, long>& values) {
        std::string answer;
        if (!control.ask("state", answer, kHangMs) || answer.rfind("state ", 0) != 0) {
            lost("hang: the control channel did not answer \"state\"");
            return false;
        }
        values.clear();
        std::istringstream in(answer.substr(6));
        std::string name;
        long value = 0;
        while (in >> name >> value) values[name] = value;
        return true;
    }
    std::string describe(const std::map<std::string, long>& values) const {
        std::string text;
        for (const auto& [name, value] : values) text += (text.empty() ? "" : " ") + name + " " + std::to_string(value);
        return text;
    }
    // A check of the play: "state NAME=VALUE ..." or "object SERIAL none"; empty when it
    // holds, else what differs (and `stateText` the whole state).
    std::string differences(const std::string& command, std::string& stateText) {
        std::istringstream in(command);
        std::string kind;
        in >> kind;
        if (kind == "object") {
            std::string serial, expected, answer;
            in >> serial >> expected;
            if (!control.ask("object " + serial, answer, kHangMs)) {
                lost("hang: the control channel did not answer \"object\"");
                return "";
            }
            stateText = answer;
            return answer == "object " + expected ? "" : "the client answers \"" + answer + "\" for serial " + serial;
        }
        std::map<std::string, long> values;
        if (!clientState(values)) return "";
        stateText = describe(values);
        std::string word, differ;
        while (in >> word) {
            const size_t eq = word.find('=');
            const std::string name = word.substr(0, eq);
            const long expected = std::strtol(word.c_str() + eq + 1, nullptr, 10);
            const auto it = values.find(name);
            if (it == values.end() || it->second != expected)
                differ += (differ.empty() ? "" : ", ") + name + " " +
                          (it == values.end() ? std::string("missing") : std::to_string(it->second)) + " where " +
                          std::to_string(expected) + " was expected";
        }
        return differ;
    }
    // The check must hold now, or (`withinFrames`) by the end of that many frames, the
    // client's messages answered meanwhile.
    void verify(const std::string& command, const std::string& why, int withinFrames) {
        std::string differ, stateText;
        for (int waited = 0; !stopped(); waited += 5) {
            differ = differences(command, stateText);
            if (differ.empty() || waited >= withinFrames) break;
            waitFrames(5);
        }
        if (stopped() || differ.empty()) return;
        log("  check failed: " + differ + " (" + stateText + ")");
        fail(why + ": " + differ);
    }
    // The session ends: the shard's closing box (0x53 code 0), or the game connection
    // dropped. Every box that comes is closed with Enter, as a player would, until the
    // main menu is up. What the client sends meanwhile goes unanswered (the logout among
    // it).
    void endSession(bool lostConnection) {
        if (stopped()) return;
        if (lostConnection) game->reset();
        else if (!game->sendMessages({sm::errorCode(0)})) lost("the game connection was lost (sending)");
        std::map<std::string, long> values;
        for (int round = 0; round < 12 && !stopped(); ++round) {
            if (!control.frames(3, kHangMs)) {
                lost("hang: no frame for " + std::to_string(kHangMs / 1000) + " s");
                return;
            }
            if (!lostConnection) {
                Bytes m;
                while (game->hasInput() || !game->quietFor(2))
                    if (!game->receiveMessage(m, 200)) break;
            }
            if (!clientState(values)) return;
            if (values["menu"] == 1 && values["world"] == 0) return;
            if (values["waiting"] > 0 && !press(kvtest::ClientRun::VK_RETURN)) {
                lost("hang: the control channel did not answer a key");
                return;
            }
        }
        if (!stopped())
            fail(std::string("the client did not return to the main menu ") +
                 (lostConnection ? "after the lost connection" : "from the shard's closing box") + " (state: " +
                 describe(values) + ")");
    }
    bool press(uint32_t virtualKey) { return control.command("key " + std::to_string(virtualKey), kHangMs); }
    // Empties the login field with the focus, wherever its caret stands (it holds the
    // four letters typed at the last login).
    bool clearField() {
        for (int i = 0; i < 6; ++i)
            if (!press(0x2E)) return false;
        for (int i = 0; i < 6; ++i)
            if (!press(8)) return false;
        return true;
    }
    // From the main menu into the world again: the account typed, the shard chosen, the
    // first character played; then the new world's login and the demo world around it.
    void logInAgain(const std::vector<Bytes>& world) {
        if (stopped()) return;
        shard.login().setTakeKeepAlives(true);
        shard.game().setTakeKeepAlives(true);
        auto road = [&]() -> std::string {
            // (The focus starts on the password field.)
            if (!clearField() || !press(kvtest::ClientRun::VK_TAB) || !clearField() ||
                !control.text("demo") || !press(kvtest::ClientRun::VK_TAB) || !control.text("demo") ||
                !press(kvtest::ClientRun::VK_RETURN))
                return "the control channel did not take the account";
            if (!shard.login().accept(kWaitMs) || !shard.login().readSeed(kWaitMs))
                return "the client did not connect to the login server again";
            const Bytes login = next(shard.login());
            if (login.empty() || login[0] != 0x80) return "no account login on the new login connection";
            sendShards();
            if (!control.frames(4, kHangMs) || !press(kvtest::ClientRun::VK_RETURN))
                return "no frames at the shard list";
            if (next(shard.login()) != Bytes{0xA0, 0x00, 0x01}) return "no shard choice";
            relayToGame({{"Aldric", ""}, {"Brenna", "rose"}});
            if (HasFatalFailure()) return "the relay to the game server failed";
            if (!control.frames(4, kHangMs) || !press(kvtest::ClientRun::VK_RETURN))
                return "no frames at the character list";
            const Bytes play = next(*game);
            if (play.empty() || play[0] != 0x5D) return "no play request";
            return "";
        };
        const std::string why = road();
        if (!why.empty()) {
            lost("the login again failed: " + why);
            return;
        }
        if (!game->sendMessages(world)) {
            lost("the game connection was lost (sending)");
            return;
        }
        waitFrames(4);
        game->setTakeKeepAlives(false);
        sm::Placement place;
        place.serial = player.status.serial;
        place.x = 64, place.y = 64;
        kvtest::sendDemoWorld(*game, place);
        player.town.placeAt(64, 64);
        play->newSession();
        ++m_logins;
        serve(5);
    }
    // The checks of every couple of seconds: the client's standard error, its memory.
    void check() {
        const std::string report = sanitizerReport(client->stderrText());
        if (!report.empty()) fail("sanitizer: " + report);
        long rss = 0, peak = 0;
        if (memoryOf(client->pid(), rss, peak)) {
            m_rss.push_back(rss);
            m_peak = std::max(m_peak, peak);
        }
        if (!stopped() && game->peerClosed(0)) lost("the client closed the game connection");
    }
    void screenshot(uint64_t step) {
        const std::string path = g_out + "/shot-" + std::to_string(step) + ".bmp";
        if (!control.frame(path, kHangMs)) {
            lost("hang: no frame for the screenshot");
            return;
        }
        m_shots.push_back(path);
        while (m_shots.size() > size_t(kShotsKept)) {
            std::filesystem::remove(m_shots.front());
            m_shots.pop_front();
        }
    }
    // Memory that kept growing: the last quarter's lowest sample against the second quarter's
    // peak.
    void checkGrowth() {
        if (m_rss.size() < 16) return;
        const size_t q = m_rss.size() / 4;
        const long second = *std::max_element(m_rss.begin() + long(q), m_rss.begin() + long(2 * q));
        const long last = *std::min_element(m_rss.end() - long(q), m_rss.end());
        if (last > second + second / 2 + kGrowthMb * 1024)
            fail("memory keeps growing: " + std::to_string(second / 1024) + " MB in the second quarter, " +
                 std::to_string(last / 1024) + " MB at least in the last");
    }

    kvtest::DemoPlayer player;
    std::unique_ptr<kvtest::SoakPlay> play;
    std::ofstream m_steps;
    std::string m_failure;
    std::vector<long> m_rss;
    long m_peak = 0;
    std::deque<std::string> m_shots;
    std::map<uint8_t, uint64_t> m_seen; // the client's messages by id
    bool m_quit = false; // the client quit (a click on its quit question's yes, say)
    int m_restarts = 0;
    int m_logins = 0; // logins again from the main menu
};

TEST_F(Soak, PlaysTheSeededGame) {
    std::printf("soak: seed %llu, %.0f seconds\n", static_cast<unsigned long long>(g_seed), g_seconds);
    std::fflush(stdout);
    enterDemoTown(player);
    ASSERT_FALSE(HasFatalFailure()) << "the client did not come into the world";
    sm::Placement place;
    place.serial = player.status.serial;
    place.x = 64, place.y = 64;
    // Keep-alives are answered like any message (else one alone would leave a wait for the
    // next message unanswered).
    game->setTakeKeepAlives(false);
    kvtest::sendDemoWorld(*game, place);
    play = std::make_unique<kvtest::SoakPlay>(g_seed, player.status.serial, 64, 64, control.width(), control.height());
    play->avoid(g_avoid);
    ASSERT_TRUE(game->sendMessages(play->opening()));
    log("seed " + std::to_string(g_seed));

    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(int64_t(g_seconds * 1000));
    auto nextCheck = start, nextShot = start;
    uint64_t lastStep = 0;
    while (!failed() && Clock::now() < end) {
        if (m_quit) {
            // The soak's input quit the client (its quit question answered yes): that is the
            // client's to do. It is started again and logged in, and the play goes on.
            log("the client quit; started again");
            m_quit = false;
            ++m_restarts;
            const std::string report = sanitizerReport(client->stderrText());
            if (!report.empty()) {
                fail("sanitizer: " + report);
                break;
            }
            kvtest::writeFile(g_out + "/client-stderr-" + std::to_string(m_restarts) + ".txt", client->stderrText());
            enterDemoTown(player);
            if (HasFatalFailure()) {
                fail("the client did not come into the world again");
                break;
            }
            game->setTakeKeepAlives(false);
            kvtest::sendDemoWorld(*game, place);
            play->loggedInAgain(64, 64);
            play->newSession();
            if (!game->sendMessages(play->opening())) lost("the game connection was lost (sending)");
        }
        const kvtest::SoakPlay::Step step = play->next();
        lastStep = step.index;
        log(std::to_string(step.index) + " " + step.what);
        for (const kvtest::SoakPlay::Action& a : step.actions) {
            if (stopped()) break;
            perform(a);
        }
        if (!play->problem().empty()) fail(play->problem());
        if (Clock::now() >= nextCheck) {
            check();
            nextCheck = Clock::now() + std::chrono::seconds(2);
        }
        if (!failed() && Clock::now() >= nextShot) {
            screenshot(step.index);
            nextShot = Clock::now() + std::chrono::seconds(15);
        }
    }
    if (!failed()) screenshot(lastStep);
    if (!failed()) check();
    if (!failed()) checkGrowth();
    // The client ends as a person's would, asked by the system: whatever its shutdown does
    // runs under the sanitizers too.
    if (client->running()) {
        client->terminate();
        if (!client->wait(kHangMs)) fail("hang: the client did not end when asked");
    }
    const std::string report = sanitizerReport(client->stderrText());
    if (!report.empty()) fail("sanitizer: " + report);

    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const kvtest::SoakPlay::Figures& f = play->figures();
    char summary[512];
    std::snprintf(summary, sizeof summary,
                  "soak: seed %llu, %.1f minutes, %llu steps, %llu objects made, %llu destroyed, %zu standing at the "
                  "end, %llu client messages answered (%llu steps walked, %llu refused), %d restarts after a quit, %d logins again "
                  "from the main menu, client peak memory %ld MB\n",
                  static_cast<unsigned long long>(g_seed), seconds / 60, static_cast<unsigned long long>(f.steps),
                  static_cast<unsigned long long>(f.made), static_cast<unsigned long long>(f.destroyed), play->objects(),
                  static_cast<unsigned long long>(f.answered), static_cast<unsigned long long>(f.walks),
                  static_cast<unsigned long long>(f.refusals), m_restarts, m_logins, m_peak / 1024);
    std::printf("%s", summary);
    std::string text = summary;
    text += "the client's messages by id:";
    for (const auto& [id, n] : m_seen) {
        char one[32];
        std::snprintf(one, sizeof one, " %02X:%llu", id, static_cast<unsigned long long>(n));
        text += one;
    }
    text += "\n";
    if (failed()) {
        text += "soak: FAILED at step " + std::to_string(lastStep) + ": " + m_failure + "\n";
        std::printf("soak: FAILED at step %llu: %s\n", static_cast<unsigned long long>(lastStep), m_failure.c_str());
        const std::string err = client->stderrText();
        if (!err.empty()) std::printf("--- the client's standard error (end) ---\n%s\n", err.substr(err.size() > 8000 ? err.size() - 8000 : 0).c_str());
        if (!g_replay.empty()) std::printf("soak: replay with: %s\n", g_replay.c_str());
        std::printf("soak: the steps, the client's log and the last screenshots are in %s\n", g_out.c_str());
        ADD_FAILURE() << m_failure;
    }
    kvtest::writeFile(g_out + "/summary.txt", text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--seconds" && v) g_seconds = std::strtod(v, nullptr), ++i;
        else if (a == "--seed" && v) g_seed = std::strtoull(v, nullptr, 10), ++i;
        else if (a == "--out" && v) g_out = kvtest::fromStartFolder(v), ++i;
        else if (a == "--replay" && v) g_replay = v, ++i;
        else if (a == "--avoid" && v) g_avoid = v, ++i;
        else {
            std::fprintf(stderr, "usage: kvsoak --seconds S --seed N [--out FOLDER] [--replay COMMAND] [--avoid SCENES]\n");
            return 2;
        }
    }
    if (!(g_seconds > 0)) {
        std::fprintf(stderr, "kvsoak: --seconds must be above 0\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
