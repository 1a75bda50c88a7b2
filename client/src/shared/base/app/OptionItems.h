// The rows of the options window's item tabs. Each item shows a label and one control
// drawn straight into the window's face and is bound to one key of the option registry: it
// reads the key's value when it is made, keeps the edited value, writes it back when the
// window applies and takes the key's default when the window resets its tab.
#pragma once
#include <cstdint>
#include <string>

#include "render/ScreenRect.h"

class OptionsGump;
struct FrameBitmap;

// The window's text settings for the span of one measuring or drawing: Unicode font 0,
// space width 6, no shade; the previous settings come back at the end.
class OptionTextSettings {
public:
    OptionTextSettings();
    ~OptionTextSettings();
    OptionTextSettings(const OptionTextSettings&) = delete;
    OptionTextSettings& operator=(const OptionTextSettings&) = delete;

private:
    int32_t m_font;
    int32_t m_space;
    bool m_shade;
};

class OptionItem {
public:
    // Labels and choices are drawn in this colour (5-5-5) with the window's text settings.
    static constexpr uint16_t TEXT_COLOUR = 0x0842;
    static constexpr int32_t WRAP = 434, WIDE_WRAP = 460;
    static constexpr int32_t CONTROL_X = 70, LABEL_X = 96, ROW_STEP = 25;

    OptionItem(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner);
    virtual ~OptionItem() = default;
    OptionItem(const OptionItem&) = delete;
    OptionItem& operator=(const OptionItem&) = delete;

    // Height of the item in pixels.
    virtual int32_t Measure() = 0;
    // Draws the item into the window's frame bitmap with its top at y, within `clip`.
    virtual void Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) = 0;
    // Writes the value to the registry.
    virtual void Apply() = 0;
    // A press or drag at window point (x, y) on the item whose top is at `top`; non-zero
    // keeps the item captured so that drags come back here.
    virtual int32_t Click(int32_t x, int32_t y, int32_t top) = 0;
    // Takes the registry default; raises the owner's needsRedraw when the value changes.
    virtual void ResetToDefault() {}
    virtual bool IsLabel() const { return false; }

    int32_t tab = 0;
    std::u16string label;
    std::u16string key;
    OptionsGump* owner = nullptr;

protected:
    // Height of the label wrapped at WRAP in the window's text settings.
    int32_t labelHeight() const;
    // The label wrapped at `wrap` with its top-left at (x, y).
    void drawLabel(FrameBitmap& bitmap, int32_t x, int32_t y, int32_t wrap, const ScreenRect& clip) const;
    void changed();
};

class CheckboxOptionItem : public OptionItem {
public:
    static constexpr int32_t OFF_ART = 210;
    CheckboxOptionItem(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner);
    int32_t Measure() override;
    void Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) override;
    void Apply() override;
    int32_t Click(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;
    uint8_t ticked = 0;
};

class ColorOptionItem : public OptionItem {
public:
    static constexpr int32_t SWATCH_ART = 212;
    ColorOptionItem(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner, bool isHue);
    int32_t Measure() override;
    void Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) override;
    void Apply() override;
    int32_t Click(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;
    // The pixel the swatch is filled with: colour 16 of the hue for a hue item, else the
    // colour; widened in 5-6-5 mode; bit 0 set so that it is never transparent.
    uint16_t SwatchPixel() const;
    int32_t colour = 0;
    int32_t isHue = 0;
};

class UnifontOptionItem : public OptionItem {
public:
    static constexpr int32_t OFF_ART = 208, ON_ART = 209;
    UnifontOptionItem(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner);
    int32_t Measure() override;
    void Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) override;
    void Apply() override;
    int32_t Click(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;
    int32_t font = 0;
};

class SliderOptionItem : public OptionItem {
public:
    static constexpr int32_t LEFT_ART = 213, MIDDLE_ART = 214, RIGHT_ART = 215, KNOB_ART = 216;
    SliderOptionItem(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner, int32_t minimum,
                     int32_t maximum);
    int32_t Measure() override;
    void Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) override;
    void Apply() override;
    int32_t Click(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;
    // The knob's x for the value (70 when the range is empty); computed in 64 bits.
    int32_t KnobX() const;
    int32_t value = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
};

class RadioOptionItem : public OptionItem {
public:
    static constexpr int32_t MAX_CHOICES = 12;
    // The choices come from `typeLine`: after its first "[", pieces separated by "|" and
    // ended by "]" or the end of the line.
    RadioOptionItem(int32_t tab, std::u16string label, std::u16string key, OptionsGump* owner,
                    const std::u16string& typeLine);
    int32_t Measure() override;
    void Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) override;
    void Apply() override;
    int32_t Click(int32_t x, int32_t y, int32_t top) override;
    void ResetToDefault() override;
    std::u16string current;
    std::u16string choices[MAX_CHOICES];
    int32_t choiceCount = 0;
};

class LabelOptionItem : public OptionItem {
public:
    using OptionItem::OptionItem;
    int32_t Measure() override { return 0; }
    void Draw(FrameBitmap&, int32_t, const ScreenRect&) override {}
    void Apply() override {}
    int32_t Click(int32_t, int32_t, int32_t) override { return 0; }
    bool IsLabel() const override { return true; }
};

// ASCII-case-insensitive equality of two UTF-16 texts.
bool EqualsAsciiNoCase(const std::u16string& a, const std::u16string& b);
