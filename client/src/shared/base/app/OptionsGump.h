// The player's settings window. Its pages, their titles and the settings on them come from
// the "options" section of the user's language: ten tabs run down both sides of the
// window; the item tabs show option items bound to registry keys (app/OptionItems.h), tab 4
// edits a copy of the keyboard macros (key, modifiers and action rows), tab 9 is the speech
// filter page (ignored players, obscene words, the page's password). The window edits
// copies: nothing but a new filter password changes before Apply.
//
// One window at a time: asking for it again raises the open one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/CGump.h"
#include "ui/CInputControlGump.h"

class OptionItem;
class ColorOptionItem;
class OptScrollBar;
class CButtonGump;
class CMacroListGump;
class MacroKeyField;
namespace CApp {
struct Macro;
}
class CEditListGump;
class CUnicodeEditListGump;
class CToggleControlGump;
class CDumbGump;

class OptionsGump : public CGump {
public:
    // The player's settings, which no connection keeps.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t TAB_COUNT = 10;
    static constexpr int32_t HEIGHT = 480;
    static constexpr int32_t ITEMS_TOP = 104, ITEMS_BOTTOM = 400;
    static constexpr int32_t MACRO_TAB = 4, FILTER_TAB = 9;
    // Pages of the filter tab beside its own: choosing a new password, the password prompt
    // and a page never shown.
    static constexpr uint8_t NEW_PASSWORD_PAGE = 50, PROMPT_PAGE = 60, HIDDEN_PAGE = 99;
    enum ButtonId : int32_t {
        PROMPT_OK = 1, EDIT_WORDS = 2, SET_PASSWORD = 3, PASSWORD_CANCEL = 4, PASSWORD_OK = 5,
        NEW_MACRO = 10, DELETE_MACRO = 11, PREVIOUS_MACRO = 12, NEXT_MACRO = 13,
        CLOSE = 20, APPLY_AND_CLOSE = 21, APPLY = 22, DEFAULTS = 23,
    };

    OptionsGump();
    ~OptionsGump() override;

    // The open window, or null.
    static OptionsGump* Current();

    // Reads the "options" section of the user's language into titles and items.
    void ParseOptions();
    // The same for entries already at hand (entry 0 the restart message).
    void ParseOptionEntries(const std::vector<std::u16string>& entries);
    void AddItem(std::unique_ptr<OptionItem> item);
    void SelectTab(int32_t tab);
    // Draws the face into the frame bitmap.
    void Redraw();
    void Apply();
    void ResetToDefaults();
    void ScrollStep(int32_t down, CGump* bar);
    void OnScrollThumb(int32_t position, int32_t length, CGump* bar);
    // The result of the colour picker opened by an item (-1 when it was cancelled).
    void OnColorPicked(int32_t hue);
    // Opens the hue picker for a colour item (or, when one is open, brings it back onto
    // the screen).
    void OpenColorPicker(ColorOptionItem* item);
    // The items of a tab, in section order.
    std::vector<OptionItem*> ItemsOfTab(int32_t tab) const;
    // Shows the current macro of the copy: its key name, modifiers and action rows.
    void RefreshMacroPage();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void Resize(int32_t, int32_t, int32_t) override {}
    void OnChildChanged(CGump* child) override;
    void HandleButtonPress(int32_t id) override;
    int32_t IsOptionsGump() override { return 1; }

    std::vector<std::unique_ptr<OptionItem>> items;
    std::u16string tabNames[TAB_COUNT];
    std::u16string tabDescriptions[TAB_COUNT];
    std::u16string restartMessage;
    int32_t currentTab = -1;
    int32_t firstShownItem = 0;
    int32_t scrollRange = 0;
    int32_t pressed = 0;
    int32_t pressX = 0, pressY = 0;
    OptionItem* capturedItem = nullptr;
    int32_t capturedItemTop = 0;
    OptScrollBar* scrollBar = nullptr;
    uint8_t needsRedraw = 0;

    // The colour picker opened by an item and the item waiting for it.
    CGump* openPicker = nullptr;
    ColorOptionItem* pendingColorItem = nullptr;

    // The filter page.
    CInputControlGump* passwordPromptField = nullptr;
    CInputControlGump* newPasswordField = nullptr;
    CInputControlGump* confirmPasswordField = nullptr;
    CButtonGump* passwordPromptButton = nullptr;
    CButtonGump* profanityCaptionButton = nullptr;
    CButtonGump* setPasswordButton = nullptr;
    CButtonGump* passwordCancelButton = nullptr;
    CButtonGump* passwordOkButton = nullptr;
    CEditListGump* ignoreList = nullptr;
    CToggleControlGump* obscenityToggle = nullptr;
    CToggleControlGump* filterPasswordToggle = nullptr;
    CUnicodeEditListGump* profanityList = nullptr;
    CDumbGump* profanityCaption = nullptr;

    // The macro page: the window's own copy of the macro list (owned) and the macro shown.
    CApp::Macro* macroCopy = nullptr;
    CApp::Macro* currentMacro = nullptr;
    CMacroListGump* macroList = nullptr;
    CToggleControlGump* ctrlToggle = nullptr;
    CToggleControlGump* altToggle = nullptr;
    CToggleControlGump* shiftToggle = nullptr;
    MacroKeyField* macroKeyField = nullptr;

protected:
    void Close() override;

private:
    void AddCommandButtons();
    void BuildFilterPage();
    void BuildMacroPage();
    bool macroButton(int32_t id);
    void applyMacros();
    // Pictures of the tab's labels at the given places, on the tab's page; further labels
    // are not shown.
    void labelPictures(int32_t tab, const int32_t (*places)[2], int32_t count);
    void applyFilters();
    void resetFilterPage();
    bool filterButton(int32_t id);
    void forgetPicker();
    // Walks the current tab's shown items as drawn: skipping the scrolled-away ones, from
    // ITEMS_TOP down to the first that would reach past ITEMS_BOTTOM; visit(item, top,
    // height) answers true to stop.
    template <class Visit>
    void forEachShownItem(Visit visit);
    // The tab under a window point (on an opaque pixel of its art), or -1.
    int32_t tabAt(int32_t x, int32_t y) const;
};

// The macro page's key field: while it holds the keyboard focus the key routing hands it
// every key press instead of delivering it, and tells the window. Typed characters are not
// taken, so the key that names the macro's key is not typed into the field.
class MacroKeyField : public CInputControlGump {
public:
    MacroKeyField(int32_t x, int32_t y);
    int32_t IsMacroKeyField() override { return 1; }
    void SetCapturedKey(uint32_t virtualKey, int64_t keyFlags) override;
    int32_t OnKey(int32_t) override { return 1; }
    // Takes the key captured since the last call; false when none was.
    bool TakeCapturedKey(uint32_t* virtualKey, int32_t* keyData);

private:
    bool m_captured = false;
    uint32_t m_virtualKey = 0;
    int64_t m_keyFlags = 0;
};

// Kind 5000 of the window opener: the open window raised (restored and kept on the screen),
// or a new one; null when it cannot be made.
CGump* CreateOptionsGump();

// Fills the hook entries that reach the window: the opener, the scroll bar and the picker.
void InstallOptionsHooks();
