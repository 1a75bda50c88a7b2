// A login server and the game server of its one shard at once, each on its own listener,
// and the server's side of one client's login: account login, shard list, relay (to the
// game listener, or on the same connection when the relay names the client's own
// address), game login, character list, play / create / delete, the login confirmation
// and the world's first messages, login complete. Every message the client sends on the
// way is kept, deciphered, so that a test can check each byte.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/testshard/ShardMessages.h"
#include "support/testshard/TestShard.h"

namespace kvtest {

struct LoginWorld {
    // Account names and passwords that may log in; any other gets the refusal 0x82.
    std::vector<std::pair<std::string, std::string>> accounts{{"demo", "demo"}};
    // The login connection is closed right after a refusal, as servers commonly do after a
    // wrong password (kept open by default).
    bool closeAfterRefusal = false;
    // The game server answers the play (or create) request with the error 0x53 of this code
    // in place of the login confirmation (-1: the character plays); with `closeAfterError`
    // it closes the game connection right after it, as servers commonly do when another
    // character of the account is online (code 5).
    int playError = -1;
    bool closeAfterError = false;
    shardmsg::Server server{0x0001, "Kelvarn Demo", 10, 0, 0x7F000001};
    // Further shards of the list (for the ping sort); choosing one relays to the same game.
    std::vector<shardmsg::Server> moreServers;
    uint8_t nextLoginKey = 7;
    std::vector<shardmsg::Character> characters{{"Aldric", ""}, {"Brenna", "rose"}};
    // Accounts with characters of their own, in place of `characters`.
    std::vector<std::pair<std::string, std::vector<shardmsg::Character>>> accountCharacters;
    // Accounts that log in to an empty character list (a character they create is not kept).
    std::vector<std::string> accountsWithoutCharacters;
    std::vector<shardmsg::City> cities{{0, "Harrowby", "The Old Inn"}, {1, "Harrowby", "The Docks"}};
    shardmsg::Placement placement;
    uint32_t relayKey = 0x1234ABCD;
    // The relay names the client's own address (`clientAddress`): the game runs on the
    // login connection.
    bool sameSocket = false;
    uint32_t clientAddress = 0x7F000001;
    uint8_t lightLevel = 0;
    uint8_t hour = 12, minute = 0;
    // Messages sent between the login confirmation and login complete, as a server sends
    // the player's own equipment there (none by default).
    std::vector<Bytes> beforeComplete;
    // Messages sent once the client has answered the login confirmation (none by default).
    std::vector<Bytes> greeting;
};

struct LoginTranscript {
    std::vector<Bytes> loginMessages; // deciphered, in order, on the login connection
    std::string account;              // of the account login
    std::string character;            // the name of the character played (or created)
    std::vector<Bytes> gameMessages;  // after the relay (keep-alives taken out)
    uint32_t loginSeed = 0;
    uint32_t gameSeed = 0;
    bool refused = false;          // the account login was refused (0x82)
    bool playRefused = false;      // the play request was answered with 0x53
    bool inWorld = false;          // 0x55 was sent
    int playedSlot = -1;
    Bytes created;                 // the creation message 0x00, when the client sent one
    std::string failure;           // the first expectation that failed, empty when none
};

class LoginShard {
public:
    explicit LoginShard(uint16_t loginPort = 0);
    bool listening() const { return m_login.listening() && m_game.listening(); }
    TestShard& login() { return m_login; }
    TestShard& game() { return m_game; }
    // The connection the game runs on after the last relay (login or game listener's).
    TestShard& gameConnection() { return m_sameSocket ? m_login : m_game; }
    void setProtocol(const shard::Protocol& protocol);
    void setPump(std::function<void()> pump);

    // Serves one client from its account login to in-world, on the calling thread. False
    // when the client was refused or an expectation failed (named in the transcript).
    bool serveOne(LoginWorld& world, LoginTranscript& out, int timeoutMs = 5000);
    // After serveOne: answers nothing, reads until the client goes away (the keep-alives
    // it sends meanwhile are taken). False on time-out.
    bool waitForLeave(int timeoutMs);

private:
    bool expect(bool ok, LoginTranscript& out, const std::string& why);
    TestShard m_login;
    TestShard m_game;
    bool m_sameSocket = false;
};

// The text of a fixed-width field of a received message.
std::string fieldText(const Bytes& message, size_t at, size_t width);
uint32_t field32(const Bytes& message, size_t at);

} // namespace kvtest
