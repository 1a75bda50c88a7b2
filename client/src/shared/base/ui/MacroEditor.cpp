/*
 * Turns a macro's stored actions into rows of fields and reads the rows back into actions.
 * ShowMacro rebuilds the rows; a press on a drop-down opens its choices in OnChildPick, and a
 * changed field comes back through CMacroCmdGump::OnChildChanged, which rebuilds the argument
 * field or removes the row before the list hears of it. The list then grows if its last row came
 * into use and tells its parent, which can read Actions. No scroll offset is stored: the arrows
 * shift the y of the rows themselves, and m_rows stays in top-to-bottom order, so its back is the
 * lowest row.
 */
#include "ui/MacroEditor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/KVReport.h"
#include "core/TextUtil.h"
#include "ui/CButtonGump.h"
#include "ui/CEditListGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CListBoxControlGump.h"
#include "ui/GumpArt.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/SkillNames.h"

namespace {

using namespace CApp;

constexpr int32_t LIST_ROWS = 10;
constexpr int32_t UP_ART = 2435, UP_PRESSED = 2436, DOWN_ART = 2437, DOWN_PRESSED = 2438;

const char* const kDirectionChoices[MACRO_DIRECTION_NAMES] = {
    "NW (top)", "N (topright)", "NE (right)", "E (bottomright)", "SE (bottom)", "S (bottomleft)", "SW (left)",
    "W (topleft)",
};
// The windows that can be minimised and restored: Configuration to Backpack.
constexpr int32_t MINIMIZABLE_WINDOWS = MACRO_WIN_BACKPACK + 1;

// The text a choice field shows for a value, or empty.
std::string choiceText(int32_t code, int32_t value) {
    // Searched by value, not by position: skills are offered in display order with unusable ones
    // left out, so a value is no index into the choices.
    for (const MacroChoice& c : MacroArgumentChoices(code))
        if (c.value == value) return c.text;
    return std::string();
}

// The PICK fields are made with editable 0, so a press goes to the row's OnChildPick instead of
// taking the focus. The top margin is set after construction, so the caller has to redraw the
// field once its value and text are in place.
CInputControlGump* makeField(int32_t x, int32_t art, int32_t mode, int32_t maxLength, int32_t editable,
                             int32_t centered) {
    auto* f = new CInputControlGump(CInputControlGump::FromArt{}, x, 4, art, art, mode, maxLength, CMacroCmdGump::FONT,
                                    CMacroCmdGump::HUE, editable, centered, 0);
    f->topMargin = 4;
    return f;
}

constexpr const char* LIST_LABEL = "macro list gump";

// The macro list a row stands in (null for a row on its own).
CMacroListGump* listOf(CGump* row) {
    CGump* p = row ? row->parent : nullptr;
    if (!p || !p->IsAlive() || !p->label || std::strcmp(p->label, LIST_LABEL) != 0) return nullptr;
    return static_cast<CMacroListGump*>(p);
}

} // namespace

// Has to agree with MacroArgumentChoices: a code that is a CHOICE here needs a case there, or its
// drop-down would have nothing to open.
MacroArgument MacroArgumentKind(int32_t code) {
    switch (code) {
    case MACRO_WALK: case MACRO_OPEN: case MACRO_CLOSE: case MACRO_MINIMIZE: case MACRO_MAXIMIZE:
    case MACRO_USESKILL: case MACRO_CASTSPELL: case MACRO_ARMDISARM:
        return MacroArgument::CHOICE;
    case MACRO_SAY: case MACRO_EMOTE: case MACRO_WHISPER: case MACRO_YELL: case MACRO_DELAY: case MACRO_COMMAND:
        return MacroArgument::TEXT;
    default: return MacroArgument::NONE;
    }
}

std::vector<MacroChoice> MacroArgumentChoices(int32_t code) {
    std::vector<MacroChoice> out;
    switch (code) {
    case MACRO_WALK:
        for (int32_t i = 0; i < MACRO_DIRECTION_NAMES; ++i) out.push_back({i, kDirectionChoices[i]});
        break;
    case MACRO_OPEN: case MACRO_CLOSE:
        for (int32_t i = 0; i < MACRO_WINDOW_NAMES; ++i) out.push_back({i, MacroWindowName(i)});
        break;
    case MACRO_MINIMIZE: case MACRO_MAXIMIZE:
        for (int32_t i = 0; i < MINIMIZABLE_WINDOWS; ++i) out.push_back({i, MacroWindowName(i)});
        break;
    case MACRO_USESKILL:
        // The value is the skill's own number, while the order of the items comes from
        // Skills::order: if order[0] were 7 and usable, the first item would carry 7, not 0.
        for (int32_t i = 0; i < Skills::count && i < SKILL_COUNT; ++i) {
            const int32_t skill = Skills::order[i];
            if (Skills::IsUsable(skill)) out.push_back({skill, Skills::names[skill]});
        }
        break;
    case MACRO_CASTSPELL:
        // A spell without a name is skipped but the numbering goes on, so the value stays the
        // spell's index even after a gap.
        for (int32_t i = 0; i < MACRO_SPELLS; ++i)
            if (const char* name = macroHooks.spellName(i)) out.push_back({i, NameBeforeParen(name)});
        break;
    case MACRO_ARMDISARM:
        out.push_back({1, "Left Hand"});
        out.push_back({2, "Right Hand"});
        break;
    default: break;
    }
    return out;
}

// --- one row ------------------------------------------------------------------------------

CMacroCmdGump::CMacroCmdGump(int32_t x, int32_t y, int32_t w, int32_t h, int32_t code, int32_t argument,
                             const char* text)
    : CControlGump(x, y, nullptr, nullptr, 1, std::max(w, 1), std::max(h, 1)) {
    label = "macro cmd gump";
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    actionField = makeField(4, ACTION_ART, CInputControlGump::PICK, 16, 0, 1);
    actionField->value = code;
    // A code of 0 or less, or one without a name, leaves the field blank, though the value still
    // holds the code; Action sorts out what is in range.
    if (code > 0 && MacroActionName(code)) actionField->SetText(MacroActionName(code));
    actionField->Redraw();
    Link(actionField, this);
    // Needs actionField with its code already set, because the kind and the place of the argument
    // field are read from it. The stored argument or text goes in afterwards, over the default
    // that BuildArgument picks.
    BuildArgument();
    if (choiceField) {
        choiceField->value = argument;
        choiceField->SetText(choiceText(code, argument).c_str());
        choiceField->Redraw();
    }
    if (textField) {
        // The whole stored text (up to 127 characters); typing stops at TEXT_MAX.
        textField->SetText(text ? text : "");
        textField->Redraw();
    }
}

CMacroCmdGump::~CMacroCmdGump() {
    if (IsAlive()) Close();
}

void CMacroCmdGump::Close() {
    // The pointers are dropped before the base closes the row, so a later Action returns a default
    // action instead of reading a closed field.
    actionField = choiceField = textField = nullptr;
    CGump::Close();
}

// Runs at construction and again whenever the action changes, so an earlier argument is not
// carried over to the new action.
void CMacroCmdGump::BuildArgument() {
    if (choiceField) choiceField->Destroy(1);
    if (textField) textField->Destroy(1);
    choiceField = textField = nullptr;
    if (!actionField) return;
    const int32_t x = actionField->x + actionField->width + 4;
    const int32_t code = actionField->value;
    switch (MacroArgumentKind(code)) {
    case MacroArgument::CHOICE: {
        choiceField = makeField(x, ARGUMENT_ART, CInputControlGump::PICK, 16, 0, 1);
        choiceField->value = 0;
        const std::vector<MacroChoice> choices = MacroArgumentChoices(code);
        // A new choice starts at its first item, so walking starts as 0, "NW (top)". Arm/disarm
        // stays blank at 0, which is neither hand (1 and 2), until one is picked.
        if (code != MACRO_ARMDISARM && !choices.empty()) {
            choiceField->value = choices.front().value;
            choiceField->SetText(choices.front().text.c_str());
        }
        choiceField->Redraw();
        Link(choiceField, this);
        break;
    }
    case MacroArgument::TEXT:
        textField = makeField(x, ARGUMENT_ART, CInputControlGump::TEXT, TEXT_MAX, 1, 0);
        textField->leftMargin = 10;
        textField->Redraw();
        Link(textField, this);
        break;
    case MacroArgument::NONE: break;
    }
}

MacroAction CMacroCmdGump::Action() const {
    MacroAction a;
    if (!actionField) return a;
    // A code outside 0 to MACRO_LAST_CODE is read as MACRO_NULL, which CMacroListGump::Actions
    // leaves out.
    a.code = actionField->value >= 0 && actionField->value <= MACRO_LAST_CODE ? actionField->value : MACRO_NULL;
    if (choiceField) a.argument = choiceField->value;
    if (textField) a.text = std::string(textField->text).substr(0, size_t(MACRO_TEXT_MAX));
    return a;
}

void CMacroCmdGump::Draw(const ScreenRect& rect) { DrawControlFrameAndChildren(this, rect); }

int32_t CMacroCmdGump::HitTest(int32_t hx, int32_t hy) {
    // The point is relative to the row's corner and the far edges are outside: at width 270, 269
    // hits and 270 misses.
    return hx >= 0 && hy >= 0 && hx < width && hy < height;
}

void CMacroCmdGump::OnLButtonDown(int32_t, int32_t) {
    pressed = 1;
    // The list the row belongs to comes to the front of its window, as a press on the list does.
    if (parent && parent->IsAlive()) BringToFront(parent, 0);
}

void CMacroCmdGump::OnLButtonUp(int32_t, int32_t) {
    pressed = 0;
    MouseManager::ReleaseCaptureOf(this);
}

void CMacroCmdGump::OnRButtonUp(int32_t, int32_t) {
    // A right release climbs from the row to the list and on to the list's parent. 0, 0 is passed
    // on at both steps, so a handler further up can't use the pointer's position.
    if (parent && parent->IsAlive()) parent->OnRButtonUp(0, 0);
}

void CMacroCmdGump::OnChildPick(CGump* child) {
    if (!child || !child->IsAlive() || (child != actionField && child != choiceField)) return;
    auto* field = static_cast<CInputControlGump*>(child);
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(this, &sx, &sy);
    std::vector<MacroChoice> items;
    bool scrolls = true;
    if (field == actionField) {
        // MACRO_COMMAND is not offered, but a stored action with that code still gets its row and
        // its text field.
        for (int32_t code = 1; code <= MACRO_LAST_CODE; ++code)
            if (code != MACRO_COMMAND) items.push_back({code, MacroActionName(code)});
        items.push_back({NONE_VALUE, "(NONE)"});
    } else {
        const int32_t code = actionField ? actionField->value : 0;
        items = MacroArgumentChoices(code);
        scrolls = code == MACRO_USESKILL || code == MACRO_CASTSPELL;
    }
    if (items.empty()) return;
    // The field's place is relative to the row, so the row's screen position is added. The list
    // opens one pixel below the field and two to its left: the action field at x 4 puts it at sx +
    // 2.
    auto* list = new CListBoxControlGump(field->x + sx - 2, sy + field->y + field->height + 1, LIST_ART, FONT, HUE,
                                         scrolls ? LIST_ROWS : 0);
    for (const MacroChoice& c : items) list->AddItem(c.value, c.text.c_str());
    OpenChoiceList(list, field);
}

void CMacroCmdGump::OnChildChanged(CGump* child) {
    // Looked up before anything else, while the row is still linked to its list; the removal below
    // needs it.
    CMacroListGump* list = listOf(this);
    if (child && child == actionField) {
        if (actionField->value == NONE_VALUE) {
            // The row goes; it is freed after this step, and the list and its owner are told
            // once it has left the list.
            if (list) {
                // The null child skips the list's growth test, since RemoveMacroRow has already
                // seen to the trailing row, but the owner is still told.
                list->RemoveMacroRow(this);
                list->OnChildChanged(nullptr);
            }
            return;
        }
        BuildArgument();
    }
    // A new action is told too: an action without an argument is never changed again, and
    // untold it would neither reach the macro nor grow the list.
    if (list) list->OnChildChanged(this);
}

// --- the list -----------------------------------------------------------------------------

CMacroListGump::CMacroListGump(int32_t x, int32_t y, int32_t w, int32_t h, int32_t art, int32_t most)
    : CControlGump(x, y, nullptr, nullptr, 1, std::max(w, 1), std::max(h, 1)),
      maxRows(std::clamp(most, 0, MACRO_MAX_ACTIONS)) {
    label = LIST_LABEL;
    gumpArt = art;
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    upButton = new CButtonGump(width - 8, 4, CButtonGump::REPEAT, 0, MacroListScrollUpCallback, UP_ART, UP_PRESSED, 0);
    upButton->SetVisible(false);
    Link(upButton, this);
    downButton = new CButtonGump(width - 8, height - 14, CButtonGump::REPEAT, 0, MacroListScrollDownCallback, DOWN_ART,
                                 DOWN_PRESSED, 0);
    Link(downButton, this);
}

CMacroListGump::~CMacroListGump() {
    if (IsAlive()) Close();
}

void CMacroListGump::Close() {
    // The rows are forgotten before the base closes the list, so Actions and the scroll callbacks
    // find no closed row in m_rows.
    m_rows.clear();
    upButton = downButton = nullptr;
    CGump::Close();
}

void CMacroListGump::placeRow(CMacroCmdGump* row, int32_t y, bool inside) {
    row->y = y;
    row->SetVisible(inside);
}

CMacroCmdGump* CMacroListGump::AddMacroRow(int32_t code, int32_t argument, const char* text, int32_t defaultY) {
    if (int32_t(m_rows.size()) >= maxRows) return nullptr;
    int32_t y = defaultY;
    if (!m_rows.empty()) {
        // Counted from the lowest row as it stands now, so a row added to a scrolled list still
        // lands right below it: rows at 14 and 40 put the next at 66.
        int32_t lowest = m_rows.front()->y;
        for (CMacroCmdGump* r : m_rows) lowest = std::max(lowest, r->y);
        y = lowest + ROW_HEIGHT;
    }
    auto* row = new CMacroCmdGump(ROW_X, y, ROW_WIDTH, ROW_HEIGHT, code, argument, text);
    // Only a row that fits whole is shown: in a list 100 high, a row at 66 ends at 92 and shows,
    // while the next, at 92, would end at 118 and starts hidden.
    row->SetVisible(!(y < 8 || y + ROW_HEIGHT > height));
    const bool hadRows = !m_rows.empty();
    m_rows.push_back(row);
    Link(row, this);
    // From the second row on there is something to scroll to, since scrolling can bring the last
    // row up to the top place.
    if (hadRows && downButton) downButton->SetVisible(true);
    return row;
}

void CMacroListGump::RemoveMacroRow(CMacroCmdGump* row) {
    auto at = std::find(m_rows.begin(), m_rows.end(), row);
    if (at == m_rows.end()) return;
    // Both facts are taken before the erase, which changes the size and makes the iterator
    // invalid.
    const bool wasFull = int32_t(m_rows.size()) >= maxRows;
    const bool wasLowest = at + 1 == m_rows.end();
    for (auto it = at + 1; it != m_rows.end(); ++it) {
        const int32_t oldY = (*it)->y;
        // The old y decides: in a list 100 high, the hidden row at 92 moves up to 66 and has to be
        // shown now. A row further down keeps its visibility.
        placeRow(*it, oldY - ROW_HEIGHT, oldY >= 0 && oldY < height ? true : (*it)->visible != 0);
    }
    m_rows.erase(at);
    row->Destroy(1);
    // A list that lost its last row, or was full with its last row used, gets its trailing empty
    // row back; the lowest row decides, since a full list still ending in its empty row would
    // get a second one.
    const bool lastUsed = !m_rows.empty() && m_rows.back()->Action().code != MACRO_NULL;
    if (wasLowest || (wasFull && lastUsed)) AddMacroRow(MACRO_NULL, 0, "");
}

std::vector<MacroAction> CMacroListGump::Actions() const {
    std::vector<MacroAction> out;
    for (CMacroCmdGump* r : m_rows) {
        MacroAction a = r->Action();
        if (a.code != MACRO_NULL && int32_t(out.size()) < MACRO_MAX_ACTIONS) out.push_back(a);
    }
    return out;
}

// The rows are destroyed directly, because RemoveMacroRow would put an empty row back after the
// last one. With m_rows empty the first new row starts at FIRST_ROW_Y, which also undoes any
// scrolling. Two actions give rows at 14 and 40 and an empty one at 66; a null macro gives just
// the empty row.
void CMacroListGump::ShowMacro(const Macro* macro) {
    for (CMacroCmdGump* r : m_rows) r->Destroy(1);
    m_rows.clear();
    if (upButton) upButton->SetVisible(false);
    // Hidden before the rows are added, since AddMacroRow shows the down arrow again with the
    // second row.
    if (downButton) downButton->SetVisible(false);
    const int32_t count = macro ? std::min(macro->actionCount, MACRO_MAX_ACTIONS) : 0;
    for (int32_t i = 0; i < count; ++i)
        AddMacroRow(macro->actions[i].code, macro->actions[i].argument, macro->actions[i].text.c_str());
    if (count < maxRows) AddMacroRow(MACRO_NULL, 0, "");
}

void CMacroListGump::Draw(const ScreenRect& rect) { DrawControlFrameAndChildren(this, rect); }

int32_t CMacroListGump::HitTest(int32_t hx, int32_t hy) {
    return hx >= 0 && hy >= 0 && hx < width && hy < height;
}

// The press, the drag, the release and the hover tick work on the same four fields of the list:
// dragging, mouseDown, firstClickTime and clickState.
void CMacroListGump::OnLButtonDown(int32_t x, int32_t y) {
    ListBackgroundDown(this, {dragging, mouseDown, firstClickTime, clickState}, x, y);
}

void CMacroListGump::OnMouseDrag(int32_t x, int32_t y) {
    ListBackgroundDrag(this, {dragging, mouseDown, firstClickTime, clickState}, x, y);
}

void CMacroListGump::OnHoverTick() { ExpireFirstClick(&clickState, firstClickTime, mouseDown, &dragging); }

void CMacroListGump::OnLButtonUp(int32_t, int32_t) { ListBackgroundUp({dragging, mouseDown, firstClickTime, clickState}); }

void CMacroListGump::OnRButtonUp(int32_t, int32_t) {
    if (parent && parent->IsAlive()) parent->OnRButtonUp(0, 0);
}

void CMacroListGump::OnChildChanged(CGump* child) {
    // The list grows as its last row is used, to maxRows rows.
    if (child && !m_rows.empty() && child == m_rows.back() && int32_t(m_rows.size()) < maxRows &&
        m_rows.back()->Action().code != MACRO_NULL)
        AddMacroRow(MACRO_NULL, 0, "");
    // Told after the growth, so the parent finds the rows in their final state when it reads them.
    if (parent && parent->IsAlive()) parent->OnChildChanged(this);
}

void MacroListScrollUpCallback(CGump* g) {
    auto* list = static_cast<CMacroListGump*>(g);
    if (!list || !list->IsAlive()) return;
    int32_t above = 0;
    // Rows placed from FIRST_ROW_Y stand at 14 plus or minus multiples of 26, never at 0, so a
    // negative y means scrolled off the top.
    for (CMacroCmdGump* r : list->Rows()) above += r->y < 0;
    if (above == 0) return;
    for (CMacroCmdGump* r : list->Rows()) {
        r->y += CMacroListGump::ROW_HEIGHT;
        r->SetVisible(r->y > 0 && r->y + CMacroListGump::ROW_HEIGHT < list->height);
    }
    // The count is from before the move: rows at -12, 14 and 40 become 14, 40 and 66, so with one
    // row above, none is left and the arrow goes.
    if (above == 1 && list->upButton) list->upButton->SetVisible(false);
    if (list->downButton) list->downButton->SetVisible(true);
}

void MacroListScrollDownCallback(CGump* g) {
    auto* list = static_cast<CMacroListGump*>(g);
    if (!list || !list->IsAlive()) return;
    int32_t below = 0;
    for (CMacroCmdGump* r : list->Rows()) below += r->y > 0;
    // One row always stays in view: with a single row left at a positive y, scrolling on would
    // empty the list.
    if (below < 2) return;
    for (CMacroCmdGump* r : list->Rows()) {
        r->y -= CMacroListGump::ROW_HEIGHT;
        r->SetVisible(r->y > 0 && r->y + CMacroListGump::ROW_HEIGHT < list->height);
    }
    // Also counted before the move: rows at 14 and 40 become -12 and 14, the last row has reached
    // the top place and the down arrow goes.
    if (below == 2 && list->downButton) list->downButton->SetVisible(false);
    if (list->upButton) list->upButton->SetVisible(true);
}
