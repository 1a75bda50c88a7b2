// Effects in the world: art that flies from a place or a mobile to a place or a mobile, or
// stays at a place or on a mobile for a while, stepping through its frames. An effect is a
// gump, so that the gump update pass moves and animates it and its end is an ordinary gump
// close; it draws nothing itself. What the player sees is its draw part, filed in the
// world's per-cell draw lists at the effect's map position; an effect on a mobile has no
// draw part and is drawn by the mobile.
#pragma once
#include <cstdint>

#include "render/DrawItem.h"
#include "ui/CGump.h"
#include "world/AttachedEffects.h"

class CMobile;
class CMissileGump;
class CSequence;

struct EffectPoint {
    int16_t x = 0, y = 0, z = 0;
};

// The arguments of the effect messages.
struct EffectArgs {
    int32_t type = 0;               // 0 moving, 1 lightning on the source, 2 fixed at the source point, 3 on the source
    CMobile* source = nullptr;
    CMobile* target = nullptr;
    int32_t graphic = 0;
    EffectPoint from, to;
    int32_t speed = 0;
    int32_t duration = 0;
    int32_t reverse = 0, pingPong = 0;     // fixed effects
    int32_t fixedDirection = 0, explode = 0; // moving effects
    int32_t hue = 0, renderMode = 0;
};

class CMissileDrawItem : public CDrawItem {
public:
    CMissileDrawItem(CMissileGump* owner, double x, double y, double z);
    ~CMissileDrawItem() override;
    void Draw(const Surface& target, int32_t originX, int32_t originY) override;
    void UpdateBounds() override;
    bool IsMissile() override { return true; }
    uint32_t GetTileFlags() override { return 4; }

    CMissileGump* owner;
    double posX, posY, posZ;    // map units
    double stepX = 0, stepY = 0, stepZ = 0;
    // Sets x, y, z from the exact position and files the item again.
    void Refile();
};

class CMissileGump : public CGump {
public:
    // An effect flies between places and mobiles of its world.
    GumpLife Life() override { return GumpLife::World; }
    // Moving effects: point or mobile to point or mobile (a null mobile uses its point).
    CMissileGump(int32_t graphic, const EffectPoint& from, CMobile* source, const EffectPoint& to, CMobile* target,
                 int32_t speed, int32_t fixedDirection, int32_t explode, int32_t hue, int32_t renderMode);
    // Fixed at a point (mobile null) or on a mobile.
    CMissileGump(const EffectPoint& at, CMobile* mobile, int32_t graphic, int32_t speed, int32_t duration,
                 int32_t reverse, int32_t pingPong, int32_t hue, int32_t renderMode);
    // Lightning at a point, or at the mobile's place.
    CMissileGump(const EffectPoint& at, CMobile* mobile, int32_t hue, int32_t renderMode);
    ~CMissileGump() override;

    void SaveUnder(const ScreenRect&) override {}
    void Draw(const ScreenRect&) override {}
    int32_t HitTest(int32_t, int32_t) override { return 0; }
    void Update() override;
    int32_t IsClosable() override { return 0; }
    int32_t IsMissileGump() override { return 1; }

    // Adds (dx, dy) to the view position of every top-level effect (the view scrolled).
    static void ScrollAll(int32_t dx, int32_t dy);
    // Ends every top-level effect (the map centre changed).
    static void DeleteAll();
    // Adds (dx, dy) cells to the map position of every top-level effect and its draw part (the
    // map's frame moved across the wrap seam; the draw part's cell is moved by the draw lists).
    static void ShiftAll(int32_t dx, int32_t dy);
    // A mobile is going: its attached effects end without redrawing it, and effects flying
    // at it end where they are.
    static void ForgetMobile(CMobile* mobile);

    // Art size of the current frame (gump art for lightning), 0 x 0 without one.
    void CurrentArtSize(int32_t& w, int32_t& h) const;

    EffectPoint targetPoint;
    CMobile* targetMobile = nullptr;
    CMissileDrawItem* drawPart = nullptr;
    int32_t targetViewX = 0, targetViewY = 0;
    double stepX = 0, stepY = 0;
    double posX = 0, posY = 0;
    uint8_t angle = 0;
    uint8_t stepsLeft = 0;
    uint8_t frameDelay = 1;
    uint8_t frameTick = 0;
    uint8_t speed = 0;
    uint16_t firstArt = 0, lastArt = 0, currentArt = 0;
    bool explode = false, followDirection = false, fixed = false, reverse = false, pingPong = false;
    bool animated = false, lightning = false;
    CSequence* sequence = nullptr; // the sequence that goes on when this effect ends
    int32_t hue = 0, renderMode = 0;
    AttachedEffect attachment;     // the entry in the target mobile's list (fixed on a mobile)

protected:
    void Close() override;

private:
    void SetUpFrames(int32_t graphic, bool movingFixedDirection);
    void StepFrame();
    void Explode();
    void ReAim();
    void SetPosition(double x, double y);
    // The mobile is being destroyed: forget it without touching its lists.
    bool m_targetGoing = false;
};

// The view position of a map point's anchor (the bottom centre of art standing there), and
// of a mobile's (the centre of its screen rectangle).
void EffectPointAnchor(const EffectPoint& p, int32_t& vx, int32_t& vy);
void EffectMobileAnchor(CMobile* m, int32_t& vx, int32_t& vy);

// The effect messages' factories; each links what it makes at the top of the gump tree and
// returns it (null when nothing was made, or the event was recorded into a sequence).
CMissileGump* CreateEffect(const EffectArgs& args);
CMissileGump* CreateHuedEffect(const EffectArgs& args);
// Dragged items: a moving effect between map points and mobiles (a mobile end follows the
// mobile), never recorded.
CMissileGump* CreateDragEffectPointToPoint(int32_t graphic, const EffectPoint& from, const EffectPoint& to,
                                           int32_t speed, int32_t fixedDirection, int32_t explode);
CMissileGump* CreateDragEffectPointToObj(int32_t graphic, const EffectPoint& from, CMobile* target, int32_t speed,
                                         int32_t fixedDirection, int32_t explode);
CMissileGump* CreateDragEffectObjToPoint(int32_t graphic, CMobile* source, const EffectPoint& to, int32_t speed,
                                         int32_t fixedDirection, int32_t explode);
CMissileGump* CreateDragEffectObjToObj(int32_t graphic, CMobile* source, CMobile* target, int32_t speed,
                                       int32_t fixedDirection, int32_t explode);
// Builds the effect of the arguments without recording (the replay of a sequence).
CMissileGump* BuildEffect(const EffectArgs& args);
