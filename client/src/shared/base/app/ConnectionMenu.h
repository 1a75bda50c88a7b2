// The pop-up menu of the open connections: one line per item, greyed items in grey, shown
// at the pointer and kept on the screen. While it is open it takes all input: a click on an
// item that is not greyed picks it, a click outside the menu or Escape dismisses it. The
// menu tells its answer once, as it closes: the picked item's id, or 0.
#pragma once
#include <cstdint>
#include <vector>

#include "app/LoginStages.h"
#include "ui/CGump.h"

class ConnectionMenuGump : public CGump {
public:
    // Chooses among the connections: the switch it starts is what ends a session.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t FONT = 1;
    static constexpr int32_t PADDING = 4;
    static constexpr uint16_t BACKGROUND = 0x1084, FRAME = 0x6318, HIGHLIGHT = 0x2d6b, GREYED = 0x4210;

    // Linked at the top as the modal gump with the keyboard focus, its top-left corner at
    // (x, y) unless that puts it off the screen.
    ConnectionMenuGump(const CApp::ConnectionMenuItem* items, int32_t count, int32_t x, int32_t y,
                       CApp::ConnectionChosen chosen);

    void Draw(const ScreenRect& rect) override;
    // The whole screen: a click outside the menu reaches it and dismisses it.
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    int32_t OnKey(int32_t key) override;
    int32_t IsClosable() override { return 0; }

    // The item under a point of the menu, -1 for none.
    int32_t ItemAt(int32_t x, int32_t y) const;
    int32_t LineHeight() const { return m_lineHeight; }
    // The open menu, or null.
    static ConnectionMenuGump* Current();

protected:
    void Close() override;

private:
    void render();
    bool inside(int32_t px, int32_t py) const { return px >= 0 && py >= 0 && px < width && py < height; }

    std::vector<CApp::ConnectionMenuItem> m_items;
    int32_t m_lineHeight = 0;
    int32_t m_highlighted = -1;
    int32_t m_answer = 0;
    CApp::ConnectionChosen m_chosen = nullptr;
};

namespace CApp {
// The game's chooser: the menu at the pointer.
void ShowConnectionMenu(const ConnectionMenuItem* items, int32_t count, ConnectionChosen chosen);
} // namespace CApp
