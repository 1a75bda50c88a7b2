// The modal question with two buttons ("Quit         Kelvarn Online?" and the game view's
// warnings). Its owner supplies both answers as button callbacks, each of which closes the
// question (or replaces the whole screen); Enter, Escape and the right button answer
// nothing. The question can be dragged.
#pragma once
#include <cstdint>

#include "ui/CButtonGump.h"

class CYesNoGump : public CGump {
public:
    static constexpr int32_t ART = 2070;

    // Makes itself the modal gump and centres itself on the game view; the creator links it.
    // The creator says what the question belongs to: the game view's warnings name a mobile of
    // the world, the quit questions nothing but the program.
    CYesNoGump(GumpLife life, const char* question, ButtonCallback yes, ButtonCallback no, int32_t questionValue);

    GumpLife Life() override { return m_life; }

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnChildEnter(CGump*) override {}
    void OnChildEscape(CGump*) override {}
    int32_t IsClosable() override { return 0; }

    int32_t dragging = 0;
    int32_t questionValue = 0;
    CButtonGump* yesButton = nullptr;
    CButtonGump* noButton = nullptr;

protected:
    void Close() override;

private:
    const GumpLife m_life;
};

// The quit question of the game: its yes answer returns to the main menu.
CYesNoGump* OpenQuitQuestion();
