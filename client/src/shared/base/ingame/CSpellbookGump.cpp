/*
 * Runs the spellbook window and the single-spell icons that can be pulled out of it. Spells reads
 * the book's contents afresh, DrawPages paints the open pair of pages into frame 0 from that list,
 * and hitAt with IndexLineAt repeats the same layout to turn a point back into a spell, corner or
 * circle button. Mouse presses are counted, so that one click turns pages from OnHoverTick once
 * the double-click time has run out, while a double click casts from OnLButtonUp. Book and icons
 * share LastSpellIndex, which a cast from either sets and DrawPages marks. The layout constants
 * serve both drawing and hit testing and have to change together.
 */
#include "ingame/CSpellbookGump.h"

#include "core/KVReport.h"
#include "ingame/IngameHooks.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/SendOnCurrent.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"
#include "world/CContainerObj.h"
#include "world/CObjectManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

// The order is part of the data: the index gives the circle (index / 8 + 1), the icon art
// (ICON_ART + index) and the number sent to the server (index + 1). Fireball at index 17 is thus
// in circle 3, has art 2257 and is cast as 18, so a row moved or inserted would shift the spells
// after it.
const SpellInfo SpellTable[SPELL_COUNT] = {
    {"Clumsy (Uus Jux)", "U J", "12"},
    {"Create Food (In Mani Ylem)", "I M Y", "345"},
    {"Feeblemind (Rel Wis)", "R W", "42"},
    {"Heal (In Mani)", "I M", "346"},
    {"Magic Arrow (In Por Ylem)", "I P Y", "82"},
    {"Night Sight (In Lor)", "I \x4c", "67"}, // the letters I and L (the L written as its code)
    {"Reactive Armor (Sanct Flam)", "S F", "376"},
    {"Weaken (Des Mani)", "D M", "32"},
    {"Agility (Ex Uus)", "E U", "15"},
    {"Cunning (Uus Wis)", "U W", "52"},
    {"Cure (An Nox)", "A N", "34"},
    {"Harm (An Mani)", "A M", "26"},
    {"Magic Trap (In Jux)", "I J", "376"},
    {"Magic Untrap (An Jux)", "A J", "17"},
    {"Protection (Uus Sanct)", "U S", "347"},
    {"Strength (Uus Mani)", "U M", "52"},
    {"Bless (Rel Sanct)", "R S", "35"},
    {"Fireball (Vas Flam)", "V F", "87"},
    {"Magic Lock (An Por)", "A P", "713"},
    {"Poison (In Nox)", "I N", "2"},
    {"Telekinesis (Ort Por Ylem)", "O P Y", "15"},
    {"Teleport (Rel Por)", "R P", "15"},
    {"Unlock (Ex Por)", "E P", "17"},
    {"Wall of Stone (In Sanct Ylem)", "I S Y", "13"},
    {"Arch Cure (Vas An Nox)", "V A N", "345"},
    {"Arch Protection (Vas Uus Sanct)", "V U S", "3457"},
    {"Curse (Des Sanct)", "D S", "327"},
    {"Fire Field (In Flam Grav)", "I F G", "867"},
    {"Greater Heal (In Vas Mani)", "I V M", "3456"},
    {"Lightning (Por Ort Grav)", "P O G", "857"},
    {"Mana Drain (Ort Rel)", "O R", "856"},
    {"Recall (Kal Ort Por)", "K O P", "815"},
    {"Blade Spirits (In Jux Hur Ylem)", "I J H Y", "852"},
    {"Dispel Field (An Grav)", "A G", "3867"},
    {"Incognito (Kal In Ex)", "K I E", "132"},
    {"Magic Reflection (In Jux Sanct)", "I J S", "356"},
    {"Mind Blast (Por Corp Wis)", "P C W", "8527"},
    {"Paralyze (An Ex Por)", "A E P", "356"},
    {"Poison Field (In Nox Grav)", "I N G", "826"},
    {"Summ. Creature (Kal Xen)", "K X", "156"},
    {"Dispel (An Ort)", "A O", "357"},
    {"Energy Bolt (Corp Por)", "C P", "82"},
    {"Explosion (Vas Ort Flam)", "V O F", "857"},
    {"Invisibility (An Lor Xen)", "A L X", "12"},
    {"Mark (Kal Por Ylem)", "K P Y", "815"},
    {"Mass Curse (Vas Des Sanct)", "V D S", "3527"},
    {"Paralyze Field (In Ex Grav)", "I E G", "846"},
    {"Reveal (Wis Quas)", "W Q", "17"},
    {"Chain Lightning (Vas Ort Grav)", "V O G", "8517"},
    {"Energy Field (In Sanct Grav)", "I S G", "8567"},
    {"Flame Strike (Kal Vas Flam)", "K V F", "67"},
    {"Gate Travel (Vas Rel Por)", "V R P", "857"},
    {"Mana Vampire (Ort Sanct)", "O S", "8156"},
    {"Mass Dispel (Vas An Ort)", "V A O", "8357"},
    {"Meteor Swarm (Kal Des Flam Ylem)", "K D F Y", "1657"},
    {"Polymorph (Vas Ylem Rel)", "V Y R", "156"},
    {"Earthquake (In Vas Por)", "I V P", "1457"},
    {"Energy Vortex (Vas Corp Por)", "V C P", "8152"},
    {"Resurrection (An Corp)", "A C", "134"},
    {"Air Elemental (Kal Vas Xen Asta)", "K V X H", "156"},
    {"Summon Daemon (Kal Vas Xen Daem)", "K V X C", "1567"},
    {"Earth Elemental (Kal Vas Xen Tera)", "K V X Y", "156"},
    {"Fire Elemental (Kal Vas Xen Flam)", "K V X F", "1567"},
    {"Water Elemental (Kal Vas Xen Aqua)", "KVXAF", "156"},
};

// A spell index, not a spell number. As it starts at 0, a book that holds Clumsy shows the mark on
// that spell before anything has been cast.
int32_t LastSpellIndex = 0;

namespace {

constexpr int32_t ICON_ART = 2240;
constexpr int32_t LEFT_CORNER = 2235, RIGHT_CORNER = 2236;
constexpr int32_t FIRST_CIRCLE_BUTTON = 2225;
// Left edges of the eight circle buttons. DrawPages and hitAt both read them, so a button moved
// here keeps its click area under its picture.
constexpr int32_t CIRCLE_X[8] = {58, 93, 130, 164, 227, 260, 297, 332};
constexpr int32_t CIRCLE_Y = 175;
constexpr int32_t TITLE_FONT = 6, NAME_FONT = 9, RUNE_FONT = 8;
constexpr int32_t TITLE_HUE = 0, NAME_HUE = 648;
constexpr int32_t SPELL_SOUND = 85;
// The two types carry different text: the book sends the spell number and its own serial, the icon
// sends the spell number alone.
constexpr int32_t CAST_FROM_BOOK = 39, CAST_FROM_ICON = 86;

// Gives the left page of the pair that holds a page: 3 and 4 both give 3. Page 0 gives -1, so
// callers clamp or pass at least 1.
int32_t odd(int32_t page) { return page % 2 == 0 ? page - 1 : page; }

// The type goes out as one byte, so a new cast type has to stay within 0-255.
void sendCast(int32_t type, const char* text) {
    SendOnCurrentSocket<Msg{0x12}, MAX_TEXT_COMMAND_MESSAGE>(
        [&](MessageWriter& m) { BuildTextCommandPacket(m, uint8_t(type), text); });
}

struct PageSide {
    int32_t x, right;
};
// Left and right edges of the text area on the left page (index 0) and the right page (index 1).
// The loops over side rely on this order, since the page number is currentPage + side.
constexpr PageSide SIDES[2] = {{62, 182}, {225, 348}};
// The index names are drawn from y 46; a click picks its line counted from y 48, so the
// first name's top two rows, above 48, still belong to line 0.
constexpr int32_t INDEX_NAMES_TOP = 46, INDEX_LINE_ORIGIN = 48;

} // namespace

// Cuts the table name at the first " (", so "Heal (In Mani)" gives "Heal". An index outside the
// table gives an empty string instead of reading past it.
std::string SpellDisplayName(int32_t index) {
    if (index < 0 || index >= SPELL_COUNT) return "";
    std::string name = SpellTable[index].name;
    const size_t words = name.find(" (");
    return words == std::string::npos ? name : name.substr(0, words);
}

const char* CircleName(int32_t circle) {
    static const char* const names[8] = {"First Circle", "Second Circle", "Third Circle",   "Fourth Circle",
                                         "Fifth Circle", "Sixth Circle",  "Seventh Circle", "Eighth Circle"};
    return circle >= 1 && circle <= 8 ? names[circle - 1] : "Bad Circle";
}

// Digits count from 1: Heal's "346" reads as Garlic, Ginseng and Spiders' silk.
const char* ReagentName(char code) {
    static const char* const names[8] = {"Bloodmoss", "Nightshade",     "Garlic",        "Ginseng",
                                         "Mandrake root", "Spiders' silk", "Sulfurous ash", "Black pearl"};
    return code >= '1' && code <= '8' ? names[code - '1'] : "Bad reagent";
}

// --- the spellbook ---

CSpellbookGump::CSpellbookGump(int32_t gx, int32_t gy, CDynamicObj* book)
    : CBookGump(PlainBase{}, gx, gy, ART, book) {
    label = "spellbook gump";
    // Frame 0 is the open book, which DrawPages repaints; frame 1 is the minimized picture, drawn
    // once below. Draw and HitTest choose between them.
    SetFrameCount(2);
    int32_t w = 0, h = 0;
    GetGumpArtSize(ART, &w, &h);
    width = std::max(w, 1);
    height = std::max(h + 20, 1);
    // Rounds the row length up to a multiple of 8: a width of 401 gives 408, and 408 stays 408.
    stride = (width + 7) & ~7;
    frames[0] = std::make_unique<FrameBitmap>(width, height, stride);
    GetGumpArtSize(MINIMIZED_ART, &minimizedWidth, &minimizedHeight);
    frames[1] = std::make_unique<FrameBitmap>(std::max(minimizedWidth, 1), std::max(minimizedHeight, 1));
    DrawGumpArt(CopySpanTransparent, MINIMIZED_ART, 0, 0, frames[1]->surface());
    // Just gx is tested; when it is -1, gy is ignored and both coordinates are replaced.
    if (gx == -1) {
        x = GraphicManager::getGameplayWindowPixelWidth() / 2 - width / 2;
        y = GraphicManager::getGameplayWindowPixelHeight() / 2 - height / 2;
    }
    if (book && book->IsContainer()) {
        auto* container = static_cast<CContainerObj*>(book);
        // A container that already has a gump keeps it; the book takes the place when it is free.
        if (!container->containerGump) container->containerGump.set(this);
    }
    // Has to be set before the first DrawPages, which spaces the index names by it. The minimum of
    // 1 also keeps the division in IndexLineAt from dividing by 0.
    lineHeight9 = std::max(FontManager::CalcInfo(NAME_FONT, "Aq").height, 1);
    const std::vector<int32_t> spells = Spells();
    currentPage = 1;
    // The book opens on the circle of the last spell cast when it holds that spell; the left
    // page of a pair is odd.
    if (std::find(spells.begin(), spells.end(), LastSpellIndex) != spells.end())
        currentPage = uint16_t(odd(LastSpellIndex / 8 + 1));
    CGump::Link(new CButtonGump(3, 100, 21, 118, CButtonGump::PUSH, 0, CGump::Minimize, 0), this);
    // Comes after the page and line height are settled, because it paints from both. Called from a
    // constructor, this runs the version of this class even if a derived class overrides it.
    DrawPages();
    ingameHooks.playSound(SPELL_SOUND);
}

// The book is looked up by serial on each call instead of through a kept pointer, so a book that
// no longer exists gives an empty list. Amount 1 becomes index 0 and amount 64 becomes 63. Nothing
// is sorted or merged: a spell present twice is listed twice and gets two pages.
std::vector<int32_t> CSpellbookGump::Spells() const {
    std::vector<int32_t> spells;
    CDynamicObj* book = CObjectManager::FindObject(bookSerial);
    if (!book || !book->IsContainer()) return spells;
    for (CObj* c = static_cast<CContainerObj*>(book)->firstContent; c; c = c->worldNext)
        if (c->amount >= 1 && c->amount <= SPELL_COUNT) spells.push_back(c->amount - 1);
    return spells;
}

// Repaints the whole open pair from the book's present contents and refreshes spellCount and
// pageCount, which the page-turning methods and hitAt depend on. A change of currentPage or
// LastSpellIndex shows in the frame after the next call.
void CSpellbookGump::DrawPages() {
    const std::vector<int32_t> spells = Spells();
    spellCount = uint16_t(spells.size());
    // One page follows the index for each spell: 20 spells make 28 pages, and the spell at
    // position 0 stands on page 9.
    pageCount = uint16_t(INDEX_PAGES + spellCount);
    // Spells may have left the book since the last draw. With 10 pages remaining and page 13 open,
    // the book falls back to page 9, the left page of the last pair.
    if (currentPage > pageCount) currentPage = uint16_t(odd(std::max<int32_t>(pageCount, 1)));
    FrameBitmap& b = *frames[0];
    const Surface whole = b.surface();
    // The frame is reused from one pair to the next, so the old pages are wiped before the new
    // ones are drawn.
    std::fill(b.pixels.begin(), b.pixels.end(), uint16_t(0));
    DrawGumpArt(CopySpanTransparent, ART, 0, 0, whole);
    if (currentPage > 1) DrawGumpArt(CopySpanTransparent, LEFT_CORNER, 50, 8, whole);
    // The right corner appears when a page lies beyond the open pair. With 28 pages, pair 25/26
    // shows it (26 < 28) and pair 27/28 does not. hitAt and NextPages use the same test.
    if (currentPage + 1 < pageCount) DrawGumpArt(CopySpanTransparent, RIGHT_CORNER, 321, 8, whole);
    for (int32_t i = 0; i < 8; ++i) DrawGumpArt(CopySpanTransparent, FIRST_CIRCLE_BUTTON + i, CIRCLE_X[i], CIRCLE_Y, whole);
    // Text is placed by its baseline, so the baseline is added to the wanted top edge in the calls
    // below.
    const int32_t bt = FontManager::CalcInfo(TITLE_FONT, "Aq").baseline;
    const int32_t bn = FontManager::CalcInfo(NAME_FONT, "Aq").baseline;
    for (int32_t side = 0; side < 2; ++side) {
        const PageSide& s = SIDES[side];
        // Keeps long text from running onto the other page. The clipped surface still uses the
        // coordinates of the whole frame, which is why s.x is passed to the draws as it is.
        const Surface page = ClippedSurface(whole, ScreenRect{s.x, 10, s.right, 194});
        const int32_t number = currentPage + side;
        if (number <= INDEX_PAGES) {
            FontManager::DrawString(page, side ? 269 : 106, bt + 10, TITLE_FONT, TITLE_HUE, "INDEX");
            FontManager::DrawString(page, s.x, bt + 30, TITLE_FONT, TITLE_HUE, CircleName(number));
            int32_t row = 0;
            for (int32_t spell : spells) {
                // Rows count just the spells of this circle, in content order. IndexLineAt counts
                // the same way; if the two differed, a click would pick another spell than the one
                // shown.
                if (spell / 8 + 1 != number) continue;
                const int32_t ly = INDEX_NAMES_TOP + row * lineHeight9;
                FontManager::DrawStringBufEllips(page, s.x, ly + bn, NAME_FONT, NAME_HUE, SpellDisplayName(spell).c_str());
                // The last spell cast gets a mark at the top of the page and one beside its line.
                // They are drawn on the whole surface because x 184 and 203 lie between the two
                // pages, outside both clip areas.
                if (spell == LastSpellIndex) {
                    DrawGumpArt(CopySpanTransparent, side ? 2222 : 2221, side ? 203 : 184, side ? 3 : 2, whole);
                    DrawGumpArt(CopySpanTransparent, side ? 2224 : 2223, side ? 203 : 184, ly + 6, whole);
                }
                ++row;
            }
            continue;
        }
        // An odd page count leaves the last right page blank: with 3 spells there are 11 pages,
        // and pair 11/12 has nothing for page 12.
        if (number > pageCount) continue;
        const int32_t position = number - INDEX_PAGES - 1;
        if (position < 0 || position >= int32_t(spells.size())) continue;
        const int32_t spell = spells[size_t(position)];
        int32_t iw = 0, ih = 0;
        GetGumpArtSize(ICON_ART + spell, &iw, &ih);
        const char* circle = CircleName(spell / 8 + 1);
        const int32_t cw = FontManager::CalcInfo(TITLE_FONT, circle).width;
        const int32_t box = side ? 123 : 120;
        // Centres the circle name in the page, then keeps it clear of the corner art. A name 80
        // wide starts at 62 + (120 - 80) / 2 = 82 on the left page, or further right if the corner
        // reaches past that; on the right page it starts no further than 321, where that corner
        // begins.
        int32_t cx = s.x + (box - cw) / 2;
        if (!side) cx = std::max(cx, 50 + GumpArtWidth(LEFT_CORNER));
        else cx = std::min(cx, 321);
        FontManager::DrawString(page, cx, bt + 10, TITLE_FONT, TITLE_HUE, circle);
        const int32_t nameX = (side ? 227 : 64) + iw + 4;
        // What remains of the page beside the icon. For an icon 44 wide on the left page the name
        // starts at 64 + 44 + 4 = 112 and has 118 - 48 = 70, which ends at the page's edge, 182.
        // The minimum of 1 covers an icon as wide as the page.
        const int32_t nameWidth = std::max((side ? 121 : 118) - (iw + 4), 1);
        const std::string name = SpellDisplayName(spell);
        const int32_t nameHeight =
            FontManager::DrawstringBuf(page, nameX, 34, TITLE_FONT, TITLE_HUE, name.c_str(), nameWidth);
        // The name may wrap, so the runes are placed by the height its drawing returned: the top
        // at 34, plus that height, plus a gap of 4.
        FontManager::DrawstringBuf(page, nameX, nameHeight + 38, RUNE_FONT, NAME_HUE, SpellTable[spell].runes, nameWidth);
        DrawGumpArt(CopySpanTransparent, ICON_ART + spell, s.x, 40, whole);
        // Repeats one piece of art across the page to make a rule under the icon; the clip cuts
        // off the last piece. Without the width test, art of width 0 would leave dx unchanged and
        // the loop would not end.
        for (int32_t dx = s.x; dx < s.right && GumpArtWidth(2101) > 0; dx += GumpArtWidth(2101))
            DrawGumpArt(CopySpanTransparent, 2101, dx, ih + 44, page);
        FontManager::DrawString(page, s.x, bt + ih + 48, TITLE_FONT, TITLE_HUE, "Reagents:");
        int32_t ry = bn + ih + 64;
        // One line for each digit, 14 pixels apart, in the order of the table.
        for (const char* r = SpellTable[spell].reagents; *r; ++r, ry += 14)
            FontManager::DrawString(page, s.x, ry, NAME_FONT, NAME_HUE, ReagentName(*r));
        if (spell == LastSpellIndex) {
            DrawGumpArt(CopySpanTransparent, side ? 2222 : 2221, side ? 203 : 184, side ? 3 : 2, whole);
            DrawGumpArt(CopySpanTransparent, side ? 2224 : 2223, side ? 203 : 184, 40, whole);
        }
    }
}

// Takes either page of a pair and opens the pair. With 28 pages, a request for page 40 gives 39
// and is clamped to 27, and page 0 gives -1 and is clamped to 1. Asking for the pair already open
// neither redraws nor plays the sound.
void CSpellbookGump::OpenPair(int32_t page) {
    const int32_t target = std::clamp(odd(page), 1, std::max(odd(pageCount), 1));
    if (target == currentPage) return;
    currentPage = uint16_t(target);
    DrawPages();
    ingameHooks.playSound(SPELL_SOUND);
}

void CSpellbookGump::NextPages() {
    if (currentPage + 1 < pageCount) OpenPair(currentPage + 2);
}

void CSpellbookGump::PrevPages() {
    if (currentPage > 1) OpenPair(currentPage - 2);
}

// The argument is Hit::corner as hitAt sets it: 0 for the left corner, 1 for the right.
void CSpellbookGump::OnCornerClick(int32_t right) {
    if (right) NextPages();
    else PrevPages();
}

// Jumps to an end of the book. pageCount may be even, and OpenPair turns it into the left page of
// the last pair.
void CSpellbookGump::OnCornerDoubleClick(int32_t right) {
    if (right) OpenPair(pageCount);
    else if (currentPage > 1) OpenPair(1);
}

int32_t CSpellbookGump::IndexLineAt(int32_t px, int32_t py) const {
    if (currentPage > INDEX_PAGES || py < INDEX_NAMES_TOP || py > 194 || lineHeight9 <= 0) return -1;
    int32_t side = -1;
    for (int32_t s = 0; s < 2; ++s)
        if (px >= SIDES[s].x && px <= SIDES[s].right) side = s;
    if (side < 0) return -1;
    const int32_t circle = currentPage + side;
    if (circle > INDEX_PAGES) return -1;
    const int32_t line = py < INDEX_LINE_ORIGIN ? 0 : (py - INDEX_LINE_ORIGIN) / lineHeight9;
    int32_t row = 0;
    const std::vector<int32_t> spells = Spells();
    for (int32_t spell : spells) {
        if (spell / 8 + 1 != circle) continue;
        if (row++ == line) return spell;
    }
    return -1;
}

// Tests the areas independently, so more than one field may be set and the caller's order of
// checks decides. indexSpell and iconSpell exclude each other, because one needs an index pair and
// the other a spell pair.
CSpellbookGump::Hit CSpellbookGump::hitAt(int32_t px, int32_t py) const {
    Hit hit;
    int32_t w = 0, h = 0;
    // The size of the first circle button stands for that of the other seven.
    GetGumpArtSize(FIRST_CIRCLE_BUTTON, &w, &h);
    for (int32_t i = 0; i < 8; ++i)
        if (py >= CIRCLE_Y && py < CIRCLE_Y + h && px >= CIRCLE_X[i] && px < CIRCLE_X[i] + w) hit.circle = i + 1;
    GetGumpArtSize(LEFT_CORNER, &w, &h);
    // A corner can be hit just when DrawPages has drawn it, hence the same page tests here.
    if (currentPage > 1 && px >= 50 && px < 50 + w && py >= 8 && py < 8 + h) hit.corner = 0;
    GetGumpArtSize(RIGHT_CORNER, &w, &h);
    if (currentPage + 1 < pageCount && px >= 321 && px < 321 + w && py >= 8 && py < 8 + h) hit.corner = 1;
    hit.indexSpell = IndexLineAt(px, py);
    if (currentPage > INDEX_PAGES) {
        const std::vector<int32_t> spells = Spells();
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t position = currentPage + side - INDEX_PAGES - 1;
            if (position < 0 || position >= int32_t(spells.size())) continue;
            GetGumpArtSize(ICON_ART + spells[size_t(position)], &w, &h);
            if (px >= SIDES[side].x && px < SIDES[side].x + w && py >= 40 && py < 40 + h)
                hit.iconSpell = spells[size_t(position)];
        }
    }
    return hit;
}

// Sends the cast, moves the mark to this spell and minimizes the book. For index 17 the text is
// "18" followed by the book's serial. An index outside the table sends nothing and leaves the book
// as it was.
void CSpellbookGump::Cast(int32_t spell) {
    if (spell < 0 || spell >= SPELL_COUNT) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", spell + 1, int32_t(bookSerial));
    sendCast(CAST_FROM_BOOK, text);
    LastSpellIndex = spell;
    CGump::Minimize(this);
    // Repaints the open frame even though the book is now minimized, so that the mark is in its
    // new place when the book is restored. It has to follow the change of LastSpellIndex.
    DrawPages();
}

void CSpellbookGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    currentFrame = minimized ? 1 : 0;
    DrawFrame(rect);
    // The minimize button is a child and belongs to the open book, so the small picture is drawn
    // without it.
    if (!minimized) DrawChildren(rect);
}

int32_t CSpellbookGump::HitTest(int32_t hx, int32_t hy) {
    // The frame is chosen here as well as in Draw, because a hit may be tested after the book
    // changed state and before it is drawn again.
    currentFrame = minimized ? 1 : 0;
    return visible && WindowSteps::OpaqueAt(CurrentBitmap(), hx, hy);
}

// Records where the press began. The later click handlers use this point instead of the release
// point, so a small slip of the pointer does not change what was clicked.
void CSpellbookGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 0);
    mouseDown = 1;
    moved = 0;
    pressX = px;
    pressY = py;
    CountPress(&clickState, &clickTime);
    // Decides what a drag will do: from a spell's icon it pulls out a spell icon, from elsewhere,
    // or on the minimized book, it moves the window.
    spellUnderPress = minimized ? -1 : hitAt(px, py).iconSpell;
}

void CSpellbookGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!mouseDown) return;
    if (spellUnderPress >= 0) {
        // Up to 4 pixels across and 5 down the press still counts as a click; a fifth pixel
        // sideways begins the pull.
        if (std::abs(px - pressX) <= 4 && std::abs(py - pressY) <= 5) return;
        // The icon is pulled out of the book: an open one is raised, else one is made.
        int32_t sx = px, sy = py;
        // The icon is a window of its own and is placed on the screen, while px and py are
        // relative to the book.
        CGump::GumpToScreenCoords(this, &sx, &sy);
        CGump* icon = nullptr;
        // Searches the top-level windows so that a spell with an open icon gets no second one.
        for (CGump* g = CGumpManager::topGump; g && !icon; g = g->nextSibling)
            if (g->IsAlive() && g->IsSpellIconGump() && static_cast<CSpellIconGump*>(g)->spellIndex == spellUnderPress)
                icon = g;
        if (icon) {
            // The open icon comes to the pointer, its centre under it.
            CGump::BringToFront(icon, 0);
            icon->x = sx - icon->width / 2;
            icon->y = sy - icon->height / 2;
        } else {
            icon = new CSpellIconGump(sx - 20, sy - 20, spellUnderPress);
            CGump::Link(icon, nullptr);
        }
        auto* spellIcon = static_cast<CSpellIconGump*>(icon);
        // The icon never saw the button go down, so its press state is filled in here as if it had
        // been pressed at its centre. Without dragging set, its OnMouseDrag would return at once.
        spellIcon->dragging = 1;
        spellIcon->mouseDown = 1;
        spellIcon->dragX = icon->width / 2;
        spellIcon->dragY = icon->height / 2;
        spellIcon->pressX = icon->x;
        spellIcon->pressY = icon->y;
        // Ends the press on the book before the icon takes the mouse; the release goes to the
        // icon, and the book must not count a click or keep moving.
        spellUnderPress = -1;
        mouseDown = 0;
        clickState = 0;
        MouseManager::SetCapture(icon);
        return;
    }
    if (!moved && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
        moved = 1;
        clickState = 0;
    }
    // Coordinates are relative to the book, so once it has moved, the pointer is back at pressX,
    // pressY and the difference is just the new step. That is why the press point is not updated.
    if (moved) CGump::MoveBy(this, px - pressX, py - pressY, 1);
}

// Handles the single click. It waits until the double-click time has passed, since the same first
// click may turn out to be the start of a cast.
void CSpellbookGump::OnHoverTick() {
    // A first click held past the double-click time moves the book instead.
    if (!ExpireFirstClick(&clickState, clickTime, mouseDown, &moved) || mouseDown) return;
    if (minimized) return;
    const Hit hit = hitAt(pressX, pressY);
    if (hit.circle) OpenPair(hit.circle);
    else if (hit.corner >= 0) OnCornerClick(hit.corner);
    else if (hit.indexSpell >= 0) {
        const std::vector<int32_t> spells = Spells();
        const auto it = std::find(spells.begin(), spells.end(), hit.indexSpell);
        // Turns a content position into its page: position 5 is page 14, and OpenPair shows pair
        // 13/14. For a spell held twice, find gives the first.
        if (it != spells.end()) OpenPair(INDEX_PAGES + 1 + int32_t(it - spells.begin()));
    }
}

// Ends the press and handles the double click: it restores a minimized book, jumps from a corner,
// or casts the spell under the press point. The capture is given up first, before the window
// changes.
void CSpellbookGump::OnLButtonUp(int32_t, int32_t) {
    const bool doubleClick = ReleaseCountedPress(&mouseDown, &moved, &clickState);
    spellUnderPress = -1;
    MouseManager::ReleaseCaptureOf(this);
    if (!doubleClick) return;
    if (minimized) {
        CGump::Restore(this);
        return;
    }
    const Hit hit = hitAt(pressX, pressY);
    if (hit.corner >= 0) OnCornerDoubleClick(hit.corner);
    else if (hit.iconSpell >= 0) Cast(hit.iconSpell);
    else if (hit.indexSpell >= 0) Cast(hit.indexSpell);
}

// Gives null for a missing book or one that is not a container. The window is linked without a
// parent, which makes it a top-level one.
CGump* OpenSpellbook(CDynamicObj* book) {
    if (!book || !book->IsContainer()) return nullptr;
    auto* g = new CSpellbookGump(-1, -1, book);
    CGump::Link(g, nullptr);
    return g;
}

// --- the spell icon ---

CSpellIconGump::CSpellIconGump(int32_t gx, int32_t gy, int32_t spell)
    : CGump(gx, gy, nullptr, nullptr, 1, 0, 0), spellIndex(std::clamp(spell, 0, SPELL_COUNT - 1)) {
    label = "spellicon gump";
    gumpArt = ICON_ART + spellIndex;
    int32_t w = 0, h = 0;
    GetGumpArtSize(gumpArt, &w, &h);
    // Width is rounded up to a multiple of 8 so that it can serve as the stride too: art 44 wide
    // gives 48. The minimums keep the bitmap from being empty when the art has no size.
    width = std::max((w + 7) & ~7, 8);
    height = std::max(h, 1);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, stride);
    DrawGumpArt(CopySpanTransparent, gumpArt, 0, 0, frames[0]->surface());
}

void CSpellIconGump::Draw(const ScreenRect& rect) {
    if (visible) DrawFrame(rect);
}

int32_t CSpellIconGump::HitTest(int32_t hx, int32_t hy) {
    return visible && WindowSteps::OpaqueAt(CurrentBitmap(), hx, hy);
}

// dragX and dragY hold the pointer within the icon, whereas pressX and pressY hold the icon's own
// position, unlike in the book. OnMouseDrag needs the first to move the icon and the second to
// tell a drag from a click.
void CSpellIconGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 0);
    dragging = 1;
    mouseDown = 1;
    moved = 0;
    dragX = px;
    dragY = py;
    pressX = x;
    pressY = y;
    CountPress(&clickState, &clickTime);
}

void CSpellIconGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!dragging) return;
    // The pointer is measured within the icon, so the distance from the grab point is the step
    // still to be made; after the move it is 0 again.
    if (px != dragX || py != dragY) CGump::MoveBy(this, px - dragX, py - dragY, 1);
    // The icon follows the pointer, so the pointer's way shows in the icon's own: once it is
    // more than 4 pixels from where the press found it, the press is a drag and counts no click.
    if (mouseDown && (std::abs(x - pressX) > 4 || std::abs(y - pressY) > 4)) {
        moved = 1;
        clickState = 0;
    }
}

// A single click does nothing here, so the result is ignored; the call just lets an old first
// click lapse.
void CSpellIconGump::OnHoverTick() { ExpireFirstClick(&clickState, clickTime, mouseDown, &moved); }

// Casts on a double click that did not become a drag. The text is the spell number alone, so index
// 17 sends "18" and no book is named. moved is cleared last because the test above it still needs
// the value.
void CSpellIconGump::OnLButtonUp(int32_t, int32_t) {
    dragging = mouseDown = 0;
    MouseManager::ReleaseCaptureOf(this);
    if (clickState == 2 && !moved) {
        clickState = 0;
        char text[16];
        std::snprintf(text, sizeof text, "%d", spellIndex + 1);
        sendCast(CAST_FROM_ICON, text);
        LastSpellIndex = spellIndex;
    }
    moved = 0;
}

void CSpellIconGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }
