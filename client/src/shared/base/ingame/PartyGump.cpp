/*
 * Builds, paints and runs the party manifest and the party chat window, each registered in a
 * file-level pointer that its constructor sets and its Close clears. The manifest reads PartyList
 * again at each drawing, and its buttons arrive by id in HandleButtonPress, which sends party
 * requests or starts a typed party line. The chat window arranges its parts around a text box and
 * passes scroll positions between that box and its bar. The hooks installed at the end act on
 * whichever window is registered and alive at the time.
 */
#include "ingame/PartyGump.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/Settings.h"
#include "ingame/PartyList.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ServerWindows.h"
#include "net/ExtendedSenders.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/hue.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CInputWindow.h"
#include "ui/CToggleControlGump.h"
#include "ui/ChatTextBox.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"
#include "world/CObjectManager.h"

namespace {

PartyGump* g_partyGump = nullptr;
PartyChatGump* g_partyChatGump = nullptr;

constexpr int32_t ROW_ART = 1141, BACKGROUND = 2600;
// Row i starts at 50 + 25 * i, so the tenth row starts at 275 and stays above the message button
// at 310.
constexpr int32_t ROW_TOP = 50, ROW_STEP = 25;
constexpr int32_t NAME_CHARS = 30;
constexpr const char* EMPTY_SLOT = "There is no one in that party slot.";
constexpr const char* NOT_IN_PARTY = "You are not in a party.";

void systemLine(const char* text) { serverWindows.showSystemMessage(0, 3, text); }

bool playerInParty() { return PartyList::IsMember(CObjectManager::PlayerSerial()); }

CButtonGump* partyButton(PartyGump* window, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                         int32_t id) {
    auto* b = new CButtonGump(x, y, CButtonGump::PUSH, 0, ButtonPressCallback, normal, pressed, 0);
    b->hoverArt = hover;
    b->id = id;
    b->storeIdInOwner = 1;
    CGump::Link(b, window);
    return b;
}

// The owner's pointer is nulled before Destroy, so nothing that runs during the destruction can
// reach the dying button through it. A null or already dead button is accepted, which makes
// deleting twice harmless.
void dropButton(CButtonGump*& button) {
    CButtonGump* b = button;
    button = nullptr;
    if (b && b->IsAlive()) b->Destroy(1);
}

// The typed line starts with `text` as a party line.
void startPartyLine(const char* text) {
    if (!inputWindow) return;
    std::u16string units;
    // The cast through uint8_t stops sign extension: where char is signed, byte 0xE9 would
    // otherwise become 0xFFE9 instead of 0x00E9.
    for (const char* c = text; *c; ++c) units.push_back(char16_t(uint8_t(*c)));
    inputWindow->StartLine(units, CInputWindow::MODE_PARTY);
}

void drawText(FrameBitmap& frame, int32_t x, int32_t y, int32_t font, const char* text) {
    // Callers give y as the top of the line, while the drawing wants a baseline. Measuring the
    // fixed text "Aq" gives all texts of one font the same baseline, whichever letters they hold.
    FontManager::DrawString(frame.surface(), x, y + FontManager::CalcInfo(font, "Aq").baseline, font, PartyGump::HUE,
                            text);
}

} // namespace

// --- the party window ----------------------------------------------------------------------------

PartyGump::PartyGump() {
    label = "party gump";
    // This width sizes the bitmaps and centres the window on the screen; the background and texts
    // are placed against FRAME_WIDTH instead.
    width = GumpArtWidth(202) + GumpArtWidth(203) + 455;
    height = HEIGHT;
    stride = width;
    x = (BackBuffer.width - width) / 2;
    y = (BackBuffer.height - height) / 2;
    // Frame 0 holds the background, roster and fixed texts, frame 1 the loot sentence alone, so
    // that sentence can be wiped without repainting the background.
    SetFrameCount(2);
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    frames[1] = std::make_unique<FrameBitmap>(width, height);
    // Starting from the roster's setting means that OK sends nothing unless the toggle was
    // changed.
    sentCanLoot = PartyList::mayLootMe;

    // The row number is carried in the id: ten rows use 10 to 19 for tell and 20 to 29 for kick.
    // More than ten rows would make the two ranges overlap.
    for (int32_t i = 0; i < PartyList::MEMBER_COUNT; ++i)
        partyButton(this, 35, ROW_TOP + ROW_STEP * i, 4029, 4031, 4030, TELL_ID + i);
    partyButton(this, 70, 310, 4029, 4031, 4030, MESSAGE_ID);
    lootToggle = new CToggleControlGump(70, 335, 4002, 4009, FONT, HUE, "", PartyList::mayLootMe ? 1 : 0, 4002, 4009);
    CGump::Link(lootToggle, this);
    partyButton(this, 70, 360, 4014, 4016, 4015, LEAVE_ID);
    const int32_t okW = GumpArtWidth(249);
    // With button arts 60 wide, OK lands at (450 - 60) / 2 - 60 = 135 and Cancel at 425 - 180 =
    // 245.
    partyButton(this, (FRAME_WIDTH - okW) / 2 - okW, 430, 249, 248, 247, OK_ID);
    partyButton(this, 425 - 3 * GumpArtWidth(243), 430, 243, 241, 0, CANCEL_ID);
    if (PartyList::playerIsLeader) {
        CreateKickButtons();
        CreateAddMemberButton();
    }
    PaintBackground();
    // The toggle must exist by now, because PaintContents chooses the loot sentence from it.
    PaintContents();
    g_partyGump = this;
}

PartyGump* PartyGump::Current() { return g_partyGump; }

// Fills just the places whose button is missing or dead, so being told twice that the player leads
// does not stack a second set of buttons.
void PartyGump::CreateKickButtons() {
    for (int32_t i = 0; i < PartyList::MEMBER_COUNT; ++i)
        if (!kickButtons[i] || !kickButtons[i]->IsAlive())
            kickButtons[i] = partyButton(this, 80, ROW_TOP + ROW_STEP * i, 4017, 4019, 4018, KICK_ID + i);
}

void PartyGump::DeleteKickButtons() {
    for (CButtonGump*& b : kickButtons) dropButton(b);
}

void PartyGump::CreateAddMemberButton() {
    if (!addMemberButton || !addMemberButton->IsAlive())
        addMemberButton = partyButton(this, 70, 385, 4008, 4010, 4009, ADD_ID);
}

void PartyGump::DeleteAddMemberButton() { dropButton(addMemberButton); }

void PartyGump::PaintBackground() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& f = *frames[0];
    std::fill(f.pixels.begin(), f.pixels.end(), uint16_t(0));
    DrawNinePieceFrame(0, 0, FRAME_WIDTH, HEIGHT, BACKGROUND, f, 0);
    // With -1 the next PaintContents takes its painting as the first one and does not wipe the
    // background again.
    m_paintedLeader = -1;
}

void PartyGump::BlankLootLine() {
    if (frames.size() < 2 || !frames[1]) return;
    std::fill(frames[1]->pixels.begin(), frames[1]->pixels.end(), uint16_t(0));
    m_paintedLoot = -1;
}

void PartyGump::PaintContents() {
    if (frames.size() < 2 || !frames[0] || !frames[1]) return;
    // The leader's and the member's texts share places: a change of role starts from a
    // clean background so that neither shows through the other.
    const int32_t leader = PartyList::playerIsLeader ? 1 : 0;
    if (m_paintedLeader != -1 && m_paintedLeader != leader) PaintBackground();
    m_paintedLeader = leader;
    FrameBitmap& f0 = *frames[0];
    const Surface s0 = f0.surface();

    int32_t stripW = 0, stripH = 0;
    GetGumpArtSize(ROW_ART, &stripW, &stripH);
    // The strip sits 45 right of the centre to leave room for the tell and kick buttons at 35 and
    // 80: a strip 260 wide starts at 95 + 45 = 140.
    const int32_t stripX = (FRAME_WIDTH - stripW) / 2 + 45;
    for (int32_t i = 0; i < PartyList::MEMBER_COUNT; ++i) {
        const int32_t rowY = ROW_TOP + ROW_STEP * i;
        // The strip goes down before the text, so its opaque pixels cover the name painted there
        // last time.
        DrawGumpArt(CopySpanTransparent, ROW_ART, stripX, rowY, s0);
        char line[48];
        // Rows are numbered from 1, the same number a tell button types. The longest line, "[10] "
        // plus 30 characters and the terminator, takes 36 of the 48 bytes.
        std::snprintf(line, sizeof line, "[%d] %.*s", int(i + 1), NAME_CHARS, PartyList::members[i].name);
        const FontLineInfo info = FontManager::CalcInfo(FONT, line);
        FontManager::DrawString(s0, stripX + (stripW - info.width) / 2, rowY + (stripH - info.height) / 2 + info.baseline,
                                FONT, HUE, line);
    }

    // Texts start 10 past the right edge of the add button at 70: an art 30 wide gives 110.
    const int32_t x0 = GumpArtWidth(4008) + 80;
    const int32_t titleW = FontManager::CalcInfo(FONT, "Party Manifest").width;
    drawText(f0, (FRAME_WIDTH - titleW) / 2, 20, FONT, "Party Manifest");
    drawText(f0, 40, 30, SMALL_FONT, "Tell");
    drawText(f0, x0, 307, FONT, "Send the party a message");
    if (leader) {
        drawText(f0, x0, 360, FONT, "Disband the party");
        drawText(f0, 80, 30, SMALL_FONT, "Kick");
        drawText(f0, x0, 385, FONT, "Add New Member");
    } else {
        drawText(f0, x0, 360, FONT, "Leave the party");
    }

    // The sentence follows the toggle, not PartyList::mayLootMe, so it shows a choice that OK has
    // not stored yet. A missing or dead toggle counts as off.
    const int32_t loot = lootToggle && lootToggle->IsAlive() && lootToggle->isOn ? 1 : 0;
    // Both sentences are drawn at the same place, so without the wipe the new one would be mixed
    // with the old.
    if (loot != m_paintedLoot) BlankLootLine();
    m_paintedLoot = loot;
    drawText(*frames[1], x0, 334, FONT, loot ? "Party can loot me" : "Party CANNOT loot me");
}

void PartyGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    // The texts are painted before the frames are shown, so the window never shows a
    // roster older than the one it holds.
    PaintContents();
    // The loot frame is drawn over the roster frame, and currentFrame returns to 0 before the
    // children are drawn.
    currentFrame = 0;
    DrawFrame(rect);
    currentFrame = 1;
    DrawFrame(rect);
    currentFrame = 0;
    DrawChildren(rect);
}

int32_t PartyGump::HitTest(int32_t hx, int32_t hy) {
    return WindowSteps::OpaqueAt(WindowSteps::FirstFrame(*this), hx, hy);
}

void PartyGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 0);
    dragging = 1;
    dragX = px;
    dragY = py;
    CountPress(&clickState, &firstClickTime);
}

void PartyGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void PartyGump::OnMouseDrag(int32_t px, int32_t py) { WindowSteps::FollowDrag(*this, px, py); }

void PartyGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void PartyGump::HandleButtonPress(int32_t id) {
    const uint32_t self = CObjectManager::PlayerSerial();
    if (id >= TELL_ID && id < TELL_ID + PartyList::MEMBER_COUNT) {
        // Id 12 is the third row: n becomes 3 and the typed line starts with "3 ".
        const int32_t n = id - TELL_ID + 1;
        if (!PartyList::members[n - 1].serial) {
            systemLine(EMPTY_SLOT);
            return;
        }
        char text[8];
        std::snprintf(text, sizeof text, "%d ", int(n));
        startPartyLine(text);
        return;
    }
    if (id >= KICK_ID && id < KICK_ID + PartyList::MEMBER_COUNT) {
        const uint32_t serial = PartyList::members[id - KICK_ID].serial;
        if (!serial) {
            systemLine(EMPTY_SLOT);
            return;
        }
        // The role is checked again at the press, since the buttons come and go by a separate hook
        // call and may outlast the leadership.
        if (!PartyList::playerIsLeader) {
            systemLine("You are not the party leader. You shouldn't have this button.");
            return;
        }
        SendPartyRemoveMember(serial);
        // The local roster is emptied at once rather than on an answer. The serial was copied
        // beforehand because this loop zeroes the entry it came from.
        for (PartyList::Member& m : PartyList::members)
            if (m.serial == serial) {
                m.serial = 0;
                m.name[0] = 0;
            }
        PaintBackground();
        return;
    }
    switch (id) {
    case ADD_ID:
        // While a target cursor is already up, the press sends nothing.
        if (!playerWindowHooks.targetCursorUp()) SendPartyAddMember(0);
        return;
    case MESSAGE_ID:
        // The line starts with a space where a tell button puts a slot number, so it names no
        // single member.
        if (playerInParty()) startPartyLine(" ");
        else systemLine(NOT_IN_PARTY);
        return;
    case LEAVE_ID:
        if (!playerInParty()) {
            systemLine(NOT_IN_PARTY);
            return;
        }
        // Leaving is a request to remove the player's own serial. A leader's "Disband the party"
        // is this same button and sends the same request; the roster is not changed here.
        SendPartyRemoveMember(self);
        PaintBackground();
        return;
    case CANCEL_ID:
        Destroy(1);
        return;
    case OK_ID: {
        const uint8_t wanted = lootToggle && lootToggle->IsAlive() && lootToggle->isOn ? 1 : 0;
        // The choice is stored even outside a party, but sent only to a party and only when it
        // differs from the last one sent. Cancel skips all this, so the toggle's state is dropped.
        PartyList::mayLootMe = wanted;
        if (playerInParty() && wanted != sentCanLoot) {
            SendPartyCanLoot(wanted);
            sentCanLoot = wanted;
        }
        Destroy(1);
        return;
    }
    default:
        return;
    }
}

void PartyGump::Close() {
    if (!IsAlive()) return;
    // The comparison keeps another window's registration intact if it has taken over the pointer.
    // The child pointers are dropped before the base Close so that none is left pointing at a
    // closed child.
    if (g_partyGump == this) g_partyGump = nullptr;
    lootToggle = nullptr;
    addMemberButton = nullptr;
    for (CButtonGump*& b : kickButtons) b = nullptr;
    CGump::Close();
}

PartyGump* OpenPartyGump() {
    if (PartyGump* open = PartyGump::Current(); open && open->IsAlive()) {
        CGump::BringToFront(open, 0);
        CGump::ClampToScreen(open);
        return open;
    }
    auto* window = new PartyGump();
    CGump::Link(window, nullptr);
    return window;
}

// --- the party chat window -----------------------------------------------------------------------

uint16_t PartyLineColour() { return HueManager::GetHueByNumber(PartyMessageColor).colors[30]; }

PartyChatGump::PartyChatGump(int32_t gx, int32_t gy, int32_t w, int32_t h, const char16_t* title) {
    label = "PartyChatGump";
    x = gx;
    y = gy;
    width = std::max(w, 1);
    height = std::max(h, 1);
    stride = width;
    textBox = new ChatTextBox(this, true, false, MAX_LINES, 0, 1);
    textBox->AddLine(title ? title : u"", PartyLineColour(), PartyLineColour(), -1, -1, nullptr);
    for (ChatBorder*& b : borders) b = new ChatBorder(this);
    scrollBar = new ChatScrollBar(this);
    resizeButton = new CButtonGump(0, 0, CButtonGump::PUSH, 0, StartChatResizeCallback, GRIP_ART, GRIP_ART, 0);
    CGump::Link(resizeButton, this);
    // Layout uses the borders, bar, box and grip without null checks, so all of them must be
    // created first.
    Layout();
    textBox->SetScrollOffset(0);
    // The constructor links the window itself, so whoever creates one must not link it again.
    CGump::Link(this, nullptr);
    g_partyChatGump = this;
    CGumpManager::partyChatGump = this;
}

PartyChatGump* PartyChatGump::Current() { return g_partyChatGump; }

void PartyChatGump::Layout() {
    // A negative art size counts as 0. With H = V = 4 and A = 15, a 200 x 100 window gets side
    // borders 92 high from y 4, the bar at x 4, and a text box at x 19 that is 177 wide and 92
    // high.
    const int32_t H = std::max(GumpArtHeight(FRAME_H_ART), 0), V = std::max(GumpArtWidth(FRAME_V_ART), 0);
    const int32_t A = std::max(GumpArtWidth(252), 0);
    borders[0]->Resize(false, FRAME_H_ART, 0, 0, width);
    borders[1]->Resize(false, FRAME_H_ART, 0, height - H, width);
    borders[2]->Resize(true, FRAME_V_ART, 0, H, height - 2 * H);
    borders[3]->Resize(true, FRAME_V_ART, width - V, H, height - 2 * H);
    scrollBar->SetGeometry(V, H, height - 2 * H);
    textBox->SetRect(V + A, H, width - 2 * V - A, height - 2 * H);
    resizeButton->x = width - V - resizeButton->width;
    resizeButton->y = height - H - resizeButton->height;
}

void PartyChatGump::Resize(int32_t w, int32_t h, int32_t) {
    width = std::max(w, 1);
    height = std::max(h, 1);
    stride = width;
    Layout();
}

void PartyChatGump::AddLine(const char16_t* text) {
    if (!textBox) return;
    // The box starts at the top; once the lines fill it, a view that showed the last line
    // follows the new ones (scrolled up, it stays where it is).
    const bool showingEnd = textBox->scrollOffset >= textBox->maxOffset;
    // The end test above has to come before this call, which can raise maxOffset: a view at 5 of 5
    // would read as 5 of 6 afterwards and stop following.
    textBox->AddLine(text ? text : u"", PartyLineColour(), PartyLineColour(), -1, -1, nullptr);
    if (showingEnd && textBox->maxOffset > 0 && textBox->scrollOffset != textBox->maxOffset)
        textBox->SetScrollOffset(textBox->maxOffset);
}

int32_t PartyChatGump::HitTest(int32_t hx, int32_t hy) { return AnyChildHits(this, hx, hy); }

void PartyChatGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 0);
    dragging = 1;
    grabX = px;
    grabY = py;
}

void PartyChatGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void PartyChatGump::OnMouseDrag(int32_t px, int32_t py) {
    // The move is the distance from the grab point: grabbed at (10, 10), a drag to (14, 9) asks
    // for 4 right and 1 up.
    if (dragging) CGump::MoveBy(this, px - grabX, py - grabY, 1);
}

void PartyChatGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void PartyChatGump::OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t) {
    // The constructor creates the box and adds the title before the bar exists, hence the null
    // check. Negative values are raised to 0 for the bar.
    if (scrollBar) SetScrollBarPosition(scrollBar, std::max(offset, 0), std::max(maxOffset, 0));
}

void PartyChatGump::OnThumbMoved(int32_t position, int32_t range, CGump* bar) {
    // The opposite direction to OnTextScrolled: the bar moves the text. Messages from a bar other
    // than this window's are ignored.
    if (bar == scrollBar && textBox) textBox->ScrollToFraction(position, range);
}

void PartyChatGump::OnScrollArrow(int32_t direction, CGump* bar) {
    if (bar == scrollBar && textBox) textBox->ScrollStep(direction == 1);
}

void PartyChatGump::Close() {
    if (!IsAlive()) return;
    // Both registrations are cleared, each only if it still names this window, and the part
    // pointers go before the base Close; AddLine and the scroll handlers then find null and do
    // nothing.
    if (g_partyChatGump == this) g_partyChatGump = nullptr;
    if (CGumpManager::partyChatGump == this) CGumpManager::partyChatGump = nullptr;
    textBox = nullptr;
    scrollBar = nullptr;
    for (ChatBorder*& b : borders) b = nullptr;
    resizeButton = nullptr;
    ChatWidget::Close();
}

PartyChatGump* OpenPartyChatGump() {
    if (PartyChatGump* open = PartyChatGump::Current(); open && open->IsAlive()) {
        CGump::BringToFront(open, 0);
        return open;
    }
    // Membership matters only for making a window; one already open is raised even if the player
    // is no longer in the roster.
    if (!playerInParty()) return nullptr;
    return new PartyChatGump(1, 1, 200, 100, u"Party Chat");
}

// --- hooks ---------------------------------------------------------------------------------------

void InstallPartyHooks() {
    playerWindowHooks.openParty = [] { OpenPartyGump(); };
    // Changes only a window that is open now; one opened later takes its leader buttons from
    // PartyList::playerIsLeader in the constructor.
    serverWindows.partyLeaderButtons = [](bool show) {
        PartyGump* g = PartyGump::Current();
        if (!g || !g->IsAlive()) return;
        if (show) {
            g->CreateKickButtons();
            g->CreateAddMemberButton();
        } else {
            g->DeleteKickButtons();
            g->DeleteAddMemberButton();
        }
    };
    // A line that arrives while no chat window is open is dropped here; the hook does not open
    // one.
    serverWindows.partyChatLine = [](const char16_t* line) {
        if (PartyChatGump* g = PartyChatGump::Current(); g && g->IsAlive()) g->AddLine(line);
    };
}
