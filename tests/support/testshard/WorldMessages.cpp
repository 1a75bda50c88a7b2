/*
 * Builds the bytes of server messages about items, mobiles and containers, and strings them into
 * scenes for tests. The plain builders append fields in wire order and finish with fixedMessage()
 * or variableMessage(), so none of them sends anything. The functions in the script namespace
 * return messages in the order they are to be sent. Scenes share serials and positions: walkers()
 * continues from where populate() put its mobiles, and vendorOffer() prices the stock that
 * vendor() lists. Callers should therefore pass the same player position to related scenes.
 */
#include "support/testshard/WorldMessages.h"

#include "support/datagen/DemoMap.h"
#include "support/testshard/ObjectWindowMessages.h"

namespace kvtest::shardmsg {

namespace {
// The item layout shared by containerItem() and containerContents(); a change here alters both
// messages.
void putItemFields(Bytes& out, const ContainerItem& i) {
    put32(out, i.serial);
    put16(out, i.graphic);
    out.push_back(uint8_t(i.increment));
    put16(out, i.amount);
    put16(out, i.x);
    put16(out, i.y);
    put32(out, i.container);
    put16(out, i.hue);
}
// The start shared by mobileMoving() and incomingMobile(), which both go on with z, direction,
// hue, status and notoriety.
void putMobileFields(Bytes& out, const Mobile& m) {
    put32(out, m.serial);
    put16(out, m.body);
    put16(out, m.x);
    put16(out, m.y);
}
} // namespace

// Optional fields are announced by high bits of the fields before them, so each flag must match
// what is appended. The top bit of the serial announces the amount, that of the graphic the
// increment, that of x the direction; y uses two bits, for hue and status.
Bytes worldItem(const WorldItem& i) {
    Bytes b;
    put32(b, (i.serial & 0x7fffffffu) | (i.hasAmount ? 0x80000000u : 0));
    put16(b, (i.graphic & 0x7fff) | (i.hasIncrement ? 0x8000 : 0));
    if (i.hasIncrement) b.push_back(uint8_t(i.increment));
    if (i.hasAmount) put16(b, i.amount);
    put16(b, (i.x & 0x7fff) | (i.hasDirection ? 0x8000 : 0));
    // Two flags leave 14 bits for y, where x keeps 15. A y of 100 with a status but no hue goes
    // out as 0x4064.
    put16(b, (i.y & 0x3fff) | (i.hasHue ? 0x8000 : 0) | (i.hasStatus ? 0x4000 : 0));
    if (i.hasDirection) b.push_back(i.direction);
    b.push_back(uint8_t(i.z));
    if (i.hasHue) put16(b, i.hue);
    if (i.hasStatus) b.push_back(i.status);
    return variableMessage(0x1A, b);
}

Bytes deleteObject(uint32_t serial) {
    Bytes b;
    put32(b, serial);
    return fixedMessage(0x1D, b);
}

Bytes equipItem(uint32_t item, uint16_t graphic, int8_t increment, uint8_t layer, uint32_t mobile, uint16_t hue) {
    Bytes b;
    put32(b, item);
    put16(b, graphic);
    b.push_back(uint8_t(increment));
    b.push_back(layer);
    put32(b, mobile);
    put16(b, hue);
    return fixedMessage(0x2E, b);
}

Bytes mapArea(uint8_t area) {
    // Six zero bytes come before the area, which is the last byte given.
    Bytes b(6, 0);
    b.push_back(area);
    return fixedMessage(0x76, b);
}

Bytes mobileMoving(const Mobile& m) {
    Bytes b;
    putMobileFields(b, m);
    b.push_back(uint8_t(m.z));
    b.push_back(m.direction);
    put16(b, m.hue);
    b.push_back(m.status);
    b.push_back(m.notoriety);
    return fixedMessage(0x77, b);
}

// Unlike mobileMoving(), this has a variable length because the equipment follows. Passing false
// for `terminator` leaves the list without its end, as hostile() does.
Bytes incomingMobile(const Mobile& m, const std::vector<Equipment>& equipment, bool terminator) {
    Bytes b;
    putMobileFields(b, m);
    b.push_back(uint8_t(m.z));
    b.push_back(m.direction);
    put16(b, m.hue);
    b.push_back(m.status);
    b.push_back(m.notoriety);
    for (const Equipment& e : equipment) {
        put32(b, e.serial);
        // The top bit tells whether a hue follows this entry: graphic 0x1234 with a hue is sent as
        // 0x9234. Entries therefore differ in length, and one wrong flag shifts all that come
        // after.
        put16(b, (e.graphic & 0x7fff) | (e.hasHue ? 0x8000 : 0));
        b.push_back(e.layer);
        if (e.hasHue) put16(b, e.hue);
    }
    // A zero serial ends the list, so a real entry needs a serial other than zero.
    if (terminator) put32(b, 0);
    return variableMessage(0x78, b);
}

Bytes corpseEquipment(uint32_t corpse, const std::vector<CorpseEntry>& entries, bool terminator) {
    Bytes b;
    put32(b, corpse);
    for (const CorpseEntry& e : entries) {
        // The layer comes first here, and a zero layer is the end mark; entries need layers from 1
        // up.
        b.push_back(e.layer);
        put32(b, e.serial);
    }
    if (terminator) b.push_back(0);
    return variableMessage(0x89, b);
}

Bytes objectMark(uint32_t serial, uint8_t mark) {
    Bytes b;
    put32(b, serial);
    b.push_back(mark);
    return fixedMessage(0xC4, b);
}

Bytes dragAnimation(uint16_t graphic, uint8_t increment, uint32_t source, uint16_t sx, uint16_t sy, int8_t sz,
                    uint32_t target, uint16_t tx, uint16_t ty, int8_t tz) {
    Bytes b;
    put16(b, graphic);
    b.push_back(increment);
    // A zero field stands between the increment and the source; callers cannot set it.
    put32(b, 0);
    put32(b, source);
    put16(b, sx);
    put16(b, sy);
    b.push_back(uint8_t(sz));
    put32(b, target);
    put16(b, tx);
    put16(b, ty);
    b.push_back(uint8_t(tz));
    return fixedMessage(0x23, b);
}

Bytes openContainer(uint32_t serial, uint16_t gump) {
    Bytes b;
    put32(b, serial);
    put16(b, gump);
    return fixedMessage(0x24, b);
}

Bytes paperdoll(uint32_t mobile, const std::string& title, uint8_t flags) {
    Bytes b;
    put32(b, mobile);
    putText(b, title, 60);
    b.push_back(flags);
    return fixedMessage(0x88, b);
}

Bytes containerItem(const ContainerItem& item) {
    Bytes b;
    putItemFields(b, item);
    return fixedMessage(0x25, b);
}

Bytes containerContents(const std::vector<ContainerItem>& items, int countField) {
    Bytes b;
    // A count of zero or more replaces the true one, so that a message can claim more or fewer
    // items than it holds. A negative value means the real number of items.
    put16(b, countField >= 0 ? uint32_t(countField) : uint32_t(items.size()));
    for (const ContainerItem& i : items) putItemFields(b, i);
    return variableMessage(0x3C, b);
}

Bytes pickUpRefused(uint8_t reason) { return fixedMessage(0x27, {reason}); }
// Only the id is given; fixedMessage() fills the rest with zeros up to the table length.
Bytes dropRefused() { return fixedMessage(0x28); }
Bytes dropAccepted() { return fixedMessage(0x29); }
Bytes deathScreen(uint8_t action) { return fixedMessage(0x2C, {action}); }

// The array parameter is really a pointer, so the caller must supply at least six values; the size
// is not checked.
Bytes mobileAttributes(uint32_t serial, const uint16_t values[6]) {
    Bytes b;
    put32(b, serial);
    for (int i = 0; i < 6; ++i) put16(b, values[i]);
    return fixedMessage(0x2D, b);
}

// The caller picks the id among messages that share this layout, with the maximum before the
// current value. The id must be one with a fixed length.
Bytes statusValue(uint8_t id, uint32_t serial, uint16_t maximum, uint16_t current) {
    Bytes b;
    put32(b, serial);
    put16(b, maximum);
    put16(b, current);
    return fixedMessage(id, b);
}

Bytes combatant(uint32_t opponent) {
    // Five zero bytes precede the opponent's serial.
    Bytes b(5, 0);
    put32(b, opponent);
    return fixedMessage(0x2F, b);
}

Bytes group(uint32_t first, uint32_t second) {
    Bytes b;
    put32(b, first);
    put32(b, second);
    return fixedMessage(0x39, b);
}

Bytes mapDisplay(uint32_t map, uint16_t art, const uint16_t values[6]) {
    Bytes b;
    put32(b, map);
    put16(b, art);
    for (int i = 0; i < 6; ++i) put16(b, values[i]);
    return fixedMessage(0x90, b);
}

namespace script {

Bytes coins(uint16_t px, uint16_t py) {
    WorldItem stack;
    stack.serial = COINS;
    stack.graphic = uint16_t(DemoGraphic::ITEM_COINS);
    stack.hasAmount = true;
    stack.amount = 250;
    stack.x = uint16_t(px + COINS_DX);
    stack.y = uint16_t(py + COINS_DY);
    stack.hasStatus = true;
    stack.status = 0x20; // movable
    return worldItem(stack);
}

// Sends containers before what refers to them: the chest, its contents, then its window, and the
// corpse before the shirt inside it. Positions are offsets from the player cast to 16 bits, so px
// must be at least 3 and py at least 2 to avoid wrapping round.
std::vector<Bytes> populate(uint32_t player, uint16_t px, uint16_t py) {
    using namespace DemoGraphic;
    // Items on the ground around the player: a stack of coins, a hued crate, a chest.
    std::vector<Bytes> out{coins(px, py)};
    WorldItem crate;
    crate.serial = 0x40000002;
    crate.graphic = uint16_t(ITEM_CRATE);
    crate.x = uint16_t(px + 1);
    crate.y = uint16_t(py - 2);
    // The flag makes the hue field go out although its value is zero.
    crate.hasHue = true;
    crate.hue = 0;
    out.push_back(worldItem(crate));
    WorldItem chest;
    chest.serial = CHEST;
    chest.graphic = uint16_t(ITEM_CHEST);
    chest.x = uint16_t(px - 2);
    chest.y = uint16_t(py - 1);
    chest.hasDirection = true;
    chest.direction = 2;
    chest.hasStatus = true;
    out.push_back(worldItem(chest));
    // The chest's contents.
    std::vector<ContainerItem> contents;
    // The three stacks have serials ending in 21, 22 and 23, amounts 10, 20 and 30, and x
    // positions 20, 35 and 50.
    for (uint32_t i = 0; i < 3; ++i) {
        ContainerItem c;
        c.serial = 0x40000021 + i;
        c.graphic = uint16_t(ITEM_COINS);
        c.amount = uint16_t(10 * (i + 1));
        c.x = uint16_t(20 + 15 * i);
        c.y = 30;
        c.container = CHEST;
        contents.push_back(c);
    }
    out.push_back(containerContents(contents));
    out.push_back(openContainer(CHEST, 0x3C));
    // A corpse with what its mobile wore.
    WorldItem corpse;
    corpse.serial = CORPSE;
    corpse.graphic = 8198;
    corpse.x = uint16_t(px + 3);
    corpse.y = uint16_t(py + 3);
    corpse.hasAmount = true;
    corpse.amount = 400;
    out.push_back(worldItem(corpse));
    ContainerItem worn;
    worn.serial = 0x40000031;
    worn.graphic = uint16_t(ITEM_SHIRT);
    worn.container = CORPSE;
    out.push_back(containerItem(worn));
    // The corpse list names the same serial as the item just put into the corpse, which ties the
    // shirt to layer 5.
    out.push_back(corpseEquipment(CORPSE, {{5, 0x40000031}}));
    // Mobiles with equipment, one with a hued shirt.
    const uint32_t walkers[] = {WALKER, RUNNER, JUMPER, QUEUER};
    for (uint32_t i = 0; i < 4; ++i) {
        Mobile m;
        m.serial = walkers[i];
        m.body = 400;
        // The four stand two cells apart at px-3, px-1, px+1 and px+3, all on row py+4. The
        // offsets in walkers() are written from these places, so both must change together.
        m.x = uint16_t(px - 3 + 2 * int(i));
        m.y = uint16_t(py + 4);
        m.direction = 2;
        // Only the first mobile has its hue flag set; for the other three the hue given here is
        // not sent.
        std::vector<Equipment> e = {{0x40000040 + i, uint16_t(ITEM_SHIRT), 5, i == 0, 0x0021}};
        out.push_back(incomingMobile(m, e));
    }
    out.push_back(equipItem(0x40000050, uint16_t(ITEM_SHIRT), 0, 5, player, 0));
    out.push_back(mapArea(0));
    for (Bytes& b : neighbours(px, py)) out.push_back(std::move(b));
    return out;
}

std::vector<Bytes> carriedPack(uint32_t player) {
    return {equipItem(BACKPACK, uint16_t(DemoGraphic::ITEM_BACKPACK), 0, 21, player, 0)};
}

// Answers the opening of a carried container one level at a time: the backpack holds the bag, the
// bag holds the coins. Any other serial gives an empty list, so nothing is sent for it.
std::vector<Bytes> openCarried(uint32_t serial) {
    ContainerItem c;
    if (serial == BACKPACK) {
        c.serial = BAG;
        c.graphic = uint16_t(DemoGraphic::ITEM_BAG);
        c.x = 60;
        c.y = 80;
    } else if (serial == BAG) {
        c.serial = BAG_COINS;
        c.graphic = uint16_t(DemoGraphic::ITEM_COINS);
        c.amount = 40;
        c.x = 70;
        c.y = 90;
    } else {
        return {};
    }
    c.container = serial;
    return {containerContents({c}), openContainer(serial, 0x3C)};
}

std::vector<Bytes> neighbours(uint16_t px, uint16_t py) {
    using namespace DemoGraphic;
    std::vector<Bytes> out;
    Mobile m;
    m.serial = NEIGHBOUR;
    m.body = 400;
    m.x = uint16_t(px + NEIGHBOUR_DX);
    m.y = uint16_t(py + NEIGHBOUR_DY);
    m.direction = 4;
    m.notoriety = 1;
    out.push_back(incomingMobile(m, {{0x40000063, uint16_t(ITEM_SHIRT), 5, false, 0}}));
    WorldItem item;
    item.serial = NEIGHBOUR_ITEM;
    item.graphic = uint16_t(ITEM_CRATE);
    item.x = uint16_t(px + NEIGHBOUR_ITEM_DX);
    item.y = uint16_t(py + NEIGHBOUR_ITEM_DY);
    out.push_back(worldItem(item));
    // Both corpses lie on the same cell, with CORPSE_A sent before CORPSE_B.
    for (uint32_t serial : {CORPSE_A, CORPSE_B}) {
        WorldItem corpse;
        corpse.serial = serial;
        corpse.graphic = 8198;
        corpse.x = uint16_t(px + CORPSES_DX);
        corpse.y = uint16_t(py + CORPSES_DY);
        corpse.hasAmount = true;
        corpse.amount = 400;
        out.push_back(worldItem(corpse));
    }
    return out;
}

std::vector<Bytes> vendor(uint16_t px, uint16_t py) {
    using namespace DemoGraphic;
    std::vector<Bytes> out;
    Mobile m;
    m.serial = VENDOR;
    m.body = 400;
    m.x = uint16_t(px + VENDOR_DX);
    m.y = uint16_t(py + VENDOR_DY);
    m.direction = 2;
    m.notoriety = 1;
    // The two chests are worn by the vendor as equipment on layers 26 and 27. The goods below name
    // VENDOR_STOCK as their container, so this message has to come first; VENDOR_RESALE gets no
    // contents here.
    out.push_back(incomingMobile(m, {{0x400000A4, uint16_t(ITEM_SHIRT), 5, true, 0x0059},
                                     {VENDOR_STOCK, uint16_t(ITEM_CHEST), 26, false, 0},
                                     {VENDOR_RESALE, uint16_t(ITEM_CHEST), 27, false, 0}}));
    std::vector<ContainerItem> stock(2);
    stock[0].serial = VENDOR_SHIRTS;
    stock[0].graphic = uint16_t(ITEM_SHIRT);
    stock[0].amount = 5;
    stock[0].hue = 0x0021;
    stock[1].serial = VENDOR_CRATES;
    stock[1].graphic = uint16_t(ITEM_CRATE);
    stock[1].amount = 2;
    // Shirts are listed first and crates second; vendorOffer() gives its prices in the reverse
    // order, so adding goods here means adding a price there.
    for (ContainerItem& c : stock) c.container = VENDOR_STOCK;
    out.push_back(containerContents(stock));
    return out;
}

// Needs vendor() to have been sent before. The price list names the stock container, while the
// window is opened on the vendor itself.
std::vector<Bytes> vendorOffer() {
    // The prices follow the stock in the order the client keeps it (the newest first).
    return {buyList(VENDOR_STOCK, {{30, "a crate"}, {12, "a shirt"}}), openContainer(VENDOR, 0x30)};
}

std::vector<Bytes> walkers(uint16_t px, uint16_t py) {
    std::vector<Bytes> out;
    // The offsets are the new position relative to the player, written as the start from
    // populate() plus the step. Each call adds one movement message.
    auto move = [&](uint32_t serial, int dx, int dy, uint8_t direction) {
        Mobile m;
        m.serial = serial;
        m.x = uint16_t(px + dx);
        m.y = uint16_t(py + dy);
        m.direction = direction;
        out.push_back(mobileMoving(m));
    };
    // A walk east, one cell.
    move(WALKER, -3 + 1, 4, 2);
    // A run south-east.
    move(RUNNER, -1 + 1, 5, 0x80 | 3);
    // A jump of two cells.
    move(JUMPER, 1 + 2, 4, 2);
    // Five moves queued: the fifth makes it jump.
    for (int i = 1; i <= 5; ++i) move(QUEUER, 3, 4 - i, 0);
    return out;
}

std::vector<Bytes> pickUpRefusals() {
    std::vector<Bytes> out;
    // Six messages, one for each reason from 0 to 5.
    for (uint8_t reason = 0; reason <= 5; ++reason) out.push_back(pickUpRefused(reason));
    return out;
}

// Messages whose contents are inconsistent while their framing stays right. Each shortened message
// has its length field written again, so a reader of the stream still finds the start of the next
// one.
std::vector<Bytes> hostile(uint32_t player, uint16_t px, uint16_t py) {
    std::vector<Bytes> out;
    // A world item announcing fields it does not carry.
    WorldItem cut;
    cut.hasAmount = cut.hasHue = cut.hasStatus = true;
    Bytes b = worldItem(cut);
    // Hue and status are the last three bytes, so they go while their flag bits in y remain.
    b.resize(b.size() - 3);
    b[1] = uint8_t(b.size() >> 8);
    b[2] = uint8_t(b.size());
    out.push_back(b);
    // Contents whose count runs past the message.
    ContainerItem c;
    c.container = script::CHEST;
    // One item is present but the count says 200.
    out.push_back(containerContents({c}, 200));
    // An incoming mobile whose equipment list is cut inside an entry and has no end.
    Mobile m;
    m.serial = 0x00000199;
    m.x = px;
    m.y = py;
    Bytes in = incomingMobile(m, {{0x40000199, uint16_t(DemoGraphic::ITEM_SHIRT), 5, true, 2}}, false);
    // The last byte is half of the entry's hue, so the list breaks off in the middle of a field.
    in.resize(in.size() - 1);
    in[1] = uint8_t(in.size() >> 8);
    in[2] = uint8_t(in.size());
    out.push_back(in);
    // Layers outside the slots, the player worn on itself, unknown serials.
    out.push_back(equipItem(0x40000198, uint16_t(DemoGraphic::ITEM_SHIRT), 0, 200, player, 0));
    // The player's own serial is used as the item and as the wearer.
    out.push_back(equipItem(player, uint16_t(DemoGraphic::ITEM_SHIRT), 0, 5, player, 0));
    out.push_back(equipItem(0x40000197, uint16_t(DemoGraphic::ITEM_SHIRT), 0, 5, 0x00007777, 0));
    out.push_back(deleteObject(0x40007777));
    out.push_back(deleteObject(player));
    std::vector<CorpseEntry> many;
    // The layers run from 1 to 40 and then again from 1 to 20, so twenty layers occur twice, with
    // different serials. No end mark follows the 60 entries.
    for (uint32_t i = 0; i < 60; ++i) many.push_back({uint8_t(1 + i % 40), 0x40000300 + i});
    out.push_back(corpseEquipment(script::CORPSE, many, false));
    out.push_back(objectMark(0x40007777, 1));
    out.push_back(openContainer(0x40007777, 0xFFFF));
    out.push_back(pickUpRefused(0));
    return out;
}

} // namespace script

} // namespace kvtest::shardmsg
