// The server's questions to the player: an item menu shown as a strip of item pictures
// (CObjPickerGump) or as a list of radio choices (CStringPickerGump), both answered with
// message 0x7D, and the text or number query (CStringQueryGump), answered with 0xAC.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "render/ScreenRect.h"
#include "ui/CGump.h"

class CButtonGump;
class CInputControlGump;
class CToggleControlGump;

// One entry of an item menu as the server sends it.
struct MenuEntry {
    uint16_t graphic = 0;
    uint16_t hue = 0;
    std::string name;
};

class CObjPickerGump : public CGump {
public:
    // The server's question: its close sends the cancel while the connection is current.
    GumpLife Life() override { return GumpLife::Connection; }
    static constexpr int32_t ART = 2320;
    static constexpr int32_t MISSING_WIDTH = 44; // a picture without art
    static constexpr size_t QUESTION_CHARS = 79;
    static constexpr size_t MAX_ENTRIES = 256;

    // Entries past MAX_ENTRIES are dropped; an entry without a name takes its item's name.
    CObjPickerGump(int32_t x, int32_t y, const char* question, uint32_t menuSerial, uint16_t menuId,
                   const std::vector<MenuEntry>& entries);

    // Repaints the picture strip into the frame.
    void DrawItems();
    // The entry whose picture lies under gump x (-1 none).
    int32_t EntryAt(int32_t x) const;
    // The width a picture takes in the strip.
    int32_t PictureWidth(int32_t index) const;
    void SlideLeft();
    void SlideRight();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void Update() override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }

    int32_t dragging = 0, mouseDown = 0, longPress = 0;
    uint32_t firstClickTime = 0;
    int32_t clickState = 0;
    int32_t scrolling = 0;
    uint32_t menuSerial = 0;
    int32_t entryCount = 0;
    uint16_t firstVisible = 0;
    int32_t slideOffset = 0, slideStep = 0, slideWidth = 0;
    int32_t hoverIndex = -1;
    int32_t chosenIndex = 0;
    uint16_t menuId = 0;
    std::vector<MenuEntry> entries;
    std::string question;
    ScreenRect pictureArea{40, 47, 257, 91};
    CInputControlGump* nameField = nullptr;
    CButtonGump* leftArrow = nullptr;
    CButtonGump* rightArrow = nullptr;

protected:
    // Answers the server with the choice (0 = none) while a game connection exists.
    void Close() override;
};

class CStringPickerGump : public CGump {
public:
    // The server's question: its close sends the cancel while the connection is current.
    GumpLife Life() override { return GumpLife::Connection; }
    static constexpr int32_t WIDTH = 400;
    static constexpr size_t MAX_ENTRIES = 256;

    CStringPickerGump(const char* question, uint32_t menuSerial, uint16_t menuId,
                      const std::vector<MenuEntry>& entries);

    // Sends 0x7D with the entry (1-based, 0 = none) and closes.
    void Answer(int32_t entry);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnChildChanged(CGump* child) override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }

    int32_t mouseDown = 0, longPress = 0, clickState = 0;
    uint32_t firstClickTime = 0;
    std::vector<uint16_t> graphics;
    std::vector<CToggleControlGump*> toggles;
    uint32_t menuSerial = 0;
    uint16_t menuId = 0;

protected:
    void Close() override;
};

class CStringQueryGump : public CGump {
public:
    // The server's question.
    GumpLife Life() override { return GumpLife::Connection; }
    static constexpr int32_t ART = 1140;
    enum Style : uint8_t { TEXT = 1, NUMBER = 2 };

    // Links itself at (121, 102) with the keyboard focus in its field.
    CStringQueryGump(uint32_t querySerial, uint16_t queryType, const char* question, uint8_t cancelAllowed,
                     uint8_t style, uint32_t maximum, const char* description);

    // Sends 0xAC with the flag (1 OK, 0 cancel) and the field's text, and closes.
    void Answer(uint8_t ok);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnChildEnter(CGump* child) override;
    void OnChildEscape(CGump* child) override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 0; }

    int32_t dragging = 0;
    uint32_t querySerial = 0;
    uint16_t queryType = 0;
    uint8_t style = 0;
    uint8_t cancelAllowed = 0;
    CInputControlGump* field = nullptr;

protected:
    void Close() override;
};

// The text menu open now (the last one made), or null.
extern CStringPickerGump* CurrentStringPicker;

// The button callbacks (the owner is the window).
void ObjPickerLeftCallback(CGump* owner);
void ObjPickerRightCallback(CGump* owner);
void StringPickerCancelCallback(CGump* owner);
void StringPickerChooseCallback(CGump* owner);
void StringQueryOkCallback(CGump* owner);
void StringQueryCancelCallback(CGump* owner);

namespace PacketManager {
// 0x7C: menu serial, menu id, the question and the entries; a picture menu when the first
// entry has a graphic, else a text menu.
void HandleItemMenu(const uint8_t* message, int32_t length);
} // namespace PacketManager
