/*
 * Measures, draws and edits the rows of the options window: check boxes, colour swatches, font and
 * radio choices, and sliders. A constructor loads the saved value under the item's key, clicks,
 * the colour picker and resets work on the item's own copy, and Apply writes that copy back.
 * Drawing and clicking find their rows from the same label height, so a change to one layout must
 * be made in Measure, Draw and Click alike. Redraws are asked of the owner, which may be null.
 */
#include "app/OptionItems.h"

#include <algorithm>
#include <cstdio>

#include "app/OptionRegistry.h"
#include "app/OptionsGump.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "ui/GumpArt.h"

namespace {

Surface clipped(FrameBitmap& bitmap, const ScreenRect& clip) { return ClippedSurface(bitmap.surface(), clip); }

// Only A to Z change; accented and other letters compare exactly as they are.
char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The row of a font or radio press: rows 25 pixels apart below the label, clamped.
int32_t rowAt(int32_t y, int32_t top, int32_t labelH, int32_t rows) {
    // With top 100, a label of 20 and a press at y 150, 30 / 25 gives row 1. A press on the label
    // gives 0 or less and counts as row 0, one below the last row as the last. The 64-bit
    // difference cannot overflow. With no rows the result is still 0, so callers must rule that
    // case out.
    const int64_t row = (int64_t(y) - top - labelH) / OptionItem::ROW_STEP;
    return int32_t(std::clamp<int64_t>(row, 0, std::max(rows - 1, 0)));
}

// The art rows of the font and radio choices: a marker art at x 70, the text beside it.
void drawChoiceRow(FrameBitmap& bitmap, const ScreenRect& clip, int32_t rowY, bool selected, const char16_t* text,
                   int32_t font) {
    const Surface s = clipped(bitmap, clip);
    // The transparent copy leaves the background visible around the marker.
    DrawGumpArt(CopySpanTransparent, selected ? UnifontOptionItem::ON_ART : UnifontOptionItem::OFF_ART,
                OptionItem::CONTROL_X, rowY, s);
    UnicodeSetFont(font);
    // The text starts from the width of the OFF art in both states, so it does not shift when the
    // row is selected.
    UnicodeDrawString(s, text, GumpArtWidth(UnifontOptionItem::OFF_ART) + 76, rowY, OptionItem::TEXT_COLOUR);
    // Back to font 0, which the rest of an item's drawing expects from OptionTextSettings.
    UnicodeSetFont(0);
}

bool inArt(int32_t art, int32_t x, int32_t y, int32_t top) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    // The left and top edges belong to the art, the right and bottom ones do not. An art of size 0
    // is never hit.
    return x >= OptionItem::CONTROL_X && x < OptionItem::CONTROL_X + w && y >= top && int64_t(y) < int64_t(top) + h;
}

} // namespace

// A scope guard: the old font, space width and shade are read in the initialisers, before the body
// replaces them, and the destructor puts them back. Guards may be nested, as the inner one
// restores what the outer one set.
OptionTextSettings::OptionTextSettings()
    : m_font(UnicodeGetFont()), m_space(UnicodeGetSpaceWidth()), m_shade(UnicodeGetShade()) {
    UnicodeSetFont(0);
    UnicodeSetSpaceWidth(6);
    UnicodeSetShade(false);
}

OptionTextSettings::~OptionTextSettings() {
    UnicodeSetFont(m_font);
    UnicodeSetSpaceWidth(m_space);
    UnicodeSetShade(m_shade);
}

bool EqualsAsciiNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// --- the base ---

OptionItem::OptionItem(int32_t t, std::u16string l, std::u16string k, OptionsGump* o)
    : tab(t), label(std::move(l)), key(std::move(k)), owner(o) {}

// The label is measured under the same text settings it is drawn with; any other font or space
// width could wrap it into a different number of lines and shift the rows below.
int32_t OptionItem::labelHeight() const {
    OptionTextSettings text;
    int32_t w = 0, h = 0, third = 0;
    UnicodeCalcWrapInfo(label.c_str(), WRAP, &w, &h, &third);
    return h;
}

// Does not set the text state itself: the caller must have an OptionTextSettings alive.
void OptionItem::drawLabel(FrameBitmap& bitmap, int32_t x, int32_t y, int32_t wrap, const ScreenRect& clip) const {
    UnicodeDrawWrapped(clipped(bitmap, clip), wrap, label.c_str(), x, y, TEXT_COLOUR, false);
}

void OptionItem::changed() {
    // An item without an owner keeps its new value, with nothing to redraw.
    if (owner) owner->Redraw();
}

// --- check box ---

CheckboxOptionItem::CheckboxOptionItem(int32_t t, std::u16string l, std::u16string k, OptionsGump* o)
    : OptionItem(t, std::move(l), std::move(k), o) {
    ticked = GetSavedBoolConfigOption(key.c_str()) ? 1 : 0;
}

int32_t CheckboxOptionItem::Measure() { return labelHeight() + 1; }

void CheckboxOptionItem::Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) {
    OptionTextSettings text;
    // The ticked art is the one numbered right after OFF_ART, so the two must stay neighbours.
    DrawGumpArt(CopySpan, OFF_ART + (ticked ? 1 : 0), CONTROL_X, y, clipped(bitmap, clip));
    drawLabel(bitmap, LABEL_X, y, WRAP, clip);
}

void CheckboxOptionItem::Apply() {
    KVReport::verbose("CheckboxOptionItem::Apply: begin.\n");
    SetSavedBoolConfigOption(key.c_str(), ticked);
    // As the configuration loader sets them: the first switch on while the box is ticked (automatic translation on).
    if (EqualsAsciiNoCase(key, u"TranslationServerAutomatic")) SetTranslationSwitches(ticked != 0);
}

int32_t CheckboxOptionItem::Click(int32_t x, int32_t y, int32_t top) {
    // Only the box itself toggles; a press on the label leaves the tick alone.
    if (inArt(OFF_ART, x, y, top)) ticked = ticked ? 0 : 1;
    changed();
    return 0;
}

void CheckboxOptionItem::ResetToDefault() {
    const uint8_t d = GetDefaultBoolConfigOption(key.c_str()) ? 1 : 0;
    // Unlike changed(), this only flags the owner, so resetting many items need not redraw once
    // for each.
    if (d != ticked && owner) owner->needsRedraw = 1;
    ticked = d;
}

// --- colour swatch ---

ColorOptionItem::ColorOptionItem(int32_t t, std::u16string l, std::u16string k, OptionsGump* o, bool hue)
    : OptionItem(t, std::move(l), std::move(k), o), isHue(hue ? 1 : 0) {
    colour = GetSavedColorConfigOption(key.c_str());
}

int32_t ColorOptionItem::Measure() { return labelHeight() + 1; }

uint16_t ColorOptionItem::SwatchPixel() const {
    // A hue item holds a hue number and shows entry 16 of that hue's colours; otherwise the value
    // is already a 15-bit colour.
    uint16_t c = isHue ? HueManager::GetHueByNumber(colour).colors[16] : uint16_t(colour);
    // From 5-5-5 to 5-6-5: red and green move up one bit, blue stays, and green's new lowest bit
    // is 0. White 0x7FFF becomes 0xFFC0 | 0x1F = 0xFFDF.
    if (use565) c = uint16_t(((c & 0x7FE0) << 1) | (c & 0x1F));
    // Never 0, since Draw takes 0 for a hole in the art; black comes out as 1.
    return uint16_t(c | 1);
}

void ColorOptionItem::Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) {
    OptionTextSettings text;
    const Surface s = clipped(bitmap, clip);
    // Copied with CopySpan, not the transparent kind, because the loop below looks for the art's
    // zero pixels in the bitmap itself.
    DrawGumpArt(CopySpan, SWATCH_ART, CONTROL_X, y, s);
    int32_t w = 0, h = 0;
    GetGumpArtSize(SWATCH_ART, &w, &h);
    const uint16_t fill = SwatchPixel();
    // The swatch's holes take the colour: only what lies inside the clip.
    const int32_t x0 = std::max(CONTROL_X, s.clip.left), x1 = std::min<int64_t>(int64_t(CONTROL_X) + w, s.clip.right);
    // For a swatch 20 high at y -10 and a clip from 0, only rows 0 to 9 are touched. The loop
    // writes pixels directly, so these limits are all that keeps it inside the surface.
    const int32_t y0 = std::max(y, s.clip.top);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + h, s.clip.bottom);
    for (int32_t py = y0; py < y1; ++py)
        for (int32_t px = x0; px < x1; ++px)
            if (s.row(py)[px] == 0) s.row(py)[px] = fill;
    drawLabel(bitmap, LABEL_X, y, WRAP, clip);
}

void ColorOptionItem::Apply() {
    KVReport::verbose("ColorOptionItem::Apply: begin.\n");
    SetSavedColorConfigOption(key.c_str(), colour);
}

int32_t ColorOptionItem::Click(int32_t x, int32_t y, int32_t top) {
    if (!owner) return 0;
    // While a picker is open, a press anywhere on the item calls for it with this item; otherwise
    // the press must hit the swatch.
    if (owner->openPicker || inArt(SWATCH_ART, x, y, top)) owner->OpenColorPicker(this);
    return 0;
}

void ColorOptionItem::ResetToDefault() {
    const int32_t d = GetDefaultColorConfigOption(key.c_str());
    if (d != colour && owner) owner->needsRedraw = 1;
    colour = d;
}

// --- font choice ---

UnifontOptionItem::UnifontOptionItem(int32_t t, std::u16string l, std::u16string k, OptionsGump* o)
    : OptionItem(t, std::move(l), std::move(k), o) {
    font = GetSavedFontConfigOption(key.c_str());
}

// Three rows of 25 and one pixel more. Another font would need this number, the loop in Draw and
// the row count in Click changed together.
int32_t UnifontOptionItem::Measure() { return labelHeight() + 76; }

void UnifontOptionItem::Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) {
    const int32_t h = labelHeight();
    OptionTextSettings text;
    drawLabel(bitmap, CONTROL_X, y, WIDE_WRAP, clip);
    // Each row is written in the font it offers, since the row number is also the font number.
    for (int32_t i = 0; i < 3; ++i) drawChoiceRow(bitmap, clip, y + h + ROW_STEP * i, i == font, u"This Font", i);
}

void UnifontOptionItem::Apply() {
    KVReport::verbose("UnifontOptionItem::Apply: begin.\n");
    SetSavedFontConfigOption(key.c_str(), font);
}

int32_t UnifontOptionItem::Click(int32_t, int32_t y, int32_t top) {
    // The x of the press is ignored, so the whole width of a row counts.
    const int32_t row = rowAt(y, top, labelHeight(), 3);
    if (row != font) {
        font = row;
        changed();
    }
    return 1;
}

void UnifontOptionItem::ResetToDefault() {
    const int32_t d = GetDefaultFontConfigOption(key.c_str());
    if (d != font && owner) owner->needsRedraw = 1;
    font = d;
}

// --- slider ---

namespace {
// Width of the track: the left piece, three middle pieces and the right piece.
int32_t trackLength() {
    // Must add up the same pieces that Draw lays out, or clicks and knob would no longer fit the
    // visible track.
    return GumpArtWidth(SliderOptionItem::LEFT_ART) + 3 * GumpArtWidth(SliderOptionItem::MIDDLE_ART) +
           GumpArtWidth(SliderOptionItem::RIGHT_ART);
}
} // namespace

SliderOptionItem::SliderOptionItem(int32_t t, std::u16string l, std::u16string k, OptionsGump* o, int32_t lo,
                                   int32_t hi)
    : OptionItem(t, std::move(l), std::move(k), o), minimum(lo), maximum(hi) {
    value = GetSavedIntConfigOption(key.c_str());
}

int32_t SliderOptionItem::Measure() { return labelHeight() + 21; }

int32_t SliderOptionItem::KnobX() const {
    // A range of one value would divide by zero below.
    if (maximum == minimum) return CONTROL_X;
    // The knob's width is taken off so that at the maximum its right edge meets the track's end.
    // With a track of 200, a knob of 20 and a range of 0 to 100, value 50 gives 50 * 180 / 100 =
    // 90 pixels from the left.
    const int64_t span = int64_t(trackLength()) - GumpArtWidth(KNOB_ART);
    const int64_t x = (int64_t(value) - minimum) * span / (int64_t(maximum) - minimum) + CONTROL_X;
    // A saved value far outside the range can exceed 32 bits here, so it is limited before the
    // cast.
    return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

void SliderOptionItem::Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) {
    const int32_t trackY = y + labelHeight();
    OptionTextSettings text;
    drawLabel(bitmap, CONTROL_X, y, WIDE_WRAP, clip);
    const Surface s = clipped(bitmap, clip);
    int32_t x = CONTROL_X;
    const int32_t pieces[] = {LEFT_ART, MIDDLE_ART, MIDDLE_ART, MIDDLE_ART, RIGHT_ART};
    for (int32_t art : pieces) {
        DrawGumpArt(CopySpanTransparent, art, x, trackY, s);
        x += GumpArtWidth(art);
    }
    // Room for the longest value, "-2147483648", and its end mark. Digits and the minus sign are
    // ASCII, so they can be widened one by one.
    char number[16];
    std::snprintf(number, sizeof number, "%d", int(value));
    std::u16string digits(number, number + std::char_traits<char>::length(number));
    // After the loop x is the track's right end, and the number stands 6 pixels beyond it.
    UnicodeDrawString(s, digits.c_str(), x + 6, trackY, TEXT_COLOUR);
    // A saved value outside the range puts the knob outside the track; the clip keeps it
    // inside the face.
    DrawGumpArt(CopySpanTransparent, KNOB_ART, KnobX(), trackY, s);
}

void SliderOptionItem::Apply() {
    KVReport::verbose("SliderOptionItem::Apply: begin.\n");
    SetSavedIntConfigOption(key.c_str(), value);
}

int32_t SliderOptionItem::Click(int32_t x, int32_t, int32_t) {
    const int32_t length = trackLength();
    int32_t v;
    // With a range of 0 to 100 and a track of 200, a press 50 pixels in gives 100 * 50 / 200 = 25.
    // Presses left of the track give the minimum, those past it the maximum. A track of length 0
    // goes to the last case, so the division is never by zero.
    if (x <= CONTROL_X) v = minimum;
    else if (int64_t(x) < int64_t(CONTROL_X) + length)
        v = int32_t(minimum + (int64_t(maximum) - minimum) * (x - CONTROL_X) / length);
    else v = maximum;
    if (v != value) {
        value = v;
        changed();
    }
    return 1;
}

void SliderOptionItem::ResetToDefault() {
    const int32_t d = GetDefaultIntConfigOption(key.c_str());
    if (d != value && owner) owner->needsRedraw = 1;
    value = d;
}

// --- radio group ---

RadioOptionItem::RadioOptionItem(int32_t t, std::u16string l, std::u16string k, OptionsGump* o,
                                 const std::u16string& typeLine)
    : OptionItem(t, std::move(l), std::move(k), o) {
    // The choices stand between the brackets, parted by "|": "[A|B|C]" gives three, "[A||B]" has
    // an empty one in the middle and "[A|B|]" gives two. Without "[" there are none; without "]"
    // the list runs to the end of the text.
    const size_t open = typeLine.find(u'[');
    if (open != std::u16string::npos) {
        std::u16string piece;
        bool pieceStarted = true; // the text after "[" opens the first piece
        size_t i = open + 1;
        for (; i < typeLine.size() && typeLine[i] != u']'; ++i) {
            if (typeLine[i] == u'|') {
                // Choices beyond MAX_CHOICES are dropped, and the scan goes on.
                if (choiceCount < MAX_CHOICES) choices[choiceCount++] = piece;
                piece.clear();
                pieceStarted = false;
                continue;
            }
            piece.push_back(typeLine[i]);
            pieceStarted = true;
        }
        // The last piece counts unless a "|" stood right before the end of the list.
        if (pieceStarted && choiceCount < MAX_CHOICES) choices[choiceCount++] = piece;
    }
    current = GetSavedRadioConfigOption(key.c_str());
    bool found = false;
    for (int32_t i = 0; i < choiceCount && !found; ++i) found = EqualsAsciiNoCase(current, choices[i]);
    // A saved text that matches no choice is replaced by the first one, in the item only until
    // Apply stores it.
    if (!found) current = choiceCount > 0 ? choices[0] : std::u16string();
}

int32_t RadioOptionItem::Measure() { return labelHeight() + ROW_STEP * choiceCount + 1; }

void RadioOptionItem::Draw(FrameBitmap& bitmap, int32_t y, const ScreenRect& clip) {
    const int32_t h = labelHeight();
    OptionTextSettings text;
    drawLabel(bitmap, CONTROL_X, y, WIDE_WRAP, clip);
    for (int32_t i = 0; i < choiceCount; ++i)
        drawChoiceRow(bitmap, clip, y + h + ROW_STEP * i, EqualsAsciiNoCase(choices[i], current), choices[i].c_str(),
                      0);
}

void RadioOptionItem::Apply() {
    KVReport::verbose("RadioOptionItem::Apply: begin.\n");
    SetSavedRadioConfigOption(key.c_str(), current.c_str());
}

int32_t RadioOptionItem::Click(int32_t, int32_t y, int32_t top) {
    // Must come before rowAt, which returns row 0 even for an empty list.
    if (choiceCount == 0) return 1;
    const int32_t row = rowAt(y, top, labelHeight(), choiceCount);
    if (!EqualsAsciiNoCase(choices[row], current)) {
        // The list's own spelling is taken, which is what Apply then saves.
        current = choices[row];
        changed();
    }
    return 1;
}

void RadioOptionItem::ResetToDefault() {
    const std::u16string d = GetDefaultRadioConfigOption(key.c_str());
    // A default that differs only in case changes nothing. It is not looked up in the choices; if
    // it is not among them, no row is drawn as selected.
    if (!EqualsAsciiNoCase(d, current)) {
        current = d;
        if (owner) owner->needsRedraw = 1;
    }
}
