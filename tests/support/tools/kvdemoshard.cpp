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
// single click, status, the chat's open request and lines; the town's trainer, healer, spirit,
// Corwin for trade and party, the guide stone's gump with its menus, query, prompt and
// pointer, the tinker's tools, the dye tub, the spells, posts on the board, the fields' song;
// weather changing every 90 seconds). Clients are served one after another.
//
// Where things are, from the player's first cell: the vendor two cells west, the board three
// west, the book two south, the spellbook one west and two south, the map two east; Master
// Orsin (the trainer) two east and three north, Sister Maren (the healer) three west and three
// north, the restless spirit (its touch kills) one west and four north, Corwin three east and
// one north (drop an item on him to trade; type /add and target him for a party), the guide
// stone four west and two south, the tinker's tools two west and three south, the dye tub
// three west and one south. Six cells east lie the fields.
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

    const char* spotName = env("DEMO_SPOT", "town");
    const kvtest::DemoSpot* spot = &kvtest::DEMO_SPOTS[0];
    for (int i = 0; i < kvtest::DEMO_SPOT_COUNT; ++i)
        if (std::strcmp(kvtest::DEMO_SPOTS[i].name, spotName) == 0) spot = &kvtest::DEMO_SPOTS[i];
    kvtest::DemoPlayer player;
    kvtest::LoginWorld world = kvtest::demoLoginWorld(shard, env("DEMO_RELAY", "auto"), *spot, player);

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
        if (ok) kvtest::sendDemoWorld(shard.gameConnection(), world.placement);
        std::fflush(stdout);
        if (ok) {
            // Each client finds the town as it was at the start.
            player.town = kvtest::DemoTown();
            player.town.placeAt(spot->x, spot->y);
            kvtest::serveDemoWorld(shard.gameConnection(), player, 24 * 60 * 60 * 1000, 90 * 1000);
        }
    }
}
