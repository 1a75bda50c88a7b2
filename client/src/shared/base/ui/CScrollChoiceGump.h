// The scrolling choice list: up to MAX_ITEMS one-line items in a framed box with a scroll
// track; the item under the pointer is highlighted and the one the left button is held on
// is picked. A list with a target fills that text control; a list without one is the shard
// list, which picks a shard and, with its sort row, re-sorts the server list by time-zone
// distance, fullness or ping time and marks the best shard of each order.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CInputControlGump;
class CThumbGump;

class CScrollChoiceGump : public CGump {
public:
    // A front-end list (or a part of a front-end screen): the login steps close it.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t MAX_ITEMS = 100;
    static constexpr int32_t TEXT_SIZE = 80; // 79 characters and the terminator
    static constexpr int32_t FONT = 5;
    static constexpr int32_t TEXT_HUE = 902, HIGHLIGHT_HUE = 53;
    static constexpr int32_t MARKER_ART[3] = {2360, 2361, 2362};

    // The list of `frameArt`'s nine pieces, width x height at (x, y) of the play area, with
    // the thumb and the arrows, and the sort row when asked. `title` is shown near the
    // bottom. Openers make it the modal gump.
    CScrollChoiceGump(CGump* opener, int32_t frameArt, int32_t x, int32_t y, int32_t width, int32_t height,
                      CInputControlGump* target, int32_t hasSortRow, int32_t unicodeTexts,
                      const char* title = nullptr);
    // For lists that lay themselves out.
    CScrollChoiceGump();
    ~CScrollChoiceGump() override;

    // Adds an item (texts are cut to 79 characters). False, logged, when the list is full.
    bool AddItem(int32_t id, const char* text, int32_t hue);
    bool AddItem(int32_t id, const char16_t* text, int32_t hue);
    // Empties every text slot; the caller resets itemCount.
    void ClearItems();
    // Recomposes the whole face.
    virtual void Refresh();
    // Picks the item at a point of the list (nothing outside the item area or below the
    // last item).
    virtual void PickAt(int32_t x, int32_t y);
    // The item under a point of the list, or -1.
    int32_t ItemAt(int32_t x, int32_t y);
    // The height of a row: the list font's "Aq" (1 when the font is missing).
    int32_t RowHeight() const;

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnHoverTick() override;
    void OnScrollThumbMoved(int32_t position, int32_t length, CGump* thumb) override;
    int32_t UsesAreaOffset() override { return 1; }

    int32_t highlighted = -1;
    int32_t longPress = 0;
    int32_t mouseDown = 0;
    uint32_t firstClickTime = 0;
    int32_t clickState = 0;
    int32_t listLeft = 0, listTop = 0, listRight = 0, listBottom = 0;
    int32_t firstShown = 0;
    int32_t itemCount = 0;
    int32_t tickCounter = 0;
    int32_t markerId[3] = {-1, -1, -1};
    int32_t itemIds[MAX_ITEMS] = {};
    uint16_t itemHues[MAX_ITEMS] = {};
    char itemTexts[MAX_ITEMS][TEXT_SIZE] = {};
    char16_t itemTextsW[MAX_ITEMS][TEXT_SIZE] = {};
    char title[TEXT_SIZE] = {};
    CGump* opener = nullptr;
    CThumbGump* thumb = nullptr;
    CInputControlGump* target = nullptr;
    int32_t goBack = 1;
    int32_t trackX = 0, trackTop = 1, trackBottom = 0;
    int32_t font = FONT;
    uint8_t hasSortRow = 0;
    uint8_t rightClickCloses = 0;
    uint8_t unicodeTexts = 0;

protected:
    void Close() override;

private:
    // A slot of the list for a new item, or -1 (logged) when it is full.
    int32_t newSlot(int32_t id, int32_t hue);
};

// The arrows: one item up or down, the thumb following.
void ScrollChoiceUpCallback(CGump* list);
void ScrollChoiceDownCallback(CGump* list);
// The sort row: the server list ordered by time-zone distance, fullness or ping time (the
// servers of time zone 50 last, ties in their order), the first marked.
void SortByZoneCallback(CGump* list);
void SortByFullnessCallback(CGump* list);
// The ping button measures the servers first (PingServers, polled by the main loop); the
// list is ordered when the measurement ends.
void SortByPingCallback(CGump* list);

// The pinger's hooks: the measurement the ping button starts, the busy cursor while it
// runs, the order by ping time when it ends. KV_PING_PORT (test runs) names the servers'
// ping port and lets the local one be any.
void InstallServerPing();
