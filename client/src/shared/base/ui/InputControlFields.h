// The state the 8-bit and the UTF-16 text controls (CInputControlGump,
// CUnicodeInputControlGump) share, which ui/InputControlSteps.h works on: the mode, the
// press and hover state, the looks, the value of a number field, the caret and the first
// shown character. Each control adds its own text buffer.
#pragma once
#include <cstdint>

struct InputControlFields {
    enum Mode : uint8_t { TEXT = 0, NUMBER = 1, PICK = 2 };

    int32_t longPress = 0;
    int32_t mouseDown = 0;
    uint32_t firstClickTime = 0;
    int32_t clickState = 0;
    int32_t editable = 0;
    int32_t password = 0;
    int32_t readOnly = 0;
    int32_t centered = 0;
    int32_t alphanumericOnly = 0;
    int32_t barBackground = 0;
    int32_t plainBackground = 0;
    int32_t wrapped = 0;
    int32_t fitToWidth = 0;
    int32_t hovering = 0;
    int32_t active = 0;
    uint16_t emptyArt = 0;
    uint16_t hoverArt = 0;
    uint16_t activeArt = 0;
    uint8_t leftMargin = 3;
    uint8_t topMargin = 2;
    uint8_t mode = TEXT;
    int32_t value = 0;
    int32_t readOnlyArt = 0;
    int32_t maxLength = 0;
    int32_t caret = 0;
    int32_t firstShown = 0;
    uint16_t font = 0;
    uint16_t hue = 0;
    int32_t userData = 0;
};
