// A text shown in the world for a time: speech, emotes and name labels over their speaker,
// or a system line at the bottom left of the game view. The text is rendered once into the
// bark's own bitmap; barks of one speaker (and the system lines) form a stack, newest at
// the bottom, that grows upward and stays inside the view, and follows its speaker. A bark
// over a mobile or a corpse can be clicked, double-clicked and hovered. Making a bark enters
// its text in the journal.
//
// A bark is one of its speaker's overhead texts: the speaker's deletion, trimming and
// clearing discard it (it leaves the stack at once and closes; the gump framework frees
// it at the end of the step), so a bark never points at a deleted speaker.
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <string>

#include "render/BackBuffer.h"
#include "ui/CGump.h"
#include "world/GumpRef.h"
#include "world/OverheadText.h"

class CObj;

// What barks ask of the window (filled by app; tests set fakes).
struct BarkHooks {
    // The main window's client size (the limits of a bark inside a container or paperdoll).
    void (*windowSize)(int32_t* width, int32_t* height) = [](int32_t* w, int32_t* h) {
        HookNotWired("BarkHooks::windowSize");
        *w = BackBuffer.width;
        *h = BackBuffer.height;
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("windowSize", &BarkHooks::windowSize);
    }
};
static_assert(HookTableListsEveryEntry<BarkHooks>());
extern BarkHooks barkHooks;

class CBarkGump : public CGump, public COverheadText {
public:
    // Makes a bark over the speaker (none: a system line), or returns null when it cannot
    // be shown: an item inside a container or worn by a mobile whose window is not open.
    // The journal line is entered either way (unless `journal` says not to).
    static CBarkGump* Make(CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder,
                           int32_t persistent, BarkJournal journal = BarkJournal::AsSet);

    ~CBarkGump() override;

    // A bark is one of its speaker's overhead texts and goes with the speaker; a system line
    // ends by its time, and the lines that tell of a switch are shown over the next world.
    GumpLife Life() override { return speaker() ? GumpLife::Object : GumpLife::Program; }

    void Draw(const ScreenRect& rect) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void Update() override;
    int32_t UsesAreaOffset() override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsBark() override { return 1; }
    // Draws the text into the bitmap in a hue (the bark's own, or the hover highlight).
    virtual void RenderText(int32_t hue);
    // The text as the translation service takes it.
    virtual std::u16string WideText() const;

    void Discard() override;
    CGump* AsGump() override { return this; }

    // The bark's stack follows its speaker after the speaker or the view moved.
    static void FollowSpeaker(CBarkGump* bark);
    // Fits the bark's stack into the view: pushes the oldest out while the stack is taller
    // than the view, then lines the rest up against the top or the bottom.
    static void ArrangeStack(CBarkGump* bark);
    // True when the gump was made as a bark (a COverheadText that is a bark gump).
    static CBarkGump* FromText(COverheadText* text);
    // The newest system line, or null.
    static CBarkGump* NewestSystemBark();
    // Every system line at the bottom of the view goes (the death screen).
    static void DiscardSystemLines();
    // Whether the bark is over a mobile or a corpse (clicks count).
    bool IsClickable() const;
    // The window that shows the speaker (an item in an open container or paperdoll), or null.
    CGump* HolderGump() const;
    bool Expired(uint32_t now) const;

    int32_t anchorX = 0, anchorY = 0;
    int32_t wantedX = 0, wantedY = 0;
    int32_t lineCount = 1;
    int32_t clickMoved = 0;
    int32_t clickHeld = 0;
    uint32_t clickDownTick = 0;
    int32_t clickState = 0;
    char language[4] = "";
    // Whether another bark covers this one, as found for the redraw numbered coverRedraw.
    uint32_t coverRedraw = 0;
    bool coveredInRedraw = false;

    static constexpr int32_t SPEAKER_WRAP = 200;
    static constexpr int32_t SYSTEM_WRAP = 320;
    static constexpr int32_t HOVER_HUE = 53;
    static constexpr int32_t LINE_HEIGHT = 15;

protected:
    // The shared construction: the journal line is entered by the maker.
    CBarkGump(CObj* speaker, const char* text, int32_t hue, int32_t font, int32_t persistent);
    // Measures the text at the wrap width (width and height of the bitmap, before limits).
    virtual void Measure(int32_t wrap, int32_t* w, int32_t* h);
    // The y of a new system line above the view's bottom.
    virtual int32_t SystemLineRise() const { return 45; }
    // Places, renders and stacks the new bark (steps after the journal line).
    void Place(bool youSee);
    void Close() override;

    int32_t m_wrap = SPEAKER_WRAP;
    bool m_highlighted = false;
    bool m_itemInHolder = false;
    // The window its maker named to show it in (cleared when that window closes).
    GumpRef m_holder;
};

class CUnicodeBarkGump : public CBarkGump {
public:
    // As CBarkGump::Make for UTF-16 text in the bark font; a missing language is "enu".
    static CUnicodeBarkGump* Make(CObj* speaker, const char16_t* text, int32_t hue, int32_t font,
                                  const char* language, CGump* holder);

    void RenderText(int32_t hue) override;
    std::u16string WideText() const override { return m_wide; }

protected:
    CUnicodeBarkGump(CObj* speaker, const char16_t* text, int32_t hue, int32_t font, const char* language);
    void Measure(int32_t wrap, int32_t* w, int32_t* h) override;
    int32_t SystemLineRise() const override { return 48; }

private:
    std::u16string m_wide;
};

// Whether a bark standing above it in the gump list overlaps it (a null bark is logged and
// counts as not covered).
bool IsCovered(CBarkGump* bark);
// One pass over a bitmap: every 0 neighbour (eight directions) of an inked pixel that is
// not on the border becomes `key`.
void OutlineTextPixels(uint16_t* pixels, int32_t width, int32_t height, int32_t pitch, uint16_t key);
