#include "support/ui/WindowScenes.h"

#include <cstdio>
#include <cstring>

#include "core/AppState.h"
#include "ingame/CFightingGump.h"
#include "ingame/CPointerGump.h"
#include "ingame/CStackGump.h"
#include "ingame/CTargetGump.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/IngameHooks.h"
#include "ui/CEditListGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CListBoxControlGump.h"
#include "ui/CPanelChoiceGump.h"
#include "ui/CUnicodeInputControlGump.h"
#include "ui/MacroEditor.h"
#include "ui/SkillNames.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/objects.h"

namespace kvtest {

namespace {

CListBoxControlGump* list(CListBoxControlGump* l, int32_t items, int32_t highlighted, int32_t first = 0) {
    static const char* const texts[] = {"Sword", "Mace", "Bow", "Spear", "Axe", "Dagger", "Staff",
                                        "A text far too wide for the list"};
    for (int32_t i = 0; i < items; ++i) l->AddItem(i, texts[i % 8]);
    l->firstShown = first;
    l->highlighted = highlighted;
    l->Redraw(-1);
    l->SetVisible(true);
    CGump::Link(l, nullptr);
    return l;
}

CPanelChoiceGump* panel(int32_t x, int32_t y, const char* caption, int32_t hue, bool hovered) {
    auto* p = new CPanelChoiceGump(x, y, 140, 24, nullptr, nullptr, 0, 0);
    p->itemIds[0] = 1;
    p->itemHues[0] = uint16_t(hue);
    std::snprintf(p->itemTexts[0], CScrollChoiceGump::TEXT_SIZE, "%s", caption);
    p->itemCount = 1;
    p->panelHover = hovered;
    p->Refresh();
    CGump::Link(p, nullptr);
    return p;
}

CUnicodeInputControlGump* field(int32_t x, int32_t y, const char16_t* text, bool password) {
    auto* f = new CUnicodeInputControlGump(x, y, 150, 24, CUnicodeInputControlGump::TEXT, 40, 1, 902, 1, 0, 0);
    f->SetText(text);
    f->password = password;
    CGump::Link(f, nullptr);
    f->Redraw();
    return f;
}

} // namespace

void buildChoicesScene() {
    // Pop-up lists: framed with a highlighted row, scrolling with both arrows, the
    // nine-piece list with its highlight, a wide text widening a list.
    list(new CListBoxControlGump(10, 10, 2485, 1, 902, 0), 4, 1);
    list(new CListBoxControlGump(120, 10, 2485, 1, 902, 3), 7, 3, 2);
    list(new CListBoxListGump(230, 10, 2600, 110, 20, 1, 902, 0), 4, 2);
    list(new CListBoxControlGump(420, 10, 2485, 1, 902, 0), 8, -1);
    // Caption panels: plain and under the pointer.
    panel(10, 200, "A caption", 50, false);
    panel(160, 200, "A lit caption", 50, true);
    // Edit lists: picker rows with a selection and the trailing row; text rows.
    auto* pickers = new CEditListGump(10, 240, 2425, 10);
    CGump::Link(pickers, nullptr);
    for (int32_t i = 0; i < 3; ++i) pickers->AddRow("(mobile)", 100 + i);
    pickers->AddRow("(new)", 0);
    pickers->OnChildClicked(pickers->Row(1));
    auto* words = new CUnicodeEditListGump(200, 240, 2431, 80, 30);
    CGump::Link(words, nullptr);
    words->AddLineAscii("first", 0);
    words->AddLineAscii("caf\xE9", 0);
    words->AddLineAscii("", 0);
    // UTF-16 fields: a text, a password, one with the focus and its caret.
    field(400, 240, u"Caf\u00e9 \u0142\u00f3d\u017a", false);
    field(400, 280, u"secret", true);
    CUnicodeInputControlGump* focused = field(400, 320, u"typing", false);
    CGumpManager::SetFocusGump(focused);
    focused->caret = focused->TextLength();
    focused->Redraw();
}

void buildBarsScene() {
    // The amount window over a stack of 250, 12 typed.
    CDynamicObj* stack = CObjectManager::MakeObject(0x40007001, 3821, 0);
    stack->amount = 250;
    auto* amount = new CStackGump(10, 10, stack);
    CGump::Link(amount, nullptr);
    amount->OnKey('1');
    amount->OnKey('2');
    // The fighting window in each style (the settings say the first, then the default).
    uint8_t* settings = ingameHooks.fightingSettings();
    const uint8_t saved[3] = {settings[0], settings[1], settings[2]};
    settings[0] = 1, settings[1] = 25, settings[2] = 75;
    auto* first = new CFightingGump(200, 10);
    CGump::Link(first, nullptr);
    auto* second = new CFightingGump(10, 250);
    CGump::Link(second, nullptr);
    FightingDefaultCallback(second);
    settings[0] = saved[0], settings[1] = saved[1], settings[2] = saved[2];
    // Target bars: at half, poisoned, full, and of a mobile that is gone.
    const struct {
        uint32_t serial;
        int32_t hits;
        uint8_t status;
    } bars[] = {{0x7001, 50, 0}, {0x7002, 50, 0x04}, {0x7003, 100, 0}, {0x7004, 30, 0}};
    int32_t y = 260;
    for (const auto& b : bars) {
        auto* m = new CMobile(b.serial, 400, 0);
        m->notoriety = 1;
        m->statusFlags = b.status;
        auto* bar = new CTargetGump(m);
        CGump::Link(bar, nullptr);
        bar->x = 320;
        bar->y = y;
        y += 14;
        SetTargetGumpHits(b.serial, b.hits, 100);
        if (b.serial == 0x7004) {
            m->Release();
            CTargetGump::Render(bar);
        }
    }
    // The arrow shows only while the player is in the world.
    AppState::inWorld = true;
    // The eight arrows, north first, and the blinking one hued.
    for (int32_t d = 0; d < 8; ++d) {
        auto* arrow = new CPointerGump(0, 0, 0);
        CGump::Link(arrow, nullptr);
        arrow->ShowDirection(d * 32, d == 7);
        CGump::MoveBy(arrow, 320 + d * 36 - arrow->x, 340 - arrow->y, 0);
    }
}

void buildMacroListScene() {
    macroHooks.spellName = [](int32_t i) -> const char* { return i >= 0 && i < SPELL_COUNT ? SpellTable[i].name : nullptr; };
    if (Skills::count == 0) {
        const char* names[] = {"Alchemy", "Animal Lore", "Hiding"};
        for (int32_t i = 0; i < 3; ++i) Skills::SetName(i, 1, reinterpret_cast<const uint8_t*>(names[i]), std::strlen(names[i]));
        Skills::SetCount(3);
    }
    auto action = [](int32_t code, int32_t argument, const char* text) {
        CApp::MacroAction a;
        a.code = code;
        a.argument = argument;
        a.text = text;
        return a;
    };
    CApp::Macro macro;
    const CApp::MacroAction actions[] = {
        action(CApp::MACRO_SAY, 0, "hello there"), action(CApp::MACRO_WALK, 2, ""),
        action(CApp::MACRO_OPEN, 3, ""),           action(CApp::MACRO_USESKILL, 1, ""),
        action(CApp::MACRO_CASTSPELL, 0, ""),      action(CApp::MACRO_ARMDISARM, 1, ""),
        action(CApp::MACRO_DELAY, 0, "5"),         action(CApp::MACRO_BOW, 0, ""),
    };
    for (const CApp::MacroAction& a : actions) macro.actions[macro.actionCount++] = a;
    auto* all = new CMacroListGump(10, 10, 314, 260, 0, 10);
    CGump::Link(all, nullptr);
    all->ShowMacro(&macro);
    // The second list's first row with its action list open below the field.
    auto* picking = new CMacroListGump(330, 10, 300, 70, 0, 10);
    CGump::Link(picking, nullptr);
    CApp::Macro one;
    one.actions[one.actionCount++] = action(CApp::MACRO_YELL, 0, "help");
    picking->ShowMacro(&one);
    CMacroCmdGump* row = picking->Rows().front();
    row->OnChildPick(row->actionField);
}

} // namespace kvtest
