// The UTF-16 twin of the 8-bit text control: the same field with text, number and pick
// modes, password stars, wrapping, fit-to-width, a caret, hover and active backgrounds, the
// same mouse and key behaviour and the same notifications to its owner; it keeps its text
// as UTF-16 and draws it with the Unicode fonts (in colour 1 of its hue's entry), taking any
// unit the current Unicode font has a glyph for. There is no player picking and no
// name-character filter.
//
// The text holds at most MAX_LENGTH units: a larger maximum is lowered to it.
#pragma once
#include <cstdint>

#include "ui/CGump.h"
#include "ui/InputControlFields.h"

class CUnicodeInputControlGump : public CControlGump, public InputControlFields {
public:
    static constexpr int32_t TEXT_SIZE = 182;
    static constexpr int32_t MAX_LENGTH = TEXT_SIZE - 1;

    // Sized by the arguments, without art (the background cleared), a three-piece bar when
    // fixedWidth is set; the text starts empty.
    CUnicodeInputControlGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mode, int32_t maxLength,
                             int32_t font, int32_t hue, int32_t editable, int32_t centered, int32_t fixedWidth);
    ~CUnicodeInputControlGump() override;

    // Recomposes the face.
    void Redraw();
    void KeepCaretVisible();
    // Replaces the text (cut to MAX_LENGTH units), the caret kept inside it; the caller redraws.
    void SetText(const char16_t* newText);
    int32_t TextLength() const;

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnHoverTick() override;
    int32_t OnKey(int32_t key) override;
    int32_t IsUnicodeInputControl() override { return 1; }

    char16_t text[TEXT_SIZE] = {};

private:
    // The units the face shows and measures: the digits of a number field, else the text.
    const char16_t* shown(char16_t* digits) const;
};
