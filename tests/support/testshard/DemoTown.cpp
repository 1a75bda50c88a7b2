/*
 * Turns what the client sends into the demo town's replies, and sends nothing itself. answerTown
 * switches on a message's first byte, checks the length in most cases and hands the message to a
 * helper that reads or changes the DemoTown inside the player and returns the messages to send.
 * Some exchanges take several messages: a cursor, menu or prompt goes out with an id, and the
 * client's answer is matched by that id. Others rest on stored state, such as the held item, the
 * open trade, the party and being dead. placeAt must run before messages are answered, because the
 * fields, the tools, the tub and the healer's pointer are all measured from the home cell.
 */
#include "support/testshard/DemoTown.h"

#include "support/datagen/DemoMap.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/LoginShard.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <cstdlib>
#include <cstring>

namespace kvtest {

namespace {

namespace sm = shardmsg;
using namespace demo;

// High byte first: the bytes 01 2C give 300. A read that would pass the end gives 0, so a short
// message reads as zero fields here.
uint16_t u16(const Bytes& m, size_t at) { return at + 2 <= m.size() ? uint16_t(m[at] << 8 | m[at + 1]) : 0; }

// One row per person or thing of the town that has a name. townName searches these rows, and
// answerTown also uses a found name as the proof that a serial belongs to the town.
struct TownObject {
    uint32_t serial;
    const char* name;
};
const TownObject kTown[] = {
    {TRAINER, "Master Orsin, the trainer"}, {HEALER, "Sister Maren, the healer"}, {CORWIN, "Corwin"},
    {SPIRIT, "a restless spirit"},          {GUIDE, "the town guide stone"},      {TOOLS, "a tinker's tools"},
    {TUB, "a dye tub"},                     {BANNER, "the town's banner"},        {JOURNAL, "a journal"},
};
constexpr uint16_t JOURNAL_HUE = 0x0059;

// Worn by the spirit and by a dead player alike: the update at death and a resynchronisation while
// dead both carry it.
constexpr uint16_t GHOST_HUE = 0x3B2;
constexpr uint16_t TRAINER_HUE = 0x0059, HEALER_HUE = 0x0021;

// Each serial given to this has a row in kTown. A new speaker needs its row there first, since
// townName returns null for a serial it doesn't know.
sm::SpeechFields speaker(uint32_t serial) {
    sm::SpeechFields s;
    s.serial = serial;
    s.graphic = 400;
    s.hue = 0x3B2;
    s.name = townName(serial);
    return s;
}
Bytes says(uint32_t serial, const std::string& text) { return sm::asciiSpeech(speaker(serial), text); }
// Serial and name keep their defaults, so the line belongs to nobody in the world; type 1 sets it
// apart from ordinary speech.
Bytes systemLine(const std::string& text) {
    sm::SpeechFields s;
    s.type = 1;
    return sm::asciiSpeech(s, text);
}
// Sub-command 4 is the line to the whole party, so Corwin's reply to a private line (3) comes back
// as a party line too.
Bytes partyLine(uint32_t sender, const std::u16string& text) { return sm::partyText(4, sender, text); }

// The position is an offset from the cell px, py. `robe` is the serial of the one worn item, so
// two mobiles must not share it. Hue 0 means no hue: the robe's hue flag is then off, as for
// Corwin.
Bytes townMobile(uint32_t serial, int px, int py, int dx, int dy, uint16_t hue, uint32_t robe, uint8_t direction) {
    sm::Mobile m;
    m.serial = serial;
    m.body = 400;
    m.x = uint16_t(px + dx);
    m.y = uint16_t(py + dy);
    m.direction = direction;
    m.hue = hue;
    m.notoriety = 1;
    return sm::incomingMobile(m, {{robe, uint16_t(DemoGraphic::ITEM_SHIRT), 5, hue != 0, hue}});
}

// Hue 0 leaves the hue flag off, so the item shows in its own colours.
Bytes groundItem(uint32_t serial, int graphic, int x, int y, uint16_t hue = 0) {
    sm::WorldItem item;
    item.hasHue = hue != 0;
    item.hue = hue;
    item.serial = serial;
    item.graphic = uint16_t(graphic);
    item.x = uint16_t(x);
    item.y = uint16_t(y);
    return sm::worldItem(item);
}

// The guide stone's gump: page 0 holds its frame, title and close button; page 1 a welcome
// in an HTML box; page 2 the things to ask for, a check box and a name field. Its buttons
// are the demo art's arrow buttons (2456 on, 2458 back), each with its word beside it.
Bytes guideGump() {
    // The last number of a text element is an index into `texts`, and the last number of a
    // replying button is the id guideAnswer switches on. The button at 24 138, for example,
    // replies with 4 and stands beside text 12, "A secret word". The switch id 10 and the entry id
    // 20 are matched in guideAnswer as well, so a changed id must change in both places.
    const std::string layout =
        "{page 0}{resizepic 0 0 2600 320 300}{text 24 16 0 0}{button 24 256 2456 2457 1 0 99}{text 70 258 0 1}"
        "{page 1}{htmlgump 24 48 272 170 2 0 1}{button 256 256 2456 2457 0 2 0}{text 206 258 0 3}"
        "{page 2}{text 24 44 0 4}"
        "{button 24 66 2456 2457 1 0 1}{text 70 68 0 5}"
        "{button 24 90 2456 2457 1 0 2}{text 70 92 0 6}"
        "{button 24 114 2456 2457 1 0 3}{text 70 116 0 7}"
        "{button 24 138 2456 2457 1 0 4}{text 70 140 0 12}"
        "{button 24 162 2456 2457 1 0 5}{text 70 164 0 13}"
        "{checkbox 24 190 2151 2154 0 10}{text 50 192 0 8}"
        "{text 24 218 0 9}{textentry 110 218 180 20 0 20 10}"
        "{button 256 256 2458 2459 0 1 0}{text 206 258 0 11}";
    // The order is the numbering used by the layout. A text put in the middle shifts the later
    // ones and mislabels their buttons; add new ones at the end.
    const std::vector<std::u16string> texts = {
        u"The demo town guide",
        u"Close",
        u"<b>Welcome to the demo town!</b><br>The vendor sells, Master Orsin teaches, Sister Maren heals "
        u"and raises the dead, Corwin trades and joins parties. The board, the book, the spellbook, the "
        u"map and the dye tub lie near you. Walk east past the houses for the fields.",
        u"More",
        u"Ask the guide for:",
        u"The weather",
        u"A motto",
        u"Something to make",
        u"Greet me by name",
        u"Your name:",
        u"",
        u"Back",
        u"A secret word",
        u"The way to the healer",
    };
    return sm::genericGump(GUIDE, GUIDE_GUMP, 120, 60, layout, texts);
}

// A 0x7C menu: its question and entries (graphic 0 throughout: a string menu).
struct MenuEntry {
    uint16_t graphic;
    // Shown in the menu; for the tools it also completes the line "You make ...", which is why
    // those entries carry their article.
    const char* text;
};
// The reply counts entries from 1 in this order, and weatherOf turns that number into a weather,
// so the two must be kept in step.
constexpr MenuEntry kWeathers[] = {{0, "Rain"}, {0, "Snow"}, {0, "A storm"}, {0, "Clear skies"}};
// menuChoice takes the made thing from here by the reply's number less one: entry 2 is the crate.
constexpr MenuEntry kMakes[] = {{uint16_t(DemoGraphic::ITEM_BAG), "a bag"},
                                {uint16_t(DemoGraphic::ITEM_CRATE), "a crate"},
                                {uint16_t(DemoGraphic::ITEM_SHIRT), "a shirt"}};
// Taking the array by reference lets the size be deduced, so the table's length is not repeated at
// the call.
template <size_t N> Bytes menu(uint32_t serial, uint16_t id, const std::string& question, const MenuEntry (&entries)[N]) {
    std::vector<sm::MenuItem> list;
    for (const MenuEntry& e : entries) list.push_back({e.graphic, 0, e.text});
    return sm::itemMenu(serial, id, question, list);
}

// The weathers of the string menu, as 0x65 fields.
Bytes weatherOf(uint16_t entry) {
    // menuChoice lets through 1 to 4 only, so the default stands for entry 4, clear skies.
    switch (entry) {
    case 1: return sm::weather(0, 40, 10);
    case 2: return sm::weather(2, 30, -5);
    case 3: return sm::weather(1, 50, 12);
    default: return sm::weather(255, 0, 10);
    }
}

// The spells: a target first; then what the target gets, by the spell's number.
std::vector<Bytes> spellOn(const DemoPlayer& p, uint16_t spell, const sm::TargetAnswer& t) {
    const uint32_t self = p.status.serial;
    const int16_t px = int16_t(p.town.x), py = int16_t(p.town.y);
    const int16_t tx = int16_t(t.x), ty = int16_t(t.y);
    const int8_t tz = int8_t(t.z);
    // The caster's gesture comes first whatever the spell; the cases below add the effect and its
    // sound.
    std::vector<Bytes> out{sm::mobileAnimation(self, 16, 7, 1, 0, 0, 0)};
    // Filled in as a flight from the caster to the target. The cases that stand on a place or rest
    // on a mobile replace the source, and the blast replaces the starting point too.
    sm::Effect e;
    e.source = self;
    e.target = t.serial;
    e.fromX = px, e.fromY = py;
    e.toX = tx, e.toY = ty, e.toZ = tz;
    switch (spell) {
    case 1: // a bolt of fire flies to the target and bursts there
        e.type = 0;
        e.graphic = uint16_t(DemoGraphic::FIREBALL);
        e.speed = 7;
        e.explode = 1;
        out.push_back(sm::graphicEffect(e));
        out.push_back(sm::playSound(1, SOUND_FIRE, px, py, 0));
        break;
    case 2: // a blast stands on the target's place
        e.type = 2;
        // Source and start both move to the target, otherwise the blast would be described as
        // starting at the caster.
        e.source = t.serial;
        e.fromX = tx, e.fromY = ty, e.fromZ = tz;
        e.graphic = uint16_t(DemoGraphic::EXPLOSION);
        e.speed = 10;
        e.duration = 30;
        out.push_back(sm::graphicEffect(e));
        out.push_back(sm::playSound(1, SOUND_FIRE, tx, ty, tz));
        break;
    case 5: // lightning strikes the mobile targeted (or the caster, for the ground)
        e.type = 1;
        // A target on the ground has serial 0, and the effect needs a mobile to rest on, so it
        // falls to the caster. The sound still comes from the chosen cell.
        e.source = t.serial ? t.serial : self;
        out.push_back(sm::graphicEffect(e));
        out.push_back(sm::playSound(1, SOUND_THUNDER, tx, ty, tz));
        break;
    case 9: // a hued glow rests on the mobile targeted
        e.type = 3;
        e.source = t.serial ? t.serial : self;
        e.graphic = uint16_t(DemoGraphic::MOBILE_EXPLOSION);
        e.speed = 10;
        e.duration = 30;
        e.hue = 0x0021;
        e.renderMode = 2;
        out.push_back(sm::huedEffect(e));
        out.push_back(sm::playSound(1, SOUND_MAGIC, tx, ty, tz));
        break;
    // Reached by every number without a case of its own, spell 18 of the demo's book among them.
    default: // a stack of coins flies from the target to the caster
        out.push_back(sm::dragAnimation(uint16_t(DemoGraphic::ITEM_COINS), 0, t.serial, t.x, t.y, tz, self, uint16_t(px),
                                        uint16_t(py), 0));
        out.push_back(sm::playSound(1, SOUND_MAGIC, px, py, 0));
        break;
    }
    return out;
}

// The first number of a text command's text ("5 1073741968" or "5").
uint16_t leadingNumber(const Bytes& m, size_t at) {
    // `at` must not lie past the end; the caller has checked for at least 5 bytes and passes 4.
    std::string text(m.begin() + long(at), m.end());
    // Cuts at the first zero byte. strtoul then stops at the space, so "5 1073741968" gives 5, and
    // a text without digits gives 0, which the caller refuses as a spell.
    text.resize(std::strlen(text.c_str()));
    return uint16_t(std::strtoul(text.c_str(), nullptr, 10));
}

std::vector<Bytes> skillWindow(const DemoTown& t) {
    std::vector<sm::SkillEntry> entries;
    // The list numbers the skills from 1, while oneSkill is given the index from 0. skills[0]
    // therefore goes out here as 1. The same value fills both value fields.
    for (uint16_t i = 0; i < 49; ++i) entries.push_back({uint16_t(i + 1), t.skills[i], t.skills[i], t.locks[i]});
    return {sm::skillList(0, entries)};
}

// Called by drop once the item is in the town's list. The offer is remembered in the town because
// the client's later answer names the trade container and not the item.
std::vector<Bytes> tradeOpen(DemoPlayer& p, const DemoTown::Movable& item) {
    DemoTown& t = p.town;
    t.trading = true;
    t.accepted = false;
    t.offered = item.serial;
    t.offeredGraphic = item.graphic;
    sm::ContainerItem offer;
    offer.serial = CORWIN_OFFER;
    offer.graphic = uint16_t(DemoGraphic::ITEM_SHIRT);
    offer.hue = 0x0059;
    offer.x = 30, offer.y = 30;
    offer.container = CORWIN_TRADE;
    // Both trade containers are put on their owners before anything is laid in them, since an item
    // message names a container the client must already know.
    std::vector<Bytes> out{sm::equipItem(OWN_TRADE, uint16_t(DemoGraphic::ITEM_CHEST), 0, TRADE_LAYER, p.status.serial, 0),
                           sm::equipItem(CORWIN_TRADE, uint16_t(DemoGraphic::ITEM_CHEST), 0, TRADE_LAYER, CORWIN, 0),
                           sm::containerItem(offer),
                           sm::secureTrade(0, CORWIN, OWN_TRADE, CORWIN_TRADE, "Corwin", true)};
    if (item.serial) {
        sm::ContainerItem given;
        given.serial = item.serial;
        given.graphic = item.graphic;
        given.amount = item.amount;
        given.x = 30, given.y = 30;
        given.container = OWN_TRADE;
        out.push_back(sm::containerItem(given));
    }
    out.push_back(says(CORWIN, "My blue shirt for it? Tick the box when you agree."));
    return out;
}

// The client's 0x6F: accepting (action 2) completes the trade, Corwin having agreed;
// cancelling (action 1) gives the offer back.
std::vector<Bytes> tradeAnswer(DemoPlayer& p, const Bytes& m) {
    DemoTown& t = p.town;
    // Bytes 4 to 7 name the player's trade container. An answer for another container, or one that
    // comes after the trade has ended, gets no reply and changes nothing.
    if (m.size() < 17 || !t.trading || field32(m, 4) != OWN_TRADE) return {};
    std::vector<Bytes> out;
    sm::ContainerItem back;
    // Whichever item ends up with the player, the shirt or the returned offer, goes to the same
    // place in the backpack.
    back.container = sm::script::BACKPACK;
    back.x = 40, back.y = 40;
    if (m[3] == 2) {
        // The box was unticked: only Corwin's agreement stays shown, and the early return keeps
        // the trade open.
        if (!field32(m, 8)) return {sm::secureTrade(2, OWN_TRADE, 0, 1)};
        out.push_back(sm::secureTrade(2, OWN_TRADE, 1, 1));
        back.serial = CORWIN_OFFER;
        back.graphic = uint16_t(DemoGraphic::ITEM_SHIRT);
        back.hue = 0x0059;
        // Entered in the town's list so that movable finds the shirt when the player picks it up
        // later.
        t.gained.push_back({CORWIN_OFFER, back.graphic, back.amount, back.container, back.x, back.y});
        out.push_back(sm::secureTrade(1, OWN_TRADE, 0, 0));
        out.push_back(sm::containerItem(back));
        out.push_back(says(CORWIN, "A fair trade!"));
    } else if (m[3] == 1) {
        out.push_back(sm::secureTrade(1, OWN_TRADE, 0, 0));
        if (t.offered) {
            back.serial = t.offered;
            back.graphic = t.offeredGraphic;
            out.push_back(sm::containerItem(back));
        }
        out.push_back(says(CORWIN, "Another time, then."));
    } else {
        return {};
    }
    // Reached by a completed or a cancelled trade, so Corwin can take a new item. Unticking and
    // unknown actions have returned before this.
    t.trading = false;
    return out;
}

// The client's party commands (0xBF 6): Corwin joins when targeted, answers party lines,
// and invites the player again when the party ends.
std::vector<Bytes> partyAnswer(DemoPlayer& p, const Bytes& m) {
    DemoTown& t = p.town;
    const uint32_t self = p.status.serial;
    if (m.size() < 6) return {};
    // Byte 5 is the party command; it follows the message id, the length and the 0xBF sub-command.
    switch (m[5]) {
    case 1: // add a member: the server asks whom
        // The cursor id is what ties the coming target to this question; targetAnswer recognises
        // it and makes the party.
        return {systemLine("Whom would you like to add to your party?"), sm::targetRequest(0, PARTY_CURSOR)};
    case 2: // the player leaves or removes Corwin: the party ends, and Corwin asks again
        if (!t.inParty) return {};
        t.inParty = false;
        return {sm::partyRemoval(field32(m, 6) ? field32(m, 6) : self, {self, CORWIN}), sm::partyInvitation(CORWIN),
                systemLine("Corwin invites you to his party. Type /accept to join or /decline to refuse.")};
    case 3: // a private line: it comes back, and Corwin whispers
    case 4: {
        std::u16string text;
        // A private line has a four-byte serial before its text, so its text starts at 10 and a
        // party line's at 6. Reading ends at a zero character or when fewer than two bytes are
        // left.
        for (size_t at = m[5] == 3 ? 10 : 6; at + 1 < m.size() && u16(m, at); at += 2) text += char16_t(u16(m, at));
        if (!t.inParty) return {};
        return {sm::partyText(m[5], self, text), partyLine(CORWIN, u"Aye, heard you.")};
    }
    case 6:
        if (m.size() < 7) return {};
        return {systemLine(m[6] ? "Your party may loot your corpse." : "Your party may not loot your corpse.")};
    case 8: // accepted Corwin's invitation: he leads
        if (m.size() < 10 || field32(m, 6) != CORWIN) return {};
        t.inParty = true;
        // The leader stands first in the roster. Here that is Corwin; when the player adds him,
        // targetAnswer puts the player first. The status goes along so the client has his name and
        // bars.
        return {sm::partyRoster({CORWIN, self}), corwinStatus(), partyLine(CORWIN, u"Welcome to my party!")};
    case 9:
        return {says(CORWIN, "As you wish.")};
    default:
        return {};
    }
}

std::vector<Bytes> targetAnswer(DemoPlayer& p, const Bytes& m) {
    const sm::TargetAnswer t = sm::readTargetAnswer(m);
    if (!t.ok) return {};
    // A cancelled target (x 0xFFFF) does nothing.
    if (t.serial == 0 && t.x == 0xFFFF) return {};
    // What a target means is read from the cursor id it brings back, so no pending question has to
    // be stored in the town.
    if (t.cursor == PARTY_CURSOR) {
        if (t.serial != CORWIN) return {systemLine("Only Corwin is here to join you.")};
        p.town.inParty = true;
        return {sm::partyRoster({p.status.serial, CORWIN}), corwinStatus(), partyLine(CORWIN, u"Count me in!")};
    }
    // answerTown asked with SPELL_CURSOR plus the spell, so the difference is the spell again:
    // SPELL_CURSOR + 9 gives 9. The bounds match the 1 to 64 accepted there.
    if (t.cursor > SPELL_CURSOR && t.cursor <= SPELL_CURSOR + 64) return spellOn(p, uint16_t(t.cursor - SPELL_CURSOR), t);
    return {};
}

// Each known serial returns at least one message. answerTown relies on that: an empty list means
// the object is not the town's, and the double click is left to the caller.
std::vector<Bytes> useTownObject(DemoPlayer& p, uint32_t serial) {
    DemoTown& t = p.town;
    const uint32_t self = p.status.serial;
    switch (serial) {
    case TRAINER: {
        if (t.dead) return {says(TRAINER, "I teach the living.")};
        // A reference, so the lesson is stored in the town and shows in the skills window opened
        // later.
        uint16_t& value = t.skills[TAUGHT_SKILL];
        // Lock 0 lets a skill rise; the other two settings refuse the lesson. A skill at 995 goes
        // to 1000 with one more lesson, and the next one is refused.
        if (t.locks[TAUGHT_SKILL] != 0 || value >= 1000) return {says(TRAINER, "You will learn no more of Magery now.")};
        value = uint16_t(value + 5);
        return {says(TRAINER, "Watch closely... now you try."),
                sm::oneSkill({TAUGHT_SKILL, value, value, t.locks[TAUGHT_SKILL]})};
    }
    case HEALER: {
        sm::Effect glow;
        glow.type = 3;
        glow.source = self;
        glow.graphic = uint16_t(DemoGraphic::MOBILE_EXPLOSION);
        glow.speed = 10;
        glow.duration = 20;
        const Bytes sound = sm::playSound(1, SOUND_HEAL, int16_t(t.x), int16_t(t.y), 0);
        if (!t.dead)
            return {says(HEALER, "You look well already. Be healed all the same."), sm::statusValue(0xA1, self, 50, 50),
                    sm::graphicEffect(glow), sound};
        // The update below keeps its default hue, which takes the ghost's hue off the player. The
        // song is chosen by where the player now stands, as a ghost may have crossed into the
        // fields.
        t.dead = false;
        sm::PlayerUpdate back;
        back.serial = self;
        back.x = uint16_t(t.x), back.y = uint16_t(t.y);
        back.direction = t.facing;
        return {says(HEALER, "Return to the living!"), sm::playerUpdate(back), sm::graphicEffect(glow), sound,
                sm::statusValue(0xA1, self, 50, 50), sm::playMusic(t.inFields ? FIELDS_SONG : TOWN_SONG)};
    }
    case SPIRIT: {
        if (t.dead) return {says(SPIRIT, "You are one of us now.")};
        // Set before the messages are built, and kept until the healer is used. Meanwhile spells
        // and lessons are refused and a resynchronisation shows the ghost.
        t.dead = true;
        sm::PlayerUpdate ghost;
        ghost.serial = self;
        ghost.hue = GHOST_HUE;
        ghost.x = uint16_t(t.x), ghost.y = uint16_t(t.y);
        ghost.direction = t.facing;
        // Hit points fall to 0 of 50 and the death screen comes before the update that shows the
        // ghost in the world.
        return {says(SPIRIT, "Your touch chills me... and now you."), sm::statusValue(0xA1, self, 50, 0),
                sm::deathScreen(0), sm::playerUpdate(ghost),
                systemLine("You are dead. Sister Maren, the healer, can bring you back.")};
    }
    case CORWIN:
        return {sm::paperdoll(CORWIN, "Corwin the Wanderer"),
                says(CORWIN, t.inParty ? "We are in a party already." : "Hand me something to trade, or ask me into your party.")};
    case GUIDE:
        return {guideGump()};
    case TOOLS:
        return {menu(TOOLS, TOOLS_MENU, "What would you make?", kMakes)};
    case TUB:
        return {sm::dyeRequest(TUB, DYE_VALUE, uint16_t(DemoGraphic::ITEM_CRATE))};
    case BANNER:
        return {sm::sign(BANNER, BANNER_SIGN_ART, "The demo town", "Founded where the roads meet, by the well.")};
    case JOURNAL: {
        // A whole book: its header, then every page at once (the client asks for none).
        std::vector<sm::BookPageText> pages;
        // Pages count from 1 and the stored list from 0.
        for (uint16_t n = 1; n <= JOURNAL_PAGES; ++n) pages.push_back({n, t.journal[n - 1]});
        return {sm::bookHeader(JOURNAL, true, true, JOURNAL_PAGES, t.journalTitle, t.journalAuthor),
                sm::bookPages(JOURNAL, pages)};
    }
    default:
        return {};
    }
}

// The guide's reply (0xB1): each button leads on; the switch and the name field are greeted.
std::vector<Bytes> guideAnswer(const Bytes& m, int homeX, int homeY) {
    const sm::GumpReply r = sm::readGumpReply(m);
    if (!r.ok || r.gumpId != GUIDE_GUMP) return {};
    std::vector<Bytes> out;
    // The greeting needs both the ticked switch and a name, and it is added ahead of the button's
    // own answer, whichever button was pressed.
    for (uint32_t s : r.switches)
        if (s == 10)
            for (const auto& [id, text] : r.entries)
                if (id == 20 && !text.empty()) out.push_back(sm::unicodeSpeech(speaker(GUIDE), "ENU", u"Greetings, " + text + u"!"));
    switch (r.button) {
    case 1: out.push_back(menu(GUIDE, WEATHER_MENU, "What weather would you like?", kWeathers)); break;
    case 2:
        out.push_back(sm::textEntry(GUIDE, MOTTO_QUERY, "Your motto", 1, 1, 40, "Up to 40 letters"));
        break;
    // Sent with the tools' serial and menu id, so menuChoice treats the choice just as if the
    // tools had been double-clicked.
    case 3: out.push_back(menu(TOOLS, TOOLS_MENU, "What would you make?", kMakes)); break;
    case 4:
        out.push_back(says(GUIDE, "Whisper me a word: type it and press Enter."));
        out.push_back(sm::asciiPrompt(GUIDE, SECRET_PROMPT));
        break;
    // Measured from the home cell, not from where the player has walked to, because the healer was
    // placed from there.
    case 5: out.push_back(sm::pointer(1, uint16_t(homeX + HEALER_DX), uint16_t(homeY + HEALER_DY))); break;
    case 99: out.push_back(says(GUIDE, "Farewell.")); break;
    default: break;
    }
    return out;
}

// The menus' choices (0x7D): the weather, or a thing made by the tools flying to the pack.
std::vector<Bytes> menuChoice(DemoPlayer& p, const Bytes& m) {
    if (m.size() < 13) return {};
    const uint32_t serial = field32(m, 1);
    const uint16_t id = u16(m, 5), entry = u16(m, 7);
    // Entry 0 is a menu closed without a choice. Leaving here also keeps the index entry - 1 below
    // from going under 0.
    if (entry == 0) return {};
    if (serial == GUIDE && id == WEATHER_MENU && entry <= 4) return {weatherOf(entry)};
    if (serial != TOOLS || id != TOOLS_MENU || entry > 3) return {};
    const MenuEntry& made = kMakes[entry - 1];
    sm::ContainerItem item;
    // A fresh serial for each thing made, so two bags remain two items for the client and in the
    // town's list.
    item.serial = p.town.nextSerial++;
    item.graphic = made.graphic;
    // Side by side by kind: a bag at 30, a crate at 40, a shirt at 50.
    item.x = uint16_t(20 + 10 * entry), item.y = 50;
    item.container = sm::script::BACKPACK;
    // Without this entry the new item would show in the backpack, but pickUp would refuse it.
    p.town.gained.push_back({item.serial, item.graphic, 1, item.container, item.x, item.y});
    const int tx = p.town.homeX + TOOLS_DX, ty = p.town.homeY + TOOLS_DY;
    return {sm::playSound(1, SOUND_TOOLS, int16_t(tx), int16_t(ty), 0),
            sm::dragAnimation(made.graphic, 0, TOOLS, uint16_t(tx), uint16_t(ty), 0, p.status.serial, uint16_t(p.town.x),
                              uint16_t(p.town.y), 0),
            sm::containerItem(item), systemLine(std::string("You make ") + made.text + " and put it in your backpack.")};
}

// The secret word's answer (0x9A with an 8-bit text, 0xC2 with UTF-16 low byte first).
std::vector<Bytes> promptAnswer(const Bytes& m) {
    // Reading byte 0 needs no check here, as answerTown has turned empty messages away.
    const bool wide = m[0] == 0xC2;
    // The wide form has four more bytes, its language code, before the text.
    const size_t at = wide ? 19 : 15;
    if (m.size() < at || field32(m, 3) != GUIDE || field32(m, 7) != SECRET_PROMPT) return {};
    std::string word;
    for (size_t i = at; i < m.size(); i += wide ? 2 : 1) {
        // An 8-bit text ends at its first zero byte. A wide one ends only when both bytes of a
        // character are zero, or when the second is missing.
        if (!m[i] && (!wide || i + 1 >= m.size() || !m[i + 1])) break;
        word += char(m[i]);
    }
    if (word.empty()) return {says(GUIDE, "Keep it, then.")};
    return {says(GUIDE, "\"" + word + "\": I will keep it safe.")};
}

// The text query's answer (0xAC).
std::vector<Bytes> queryAnswer(const Bytes& m) {
    if (m.size() < 12 || field32(m, 3) != GUIDE || u16(m, 7) != MOTTO_QUERY) return {};
    // Byte 9 tells whether the query was confirmed; 0 is a cancelled one, whose text is not looked
    // at.
    if (m[9] == 0) return {says(GUIDE, "No motto, then.")};
    // The text follows its two-byte length, which is not used: the text is cut at the first zero
    // byte instead.
    std::string text(m.begin() + 12, m.end());
    text.resize(std::strlen(text.c_str()));
    return {says(GUIDE, "Your motto: \"" + text + "\"")};
}

// The item of `serial` the player may move, or null.
const DemoTown::Movable* movable(const DemoTown& t, uint32_t serial) {
    // The town's own list goes first because it has the present place and amount of anything
    // moved; the fixed table below still has the starting ones. The pointer may point into this
    // list, so it must not be used after putDown, which can make the list grow.
    for (const DemoTown::Movable& m : t.gained)
        if (m.serial == serial) return &m;
    for (const DemoTown::Movable& m : movables())
        if (m.serial == serial) return &m;
    return nullptr;
}

// The item as it now lies, in the town's own list.
void putDown(DemoTown& t, const DemoTown::Movable& item) {
    // Replacing the entry keeps one place per serial. With a second entry, movable would go on
    // finding the older one.
    for (DemoTown::Movable& m : t.gained)
        if (m.serial == item.serial) {
            m = item;
            return;
        }
    t.gained.push_back(item);
}

// The item as the client is told of it where it lies: on the ground or in its container.
Bytes itemWhere(const DemoTown::Movable& item) {
    if (item.in == DemoTown::GROUND) {
        sm::WorldItem w;
        w.serial = item.serial;
        w.graphic = item.graphic;
        // A single item is sent without an amount.
        w.hasAmount = item.amount > 1;
        w.amount = item.amount;
        w.x = item.x, w.y = item.y;
        w.z = item.z;
        w.hasStatus = true;
        w.status = 0x20; // the player may pick it up again
        return sm::worldItem(w);
    }
    sm::ContainerItem c;
    c.serial = item.serial;
    c.graphic = item.graphic;
    c.amount = item.amount;
    c.x = item.x, c.y = item.y;
    c.container = item.in;
    return sm::containerItem(c);
}

// A pick-up (0x07): the demo's movable items are held, anything else is refused. Part of a
// stack is held and the rest stays where the stack lay, as a stack of its own. A drop (0x08)
// puts the held item where it went: on the ground, into a container (or onto the player,
// into the backpack), or onto Corwin, which starts a trade. An equip (0x13) wears it.
std::vector<Bytes> pickUp(DemoTown& t, const Bytes& m) {
    const DemoTown::Movable* found = movable(t, field32(m, 1));
    if (!found) return {sm::pickUpRefused(0)};
    // A copy, not the pointer: putDown below may move the list the pointer refers to.
    const DemoTown::Movable item = *found;
    // The list entry stays as it was while the item is held; drop writes the new place over it.
    t.held = item;
    const uint16_t amount = u16(m, 5);
    // The whole stack is taken, or no amount was given: nothing stays behind, so there is nothing
    // to tell the client.
    if (amount == 0 || amount >= item.amount) return {};
    t.held.amount = amount;
    if (!item.in) return {};
    // The held part keeps the old serial and the rest gets a new one. Taking 100 of 250 coins
    // leaves 150 under a new serial at the old place.
    DemoTown::Movable rest = item;
    rest.serial = t.nextSerial++;
    rest.amount = uint16_t(item.amount - amount);
    putDown(t, rest);
    return {itemWhere(rest)};
}

std::vector<Bytes> drop(DemoPlayer& p, const Bytes& m) {
    DemoTown& t = p.town;
    DemoTown::Movable item = t.held;
    // Only the item picked up last can be dropped. A mismatch leaves the held item as it is.
    if (!item.serial || field32(m, 1) != item.serial) return {sm::dropRefused()};
    t.held = {};
    const uint32_t into = field32(m, 10);
    const uint16_t x = u16(m, 5), y = u16(m, 7);
    if (into == CORWIN) {
        if (t.trading) return {sm::dropRefused(), says(CORWIN, "One trade at a time.")};
        // During the trade the item lies neither on the ground nor in a container of the town's,
        // and place 0 says so.
        item.in = 0;
        putDown(t, item);
        std::vector<Bytes> out = tradeOpen(p, item);
        // tradeOpen builds the trade's messages, and the acceptance is put before them so the
        // client has let go of the item before it appears in the trade container.
        out.insert(out.begin(), sm::dropAccepted());
        return out;
    }
    // This value in the container field means the ground; x, y and z are then a cell of the map.
    if (into == 0xFFFFFFFF) {
        item.in = DemoTown::GROUND;
        item.x = x, item.y = y;
        item.z = int8_t(m[9]);
    } else {
        item.in = into == p.status.serial ? sm::script::BACKPACK : into;
        // 0xFFFF means the client left the place to the server, which uses 40 on that axis.
        item.x = x == 0xFFFF ? 40 : x;
        item.y = y == 0xFFFF ? 40 : y;
    }
    putDown(t, item);
    return {sm::dropAccepted(), itemWhere(item)};
}

std::vector<Bytes> equip(DemoTown& t, const Bytes& m) {
    const DemoTown::Movable item = t.held;
    if (!item.serial || field32(m, 1) != item.serial) return {sm::dropRefused()};
    t.held = {};
    // Layer and wearer are taken from the message, while graphic and serial come from the held
    // item.
    return {sm::dropAccepted(), sm::equipItem(item.serial, item.graphic, 0, m[5], field32(m, 6), 0)};
}

// A step (0x02): accepted; the position follows it, a turn leaves it. Crossing into the
// fields or back changes the song.
std::vector<Bytes> step(DemoTown& t, const Bytes& m) {
    // The low three bits are the direction; the mask drops the running flag, so walking and
    // running are handled alike.
    const uint8_t direction = m[1] & 7;
    std::vector<Bytes> out{sm::walkAccepted(m[2], 1)};
    // A step in a new direction only turns the player. Facing 0, a first request for direction 2
    // sets the facing and a second one moves x by 1. Moving on the turn would put the shard's
    // position a cell ahead of the client's.
    if (direction != t.facing) {
        t.facing = direction;
        return out;
    }
    // Indexed by direction, clockwise from north: 0 is y - 1, 2 is x + 1, 3 is both x + 1 and y +
    // 1.
    static constexpr int DX[8] = {0, 1, 1, 1, 0, -1, -1, -1}, DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    t.x += DX[direction];
    t.y += DY[direction];
    const bool fields = t.x >= t.homeX + FIELDS_DX;
    // Acts on the crossing, not on each step, so the song isn't started again while the player
    // walks about on one side.
    if (fields != t.inFields) {
        t.inFields = fields;
        out.push_back(sm::playMusic(fields ? FIELDS_SONG : TOWN_SONG));
        out.push_back(systemLine(fields ? "You leave the town for the open fields." : "You are back in the demo town."));
    }
    return out;
}

} // namespace

namespace demo {

// px and py must be the cell given to placeAt: later answers work out the tools', the tub's and
// the healer's places from home with these same offsets.
std::vector<Bytes> townsfolk(uint32_t player, uint16_t px, uint16_t py) {
    using namespace DemoGraphic;
    std::vector<Bytes> out{
        townMobile(TRAINER, px, py, TRAINER_DX, TRAINER_DY, TRAINER_HUE, 0x400000B8, 4),
        townMobile(HEALER, px, py, HEALER_DX, HEALER_DY, HEALER_HUE, 0x400000B9, 3),
        townMobile(CORWIN, px, py, CORWIN_DX, CORWIN_DY, 0, 0x400000BA, 6),
        townMobile(SPIRIT, px, py, SPIRIT_DX, SPIRIT_DY, GHOST_HUE, 0x400000BB, 4),
        groundItem(GUIDE, MARKER, px + GUIDE_DX, py + GUIDE_DY),
        groundItem(TOOLS, ITEM_CRATE, px + TOOLS_DX, py + TOOLS_DY),
        groundItem(TUB, ITEM_CRATE, px + TUB_DX, py + TUB_DY, TUB_HUE),
        groundItem(BANNER, DemoGraphic::BANNER, px + BANNER_DX, py + BANNER_DY),
        groundItem(JOURNAL, ITEM_BOOK, px + JOURNAL_DX, py + JOURNAL_DY, JOURNAL_HUE),
    };
    // The server checks the map blocks the client holds, and the town's song plays.
    out.push_back(sm::mapBlockCheck());
    out.push_back(sm::playMusic(TOWN_SONG));
    (void)player;
    return out;
}

// The starting state, built once and shared by all callers, so it is not changed. An item that
// moves gets its own entry in the town's list, which movable searches first.
const std::vector<DemoTown::Movable>& movables() {
    namespace script = sm::script;
    using namespace DemoGraphic;
    // (The stacks with their places in the scripts: the coins on the ground are placed with
    // the player.)
    static const std::vector<DemoTown::Movable> items = {
        {script::COINS, uint16_t(ITEM_COINS), 250},
        {0x40000002, uint16_t(ITEM_CRATE), 1},
        {0x40000021, uint16_t(ITEM_COINS), 10, script::CHEST, 20, 30},
        {0x40000022, uint16_t(ITEM_COINS), 20, script::CHEST, 35, 30},
        {0x40000023, uint16_t(ITEM_COINS), 30, script::CHEST, 50, 30},
        {0x40000031, uint16_t(ITEM_SHIRT), 1},
        {0x40000050, uint16_t(ITEM_SHIRT), 1},
        {script::BAG, uint16_t(ITEM_BAG), 1},
        {script::BAG_COINS, uint16_t(ITEM_COINS), 40, script::BAG, 70, 90},
        {script::NEIGHBOUR_ITEM, uint16_t(ITEM_CRATE), 1},
    };
    return items;
}

// Null means the serial is not the town's, and callers use that as a test.
const char* townName(uint32_t serial) {
    for (const TownObject& o : kTown)
        if (o.serial == serial) return o.name;
    return nullptr;
}

Bytes corwinStatus() {
    sm::StatusFields corwin;
    corwin.serial = CORWIN;
    corwin.name = "Corwin";
    corwin.firstBar = corwin.secondBar = 40;
    return sm::mobileStatus(corwin);
}

// The even steps bring weather and the odd ones clear it: 0 rain, 1 clear, 2 snow, 3 clear, 4
// storm, 5 clear, and 6 is rain again.
Bytes weatherStep(unsigned n) {
    switch (n % 6) {
    case 0: return sm::weather(0, 40, 10);
    case 2: return sm::weather(2, 30, -5);
    case 4: return sm::weather(1, 50, 12);
    default: return sm::weather(255, 0, 10);
    }
}

} // namespace demo

// The journal gets all its pages at once, empty, so any page number from 1 to JOURNAL_PAGES can be
// used as an index straight away.
DemoTown::DemoTown() : journal(JOURNAL_PAGES) { skills[TAUGHT_SKILL] = TAUGHT_START; }

// Fixes the home cell and puts the player on it. The coins on the ground depend on that cell, so
// they are entered here; without it, part of the stack could not be left lying at a known place.
void DemoTown::placeAt(int px, int py) {
    homeX = x = px, homeY = y = py;
    putDown(*this, {sm::script::COINS, uint16_t(DemoGraphic::ITEM_COINS), 250, GROUND,
                    uint16_t(px + sm::script::COINS_DX), uint16_t(py + sm::script::COINS_DY)});
}

// True means the town has taken the message, even when there is nothing to send; false leaves it
// to the caller's other answers. Several cases return true without touching `out`, so it should be
// empty when passed in.
bool answerTown(DemoPlayer& p, const Bytes& m, std::vector<Bytes>& out) {
    if (m.empty()) return false;
    DemoTown& t = p.town;
    switch (m[0]) {
    case 0x02:
        if (m.size() < 7) return false;
        out = step(t, m);
        return true;
    case 0x06: {
        if (m.size() < 5) return false;
        // The top bit is a flag the client may set beside the serial; it has to go before the
        // serial is compared.
        out = useTownObject(p, field32(m, 1) & 0x7FFFFFFF);
        return !out.empty();
    }
    case 0x07:
        if (m.size() < 7) return false;
        out = pickUp(t, m);
        return true;
    case 0x08:
        if (m.size() < 14) return false;
        out = drop(p, m);
        return true;
    case 0x13:
        if (m.size() < 10) return false;
        out = equip(t, m);
        return true;
    case 0x22: {
        // A resynchronisation: the player where the shard has it.
        sm::PlayerUpdate at;
        at.serial = p.status.serial;
        at.hue = t.dead ? GHOST_HUE : 0;
        at.x = uint16_t(t.x), at.y = uint16_t(t.y);
        at.direction = t.facing;
        out = {sm::playerUpdate(at)};
        return true;
    }
    case 0x12: {
        if (m.size() < 5) return false;
        const uint8_t type = m[3];
        // Both types carry the spell's number at the start of their text.
        if (type == 39 || type == 86) {
            const uint16_t spell = leadingNumber(m, 4);
            if (spell < 1 || spell > 64) return false;
            if (t.dead) {
                out = {systemLine("The dead cast no spells.")};
                return true;
            }
            // Lightning (5) and the glow (9) rest on a mobile, so their cursor asks for an object;
            // the others also accept a place on the ground. The spell travels in the cursor id
            // until targetAnswer reads it back.
            out = {sm::targetRequest(spell == 5 || spell == 9 ? 0 : 1, SPELL_CURSOR + spell)};
            return true;
        }
        if (type == 0xC7) {
            std::string word(m.begin() + 4, m.end());
            word.resize(std::strlen(word.c_str()));
            // "bow" has its own action; any other word gets the second one.
            out = {sm::mobileAnimation(p.status.serial, word == "bow" ? 32 : 33, 5, 1, 0, 0, 0)};
            return true;
        }
        return false;
    }
    case 0x2C:
        // The choice after the death fade: the ghost walks on.
        if (m.size() < 2) return false;
        out = {systemLine("Your spirit rises. Find the healer to live again.")};
        return true;
    case 0x34:
        // The skills window asked for.
        if (m.size() < 10 || m[5] != 5) return false;
        out = skillWindow(t);
        return true;
    case 0x3A: {
        // A lock changed: the skill comes back with it.
        if (m.size() < 6) return false;
        const uint16_t skill = u16(m, 3);
        // Guards both arrays, which are indexed by the skill from 0, and keeps the lock to its
        // three settings.
        if (skill >= 49 || m[5] > 2) return false;
        t.locks[skill] = m[5];
        out = {sm::oneSkill({skill, t.skills[skill], t.skills[skill], t.locks[skill]})};
        return true;
    }
    // This answer, like those for trade, menus, queries, the gump and prompts, counts as taken
    // even when its helper finds it too short or not its own and returns nothing.
    case 0x6C: out = targetAnswer(p, m); return true;
    case 0x6F: out = tradeAnswer(p, m); return true;
    case 0x72:
        // War mode as asked.
        if (m.size() < 5) return false;
        out = {m};
        return true;
    case 0x7D: out = menuChoice(p, m); return true;
    case 0xAC: out = queryAnswer(m); return true;
    case 0xB1: out = guideAnswer(m, t.homeX, t.homeY); return true;
    case 0x9A:
    case 0xC2: out = promptAnswer(m); return true;
    case 0x95: {
        // The hue chosen for the tub: it shows in the world.
        if (m.size() < 9 || field32(m, 1) != TUB || u16(m, 5) != DYE_VALUE) return true;
        // Kept in the town, and the tub is then sent again under its own serial at its old place,
        // so the client recolours it instead of adding another.
        t.tubHue = u16(m, 7);
        out = {groundItem(TUB, DemoGraphic::ITEM_CRATE, t.homeX + TUB_DX, t.homeY + TUB_DY, t.tubHue),
               systemLine("The tub now holds dye " + std::to_string(t.tubHue) + ".")};
        return true;
    }
    case 0x98: {
        // A name asked for: the town's names and the player's.
        if (m.size() < 7) return false;
        const uint32_t serial = field32(m, 3);
        const char* name = serial == p.status.serial ? p.status.name.c_str() : townName(serial);
        if (!name) return false;
        out = {sm::nameReply(serial, name)};
        return true;
    }
    case 0x05: {
        // An attack: granted on the townsfolk, who do not fight back.
        if (m.size() < 5 || !townName(field32(m, 1)) || field32(m, 1) & 0x40000000) return false;
        const uint32_t serial = field32(m, 1);
        out = {sm::attackGranted(serial), sm::attackTarget(serial),
               says(serial, serial == SPIRIT ? "You cannot harm the dead." : "Put that away, friend!")};
        return true;
    }
    case 0xBF:
        // Only sub-command 6, the party, is the town's; the other 0xBF messages go back to the
        // caller.
        if (m.size() < 6 || u16(m, 3) != 6) return false;
        out = partyAnswer(p, m);
        return true;
    case 0xC5:
        // A map block reported for the check: the demo's blocks are all as they should be.
        return true;
    case 0x66:
    case 0x93: {
        // The journal's pages and header as the player wrote them: kept for the next opening.
        const sm::ClientBookMessage b = sm::readBookMessage(m);
        // Messages about another book are not taken, so the caller can still answer page requests
        // for its own.
        if (!b.ok || b.book != JOURNAL) return false;
        if (b.id == 0x93) {
            t.journalTitle = b.title.substr(0, 59);
            t.journalAuthor = b.author.substr(0, 29);
        } else if (b.page >= 1 && b.page <= JOURNAL_PAGES && !b.request) {
            std::vector<std::string>& page = t.journal[b.page - 1];
            // The message carries the whole page, so old lines go first; otherwise a shorter text
            // would keep the end of the longer one. At most 20 lines of 79 characters are kept.
            page.clear();
            for (size_t i = 0; i < b.lines.size() && i < 20; ++i) page.push_back(b.lines[i].substr(0, 79));
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace kvtest
