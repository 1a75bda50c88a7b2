/*
 * Writes the script of a long random play session. next() picks a scene, and the scene appends
 * messages to send, player input, frames to run and state checks to a Step in playing order. The
 * scenes share one model of the world, the object map plus the player's cell, facing and life, and
 * change it while the script is written, so a finished Step leaves the model as it stands after
 * its last action. answer() replies to the client's requests from that same model and moves the
 * player when a walk is requested. newSession() arms the check on a session's first walk.
 */
#include "support/testshard/SoakPlay.h"

#include "support/datagen/DemoMap.h"
#include "support/datagen/DemoMobiles.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <algorithm>
#include <cstdio>

namespace kvtest {

namespace sm = shardmsg;

namespace {

// Big-endian: 00 00 01 2C reads as 300. There is no bounds check, so a caller must know that at +
// 4 bytes exist; answer() tests m.size() for this before it reads. The casts come before the
// shifts so that a high byte of 0x80 or more is not shifted into the sign bit of an int.
uint32_t get32(const Bytes& m, size_t at) {
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}
// Big-endian too, with the same demand on the caller: at + 2 bytes must exist. FF FF gives 65535,
// the value the drop request in answer() treats as no position given.
uint16_t get16(const Bytes& m, size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); }

// Lower case without a prefix, for the step notes. A 32-bit value needs at most eight digits and
// the terminator, so 16 bytes hold it.
std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
}

// The cell offsets of the directions 0 to 7, clockwise from north, with y growing southward:
// direction 1 is (1, -1), north-east. A direction that carries the running bit 0x80 must be masked
// before it is used as an index here.
constexpr int DX[8] = {0, 1, 1, 1, 0, -1, -1, -1}, DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The direction keys (Page Up north-east ... as the screen shows the map's directions) and
// the walking directions they give.
constexpr uint32_t VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
                   VK_RIGHT = 0x27, VK_DOWN = 0x28;
// Kept in the order of DX and DY, so one direction number gives both the key and the step: 2 is
// VK_RIGHT and (1, 0). teleport() depends on the match when it places the player beside a seam and
// then presses the key that leads over it.
constexpr uint32_t kDirectionKeys[8] = {VK_UP, VK_PRIOR, VK_RIGHT, VK_NEXT, VK_DOWN, VK_END, VK_LEFT, VK_HOME};

// The bodies, by size class: people (and their ghost), the tall creature drawn in bands, and
// a monster's and an animal's body the demo has no frames for.
constexpr uint16_t kBodies[] = {uint16_t(DemoMobile::HUMAN), uint16_t(DemoMobile::HUMAN_FEMALE),
                                uint16_t(DemoMobile::GHOST), uint16_t(DemoMobile::TALL),
                                uint16_t(DemoMobile::TALL),  12,
                                200};

// A graphic together with the layer it belongs in. makeMobile() dresses living bodies from these
// pairs, and makeCorpse() takes its equipment from them when the corpse has no former owner.
struct Wear {
    uint16_t graphic;
    uint8_t layer;
};
// Equipment in the layers it is worn in, the mount among it (layer 25).
constexpr Wear kWear[] = {{uint16_t(DemoMobile::AXE), 1},    {uint16_t(DemoMobile::TORCH), 2},
                          {uint16_t(DemoMobile::PANTS), 4},  {uint16_t(DemoMobile::SHIRT), 5},
                          {uint16_t(DemoMobile::HAIR), 11},  {uint16_t(DemoMobile::ROBE), 22},
                          {uint16_t(DemoMobile::HORSE), 25}, {uint16_t(DemoGraphic::ITEM_SHIRT), 13}};

// Drawn by index for loose items, container contents and shop goods. Adding or removing an entry
// changes the range of the draw, and with it what a known seed plays from there on.
constexpr uint16_t kItems[] = {uint16_t(DemoGraphic::ITEM_COINS), uint16_t(DemoGraphic::ITEM_CRATE),
                               uint16_t(DemoGraphic::ITEM_SHIRT), uint16_t(DemoGraphic::LAMP),
                               uint16_t(DemoGraphic::ARROW),      uint16_t(DemoGraphic::BANNER),
                               uint16_t(DemoMobile::TORCH),       uint16_t(DemoMobile::CHAIR)};

// Both spoken by mobiles and typed by the player. Keep them plain ASCII: speech() widens them char
// by char to UTF-16, which is right for ASCII alone.
const char* const kLines[] = {"Well met.", "Fine weather for it.", "Mind the lake.", "Have you seen the courier?",
                              "Lanterns, lanterns everywhere.", "A long road ahead.", "hello", "bank"};

} // namespace

// The script and the answers have a generator each, seeded differently from the one seed. The
// width and height are the client window's; they bound the random pointer positions and centre the
// projection in screenOf().
SoakPlay::SoakPlay(uint64_t seed, uint32_t player, uint16_t x, uint16_t y, int width, int height)
    : m_rng(seed), m_answers(seed ^ 0x9E3779B97F4A7C15ull), m_player(player), m_px(x), m_py(y), m_width(width),
      m_height(height) {
    // What the player carries from the login on: the backpack and the bag in it.
    Object pack;
    pack.serial = sm::script::BACKPACK;
    pack.graphic = uint16_t(DemoGraphic::ITEM_BACKPACK);
    pack.wornBy = player;
    // moveItem() refuses to put anything into layer 21, so that the pack stays alone in it.
    pack.layer = 21;
    pack.isContainer = true;
    m_objects[pack.serial] = pack;
}

// Takes a comma-separated list of scene names. The commas added at both ends make a name match as
// a whole: "seam,menu-return" becomes ",seam,menu-return,", in which ",seam," is found but
// ",return," would not be. A blank after a comma spoils the match of the name that follows. Each
// flag is assigned anew, so a second call replaces the first list instead of adding to it.
void SoakPlay::avoid(const std::string& scenes) {
    const std::string list = "," + scenes + ",";
    m_avoidSeam = list.find(",seam,") != std::string::npos;
    m_avoidFlightTeleport = list.find(",flight-teleport,") != std::string::npos;
    m_avoidMenuReturn = list.find(",menu-return,") != std::string::npos;
    m_avoidLostConnection = list.find(",lost-connection,") != std::string::npos;
    m_avoidLoginErrorBox = list.find(",login-error-box,") != std::string::npos;
    m_avoidResetLights = list.find(",reset-lights,") != std::string::npos;
    m_avoidResetRecording = list.find(",reset-recording,") != std::string::npos;
    m_avoidLostUnderBox = list.find(",lost-under-box,") != std::string::npos;
}

// Tries three sources in turn: the serial set aside in m_again, a serial freed earlier, and the
// counter of its kind. Mobiles have serials below 0x40000000 and items from there up, with
// separate free lists and counters. The serial is only handed out here; the caller has to enter
// the object in m_objects.
uint32_t SoakPlay::newSerial(bool mobile) {
    std::vector<uint32_t>& freed = mobile ? m_freedMobiles : m_freedItems;
    // The serial set aside waits for its own kind. With 0x40000005 pending, a request for a mobile
    // passes over it and the next request for an item takes it.
    if (m_again && (m_again < 0x40000000) == mobile) {
        const uint32_t serial = m_again;
        m_again = 0;
        // forget() has already put this serial on the free list. Left there, it could be handed
        // out a second time while its new object stands.
        freed.erase(std::remove(freed.begin(), freed.end(), serial), freed.end());
        return serial;
    }
    // Reusing freed serials in ordinary play makes the client meet an old serial with a new object
    // behind it, outside reuseSerial() as well.
    if (!freed.empty() && chance(50)) {
        const size_t at = below(uint32_t(freed.size()));
        const uint32_t serial = freed[at];
        freed.erase(freed.begin() + long(at));
        return serial;
    }
    return mobile ? m_nextMobile++ : m_nextItem++;
}

// The pointer leads into m_objects and is dead once forget() has erased the entry. Code that
// deletes an object therefore copies its serial and cell first.
SoakPlay::Object* SoakPlay::find(uint32_t serial) {
    auto it = m_objects.find(serial);
    return it == m_objects.end() ? nullptr : &it->second;
}

// Draws evenly among the objects that pass the test, leaving out the backpack so that no scene
// deletes or moves it. Gives null when none fits, which callers must handle. The test is a plain
// function pointer: a lambda passed here cannot capture local variables. The result points into
// m_objects, with the same lifetime as one from find().
const SoakPlay::Object* SoakPlay::pick(bool (*fits)(const Object&)) {
    std::vector<const Object*> all;
    for (const auto& [serial, o] : m_objects)
        if (serial != sm::script::BACKPACK && fits(o)) all.push_back(&o);
    return all.empty() ? nullptr : all[below(uint32_t(all.size()))];
}

int SoakPlay::distance(const Object& o) const {
    // Across the seams the shorter way round counts, as the client's view wraps.
    int dx = std::abs(o.x - m_px), dy = std::abs(o.y - m_py);
    // With the player at x 5 and an object at x 5118, the plain difference is 5113 and the way
    // over the seam is 5120 - 5113 = 7. The larger of the two axes is the distance, so the range
    // around the player is a square and a diagonal step counts as one.
    dx = std::min(dx, MAP_WIDTH - dx);
    dy = std::min(dy, MAP_HEIGHT - dy);
    return std::max(dx, dy);
}

// Projects a cell to window pixels with the player's cell at the centre. The result may lie
// outside the window; clicks() and drag() clamp it before use.
void SoakPlay::screenOf(int x, int y, int z, int& sx, int& sy) const {
    int dx = x - m_px, dy = y - m_py;
    // Folds the offset to the shorter way round and keeps its sign. From a player at x 5119 to an
    // object at x 0 the difference is -5119, which becomes 1, one cell to the east. An x just past
    // the edge that has not been wrapped works as well, as its offset is small already.
    if (dx > MAP_WIDTH / 2) dx -= MAP_WIDTH;
    if (dx < -MAP_WIDTH / 2) dx += MAP_WIDTH;
    if (dy > MAP_HEIGHT / 2) dy -= MAP_HEIGHT;
    if (dy < -MAP_HEIGHT / 2) dy += MAP_HEIGHT;
    // One cell east is 22 pixels right and 22 down, one cell south is 22 left and 22 down, and a
    // unit of height lifts by 4. In a window of 800 by 600, an object one cell east at height 5
    // comes to x 422 and y 300 + 22 - 20 + 8 = 310.
    sx = m_width / 2 + (dx - dy) * 22;
    sy = m_height / 2 + (dx + dy) * 22 - z * 4 + 8; // an item's art at its cell
}

// Chooses the message by where the object is: a mobile, something worn, something in a container,
// or else an item on the ground. Code that moves an item must clear the link it leaves, because
// wornBy is tested before container and a stale one would decide the message.
Bytes SoakPlay::show(const Object& o) const {
    if (o.mobile) {
        sm::Mobile m;
        m.serial = o.serial;
        m.body = o.graphic;
        m.x = uint16_t(o.x), m.y = uint16_t(o.y), m.z = o.z;
        m.direction = o.direction;
        m.hue = o.hue;
        // Derived from the serial, giving 1 to 6, so that moveMobiles() arrives at the same value
        // for the same mobile without storing it: serial 8 gives 3 in both places.
        m.notoriety = uint8_t(1 + o.serial % 6);
        std::vector<sm::Equipment> worn;
        // The worn items travel inside the mobile's own message. They must be in m_objects before
        // show() is called for their wearer, or the client is not told of them.
        for (const auto& [serial, e] : m_objects)
            if (e.wornBy == o.serial) worn.push_back({serial, e.graphic, e.layer, e.hue != 0, e.hue});
        return sm::incomingMobile(m, worn);
    }
    if (o.wornBy) return sm::equipItem(o.serial, o.graphic, 0, o.layer, o.wornBy, o.hue);
    if (o.container) {
        sm::ContainerItem c;
        c.serial = o.serial;
        c.graphic = o.graphic;
        c.amount = o.amount;
        c.x = uint16_t(o.x), c.y = uint16_t(o.y);
        c.container = o.container;
        c.hue = o.hue;
        return sm::containerItem(c);
    }
    sm::WorldItem w;
    w.serial = o.serial;
    w.graphic = o.graphic;
    // A corpse sends its amount even when it is 1, because makeCorpse() stores the dead body's
    // graphic in that field.
    w.hasAmount = o.amount != 1 || o.isCorpse;
    w.amount = o.amount;
    w.x = uint16_t(o.x), w.y = uint16_t(o.y), w.z = o.z;
    w.hasDirection = o.isCorpse;
    w.direction = o.direction;
    w.hasHue = o.hue != 0;
    w.hue = o.hue;
    return sm::worldItem(w);
}

// Removes an object from the model with what it holds or wears, down through nested containers,
// and frees the serials. It sends nothing: the caller adds the delete message itself, one for the
// outermost object. A serial that is already gone is passed over quietly, so lists that name both
// a container and its contents can be worked through in any order.
void SoakPlay::forget(uint32_t serial) {
    // The serials are collected before the recursion starts, since the inner calls erase from the
    // map this loop walks over.
    std::vector<uint32_t> held;
    for (const auto& [s, o] : m_objects)
        if (o.container == serial || o.wornBy == serial) held.push_back(s);
    for (uint32_t s : held) forget(s);
    auto it = m_objects.find(serial);
    if (it == m_objects.end()) return;
    (it->second.mobile ? m_freedMobiles : m_freedItems).push_back(serial);
    m_objects.erase(it);
    // An item that vanishes while the player holds it must not be accepted later as a drop, least
    // of all when its serial has passed to another object.
    if (m_held == serial) m_held = 0;
    ++m_figures.destroyed;
}

// Returns a single message, as the equipment is listed in it. m_last is left at the mobile's
// serial, not at that of the last thing it wears, and callers read it straight after the call. The
// cell may lie beyond the map's edge; it is wrapped here.
std::vector<Bytes> SoakPlay::makeMobile(int x, int y, uint16_t body) {
    Object m;
    m.serial = newSerial(true);
    m.mobile = true;
    m.graphic = body;
    m.x = wrapX(x), m.y = wrapY(y);
    m.direction = uint8_t(below(8));
    m.hue = chance(20) ? uint16_t(between(2, 0x3E9)) : 0;
    m_objects[m.serial] = m;
    m_last = m.serial;
    ++m_figures.made;
    // What it wears: a few layers, a mount now and then (not on the tall creature).
    const int count = between(0, 4);
    // Up to four tries, not four items: a draw that hits a layer already filled, or a mount for
    // the tall creature, is dropped without another draw.
    for (int i = 0; i < count; ++i) {
        const Wear& w = kWear[below(std::size(kWear))];
        if (w.layer == 25 && body == DemoMobile::TALL) continue;
        bool taken = false;
        for (const auto& [s, e] : m_objects) taken = taken || (e.wornBy == m.serial && e.layer == w.layer);
        if (taken) continue;
        Object e;
        e.serial = newSerial(false);
        e.graphic = w.graphic;
        e.layer = w.layer;
        e.wornBy = m.serial;
        e.hue = chance(30) ? uint16_t(between(2, 0x3E9)) : 0;
        m_objects[e.serial] = e;
        ++m_figures.made;
    }
    // Built last because show() finds the equipment by searching m_objects.
    return {show(m_objects[m.serial])};
}

// The caller must pass the batch in which the new object is announced, and add the announcement
// afterwards. That way a delete of the old object reaches the client before the new one under the
// same serial.
uint32_t SoakPlay::freshItemSerial(std::vector<Bytes>& out) {
    const uint32_t serial = newSerial(false);
    if (find(serial)) {
        // A serial used again while its object still stood: the server takes it out first.
        out.push_back(sm::deleteObject(serial));
        forget(serial);
    }
    return serial;
}

// The item's own message is the last in the returned list, and m_last is its serial. makeCorpse()
// relies on both when it replaces that message by one with the corpse's fields.
std::vector<Bytes> SoakPlay::makeItem(int x, int y, uint16_t graphic, uint16_t amount) {
    Object o;
    std::vector<Bytes> out;
    o.serial = freshItemSerial(out);
    o.graphic = graphic;
    o.amount = amount;
    o.x = wrapX(x), o.y = wrapY(y);
    o.z = int8_t(chance(20) ? between(0, 20) : 0);
    o.hue = chance(20) ? uint16_t(between(2, 0x3E9)) : 0;
    m_objects[o.serial] = o;
    m_last = o.serial;
    ++m_figures.made;
    out.push_back(show(o));
    return out;
}

std::vector<Bytes> SoakPlay::makeContainer(int x, int y, bool nested) {
    std::vector<Bytes> out = makeItem(x, y, uint16_t(chance(50) ? DemoGraphic::ITEM_CHEST : DemoGraphic::ITEM_BAG), 1);
    // Taken here for use as the parent below. The contents do not touch m_last, so after the call
    // it still names the outer container, which sessionState() uses to open the window.
    const uint32_t outer = m_last;
    m_objects[outer].isContainer = true;
    // Its contents, a bag among them that holds more.
    std::vector<sm::ContainerItem> contents;
    uint32_t inner = 0;
    const int count = between(1, 5);
    for (int i = 0; i < count; ++i) {
        Object c;
        c.serial = freshItemSerial(out);
        c.container = outer;
        // At most the first entry becomes the nested bag. Its serial is kept in inner, and that
        // decides further down whether coins are put inside it.
        const bool bag = nested && !inner && i == 0;
        c.graphic = bag ? uint16_t(DemoGraphic::ITEM_BAG) : kItems[below(std::size(kItems))];
        c.isContainer = bag;
        c.amount = c.graphic == DemoGraphic::ITEM_COINS ? uint16_t(between(1, 500)) : 1;
        c.x = between(10, 120), c.y = between(10, 90);
        if (bag) inner = c.serial;
        m_objects[c.serial] = c;
        ++m_figures.made;
        sm::ContainerItem e;
        e.serial = c.serial, e.graphic = c.graphic, e.amount = c.amount;
        e.x = uint16_t(c.x), e.y = uint16_t(c.y), e.container = outer;
        contents.push_back(e);
    }
    // The contents go out in one message, and the coins of the nested bag after it, since the
    // client has to know the bag before something can lie in it.
    out.push_back(sm::containerContents(contents));
    if (inner) {
        Object c;
        c.serial = freshItemSerial(out);
        c.container = inner;
        c.graphic = uint16_t(DemoGraphic::ITEM_COINS);
        c.amount = uint16_t(between(2, 60000));
        c.x = 30, c.y = 30;
        m_objects[c.serial] = c;
        ++m_figures.made;
        out.push_back(show(c));
    }
    return out;
}

// With from set, a mobile's body turns into the corpse and its equipment moves over; with 0, the
// body and a few worn things are drawn at random. The mobile must still be in m_objects during the
// call: forget it afterwards, or its graphic and equipment are lost.
std::vector<Bytes> SoakPlay::makeCorpse(int x, int y, uint32_t from) {
    std::vector<Bytes> out = makeItem(x, y, uint16_t(DemoMobile::CORPSE), 1);
    const uint32_t serial = m_last;
    Object& corpse = m_objects[serial];
    corpse.isCorpse = corpse.isContainer = true;
    // The amount field carries the graphic of the dead body, so the corpse is drawn in the shape
    // of whoever died.
    corpse.amount = from ? m_objects[from].graphic : kBodies[below(std::size(kBodies))];
    corpse.direction = uint8_t(below(8));
    // makeItem() built its message before these fields were set, so it is replaced rather than
    // followed by a second one.
    out.back() = show(corpse);
    // What the body wore goes into the corpse, listed by layer.
    std::vector<sm::CorpseEntry> entries;
    std::vector<uint32_t> worn;
    for (const auto& [s, e] : m_objects)
        if (from && e.wornBy == from) worn.push_back(s);
    // Giving the equipment a new parent in the model is what keeps it alive: the caller's later
    // forget() of the mobile takes whatever still has wornBy set to it.
    for (uint32_t s : worn) {
        Object& e = m_objects[s];
        e.wornBy = 0;
        e.container = serial;
        e.x = between(10, 100), e.y = between(10, 80);
        entries.push_back({e.layer, s});
        out.push_back(show(e));
    }
    if (!from) {
        for (int i = between(1, 3); i > 0; --i) {
            const Wear& w = kWear[below(std::size(kWear))];
            Object e;
            e.serial = freshItemSerial(out);
            e.graphic = w.graphic;
            e.layer = w.layer;
            e.container = serial;
            e.x = 20, e.y = 20;
            m_objects[e.serial] = e;
            ++m_figures.made;
            entries.push_back({e.layer, e.serial});
            out.push_back(show(e));
        }
    }
    // Comes after the items' own messages, because its entries name them by serial.
    out.push_back(sm::corpseEquipment(serial, entries));
    return out;
}

std::vector<Bytes> SoakPlay::makeBook(int x, int y) {
    std::vector<Bytes> out = makeItem(x, y, uint16_t(DemoGraphic::ITEM_BOOK), 1);
    // The flag is not sent to the client. It makes answer() open a book header instead of a
    // container, and lets page requests through.
    m_objects[m_last].isBook = true;
    return out;
}

// The count is of groups, not objects: a container or a corpse brings its contents along. The tall
// creature has a case of its own besides its two places in kBodies, so it turns up far more often
// than another body.
std::vector<Bytes> SoakPlay::surroundings(int count) {
    std::vector<Bytes> out;
    for (int i = 0; i < count; ++i) {
        const int x = m_px + between(-8, 8), y = m_py + between(-8, 8);
        std::vector<Bytes> part;
        switch (below(6)) {
        case 0:
        case 1: part = makeMobile(x, y, kBodies[below(std::size(kBodies))]); break;
        case 2: part = makeMobile(x, y, uint16_t(DemoMobile::TALL)); break;
        case 3: part = makeCorpse(x, y, 0); break;
        case 4: part = makeContainer(x, y, chance(50)); break;
        default:
            part = makeItem(x, y, kItems[below(std::size(kItems))], uint16_t(chance(30) ? between(2, 900) : 1));
            break;
        }
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Looks at objects standing on their own; what they hold or wear goes with them through forget().
// The pack is worn and so is not considered. Distances are taken from the current player cell, so
// move the player before the call.
std::vector<Bytes> SoakPlay::dropOutOfRange() {
    std::vector<Bytes> out;
    std::vector<uint32_t> gone;
    for (const auto& [s, o] : m_objects)
        if (!o.container && !o.wornBy && distance(o) > RANGE) gone.push_back(s);
    for (uint32_t s : gone) {
        out.push_back(sm::deleteObject(s));
        forget(s);
    }
    return out;
}

shardmsg::PlayerUpdate SoakPlay::self() const {
    sm::PlayerUpdate p;
    p.serial = m_player;
    p.body = m_dead ? uint16_t(DemoMobile::GHOST) : uint16_t(DemoMobile::HUMAN);
    p.x = uint16_t(m_px), p.y = uint16_t(m_py), p.z = m_pz;
    p.direction = m_facing;
    return p;
}

// An empty list adds no action, which lets a scene that found nothing to do call this without a
// test.
void SoakPlay::send(Step& s, std::vector<Bytes> messages) {
    if (messages.empty()) return;
    Action a;
    a.kind = Action::Send;
    a.messages = std::move(messages);
    s.actions.push_back(std::move(a));
}

void SoakPlay::input(Step& s, const std::string& command) {
    Action a;
    a.kind = Action::Input;
    a.command = command;
    s.actions.push_back(std::move(a));
}

void SoakPlay::frames(Step& s, int n) {
    Action a;
    a.kind = Action::Frames;
    a.frames = n;
    s.actions.push_back(std::move(a));
}

void SoakPlay::note(Step& s, const std::string& text) {
    if (!s.what.empty()) s.what += "; ";
    s.what += text;
}

std::vector<Bytes> SoakPlay::opening() { return surroundings(8); }

// Empties the model down to the backpack, including what lay in the pack. The list may name things
// that went with their container a moment earlier; forget() ignores those.
void SoakPlay::loggedInAgain(uint16_t x, uint16_t y) {
    std::vector<uint32_t> all;
    for (const auto& [serial, o] : m_objects)
        if (serial != sm::script::BACKPACK) all.push_back(serial);
    for (uint32_t serial : all) forget(serial);
    m_px = x, m_py = y, m_pz = 0;
    m_facing = 4;
    m_dead = false;
    m_held = 0;
}

// Makes answer() check that the next walk request carries sequence 0. endSession() does not call
// it, so whoever plays the steps has to once the new session begins.
void SoakPlay::newSession() { m_firstWalk = true; }

// Plans one step in full: thinning if the world is crowded, then a fixed scene for the first six
// steps, otherwise a weighted draw. When a fixed scene is switched off by avoid(), its step falls
// through to the draw and still plays something.
SoakPlay::Step SoakPlay::next() {
    Step s;
    s.index = m_figures.steps++;
    // Keep the world from growing without end: the oldest go when it is crowded.
    if (m_objects.size() > 220) {
        note(s, "thinned");
        std::vector<Bytes> out;
        std::vector<uint32_t> gone;
        for (const auto& [serial, o] : m_objects)
            if (!o.container && !o.wornBy && serial != sm::script::BACKPACK && gone.size() < 60) gone.push_back(serial);
        // Up to 60 objects standing on their own go, and their contents and equipment with them,
        // so the map can shrink by more than 60.
        for (uint32_t g : gone) {
            out.push_back(sm::deleteObject(g));
            forget(g);
        }
        send(s, out);
    }
    // Every run opens with the scenes of faults found before, so that even a short run plays
    // them: walking across a wrap seam with a tall creature and a corpse in view, flights at
    // a mobile while the player teleports, the world set-up again with windows open, and the
    // mobile under the resting pointer deleted as another takes its place; then the session
    // ends twice, by the shard's closing box and by a lost connection, and the player logs
    // in again each time.
    switch (s.index) {
    case 0:
        if (!m_avoidSeam) {
            teleport(s, 3);
            frames(s, between(1, 4));
            return s;
        }
        break;
    case 1:
        if (!m_avoidFlightTeleport) {
            const int x = m_px + between(-3, 3), y = m_py + between(-3, 3);
            send(s, makeMobile(x, y, kBodies[below(std::size(kBodies))]));
            // The reference leads into m_objects, to the mobile made the line before. It holds
            // until the teleport inside the call, which may drop that mobile as out of range.
            flightAndTeleport(s, m_objects[m_last]);
            frames(s, between(1, 4));
            return s;
        }
        break;
    case 2: worldSetUp(s); frames(s, between(1, 4)); return s;
    case 3: hoverAndGo(s); frames(s, between(1, 4)); return s;
    case 4:
    case 5:
        if (!m_avoidMenuReturn) {
            // Step 4 ends the session by the closing box and step 5 by a lost connection, unless
            // that way is to be avoided, in which case both use the box.
            endSession(s, s.index == 5 && !m_avoidLostConnection);
            frames(s, between(1, 4));
            return s;
        }
        break;
    default: break;
    }
    struct Kind {
        void (SoakPlay::*run)(Step&);
        uint32_t weight;
    };
    static const Kind kinds[] = {
        {&SoakPlay::walkKeys, 14}, {&SoakPlay::runWithMouse, 4}, {&SoakPlay::spawn, 7},
        {&SoakPlay::moveMobiles, 10}, {&SoakPlay::leaveAndReturn, 3}, {&SoakPlay::groundItems, 5},
        {&SoakPlay::containers, 5}, {&SoakPlay::moveItem, 5}, {&SoakPlay::corpseScene, 4},
        {&SoakPlay::deleteSome, 5}, {&SoakPlay::reuseSerial, 3}, {&SoakPlay::playerDeath, 2},
        {&SoakPlay::effects, 10}, {&SoakPlay::windows, 9}, {&SoakPlay::environment, 4},
        {&SoakPlay::speech, 4}, {&SoakPlay::worldSetUp, 3}, {&SoakPlay::clicks, 8},
        {&SoakPlay::drag, 4}, {&SoakPlay::keys, 4}, {&SoakPlay::hoverAndGo, 2}, {&SoakPlay::sessionEnd, 1}};
    uint32_t total = 0;
    for (const Kind& k : kinds) total += k.weight;
    // The kinds above add up to 116, so the draw is over 126 values. The last ten go to teleport()
    // as kinds 0 to 9, which it takes modulo 5: four of them land near, two far, two beside a seam
    // and two at an edge.
    const uint32_t teleportWeight = 10;
    uint32_t r = below(total + teleportWeight);
    if (r >= total) {
        teleport(s, int(r - total));
    } else {
        // Walks down the list, subtracting weights until the draw falls inside one. A draw of 20
        // passes walkKeys (14, leaving 6) and runWithMouse (4, leaving 2) and lands in spawn,
        // whose weight is 7.
        for (const Kind& k : kinds) {
            if (r < k.weight) {
                (this->*k.run)(s);
                break;
            }
            r -= k.weight;
        }
    }
    frames(s, between(1, 4));
    return s;
}

// --- the steps -------------------------------------------------------------------------

void SoakPlay::walkKeys(Step& s) {
    const uint8_t d = uint8_t(below(8));
    const int n = between(1, 6);
    note(s, "walk " + std::to_string(n) + " keys toward " + std::to_string(d));
    // The model's player does not move here. It follows when the client's walk requests reach
    // answer(), which may refuse some of them.
    for (int i = 0; i < n; ++i) {
        input(s, "key " + std::to_string(kDirectionKeys[d]));
        frames(s, between(2, 8));
    }
}

void SoakPlay::runWithMouse(Step& s) {
    // The right button held far from the player runs toward the pointer.
    const int x = between(0, m_width - 1), y = between(0, m_height - 1);
    note(s, "run toward " + std::to_string(x) + "," + std::to_string(y));
    input(s, "move " + std::to_string(x) + " " + std::to_string(y));
    input(s, "rpress " + std::to_string(x) + " " + std::to_string(y));
    frames(s, between(10, 40));
    // The button has to be released within the step, or the player would go on running through the
    // scenes that follow.
    input(s, "rrelease " + std::to_string(x) + " " + std::to_string(y));
}

// Moves the player in the model, tells the client, and fills the new place. The kind counts modulo
// 5: 0 and 1 near, 2 far, 3 beside a seam with a walk over it, 4 at a corner of the map. With the
// seam avoided, 3 and 4 turn into a near one.
void SoakPlay::teleport(Step& s, int kind) {
    int x = m_px, y = m_py;
    const char* what = "near";
    bool walkAcross = false;
    uint8_t acrossDirection = 0;
    if (kind % 5 >= 3 && m_avoidSeam) kind = 0;
    switch (kind % 5) {
    case 0:
    case 1:
        x += between(-10, 10), y += between(-10, 10);
        break;
    case 2:
        what = "far";
        x = between(0, MAP_WIDTH - 1), y = between(0, MAP_HEIGHT - 1);
        if (chance(40)) x = between(20, 110), y = between(20, 110); // the demo's land
        break;
    case 3: {
        // Beside a wrap seam, to walk across it with tall creatures and corpses in view.
        what = "seam";
        walkAcross = true;
        switch (below(4)) {
        case 0: x = MAP_WIDTH - 1, y = between(0, MAP_HEIGHT - 1), acrossDirection = 2; break;  // east over x 5119
        case 1: x = 0, y = between(0, MAP_HEIGHT - 1), acrossDirection = 6; break;              // west over x 0
        case 2: x = between(0, MAP_WIDTH - 1), y = MAP_HEIGHT - 1, acrossDirection = 4; break;  // south over y 4095
        default: x = between(0, MAP_WIDTH - 1), y = 0, acrossDirection = 0; break;              // north over y 0
        }
        break;
    }
    default: {
        what = "edge";
        const int corner = int(below(4));
        // Bit 0 chooses the east side and bit 1 the south side. Corner 2 gives x 0 to 3 and y 4092
        // to 4095.
        x = corner & 1 ? MAP_WIDTH - 1 - between(0, 3) : between(0, 3);
        y = corner & 2 ? MAP_HEIGHT - 1 - between(0, 3) : between(0, 3);
        break;
    }
    }
    m_px = wrapX(x), m_py = wrapY(y);
    if (m_avoidSeam) {
        // Far enough from the seams that no walk reaches them soon.
        m_px = std::clamp(m_px, 60, MAP_WIDTH - 61);
        m_py = std::clamp(m_py, 60, MAP_HEIGHT - 61);
    }
    note(s, std::string("teleport ") + what + " to " + std::to_string(m_px) + "," + std::to_string(m_py));
    // The order matters: the player's new position first, then the deletes measured from it, then
    // the new surroundings. self() reads the cell set above.
    std::vector<Bytes> out{sm::playerUpdate(self())};
    std::vector<Bytes> gone = dropOutOfRange();
    out.insert(out.end(), gone.begin(), gone.end());
    std::vector<Bytes> around = surroundings(between(2, 6));
    out.insert(out.end(), around.begin(), around.end());
    if (walkAcross) {
        // A tall creature and a corpse on the player's side of the seam, close by.
        const int bx = m_px - DX[acrossDirection], by = m_py - DY[acrossDirection];
        std::vector<Bytes> tall = makeMobile(bx + 1, by + 1, uint16_t(DemoMobile::TALL));
        std::vector<Bytes> corpse = makeCorpse(bx - 1, by + 1, 0);
        out.insert(out.end(), tall.begin(), tall.end());
        out.insert(out.end(), corpse.begin(), corpse.end());
    }
    send(s, out);
    frames(s, 3);
    if (walkAcross) {
        // Several presses, because a request in a direction the player does not yet face only
        // turns it in answer(). The later ones carry it across.
        for (int i = 0; i < 4; ++i) {
            input(s, "key " + std::to_string(kDirectionKeys[acrossDirection]));
            frames(s, 8);
        }
    }
}

void SoakPlay::spawn(Step& s) {
    const int n = between(1, 4);
    note(s, "spawn " + std::to_string(n));
    send(s, surroundings(n));
}

void SoakPlay::moveMobiles(Step& s) {
    std::vector<Bytes> out;
    int moved = 0;
    std::vector<uint32_t> gone;
    for (auto& [serial, o] : m_objects) {
        if (!o.mobile || !chance(40)) continue;
        const uint8_t d = uint8_t(below(8));
        const bool run = chance(30);
        const int steps = run ? between(1, 2) : 1;
        o.x = wrapX(o.x + DX[d] * steps), o.y = wrapY(o.y + DY[d] * steps);
        // The running bit is added to the stored direction only after d has served as an index
        // into DX and DY.
        o.direction = uint8_t(d | (run ? 0x80 : 0));
        if (distance(o) > RANGE) {
            // Something that walks out of range is deleted at the client instead of moved. The
            // removal waits until the loop is over, since forget() erases from the map being
            // walked.
            gone.push_back(serial);
            continue;
        }
        sm::Mobile m;
        m.serial = serial;
        m.body = o.graphic;
        m.x = uint16_t(o.x), m.y = uint16_t(o.y), m.z = o.z;
        m.direction = o.direction;
        m.hue = o.hue;
        m.notoriety = uint8_t(1 + serial % 6);
        out.push_back(sm::mobileMoving(m));
        ++moved;
    }
    for (uint32_t g : gone) {
        out.push_back(sm::deleteObject(g));
        forget(g);
    }
    note(s, "move " + std::to_string(moved) + " mobiles, " + std::to_string(gone.size()) + " leave");
    send(s, out);
}

void SoakPlay::leaveAndReturn(Step& s) {
    const Object* m = pick([](const Object& o) { return o.mobile; });
    if (!m) return spawn(s);
    const uint32_t serial = m->serial;
    note(s, "mobile " + hex(serial) + " leaves range and comes back");
    // Out of range: the server takes it away; back in range: it comes as new, same serial.
    Object copy = *m;
    std::vector<Object> worn;
    for (const auto& [sr, e] : m_objects)
        if (e.wornBy == serial) worn.push_back(e);
    // The client alone loses the mobile. Its entry stays in the model, so the serial is not freed
    // and nothing made in between can take it.
    send(s, sm::deleteObject(serial));
    frames(s, between(1, 10));
    copy.x = wrapX(m_px + between(-6, 6)), copy.y = wrapY(m_py + between(-6, 6));
    m_objects[serial] = copy;
    for (const Object& e : worn) m_objects[e.serial] = e;
    // Comes after the entries are written back, as show() collects the equipment from m_objects
    // for the message.
    send(s, show(copy));
}

void SoakPlay::groundItems(Step& s) {
    std::vector<Bytes> out;
    const int n = between(1, 4);
    for (int i = 0; i < n; ++i) {
        const int x = m_px + between(-7, 7), y = m_py + between(-7, 7);
        std::vector<Bytes> part;
        // Each chance is asked only if those before it failed, so the later figures are shares of
        // what is left. Graphics from 0x4000 up are the multis, which moveItem() leaves where they
        // are.
        if (chance(15)) part = makeItem(x, y, uint16_t(0x4000 + between(0, 3)), 1); // a multi
        else if (chance(40)) part = makeItem(x, y, uint16_t(DemoGraphic::ITEM_COINS), uint16_t(between(1, 60000)));
        else if (chance(20)) part = makeBook(x, y);
        else part = makeItem(x, y, kItems[below(std::size(kItems))], 1);
        out.insert(out.end(), part.begin(), part.end());
    }
    note(s, "items " + std::to_string(n));
    send(s, out);
}

void SoakPlay::containers(Step& s) {
    const Object* box = pick([](const Object& o) { return o.isContainer && !o.mobile; });
    if (!box || chance(40)) {
        const int x = m_px + between(-3, 3), y = m_py + between(-3, 3);
        note(s, "container made");
        send(s, makeContainer(x, y, chance(60)));
        // Picks afresh among the containers, so the one opened need not be the one just made.
        box = pick([](const Object& o) { return o.isContainer && !o.mobile; });
        if (!box) return;
    }
    const uint32_t serial = box->serial;
    const bool corpse = box->isCorpse;
    note(s, "open " + hex(serial));
    // Its contents again, then its window.
    std::vector<sm::ContainerItem> contents;
    for (const auto& [sr, o] : m_objects)
        if (o.container == serial) {
            sm::ContainerItem c;
            c.serial = sr, c.graphic = o.graphic, c.amount = o.amount, c.x = uint16_t(o.x), c.y = uint16_t(o.y);
            c.container = serial;
            contents.push_back(c);
        }
    // The contents are sent ahead of the window, so that it opens on what the model holds.
    send(s, {sm::containerContents(contents), sm::openContainer(serial, corpse ? 0x09 : 0x3C)});
    // A nested bag opened over it.
    for (const auto& [sr, o] : m_objects)
        if (o.container == serial && o.isContainer && chance(60)) {
            send(s, sm::openContainer(sr, 0x3C));
            note(s, "open nested " + hex(sr));
            break;
        }
}

// Works on a copy: o gets the new place while *item keeps the old one, which the drag animation
// needs as its start. A destination that does not suit ends the scene with nothing sent and the
// model unchanged.
void SoakPlay::moveItem(Step& s) {
    const Object* item = pick([](const Object& o) { return !o.mobile && !o.isCorpse && o.graphic < 0x4000; });
    if (!item) return groundItems(s);
    const uint32_t serial = item->serial;
    Object o = *item;
    std::vector<Bytes> out;
    const uint32_t where = below(4);
    if (where == 0) {
        // To the ground near the player.
        o.container = 0, o.wornBy = 0;
        o.x = wrapX(m_px + between(-4, 4)), o.y = wrapY(m_py + between(-4, 4));
        note(s, "item " + hex(serial) + " to the ground");
    } else if (where == 1) {
        const Object* box = pick([](const Object& b) { return b.isContainer; });
        if (!box || box->serial == serial) return;
        // Not into something it holds itself.
        for (uint32_t c = box->container; c; c = find(c) ? find(c)->container : 0)
            if (c == serial) return;
        // Reached when the walk up from the box did not meet the item. A ring of containers would
        // have no end for that walk, nor for the recursion in forget().
        o.container = box->serial, o.wornBy = 0;
        o.x = between(10, 100), o.y = between(10, 80);
        note(s, "item " + hex(serial) + " into " + hex(box->serial));
    } else if (where == 2) {
        o.container = sm::script::BACKPACK, o.wornBy = 0;
        o.x = between(10, 100), o.y = between(10, 80);
        note(s, "item " + hex(serial) + " into the backpack");
    } else {
        // Worn: by the player (its paperdoll shows it) or by a mobile.
        const Object* m = pick([](const Object& b) { return b.mobile; });
        const uint32_t mobile = m && chance(50) ? m->serial : m_player;
        const uint8_t layer = uint8_t(between(1, 24));
        // The pack's layer is ruled out, and a layer in use ends the scene too, so no second item
        // is put over a worn one. The range stops at 24, short of the mount's layer.
        if (layer == 21) return;
        for (const auto& [sr, e] : m_objects)
            if (e.wornBy == mobile && e.layer == layer) return;
        o.container = 0, o.wornBy = mobile, o.layer = layer;
        note(s, "item " + hex(serial) + " worn by " + hex(mobile) + " in layer " + std::to_string(layer));
    }
    if (o.isContainer && (o.container || o.wornBy)) {
        // A container leaving the ground takes its window away: the server says it anew.
        out.push_back(sm::deleteObject(serial));
    }
    if (chance(30)) out.push_back(sm::dragAnimation(o.graphic, 0, serial, uint16_t(item->x), uint16_t(item->y), 0, 0,
                                                     uint16_t(o.x), uint16_t(o.y), 0));
    m_objects[serial] = o;
    out.push_back(show(o));
    send(s, out);
}

void SoakPlay::corpseScene(Step& s) {
    const Object* m = pick([](const Object& o) { return o.mobile; });
    if (!m) {
        note(s, "corpse");
        return send(s, makeCorpse(m_px + between(-4, 4), m_py + between(-4, 4), 0));
    }
    const uint32_t serial = m->serial;
    const int x = m->x, y = m->y;
    note(s, "mobile " + hex(serial) + " dies");
    std::vector<Bytes> out{sm::mobileAnimation(serial, 21, 5, 1, 0, 0, 1)};
    send(s, out);
    frames(s, between(0, 6));
    // The corpse is made while the mobile still stands in the model, so that it takes over the
    // body's graphic and equipment. The mobile is forgotten last.
    out = makeCorpse(x, y, serial);
    // m_last is the corpse's serial here. The animation goes in after the first message, which
    // places the corpse when there was no old object to delete first, and ahead of the equipment.
    out.insert(out.begin() + 1, sm::deathAnimation(serial, m_last, 0));
    out.push_back(sm::deleteObject(serial));
    forget(serial);
    send(s, out);
}

void SoakPlay::deleteSome(Step& s) {
    std::vector<Bytes> out;
    const int n = between(1, 5);
    for (int i = 0; i < n; ++i) {
        // Picks again after each removal, so something that went with its container is not chosen
        // a second time. The count in the note is of delete messages, not of objects gone.
        const Object* o = pick([](const Object&) { return true; });
        if (!o) break;
        const uint32_t serial = o->serial;
        out.push_back(sm::deleteObject(serial));
        forget(serial);
    }
    note(s, "delete " + std::to_string(out.size()));
    send(s, out);
}

void SoakPlay::reuseSerial(Step& s) {
    const Object* o = pick([](const Object&) { return true; });
    if (!o) return spawn(s);
    const uint32_t serial = o->serial;
    const bool mobile = o->mobile;
    note(s, "serial " + hex(serial) + " deleted and made again");
    std::vector<Bytes> out{sm::deleteObject(serial)};
    forget(serial);
    // The next new object of its kind takes the freed serial.
    m_again = serial;
    std::vector<Bytes> again;
    const int x = m_px + between(-5, 5), y = m_py + between(-5, 5);
    if (mobile) {
        again = makeMobile(x, y, kBodies[below(std::size(kBodies))]);
    } else if (chance(30)) {
        again = makeContainer(x, y, true);
    } else {
        again = makeItem(x, y, kItems[below(std::size(kItems))], 1);
    }
    out.insert(out.end(), again.begin(), again.end());
    send(s, out);
}

void SoakPlay::playerDeath(Step& s) {
    if (!m_dead) {
        note(s, "the player dies");
        // Set before self() is called, since self() chooses the ghost's body by this flag. The
        // same holds for the revival below.
        m_dead = true;
        const uint16_t none[6] = {50, 0, 30, 30, 40, 40};
        send(s, {sm::mobileAttributes(m_player, none), sm::deathScreen(0), sm::playerUpdate(self())});
        return;
    }
    note(s, "the player is resurrected");
    m_dead = false;
    sm::Effect glow;
    glow.type = 3;
    glow.source = m_player;
    glow.graphic = uint16_t(DemoGraphic::MOBILE_EXPLOSION);
    glow.speed = 10;
    glow.duration = 20;
    send(s, {sm::playerUpdate(self()), sm::graphicEffect(glow), sm::statusValue(0xA1, m_player, 50, 50)});
}

void SoakPlay::flightAndTeleport(Step& s, const Object& target) {
    // Flights at a mobile beside the player, starting on its own cell or next to it, and the
    // player teleported while they fly: the view's cells are cleared under them.
    const uint32_t serial = target.serial;
    note(s, "flights at " + hex(serial) + ", then the player teleports");
    std::vector<Bytes> out;
    for (int i = between(1, 4); i > 0; --i) {
        sm::Effect e;
        e.type = 0;
        // (From a point above its cell the flight's draw part lies after the mobile there.)
        e.source = chance(25) ? serial : 0;
        e.target = serial;
        e.graphic = uint16_t(chance(50) ? DemoGraphic::FIREBALL : DemoGraphic::ARROW);
        e.fromX = int16_t(target.x + (chance(60) ? 0 : between(-1, 1)));
        e.fromY = int16_t(target.y + (chance(60) ? 0 : between(-1, 1)));
        e.fromZ = int8_t(target.z + between(0, 12));
        e.toX = int16_t(target.x), e.toY = int16_t(target.y), e.toZ = target.z;
        e.speed = uint8_t(between(1, 10));
        e.explode = uint8_t(below(2));
        out.push_back(chance(50) ? sm::graphicEffect(e) : sm::huedEffect(e));
    }
    send(s, out);
    // Half the time no frame runs in between, so the player may be gone before the flights have
    // been drawn once.
    if (chance(50)) frames(s, between(1, 3));
    teleport(s, chance(60) ? 2 : 0);
}

void SoakPlay::effects(Step& s) {
    // Mostly at mobiles (which move and die), else at items on the ground.
    const Object* target = chance(80) ? pick([](const Object& o) { return o.mobile; }) : nullptr;
    // Left to flightAndTeleport() entirely. Avoiding that scene also switches off the teleport
    // among the outcomes at the end of this method, as both take the view away under a flight.
    if (target && !m_avoidFlightTeleport && chance(25)) return flightAndTeleport(s, *target);
    if (!target) target = pick([](const Object& o) { return o.mobile || (!o.container && !o.wornBy); });
    const Object* source = pick([](const Object& o) { return o.mobile || (!o.container && !o.wornBy); });
    sm::Effect e;
    e.type = uint8_t(below(4));
    e.source = source && chance(80) ? source->serial : (chance(50) ? m_player : 0);
    e.target = target && chance(80) ? target->serial : 0;
    static constexpr uint16_t graphics[] = {uint16_t(DemoGraphic::FIREBALL), uint16_t(DemoGraphic::ARROW),
                                            uint16_t(DemoGraphic::EXPLOSION), uint16_t(DemoGraphic::MOBILE_EXPLOSION)};
    e.graphic = graphics[below(4)];
    e.fromX = int16_t(source ? source->x : m_px + between(-6, 6));
    e.fromY = int16_t(source ? source->y : m_py + between(-6, 6));
    e.toX = int16_t(target ? target->x : m_px + between(-6, 6));
    e.toY = int16_t(target ? target->y : m_py + between(-6, 6));
    if (target && chance(30)) {
        // From beside its target (or from the target itself): it arrives at once.
        e.source = chance(50) ? target->serial : 0;
        e.fromX = int16_t(target->x + between(-1, 1)), e.fromY = int16_t(target->y + between(-1, 1));
    }
    e.fromZ = 0, e.toZ = 0;
    e.speed = uint8_t(between(1, 12));
    e.duration = uint8_t(between(5, 40));
    e.fixedDirection = uint8_t(below(2));
    e.explode = uint8_t(below(2));
    e.hue = chance(40) ? between(2, 0x3E9) : 0;
    e.renderMode = int32_t(below(7));
    const bool hued = chance(40);
    note(s, std::string(hued ? "0xC0" : "0x70") + " effect type " + std::to_string(e.type) + " " + hex(e.source) +
                " -> " + hex(e.target));
    std::vector<Bytes> out;
    for (int i = between(1, 4); i > 0; --i) out.push_back(hued ? sm::huedEffect(e) : sm::graphicEffect(e));
    send(s, out);
    if (chance(70)) frames(s, between(1, 8));
    // What the effect flies at does not wait for it.
    const uint32_t aim = e.target ? e.target : e.source;
    Object* o = aim && aim != m_player ? find(aim) : nullptr;
    switch (below(6)) {
    case 0:
        if (o) {
            note(s, "its object goes");
            send(s, sm::deleteObject(aim));
            // o is dead from here on. Its serial was kept in aim, which is why the calls around
            // this use that.
            forget(aim);
        }
        break;
    case 1:
        if (o && o->mobile) {
            note(s, "its mobile dies");
            // As in corpseScene(), the corpse takes the body and equipment over before the mobile
            // is forgotten.
            std::vector<Bytes> dies = makeCorpse(o->x, o->y, aim);
            dies.push_back(sm::deleteObject(aim));
            forget(aim);
            send(s, dies);
        }
        break;
    case 2:
        if (o && o->mobile) {
            note(s, "its mobile moves");
            o->x = wrapX(o->x + between(-2, 2)), o->y = wrapY(o->y + between(-2, 2));
            send(s, show(*o));
        }
        break;
    case 3: {
        // The player is taken away while the effects fly (near or far).
        if (m_avoidFlightTeleport) break;
        note(s, "the player teleports");
        teleport(s, chance(70) ? 2 : 0);
        break;
    }
    default: break;
    }
}

void SoakPlay::windows(Step& s) {
    const Object* m = pick([](const Object& o) { return o.mobile; });
    const Object* item = pick([](const Object& o) { return !o.mobile; });
    std::vector<Bytes> out;
    // Names the object whose window is opened, so that it can be deleted at the end with the
    // window still up. It stays 0 if the case finds nothing to open.
    uint32_t subject = 0;
    switch (below(12)) {
    case 0: {
        subject = m && chance(70) ? m->serial : m_player;
        note(s, "paperdoll of " + hex(subject));
        out.push_back(sm::paperdoll(subject, "The soak's own"));
        break;
    }
    case 1: {
        subject = m ? m->serial : m_player;
        note(s, "status of " + hex(subject));
        sm::StatusFields st;
        st.serial = subject;
        st.name = "Soaker";
        st.firstBar = 50, st.secondBar = uint16_t(between(0, 50));
        out.push_back(sm::mobileStatus(st));
        break;
    }
    case 2: {
        const Object* book = pick([](const Object& o) { return o.isBook; });
        // A missing book is made in the same batch, ahead of the header that names it.
        if (!book) {
            std::vector<Bytes> b = makeBook(m_px + 1, m_py + 1);
            out.insert(out.end(), b.begin(), b.end());
            book = pick([](const Object& o) { return o.isBook; });
        }
        if (!book) break;
        subject = book->serial;
        note(s, "book " + hex(subject));
        out.push_back(sm::bookHeader(subject, false, chance(50), uint16_t(between(1, 6)), "A soak", "The shard"));
        break;
    }
    case 3: {
        subject = item ? item->serial : m_player;
        note(s, "menu on " + hex(subject));
        out.push_back(sm::itemMenu(subject, uint16_t(between(1, 50)), "Which one?",
                                   {{uint16_t(DemoGraphic::ITEM_CRATE), 0, "a crate"}, {uint16_t(DemoGraphic::ITEM_BAG), 0, "a bag"}}));
        break;
    }
    case 4: {
        subject = item ? item->serial : (m ? m->serial : m_player);
        note(s, "gump on " + hex(subject));
        out.push_back(sm::genericGump(subject, uint32_t(between(1, 9)), between(0, 400), between(0, 300),
                                      "{page 0}{resizepic 0 0 2600 220 160}{text 20 20 0 0}{button 20 110 2456 2457 1 0 1}"
                                      "{checkbox 20 60 2151 2154 0 5}{textentry 50 60 120 20 0 7 1}",
                                      {u"A soak gump", u"text"}));
        break;
    }
    case 5: {
        note(s, "target request");
        out.push_back(sm::targetRequest(uint8_t(below(2)), uint32_t(between(1, 1000))));
        break;
    }
    case 6: {
        // The attack bar on a mobile.
        if (!m) break;
        subject = m->serial;
        note(s, "attack bar on " + hex(subject));
        out.push_back(sm::attackTarget(subject));
        break;
    }
    case 7: {
        // A bulletin board set down beside the player and opened.
        out = makeItem(m_px + 1, m_py - 1, uint16_t(DemoGraphic::ITEM_BOARD), 1);
        subject = m_last;
        note(s, "board " + hex(subject));
        out.push_back(sm::boardOpen(subject, "Soak notices"));
        break;
    }
    case 8: {
        // A course map set down beside the player and shown.
        out = makeItem(m_px - 1, m_py + 1, uint16_t(DemoGraphic::ITEM_MAP), 1);
        subject = m_last;
        note(s, "map " + hex(subject));
        out.push_back(sm::mapDisplay(subject, 5021, demo::MAP_VALUES));
        break;
    }
    case 9: {
        // A trade with a mobile, over two fresh container serials.
        if (!m) break;
        subject = m->serial;
        note(s, "trade with " + hex(subject));
        // The two container serials are used up but not entered in m_objects, so a request that
        // names one of them finds nothing in answer().
        out.push_back(sm::secureTrade(0, subject, newSerial(false), newSerial(false), "Soaker", chance(50)));
        break;
    }
    case 10: {
        // A mobile's offer to buy one of the items about.
        if (!m || !item) break;
        subject = m->serial;
        note(s, "sell list of " + hex(subject));
        sm::SellEntry e;
        e.serial = item->serial;
        e.graphic = item->graphic;
        e.amount = 1;
        e.price = uint16_t(between(1, 500));
        e.name = "a soak's ware";
        out.push_back(sm::sellList(subject, {e}));
        break;
    }
    default: {
        // A container of the player's pack opened.
        subject = sm::script::BACKPACK;
        note(s, "backpack window");
        out.push_back(sm::openContainer(subject, 0x3C));
        // Cleared so that the deletion below cannot take the pack, which the rest of the script
        // expects to be there.
        subject = 0;
        break;
    }
    }
    send(s, out);
    frames(s, between(1, 6));
    // Now and then the window's object goes at once.
    if (subject && subject != m_player && find(subject) && chance(40)) {
        note(s, "its object goes");
        send(s, sm::deleteObject(subject));
        forget(subject);
    }
}

// Nothing sent here is remembered in the model. A scene that checks a light level therefore has to
// send that level itself first.
void SoakPlay::environment(Step& s) {
    switch (below(8)) {
    case 0: note(s, "weather"); send(s, sm::weather(uint8_t(below(4)), uint8_t(between(0, 70)), int8_t(between(-10, 30)))); break;
    case 1: note(s, "light"); send(s, sm::globalLight(uint8_t(between(0, 31)))); break;
    case 2: note(s, "personal light"); send(s, sm::personalLight(m_player, uint8_t(between(0, 31)))); break;
    case 3: note(s, "season"); send(s, sm::season(uint8_t(below(5)), uint8_t(below(2)))); break;
    case 4: note(s, "time"); send(s, sm::timeOfDay(uint8_t(below(24)), uint8_t(below(60)), uint8_t(below(60)))); break;
    case 5: note(s, "music"); send(s, sm::playMusic(uint16_t(below(4)))); break;
    case 6: note(s, "sound"); send(s, sm::playSound(1, uint16_t(below(8)), int16_t(m_px), int16_t(m_py), 0)); break;
    default: {
        // Another facet (the walking rules change with it), now and then a map area too.
        const uint8_t f = uint8_t(below(4));
        note(s, "facet " + std::to_string(f));
        std::vector<Bytes> out{sm::facet(f)};
        if (chance(30)) out.push_back(sm::mapArea(uint8_t(below(2))));
        send(s, out);
        break;
    }
    }
}

void SoakPlay::speech(Step& s) {
    const Object* m = pick([](const Object& o) { return o.mobile; });
    sm::SpeechFields f;
    std::vector<Bytes> out;
    const std::string line = kLines[below(std::size(kLines))];
    if (m && chance(70)) {
        f.serial = m->serial;
        f.graphic = m->graphic;
        f.type = 0;
        f.hue = uint16_t(between(2, 0x3E9));
        f.name = "Soaker";
        note(s, "speech of " + hex(m->serial));
        out.push_back(chance(50) ? sm::asciiSpeech(f, line) : sm::unicodeSpeech(f, "ENU", std::u16string(line.begin(), line.end())));
        if (chance(30)) {
            note(s, "the speaker goes");
            // In the same batch as the line it spoke, so the client gets the text and the loss of
            // its speaker without a frame being asked for in between.
            out.push_back(sm::deleteObject(m->serial));
            forget(m->serial);
        }
    } else {
        f.type = 1;
        note(s, "system line");
        out.push_back(sm::asciiSpeech(f, line));
    }
    send(s, out);
}

void SoakPlay::worldSetUp(Step& s) {
    // The world set-up again, as a server sends it after a region change, with whatever
    // windows are open: the login confirmation resets the world, login complete closes the
    // passing windows; then the world is sent anew around the player. Now and then a second
    // set-up follows at once.
    note(s, "world set-up again");
    // Marks the step for whoever plays it; nothing in this method reads it.
    s.worldSetUp = true;
    // Windows first: a book the player carries and one on the ground, the pack and a bag in
    // it, a container on the ground, paperdolls and the player's status bar.
    std::vector<Bytes> before;
    Object book;
    book.serial = freshItemSerial(before);
    book.graphic = uint16_t(DemoGraphic::ITEM_BOOK);
    book.container = sm::script::BACKPACK;
    book.x = 40, book.y = 40;
    book.isBook = true;
    m_objects[book.serial] = book;
    ++m_figures.made;
    before.push_back(show(book));
    before.push_back(sm::openContainer(sm::script::BACKPACK, 0x3C));
    before.push_back(sm::bookHeader(book.serial, false, chance(50), 2, "Carried", "The shard"));
    const Object* box = pick([](const Object& o) { return o.isContainer && !o.mobile && !o.wornBy; });
    if (box) before.push_back(sm::openContainer(box->serial, box->isCorpse ? 0x09 : 0x3C));
    const Object* other = pick([](const Object& o) { return o.isBook; });
    if (other && other->serial != book.serial)
        before.push_back(sm::bookHeader(other->serial, false, false, 2, "Before the set-up", "The shard"));
    const Object* m = pick([](const Object& o) { return o.mobile; });
    if (m) before.push_back(sm::paperdoll(m->serial, "Before the set-up"));
    before.push_back(sm::paperdoll(m_player, "The player"));
    // A personal light the set-up's reset takes away.
    if (!m_avoidResetLights) before.push_back(sm::personalLight(m_player, uint8_t(between(1, 31))));
    send(s, before);
    frames(s, between(2, 6));
    // Presses on the player's body and drags to a random point near the top left, to pull its
    // status bar off before the set-up. The 28 pixels lift the pointer from the cell to the body
    // above it.
    int px = 0, py = 0;
    screenOf(m_px, m_py, m_pz, px, py);
    py -= 28;
    const int tx = between(20, 200), ty = between(20, 200);
    input(s, "press " + std::to_string(px) + " " + std::to_string(py));
    frames(s, 2);
    input(s, "move " + std::to_string((px + tx) / 2) + " " + std::to_string((py + ty) / 2));
    frames(s, 1);
    input(s, "move " + std::to_string(tx) + " " + std::to_string(ty));
    frames(s, 1);
    input(s, "release " + std::to_string(tx) + " " + std::to_string(ty));
    frames(s, between(1, 4));
    for (int times = chance(40) ? 2 : 1; times > 0; --times) {
        sm::Placement p;
        p.serial = m_player;
        p.body = self().body;
        p.x = int16_t(m_px), p.y = int16_t(m_py), p.z = m_pz;
        p.direction = m_facing;
        // Everything but the player is gone on the client's side.
        std::vector<uint32_t> all;
        for (const auto& [sr, o] : m_objects)
            if (sr != sm::script::BACKPACK) all.push_back(sr);
        for (uint32_t a : all) forget(a);
        const uint8_t light = uint8_t(below(20));
        // The light follows the confirmation because the confirmation resets it; sent earlier, it
        // would be lost. The pack is shown again since the client has dropped it while the model
        // kept it.
        send(s, {sm::loginConfirm(p), sm::globalLight(light), sm::timeOfDay(12, 0, 0),
                 show(m_objects[sm::script::BACKPACK]), sm::loginComplete()});
        frames(s, between(1, 6));
        // The confirmation reset the world: the personal level the last one set is gone with
        // it, the global level is the one sent after it.
        if (!m_avoidResetLights)
            check(s, "state light=" + std::to_string(light) + " personal=0",
                  "the light levels after a second login confirmation are not those the shard sent after it");
    }
    // Sent once, after the last confirmation. When there are two, the second meets a world with
    // nothing but the player and the pack.
    send(s, surroundings(between(3, 8)));
}

void SoakPlay::clicks(Step& s) {
    const int n = between(1, 4);
    note(s, "clicks " + std::to_string(n));
    for (int i = 0; i < n; ++i) {
        int x = between(0, m_width - 1), y = between(0, m_height - 1);
        const Object* o = chance(50) ? pick([](const Object& b) { return !b.container && !b.wornBy; }) : nullptr;
        if (o) screenOf(o->x, o->y, o->z, x, y);
        if (o && o->mobile) y -= 28; // a body stands above its cell
        // An object in range can still lie outside the window. Its click then lands on the nearest
        // edge.
        x = std::clamp(x, 0, m_width - 1), y = std::clamp(y, 0, m_height - 1);
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        switch (below(4)) {
        case 0: input(s, "click " + at); break;
        case 1:
            input(s, "click " + at);
            frames(s, 1);
            input(s, "click " + at);
            break;
        case 2: input(s, "rclick " + at); break;
        default: input(s, "move " + at); break;
        }
        frames(s, between(1, 4));
    }
}

void SoakPlay::hoverAndGo(Step& s) {
    // The pointer rests on a mobile beside the player (its help is asked for after a while);
    // the mobile goes and another comes onto its cell, under the same serial or another.
    const int x = m_px + between(1, 2), y = m_py + between(1, 2);
    send(s, makeMobile(x, y, uint16_t(DemoMobile::HUMAN)));
    const uint32_t serial = m_last;
    int sx = 0, sy = 0;
    screenOf(x, y, 0, sx, sy);
    sy -= 28;
    note(s, "the pointer rests on " + hex(serial) + ", which goes");
    input(s, "move " + std::to_string(sx) + " " + std::to_string(sy));
    frames(s, between(3, 20));
    // No frames are queued between this delete and the new mobile further down, so the client is
    // handed both before it is asked to draw again.
    send(s, sm::deleteObject(serial));
    forget(serial);
    // Otherwise the newcomer gets its serial the usual way, which may still turn up this one from
    // the free list.
    if (chance(50)) m_again = serial;
    send(s, makeMobile(x, y, kBodies[below(std::size(kBodies))]));
    frames(s, between(20, 60));
}

void SoakPlay::drag(Step& s) {
    // From an object (or anywhere) to anywhere: an item is picked up and dropped, a mobile's
    // status bar is pulled off, a window is moved.
    int x = between(0, m_width - 1), y = between(0, m_height - 1);
    const Object* o = chance(70) ? pick([](const Object& b) { return !b.container && !b.wornBy; }) : nullptr;
    if (o) screenOf(o->x, o->y, o->z, x, y);
    if (o && o->mobile) y -= 28;
    if (!o && chance(40)) {
        screenOf(m_px, m_py, m_pz, x, y); // the player's own status bar
        y -= 28;
    }
    x = std::clamp(x, 0, m_width - 1), y = std::clamp(y, 0, m_height - 1);
    const int tx = between(0, m_width - 1), ty = between(0, m_height - 1);
    note(s, "drag " + std::to_string(x) + "," + std::to_string(y) + " to " + std::to_string(tx) + "," +
                std::to_string(ty));
    input(s, "press " + std::to_string(x) + " " + std::to_string(y));
    frames(s, 2);
    for (int i = 1; i <= 4; ++i) {
        // Multiplies before dividing, so the last of the four moves lands exactly on the point of
        // release. From x 100 to 300 the moves go to 150, 200, 250 and 300.
        input(s, "move " + std::to_string(x + (tx - x) * i / 4) + " " + std::to_string(y + (ty - y) * i / 4));
        frames(s, 1);
    }
    input(s, "release " + std::to_string(tx) + " " + std::to_string(ty));
}

void SoakPlay::keys(Step& s) {
    if (chance(50)) {
        const std::string line = kLines[below(std::size(kLines))];
        note(s, "typed \"" + line + "\"");
        input(s, "text " + line);
        input(s, "key 13");
        return;
    }
    // Keys that do things in the world and its windows (no modifiers: nothing quits).
    static constexpr uint32_t keys[] = {27, 9, 13, 8, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x20};
    const uint32_t k = keys[below(std::size(keys))];
    note(s, "key " + std::to_string(k));
    input(s, "key " + std::to_string(k));
}

// The command holds the state that must be found, and why is the message for when it is not. The
// frame count goes into the same field that a Frames action uses.
void SoakPlay::check(Step& s, const std::string& command, const std::string& why, int withinFrames) {
    Action a;
    a.kind = Action::Check;
    a.command = command;
    a.why = why;
    a.frames = withinFrames;
    s.actions.push_back(std::move(a));
}

void SoakPlay::sessionEnd(Step& s) {
    if (m_avoidMenuReturn) return spawn(s);
    endSession(s, !m_avoidLostConnection && chance(50));
}

// Leaves as much as possible open and under way just before the session ends: lights, windows, a
// trade, a shop, an error box, effects, a recording and a walk. endSession() then checks that none
// of it reaches the next session.
void SoakPlay::sessionState(Step& s, bool lostConnection) {
    std::vector<Bytes> out;
    // The lights of the ending session.
    if (!m_avoidResetLights) {
        // Starts at 1, not 0, because endSession() expects 0 for a level the new world does not
        // send; a level of 0 carried over would go unnoticed.
        const uint8_t global = uint8_t(between(1, 31)), personal = uint8_t(between(1, 31));
        note(s, "lights " + std::to_string(global) + "/" + std::to_string(personal));
        out.push_back(sm::globalLight(global));
        out.push_back(sm::personalLight(m_player, personal));
    }
    // Windows of the session: the pack, a container on the ground, a trade with a mobile, a
    // vendor's shop and its offer to buy, now and then a book.
    std::vector<Bytes> part = makeMobile(m_px + 1, m_py + 2, uint16_t(DemoMobile::HUMAN));
    out.insert(out.end(), part.begin(), part.end());
    // Kept at once, since makeContainer() below moves m_last on to the container.
    const uint32_t partner = m_last;
    out.push_back(sm::openContainer(sm::script::BACKPACK, 0x3C));
    part = makeContainer(m_px - 1, m_py + 1, chance(50));
    out.insert(out.end(), part.begin(), part.end());
    out.push_back(sm::openContainer(m_last, 0x3C));
    // Two separate declarators are evaluated in order, so a seed gives the same serial to the same
    // side of the trade.
    const uint32_t first = newSerial(false), second = newSerial(false);
    out.push_back(sm::secureTrade(0, partner, first, second, "Soaker", chance(50)));
    note(s, "trade with " + hex(partner));
    // The vendor: its stock in the layer of the goods for sale, priced, and its shop window.
    Object vendor;
    // Built by hand rather than with makeMobile(), which would dress it at random.
    vendor.serial = newSerial(true);
    vendor.mobile = true;
    vendor.graphic = uint16_t(DemoMobile::HUMAN);
    vendor.x = wrapX(m_px - 2), vendor.y = m_py;
    vendor.direction = 2;
    m_objects[vendor.serial] = vendor;
    ++m_figures.made;
    Object stock;
    stock.serial = freshItemSerial(out);
    stock.graphic = uint16_t(DemoGraphic::ITEM_CHEST);
    stock.wornBy = vendor.serial;
    stock.layer = 26;
    stock.isContainer = true;
    m_objects[stock.serial] = stock;
    ++m_figures.made;
    // Shown only now that the stock is in m_objects, so that the message lists it as worn in layer
    // 26 and the client knows the container before its goods arrive.
    out.push_back(show(m_objects[vendor.serial]));
    std::vector<sm::ContainerItem> goods;
    std::vector<sm::BuyEntry> prices;
    for (int i = between(1, 3); i > 0; --i) {
        Object g;
        g.serial = freshItemSerial(out);
        g.graphic = kItems[below(std::size(kItems))];
        g.amount = uint16_t(between(1, 20));
        g.container = stock.serial;
        g.x = between(10, 100), g.y = between(10, 80);
        m_objects[g.serial] = g;
        ++m_figures.made;
        sm::ContainerItem c;
        c.serial = g.serial, c.graphic = g.graphic, c.amount = g.amount;
        c.x = uint16_t(g.x), c.y = uint16_t(g.y), c.container = stock.serial;
        goods.push_back(c);
        // A price entry carries no serial and can be matched to its goods by position alone, so
        // both lists must grow together.
        prices.push_back({uint32_t(between(1, 900)), "a soak's ware"});
    }
    out.push_back(sm::containerContents(goods));
    out.push_back(sm::buyList(stock.serial, prices));
    out.push_back(sm::openContainer(vendor.serial, 0x30));
    note(s, "shop of " + hex(vendor.serial));
    if (chance(50)) {
        sm::SellEntry e;
        // The loop above runs at least once, so there is a first entry to take.
        e.serial = goods.front().serial;
        e.graphic = goods.front().graphic;
        e.amount = 1;
        e.price = uint16_t(between(1, 500));
        e.name = "a soak's ware";
        out.push_back(sm::sellList(vendor.serial, {e}));
        note(s, "its offer to buy");
    }
    if (chance(40)) {
        part = makeBook(m_px + 1, m_py - 1);
        out.insert(out.end(), part.begin(), part.end());
        out.push_back(sm::bookHeader(m_last, false, chance(50), 2, "Open at the end", "The shard"));
    }
    // The error box a server opens in the world (over which the connection may then go).
    if (chance(50) && !(lostConnection && m_avoidLostUnderBox)) {
        note(s, "0x53 box");
        out.push_back(sm::errorCode(uint8_t(chance(50) ? 2 : 6)));
    }
    send(s, out);
    frames(s, between(1, 4));
    // A sequence played as the session ends (its effects still flying), and one being
    // recorded: effects at the trade partner, its action, a sound.
    if (!m_avoidResetRecording) {
        const Object& p = m_objects[partner];
        auto effect = [&](uint32_t target) {
            sm::Effect e;
            e.type = uint8_t(below(2));
            e.source = m_player;
            e.target = target;
            e.graphic = uint16_t(chance(50) ? DemoGraphic::FIREBALL : DemoGraphic::ARROW);
            e.fromX = int16_t(m_px), e.fromY = int16_t(m_py);
            e.toX = int16_t(p.x), e.toY = int16_t(p.y);
            e.speed = uint8_t(between(1, 6));
            e.duration = uint8_t(between(10, 40));
            return sm::graphicEffect(e);
        };
        std::vector<Bytes> seq;
        if (chance(60)) {
            note(s, "a sequence played");
            seq = {sm::effectSequence(0), effect(partner), sm::mobileAnimation(partner, 9, 5, 1, 0, 0, 1),
                   sm::playSound(1, uint16_t(below(8)), int16_t(m_px), int16_t(m_py), 0),
                   sm::effectSequence(uint8_t(between(1, 3)))};
        }
        note(s, "a sequence recorded");
        // Opened and deliberately not closed in this step: the session ends with the recording
        // under way, and the checks after the next login ask for recording=0.
        seq.push_back(sm::effectSequence(0));
        for (int i = between(0, 3); i > 0; --i) seq.push_back(effect(partner));
        if (chance(50)) seq.push_back(sm::mobileAnimation(partner, 9, 5, 1, 0, 0, 1));
        send(s, seq);
        frames(s, between(0, 2));
    }
    // A walk under way as the session ends.
    if (chance(60)) {
        note(s, "a walk key");
        input(s, "key " + std::to_string(kDirectionKeys[below(8)]));
    }
}

// Ends the session with all that sessionState() opened, checks the main menu, logs in again and
// compares the client's state with what the new world sent. Two short trials follow, a sequence
// and a death, to show that nothing of the old session blocks the new one.
void SoakPlay::endSession(Step& s, bool lostConnection) {
    sessionState(s, lostConnection);
    note(s, lostConnection ? "the game connection is lost" : "the shard's closing box");
    Action end;
    end.kind = Action::EndSession;
    end.command = lostConnection ? "lost-connection" : "closing-box";
    s.actions.push_back(std::move(end));
    // At the main menu nothing of the session is left open.
    check(s, "state world=0 menu=1 trades=0 shops=0 containers=0",
          "windows of the session are still open at the main menu");
    // The world the client knew is gone; the login again places the player at (64, 64).
    loggedInAgain(64, 64);
    note(s, "login again");
    // The new world: its placement, often its lights, now and then the error box a server
    // sends before the confirmation (which must stay up until it is closed).
    const bool errorBox = !m_avoidLoginErrorBox && chance(40);
    // Remembered so that the check after the login can expect exactly the levels sent, or 0 for
    // one left out.
    const bool sendsGlobal = chance(70), sendsPersonal = chance(70);
    const uint8_t global = uint8_t(between(0, 25)), personal = uint8_t(between(0, 25));
    sm::Placement p;
    p.serial = m_player;
    p.x = int16_t(m_px), p.y = int16_t(m_py);
    Action login;
    login.kind = Action::LogIn;
    if (errorBox) {
        note(s, "0x53 box before the confirmation");
        login.messages.push_back(sm::errorCode(2));
    }
    login.messages.push_back(sm::loginConfirm(p));
    // The lights must follow the confirmation in the list, as it resets them.
    if (sendsGlobal) login.messages.push_back(sm::globalLight(global));
    if (sendsPersonal) login.messages.push_back(sm::personalLight(m_player, personal));
    login.messages.push_back(sm::timeOfDay(12, 0, 0));
    login.messages.push_back(sm::loginComplete());
    s.actions.push_back(std::move(login));
    if (errorBox) {
        frames(s, 4);
        check(s, "state waiting=1",
              "the box of the 0x53 sent before the login confirmation closed before the player could read it");
        // Return closes the box. The state check below wants waiting=0 and would fail with the box
        // still up.
        input(s, "key 13");
        frames(s, 4);
    }
    send(s, sm::script::carriedPack(m_player));
    frames(s, 3);
    // What the new world sent, and nothing of the last session.
    std::string expect = "state world=1 waiting=0 trades=0 shops=0";
    if (!m_avoidResetLights)
        expect += " light=" + std::to_string(sendsGlobal ? global : 0) + " personal=" +
                  std::to_string(sendsPersonal ? personal : 0);
    if (!m_avoidResetRecording) expect += " recording=0";
    note(s, std::string("the new world's lights ") + (sendsGlobal ? std::to_string(global) : "-") + "/" +
                (sendsPersonal ? std::to_string(personal) : "-"));
    check(s, expect, "the client's state after the login again is not what the new world sent");
    send(s, surroundings(between(3, 6)));
    // The death scene below is skipped along with the sequence.
    if (m_avoidResetRecording) return;
    // The new session records a sequence of its own (no "already sequencing!") and plays it.
    send(s, sm::effectSequence(0));
    frames(s, 2);
    check(s, "state waiting=0 recording=1", "the new session could not start a sequence of its own");
    send(s, sm::effectSequence(1));
    frames(s, 2);
    // A mobile of the new session dies: its action is played, and the dying mobile goes to
    // its corpse (none is left under its serial, marked or not).
    std::vector<Bytes> out = makeMobile(m_px + 2, m_py + 1, uint16_t(DemoMobile::HUMAN));
    // Taken before makeCorpse() sets m_last to the corpse. The cell is copied for a like reason,
    // as the mobile is forgotten before the scene ends.
    const uint32_t dying = m_last;
    const int x = m_objects[dying].x, y = m_objects[dying].y;
    send(s, out);
    frames(s, 3);
    note(s, "mobile " + hex(dying) + " dies");
    out = makeCorpse(x, y, dying);
    out.insert(out.begin() + 1, sm::deathAnimation(dying, m_last, 0));
    out.push_back(sm::deleteObject(dying));
    forget(dying);
    send(s, out);
    frames(s, 3);
    const std::string why = "a mobile that died in the new session did not go to its corpse (its death action was "
                            "swallowed)";
    check(s, "object " + std::to_string(dying) + " none", why);
    // The same serial with its top bit set, the mark of a dying mobile: serial 5 is asked for as
    // 2147483653. It is given 150 frames, since the death action may still be playing.
    check(s, "object " + std::to_string(dying | 0x80000000u) + " none", why, 150);
}

// --- the answers -----------------------------------------------------------------------

bool SoakPlay::answer(const Bytes& m, std::vector<Bytes>& out) {
    // Builds the replies to one client message. False means the message is unknown, too short, or
    // about an object that cannot answer, and then out is empty. True can come with an empty out
    // as well: a pick-up that is granted has no reply.
    out.clear();
    if (m.empty()) return false;
    switch (m[0]) {
    case 0x02: {
        if (m.size() < 3) return false;
        ++m_figures.walks;
        // Only the first problem is kept, so a later one does not cover it. The flag drops with
        // the first walk request, whatever its sequence number.
        if (m_firstWalk && m[2] != 0 && m_problem.empty())
            m_problem = "the first walk request after the login again carries sequence " + std::to_string(m[2]) +
                        ", not 0 (the last session's walking outlived it)";
        m_firstWalk = false;
        const uint8_t direction = m[1] & 7;
        // About 4 in 100 requests are refused. The model stays as it is, and the reply gives the
        // client its true cell, facing and height to return to.
        if (answerBelow(100) < 4) {
            ++m_figures.refusals;
            out.push_back(sm::walkRefused(m[2], uint16_t(m_px), uint16_t(m_py), m_facing, m_pz));
            break;
        }
        // A request in a new direction only turns the player. Facing 4, a first request for 2 sets
        // the facing and a second one moves one cell east.
        if (direction != m_facing) {
            m_facing = direction;
        } else {
            m_px = wrapX(m_px + DX[direction]);
            m_py = wrapY(m_py + DY[direction]);
        }
        out.push_back(sm::walkAccepted(m[2], 1));
        // What fell out of range as the player walked goes.
        std::vector<Bytes> gone = dropOutOfRange();
        out.insert(out.end(), gone.begin(), gone.end());
        break;
    }
    case 0x22:
        // A resynchronisation request: the player's position as the server has it.
        out.push_back(sm::playerUpdate(self()));
        break;
    case 0x06: {
        if (m.size() < 5) return false;
        // The top bit is a flag, not part of the serial, and has to go before the lookup. The
        // player is not in m_objects, so a request naming it is left unanswered.
        const uint32_t serial = get32(m, 1) & 0x7FFFFFFF;
        Object* o = find(serial);
        if (!o) return false;
        if (o->mobile) out.push_back(sm::paperdoll(serial, "Soaker"));
        else if (o->isBook) out.push_back(sm::bookHeader(serial, false, false, 3, "A soak", "The shard"));
        else if (o->isContainer) out.push_back(sm::openContainer(serial, o->isCorpse ? 0x09 : 0x3C));
        else return false;
        break;
    }
    case 0x66: {
        // A page request: the book, a page count of 1, the page and line count 0xFFFF.
        if (m.size() < 11) return false;
        const uint32_t serial = get32(m, 3);
        Object* o = find(serial);
        if (!o || !o->isBook) return false;
        const uint16_t page = get16(m, 9);
        out.push_back(sm::bookPages(serial, {{page, {"A page of the soak.", "Nothing more."}}}));
        break;
    }
    case 0x07: {
        if (m.size() < 7) return false;
        const uint32_t serial = get32(m, 1);
        Object* o = find(serial);
        if (!o || o->mobile || answerBelow(100) < 10) {
            out.push_back(sm::pickUpRefused(uint8_t(answerBelow(6))));
            // Shows the item where the model has it, so that a client which already took it off
            // the ground puts it back.
            if (o && !o->mobile) out.push_back(show(*o));
            break;
        }
        // Nothing is sent on success. From now on a drop or a wear request is accepted for this
        // serial alone.
        m_held = serial;
        break;
    }
    case 0x08: {
        if (m.size() < 14) return false;
        const uint32_t serial = get32(m, 1);
        Object* o = find(serial);
        if (!o || serial != m_held) {
            out.push_back(sm::dropRefused());
            break;
        }
        // Cleared before the destination is looked at: even a refused drop ends the holding, and
        // the item is shown again where it was.
        m_held = 0;
        const uint32_t into = get32(m, 10);
        Object* box = find(into);
        if (into == 0xFFFFFFFF) {
            o->container = 0, o->wornBy = 0;
            o->x = get16(m, 5), o->y = get16(m, 7), o->z = int8_t(m[9]);
        } else if (into == m_player || (box && box->isContainer && into != serial)) {
            // Dropping on the player means into the pack. Another destination has to be a known
            // container other than the item itself.
            o->container = into == m_player ? sm::script::BACKPACK : into, o->wornBy = 0;
            // 0xFFFF means the client left the place to the server, which then uses 40.
            o->x = get16(m, 5) == 0xFFFF ? 40 : get16(m, 5);
            o->y = get16(m, 7) == 0xFFFF ? 40 : get16(m, 7);
        } else {
            out.push_back(sm::dropRefused());
            out.push_back(show(*o));
            break;
        }
        out.push_back(sm::dropAccepted());
        out.push_back(show(*o));
        break;
    }
    case 0x13: {
        if (m.size() < 10) return false;
        const uint32_t serial = get32(m, 1);
        Object* o = find(serial);
        const uint32_t mobile = get32(m, 6);
        // Besides being held, the item needs a wearer that is the player or a known object. The
        // layer is taken over from the message as it stands.
        if (!o || serial != m_held || (mobile != m_player && !find(mobile))) {
            out.push_back(sm::dropRefused());
            break;
        }
        m_held = 0;
        o->container = 0, o->wornBy = mobile, o->layer = m[5];
        out.push_back(sm::dropAccepted());
        out.push_back(show(*o));
        break;
    }
    case 0x2C:
        out.push_back(sm::asciiSpeech(sm::SpeechFields{0xFFFFFFFF, 0, 1, 0, 3, ""}, "Your spirit rises."));
        break;
    default:
        return false;
    }
    // Reached by the cases that break; those that return false are not counted as answered.
    ++m_figures.answered;
    return true;
}

} // namespace kvtest
