/*
 * Runs the skills window, a scrolling list of skill groups with the skills of the open ones, and
 * the small dialog that renames or deletes a group. Values and locks come from the shared Skills
 * store or, when useOwnValues is set, from arrays inside the window, while the grouping in
 * SkillGroups is common to all windows. Rows() works the list out afresh at each need, and the
 * scroll position is kept as the identity of the top row, not as a number. Input handlers change
 * that state, then call Rebuild, which redraws the face and remakes the row buttons, and then
 * PlaceThumb if the scroll position or row count may have moved. Server code reaches the windows
 * through the hooks set in InstallSkillWindowHooks, where setting a value only stores it and a
 * rebuild call shows it.
 */
#include "ingame/CSkillGump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/KVReport.h"
#include "ingame/CTextGump.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ServerWindows.h"
#include "ingame/SkillGroups.h"
#include "ui/WindowSteps.h"
#include "net/ClientMessages.h"
#include "net/SendOnCurrent.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CResizeGump.h"
#include "ui/CThumbGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/Desktop.h"
#include "ui/GumpCompose.h"
#include "world/GumpRef.h"
#include "ui/MouseManager.h"
#include "ui/SkillNames.h"
#include "ui/UiHooks.h"

// UseSkillCallback stores the skill number here after sending the use command; -1 means no skill
// has been used yet.
int32_t LastUsedSkill = -1;

namespace {

constexpr int32_t HEADER_FONT = 6, SKILL_FONT = 9, SUM_FONT = 3;
constexpr int32_t SKILL_HUE = 648, SUM_HUE = 101;

// The window that shows the player's own store. It is a plain pointer, so Close must clear it, or
// the hooks would go on using a closed window.
CSkillGump* g_registered = nullptr;
// The window opened by openSeparateSkillGump, which shows values of its own. It is read through
// separate(), which also checks that the window is alive.
GumpRef g_separate;


// Button callbacks receive a plain CGump, so the cast is made only after the null, alive and type
// checks; callers treat null as nothing to do.
CSkillGump* asSkillGump(CGump* g) {
    return g && g->IsAlive() && g->IsSkillGump() ? static_cast<CSkillGump*>(g) : nullptr;
}

int32_t textWidth(int32_t font, const char* text) { return FontManager::CalcInfo(font, text).width; }

// Skill values are whole numbers of tenths: 487 prints as "48.7" and 1000 as "100.0".
void tenths(char* out, size_t size, uint32_t value) { std::snprintf(out, size, "%u.%u", value / 10, value % 10); }

// Turns a position in the display order into a skill number. Rows carry positions, while the
// value, lock and group arrays are indexed by skill number, so the two must not be mixed. Callers
// take any negative result as no skill.
int32_t skillAt(int32_t position) {
    if (position < 0 || position >= Skills::count || position >= SKILL_COUNT) return -1;
    const int32_t skill = Skills::order[position];
    return skill < SKILL_COUNT ? skill : -1;
}

// Must follow each change to group names, members or count; the renaming, dropping, adding and
// deleting code below all ends with it.
void saveGroups() { uiHooks.saveSkillGroups(); }

} // namespace

// Null while no registered window is open.
CSkillGump* RegisteredSkillGump() { return g_registered; }

// --- the lock button -----------------------------------------------------------------------

int32_t SkillStateButton::ArtFor(uint8_t state) {
    switch (state) {
    case 1:
        return 2438;
    case 2:
        return 2092;
    default:
        // A state outside 0..2 shows (and counts) as raise.
        return 2436;
    }
}

// A state above 2 is stored as 0, in line with the art that ArtFor picks for it.
SkillStateButton::SkillStateButton(int32_t bx, int32_t by, int32_t skill, uint8_t lockState, int32_t ro)
    : CButtonGump(bx, by, PUSH, 0, nullptr, ArtFor(lockState), ArtFor(lockState), 0), readOnly(ro),
      skillNumber(skill), state(lockState > 2 ? 0 : lockState) {
    label = "skill state button";
    Refresh();
}

// The arts of the three states may differ in size, so width, height and stride are taken again
// with each change of art.
void SkillStateButton::Refresh() {
    gumpArt = pressedArt = hoverArt = ArtFor(state);
    GetGumpArtSize(gumpArt, &width, &height);
    stride = width;
}

void SkillStateButton::Draw(const ScreenRect& rect) {
    Refresh();
    CButtonGump::Draw(rect);
}

// A release steps the lock 0, 1, 2 and back to 0. The step starts from the store's state and not
// from the button's copy, with a state above 2 counted as 0 first, so a stored 5 becomes 1. The
// new state goes to the store and to the window's own copy, so both sources of lockOf agree.
void SkillStateButton::OnLButtonUp(int32_t, int32_t) {
    held = 0;
    currentFrame = 0;
    if (parent) parent->buttonHeld = 0;
    if (!readOnly && skillNumber >= 0 && skillNumber < SKILL_COUNT) {
        const uint8_t now = Skills::lockStates[skillNumber] > 2 ? 0 : Skills::lockStates[skillNumber];
        state = uint8_t((now + 1) % 3);
        Skills::lockStates[skillNumber] = state;
        if (parent && parent->IsAlive() && parent->IsSkillGump())
            static_cast<CSkillGump*>(parent)->ownLockState[skillNumber] = state;
    }
    const uint16_t skill = uint16_t(skillNumber);
    const uint8_t sent = state;
    SendOnCurrentSocket<Msg{0x3A}, 6>([&](MessageWriter& m) { BuildSkillLockPacket(m, skill, sent); });
    Refresh();
    MouseManager::ReleaseCaptureOf(this);
}

// --- the window ------------------------------------------------------------------------------

CSkillGump::CSkillGump(int32_t gx, int32_t gy) : CGump(gx, gy, nullptr, nullptr, 2, 0, 300) {
    // The skill names are not read from the data files again here: the window opens on the
    // server's skill list, and names the server sent (0x3A kind 0xFE) would be lost.
    label = "skill gump";
    // Without art 8000 the window falls back to art 2080 with a fixed width of 345, so the frame
    // bitmap made below still has a usable size.
    gumpArt = 8000;
    width = GumpArtWidth(8000);
    if (width <= 0) {
        gumpArt = 2080;
        width = 345;
    }
    width = std::max(width, 8);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    MakeMinimizedForm(this, 2105);
    const int32_t h2094 = GumpArtHeight(2094);
    // The same formula stands in Resize, and drawList places the lower divider at this height; the
    // three must change together, or rows would run over the divider.
    listBottom = height - h2094 - 70;
    CGump::Link(new CButtonGump(137, 0, CButtonGump::PUSH, 0, CGump::Minimize, 2093, 2093, 0), this);
    CGump::Link(new CButtonGump(294, 56, CButtonGump::REPEAT, 0, SkillListUpCallback, 2084, 2084, 0), this);
    auto* newGroup = new CButtonGump(60, height - 56, CButtonGump::PUSH, 0, NewSkillGroupCallback, 2106, 2106, 0);
    newGroup->pixelHitTest = 0;
    CGump::Link(newGroup, this);
    CGump::Link(new CButtonGump(294, height - h2094 - 66, CButtonGump::REPEAT, 0, SkillListDownCallback, 2085, 2085, 0),
                this);
    auto* resize = new CButtonGump(137, height - h2094 - 3, CButtonGump::PUSH, 0, SkillGumpResizeCallback, 2094, 2094, 0);
    resize->hoverArt = 2095;
    CGump::Link(resize, this);
    thumb = new CThumbGump(width - 50, 72, 1, height - h2094 - 70, 2088);
    CGump::Link(thumb, this);
    showRealToggle = new CToggleControlGump(200, 32, 210, 211, 1, 902, "Show Real", 0, 0, 0);
    CGump::Link(showRealToggle, this);
    // Rebuild needs the frame and listBottom set above, and PlaceThumb needs both the thumb and
    // the row counts that Rebuild works out, so these two calls come last and in this order.
    Rebuild(-1);
    PlaceThumb();
}

// Takes a display position, not a skill number. A position without a skill, or a stored group
// number outside the present groups, counts as group 0, so each listed skill has a group that
// exists.
int32_t CSkillGump::GroupAt(int32_t position) {
    const int32_t skill = skillAt(position);
    if (skill < 0) return 0;
    const int32_t g = SkillGroups.groupOfSkill[skill];
    return g >= 0 && g < SkillGroups.count ? g : 0;
}

// Lists each group's header followed, if the group is open, by its skills in display order. With
// group 0 open and holding positions 0 and 2, and group 1 shut, the rows are header 0, skill 0,
// skill 2, header 1. With asDrawn, a skill being dragged is listed under its target group instead
// of its own, so the drawing previews the drop while SkillGroups stays unchanged.
std::vector<CSkillGump::Row> CSkillGump::Rows(bool asDrawn) const {
    std::vector<Row> rows;
    const bool moving = asDrawn && dragging && dragSource >= 0 && dragTarget >= 0 && dragTarget < SkillGroups.count;
    const int32_t n = std::min(Skills::count, SKILL_COUNT);
    for (int32_t g = 0; g < SkillGroups.count; ++g) {
        rows.push_back({true, g});
        if (!groupOpen[g]) continue;
        for (int32_t pos = 0; pos < n; ++pos) {
            const int32_t group = moving && pos == dragSource ? dragTarget : GroupAt(pos);
            if (group == g) rows.push_back({false, pos});
        }
    }
    return rows;
}

// Gives 0 when the top row is not in the list, so callers that need to tell that apart must
// compare the row itself, as Rebuild does.
int32_t CSkillGump::TopIndex() const {
    const std::vector<Row> rows = Rows();
    const Row top{topIsHeader != 0, topRow};
    const auto it = std::find(rows.begin(), rows.end(), top);
    return it == rows.end() ? 0 : int32_t(it - rows.begin());
}

void CSkillGump::setTop(const Row& row) {
    topIsHeader = row.header ? 1 : 0;
    topRow = row.index;
}

// Call this after a change that can hide or move rows, with the rows taken before it. If the top
// row is gone, the nearest following row that still exists takes its place, else the nearest
// preceding one. With rows header 0, skill 4, skill 7, header 1 and skill 4 on top, shutting group
// 0 makes header 1 the top; if there were no header 1, it would be header 0. It redraws nothing,
// so a Rebuild has to follow.
void CSkillGump::keepTop(const std::vector<Row>& before) {
    const std::vector<Row> now = Rows();
    const Row top{topIsHeader != 0, topRow};
    auto exists = [&now](const Row& r) { return std::find(now.begin(), now.end(), r) != now.end(); };
    if (!exists(top)) {
        const auto at = std::find(before.begin(), before.end(), top);
        Row chosen{true, 0};
        bool found = false;
        if (at != before.end()) {
            for (auto it = at + 1; it != before.end() && !found; ++it)
                if (exists(*it)) chosen = *it, found = true;
            // The iterator is lowered before it is read, so the search starts with the row just
            // before the lost one and still reaches the first row.
            for (auto it = at; it != before.begin() && !found;)
                if (exists(*--it)) chosen = *it, found = true;
        }
        setTop(chosen);
    }
    rowCount = int32_t(now.size());
    rowsAbove = TopIndex();
}

// With showReal on, the base value is shown in place of the current one; both come from the source
// chosen by useOwnValues.
uint16_t CSkillGump::shownValue(int32_t skill) const {
    if (showReal) return baseOf(skill);
    return useOwnValues ? ownValue[skill] : Skills::values[skill];
}

uint16_t CSkillGump::baseOf(int32_t skill) const {
    return useOwnValues ? ownBaseValue[skill] : Skills::baseValues[skill];
}

uint8_t CSkillGump::lockOf(int32_t skill) const {
    const uint16_t state = useOwnValues ? ownLockState[skill] : Skills::lockStates[skill];
    return state > 2 ? 0 : uint8_t(state);
}

// Only stores the numbers. Nothing changes on screen until Rebuild, so a whole list can be filled
// in with a single redraw at the end.
void CSkillGump::SetSkillValue(int32_t skill, uint16_t value, uint16_t base, uint8_t lock) {
    if (skill < 0 || skill >= SKILL_COUNT) return;
    ownValue[skill] = value;
    ownBaseValue[skill] = base;
    ownLockState[skill] = lock;
}

// The one way to bring the window up to date after a change of state. The argument is ignored. The
// row counts are refreshed before drawing because drawList falls back on rowsAbove.
void CSkillGump::Rebuild(int32_t) {
    if (frames.empty() || !frames[0]) return;
    const std::vector<Row> rows = Rows();
    rowCount = int32_t(rows.size());
    rowsAbove = TopIndex();
    // If the remembered top row no longer exists, TopIndex gave 0 and the first row is adopted, so
    // later calls compare against a row that is in the list.
    if (rows.empty()) setTop({true, 0});
    else if (!(rows[size_t(rowsAbove)] == Row{topIsHeader != 0, topRow})) setTop(rows[size_t(rowsAbove)]);
    drawList(*frames[0]);
}

void CSkillGump::drawList(FrameBitmap& frame) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), uint16_t(0));
    const Surface s = frame.surface();
    const int32_t h2093 = GumpArtHeight(2093), h2094 = GumpArtHeight(2094);
    DrawVerticalFrame(gumpArt, 2, frame, h2093 - 1, h2094);
    DrawGumpArt(CopySpanTransparent, 2100, 118, h2093 + 10, s);
    DrawGumpArt(CopySpanTransparent, 2102, 30, height - h2094 - 56, s);
    DrawGumpArt(CopySpanTransparent, 2091, 30, h2093 + 36, s);
    DrawGumpArt(CopySpanTransparent, 2091, 31, height - h2094 - 70, s);

    const uint16_t highlight = MakeColor16(HIGHLIGHT_R, HIGHLIGHT_G, HIGHLIGHT_B);
    const std::vector<Row> drawn = Rows(true);
    // The top row of the drawn order: the top row itself, or (the dragged skill moved away
    // from the top) the row that follows it.
    size_t first = 0;
    {
        const Row top{topIsHeader != 0, topRow};
        const auto it = std::find(drawn.begin(), drawn.end(), top);
        if (it != drawn.end()) first = size_t(it - drawn.begin());
        else first = std::min(size_t(std::max(rowsAbove, 0)), drawn.empty() ? 0 : drawn.size() - 1);
    }
    // Collects just the rows that fit, in drawn order, so remakeRowButtons can put its buttons at
    // the same heights.
    std::vector<Row> onView;
    int32_t rowTop = listTop + 2;
    // A row is drawn only if 15 pixels of it fit above the bottom margin. GetRowAt uses the same
    // first height, step and limit; if they differed, clicks would land on another row than the
    // one seen.
    for (size_t i = first; i < drawn.size() && rowTop + 15 <= listBottom - 2; ++i, rowTop += ROW_STEP) {
        const Row& r = drawn[i];
        onView.push_back(r);
        if (r.header) {
            const char* name = SkillGroups.names[r.index];
            const int32_t nameW = textWidth(HEADER_FONT, name);
            // A shut group shows no skill rows, so a skill dragged onto it disappears from the
            // list; highlighting the header is then the only sign of where it will fall.
            const bool shutTarget = dragging && dragSource >= 0 && dragTarget == r.index && !groupOpen[r.index];
            if ((selectedGroup == r.index && !(editing && editGroup != r.index)) || shutTarget) {
                // During a rename the highlight spans the line behind the input field. Otherwise
                // it covers the name, its width rounded up to an even number: 41 pixels become 42.
                const int32_t right = editing && editGroup == r.index ? listRight - 2 : listLeft + 16 + ((nameW + 1) & ~1) - 1;
                FillRect16(listLeft + 16, rowTop, right, rowTop + ROW_STEP - 3, highlight, s);
            }
            // A group without skills gets no arrow, which matches singleClick ignoring presses
            // there.
            if (SkillGroups.HasSkills(r.index))
                DrawGumpArt(CopySpanTransparent, groupOpen[r.index] ? 2086 : 2087, listLeft, rowTop - 1, s);
            const int32_t stepW = GumpArtWidth(2101);
            // The dotted line after the name advances by the width of its art, so a missing art of
            // width 0 would keep the loop from ending.
            if (stepW > 0)
                for (int32_t x = listLeft + 20 + nameW; x < listRight - 12; x += stepW)
                    DrawGumpArtClipped(CopySpanTransparent, 2101, ScreenRect{x, rowTop, listRight - 12, rowTop + ROW_STEP},
                                       x, rowTop + 4, s);
            FontManager::DrawstringBuf(s, listLeft + 16, rowTop, HEADER_FONT, 0, name, listRight - listLeft);
        } else {
            const int32_t skill = skillAt(r.index);
            // The row's height is still used up, here and in remakeRowButtons, so the rows below
            // stay level with their buttons.
            if (skill < 0) continue;
            if (dragging && r.index == dragSource) {
                int32_t right = width - 50;
                // The right edge is made odd: a width of 352 gives 302, which becomes 301.
                if ((right & 1) == 0) --right;
                FillRect16(listLeft + 22, rowTop, right, rowTop + ROW_STEP - 3, highlight, s);
            }
            FontManager::DrawstringBuf(s, listLeft + 22, rowTop, SKILL_FONT, SKILL_HUE, Skills::names[skill],
                                       width - listLeft - 22);
            char value[16];
            tenths(value, sizeof value, shownValue(skill));
            // Starting at the text's own width left of width - 74 aligns the numbers on the right,
            // so "9.5" and "100.0" end in the same column.
            FontManager::DrawstringBuf(s, width - 74 - textWidth(SKILL_FONT, value), rowTop, SKILL_FONT, SKILL_HUE,
                                       value, width);
        }
    }
    // The sum always adds the base values.
    uint32_t sum = 0;
    // Runs over skill numbers and not over rows, so skills in shut groups count too. The sum is 32
    // bits wide because many 16-bit values together can pass 65535.
    for (int32_t skill = 0; skill < SKILL_COUNT; ++skill) sum += baseOf(skill);
    char total[24];
    tenths(total, sizeof total, sum);
    FontManager::DrawstringBuf(s, width - 110, height - 42, SUM_FONT, SUM_HUE, total, 110);
    // Comes last because the buttons belong to the rows just drawn; a redraw with old buttons left
    // in place would let a click act on the wrong skill.
    remakeRowButtons(onView);
}

// Destroys the lock and use buttons of the last drawing and makes new ones for the rows on view.
// Old ones are known by their type or by UseSkillCallback, so a new kind of row button must be
// added to that test or it would pile up with each redraw.
void CSkillGump::remakeRowButtons(const std::vector<Row>& onView) {
    std::vector<CGump*> old;
    for (CGump* c = firstChild; c; c = c->nextSibling) {
        if (!ValidGump(c, __LINE__)) break;
        if (c->IsSkillStateButton() || (c->IsButton() && static_cast<CButtonGump*>(c)->callback == UseSkillCallback))
            old.push_back(c);
    }
    // The buttons are gathered first and destroyed afterwards, so the walk above does not read
    // nextSibling from a child already destroyed.
    for (CGump* c : old) c->Destroy(1);
    int32_t rowTop = listTop + 2;
    for (const Row& r : onView) {
        const int32_t top = rowTop;
        rowTop += ROW_STEP;
        if (r.header) continue;
        const int32_t skill = skillAt(r.index);
        if (skill < 0) continue;
        const uint8_t state = lockOf(skill);
        // A read-only window leaves the store's locks alone.
        if (!readOnly) Skills::lockStates[skill] = state;
        CGump::Link(new SkillStateButton(listRight + 24, top, skill, state, readOnly), this);
        // Bit 1 of the flags marks a skill that gets a use button.
        if (Skills::flags[skill] & 1) {
            auto* use = new CButtonGump(listLeft + 8, top + 1, CButtonGump::PUSH, 0, UseSkillCallback, 2103, 2103, 0);
            use->hoverArt = 2104;
            // The skill number travels as the button's id; with storeIdInOwner set,
            // UseSkillCallback finds it in the window's pressedButtonId.
            use->id = skill;
            use->storeIdInOwner = 1;
            CGump::Link(use, this);
        }
    }
}

// Reads rowsAbove and rowCount as Rebuild or keepTop left them, so it must run after them, not
// before.
void CSkillGump::PlaceThumb() {
    if (thumb && thumb->IsAlive()) CThumbGump::SetPosition(thumb, rowsAbove, rowCount);
}

void CSkillGump::Draw(const ScreenRect& rect) { DrawMinimizable(rect); }

int32_t CSkillGump::HitTest(int32_t hx, int32_t hy) { return MinimizableWindowHit(this, hx, hy); }

// Finds the row under a point given in window coordinates. It fails for a minimized window, the
// list's margins and the empty space right of a row's text. On a miss row is left alone, and
// rowTopOut is written only for a header, since startRename is what needs it.
bool CSkillGump::GetRowAt(int32_t hx, int32_t hy, Row* row, int32_t* rowTopOut) {
    if (minimized) return false;
    if (hx < listLeft + 2 || hx > listRight - 2 || hy < listTop + 2 || hy > listBottom - 2) return false;
    const std::vector<Row> drawn = Rows(true);
    size_t i = std::min(size_t(std::max(rowsAbove, 0)), drawn.size());
    {
        const auto it = std::find(drawn.begin(), drawn.end(), Row{topIsHeader != 0, topRow});
        if (it != drawn.end()) i = size_t(it - drawn.begin());
    }
    for (int32_t top = listTop + 2; i < drawn.size() && top + 15 <= listBottom - 2; ++i, top += ROW_STEP) {
        if (hy < top || hy >= top + ROW_STEP) continue;
        const Row& r = drawn[i];
        if (r.header) {
            if (hx > listLeft + 2 + 50 + textWidth(HEADER_FONT, SkillGroups.names[r.index])) return false;
            if (rowTopOut) *rowTopOut = top;
        } else {
            const int32_t skill = skillAt(r.index);
            if (skill < 0) return false;
            char label[SKILL_NAME_SIZE + 24];
            std::snprintf(label, sizeof label, "%s - %d%%", Skills::names[skill], int(shownValue(skill) / 10));
            const int32_t reach = textWidth(SKILL_FONT, label) + ((Skills::flags[skill] & 2) ? 30 : 0);
            // The row answers as far as a label such as "name - 48%" (for a value of 487) would
            // reach, plus 30 pixels when bit 2 of the flags is set. A press further right counts
            // as a press on the window, so dragging from there moves the window and not the skill.
            if (hx < listLeft + 22 || hx > listLeft + 22 + reach) return false;
        }
        *row = r;
        return true;
    }
    return false;
}

// Only records what was pressed; the release, a drag or the hover tick decides what it means.
// hitIndex is a group number for a header and a display position for a skill, so it may be read
// only together with headerHit or skillHit.
void CSkillGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 0);
    mouseDown = 1;
    pressX = dragX = px;
    pressY = dragY = py;
    CountPress(&clickState, &firstClickTime);
    Row r;
    headerHit = skillHit = 0;
    if (GetRowAt(px, py, &r, &headerRowTop)) {
        hitIndex = r.index;
        (r.header ? headerHit : skillHit) = 1;
        // Headers act on release at once; a second press on the same group's name within the
        // double-click time (not on its arrow, not group 0) opens the group dialog instead.
        if (r.header) {
            clickState = 0;
            const uint32_t now = plat::getTickCount();
            // The subtraction is unsigned, so it stays right when the tick counter wraps around to
            // 0.
            headerDoubleClick = r.index != 0 && px > listLeft + 20 && r.index == lastHeaderPressed &&
                                        now - lastHeaderPressTime <= plat::doubleClickTime()
                                    ? 1
                                    : 0;
            // A finished double click forgets the header, so a third quick press starts a new pair
            // instead of counting as another double click.
            lastHeaderPressed = headerDoubleClick ? -1 : r.index;
            lastHeaderPressTime = now;
        }
    } else {
        lastHeaderPressed = -1;
    }
}

// A drag in progress is dropped first of all. Otherwise a clickState of 2 restores a minimized
// window, and 0, which header presses force, acts at once. A click still being counted is left to
// OnHoverTick, which runs it once the double-click time is over.
void CSkillGump::OnLButtonUp(int32_t, int32_t) {
    mouseDown = 0;
    if (dragging) drop();
    else if (clickState == 2) {
        clickState = 0;
        if (minimized) CGump::Restore(this);
    } else if (clickState == 0 && headerDoubleClick) {
        headerDoubleClick = 0;
        const int32_t group = hitIndex;
        // Commits a rename under way first, so the dialog opens with the new name in its field.
        EndGroupEdit();
        headerHit = skillHit = 0;
        // The dialog links itself to the window list in its constructor and closes the one open
        // before it, so the pointer is not kept here.
        if (group > 0 && group < SkillGroups.count) new EditGroup(group);
    } else if (clickState == 0) {
        singleClick();
    }
    if (IsAlive()) MouseManager::ReleaseCaptureOf(this);
}

void CSkillGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

// On a header, a click on the arrow opens or shuts the group, a click on the name selects it, and
// a later click on the selected name starts a rename. A click anywhere else ends a rename and
// clears the selection.
void CSkillGump::singleClick() {
    clickState = 0;
    if (headerHit && hitIndex >= 0 && hitIndex < SkillGroups.count) {
        const int32_t group = hitIndex;
        if (pressX <= listLeft + 20) {
            // Opening or shutting a group without skills would change no row.
            if (!SkillGroups.HasSkills(group)) return;
            const std::vector<Row> before = Rows();
            groupOpen[group] = !groupOpen[group];
            keepTop(before);
        } else if (selectedGroup == group && !editing) {
            startRename();
            return;
        } else if (selectedGroup != group) {
            EndGroupEdit();
            selectedGroup = group;
            // The Delete key for the selected group arrives in OnKey, which needs the focus on
            // this window.
            CGumpManager::SetFocusGump(this);
        }
    } else {
        EndGroupEdit();
        selectedGroup = -1;
    }
    headerHit = skillHit = 0;
    Rebuild(-1);
    PlaceThumb();
}

void CSkillGump::startRename() {
    if (selectedGroup < 0 || selectedGroup >= SkillGroups.count) return;
    const int32_t group = selectedGroup;
    const int32_t h = FontManager::CalcInfo(HEADER_FONT, "Aq").height + 4;
    // Placed from headerRowTop, which the last press on a header set. The field does not follow
    // the list, so the scrolling handlers end the edit before they move any rows.
    auto* field = new CInputControlGump(listLeft + 13, headerRowTop - 8, listRight - listLeft + 1, h,
                                        CInputControlGump::TEXT, SKILL_GROUP_NAME_SIZE - 1, HEADER_FONT, 0, 1, 0, 0,
                                        SkillGroups.names[group]);
    CGump::Link(field, this);
    // The field takes the focus before the rename is under way: this window losing the
    // focus commits a rename, and would end this one before it began.
    CGumpManager::SetFocusGump(field);
    if (!IsAlive() || !field->IsAlive()) return;
    editing = 1;
    editGroup = group;
    selectedGroup = group;
    nameEdit = field;
    nameEdit->OnKey(CInputControlGump::KEY_END);
    Rebuild(-1);
}

// Commits a rename and does nothing if none is under way. An empty field leaves the old name in
// place.
void CSkillGump::EndGroupEdit() {
    if (!editing) return;
    // Cleared before the field is destroyed, so a call that comes back here through the loss of
    // focus returns at once instead of committing twice.
    editing = 0;
    if (nameEdit && nameEdit->IsAlive()) {
        if (nameEdit->text[0]) SkillGroups.SetName(editGroup, nameEdit->text);
        nameEdit->Destroy(1);
    }
    nameEdit = nullptr;
    editGroup = -1;
    selectedGroup = -1;
    if (IsAlive()) Rebuild(-1);
    saveGroups();
}

// Starts a skill drag if the press was on a skill, else a move of the window. clickState is
// cleared so that the same press does not also count as a click.
void CSkillGump::beginDrag() {
    dragging = 1;
    clickState = 0;
    EndGroupEdit();
    selectedGroup = -1;
    if (skillHit) {
        windowDrag = 0;
        dragSource = hitIndex;
        // Starting with the skill's own group makes the first preview equal to the normal list.
        dragTarget = GroupAt(hitIndex);
    } else {
        windowDrag = 1;
    }
    Rebuild(-1);
}

void CSkillGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!mouseDown) return;
    if (!dragging) {
        // A press on a header does not start a drag, so a slightly shaky click still selects or
        // opens the group.
        if (headerHit) return;
        // The pointer may stray 4 pixels on either axis before the press becomes a drag; the fifth
        // starts it.
        if (std::abs(px - pressX) <= 4 && std::abs(py - pressY) <= 4) return;
        beginDrag();
    }
    if (windowDrag) {
        // The points are relative to the window, so after the move the pointer is back over the
        // grabbed spot and dragX and dragY need no update.
        CGump::MoveBy(this, px - dragX, py - dragY, 1);
        return;
    }
    if (dragSource < 0) return;
    // The target: the group under the pointer, else the skill's own group.
    Row r;
    int32_t target = GroupAt(dragSource);
    // Over the dragged row itself the target stays as it is. That row is already drawn under the
    // target group while GroupAt still gives the old one, so asking it would make the row jump
    // back and forth under a still pointer.
    if (GetRowAt(px, py, &r)) target = r.header ? r.index : (r.index == dragSource ? dragTarget : GroupAt(r.index));
    if (target != dragTarget) {
        dragTarget = target;
        Rebuild(-1);
    }
}

void CSkillGump::drop() {
    const int32_t source = dragSource, target = dragTarget;
    const bool skillDrag = !windowDrag;
    // The drag state is copied above and cleared here, before any redraw, so that Rebuild draws
    // the real grouping and no longer the preview.
    dragging = windowDrag = 0;
    dragSource = -1;
    dragTarget = -2;
    clickState = 0;
    const int32_t skill = skillAt(source);
    // Only a skill dragged onto an existing group moves.
    if (skillDrag && skill >= 0 && target >= 0 && target < SkillGroups.count) {
        // Taken before the skill changes group: if it was the top row and now lies in a shut
        // group, keepTop needs its old neighbours to choose another.
        const std::vector<Row> before = Rows();
        SkillGroups.groupOfSkill[skill] = target;
        keepTop(before);
        saveGroups();
    }
    Rebuild(-1);
    PlaceThumb();
}

// Handles what depends on time: a first click whose waiting time has run out, and scrolling during
// a skill drag.
void CSkillGump::OnHoverTick() {
    int32_t held = 0; // a held first click starts a drag here
    if (ExpireFirstClick(&clickState, firstClickTime, mouseDown, &held)) {
        if (mouseDown) {
            // A button still held turns into a drag even if the pointer has not moved; a released
            // one becomes the single click that OnLButtonUp put off.
            if (!headerHit) beginDrag();
        } else {
            singleClick();
            if (!IsAlive()) return;
        }
    }
    if (dragging && !windowDrag && dragSource >= 0) {
        int32_t hx = 0, hy = 0;
        MouseManager::GetHotSpotPosition(hx, hy);
        CGump::ScreenToGumpCoords(this, &hx, &hy);
        // While the pointer is held above or below the list, each tick scrolls one row that way,
        // so a skill can reach a group that is out of view.
        if (hy < listTop) ScrollRows(-1);
        else if (hy > listBottom) ScrollRows(1);
    }
}

// Moves the top by delta rows and stops at both ends. The last row may become the top, which
// leaves empty space below it.
void CSkillGump::ScrollRows(int32_t delta) {
    const std::vector<Row> rows = Rows();
    if (rows.empty()) return;
    const int32_t at = TopIndex();
    const int32_t next = std::clamp(at + delta, 0, int32_t(rows.size()) - 1);
    if (next == at) return;
    setTop(rows[size_t(next)]);
    Rebuild(-1);
    PlaceThumb();
}

void CSkillGump::OnScrollThumbMoved(int32_t position, int32_t length, CGump*) {
    EndGroupEdit();
    if (length <= 0) return;
    const std::vector<Row> rows = Rows();
    if (rows.empty()) return;
    // Scales the thumb's position to a row: position 50 of 200 with 30 rows gives row 7. The
    // product is taken in 64 bits so it cannot overflow, and the clamp below turns a thumb at its
    // very end into the last row.
    const int64_t index = int64_t(std::max(position, 0)) * int64_t(rows.size()) / length;
    setTop(rows[size_t(std::clamp<int64_t>(index, 0, int64_t(rows.size()) - 1))]);
    Rebuild(-1);
}

// Returns 1 when the key was used, also for the refusal on group 0, and 0 so that other keys can
// be handled elsewhere.
int32_t CSkillGump::OnKey(int32_t key) {
    if (key != CInputControlGump::KEY_DELETE || selectedGroup < 0 || selectedGroup >= SkillGroups.count) return 0;
    if (selectedGroup == 0) {
        CGumpManager::OpenWaitingGump("Cannot delete this group.", nullptr, 0, 0);
        return 1;
    }
    const int32_t moved = DeleteGroup(selectedGroup);
    if (moved > 0) serverWindows.showSystemMessage(0, 3, "Skills moved to Miscellaneous.");
    return 1;
}

// The one way to delete a group: the window's Delete key and the dialog both come here, so that
// all skills windows and the dialog are renumbered along with SkillGroups. Returns the number of
// skills moved, or -1 for group 0, a group that does not exist or a refused deletion.
int32_t CSkillGump::DeleteGroup(int32_t group) {
    if (group <= 0 || group >= SkillGroups.count) return -1;
    // Every skills window names groups by number. A rename under way ends first, while its
    // number still names its group; then each window follows the renumbering.
    std::vector<CSkillGump*> windows;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (CSkillGump* w = asSkillGump(g)) windows.push_back(w);
    }
    for (CSkillGump* w : windows) w->EndGroupEdit();
    std::vector<std::vector<Row>> before;
    // The rows must be taken before the deletion, because afterwards the old order cannot be
    // worked out any more.
    for (CSkillGump* w : windows) before.push_back(w->Rows());
    const int32_t moved = SkillGroups.Delete(group);
    if (moved < 0) return -1;
    for (size_t i = 0; i < windows.size(); ++i) windows[i]->followDeletedGroup(group, before[i]);
    // An open group dialog follows the renumbering: it closes with its group, and a later
    // group it edits has moved down one (else it would rename or delete its neighbour).
    if (EditGroup* d = CurrentEditGroup()) {
        if (d->group == group) d->Destroy(1);
        else if (d->group > group) --d->group;
    }
    saveGroups();
    return moved;
}

void CSkillGump::followDeletedGroup(int32_t group, const std::vector<Row>& before) {
    // Later groups move down one place and take their open state with them: when group 2 goes, the
    // state of 3 moves to 2 and that of 4 to 3. The slot left over at the end is shut.
    for (int32_t g = group; g + 1 < SKILL_GROUP_MAX; ++g) groupOpen[g] = groupOpen[g + 1];
    groupOpen[SKILL_GROUP_MAX - 1] = 0;
    // The deleted header (or a later one, renumbered) must not stay the top.
    if (topIsHeader && topRow == group) setTop({true, group - 1});
    else if (topIsHeader && topRow > group) setTop({true, topRow - 1});
    if (selectedGroup == group) selectedGroup = -1;
    else if (selectedGroup > group) --selectedGroup;
    // A skill dragged meanwhile falls where the deleted group's skills went.
    if (dragTarget == group) dragTarget = 0;
    else if (dragTarget > group) --dragTarget;
    // Covers a top row that was a skill of the deleted group and is now hidden because group 0 is
    // shut.
    keepTop(before);
    Rebuild(-1);
    PlaceThumb();
}

void CSkillGump::OnChildChanged(CGump* child) {
    // Other children, such as the rename field, report here too and are ignored. Showing base
    // values changes no rows, so the thumb need not be placed again.
    if (child != showRealToggle || !showRealToggle || !showRealToggle->IsAlive()) return;
    showReal = showRealToggle->isOn;
    Rebuild(-1);
}

// The width is rounded up to a multiple of 8, so 345 becomes 352, and the height is at least 1.
// Children in the right or lower half of the old size move along with that edge, while the others
// keep their place.
void CSkillGump::Resize(int32_t newWidth, int32_t newHeight, int32_t) {
    const int32_t w = std::max((newWidth + 7) & ~7, 8), h = std::max(newHeight, 1);
    const int32_t dw = w - width, dh = h - height;
    const int32_t oldW = width, oldH = height;
    for (CGump* child = firstChild; child; child = child->nextSibling) {
        if (!ValidGump(child, __LINE__)) break;
        if (child == thumb) {
            // The thumb itself stays where it is; only the end of its travel follows the new
            // height.
            thumb->maxY += dh;
        } else {
            if (child->x > oldW / 2) child->x += dw;
            if (child->y > oldH / 2) child->y += dh;
        }
    }
    width = stride = w;
    height = h;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    listBottom = height - GumpArtHeight(2094) - 70;
    Rebuild(-1);
    PlaceThumb();
}

void CSkillGump::Close() {
    // Runs first because committing a rename still needs the input field, whose pointer is cleared
    // below.
    EndGroupEdit();
    selectedGroup = -1;
    if (g_registered == this) g_registered = nullptr;
    EndResizeOf(this);
    // The children go with the window, so these pointers are dropped before the base class closes
    // it.
    thumb = nullptr;
    showRealToggle = nullptr;
    nameEdit = nullptr;
    CGump::Close();
}

// Applies a saved desktop place to a newly made window, and leaves the window as it is when none
// is waiting.
void PlaceRestoredSkillGump(CGump* window) {
    Desktop::PendingPlacement saved;
    if (!window || !Desktop::TakePending(DSK_SKILLS, saved)) return;
    // A saved size the screen cannot show is cut to it.
    const int32_t maxW = std::max(BackBuffer.width, 640), maxH = std::max(BackBuffer.height, 480);
    if (saved.width > 0 && saved.height > 0)
        window->Resize(std::min(saved.width, maxW), std::min(saved.height, maxH), 0);
    if (saved.minimized == 1) CGump::Minimize(window);
    window->x = saved.x;
    window->y = saved.y;
}

// --- callbacks -------------------------------------------------------------------------------

void SkillListUpCallback(CGump* owner) {
    if (CSkillGump* s = asSkillGump(owner)) {
        // The rename field would stay in place while the rows move under it, so the edit ends
        // before the scroll.
        s->EndGroupEdit();
        s->ScrollRows(-1);
    }
}

void SkillListDownCallback(CGump* owner) {
    if (CSkillGump* s = asSkillGump(owner)) {
        s->EndGroupEdit();
        s->ScrollRows(1);
    }
}

// Appends a group, shut and on top of the list so that the player sees it at once even when it
// would lie below the view. If no more groups fit, a message appears and nothing changes.
void NewSkillGroupCallback(CGump* owner) {
    CSkillGump* s = asSkillGump(owner);
    if (!s) return;
    s->EndGroupEdit();
    if (!SkillGroups.Append()) {
        CGumpManager::OpenWaitingGump("Too many skill groups.", nullptr, 0, 0);
        return;
    }
    s->groupOpen[SkillGroups.count - 1] = 0;
    s->topIsHeader = 1;
    s->topRow = SkillGroups.count - 1;
    s->Rebuild(-1);
    s->PlaceThumb();
    saveGroups();
}

void UseSkillCallback(CGump* owner) {
    if (!owner || !owner->IsAlive()) return;
    const int32_t skill = owner->pressedButtonId;
    if (skill < 0 || skill >= SKILL_COUNT) return;
    char text[24];
    // The command text is the skill number followed by a 0: skill 21 is sent as "21 0".
    std::snprintf(text, sizeof text, "%d %d", int(skill), 0);
    playerWindowHooks.sendTextCommand(0x24, text);
    LastUsedSkill = skill;
}

void SkillGumpResizeCallback(CGump* owner) {
    if (asSkillGump(owner)) StartResizeCallback(owner);
}

// --- the server's skill lists ------------------------------------------------------------------

namespace {

// The cast relies on g_separate being set in one place, with a CSkillGump.
CSkillGump* separate() {
    CGump* g = g_separate.get();
    return g && g->IsAlive() ? static_cast<CSkillGump*>(g) : nullptr;
}

} // namespace

void InstallSkillWindowHooks() {
    ServerWindowHooks& s = serverWindows;
    s.skillGumpOpen = [] { return g_registered != nullptr; };
    s.showSkillGump = [] {
        // There is one registered window at a time; asking again restores it, raises it and brings
        // it back onto the screen.
        if (CSkillGump* open = g_registered) {
            if (open->minimized) CGump::Restore(open);
            CGump::BringToFront(open, 0);
            CGump::ClampToScreen(open);
            return;
        }
        auto* made = new CSkillGump(100, 100);
        CGump::Link(made, nullptr);
        // Set before the placement, so the hooks already find the window while it is being
        // resized.
        g_registered = made;
        PlaceRestoredSkillGump(made);
    };
    s.setSkillGumpValue = [](int32_t index, uint16_t value, uint16_t base, uint8_t lock) {
        // The registered window keeps a copy but shows the store, which its lock buttons
        // change.
        if (g_registered) g_registered->SetSkillValue(index, value, base, lock);
    };
    s.rebuildSkillGump = [] {
        if (g_registered) g_registered->Rebuild(-1);
    };
    // The new window shows values of its own and takes no lock changes. The caller then sends the
    // values through setSeparateSkillValue and finishes with rebuildSeparateSkillGump, which makes
    // them visible.
    s.openSeparateSkillGump = [] {
        auto* made = new CSkillGump(100, 100);
        made->readOnly = 1;
        made->SetUseOwnValues(1);
        CGump::Link(made, nullptr);
        g_separate.set(made);
    };
    s.setSeparateSkillValue = [](int32_t index, uint16_t value, uint16_t base, uint8_t lock) {
        if (CSkillGump* g = separate()) g->SetSkillValue(index, value, base, lock);
    };
    s.rebuildSeparateSkillGump = [] {
        if (CSkillGump* g = separate()) g->Rebuild(-1);
    };
}

// --- the group dialog -----------------------------------------------------------------------

namespace {

constexpr int32_t DIALOG_FONT = 1, DIALOG_HUE = 902;

GumpRef g_editGroup;

// Accepts only the dialog that is open now. A callback from an earlier one gets null and does
// nothing.
EditGroup* dialogOf(CGump* g) {
    return g && g->IsAlive() && g == g_editGroup.get() ? static_cast<EditGroup*>(g) : nullptr;
}

void EditGroupRenameCallback(CGump* owner) {
    if (EditGroup* d = dialogOf(owner)) d->Rename();
}

void EditGroupDeleteCallback(CGump* owner) {
    if (EditGroup* d = dialogOf(owner)) d->DeleteTheGroup();
}

void EditGroupCancelCallback(CGump* owner) {
    if (EditGroup* d = dialogOf(owner)) d->Destroy(1);
}

} // namespace

EditGroup* CurrentEditGroup() { return dialogOf(g_editGroup.get()); }

// Builds the dialog for one group, links it and gives its name field the focus. The caller only
// has to create it.
EditGroup::EditGroup(int32_t editedGroup)
    : CGump((BackBuffer.width - WIDTH) / 2, (BackBuffer.height - HEIGHT) / 2, nullptr, nullptr, 1, WIDTH, HEIGHT),
      group(editedGroup) {
    label = "editgroup gump";
    // An older dialog closes before g_editGroup is set to this one, so there is one dialog at a
    // time and dialogOf knows a single current one.
    if (EditGroup* open = CurrentEditGroup()) open->Destroy(1);
    gumpArt = ART;
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, stride);
    FrameBitmap& face = *frames[0];
    FillNinePieceBackground(FRAME_ART, face, 0);
    FontManager::DrawString(face.surface(), 20, 20, DIALOG_FONT, DIALOG_HUE, "Group Name:");
    FontManager::DrawString(face.surface(), 16, 70, DIALOG_FONT, DIALOG_HUE, "Rename");
    FontManager::DrawString(face.surface(), 84, 70, DIALOG_FONT, DIALOG_HUE, "Delete");
    FontManager::DrawString(face.surface(), 140, 70, DIALOG_FONT, DIALOG_HUE, "Cancel");
    CGump::Link(this, nullptr);
    g_editGroup.set(this);
    const char* name = group >= 0 && group < SkillGroups.count ? SkillGroups.names[group] : "";
    field = new CInputControlGump(CInputControlGump::FromArt{}, 20, 28, FIELD_ART, FIELD_ART,
                                  CInputControlGump::TEXT, NAME_CHARACTERS, DIALOG_FONT, DIALOG_HUE, 1, 0, 160, name);
    CGump::Link(field, this);
    CGumpManager::SetFocusGump(field);
    // Puts the cursor behind the present name, so typing continues it.
    field->OnKey(CInputControlGump::KEY_END);
    const struct {
        int32_t x, normal, pressed;
        ButtonCallback callback;
    } buttons[] = {{20, 5050, 5051, EditGroupRenameCallback},
                   {84, 5052, 5053, EditGroupDeleteCallback},
                   {144, 5052, 5053, EditGroupCancelCallback}};
    for (const auto& b : buttons)
        CGump::Link(new CButtonGump(b.x, 80, CButtonGump::PUSH, 0, b.callback, b.normal, b.pressed, 0), this);
}

// Closes the dialog in every case, but changes the name only for an existing group other than 0
// and a field that is not empty.
void EditGroup::Rename() {
    if (group > 0 && group < SkillGroups.count && field && field->IsAlive() && field->text[0]) {
        SkillGroups.SetName(group, field->text);
        if (CSkillGump* w = RegisteredSkillGump()) w->Rebuild(-1);
        saveGroups();
    }
    Destroy(1);
}

void EditGroup::DeleteTheGroup() {
    CSkillGump::DeleteGroup(group);
    Destroy(1);
}

void EditGroup::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t EditGroup::HitTest(int32_t hx, int32_t hy) { return visible && hx >= 0 && hy >= 0 && hx < width && hy < height; }

// Closes without renaming, as Cancel does. The mouse is released first, while the dialog still
// exists.
void EditGroup::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    Destroy(1);
}

// Enter in the name field does the same as the Rename button.
void EditGroup::OnChildEnter(CGump*) { Rename(); }

void EditGroup::OnChildEscape(CGump*) { Destroy(1); }

void EditGroup::Close() {
    // Rename tests this pointer, so it must not outlive the field.
    field = nullptr;
    CGump::Close();
}
