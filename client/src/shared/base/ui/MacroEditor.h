// The options window's editor of one macro's actions: a short list of rows, each a
// drop-down with the action's name and, by the action, a second drop-down (direction,
// window, skill, spell, hand) or a text field.
//   CMacroCmdGump   one row (270 x 26): the action field and its argument field.
//   CMacroListGump  up to maxRows rows 26 pixels apart, a trailing NULL row while there is
//                   room, two scroll arrows; dragging its background drags its owner.
// A row reports every change to the list and the list to its owner (OnChildChanged with
// the list), which reads the rows back (Actions).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/CGump.h"
#include "ui/Macros.h"

class CButtonGump;
class CInputControlGump;

class CMacroCmdGump : public CControlGump {
public:
    static constexpr int32_t ACTION_ART = 2445, ARGUMENT_ART = 2446, LIST_ART = 2485;
    static constexpr int32_t FONT = 1, HUE = 902;
    static constexpr int32_t TEXT_MAX = 80; // characters typed into a text argument
    static constexpr int32_t NONE_VALUE = 99; // "(NONE)" of the action list: remove the row

    CMacroCmdGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t code, int32_t argument,
                  const char* text);
    ~CMacroCmdGump() override;

    // Makes the argument field the action code asks for (the old one closes).
    void BuildArgument();
    // The row's action as it stands: code, argument, text (the whole stored text).
    CApp::MacroAction Action() const;

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnChildChanged(CGump* child) override;
    void OnChildPick(CGump* child) override;
    int32_t IsMacroCmdGump() override { return 1; }

    int32_t pressed = 0;
    CInputControlGump* actionField = nullptr;
    CInputControlGump* choiceField = nullptr;
    CInputControlGump* textField = nullptr;

protected:
    void Close() override;
};

class CMacroListGump : public CControlGump {
public:
    static constexpr int32_t ROW_X = 10, ROW_WIDTH = 270, ROW_HEIGHT = 26, FIRST_ROW_Y = 14;

    CMacroListGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t art, int32_t maxRows);
    ~CMacroListGump() override;

    // Adds a row below the lowest one (at defaultY when there is none); nothing past maxRows.
    CMacroCmdGump* AddMacroRow(int32_t code, int32_t argument, const char* text, int32_t defaultY = FIRST_ROW_Y);
    // Removes a row (closing it); the rows below move up.
    void RemoveMacroRow(CMacroCmdGump* row);
    // The rows, top to bottom.
    const std::vector<CMacroCmdGump*>& Rows() const { return m_rows; }
    // The actions of the rows, the NULL rows left out, at most MACRO_MAX_ACTIONS.
    std::vector<CApp::MacroAction> Actions() const;
    // The rows of a macro's actions and, while it has fewer than maxRows, a trailing NULL row.
    void ShowMacro(const CApp::Macro* macro);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnChildChanged(CGump* child) override;

    CButtonGump* upButton = nullptr;
    CButtonGump* downButton = nullptr;
    int32_t dragging = 0;
    int32_t mouseDown = 0;
    uint32_t firstClickTime = 0;
    int32_t clickState = 0;
    int32_t maxRows = 0;

protected:
    void Close() override;

private:
    void placeRow(CMacroCmdGump* row, int32_t y, bool inside);
    std::vector<CMacroCmdGump*> m_rows;
};

// The arrows (called with the list).
void MacroListScrollUpCallback(CGump* list);
void MacroListScrollDownCallback(CGump* list);

// The choices of an action's drop-down argument, in the order they are offered: the value
// and the text of each (empty for actions without a choice).
struct MacroChoice {
    int32_t value;
    std::string text;
};
std::vector<MacroChoice> MacroArgumentChoices(int32_t code);
// Whether an action's argument is a choice, a text or nothing.
enum class MacroArgument { NONE, CHOICE, TEXT };
MacroArgument MacroArgumentKind(int32_t code);
