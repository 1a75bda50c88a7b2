#include "support/testshard/DemoPlay.h"
#include "support/testshard/GumpMessages.h"

#include "support/datagen/DemoMap.h"
#include "support/testshard/ChatMessages.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/WorldMessages.h"

#include "platform/Net.h"
#include "support/testshard/TalkMessages.h"

#include <chrono>
#include <cstring>

namespace kvtest {

namespace {

namespace sm = shardmsg;

uint32_t get32(const Bytes& m, size_t at) {
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}
uint16_t get16(const Bytes& m, size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); }

// The demo objects a click can name or open.
struct DemoObject {
    uint32_t serial;
    const char* name;
    uint16_t gump; // 0: nothing to open
};
const DemoObject kObjects[] = {
    {sm::script::CHEST, "a wooden chest", 0x3C},   {sm::script::BACKPACK, "a backpack", 0},
    {sm::script::CORPSE, "a corpse", 0x09},        {sm::script::CORPSE_A, "a corpse", 0x09},
    {sm::script::CORPSE_B, "a corpse", 0x09},      {sm::script::NEIGHBOUR, "Brenna", 0},
    {sm::script::NEIGHBOUR_ITEM, "a lantern", 0},  {sm::script::WALKER, "a wanderer", 0},
    {sm::script::RUNNER, "a courier", 0},          {sm::script::JUMPER, "an acrobat", 0},
    {sm::script::QUEUER, "a patient traveller", 0}, {demo::BOARD, "a bulletin board", 0},
    {demo::BOOK, "a book", 0},                      {demo::SPELLBOOK, "a spellbook", 0},
    {sm::script::VENDOR, "a vendor", 0},           {sm::script::BAG, "a bag", 0},
};

// The board's messages: the summary and the body of each.
struct DemoMessage {
    uint32_t serial, parent;
    const char* poster;
    const char* subject;
    const char* time;
    std::vector<std::string> body;
};
const DemoMessage* demoMessage(uint32_t serial) {
    static const DemoMessage messages[] = {
        {demo::BOARD_THREAD, 0, "Brenna", "Lanterns at the well", "Day 3",
         {"Whoever keeps lighting the lanterns", "by the well: thank you."}},
        {demo::BOARD_REPLY, demo::BOARD_THREAD, "Aldric", "RE: Lanterns at the well", "Day 4",
         {"It was the courier, I think."}},
    };
    for (const DemoMessage& d : messages)
        if (d.serial == serial) return &d;
    return nullptr;
}

std::vector<std::string> bookPage(uint16_t page) {
    switch (page) {
    case 1: return {"A short history", "of the demo town", "", "It began with", "a well."};
    case 2: return {"Then came roads,", "three houses", "and a lake."};
    case 3: return {"The end."};
    default: return {};
    }
}

const DemoObject* demoObject(uint32_t serial) {
    for (const DemoObject& o : kObjects)
        if (o.serial == serial) return &o;
    return nullptr;
}

sm::SpeechFields fromPlayer(const DemoPlayer& p, uint8_t type, uint16_t hue, uint16_t font) {
    sm::SpeechFields s;
    s.serial = p.status.serial;
    s.graphic = p.body;
    s.type = type;
    s.hue = hue;
    s.font = font;
    s.name = p.status.name;
    return s;
}

Bytes label(uint32_t serial, uint16_t graphic, const std::string& name) {
    sm::SpeechFields s;
    s.serial = serial;
    s.graphic = graphic;
    s.type = 6;
    s.hue = 0x3B2;
    s.name = name;
    return sm::asciiSpeech(s, name);
}

Bytes vendorSays(const std::string& text) {
    sm::SpeechFields s;
    s.serial = sm::script::VENDOR;
    s.graphic = 400;
    s.type = 0;
    s.hue = 0x3B2;
    s.font = 3;
    s.name = "a vendor";
    return sm::asciiSpeech(s, text);
}

} // namespace

namespace demo {

std::vector<Bytes> readingCorner(uint16_t px, uint16_t py) {
    using namespace DemoGraphic;
    std::vector<Bytes> out;
    const struct {
        uint32_t serial;
        int graphic, dx, dy;
    } items[] = {{BOARD, ITEM_BOARD, BOARD_DX, BOARD_DY},
                 {BOOK, ITEM_BOOK, BOOK_DX, BOOK_DY},
                 {SPELLBOOK, ITEM_SPELLBOOK, SPELLBOOK_DX, SPELLBOOK_DY}};
    for (const auto& i : items) {
        sm::WorldItem item;
        item.serial = i.serial;
        item.graphic = uint16_t(i.graphic);
        item.x = uint16_t(px + i.dx);
        item.y = uint16_t(py + i.dy);
        out.push_back(sm::worldItem(item));
    }
    return out;
}

std::vector<Bytes> readers(uint16_t px, uint16_t py) {
    sm::WorldItem item;
    item.serial = MAP;
    item.graphic = uint16_t(DemoGraphic::ITEM_MAP);
    item.x = uint16_t(px + MAP_DX);
    item.y = uint16_t(py + MAP_DY);
    return {sm::worldItem(item)};
}

} // namespace demo

namespace {

// The readers' answers: profiles, help texts, tips and the course map's edit mode.
std::vector<Bytes> answerReaders(const DemoPlayer& p, const Bytes& m) {
    switch (m[0]) {
    case 0xB8:
        // A request (form 0) for a character's profile; the player's own is editable.
        if (m.size() < 8 || m[3] != 0) return {};
        if (get32(m, 4) == p.status.serial)
            return {sm::profileReply(p.status.serial, p.status.name, u"A resident of the demo town.",
                                     u"Walks the roads at dawn.")};
        return {sm::profileReply(get32(m, 4), "A stranger", u"", u"Says little.")};
    case 0xB6:
        if (m.size() < 5) return {};
        return {sm::objectHelp(get32(m, 1), u"Part of the demo town.")};
    case 0xA7: {
        if (m.size() < 4) return {};
        const uint16_t number = uint16_t(get16(m, 1) + (m[3] ? 1 : -1));
        return {sm::tip(0, number, "Tip " + std::to_string(number) + ": the roads meet at the crossroads.\r"
                                   "Double-click the map beside you to see your course.")};
    }
    case 0x56: {
        static bool editing = false;
        if (m.size() < 11 || get32(m, 1) != demo::MAP || m[5] != 6) return {};
        editing = !editing;
        return {sm::mapPin(demo::MAP, 7, editing ? 1 : 0, 0, 0)};
    }
    default:
        return {};
    }
}

// What a double click on one of the reading corner's items opens.
std::vector<Bytes> openReading(uint32_t serial) {
    if (serial == demo::BOARD) {
        // The window first: the messages arriving in it are then asked for one by one.
        std::vector<sm::ContainerItem> messages;
        for (uint32_t m : {demo::BOARD_THREAD, demo::BOARD_REPLY}) {
            sm::ContainerItem c;
            c.serial = m;
            c.graphic = uint16_t(DemoGraphic::ITEM_MESSAGE);
            c.container = demo::BOARD;
            messages.push_back(c);
        }
        return {sm::boardOpen(demo::BOARD, "Town notices"), sm::containerContents(messages)};
    }
    if (serial == demo::BOOK) return {sm::bookHeader(demo::BOOK, false, false, demo::BOOK_PAGES, "The demo town", "Brenna")};
    if (serial == demo::SPELLBOOK) {
        std::vector<sm::ContainerItem> spells;
        uint32_t next = demo::FIRST_SPELL;
        for (uint16_t number : demo::SPELLS) {
            sm::ContainerItem c;
            c.serial = next++;
            c.graphic = uint16_t(DemoGraphic::ITEM_SPELL);
            c.amount = number;
            c.container = demo::SPELLBOOK;
            spells.push_back(c);
        }
        return {sm::containerContents(spells), sm::openContainer(demo::SPELLBOOK, 0xFFFF)};
    }
    return {};
}

// A post (0x71 5): the subject and lines after the board and the message replied to, each
// a length byte (counting its zero) and its bytes. False when the lengths run past the end.
bool readPost(const Bytes& m, DemoTown::Post& post) {
    size_t at = 12;
    auto text = [&](std::string& out) {
        if (at >= m.size() || at + 1 + m[at] > m.size()) return false;
        out.assign(m.begin() + long(at) + 1, m.begin() + long(at) + 1 + m[at]);
        out.resize(std::strlen(out.c_str()));
        at += 1 + size_t(m[at]);
        return true;
    };
    post.parent = get32(m, 8);
    if (!text(post.subject) || at >= m.size()) return false;
    const size_t lines = m[at++];
    post.lines.resize(lines);
    for (std::string& line : post.lines)
        if (!text(line)) return false;
    return true;
}

std::vector<Bytes> answerBoard(DemoPlayer& p, const Bytes& m) {
    // 0x71, length, sub-command, board, message
    if (m.size() < 12 || get32(m, 4) != demo::BOARD) return {};
    std::vector<DemoTown::Post>& posts = p.town.posts;
    if (m[3] == 5) {
        // A post: kept, and put on the board, which asks for its summary.
        DemoTown::Post post;
        if (!readPost(m, post) || posts.size() >= 50) return {};
        post.serial = demo::BOARD_REPLY + 1 + uint32_t(posts.size());
        posts.push_back(post);
        sm::ContainerItem c;
        c.serial = post.serial;
        c.graphic = uint16_t(DemoGraphic::ITEM_MESSAGE);
        c.container = demo::BOARD;
        return {sm::containerItem(c)};
    }
    const uint32_t serial = get32(m, 8);
    for (const DemoTown::Post& post : posts) {
        if (post.serial != serial) continue;
        if (m[3] == 4) return {sm::boardSummary(demo::BOARD, serial, post.parent, p.status.name, post.subject, "Today")};
        if (m[3] == 3) return {sm::boardBody(demo::BOARD, serial, p.status.name, post.subject, "Today", post.lines)};
        return {};
    }
    const DemoMessage* d = demoMessage(serial);
    if (!d) return {};
    if (m[3] == 4) return {sm::boardSummary(demo::BOARD, d->serial, d->parent, d->poster, d->subject, d->time)};
    if (m[3] == 3) return {sm::boardBody(demo::BOARD, d->serial, d->poster, d->subject, d->time, d->body)};
    return {};
}

std::vector<Bytes> answerBook(const Bytes& m) {
    const sm::ClientBookMessage asked = sm::readBookMessage(m);
    if (!asked.ok || asked.id != 0x66 || !asked.request || asked.book != demo::BOOK) return {};
    if (asked.page < 1 || asked.page > demo::BOOK_PAGES) return {};
    return {sm::bookPages(demo::BOOK, {{asked.page, bookPage(asked.page)}})};
}

} // namespace

std::vector<Bytes> answerDemoMessage(DemoPlayer& p, const Bytes& m) {
    if (m.empty()) return {};
    if (std::vector<Bytes> town; answerTown(p, m, town)) return town;
    const uint32_t player = p.status.serial;
    switch (m[0]) {
    case 0xB3:
    case 0xB5:
        return sm::chatAnswers(m);
    case 0x05:
        // An attack: the mobile becomes the attack target (the client shows its bar).
        if (m.size() < 5) return {};
        return {sm::attackTarget(get32(m, 1) & 0x7FFFFFFF)};
    case 0x03: {
        // mode, hue, font, then the text up to its zero.
        if (m.size() < 9) return {};
        std::string text(m.begin() + 8, m.end());
        text.resize(std::strlen(text.c_str()));
        if (text.empty()) return {};
        return {sm::asciiSpeech(fromPlayer(p, uint8_t(m[3] & 0x3F), get16(m, 4), get16(m, 6)), text)};
    }
    case 0xAD: {
        // mode, hue, font, the language (4 bytes), then UTF-16 big-endian up to its zero.
        if (m.size() < 14) return {};
        std::u16string text;
        for (size_t at = 12; at + 1 < m.size(); at += 2) {
            const char16_t unit = char16_t(get16(m, at));
            if (unit == 0) break;
            text += unit;
        }
        if (text.empty()) return {};
        std::string language(m.begin() + 8, m.begin() + 12);
        language.resize(std::strlen(language.c_str()));
        return {sm::unicodeSpeech(fromPlayer(p, uint8_t(m[3] & 0x3F), get16(m, 4), get16(m, 6)), language, text)};
    }
    case 0x06: {
        if (m.size() < 5) return {};
        const uint32_t serial = get32(m, 1) & 0x7FFFFFFF;
        if (serial == player) return {sm::paperdoll(player, p.status.name)};
        if (serial == sm::script::VENDOR) return sm::script::vendorOffer();
        if (std::vector<Bytes> carried = sm::script::openCarried(serial); !carried.empty()) return carried;
        if (const DemoObject* o = demoObject(serial); o && o->gump) return {sm::openContainer(serial, o->gump)};
        if (serial == demo::MAP) return {sm::mapDisplay(demo::MAP, 5021, demo::MAP_VALUES)};
        return openReading(serial);
    }
    case 0x3B:
        // An order of the vendor's: sold (the shop closes) and thanked.
        if (m.size() < 8 || get32(m, 3) != sm::script::VENDOR) return {};
        return {sm::buyResult(sm::script::VENDOR, 0), vendorSays("Thank you for your custom!")};
    case 0x66:
        return answerBook(m);
    case 0x71:
        return answerBoard(p, m);
    case 0x09: {
        if (m.size() < 5) return {};
        const uint32_t serial = get32(m, 1);
        if (serial == player) return {label(player, p.body, p.status.name)};
        if (const DemoObject* o = demoObject(serial)) return {label(serial, 0, o->name)};
        if (const char* name = demo::townName(serial)) return {label(serial, 0, name)};
        return {};
    }
    case 0x34:
        // pattern, kind (4: status, 5: skills), serial
        if (m.size() < 10 || m[5] != 4) return {};
        if (get32(m, 6) == demo::CORWIN) return {demo::corwinStatus()};
        if (get32(m, 6) != player) return {};
        return {sm::mobileStatus(p.status)};
    case 0x73:
        if (m.size() < 2) return {};
        return {m};
    case 0xB8:
    case 0xB6:
    case 0xA7:
    case 0x56:
        return answerReaders(p, m);
    default:
        return {};
    }
}

bool serveDemoWorld(TestShard& connection, DemoPlayer& player, int timeoutMs, int weatherMs,
                    const std::function<std::vector<Bytes>(const Bytes&)>& first) {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(timeoutMs);
    connection.setTakeKeepAlives(false);
    unsigned weather = 0;
    while (std::chrono::steady_clock::now() < end) {
        const auto due = start + std::chrono::milliseconds(int64_t(weatherMs) * (weather + 1));
        if (weatherMs > 0 && std::chrono::steady_clock::now() >= due &&
            !connection.sendMessage(demo::weatherStep(weather++)))
            return true;
        if (!connection.hasInput() && connection.quietFor(200)) {
            if (connection.peerClosed(1)) return true;
            continue;
        }
        // A message has begun: the rest follows at once. One that the message table does
        // not know, or that stops short, leaves the stream unframed: the demo ends it.
        Bytes m;
        if (!connection.receiveMessage(m, 5000)) return true;
        std::vector<Bytes> answers = first && !m.empty() ? first(m) : std::vector<Bytes>();
        if (answers.empty()) answers = answerDemoMessage(player, m);
        if (!answers.empty() && !connection.sendMessages(answers)) return true;
    }
    return false;
}

LoginWorld demoLoginWorld(LoginShard& shard, const char* relay, const DemoSpot& spot, DemoPlayer& player) {
    LoginWorld world;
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
    uint32_t own = 0x7F000001;
    const bool ownKnown = plat::netLocalIPv4(own);
    world.sameSocket = std::strcmp(relay, "same") == 0 ||
                       (std::strcmp(relay, "auto") == 0 && ownKnown && own == shard.game().address());
    if (world.sameSocket && ownKnown) world.clientAddress = own;
    world.placement.serial = 0x00001234;
    world.placement.x = static_cast<int16_t>(spot.x);
    world.placement.y = static_cast<int16_t>(spot.y);
    world.placement.z = static_cast<int16_t>(spot.z);
    world.placement.direction = 4;
    world.lightLevel = 0;
    // The player is greeted with a system line, a numbered message and its status.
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
    // The shard offers the chat (feature bit 1: the paperdoll's chat button works).
    world.greeting = {sm::featureFlags(1), sm::asciiSpeech(system, "Welcome to the demo world."),
                      sm::localizedMessage(welcome, 1000000, u"Aldric"), sm::mobileStatus(status)};
    // The backpack is worn before login complete, so that a first login's default desktop
    // finds it and opens its window.
    world.beforeComplete = sm::script::carriedPack(world.placement.serial);
    player.status = status;
    player.body = world.placement.body;
    player.town.placeAt(spot.x, spot.y);
    return world;
}

void sendDemoWorld(TestShard& connection, const sm::Placement& placement) {
    const uint16_t px = uint16_t(placement.x), py = uint16_t(placement.y);
    connection.sendMessages(sm::script::populate(placement.serial, px, py));
    connection.sendMessages(demo::readingCorner(px, py));
    connection.sendMessages(demo::readers(px, py));
    // A vendor to shop with: a double click opens its offer.
    connection.sendMessages(sm::script::vendor(px, py));
    // The townsfolk, the guide stone and the tools, the map-block check and the town's song.
    connection.sendMessages(demo::townsfolk(placement.serial, px, py));
}

} // namespace kvtest
