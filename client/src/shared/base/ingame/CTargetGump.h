// Target bars: a small translucent health bar that floats under a targeted mobile and
// follows it on the screen, one for the last target chosen with a target cursor (kind 1)
// and one for the current attack target (kind 2). The frame is hued by the mobile's
// notoriety and the fill shows its hit points, in another hue while it is poisoned. Every
// bar is kept in one list so that the hit-point messages and the status bars find them by
// serial.
//
// A bar keeps only its mobile's serial and looks the mobile up whenever it draws or moves:
// a mobile that has gone closes the bar at its next update and is never followed.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CObj;

class CTargetGump : public CGump {
public:
    // Names a mobile of the world by serial; its close tells that world's shard that no bar
    // of it is left (0xBF 12), before the next connection is current.
    GumpLife Life() override { return GumpLife::World; }
    static constexpr int32_t FRAME_ART = 4200, FILL_ART = 4201;
    static constexpr int32_t FILL_WIDTH = 34;
    static constexpr int32_t FILL_HUE = 90, POISONED_HUE = 64;
    enum Kind : int32_t { NONE = 0, LAST_TARGET = 1, ATTACK_TARGET = 2 };

    // A bar for the mobile (hits 1 of 1 until the server says more); asks the server for
    // the mobile's status (0x34 type 4).
    explicit CTargetGump(CObj* mobile);
    ~CTargetGump() override;

    // Redraws the frame: the frame art hued by notoriety and the fill, or, when the mobile
    // is not there, the frame art alone.
    static void Render(CTargetGump* bar);

    void Draw(const ScreenRect& rect) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void Update() override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }
    int32_t IsTargetGump() override { return 1; }

    int32_t kind = NONE;
    int32_t maxHits = 1;
    int32_t hits = 1;
    uint32_t serial = 0;

protected:
    void Close() override;
};

// The last-target bar of a mobile, replacing the open one; the mobile becomes the last target.
CTargetGump* OpenTargetGump(CObj* mobile);
// The open last-target bar when it is the mobile's, else null.
CTargetGump* LastTargetGumpOf(CObj* mobile);
// The attack-target bar, replacing the open one.
CTargetGump* OpenAttackTargetGump(CObj* mobile);
// Closes the first bar of a kind.
void CloseTargetGump(int32_t kind);
// Closes every bar of a serial, or every bar.
void CloseTargetGumpsOf(uint32_t serial);
void CloseAllTargetGumps();
// The first bar of a serial, or null.
CTargetGump* FindTargetGump(uint32_t serial);
// Every bar of the serial takes the hit points.
void SetTargetGumpHits(uint32_t serial, int32_t hits, int32_t maxHits);
// The number of open bars.
int32_t TargetGumpCount();

// The last target chosen with a target cursor, and whether there is one: its kind (1 object,
// 2 ground, 3 static), serial, place and graphic, for the macros' "last target".
namespace LastTarget {
extern uint32_t serial;
extern bool set;
extern int32_t kind;
extern int32_t x, y;
extern uint16_t graphic;
// No last target (the world it was in has gone).
void Forget();
} // namespace LastTarget
