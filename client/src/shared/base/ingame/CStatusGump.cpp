/*
 * Shows a mobile's status as a full window or a small bar, and lets small bars snap into dock
 * groups that move and close together. A record enters through UpdateStatusBars, SetRecord copies
 * it into the fields, and Update redraws three frames from them: the full art, the small art and
 * one overlay for bars and texts. Draw lays the overlay over the frame of the current form. A drag
 * picks a snap target, the button release docks to it, and Undock takes the bar out again. Bars
 * link to each other by raw pointers, so Close clears what the remaining bars in g_bars still hold
 * of the closing one.
 */
#include "ingame/CStatusGump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CMapGump.h"
#include "ingame/CTargetGump.h"
#include "ingame/PartyList.h"
#include "ingame/PlayerStatus.h"
#include "ingame/PlayerWindows.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/hue.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

// A null entry is a free slot: the constructor takes the first one and Close nulls it again. With
// all ten taken, a further party bar still opens but stands in no slot.
CStatusGump* CStatusGump::partyStatusBars[SLOTS] = {};
CStatusGump* CStatusGump::otherStatusBars[SLOTS] = {};
// Goes up in the constructor and down in Close for each bar, including those that hold no slot,
// such as the player's own outside a party.
int32_t CStatusGump::barCount = 0;

namespace {

// Every bar alive, registered or not: a closing bar is cleared from all of them.
std::vector<CStatusGump*> g_bars;

// Size and left edge of a fill on the overlay. A full bar's clip rectangle runs from x 34 to 34 +
// 109 = 143.
constexpr int32_t BAR_W = 109, BAR_H = 11, BAR_X = 34;
constexpr int32_t TEXT_HUE = 902;
// The Windows virtual key code of Alt. Held while the left button is released, it takes the bar
// out of its group.
constexpr uint32_t VK_MENU = 0x12;

// Rounds up to a multiple of 8: 8 stays 8 and 9 becomes 16. 0 stays 0, so the constructor applies
// its own minimum afterwards.
int32_t round8(int32_t v) { return (v + 7) & ~7; }

// DrawString is given baselines, so Update adds its row offsets to this value instead of using the
// tops of the lines.
int32_t baseline() { return FontManager::CalcInfo(1, "Aq").baseline; }

// Zero is the empty pixel: HitTest lets the pointer through where a frame holds it.
void clearFrame(FrameBitmap* b) {
    if (b) std::fill(b->pixels.begin(), b->pixels.end(), uint16_t(0));
}

// The pointer is looked up in g_bars before it is dereferenced, so a bar that has already left the
// list is rejected without being read.
bool liveBar(CStatusGump* b) {
    return b && std::find(g_bars.begin(), g_bars.end(), b) != g_bars.end() && b->IsAlive();
}

} // namespace

// The steps depend on their order: Update returns at once without all three frames, so sizes and
// frames must be ready before AddPartyButtons and Update run.
CStatusGump::CStatusGump(CMobile* mobile, bool smallForm) : CGump(0, 0, nullptr, mobile, 3, 0, 0) {
    label = "status gump";
    gumpArt = ART;
    const bool player = mobile && mobile->IsPlayer();
    // The player can be a party member too, and the own bar then takes a party slot. Outside a
    // party the player's bar takes no slot at all.
    const bool party = mobile && PartyList::IsMember(mobile->serial);
    // 1. Registration.
    if (party) {
        for (CStatusGump*& slot : partyStatusBars)
            if (!slot) {
                slot = this;
                break;
            }
    } else if (!player) {
        CStatusGump** free = nullptr;
        for (CStatusGump*& slot : otherStatusBars)
            if (!slot) {
                free = &slot;
                break;
            }
        // With ten other bars open, the one in the last slot gives way and the first nine stay.
        // Close nulls only slots that hold the closing bar itself, so the new bar's entry is not
        // wiped by the old one's end.
        if (!free) {
            CStatusGump* old = otherStatusBars[SLOTS - 1];
            if (old) old->Destroy(1);
            otherStatusBars[SLOTS - 1] = this;
            uiHooks.showSystemMessage(0, 3,
                                      "You have too many non-party status bars open, reusing old status bar for new one.");
        } else {
            *free = this;
        }
    }
    ++barCount;
    g_bars.push_back(this);
    // 2. The mobile points back.
    if (mobile) mobile->AttachGump(this);
    // Sizes: the full form's width rounded up to 8, the small form of its kind.
    GetGumpArtSize(ART, &width, &height);
    // The minimums here and below keep the frames from being empty if an art reports a size of 0.
    width = std::max(round8(width), 8);
    height = std::max(height, 1);
    stride = width;
    GetGumpArtSize(player ? 2051 : 2052, &minimizedWidth, &minimizedHeight);
    minimizedWidth = std::max(minimizedWidth, 1);
    minimizedHeight = std::max(minimizedHeight, 1);
    // 3. Centred on the pointer, kept before the window's last column and row.
    int32_t hx = 0, hy = 0;
    MouseManager::GetHotSpotPosition(hx, hy);
    const int32_t W = BackBuffer.width, H = BackBuffer.height;
    const int32_t w = smallForm ? minimizedWidth : width, h = smallForm ? minimizedHeight : height;
    x = std::max(hx - minimizedWidth / 2, 0);
    y = std::max(hy - minimizedHeight / 2, 0);
    // In a window 640 wide, a form 200 wide at x 500 would end at 700, so x becomes 640 - 200 - 1
    // = 439 and column 639 stays free.
    if (x + w >= W - 1) x = W - w - 1;
    if (y + h >= H - 1) y = H - h - 1;
    // A form larger than the window makes the values above negative. This pins it to the top left
    // corner instead.
    x = std::max(x, 0);
    y = std::max(y, 0);
    restoreX = x;
    restoreY = y;
    minimized = smallForm ? 1 : 0;
    // 4. Frames, buttons, contents.
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    frames[1] = std::make_unique<FrameBitmap>(minimizedWidth, minimizedHeight);
    // The overlay is shared by both forms, so in each direction it takes the larger of the two
    // sizes.
    frames[2] = std::make_unique<FrameBitmap>(std::max(width, frames[1]->width), std::max(height, frames[1]->height));
    AddPartyButtons();
    // AddPartyButtons has already drawn a party member's bar, and this call then finds the look
    // unchanged. For other bars this is the first drawing.
    Update();
    CGump::Link(new CButtonGump(240, 112, 263, 136, CButtonGump::PUSH, 0, StatusMinimizeCallback, 0), this);
}

// Null when the bar has no owner or the owner is no mobile, so callers check the result. The cast
// relies on the IsMobile test before it.
CMobile* CStatusGump::Mobile() const {
    if (!owner || !owner->IsMobile()) return nullptr;
    return static_cast<CMobile*>(owner);
}

// Asked anew at each call, so the look follows a mobile that joins or leaves the party. The slot,
// in contrast, is chosen once in the constructor.
bool CStatusGump::inParty() const {
    CMobile* m = Mobile();
    return m && PartyList::IsMember(m->serial);
}

void CStatusGump::SetRecord(const StatusRecord& r) {
    // The length copied is that of the record's name, which therefore must not exceed the 31 bytes
    // of the field. The forced zero ends the text even if the record's name fills it.
    std::memcpy(name, r.name, sizeof r.name);
    name[sizeof name - 1] = 0;
    female = r.sexOrForm;
    strength = r.strength;
    dexterity = r.dexterity;
    intelligence = r.intelligence;
    hits = r.firstBar;
    maxHits = r.secondBar;
    // The record holds stamina before mana, while Update draws mana above stamina. Keep the two
    // orders apart when changing either.
    stamina = r.further[0];
    maxStamina = r.further[1];
    mana = r.further[2];
    maxMana = r.further[3];
    gold = r.gold;
    armour = r.lastValues[0];
    weight = r.lastValues[1];
    // Only marks the bar. The new values appear when Update next runs, directly or through Draw.
    needsRedraw = 1;
}

// Can be called again for an open bar whose mobile has joined the party: the test on the first
// button keeps the pair from being added twice.
void CStatusGump::AddPartyButtons() {
    CMobile* m = Mobile();
    if (!m || !PartyList::IsMember(m->serial) || partyButtons[0]) return;
    const int32_t arts[2][2] = {{2360, 2362}, {2361, 2362}};
    for (int32_t i = 0; i < 2; ++i) {
        // The buttons sit at y 20 and 33, the same rows as the hits and mana bars of a party
        // member's small form.
        auto* b = new CButtonGump(16, i == 0 ? 20 : 33, CButtonGump::PUSH, 0, ButtonPressCallback, arts[i][0],
                                  arts[i][1], 1);
        // HandleButtonPress tells the two buttons apart by this number, 0 for the upper and 1 for
        // the lower.
        b->id = i;
        b->storeIdInOwner = 1;
        CGump::Link(b, this);
        partyButtons[i] = b;
    }
    Update();
}

// Draws the empty bar, then the fill over its left part. It adds to the overlay without clearing
// it, so Update must have emptied that frame first.
void CStatusGump::drawFill(int32_t by, int32_t value, int32_t maximum, int32_t fillArt, int32_t hueEntry,
                           bool partyBackground) {
    FrameBitmap& overlay = *frames[2];
    const Surface s = overlay.surface();
    DrawGumpArt(CopySpanTransparent, partyBackground ? 40 : 2053, BAR_X, by, s);
    // A maximum of 0, or one below the value, fills the whole bar.
    int32_t fill = BAR_W;
    // Rounded down: 50 of 200 gives 109 * 50 / 200 = 27 pixels, and 1 of 200 gives 0, which leaves
    // just the empty bar.
    if (maximum > 0 && value <= maximum) fill = int32_t(int64_t(BAR_W) * value / maximum);
    fill = std::clamp(fill, 0, BAR_W);
    if (fill <= 0) return;
    // The art keeps its place and is cut at the right edge, so a low value shortens the fill
    // instead of squeezing it. A hueEntry of 0 means no hue, so the first entry of the table
    // cannot be chosen here.
    DrawGumpArtClipped(hueEntry ? HueSpanTransparent : CopySpanTransparent, fillArt,
                       ScreenRect{BAR_X, by, BAR_X + fill, by + BAR_H}, BAR_X, by, s, hueEntry);
}

// Gathers what the drawing depends on. Anything new that Update draws from must be added to Look
// as well, or a change in it would leave the old picture standing.
CStatusGump::Look CStatusGump::currentLook(CMobile* m) const {
    Look l;
    // The frame pointers belong to the look, so a frame that has been replaced is filled again.
    for (size_t i = 0; i < 3; ++i) l.frames[i] = frames[i].get();
    l.player = m->IsPlayer();
    l.party = inParty();
    l.editing = nameEdit != nullptr;
    l.pixel565 = use565 != 0;
    l.minimized = minimized;
    l.statusFlags = m->statusFlags;
    std::memcpy(l.name, name, sizeof name);
    // Asked only where the drawing asks (it is not a plain read: it ends a criminal warning).
    if (l.player && !l.party) l.warMode = uiHooks.playerInWarMode();
    const bool named = name[0] || nameEdit;
    // Other mobiles' bars need notoriety for the hue of the small art. A party member's bar has no
    // such art and needs it just for the name on the small form, so it is not asked for otherwise.
    if (!l.player && (!l.party || (named && minimized))) {
        l.notoriety = m->GetNotoriety();
        l.notorietyHue = GetNotorietyHue(l.notoriety);
    }
    // Without a name or an open name field Update stops before any text, so the font is not
    // measured.
    if (named) l.baseline = baseline();
    l.values = {female, strength, dexterity, intelligence, hits, maxHits, stamina, maxStamina, mana, maxMana, gold,
                armour, weight};
    return l;
}

// Answers a waiting target cursor, then compares the current look with the one last drawn and
// redraws all three frames if they differ or needsRedraw is set. Without a mobile the old picture
// stays.
void CStatusGump::Update() {
    CMobile* m = Mobile();
    if (!m || frames.size() < 3 || !frames[0] || !frames[1] || !frames[2]) return;
    // 2. A party button's cast answers the next target cursor with this mobile.
    if (autoTargetPending && playerWindowHooks.targetCursorUp()) {
        // Cleared before the hooks are called, so one button press answers one cursor.
        autoTargetPending = 0;
        playerWindowHooks.targetObject(m);
        playerWindowHooks.clearTargetCursor();
    }
    // The comparison comes after the pending target, because an unchanged bar returns here and
    // would otherwise leave the cursor waiting.
    const Look look = currentLook(m);
    if (drawn && !needsRedraw && look == drawnLook) return;
    drawnLook = look;
    drawn = true;
    const bool player = look.player;
    const bool party = look.party;
    // 3. The forms' art.
    clearFrame(frames[0].get());
    DrawGumpArt(CopySpanTransparent, ART, 0, 0, frames[0]->surface());
    clearFrame(frames[1].get());
    // A party member's small frame stays empty, with bars and name drawn straight onto it. HitTest
    // makes up for the missing art by taking the whole rectangle.
    if (!party) {
        if (player) {
            DrawGumpArt(CopySpanTransparent, look.warMode ? 2055 : 2051, 0, 0, frames[1]->surface());
        } else {
            const int32_t code = look.notoriety;
            // Notoriety codes 3 and 4 show the art in its own colours. Other hues are passed less
            // 1, since hue numbers count from 1 and table entries from 0.
            const int32_t hue = (code == 3 || code == 4) ? 0 : GetNotorietyHue(code);
            DrawGumpArt(hue ? HueSpanTransparent : CopySpanTransparent, 2052, 0, 0, frames[1]->surface(),
                        hue ? hue - 1 : 0);
        }
    }
    clearFrame(frames[2].get());
    // Cleared before the return for a nameless bar, so such a bar counts as drawn and is not
    // redrawn until its look changes or a redraw is asked for.
    needsRedraw = 0;
    // 4. Nothing more until a name is known.
    if (!name[0] && !nameEdit) return;
    const int32_t b = look.baseline;
    if (minimized) {
        // 5. The bars.
        if (party) {
            // Flag 0x04 wins over 0x08: with both set the hue is 368, with 0x08 alone 53, and with
            // neither the fill keeps its own colours.
            const int32_t hitsHue = (m->statusFlags & 0x04) ? 368 : (m->statusFlags & 0x08) ? 53 : 0;
            drawFill(20, hits, maxHits, 41, hitsHue ? hitsHue - 1 : 0, true);
            drawFill(33, mana, maxMana, 41, 1153 - 1, true);
            drawFill(46, stamina, maxStamina, 41, 16 - 1, true);
        } else if (player) {
            // The player's bar outside a party shows the same two flags by a different fill art
            // instead of a hue, again with 0x04 first.
            const int32_t fillArt = (m->statusFlags & 0x04) ? 2056 : (m->statusFlags & 0x08) ? 2057 : 2054;
            drawFill(12, hits, maxHits, fillArt, 0, false);
            drawFill(25, mana, maxMana, 2054, 0, false);
            drawFill(38, stamina, maxStamina, 2054, 0, false);
        } else {
            // Just the hits are drawn for other mobiles.
            drawFill(38, hits, maxHits, 2054, 0, false);
        }
        // 7. The name on the small form.
        const Surface small = frames[1]->surface();
        if (party && player) {
            FontManager::DrawString(small, 16, b + 4, 3, 1153, "[* SELF *]");
        } else if (party) {
            FontManager::DrawString(small, 16, b + 4, 3, GetNotorietyHue(look.notoriety), name);
        } else if (!player && !nameEdit) {
            // Left out while a rename is open, because the input field then takes the name's
            // place.
            FontManager::DrawString(small, 16, b + 14, 1, TEXT_HUE, name);
        }
        // The overlay holds the contents of one form at a time, so switching between the forms
        // needs a new drawing.
        return;
    }
    // 6. The full form's texts.
    const Surface s = frames[2]->surface();
    // Long enough for the longest text: a pair such as 65535/65535 takes 11 characters, and gold
    // at most 10 digits.
    char text[32];
    // The name box takes its top; the single lines their baseline.
    FontManager::DrawstringBuf(s, 86, 43, 1, TEXT_HUE, name, 260);
    const uint16_t stats[3] = {strength, dexterity, intelligence};
    // Rows are 12 pixels apart, at b + 62, b + 74 and b + 86. The pairs in the right column use
    // the same rows.
    for (int32_t i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof text, "%u", unsigned(stats[i]));
        FontManager::DrawString(s, 86, b + 62 + 12 * i, 1, TEXT_HUE, text);
    }
    FontManager::DrawString(s, 86, b + 98, 1, TEXT_HUE, female ? "F" : "M");
    const uint16_t pairs[3][2] = {{hits, maxHits}, {mana, maxMana}, {stamina, maxStamina}};
    for (int32_t i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof text, "%u/%u", unsigned(pairs[i][0]), unsigned(pairs[i][1]));
        FontManager::DrawString(s, 173, b + 62 + 12 * i, 1, TEXT_HUE, text);
    }
    std::snprintf(text, sizeof text, "%u", unsigned(gold));
    FontManager::DrawString(s, 173, b + 98, 1, TEXT_HUE, text);
    std::snprintf(text, sizeof text, "%u", unsigned(armour));
    FontManager::DrawString(s, 86, b + 110, 1, TEXT_HUE, text);
    std::snprintf(text, sizeof text, "%u", unsigned(weight));
    FontManager::DrawString(s, 173, b + 110, 1, TEXT_HUE, text);
}

// Draws the frame of the current form, the overlay over it and the children last, so that buttons
// and the name field lie on top.
void CStatusGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    if (needsRedraw) Update();
    currentFrame = minimized ? 1 : 0;
    // DrawFrame is given no size, so the small form lends its own to width and height for the two
    // calls. They must be put back, because outside this method they hold the full form's size.
    const int32_t keepW = width, keepH = height;
    if (minimized) {
        width = minimizedWidth;
        height = minimizedHeight;
    }
    DrawFrame(rect);
    currentFrame = 2;
    DrawFrame(rect);
    currentFrame = minimized ? 1 : 0;
    width = keepW;
    height = keepH;
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!ValidGump(child, __LINE__)) break;
        // A button shows in the form its MinimizedState matches. Other children, such as the name
        // field, show on the small form alone.
        if (child->IsButton() ? child->MinimizedState() == minimized : minimized) child->Draw(rect);
    }
}

// Takes coordinates relative to the bar. A point counts when the form's frame or the overlay has a
// pixel there, so text over a hole in the art can still be clicked. A bar without a mobile lets
// the pointer through.
int32_t CStatusGump::HitTest(int32_t hx, int32_t hy) {
    if (!Mobile()) return 0;
    const int32_t w = minimized ? minimizedWidth : width, h = minimized ? minimizedHeight : height;
    if (hx < 0 || hy < 0 || hx >= w || hy >= h) return 0;
    if (minimized && inParty()) return 1;
    const FrameBitmap* b = frames[minimized ? 1 : 0].get();
    if (!b || hx >= b->width || hy >= b->height) return 0;
    return b->at(hx, hy) != 0 || frames[2]->at(hx, hy) != 0;
}

// Writes at most capacity members in list order and returns how many. The guard ends the walk even
// if the links ever formed a ring.
int32_t CStatusGump::GroupMembers(CStatusGump** out, int32_t capacity) {
    int32_t n = 0;
    if (!dockHead) {
        if (capacity > 0) out[n++] = this;
        return n;
    }
    int32_t guard = 0;
    for (CStatusGump* b = dockHead; b && n < capacity && guard < 1000; b = b->dockNext, ++guard) out[n++] = b;
    return n;
}

void CStatusGump::OnLButtonDown(int32_t px, int32_t py) {
    leftHeld = 1;
    dragX = px;
    dragY = py;
    if (uiHooks.targetingInProgress()) {
        // The mobile is the target, under the game view's criminal question.
        CMobile* m = Mobile();
        // When AskBeforeTargeting returns true the target is not sent from here. The press goes on
        // as a normal one either way.
        if (!CMapGump::AskBeforeTargeting(m)) playerWindowHooks.targetObject(m);
    }
    CStatusGump* members[64];
    const int32_t n = GroupMembers(members, 64);
    // Raised from the last member to the first, and then this bar, so the group comes forward
    // together and the pressed bar ends on top.
    for (int32_t i = n - 1; i >= 0; --i) CGump::BringToFront(members[i], 0);
    CGump::BringToFront(this, 0);
    CountPress(&clickState, &clickDownTick);
}

// The two bars must overlap, and the larger offset picks the side. With small forms of 100 by 40,
// an offset of 90, 5 gives RIGHT and one of 5, -30 gives ABOVE; equal offsets go to the vertical
// case. If that side of the other bar is taken the answer is NONE, and no second side is tried.
uint8_t CStatusGump::SnapSide(CStatusGump* other) const {
    if (!other) return NONE;
    const int32_t dx = x - other->x, dy = y - other->y;
    if (!(std::abs(dx) < minimizedWidth && std::abs(dy) < minimizedHeight)) return NONE;
    if (std::abs(dy) < std::abs(dx)) {
        if (dx < 0) return other->leftNeighbour ? NONE : LEFT;
        return other->rightNeighbour ? NONE : RIGHT;
    }
    if (dy < 0) return other->topNeighbour ? NONE : ABOVE;
    return other->bottomNeighbour ? NONE : BELOW;
}

void CStatusGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!leftHeld) return;
    // A hand that shakes by up to 4 pixels still makes a click. From 5 on the press is a drag, and
    // OnLButtonUp will not count it.
    if ((clickState == 1 || clickState == 2) && (std::abs(px - dragX) > 4 || std::abs(py - dragY) > 4)) {
        clickMoved = 1;
        clickState = 0;
    }
    const int32_t oldX = x, oldY = y;
    CGump::MoveBy(this, px - dragX, py - dragY, 1);
    // The shift is measured on the bar itself, so the other members move exactly as far as MoveBy
    // really moved this one and the group keeps its shape.
    const int32_t dx = x - oldX, dy = y - oldY;
    if (dockHead) {
        CStatusGump* members[64];
        const int32_t n = GroupMembers(members, 64);
        for (int32_t i = 0; i < n; ++i)
            if (members[i] != this) {
                members[i]->x += dx;
                members[i]->y += dy;
            }
        // A docked bar never looks for a snap target. Only a lone small bar goes on from here.
        return;
    }
    if (!minimized) return;
    // Forgotten at each movement and looked for again, so dragging the bar away from a neighbour
    // also drops the pending dock.
    snapTarget = nullptr;
    snapSide = NONE;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (g == this || !g->IsStatusGump() || !g->minimized) continue;
        auto* other = static_cast<CStatusGump*>(g);
        const uint8_t side = SnapSide(other);
        if (!side) continue;
        snapTarget = other;
        snapSide = side;
        // Sets the bar flush against the other: to the right of one at x 200 with a small width of
        // 100 it goes to x 300. The links are made later, in dock, when the button is released.
        switch (side) {
        case RIGHT: x = other->x + other->minimizedWidth, y = other->y; break;
        case LEFT: x = other->x - minimizedWidth, y = other->y; break;
        case BELOW: x = other->x, y = other->y + other->minimizedHeight; break;
        case ABOVE: x = other->x, y = other->y - minimizedHeight; break;
        default: break;
        }
        break;
    }
}

// The four extremes are kept on the head alone, where StatusDockBounds reads them. A drag shifts
// all members equally, so they are found anew just when a bar joins or leaves. Positions are
// compared by the top left corner.
void CStatusGump::recomputeExtremes() {
    CStatusGump* head = dockHead;
    if (!head) return;
    head->groupLeftmost = head->groupRightmost = head->groupTopmost = head->groupBottommost = head;
    int32_t guard = 0;
    for (CStatusGump* b = head; b && guard < 1000; b = b->dockNext, ++guard) {
        if (b->x < head->groupLeftmost->x) head->groupLeftmost = b;
        if (b->x > head->groupRightmost->x) head->groupRightmost = b;
        if (b->y < head->groupTopmost->y) head->groupTopmost = b;
        if (b->y > head->groupBottommost->y) head->groupBottommost = b;
    }
}

// Links this bar with the target on both sides, then with a bar already at the adjoining corner,
// and last appends it to the group's list. The neighbour links describe the layout, the dockHead
// and dockNext list the membership, and both must be kept in step.
void CStatusGump::dock() {
    CStatusGump* t = snapTarget;
    snapTarget = nullptr;
    if (!liveBar(t) || t == this) return;
    switch (snapSide) {
    case RIGHT:
        t->rightNeighbour = this, leftNeighbour = t;
        // The bar above the target may have a right neighbour, which then lies directly above this
        // bar. Without this link that bar's lower side would still count as free in SnapSide. The
        // other cases do the same for their own corners.
        if (t->topNeighbour && t->topNeighbour->rightNeighbour) {
            topNeighbour = t->topNeighbour->rightNeighbour;
            topNeighbour->bottomNeighbour = this;
        }
        if (t->bottomNeighbour && t->bottomNeighbour->rightNeighbour) {
            bottomNeighbour = t->bottomNeighbour->rightNeighbour;
            bottomNeighbour->topNeighbour = this;
        }
        break;
    case LEFT:
        t->leftNeighbour = this, rightNeighbour = t;
        if (t->topNeighbour && t->topNeighbour->leftNeighbour) {
            topNeighbour = t->topNeighbour->leftNeighbour;
            topNeighbour->bottomNeighbour = this;
        }
        if (t->bottomNeighbour && t->bottomNeighbour->leftNeighbour) {
            bottomNeighbour = t->bottomNeighbour->leftNeighbour;
            bottomNeighbour->topNeighbour = this;
        }
        break;
    case BELOW:
        t->bottomNeighbour = this, topNeighbour = t;
        if (t->leftNeighbour && t->leftNeighbour->bottomNeighbour) {
            leftNeighbour = t->leftNeighbour->bottomNeighbour;
            leftNeighbour->rightNeighbour = this;
        }
        if (t->rightNeighbour && t->rightNeighbour->bottomNeighbour) {
            rightNeighbour = t->rightNeighbour->bottomNeighbour;
            rightNeighbour->leftNeighbour = this;
        }
        break;
    case ABOVE:
        t->topNeighbour = this, bottomNeighbour = t;
        if (t->leftNeighbour && t->leftNeighbour->topNeighbour) {
            leftNeighbour = t->leftNeighbour->topNeighbour;
            leftNeighbour->rightNeighbour = this;
        }
        if (t->rightNeighbour && t->rightNeighbour->topNeighbour) {
            rightNeighbour = t->rightNeighbour->topNeighbour;
            rightNeighbour->leftNeighbour = this;
        }
        break;
    default: return;
    }
    if (t->dockHead) {
        CStatusGump* last = t->dockHead;
        int32_t guard = 0;
        while (last->dockNext && guard++ < 1000) last = last->dockNext;
        // New members go to the end, so the head and the pointers to it stay valid for the whole
        // group.
        last->dockNext = this;
        dockHead = t->dockHead;
    } else {
        // The target was alone, so it becomes the head of a new list of two.
        t->dockHead = t;
        t->dockNext = this;
        dockHead = t;
    }
    dockNext = nullptr;
    // Needs dockHead and the finished list, so it comes last.
    recomputeExtremes();
}

void CStatusGump::OnLButtonUp(int32_t, int32_t) {
    leftHeld = 0;
    // Comes before docking, since the other order would take a bar that has just docked straight
    // out again.
    if (plat::isKeyDown(VK_MENU)) Undock();
    if (snapTarget) dock();
    snapSide = NONE;
    MouseManager::ReleaseCaptureOf(this);
    // A press that moved the bar or was held too long is no click, and its count is dropped so
    // that it cannot become half of a double click.
    if (clickMoved) {
        clickMoved = 0;
        clickState = 0;
        return;
    }
    if (clickState == 2) {
        clickState = 0;
        doubleClick();
    }
}

// On the full form a double click undocks. On the small form it opens the full form for the
// player, and for other mobiles it is passed on as a double click on the mobile itself.
void CStatusGump::doubleClick() {
    CMobile* m = Mobile();
    if (!m) return;
    if (!minimized) {
        Undock();
        return;
    }
    if (m->IsPlayer()) {
        ShowFullForm();
        return;
    }
    playerWindowHooks.doubleClickMobile(m);
}

void CStatusGump::ShowFullForm() {
    CGump::Restore(this);
    // The shared overlay still holds the small form's bars and must be filled with the full form's
    // texts.
    needsRedraw = 1;
    Update();
}

void CStatusGump::OnHoverTick() {
    int32_t longPress = 0;
    ExpireFirstClick(&clickState, clickDownTick, leftHeld, &longPress);
    // A long press is marked like a movement, so the release after it does not count as a click.
    if (longPress) clickMoved = 1;
}

void CStatusGump::OnMouseOver(int32_t, int32_t) { MouseManager::SetCursor(uiHooks.targetingInProgress() ? 19 : 0); }

void CStatusGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // The group's members are collected before any of them closes: each close changes the group.
    CStatusGump* members[64];
    const int32_t n = GroupMembers(members, 64);
    // This bar is one of the members, so the loop works on its local copy and g_bars, not on the
    // bar's own fields.
    std::vector<CStatusGump*> closing(members, members + n);
    for (CStatusGump* b : closing)
        if (liveBar(b)) b->Destroy(1);
}

void CStatusGump::HandleButtonPress(int32_t id) {
    // The buttons stay when the mobile leaves the party, so membership is checked at each press.
    if (!inParty()) return;
    playerWindowHooks.sendTextCommand(86, id == 0 ? "29" : "11");
    // The cursor comes later: Update finds this mark once a target cursor is up and answers it
    // with the mobile.
    autoTargetPending = 1;
}

// A second request while the field is open does nothing, so text being typed is kept.
void CStatusGump::BeginNameEdit() {
    if (nameEdit) return;
    auto* field = new CInputControlGump(13, 12, std::max(minimizedWidth - 32, 1), 16, 0, 29, 1, 14, 1, 0, 0, name);
    CGump::Link(field, this);
    nameEdit = field;
    // Blanked after the field was given the name, so the old text is not drawn beneath it. The
    // open field still makes the bar count as named, and drawing goes on.
    name[0] = 0;
    needsRedraw = 1;
}

// An unacceptable name leaves the field open for another try. An accepted one goes out as a
// request, and the bar's own name is not changed here.
void CStatusGump::OnChildEnter(CGump* child) {
    if (!nameEdit || child != nameEdit) return;
    CMobile* m = Mobile();
    if (!m) return;
    const char* text = nameEdit->text;
    if (playerWindowHooks.isInvalidName(text)) {
        CGumpManager::OpenWaitingGump("Unacceptable name.", nullptr, 0, 0);
        return;
    }
    SendRenameRequest(m->serial, text);
    CGumpManager::ReleaseFocusGump();
}

// Leaves the list first and the neighbour links second. The other members keep their places on the
// screen, and a bar that is not docked passes through unchanged.
void CStatusGump::Undock() {
    CStatusGump* head = dockHead;
    if (head) {
        CStatusGump* first = nullptr;
        // Leave the list.
        if (head == this) {
            first = dockNext;
            // When the head leaves, its successor takes over, and each remaining member must be
            // told, since members find the group through dockHead.
            for (CStatusGump* b = first; b; b = b->dockNext) b->dockHead = first;
        } else {
            first = head;
            for (CStatusGump* b = head; b; b = b->dockNext)
                if (b->dockNext == this) {
                    b->dockNext = dockNext;
                    break;
                }
        }
        dockHead = dockNext = nullptr;
        groupLeftmost = groupRightmost = groupTopmost = groupBottommost = nullptr;
        if (first && !first->dockNext) {
            // A group of one is no group.
            first->dockHead = nullptr;
            first->groupLeftmost = first->groupRightmost = first->groupTopmost = first->groupBottommost = nullptr;
        } else if (first) {
            // The bar that left may have been one of the extremes, and a new head has none yet.
            first->recomputeExtremes();
        }
    }
    // A neighbour's link is cleared only where it points back here, which also frees that side for
    // another bar to snap to.
    if (leftNeighbour && leftNeighbour->rightNeighbour == this) leftNeighbour->rightNeighbour = nullptr;
    if (rightNeighbour && rightNeighbour->leftNeighbour == this) rightNeighbour->leftNeighbour = nullptr;
    if (topNeighbour && topNeighbour->bottomNeighbour == this) topNeighbour->bottomNeighbour = nullptr;
    if (bottomNeighbour && bottomNeighbour->topNeighbour == this) bottomNeighbour->topNeighbour = nullptr;
    leftNeighbour = rightNeighbour = topNeighbour = bottomNeighbour = nullptr;
}

void CStatusGump::Close() {
    if (!IsAlive()) return;
    // The server goes on sending the hit points while a target bar still shows them.
    CMobile* m = Mobile();
    if (m && !FindTargetGump(m->serial)) SendCloseStatusBar(m->serial);
    for (CStatusGump*& slot : partyStatusBars)
        if (slot == this) slot = nullptr;
    for (CStatusGump*& slot : otherStatusBars)
        if (slot == this) slot = nullptr;
    --barCount;
    // Must come before the sweep below: Undock joins the list around this bar, while the sweep
    // would just null the link to it and cut off the members behind.
    Undock();
    // No other bar may keep pointing at this one.
    g_bars.erase(std::remove(g_bars.begin(), g_bars.end(), this), g_bars.end());
    for (CStatusGump* b : g_bars) {
        if (b->snapTarget == this) b->snapTarget = nullptr;
        CStatusGump** links[] = {&b->dockHead,      &b->dockNext,       &b->leftNeighbour,  &b->rightNeighbour,
                                 &b->topNeighbour,  &b->bottomNeighbour, &b->groupLeftmost, &b->groupRightmost,
                                 &b->groupTopmost,  &b->groupBottommost};
        for (CStatusGump** l : links)
            if (*l == this) *l = nullptr;
    }
    nameEdit = nullptr;
    partyButtons[0] = partyButtons[1] = nullptr;
    CGump::Close();
}

void StatusMinimizeCallback(CGump* gump) {
    if (!gump || !gump->IsAlive() || !gump->IsStatusGump()) return;
    auto* bar = static_cast<CStatusGump*>(gump);
    // The overlay still holds the full form's texts, which would show over the small bar. The
    // redraw asked for below fills it with the small form's bars.
    clearFrame(bar->frames[2].get());
    // The minimise step takes the bar's cell of the grid, as for every window.
    CGump::Minimize(bar);
    bar->needsRedraw = 1;
}

// Bars are listed in the order they were opened, so the oldest one is found, whether or not it
// holds a slot.
CStatusGump* FindStatusBar(CObj* mobile) {
    if (!mobile) return nullptr;
    for (CStatusGump* b : g_bars)
        if (b->IsAlive() && b->owner == mobile) return b;
    return nullptr;
}

void UpdateStatusBars(CObj* mobile, const StatusRecord& record, bool rename) {
    // The matches are collected first, because Update can call the target hooks, and a bar opened
    // or closed meanwhile would upset a walk over g_bars itself.
    std::vector<CStatusGump*> bars;
    for (CStatusGump* b : g_bars)
        if (b->IsAlive() && b->owner == mobile) bars.push_back(b);
    for (CStatusGump* b : bars) {
        // The record goes in first, so that a rename starts from the name it brought.
        b->SetRecord(record);
        if (rename) b->BeginNameEdit();
        b->Update();
    }
}

// The results are top left corners: members at x 100 and 200 give left 100 and right 200, and the
// outer edge lies one small width further. On false the outputs are left untouched.
bool StatusDockBounds(CGump* gump, int32_t* left, int32_t* right, int32_t* top, int32_t* bottom) {
    if (!gump || !gump->IsStatusGump()) return false;
    auto* bar = static_cast<CStatusGump*>(gump);
    CStatusGump* head = bar->dockHead;
    if (!head || !head->groupLeftmost) return false;
    *left = head->groupLeftmost->x;
    *right = head->groupRightmost->x;
    *top = head->groupTopmost->y;
    *bottom = head->groupBottommost->y;
    return true;
}
