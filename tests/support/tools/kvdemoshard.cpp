// Serves the demo world on 127.0.0.1: a login server and the game server of its one shard.
//
//   kvdemoshard            (environment: DEMO_LOGIN_PORT, DEMO_RELAY, DEMO_SPOT)
//
// DEMO_LOGIN_PORT is the login port (0 or unset: a free one); the game listens on a free
// port. Both are printed first ("login <port>", "game <port>"). The demo accounts are
// demo/demo, guest/guest and new/new; any other account is refused (0x82). The shard lists
// two characters, one of them with a character password (none for "new"), and nine start
// cities; a created character logs in (its 0x00 is printed), a deleted one is answered with
// the updated list (0x86). The player is placed at the demo
// place DEMO_SPOT (a name of the demo map, "town" by default) with light and time of day,
// then login complete. DEMO_RELAY=same relays on the login connection (to the client's
// own address), DEMO_RELAY=game to the game listener; unset (auto), the relay goes where a
// client on this machine will follow it. Once in the world the shard fills it around the
// player (the "populate" script: items, a chest with contents, a corpse, mobiles with
// equipment; the player's backpack holding a bag; a reading corner of a bulletin board, a
// book and a spellbook) and answers it
// (walking, speech said back over the player's head, the paperdoll, the containers and the
// reading corner on a double click, the board's messages and the book's pages, names on a
// single click, status, the chat's open request and lines). Clients are served one after another.
#include "platform/Net.h"
#include "support/datagen/DemoMap.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/LoginShard.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

} // namespace

int main() {
    long port = std::strtol(env("DEMO_LOGIN_PORT", "0"), nullptr, 10);
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "kvdemoshard: DEMO_LOGIN_PORT must be a port number\n");
        return 2;
    }
    kvtest::LoginShard shard(static_cast<uint16_t>(port));
    if (!shard.listening()) {
        std::fprintf(stderr, "kvdemoshard: cannot listen on 127.0.0.1 port %ld\n", port);
        return 1;
    }
    std::printf("login %u\ngame %u\n", shard.login().port(), shard.game().port());
    std::fflush(stdout);
    std::fprintf(stderr, "kvdemoshard: listening (login %u, game %u)\n", shard.login().port(), shard.game().port());

    kvtest::LoginWorld world;
    world.accounts = {{"demo", "demo"}, {"guest", "guest"}, {"new", "new"}};
    // "new" has no characters yet: it starts at the new-character screens.
    world.accountsWithoutCharacters = {"new"};
    // The nine start cities of the map, numbered as their places on it.
    const char* const towns[9] = {"Bryholm", "Gasku",   "Halvena",    "Dunreath", "Corvale",
                                  "Telvoran", "Pirsto", "Wendle Fen", "Ostrel"};
    world.cities.clear();
    for (uint8_t i = 0; i < 9; ++i) world.cities.push_back({i, towns[i], "The Inn"});
    // A client on this machine takes the game listener's address (127.0.0.1) for its own
    // when its host name resolves to it, and then stays on the login connection: "auto"
    // relays on the same connection exactly then.
    const char* relay = env("DEMO_RELAY", "auto");
    uint32_t own = 0x7F000001;
    const bool ownKnown = plat::netLocalIPv4(own);
    world.sameSocket = std::strcmp(relay, "same") == 0 ||
                       (std::strcmp(relay, "auto") == 0 && ownKnown && own == shard.game().address());
    if (world.sameSocket && ownKnown) world.clientAddress = own;
    const char* spotName = env("DEMO_SPOT", "town");
    const kvtest::DemoSpot* spot = &kvtest::DEMO_SPOTS[0];
    for (int i = 0; i < kvtest::DEMO_SPOT_COUNT; ++i)
        if (std::strcmp(kvtest::DEMO_SPOTS[i].name, spotName) == 0) spot = &kvtest::DEMO_SPOTS[i];
    world.placement.serial = 0x00001234;
    world.placement.x = static_cast<int16_t>(spot->x);
    world.placement.y = static_cast<int16_t>(spot->y);
    world.placement.z = static_cast<int16_t>(spot->z);
    world.placement.direction = 4;
    world.lightLevel = 0;
    // The player is greeted with a system line, a numbered message and its status.
    namespace sm = kvtest::shardmsg;
    sm::SpeechFields system;
    system.type = 1;
    sm::SpeechFields welcome = system;
    welcome.type = 0;
    welcome.name = "System";
    sm::StatusFields status;
    status.serial = world.placement.serial;
    status.name = "Aldric";
    status.firstBar = status.secondBar = 50;
    status.extended = true;
    status.strength = 50, status.dexterity = 40, status.intelligence = 30, status.gold = 100;
    world.greeting = {sm::asciiSpeech(system, "Welcome to the demo world."),
                      sm::localizedMessage(welcome, 1000000, u"Aldric"), sm::mobileStatus(status)};

    for (;;) {
        kvtest::LoginTranscript t;
        // A client may take its time at each screen: wait long.
        bool ok = shard.serveOne(world, t, 10 * 60 * 1000);
        if (t.refused) std::printf("refused an account\n");
        else if (!ok) std::printf("login ended: %s\n", t.failure.c_str());
        else std::printf("in world at %s\n", spot->name);
        if (ok && t.created.size() > 40)
            std::printf("created %s in slot %u\n", kvtest::fieldText(t.created, 10, 30).c_str(),
                        kvtest::field32(t.created, 92));
        if (ok) {
            const uint16_t px = uint16_t(world.placement.x), py = uint16_t(world.placement.y);
            shard.gameConnection().sendMessages(kvtest::shardmsg::script::populate(world.placement.serial, px, py));
            shard.gameConnection().sendMessages(kvtest::shardmsg::script::carriedPack(world.placement.serial));
            shard.gameConnection().sendMessages(kvtest::demo::readingCorner(px, py));
            shard.gameConnection().sendMessages(kvtest::demo::readers(px, py));
            // A vendor to shop with: a double click opens its offer.
            shard.gameConnection().sendMessages(kvtest::shardmsg::script::vendor(px, py));
        }
        std::fflush(stdout);
        if (ok) {
            kvtest::DemoPlayer player;
            player.status = status;
            player.body = world.placement.body;
            kvtest::serveDemoWorld(shard.gameConnection(), player, 24 * 60 * 60 * 1000);
        }
    }
}
