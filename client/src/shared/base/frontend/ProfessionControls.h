// The controls of the profession screen: the picture buttons of the profession tree, a
// three-state art button, the stat and skill slider bars with their knobs, the sets that
// keep three bars at a fixed total, the skill list and the "Click here" skill fields. They
// report to the profession screen through one small interface, ProfessionListener.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/CGump.h"
#include "ui/CInputControlGump.h"
#include "ui/CScrollChoiceGump.h"

class ProfessionGump;
struct ProfessionRecord;
class SliderSet;
class SliderGump;

// What the controls call on the screen (and the bars on their set): one code a report.
class ProfessionListener {
public:
    virtual ~ProfessionListener() = default;
    virtual void Notify(int32_t code) { (void)code; }
};

// A picture button of the tree: art 1417 with the record's picture on it (the custom
// choice's picture without a record); its release selects it on the profession screen.
class ProfessionButton : public CGump {
public:
    GumpLife Life() override { return GumpLife::Part; }
    static constexpr int32_t FACE_ART = 1417, CUSTOM_ART = 5504, CUSTOM_PRESSED_ART = 5506;
    static constexpr int32_t ICON_X = 9, ICON_Y = 8;

    ProfessionButton(ProfessionGump* screen, ProfessionRecord* record);
    // Repaints the face (the icon one art further on while pressed).
    void Repaint();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    int32_t IsClosable() override { return 0; }

    int32_t reserved = 0;
    ProfessionGump* screen = nullptr;
    ProfessionRecord* record = nullptr;
    uint8_t pressed = 0;
};

// A button of three arts (normal, hover, pressed) that tells its listener its code when
// released. Its top row and left column do not answer.
class SimpleButton : public CGump {
public:
    GumpLife Life() override { return GumpLife::Part; }
    static constexpr int32_t FACE_X = 10, FACE_Y = 7;

    // Everything 0, one frame without bitmap (for derived buttons).
    SimpleButton();
    SimpleButton(int32_t normalArt, int32_t hoverArt, int32_t pressedArt, ProfessionListener* listener, int32_t code);

    // The art shown now: pressed, else hover, else normal.
    int32_t CurrentFace() const;
    // Clears the bitmap and draws the current face into it.
    void Redraw();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    int32_t IsClosable() override { return 0; }

    ProfessionListener* listener = nullptr;
    int32_t code = 0;
    uint8_t pressed = 0;
    uint8_t hovering = 0;
    int32_t pressedArt = 0, hoverArt = 0, normalArt = 0;
};

// One slider bar (arts 213, three of 214, 215) with its knob (art 216). The knob sits at
// x = value * 96 / maximum; a knob moved to x gives minimum + x * (maximum - minimum) / 96.
class SliderGroupGump : public CGump, public ProfessionListener {
public:
    GumpLife Life() override { return GumpLife::Part; }
    static constexpr int32_t TRACK = 96;

    SliderGroupGump(int32_t x, int32_t y, int32_t code, SliderSet* set, int32_t minimum, int32_t maximum,
                    int32_t value);

    // The knob is placed for the current value.
    void PlaceKnob();
    // The knob moved to x: the value follows and the set balances the others.
    void Notify(int32_t knobX) override;

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    int32_t IsClosable() override { return 0; }

    SliderGump* knob = nullptr;
    int32_t code = 0;
    SliderSet* set = nullptr;
    int32_t minimum = 0, maximum = 100;
    int32_t value = 0;
};

class SliderGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Part; }
    static constexpr int32_t ART = 216;
    explicit SliderGump(SliderGroupGump* bar);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    int32_t IsClosable() override { return 0; }

    SliderGroupGump* bar = nullptr;
    uint8_t dragging = 0;
    int32_t grabX = 0;
};

// Three bars kept at a fixed total: a change of one is taken from (or given to) the other
// two, within their common minimum and maximum.
class SliderSet : public ProfessionListener {
public:
    SliderSet(int32_t total, int32_t code, ProfessionListener* listener);

    void Add(SliderGroupGump* bar) { sliders.push_back(bar); }
    // The bar of `barCode` changed: balance, then the listener hears the set's code.
    void Notify(int32_t barCode) override;
    void Balance(SliderGroupGump* changed);

    int32_t total = 0;
    int32_t target = 0;
    int32_t code = 0;
    ProfessionListener* listener = nullptr;
    int32_t lastCode = 0;
    std::vector<SliderGroupGump*> sliders;
};

// The skill list: a scrolling list whose pick hides it and tells the listener its code
// (the row picked kept in pickedRow).
class ProfessionChoiceGump : public CScrollChoiceGump {
public:
    GumpLife Life() override { return GumpLife::Part; }
    ProfessionChoiceGump(CGump* opener, int32_t backgroundArt, int32_t width, int32_t height,
                         ProfessionListener* listener, int32_t code);

    void Draw(const ScreenRect& rect) override;
    void PickAt(int32_t x, int32_t y) override;

    ProfessionListener* listener = nullptr;
    int32_t code = 0;
    int32_t pickedRow = -1;
};

// A "Click here" field of the custom choice: read-only; its release tells the listener.
class ProfessionSkillField : public CInputFieldGump {
public:
    ProfessionSkillField(ProfessionListener* listener, int32_t code, const char* text);
    void OnLButtonUp(int32_t x, int32_t y) override;

    ProfessionListener* listener = nullptr;
    int32_t code = 0;
};
