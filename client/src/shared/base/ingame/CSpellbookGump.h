// The spellbook: a book of 8 index pages (one per circle of 8 spells) followed by one page
// for every spell the book holds (a content of the book container whose amount, 1-64, is its
// spell number). Spells are cast from the book's index lines and icons, or from a spell icon
// dragged out of the book (CSpellIconGump), which stays open through close-all operations.
#pragma once
#include <cstdint>
#include <vector>

#include "ingame/CBookGump.h"

class CDynamicObj;

struct SpellInfo {
    const char* name;   // the name followed by the words of power in parentheses
    const char* runes;  // rune letters
    const char* reagents; // reagent codes, one digit each
};
constexpr int32_t SPELL_COUNT = 64;
// By spell index (spell number - 1).
extern const SpellInfo SpellTable[SPELL_COUNT];
// The spell's name without its words of power.
std::string SpellDisplayName(int32_t index);
// "First Circle" .. "Eighth Circle" for 1-8, else "Bad Circle".
const char* CircleName(int32_t circle);
// The reagent of a code digit, or "Bad reagent".
const char* ReagentName(char code);

// The last spell index cast (0 at start). The program's, as the last skill is: a spell index
// names the same spell on every shard.
extern int32_t LastSpellIndex;

class CSpellbookGump : public CBookGump {
public:
    static constexpr int32_t ART = 2220;
    static constexpr int32_t MINIMIZED_ART = 2234;
    static constexpr int32_t INDEX_PAGES = 8;

    // x = -1 centres the book on the game view.
    CSpellbookGump(int32_t x, int32_t y, CDynamicObj* book);

    // The spell indices the book holds, in content order (amounts outside 1-64 are not
    // spells).
    std::vector<int32_t> Spells() const;
    // The spell (content position) whose index line lies under (x, y) of an index pair, or
    // -1.
    int32_t IndexLineAt(int32_t x, int32_t y) const;
    void Cast(int32_t spellIndex);
    void OpenPair(int32_t page);

    void DrawPages() override;
    void NextPages() override;
    void PrevPages() override;
    void OnCornerClick(int32_t right) override;
    void OnCornerDoubleClick(int32_t right) override;

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t OnKey(int32_t) override { return 0; }
    int32_t IsDropTarget() override { return 1; }
    int32_t IsSpellbookGump() override { return 1; }

    uint16_t spellCount = 0;
    int32_t spellUnderPress = -1;

private:
    // What a click at (x, y) names: a circle button (1-8), a corner, an index line, an icon.
    struct Hit {
        int32_t circle = 0;
        int32_t corner = -1;
        int32_t indexSpell = -1; // spell index
        int32_t iconSpell = -1;  // spell index
    };
    Hit hitAt(int32_t x, int32_t y) const;
    int32_t lineHeight9 = 1;
};

class CSpellIconGump : public CGump {
public:
    // The player's shortcut to a spell, on the desktop: a spell number names the same spell
    // on every shard.
    GumpLife Life() override { return GumpLife::Program; }
    CSpellIconGump(int32_t x, int32_t y, int32_t spellIndex);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t IsSpellIconGump() override { return 1; }
    int32_t IsClosable() override { return 0; }

    int32_t spellIndex = 0;
    int32_t dragging = 0, moved = 0, clickState = 0, mouseDown = 0;
    uint32_t clickTime = 0;
    // Where the icon stood at the press.
    int32_t pressX = 0, pressY = 0;
};

// The spellbook window of a book: made and linked (objectMessageHooks.openSpellbook).
CGump* OpenSpellbook(CDynamicObj* book);
