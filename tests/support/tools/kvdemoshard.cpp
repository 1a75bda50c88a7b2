// Serves the demo world on 127.0.0.1: a login server and the game server of its one shard.
//
//   kvdemoshard   (environment: DEMO_LOGIN_PORT, DEMO_RELAY, DEMO_SPOT, DEMO_MAIL_FILE)
//
// DEMO_LOGIN_PORT is the login port (0 or unset: a free one); the game listens on a free
// port, and so do the messenger server beside the shard and the ping answers of its shard
// list. The four are printed first ("login <port>", "game <port>", "messenger <port>",
// "ping <port>"). The messenger keeps its mail in DEMO_MAIL_FILE (messenger-mail.txt in the
// working folder when unset). The demo accounts are demo/demo, guest/guest, new/new and the
// game master gm/gm; any other account is refused (0x82). The shard lists three shards
// (their ping answers differ; each leads to the same game) and two characters, one of them
// with a character password (none for "new"; the game master's own Seraphine), and nine start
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
// weather changing every 90 seconds). A player's help request waits in the help queue, which
// the game master's login brings; the messenger knows who plays and offers each a game
// master's chat after a help request (the game master gets one from the caller at login); a
// second request while the first waits brings the help mail form to the support desk; the
// mailbag dropped on another mobile gives the other demo account a greeting card. Clients are
// served one after another.
//
// Where things are, from the player's first cell: the vendor two cells west, the board three
// west, the book one south, the spellbook one west and two south, the journal (a book to
// write in) two west and one south, a stack of 250 coins two east, the map two east and one
// south; Master
// Orsin (the trainer) two east and three north, Sister Maren (the healer) three west and three
// north, the restless spirit (its touch kills) one west and four north, Corwin three east and
// one north (drop an item on him to trade; type /add and target him for a party), the guide
// stone four west and two south, the tinker's tools two west and three south, the dye tub
// three west and one south. Six cells east lie the fields.
#include "support/DemoMessenger.h"
#include "support/DemoPing.h"
#include "support/RunFolder.h"
#include "support/datagen/DemoMap.h"
#include "support/testshard/DemoHelp.h"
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
    // (A program of the test tree runs in a private folder: the mail file is taken from the
    // folder it was started in.)
    kvtest::DemoMessenger messenger(0, kvtest::fromStartFolder(env("DEMO_MAIL_FILE", "messenger-mail.txt")));
    kvtest::DemoPing pings;
    if (!messenger.listening() || !pings.ok()) {
        std::fprintf(stderr, "kvdemoshard: cannot listen for the messenger or the pings on 127.0.0.x\n");
        return 1;
    }
    std::printf("login %u\ngame %u\nmessenger %u\nping %u\n", shard.login().port(), shard.game().port(),
                messenger.port(), pings.port());
    std::fflush(stdout);
    std::fprintf(stderr, "kvdemoshard: listening (login %u, game %u)\n", shard.login().port(), shard.game().port());

    const char* spotName = env("DEMO_SPOT", "town");
    const kvtest::DemoSpot* spot = &kvtest::DEMO_SPOTS[0];
    for (int i = 0; i < kvtest::DEMO_SPOT_COUNT; ++i)
        if (std::strcmp(kvtest::DEMO_SPOTS[i].name, spotName) == 0) spot = &kvtest::DEMO_SPOTS[i];
    kvtest::DemoPlayer player;
    kvtest::LoginWorld world = kvtest::demoLoginWorld(shard, env("DEMO_RELAY", "auto"), *spot, player);
    namespace demo = kvtest::demo;
    world.accounts.push_back({demo::GM_ACCOUNT, "gm"});
    world.accountCharacters.push_back({demo::GM_ACCOUNT, {{demo::GM_CHARACTER, ""}}});
    // The shard list's three shards answer pings differently.
    world.server.address = kvtest::DemoPing::address(0);
    world.moreServers = {{0x0002, "Silent Shard", 80, 0, kvtest::DemoPing::address(2)},
                         {0x0003, "Far Shard", 40, 0, kvtest::DemoPing::address(1)}};
    demo::HelpQueue help;

    for (;;) {
        kvtest::LoginTranscript t;
        // A client may take its time at each screen: wait long.
        bool ok = shard.serveOne(world, t, 10 * 60 * 1000);
        if (t.refused) std::printf("refused an account\n");
        else if (!ok) std::printf("login ended: %s\n", t.failure.c_str());
        else std::printf("in world at %s\n", spot->name);
        for (const kvtest::Bytes& m : t.loginMessages)
            if (m.size() >= 3 && m[0] == 0xA0) std::printf("chose shard %d\n", m[1] << 8 | m[2]);
        if (ok && t.created.size() > 40)
            std::printf("created %s in slot %u\n", kvtest::fieldText(t.created, 10, 30).c_str(),
                        kvtest::field32(t.created, 92));
        if (!ok) {
            std::fflush(stdout);
            continue;
        }
        kvtest::TestShard& game = shard.gameConnection();
        kvtest::sendDemoWorld(game, world.placement);
        messenger.setUser(t.account);
        const bool gameMaster = t.account == demo::GM_ACCOUNT;
        // Each client finds the town as it was at the start.
        kvtest::DemoPlayer played = player;
        played.town = kvtest::DemoTown();
        played.town.placeAt(spot->x, spot->y);
        played.status.name = t.character.empty() ? player.status.name : t.character;
        game.sendMessage(kvtest::shardmsg::mobileStatus(played.status));
        if (gameMaster) {
            // The game master's login brings the help queue and a chat with the caller.
            game.sendMessage(help.current());
            if (!help.waiting().empty()) {
                const std::string& caller = help.waiting().front().name;
                messenger.requestChat(std::u16string(caller.begin(), caller.end()));
            }
        }
        std::fflush(stdout);
        kvtest::serveDemoWorld(game, played, 24 * 60 * 60 * 1000, 90 * 1000, [&](const kvtest::Bytes& m) -> std::vector<kvtest::Bytes> {
            if (gameMaster && m[0] == 0x12) {
                std::vector<kvtest::Bytes> answers = help.answerGameMaster(m);
                if (!answers.empty()) std::printf("help call closed, %zu waiting\n", help.waiting().size());
                std::fflush(stdout);
                return answers;
            }
            if (m[0] == 0xBB && m.size() >= 9) {
                // The mailbag dropped on a mobile other than the player: Brenna, the neighbour,
                // takes the greeting card for the guest account.
                if (kvtest::field32(m, 1) == played.status.serial) return {};
                const std::string taker = t.account == "guest" ? "demo" : "guest";
                messenger.giveCard(taker);
                std::printf("greeting card from %s to %s\n", t.account.c_str(), taker.c_str());
                std::fflush(stdout);
                return {demo::systemLine("Your greeting card is on its way.")};
            }
            if (m[0] != 0x9B) return {};
            // A second call while the player's first still waits brings the help mail form,
            // addressed to the support desk.
            for (const demo::HelpQueue::Request& waiting : help.waiting()) {
                if (waiting.name != played.status.name) continue;
                const std::u16string desk = kvtest::DEMO_SUPPORT_NAME;
                std::printf("help mail offered to %s\n", waiting.name.c_str());
                std::fflush(stdout);
                return {demo::systemLine("Your call is in the queue already. Meanwhile, write to the support desk."),
                        kvtest::shardmsg::helpMail(kvtest::demoMailAddress(kvtest::DEMO_SUPPORT_NUMBER),
                                                   std::string(desk.begin(), desk.end()), "Help request", "")};
            }
            // A help request: queued for the game master, who offers a chat.
            demo::HelpQueue::Request r;
            r.serial = 0xFFFFFFFF; // not in the game master's world
            r.name = played.status.name;
            r.x = uint16_t(world.placement.x), r.y = uint16_t(world.placement.y), r.z = world.placement.z;
            messenger.requestChat(kvtest::DEMO_GM_NAME);
            std::printf("help request from %s\n", r.name.c_str());
            std::fflush(stdout);
            return help.ask(r);
        });
        messenger.setUser("");
    }
}
