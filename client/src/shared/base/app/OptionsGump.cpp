/*
 * Shows the options window and carries what the player edits in it back into the settings. Its
 * items come from the language section "options", read in the constructor before the macro and
 * filter pages are built from them. Items, the macro copy and the filter controls hold working
 * values, which Apply writes out in that order before saving. The exceptions are a new filter
 * password, stored as soon as it is confirmed, and the page buttons, which act at once on the
 * working values. Children are shown by page number: page 0 on every tab, the others only while
 * the window's page equals theirs.
 */
#include "app/OptionsGump.h"

#include <algorithm>
#include <cstring>

#include "app/OptionItems.h"
#include "app/OptionRegistry.h"
#include "app/WordLists.h"
#include "app/config.h"
#include "core/CUnicodeString.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/PlayerWindows.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "ui/CButtonGump.h"
#include "ui/CDumbGump.h"
#include "ui/CEditListGump.h"
#include "ui/CGumpManager.h"
#include "ui/CHueGump.h"
#include "ui/CInputControlGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/CUnicodeInputControlGump.h"
#include "ui/MacroEditor.h"
#include "ui/Macros.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/OptScrollBar.h"
#include "ui/UiHooks.h"

namespace {

// The window that CreateOptionsGump reuses and that a picked colour is delivered to. The
// constructor sets it last; Close and the destructor clear it only while it still points to their
// own window.
OptionsGump* g_options = nullptr;

// Both tables are indexed by tab number. Drawing and hit testing choose from them by the same
// test, so a click is checked against the picture on screen.
constexpr int32_t TAB_ART_CURRENT[OptionsGump::TAB_COUNT] = {217, 219, 221, 223, 236, 225, 227, 229, 231, 234};
constexpr int32_t TAB_ART_OTHER[OptionsGump::TAB_COUNT] = {218, 220, 222, 224, 237, 226, 228, 230, 232, 235};
constexpr int32_t FRAME_ART = 2600;
constexpr int32_t BUTTON_Y = 405;
constexpr int32_t TEXT_FONT = 1, TEXT_HUE = 902;
constexpr int32_t FIELD_ART = 2440, PASSWORD_LENGTH = 16;
constexpr int32_t IGNORE_ROWS = CApp::MAX_IGNORED, WORD_ROWS = CApp::MAX_OBSCENE_WORDS;
// A word or a name fills a slot of 30 with its terminator.
constexpr int32_t WORD_LENGTH = CApp::OBSCENE_WORD_LENGTH - 1;
// Marks the row that ends the ignore list. applyFilters recognises it by this text together with a
// value of 0, so a row with the same text and a serial is kept.
constexpr const char* NEW_ROW = "(new)";
constexpr int32_t KEY_FIELD_ART = 2443, KEY_NAME_LENGTH = 16;

// Compares case-sensitively and accepts longer texts, so a type line may carry a key and a range
// after its "#..." word.
bool startsWith(const std::u16string& text, const char* ascii) {
    size_t i = 0;
    for (; ascii[i]; ++i)
        if (i >= text.size() || text[i] != char16_t(uint8_t(ascii[i]))) return false;
    return true;
}

// The text after the first "%" of a type line (empty when it has none).
std::u16string keyOf(const std::u16string& typeLine) {
    // Only the first "%" is cut off: "#HUE%%SpeechHue" gives "%SpeechHue", a name the registry
    // knows with its sign.
    const size_t at = typeLine.find(u'%');
    return at == std::u16string::npos ? std::u16string() : typeLine.substr(at + 1);
}

// A decimal number at `at` (a missing number reads 0; a huge one is held at the largest
// int32); `at` moves past it.
int32_t readNumber(const std::u16string& text, size_t& at) {
    // The value is held at INT32_MAX before the next digit is added, so the 64-bit product cannot
    // overflow. Digits beyond that are still consumed, which leaves `at` behind the whole number.
    int64_t v = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        v = std::min<int64_t>(v * 10 + (text[at] - u'0'), INT32_MAX);
    return int32_t(v);
}

// The slider's range: two decimal numbers after the first "[", separated by "-".
void sliderRange(const std::u16string& typeLine, int32_t* lo, int32_t* hi) {
    *lo = *hi = 0;
    // "[10-250]" gives 10 and 250, "[10]" gives 10 and 0, and a line without "[" gives 0 and 0.
    // Signs are not read: in "[-5-9]" the first number is missing and reads 0, and the high end
    // becomes 5.
    size_t at = typeLine.find(u'[');
    if (at == std::u16string::npos) return;
    ++at;
    *lo = readNumber(typeLine, at);
    if (at < typeLine.size() && typeLine[at] == u'-') {
        ++at;
        *hi = readNumber(typeLine, at);
    }
}

bool equalsNoCaseAscii(const std::u16string& text, const char* ascii) {
    return EqualsAsciiNoCase(text, std::u16string(ascii, ascii + std::strlen(ascii)));
}

// Makes a button that reports `id`, one of the values HandleButtonPress and its page handlers tell
// apart. Page 0 keeps it visible on every tab.
CButtonGump* pushButton(OptionsGump* window, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                        int32_t id, uint8_t page, int32_t kind = CButtonGump::PUSH) {
    auto* b = new CButtonGump(x, y, kind, 0, ButtonPressCallback, normal, pressed, 0);
    b->hoverArt = hover;
    b->id = id;
    b->storeIdInOwner = 1;
    b->page = page;
    CGump::Link(b, window);
    return b;
}

// The margins and the password flag are set before Redraw, so the first picture of the field
// already uses them.
CInputControlGump* passwordField(OptionsGump* window, int32_t x, int32_t y, uint8_t page) {
    auto* f = new CInputControlGump(CInputControlGump::FromArt{}, x, y, FIELD_ART, FIELD_ART, CInputControlGump::TEXT,
                                    PASSWORD_LENGTH, TEXT_FONT, TEXT_HUE, 1, 0, 0);
    f->leftMargin = 8;
    f->topMargin = 5;
    f->password = 1;
    f->page = page;
    f->Redraw();
    CGump::Link(f, window);
    return f;
}

// Art 2151 is the off picture and 2153 the on picture, with 2152 and 2154 for hovering. With
// `disabledArts` the same off and on pictures are also given for the disabled state; otherwise 0
// is passed.
CToggleControlGump* toggle(OptionsGump* window, int32_t x, int32_t y, int32_t on, uint8_t page,
                           bool disabledArts = false) {
    auto* t = new CToggleControlGump(x, y, 2151, 2153, TEXT_FONT, TEXT_HUE, "", on ? 1 : 0, disabledArts ? 2151 : 0,
                                     disabledArts ? 2153 : 0);
    t->hoverOffArt = 2152;
    t->hoverOnArt = 2154;
    t->page = page;
    t->Render();
    CGump::Link(t, window);
    return t;
}

// Copies a text cut to fit `size` bytes with its terminator.
void copyCut(char* to, size_t size, const char* from) {
    // The test leaves one byte for the terminator, so a 30-byte target takes at most 29
    // characters. `size` must be at least 1, because the terminator is written even for an empty
    // text.
    size_t n = 0;
    for (; n + 1 < size && from[n]; ++n) to[n] = from[n];
    to[n] = 0;
}

// Null and closed both count as gone, so the kept child pointers can be tested in one call.
bool alive(const CGump* g) { return g && g->IsAlive(); }

void message(const char* text) { CGumpManager::OpenWaitingGump(text, nullptr, 0, 0); }

} // namespace

// --- construction ---

OptionsGump::OptionsGump() {
    label = "OptionsGump";
    // Must run before the pages are built and a tab is selected: labelPictures takes its captions
    // from the items, and SelectTab counts them for the scroll range.
    ParseOptions();
    width = GumpArtWidth(202) + GumpArtWidth(203) + 555;
    height = HEIGHT;
    stride = width;
    x = (BackBuffer.width - width) / 2;
    y = (BackBuffer.height - height) / 2;
    SetFrameCount(1);
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    AddCommandButtons();
    BuildFilterPage();
    BuildMacroPage();
    int32_t w = 0, h = 0;
    bool scrollArt = false;
    // The scroll bar is made if at least one of these three pictures has a size. Without them the
    // items can still be shown, only from the first one on.
    for (int32_t art : {255, 256, 257}) {
        GetGumpArtSize(art, &w, &h);
        scrollArt = scrollArt || w != 0 || h != 0;
    }
    if (scrollArt) {
        scrollBar = new OptScrollBar(this);
        scrollBar->Layout(565, 45, 360);
    }
    g_options = this;
    // SelectTab returns early when the tab is already current, so the Redraw after it makes sure
    // the first face is drawn in either case.
    SelectTab(0);
    Redraw();
}

OptionsGump::~OptionsGump() {
    // A new window can be opened once this one is closed but not yet deleted; the comparison keeps
    // this destructor from clearing the newer window's entry.
    if (g_options == this) g_options = nullptr;
    // The working macros belong to the window until it is deleted. Close leaves them alone.
    CApp::FreeMacroList(macroCopy);
}

OptionsGump* OptionsGump::Current() { return g_options; }

// Hands the section to the parser in order. A null text becomes an empty entry instead of being
// dropped, because the parser goes by position and a lost entry would shift all that follow.
void OptionsGump::ParseOptions() {
    std::vector<std::u16string> entries;
    const int32_t count = uiHooks.languageSectionCount("options");
    for (int32_t i = 0; i < count; ++i) {
        CUnicodeString text;
        if (!uiHooks.languageSectionText("options", i, &text)) break;
        entries.emplace_back(text.GetText() ? text.GetText() : u"");
    }
    ParseOptionEntries(entries);
}

// Reads entry 0 as the restart message, then tab headers of four entries ("##", "#TABn", name,
// description), each followed by pairs of item name and type line, up to "#END". A malformed entry
// ends the reading, but the items made before it stay.
void OptionsGump::ParseOptionEntries(const std::vector<std::u16string>& entries) {
    if (entries.empty()) return;
    restartMessage = entries[0];
    int32_t tab = -1;
    const size_t n = entries.size();
    size_t i = 1;
    while (i < n && !equalsNoCaseAscii(entries[i], "#END")) {
        if (entries[i] == u"##") {
            // The length test protects the read of character 4. Only that one digit counts, so
            // tabs run from 0 to 9 and "#TAB12" would select tab 1.
            if (i + 1 >= n || !startsWith(entries[i + 1], "#TAB") || entries[i + 1].size() < 5) return;
            const char16_t digit = entries[i + 1][4];
            if (digit < u'0' || digit > u'9') return;
            // The description is the fourth entry of the header, so a header cut short by the end
            // of the section is refused before anything is stored.
            if (i + 3 >= n) return;
            tab = digit - u'0';
            tabNames[tab] = entries[i + 2];
            tabDescriptions[tab] = entries[i + 3];
            i += 4;
            continue;
        }
        // An item needs a tab to belong to and a type line after its name; without either the
        // reading stops.
        if (tab < 0 || i + 1 >= n) return;
        const std::u16string& name = entries[i];
        const std::u16string& type = entries[i + 1];
        std::u16string key = keyOf(type);
        // Advancing before the item is made lets a skipped entry use `continue` without reading
        // the same pair again.
        i += 2;
        std::unique_ptr<OptionItem> item;
        // Labels are tested first because they bind to no setting and may come without a key. Of
        // the other types, an unknown one ends the reading, while a missing key costs only that
        // item.
        if (startsWith(type, "#DUMMY")) {
            item = std::make_unique<LabelOptionItem>(tab, name, key, this);
        } else if (!startsWith(type, "#CHECKBOX") && !startsWith(type, "#COLOR") && !startsWith(type, "#HUE") &&
                   !startsWith(type, "#RADIO") && !startsWith(type, "#UNIFONT") && !startsWith(type, "#SLIDER")) {
            return;
        } else if (key.empty()) {
            // An empty name would bind the item to the registry's first entry.
            KVReport::error("OptionsGump::ParseOptions: an option line without a key is skipped.\n");
            continue;
        } else if (startsWith(type, "#CHECKBOX")) {
            // A key that the registry does not list as an on/off option gives no item, and the
            // reading goes on. Colours are checked the same way; radio, font and slider items are
            // made without this check.
            if (IsBoolConfigOption(key.c_str())) item = std::make_unique<CheckboxOptionItem>(tab, name, key, this);
        } else if (startsWith(type, "#COLOR") || startsWith(type, "#HUE")) {
            if (IsColorConfigOption(key.c_str()))
                item = std::make_unique<ColorOptionItem>(tab, name, key, this, startsWith(type, "#HUE"));
        } else if (startsWith(type, "#RADIO")) {
            item = std::make_unique<RadioOptionItem>(tab, name, key, this, type);
        } else if (startsWith(type, "#UNIFONT")) {
            item = std::make_unique<UnifontOptionItem>(tab, name, key, this);
        } else {
            int32_t lo = 0, hi = 0;
            sliderRange(type, &lo, &hi);
            item = std::make_unique<SliderOptionItem>(tab, name, key, this, lo, hi);
        }
        if (item) AddItem(std::move(item));
    }
}

// Takes ownership. The order of adding is the order in which a tab shows its items and in which
// Apply runs them.
void OptionsGump::AddItem(std::unique_ptr<OptionItem> item) {
    if (item) items.push_back(std::move(item));
}

// The pointers are borrowed from `items` and stay valid while the window keeps those items.
std::vector<OptionItem*> OptionsGump::ItemsOfTab(int32_t tab) const {
    std::vector<OptionItem*> out;
    for (const auto& item : items)
        if (item->tab == tab) out.push_back(item.get());
    return out;
}

// All four are on page 0, so they stay in view on the macro, filter and password pages too.
void OptionsGump::AddCommandButtons() {
    pushButton(this, 164, BUTTON_Y, 243, 241, 242, CLOSE, 0);
    pushButton(this, 258, BUTTON_Y, 239, 240, 238, APPLY, 0);
    pushButton(this, 356, BUTTON_Y, 246, 244, 245, DEFAULTS, 0);
    pushButton(this, 453, BUTTON_Y, 249, 248, 247, APPLY_AND_CLOSE, 0);
}

// --- the face ---

namespace {
// Tabs 0 to 4 stand in the left column and 5 to 9 in the right one, with rows 66 pixels apart. Tab
// 7 is in the right column, row 2, at y = 45 + 132 = 177.
int32_t tabX(const OptionsGump& w, int32_t tab) { return tab < 5 ? 10 : w.width - 57; }
int32_t tabY(int32_t tab) { return 45 + 66 * (tab % 5); }
} // namespace

// Walks the current tab's items from firstShownItem downwards and gives each its top and height;
// `visit` returns true to stop. Redraw and OnLButtonDown share it, so clicks meet the items where
// they were drawn. The walk ends at the first item that does not fit whole, so none is cut at the
// bottom.
template <class Visit>
void OptionsGump::forEachShownItem(Visit visit) {
    int32_t skip = firstShownItem, top = ITEMS_TOP;
    for (OptionItem* item : ItemsOfTab(currentTab)) {
        if (skip > 0) {
            --skip;
            continue;
        }
        const int32_t h = item->Measure();
        if (int64_t(top) + h > ITEMS_BOTTOM || visit(item, top, h)) return;
        top += h;
    }
}

// Repaints only the window's own bitmap: frame, tabs, heading and items. Children are not part of
// it and are drawn over it by Draw, so moving a child to another page needs no call here.
void OptionsGump::Redraw() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& f = *frames[0];
    f.clear();
    DrawNinePieceFrame(50, 0, 550, 450, FRAME_ART, f, 0);
    const Surface s = f.surface();
    for (int32_t t = 0; t < TAB_COUNT; ++t)
        DrawGumpArt(CopySpan, t == currentTab ? TAB_ART_CURRENT[t] : TAB_ART_OTHER[t], tabX(*this, t), tabY(t), s);
    OptionTextSettings text;
    if (currentTab >= 0 && currentTab < TAB_COUNT) {
        const std::u16string& name = tabNames[currentTab];
        UnicodeDrawString(s, name.c_str(), (width - UnicodeStringWidth(name.c_str())) / 2, 20, OptionItem::TEXT_COLOUR);
        UnicodeDrawWrapped(s, width - 150, tabDescriptions[currentTab].c_str(), 70, 50, OptionItem::TEXT_COLOUR, false);
    }
    const ScreenRect clip{0, 0, f.width, f.height};
    forEachShownItem([&](OptionItem* item, int32_t top, int32_t) {
        item->Draw(f, top, clip);
        return false;
    });
}

// Children go from the last link to the first, so an earlier sibling covers a later one. A
// minimized window shows its frame alone, and a link that fails ValidGump ends the walk.
void OptionsGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect, CopySpanTransparent);
    if (minimized) return;
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!ValidGump(child, __LINE__)) break;
        if (child->page == 0 || child->page == page) child->Draw(rect);
    }
}

int32_t OptionsGump::HitTest(int32_t hx, int32_t hy) { return CGump::HitTest(hx, hy); }

// --- tabs and scrolling ---

void OptionsGump::SelectTab(int32_t tab) {
    if (tab == currentTab || tab < 0 || tab >= TAB_COUNT) return;
    // Leaving a tab that has its own controls must hide them, since an ordinary tab uses page 0
    // and sets no page itself.
    if (currentTab == MACRO_TAB || currentTab == FILTER_TAB) page = 0;
    currentTab = tab;
    firstShownItem = 0;
    const int32_t count = int32_t(ItemsOfTab(tab).size());
    // The range lets the last item be scrolled to the top: 8 items give positions 0 to 7. The
    // macro and filter tabs have controls at fixed places and do not scroll.
    scrollRange = (tab == MACRO_TAB || tab == FILTER_TAB || count == 0) ? 0 : count - 1;
    SetScrollBarPosition(scrollBar, 0, scrollRange);
    Redraw();
    // The password prompt exists only if the filter password was on when the window was built.
    // While it exists, each switch to the filter tab from another one starts at the prompt again.
    if (tab == MACRO_TAB) page = MACRO_TAB;
    else if (tab == FILTER_TAB) page = passwordPromptField ? PROMPT_PAGE : FILTER_TAB;
}

void OptionsGump::ScrollStep(int32_t down, CGump*) {
    // Refusing a step at either end keeps firstShownItem within 0 and scrollRange.
    if (down ? firstShownItem >= scrollRange : firstShownItem <= 0) return;
    firstShownItem += down ? 1 : -1;
    SetScrollBarPosition(scrollBar, firstShownItem, scrollRange);
    Redraw();
}

void OptionsGump::OnScrollThumb(int32_t position, int32_t length, CGump*) {
    if (length <= 0) return;
    // Scales the thumb's place to an item number: position 90 of 360 with a range of 8 gives item
    // 2. The product is taken in 64 bits and the result clamped, so a thumb dragged past the end
    // stays in range.
    const int32_t first = int32_t(std::clamp<int64_t>(int64_t(position) * scrollRange / length, 0, scrollRange));
    if (first == firstShownItem) return;
    firstShownItem = first;
    Redraw();
}

// --- the mouse ---

int32_t OptionsGump::tabAt(int32_t px, int32_t py) const {
    // Pixels of value 0 in the tab picture do not count as the tab, so a press on its blank parts
    // goes on to the items below or starts a window drag.
    for (int32_t t = 0; t < TAB_COUNT; ++t) {
        const int32_t art = t == currentTab ? TAB_ART_CURRENT[t] : TAB_ART_OTHER[t];
        int32_t w = 0, h = 0;
        GetGumpArtSize(art, &w, &h);
        const int32_t lx = px - tabX(*this, t), ly = py - tabY(t);
        if (lx >= 0 && ly >= 0 && lx < w && ly < h && GetGumpArtPixel(art, lx, ly) != 0) return t;
    }
    return -1;
}

void OptionsGump::OnLButtonDown(int32_t px, int32_t py) {
    // The press point is kept for OnMouseDrag. A press on a tab also leaves `pressed` set, so
    // dragging on from there moves the window.
    pressed = 1;
    pressX = px;
    pressY = py;
    CGump::BringToFront(this, 0);
    if (const int32_t t = tabAt(px, py); t >= 0) {
        SelectTab(t);
        return;
    }
    forEachShownItem([&](OptionItem* item, int32_t top, int32_t h) {
        if (py < top || py >= top + h) return false;
        // An item captures the mouse only if its Click returns true. Its top is stored beside it,
        // so later drag positions are measured from the same place.
        capturedItem = item->Click(px, py, top) ? item : nullptr;
        capturedItemTop = top;
        return true;
    });
}

void OptionsGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!pressed) return;
    // A captured item gets each movement as another Click; otherwise the window follows the
    // pointer. The press point is not updated because the coordinates are relative to the window:
    // once it has moved, the pointer is over the same point again.
    if (capturedItem) capturedItem->Click(px, py, capturedItemTop);
    else CGump::MoveBy(this, px - pressX, py - pressY, 1);
}

void OptionsGump::OnLButtonUp(int32_t, int32_t) {
    pressed = 0;
    capturedItem = nullptr;
    MouseManager::ReleaseCaptureOf(this);
}

// --- the colour picker ---

void OptionsGump::OpenColorPicker(ColorOptionItem* item) {
    // Only one picker is open at a time. An open one is brought back onto the screen and still
    // serves the item it was opened for; the new request is dropped.
    if (alive(openPicker)) {
        CGump::ClampToScreen(openPicker);
        return;
    }
    auto* picker = new CHueGump(100, 100, 120, 0, "", 3);
    picker->reportToOptions = 1;
    // The picker is linked without a parent, so closing this window would not take it along;
    // forgetPicker does that.
    CGump::Link(picker, nullptr);
    openPicker = picker;
    pendingColorItem = item;
}

void OptionsGump::OnColorPicked(int32_t hue) {
    // The picker's fields are cleared before any return, so a cancelled choice (-1) also lets the
    // next picker open.
    ColorOptionItem* item = pendingColorItem;
    pendingColorItem = nullptr;
    openPicker = nullptr;
    if (!item || hue == -1) return;
    // A hue item stores the hue number itself, a colour item the entry 16 of that hue's colours.
    // The value stays in the item until Apply.
    const int32_t v = item->isHue ? hue : int32_t(HueManager::GetHueByNumber(hue).colors[16]);
    if (v != item->colour) {
        item->colour = v;
        Redraw();
    }
}

void OptionsGump::forgetPicker() {
    // The fields are cleared first, so a choice reported while the picker is being destroyed finds
    // no item and changes nothing.
    CGump* picker = openPicker;
    pendingColorItem = nullptr;
    openPicker = nullptr;
    if (alive(picker)) picker->Destroy(1);
}

// --- buttons, apply, defaults ---

void OptionsGump::HandleButtonPress(int32_t id) {
    KVReport::verbose("OptionsGump::HandleButtonPress: begin. param=%d\n", int(id));
    // The two page handlers return true for their own ids, even when there was nothing to do, and
    // the window's four commands are left for the switch.
    if (filterButton(id) || macroButton(id)) return;
    switch (id) {
    case CLOSE:
        // Nothing touches the window after Destroy, here or after APPLY_AND_CLOSE.
        Destroy(1);
        return;
    case APPLY_AND_CLOSE:
        Apply();
        Destroy(1);
        return;
    case APPLY:
        Apply();
        return;
    case DEFAULTS:
        ResetToDefaults();
        return;
    default:
        return;
    }
}

void OptionsGump::Apply() {
    KVReport::verbose("OptionsGump::Apply: begin.\n");
    KVReport::verbose("OptionsGump::Apply: handle generic items.\n");
    // Items that change a deferred option set this flag while they are applied. It is read only
    // after everything is saved, so several such changes bring up one notice.
    ConfigRestartNeeded = 0;
    for (const auto& item : items) item->Apply();
    applyMacros();
    applyFilters();
    KVReport::verbose("OptionsGump::Apply: save config options.\n");
    CGumpManager::SaveDesktop();
    SaveConfigOptions();
    RedrawAll();
    if (ConfigRestartNeeded) CGumpManager::OpenWaitingGump(restartMessage.c_str(), nullptr, 1, 0);
}

void OptionsGump::ResetToDefaults() {
    // Items raise this flag during the loop, so one redraw covers them all. Only the current tab
    // is reset.
    needsRedraw = 0;
    for (OptionItem* item : ItemsOfTab(currentTab)) item->ResetToDefault();
    if (needsRedraw) Redraw();
    if (currentTab == FILTER_TAB) resetFilterPage();
}

void OptionsGump::OnChildChanged(CGump* child) {
    // Edits on the macro page go straight into the current macro of the working list; with no
    // macro there is nothing to change.
    if (!child || !currentMacro) return;
    if (child == macroKeyField) {
        uint32_t key = 0;
        int32_t keyData = 0;
        // The field may report a change without a captured key; the macro then keeps the key it
        // has.
        if (!macroKeyField->TakeCapturedKey(&key, &keyData)) return;
        currentMacro->virtualKey = int32_t(key);
        currentMacro->keyData = keyData;
        RefreshMacroPage();
    } else if (child == ctrlToggle) {
        currentMacro->ctrl = ctrlToggle->isOn ? 1 : 0;
    } else if (child == altToggle) {
        currentMacro->alt = altToggle->isOn ? 1 : 0;
    } else if (child == shiftToggle) {
        currentMacro->shift = shiftToggle->isOn ? 1 : 0;
    } else if (child == macroList) {
        const std::vector<CApp::MacroAction> actions = macroList->Actions();
        // All slots are emptied before the rows are copied, so a macro cut from five actions to
        // three keeps nothing in the last two.
        for (CApp::MacroAction& a : currentMacro->actions) a = CApp::MacroAction{};
        int32_t n = 0;
        for (const CApp::MacroAction& a : actions)
            if (n < CApp::MACRO_MAX_ACTIONS) currentMacro->actions[n++] = a;
        currentMacro->actionCount = n;
    }
}

// --- the macro page ---

MacroKeyField::MacroKeyField(int32_t fx, int32_t fy)
    : CInputControlGump(FromArt{}, fx, fy, KEY_FIELD_ART, KEY_FIELD_ART, TEXT, KEY_NAME_LENGTH, TEXT_FONT, TEXT_HUE, 1,
                        0, 0) {
    leftMargin = 7;
    topMargin = 5;
}

// Only stores the key; a later one replaces it until TakeCapturedKey collects it.
void MacroKeyField::SetCapturedKey(uint32_t virtualKey, int64_t keyFlags) {
    m_captured = true;
    m_virtualKey = virtualKey;
    m_keyFlags = keyFlags;
}

bool MacroKeyField::TakeCapturedKey(uint32_t* virtualKey, int32_t* keyData) {
    // Each captured key is handed out once. A call without a new one returns false and leaves both
    // outputs unwritten.
    if (!m_captured) return false;
    m_captured = false;
    *virtualKey = m_virtualKey;
    // The scan code, extended and context bits of the key message; the repeat and
    // transition bits say nothing about the key.
    *keyData = int32_t(m_keyFlags & 0x3FFF0000);
    return true;
}

void OptionsGump::BuildMacroPage() {
    // The page edits this copy, so closing the window without Apply leaves the macros in use
    // unchanged.
    macroCopy = CApp::CopyMacroList(CApp::macroList);
    currentMacro = macroCopy;
    macroList = new CMacroListGump(130, 220, 314, 70, 0, CApp::MACRO_MAX_ACTIONS);
    macroList->page = MACRO_TAB;
    CGump::Link(macroList, this);
    pushButton(this, 162, 111, 2460, 2461, 2462, NEW_MACRO, MACRO_TAB, CButtonGump::REPEAT);
    pushButton(this, 215, 111, 2463, 2464, 2465, DELETE_MACRO, MACRO_TAB, CButtonGump::REPEAT);
    pushButton(this, 283, 111, 2466, 2467, 2468, PREVIOUS_MACRO, MACRO_TAB, CButtonGump::REPEAT);
    pushButton(this, 367, 111, 2469, 2470, 2471, NEXT_MACRO, MACRO_TAB, CButtonGump::REPEAT);
    shiftToggle = toggle(this, 258, 130, 0, MACRO_TAB, true);
    altToggle = toggle(this, 258, 158, 0, MACRO_TAB, true);
    ctrlToggle = toggle(this, 258, 186, 0, MACRO_TAB, true);
    macroKeyField = new MacroKeyField(143, 163);
    macroKeyField->page = MACRO_TAB;
    CGump::Link(macroKeyField, this);
    // The places are matched to the tab's labels by order: the first label of the language section
    // goes to the first place, and so on.
    const int32_t labelPlaces[][2] = {{147, 135}, {212, 163}, {294, 135}, {294, 163}, {294, 191}, {147, 215}};
    labelPictures(MACRO_TAB, labelPlaces, 6);
    RefreshMacroPage();
}

// Brings the key field, the toggles and the action list in line with currentMacro. Call it
// whenever another macro becomes current.
void OptionsGump::RefreshMacroPage() {
    if (alive(macroKeyField)) {
        // A macro without a key (a new one) shows an empty name; the name is cut to what
        // the field holds.
        std::string name = currentMacro && currentMacro->keyData != 0 ? CApp::KeyNameOf(currentMacro->ScanCode()) : "";
        if (name.size() > size_t(KEY_NAME_LENGTH)) name.resize(size_t(KEY_NAME_LENGTH));
        macroKeyField->SetText(name.c_str());
        macroKeyField->Redraw();
    }
    // Without a current macro the three toggles show off and the list is given null.
    const struct {
        CToggleControlGump* toggle;
        int32_t on;
    } flags[] = {{ctrlToggle, currentMacro ? currentMacro->ctrl : 0},
                 {altToggle, currentMacro ? currentMacro->alt : 0},
                 {shiftToggle, currentMacro ? currentMacro->shift : 0}};
    for (const auto& f : flags)
        if (alive(f.toggle)) {
            f.toggle->isOn = f.on ? 1 : 0;
            f.toggle->Render();
        }
    if (alive(macroList)) macroList->ShowMacro(currentMacro);
}

bool OptionsGump::macroButton(int32_t id) {
    // The four macro ids are taken as one unbroken range, and the switch below leaves NEXT_MACRO
    // to its default case; an id added in between would act as "next".
    if (id < NEW_MACRO || id > NEXT_MACRO) return false;
    // The key field gives up the focus before the current macro changes, so a key pressed
    // afterwards is not recorded for a different macro.
    if (CGumpManager::focusGump && CGumpManager::focusGump == macroKeyField) CGumpManager::ReleaseFocusGump();
    // The list is linked one way, so the predecessor is searched for. It stays null for the first
    // macro. currentMacro is null only when the list is empty.
    CApp::Macro* before = nullptr;
    for (CApp::Macro* m = macroCopy; m && m != currentMacro; m = m->next) before = m;
    switch (id) {
    case NEW_MACRO: {
        // The new macro goes to the end of the list, wherever the current one stands.
        auto* fresh = new CApp::Macro();
        CApp::Macro** tail = &macroCopy;
        while (*tail) tail = &(*tail)->next;
        *tail = fresh;
        currentMacro = fresh;
        break;
    }
    case DELETE_MACRO: {
        if (!currentMacro) return true;
        CApp::Macro* gone = currentMacro;
        if (before) before->next = gone->next;
        else macroCopy = gone->next;
        // The follower becomes current, or the predecessor if the last macro was deleted: with A,
        // B, C, deleting C shows B. Deleting the only macro leaves null.
        currentMacro = gone->next ? gone->next : before;
        // FreeMacroList frees a whole chain, so the macro is cut from its followers first. The
        // page is refreshed before the free so that the list no longer shows the macro that is
        // about to go.
        gone->next = nullptr;
        RefreshMacroPage();
        CApp::FreeMacroList(gone);
        return true;
    }
    case PREVIOUS_MACRO:
        if (!currentMacro || !before) return true;
        currentMacro = before;
        break;
    default:
        if (!currentMacro || !currentMacro->next) return true;
        currentMacro = currentMacro->next;
        break;
    }
    RefreshMacroPage();
    return true;
}

void OptionsGump::applyMacros() {
    // The program receives a second copy, so the window can go on editing macroCopy after Apply
    // without sharing macros with the list in use.
    KVReport::verbose("OptionsGump::Apply: handle macros.\n");
    // The executor's list is replaced through the call that stops a running macro first.
    CApp::ReplaceMacros(CApp::CopyMacroList(macroCopy));
    KVReport::verbose("OptionsGump::Apply: save macros.\n");
    CApp::SaveMacros();
}

// --- the filter page ---

void OptionsGump::BuildFilterPage() {
    // Prompt field and button are made only when a password is in force. SelectTab takes the
    // field's presence as the sign to ask for it.
    if (FilterPWOn) {
        passwordPromptField = passwordField(this, 210, 171, PROMPT_PAGE);
        passwordPromptButton = pushButton(this, 272, 203, 2450, 2451, 2452, PROMPT_OK, PROMPT_PAGE);
    }
    ignoreList = new CEditListGump(291, 141, 2433, IGNORE_ROWS);
    ignoreList->rowX = 4;
    ignoreList->pickerRows = 1;
    ignoreList->rowMaxLength = WORD_LENGTH;
    ignoreList->page = FILTER_TAB;
    for (CButtonGump* arrow : {ignoreList->upButton, ignoreList->downButton})
        if (arrow) arrow->x -= 6;
    CGump::Link(ignoreList, this);
    const CApp::WordLists& lists = CApp::GetWordLists();
    // The stored count is held to the table's size before it drives the loop.
    const int32_t ignored = std::clamp(lists.ignoredCount, 0, CApp::MAX_IGNORED);
    for (int32_t i = 0; i < ignored; ++i) {
        char name[CApp::IGNORE_NAME_LENGTH];
        std::memcpy(name, lists.ignored[i].name, sizeof name);
        // The last byte is forced to 0, so a name that fills its slot still ends inside the
        // buffer.
        name[sizeof name - 1] = 0;
        // The serial travels as the row's value, and applyFilters writes it back from there.
        ignoreList->AddRow(name, int32_t(lists.ignored[i].serial));
    }
    ignoreList->AddRow(NEW_ROW, 0);

    const int32_t labelPlaces[][2] = {{162, 115}, {312, 115}, {162, 247}, {332, 247}};
    labelPictures(FILTER_TAB, labelPlaces, 4);

    obscenityToggle = toggle(this, 128, 110, ObscenityFilter, FILTER_TAB);
    filterPasswordToggle = toggle(this, 128, 242, FilterPWOn, FILTER_TAB);

    profanityList = new CUnicodeEditListGump(122, 141, 2431, WORD_ROWS, WORD_LENGTH);
    // The word list starts hidden, with a button and a caption in its place, until EDIT_WORDS
    // swaps them.
    profanityList->page = HIDDEN_PAGE;
    CGump::Link(profanityList, this);
    const int32_t words = std::clamp(lists.obsceneCount, 0, CApp::MAX_OBSCENE_WORDS);
    for (int32_t i = 0; i < words; ++i) {
        char16_t word[CApp::OBSCENE_WORD_LENGTH];
        std::memcpy(word, lists.obscene[i], sizeof word);
        word[CApp::OBSCENE_WORD_LENGTH - 1] = 0;
        profanityList->AddLine(word, 0);
    }
    // An empty row is left for a new word; if it stays empty, applyFilters stores nothing for it.
    profanityList->AddLine(u"", 0);

    profanityCaptionButton = new CButtonGump(122, 141, 210, 211, CButtonGump::PUSH, 0, ButtonPressCallback, 0);
    profanityCaptionButton->id = EDIT_WORDS;
    profanityCaptionButton->storeIdInOwner = 1;
    profanityCaptionButton->page = FILTER_TAB;
    CGump::Link(profanityCaptionButton, this);

    setPasswordButton = pushButton(this, 300, 242, 2472, 2473, 2474, SET_PASSWORD, FILTER_TAB);
    newPasswordField = passwordField(this, 213, 145, NEW_PASSWORD_PAGE);
    confirmPasswordField = passwordField(this, 212, 193, NEW_PASSWORD_PAGE);
    passwordCancelButton = pushButton(this, 234, 227, 2455, 2454, 2453, PASSWORD_CANCEL, NEW_PASSWORD_PAGE);
    passwordOkButton = pushButton(this, 305, 226, 2450, 2451, 2452, PASSWORD_OK, NEW_PASSWORD_PAGE);

    // The caption in the 8-bit font, wrapped at 152 with 2 pixels between lines, its width
    // made even.
    const char* caption = "Click to edit Profanity List";
    const FontWrapInfo info = FontManager::CalcInfoWrap(TEXT_FONT, caption, 152);
    const int32_t lineHeight = FontManager::CalcInfo(TEXT_FONT, "Aq").height + 2;
    const int32_t cw = info.width + (info.width & 1);
    // A font without a usable size leaves the button without its caption. A width of 151 has been
    // raised to 152 by now.
    if (cw > 0 && info.height > 0 && lineHeight > 2) {
        // Room for every line at the wider spacing; the drawing tells the height used.
        FrameBitmap scratch(cw, info.height + lineHeight * 8);
        const int32_t ch = std::min(FontManager::DrawstringBuf(scratch.surface(), 0, 0, TEXT_FONT, TEXT_HUE, caption,
                                                               152, 0, lineHeight),
                                    scratch.height);
        if (ch > 0) {
            profanityCaption = new CDumbGump(132, 160, cw, ch, 0, scratch.pixels.data(), -1);
            profanityCaption->page = FILTER_TAB;
            CGump::Link(profanityCaption, this);
        }
    }
}

// Turns the tab's labels into pictures at the given places, for pages whose controls stand at
// fixed points. Items that are not labels are passed over, and labels beyond `count` get no
// picture.
void OptionsGump::labelPictures(int32_t tab, const int32_t (*places)[2], int32_t count) {
    int32_t shown = 0;
    for (OptionItem* item : ItemsOfTab(tab)) {
        if (!item->IsLabel() || shown >= count) continue;
        OptionTextSettings text;
        int32_t w = 0, h = 0, third = 0;
        UnicodeCalcInfo(item->label.c_str(), &w, &h, &third);
        if (w > 0 && h > 0) {
            FrameBitmap picture(w, h);
            UnicodeDrawString(picture.surface(), item->label.c_str(), 0, 0, OptionItem::TEXT_COLOUR);
            auto* dumb = new CDumbGump(places[shown][0], places[shown][1], w, h, 0, picture.pixels.data(), -1);
            dumb->page = uint8_t(tab);
            CGump::Link(dumb, this);
        }
        // Counted even for an empty label, so a blank caption leaves its own place free and the
        // following ones keep theirs.
        ++shown;
    }
}

bool OptionsGump::filterButton(int32_t id) {
    switch (id) {
    case PROMPT_OK:
        if (!alive(passwordPromptField)) return true;
        // The comparison is exact, including case. A wrong entry leaves the prompt page in place.
        if (std::strcmp(passwordPromptField->text, FilterPassword) != 0) message("Password incorrect!");
        else page = FILTER_TAB;
        return true;
    case EDIT_WORDS:
        // Hides the button and its caption and shows the words instead. Nothing here turns this
        // back, so the words stay in view on the filter page as long as the window lives.
        if (alive(profanityCaptionButton)) profanityCaptionButton->page = HIDDEN_PAGE;
        if (alive(profanityCaption)) profanityCaption->page = HIDDEN_PAGE;
        if (alive(profanityList)) profanityList->page = FILTER_TAB;
        return true;
    case SET_PASSWORD:
        // Both fields are emptied on each visit, so an entry abandoned earlier does not come back.
        page = NEW_PASSWORD_PAGE;
        for (CInputControlGump* f : {newPasswordField, confirmPasswordField})
            if (alive(f)) {
                f->SetText("");
                f->Redraw();
            }
        return true;
    case PASSWORD_CANCEL:
        page = FILTER_TAB;
        return true;
    case PASSWORD_OK: {
        if (!alive(newPasswordField) || !alive(confirmPasswordField)) return true;
        if (std::strcmp(newPasswordField->text, confirmPasswordField->text) != 0) {
            message("Passwords did not match!");
            return true;
        }
        // Takes effect at once, without Apply; the on/off switch for the password is still applied
        // with the rest.
        copyCut(FilterPassword, sizeof FilterPassword, newPasswordField->text);
        // The password is no registry option: its line is written now, in the protected
        // form, so that the next start asks for this one.
        char stored[SETTING_FILTER_PW_SIZE];
        // EncodeSavedText changes its buffer in place. Working on a second copy keeps
        // FilterPassword in the plain form that PROMPT_OK compares with.
        copyCut(stored, sizeof stored, FilterPassword);
        CApp::EncodeSavedText(stored);
        saveConfigDirective(CFG_FilterPassword, stored);
        page = FILTER_TAB;
        return true;
    }
    default:
        return false;
    }
}

void OptionsGump::applyFilters() {
    KVReport::verbose("OptionsGump::Apply: handle filters.\n");
    // A reference to the lists in use, so the filters change as soon as the rows are copied,
    // before the lists are saved.
    CApp::WordLists& lists = CApp::GetWordLists();
    if (alive(filterPasswordToggle)) FilterPWOn = filterPasswordToggle->isOn ? 1 : 0;
    if (alive(ignoreList)) {
        int32_t rows = ignoreList->RowCount();
        // The trailing row is dropped; a full list's last row is a player.
        if (rows > 0) {
            auto* last = static_cast<CInputControlGump*>(ignoreList->Row(rows - 1));
            if (last && std::strcmp(last->text, NEW_ROW) == 0 && last->value == 0) --rows;
        }
        // Counts stored rows apart from visited ones, so a skipped row leaves no gap in the table.
        int32_t n = 0;
        for (int32_t i = 0; i < rows && n < CApp::MAX_IGNORED; ++i) {
            auto* row = static_cast<CInputControlGump*>(ignoreList->Row(i));
            if (!row) continue;
            copyCut(lists.ignored[n].name, sizeof lists.ignored[n].name, row->text);
            lists.ignored[n].serial = uint32_t(row->value);
            ++n;
        }
        lists.ignoredCount = n;
    }
    if (alive(obscenityToggle)) ObscenityFilter = obscenityToggle->isOn ? 1 : 0;
    if (alive(profanityList)) {
        int32_t n = 0;
        for (int32_t i = 0; i < profanityList->RowCount() && n < CApp::MAX_OBSCENE_WORDS; ++i) {
            auto* row = static_cast<CUnicodeInputControlGump*>(profanityList->Row(i));
            // An empty row (the trailing one among them) stores no word.
            if (!row || row->text[0] == 0) continue;
            char16_t* slot = lists.obscene[n];
            int32_t k = 0;
            for (; k < WORD_LENGTH && row->text[k]; ++k) slot[k] = row->text[k];
            // Zeroing the rest of the slot ends the word and removes the tail of a longer one
            // stored there before: a five-letter word is followed by 25 zeros in a slot of 30.
            for (; k < CApp::OBSCENE_WORD_LENGTH; ++k) slot[k] = 0;
            ++n;
        }
        lists.obsceneCount = n;
    }
    KVReport::verbose("OptionsGump::Apply: save filters.\n");
    CApp::SaveWordLists(0);
    CApp::SaveWordLists(1);
}

void OptionsGump::resetFilterPage() {
    // Defaults acts only on the filter page proper, not while the prompt or the new-password page
    // is shown. It leaves the ignore list and the password switch as they are.
    if (page != FILTER_TAB) return;
    if (alive(obscenityToggle)) {
        obscenityToggle->isOn = 0;
        obscenityToggle->Render();
    }
    // Removing row 0 until none is left empties the list, and one blank row is put back for
    // typing. The stored words change only with Apply.
    if (alive(profanityList)) {
        while (profanityList->RowCount() > 0) profanityList->RemoveRow(profanityList->Row(0));
        profanityList->AddLine(u"", 0);
    }
}

// --- closing ---

void OptionsGump::Close() {
    // Runs once per window. The picker goes first because it is no child, and the kept child
    // pointers are nulled before the base class closes the window, so later alive() tests report
    // them gone. The items and macroCopy remain until the destructor.
    if (!IsAlive()) return;
    forgetPicker();
    if (g_options == this) g_options = nullptr;
    capturedItem = nullptr;
    scrollBar = nullptr;
    passwordPromptField = newPasswordField = confirmPasswordField = nullptr;
    passwordPromptButton = profanityCaptionButton = setPasswordButton = passwordCancelButton = passwordOkButton =
        nullptr;
    ignoreList = nullptr;
    obscenityToggle = filterPasswordToggle = nullptr;
    profanityList = nullptr;
    profanityCaption = nullptr;
    macroList = nullptr;
    ctrlToggle = altToggle = shiftToggle = nullptr;
    macroKeyField = nullptr;
    CGump::Close();
}

CGump* CreateOptionsGump() {
    // Keeps to one window: an open one is restored if minimized, raised and moved onto the screen,
    // with its unapplied edits intact. Otherwise a new one is built, starting from the settings in
    // force.
    if (OptionsGump* open = OptionsGump::Current(); open && open->IsAlive()) {
        if (open->minimized) CGump::Restore(open);
        CGump::BringToFront(open, 0);
        CGump::ClampToScreen(open);
        return open;
    }
    return new OptionsGump();
}

// Connects the player-window and UI hooks to this window. The functions capture nothing and find
// the window through their argument or Current().
void InstallOptionsHooks() {
    playerWindowHooks.makeOptionsGump = [] { return CreateOptionsGump(); };
    uiHooks.optionsScrollStep = [](CGump* window, int32_t down, CGump* bar) {
        // IsOptionsGump is asked before the cast, because the hook receives a plain CGump that may
        // be some other window.
        if (window && window->IsAlive() && window->IsOptionsGump())
            static_cast<OptionsGump*>(window)->ScrollStep(down, bar);
    };
    uiHooks.optionsScrollThumb = [](CGump* window, int32_t position, int32_t length, CGump* bar) {
        if (window && window->IsAlive() && window->IsOptionsGump())
            static_cast<OptionsGump*>(window)->OnScrollThumb(position, length, bar);
    };
    uiHooks.optionsColorPicked = [](int32_t hue) {
        // The picker passes no window, so the choice goes to the open options window and is
        // dropped if there is none.
        if (OptionsGump* open = OptionsGump::Current(); open && open->IsAlive()) open->OnColorPicked(hue);
    };
}
