/*
 * Plays the server's side of one login as a straight script: account check, shard list, relay,
 * game login, character choice, then the entry into the world. The first half runs on the login
 * listener. After the relay, `m_sameSocket` decides through gameConnection() which of the two
 * connections carries the rest. Each step goes through expect(), which records the first failure
 * in the transcript and ends the script, and the received messages are stored there as they
 * arrive.
 */
#include "support/testshard/LoginShard.h"

#include "support/testshard/TalkMessages.h"

#include <algorithm>

#include <chrono>

namespace kvtest {

// Stops at the first zero byte, the field's width or the message's end, whichever comes first, so
// a truncated message gives a shorter or empty text.
std::string fieldText(const Bytes& message, size_t at, size_t width) {
    std::string text;
    for (size_t i = at; i < at + width && i < message.size() && message[i]; ++i) text += static_cast<char>(message[i]);
    return text;
}

// Reads big-endian. A field that does not fit in the message reads as 0, the same as a real zero.
uint32_t field32(const Bytes& message, size_t at) {
    if (at + 4 > message.size()) return 0;
    return (uint32_t(message[at]) << 24) | (uint32_t(message[at + 1]) << 16) | (uint32_t(message[at + 2]) << 8) |
           uint32_t(message[at + 3]);
}

LoginShard::LoginShard(uint16_t loginPort) : m_login(loginPort) {
    m_login.setTakeKeepAlives(true);
    m_game.setTakeKeepAlives(true);
}

void LoginShard::setProtocol(const shard::Protocol& protocol) {
    m_login.setProtocol(protocol);
    m_game.setProtocol(protocol);
}

void LoginShard::setPump(std::function<void()> pump) {
    m_login.setPump(pump);
    m_game.setPump(std::move(pump));
}

// Keeps the earliest reason only and hands `ok` back, so a caller can test and leave in one
// statement.
bool LoginShard::expect(bool ok, LoginTranscript& out, const std::string& why) {
    if (!ok && out.failure.empty()) out.failure = why;
    return ok;
}

// `world` is changed by the run: characters created or deleted here are still so for the next call
// with the same world. `timeoutMs` applies to each wait separately, not to the login as a whole.
bool LoginShard::serveOne(LoginWorld& world, LoginTranscript& out, int timeoutMs) {
    out = LoginTranscript{};
    m_sameSocket = false;
    TestShard& login = m_login;
    if (!expect(login.accept(timeoutMs), out, "no client connected to the login listener")) return false;
    if (!expect(login.readSeed(timeoutMs), out, "no seed on the login connection")) return false;
    out.loginSeed = login.seed();

    Bytes m;
    // The id is looked at only once a message has arrived; a time-out and a wrong first message
    // give the same failure text.
    if (!expect(login.receiveMessage(m, timeoutMs) && m[0] == 0x80, out, "the first message is not the account login"))
        return false;
    out.loginMessages.push_back(m);
    std::string account = fieldText(m, 1, 30), password = fieldText(m, 31, 30);
    bool known = false;
    for (const auto& a : world.accounts) known = known || (a.first == account && a.second == password);
    // A refusal is an expected outcome: it returns false with `refused` set and `failure` left
    // empty.
    if (!known) {
        out.refused = true;
        login.sendMessage(shardmsg::loginRefused(0));
        if (world.closeAfterRefusal) login.close();
        return false;
    }
    out.account = account;
    std::vector<shardmsg::Server> listed{world.server};
    listed.insert(listed.end(), world.moreServers.begin(), world.moreServers.end());
    login.sendMessage(shardmsg::serverList(world.nextLoginKey, listed));
    for (;;) {
        if (!expect(login.receiveMessage(m, timeoutMs), out, "no shard choice (0xA0)")) return false;
        out.loginMessages.push_back(m);
        if (m[0] == 0xA0) break;
        if (!expect(m[0] == 0xA4, out, "an unexpected message before the shard choice")) return false;
    }
    // The choice is matched against the index each server carries, not its position in the list.
    const int chosen = (m[1] << 8) | m[2];
    const bool offered = std::any_of(listed.begin(), listed.end(), [&](const shardmsg::Server& s) { return s.index == chosen; });
    if (!expect(offered, out, "0xA0 names another server")) return false;

    // Has to be set before gameConnection() is called below, since that picks the connection by
    // this flag.
    m_sameSocket = world.sameSocket;
    uint32_t relayAddress = world.sameSocket ? world.clientAddress : m_game.address();
    login.sendMessage(shardmsg::relay(relayAddress, m_game.port(), world.relayKey));
    TestShard& game = gameConnection();
    if (world.sameSocket) {
        // The client stays on this connection: its stream cipher keeps the login seed and
        // its block cipher starts fresh; the server compresses from now on.
        login.setGamePhase(true);
        // No second seed is read on a connection that stays open, so the login seed counts for the
        // game too.
        out.gameSeed = out.loginSeed;
    } else {
        if (!expect(m_game.accept(timeoutMs), out, "no client connected to the game listener")) return false;
        if (!expect(m_game.readSeed(timeoutMs), out, "no seed on the game connection")) return false;
        out.gameSeed = m_game.seed();
        m_game.setGamePhase(true);
    }

    if (!expect(game.receiveMessage(m, timeoutMs) && m[0] == 0x91, out, "the game login (0x91) did not come")) return false;
    out.gameMessages.push_back(m);
    // With a relay key of 0 the client is expected to send its game seed as the key; otherwise it
    // must repeat the relay key.
    uint32_t expectedKey = world.relayKey ? world.relayKey : out.gameSeed;
    if (!expect(field32(m, 1) == expectedKey, out, "0x91 carries another key")) return false;
    if (!expect(fieldText(m, 5, 30) == account && fieldText(m, 35, 30) == password, out,
                "0x91 carries another account"))
        return false;
    // A local list for accounts without characters: creations go into it and vanish when the call
    // ends. It takes precedence over a list of the account's own.
    std::vector<shardmsg::Character> none;
    const bool empty = std::find(world.accountsWithoutCharacters.begin(), world.accountsWithoutCharacters.end(),
                                 account) != world.accountsWithoutCharacters.end();
    std::vector<shardmsg::Character>* own = &world.characters;
    for (auto& a : world.accountCharacters)
        if (a.first == account) own = &a.second;
    std::vector<shardmsg::Character>& characters = empty ? none : *own;
    game.sendMessage(shardmsg::characterList(characters, world.cities));

    // Only playing (0x5D) or creating (0x00) leaves this loop. A deletion is answered and the
    // client may choose again; 0x73 and 0x01 are recorded and passed over.
    for (;;) {
        if (!expect(game.receiveMessage(m, timeoutMs), out, "no character request")) return false;
        out.gameMessages.push_back(m);
        if (m[0] == 0x5D) {
            out.playedSlot = static_cast<int>(field32(m, 65));
            // A slot outside the list does not stop the login; it only leaves the character's name
            // empty.
            if (out.playedSlot >= 0 && size_t(out.playedSlot) < characters.size())
                out.character = characters[size_t(out.playedSlot)].name;
            break;
        }
        if (m[0] == 0x00) {
            shardmsg::Character made{fieldText(m, 10, 30), fieldText(m, 40, 30)};
            uint32_t slot = field32(m, 92);
            if (slot < 5) {
                // Growing the list fills the gap with nameless entries: slot 4 in a list of two
                // makes five, with 2 and 3 nameless. An occupied slot is overwritten.
                if (characters.size() <= slot) characters.resize(slot + 1);
                characters[slot] = made;
            }
            out.created = m;
            out.playedSlot = static_cast<int>(slot);
            out.character = made.name;
            break;
        }
        if (m[0] == 0x83) {
            uint32_t slot = field32(m, 31);
            std::string given = fieldText(m, 1, 30);
            // The password compared is the character's own, not the account's. Erasing moves later
            // characters down one slot, so the updated list is sent before another choice.
            if (slot < characters.size() && !characters[slot].name.empty() && characters[slot].password == given) {
                characters.erase(characters.begin() + ptrdiff_t(slot));
                game.sendMessage(shardmsg::characterUpdate(characters));
            } else {
                game.sendMessage(shardmsg::characterRefused(0));
            }
            continue;
        }
        if (!expect(m[0] == 0x73 || m[0] == 0x01, out, "an unexpected message before play")) return false;
    }

    // Comes after the choice, so a character just created stays in its list even when play is
    // refused.
    if (world.playError >= 0) {
        out.playRefused = true;
        game.sendMessage(shardmsg::errorCode(static_cast<uint8_t>(world.playError)));
        if (world.closeAfterError) game.close();
        return false;
    }

    game.sendMessages({shardmsg::loginConfirm(world.placement), shardmsg::globalLight(world.lightLevel),
                       shardmsg::timeOfDay(world.hour, world.minute, 0)});
    if (!world.beforeComplete.empty()) game.sendMessages(world.beforeComplete);
    // Login complete alone, so that it is the last byte the client receives.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    game.sendMessage(shardmsg::loginComplete());
    // Set before the client's answers are read, so a failure below can still leave `inWorld` true.
    out.inWorld = true;
    // The client's answers to the login confirmation end with the language (0xBF sub 11).
    for (;;) {
        if (!expect(game.receiveMessage(m, timeoutMs), out, "the answers to the login confirmation did not come"))
            return false;
        out.gameMessages.push_back(m);
        if (m[0] == 0xBF && m.size() >= 5 && m[3] == 0 && m[4] == 11) break;
    }
    if (!world.greeting.empty() && !expect(game.sendMessages(world.greeting), out, "the greeting could not be sent"))
        return false;
    return true;
}

bool LoginShard::waitForLeave(int timeoutMs) { return gameConnection().peerClosed(timeoutMs); }

} // namespace kvtest
