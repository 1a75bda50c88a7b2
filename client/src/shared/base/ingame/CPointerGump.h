// The pointer arrow: the server shows it over the game view pointing at a world tile (a
// quest target, say). It stands at the tile's screen position, held inside the play area,
// turns into the direction from the player to the tile, is drawn hued one update in eleven
// so that it blinks, and reports clicks on it to the server (0xBF sub-command 7).
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CPointerGump : public CGump {
public:
    // Points at a tile of its world; a press on it would tell the next shard.
    GumpLife Life() override { return GumpLife::World; }
    static constexpr int32_t ARROW_SETS = 3;
    static constexpr int32_t BASE_ART = 4500;
    static constexpr int32_t BLINK_HUE = 35;
    static constexpr int32_t BLINK_PERIOD = 10; // hued when the count passes it

    // The arrow toward tile (tx, ty) in an arrow set (one outside 0..2 is set 0).
    CPointerGump(int32_t tx, int32_t ty, int32_t arrowSet);

    // The arrow art of a direction 0..255 in a set.
    static int32_t ArrowArt(int32_t arrowSet, int32_t direction);
    // Remakes the frame with the arrow of a direction, plain or hued.
    void ShowDirection(int32_t direction, bool hued);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void Update() override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsPointerGump() override { return 1; }

    // The map cell the server named (0xBA), as sent: placed in the frame at each update.
    int32_t targetX = 0, targetY = 0;
    int32_t arrowSet = 0;
    int32_t blinkTicks = 0;
    // The art drawn at the last update (for tests and tools).
    int32_t shownArt = 0;
    int32_t shownHued = 0;

protected:
    void Close() override;

private:
    void drawArrow(int32_t art, bool hued);
};

// The server's pointer message: with `show` set, the arrow points at (x, y) (made and linked
// as the topmost gump when there is none); without it, it is hidden.
void ShowPointerGump(int32_t x, int32_t y, int32_t show);
