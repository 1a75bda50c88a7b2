// Creatures and characters: CMobile, a container whose contents are its 30 equipment
// layers, with a queue of up to four server moves, an animation state, notoriety and war
// mode; and CPlayerMobile, the player's own mobile, of which one exists.
#pragma once
#include <cstdint>

#include "world/AttachedEffects.h"
#include "world/CContainerObj.h"

// A move received from the server but not yet played.
struct QueuedMove {
    int16_t x = 0, y = 0, z = 0;
    uint16_t graphic = 0;
    uint8_t direction = 0; // bit 7: running
    uint8_t status = 0;
};

// The action a mobile plays (the animation ticker advances it).
struct MobileAnimation {
    int32_t animating = 0;
    int32_t currentFrame = 0;
    int32_t frameCount = 0;
    int32_t action = 0;
    int32_t tickCounter = 0;
    int32_t delay = 0;
    int32_t backward = 0;
    int32_t pingPong = 0;
    int32_t repeatCount = 0;
    int32_t repeatIndex = 0;
    void* sequence = nullptr;
    int32_t listMembership = -1;
    // Set only by a death (CMobile::StartDeath): the end of this action hands the mobile
    // over to its corpse.
    int32_t death = 0;
};

class CMobile : public CContainerObj {
public:
    static constexpr int32_t LAYERS = 30;
    static constexpr int32_t MAX_QUEUED_MOVES = 4;
    static constexpr int32_t MOUNT_LAYER = 25;

    CMobile();
    CMobile(uint32_t serial, int32_t graphic, int32_t increment);
    ~CMobile() override;

    void Draw(const Surface& target, int32_t originX, int32_t originY) override;
    void UpdateBounds() override;
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    bool IsMobile() override { return true; }
    bool IsHidden() override;
    uint32_t GetTileFlags() override { return 0; }
    bool IsMovable() override { return false; }
    int32_t GetHeight() override { return 15; }
    int32_t GetTileValue() override { return 1; }
    ArtImage GetArt() override;
    // The frame anchor: where the feet are drawn.
    void GetAnchor(int32_t& ax, int32_t& ay) override;

    // The operations mobiles add.
    virtual int32_t GetAnimationFrame() { return anim.animating ? anim.currentFrame : -1; }
    virtual bool HasBody402or403() { return graphic == 402 || graphic == 403; }
    // Footstep sounds of the frame being listed.
    virtual void AnimateStep();
    virtual void SetNotoriety(int32_t value);
    virtual bool IsNotInnocent() { return GetNotoriety() != 1; }
    virtual bool IsProtected();
    // The frame rectangle without the shadow room.
    virtual void UpdateFrameBounds(ScreenRect& out);
    // A listed mobile that moves: the light areas of what it carries in layers 0..25, and
    // for the player with the circle of transparency on, the circle's box, become dirty.
    void InvalidateLights();
    // Seated on a chair or bench: the rectangle, the drawing and the pixel test.
    virtual void UpdateSeatedBounds();
    virtual void DrawSeated(const Surface& target, int32_t originX, int32_t originY);
    virtual bool HitTestSeated(int32_t px, int32_t py);

    // Puts an object into a layer slot of the mobile. Refused (logged, false) for a layer
    // of 30 or more, for any mobile (the player and the mobile itself among them) and for an
    // object holding the mobile; a slot's former object is released first.
    static bool Equip(CDynamicObj* obj, CMobile* mobile, int32_t layer);
    // The notoriety class 0..7 (the value modulo 100).
    int32_t GetNotoriety();
    // The mobile dies: its serial gains bit 31 (not the player's), the death table pairs it
    // with its corpse, and the death action starts.
    static void StartDeath(CMobile* mobile, uint32_t corpseSerial, int32_t flag);
    // Starts an action (the animation ticker plays it); refused for a mobile being destroyed.
    void StartAnimation(int32_t action, int32_t frames, int32_t delay, int32_t repeatCount, bool backward,
                        bool pingPong);
    // Ends a running action; 1 when that finished a death.
    int32_t StopAnimation();
    // The newest queued move's position, or the mobile's own.
    void GetNewestPosition(int32_t& nx, int32_t& ny, int32_t& nz) const;
    // Sets the drawn height from the step being shown: sloped land, stairs and a high step
    // followed between the two cells. The player's version also places the view and
    // answers the view offset's y.
    virtual int32_t UpdateStepPosition();
    // The newest queued move, or null.
    const QueuedMove* NewestMove() const { return queuedCount > 0 ? &queue[queuedCount - 1] : nullptr; }
    bool IsMounted() const { return layers[MOUNT_LAYER] != nullptr; }
    // Frames one cell of movement takes (the animation-information table; a body of 1000 or
    // more becomes 50 first). A bad table entry of 0 or below counts as 1, reported once.
    int32_t GetFramesPerCell();
    static void ResetFramesPerCellReport();

    CMobile* mobileNext = nullptr;
    CMobile* mobilePrev = nullptr;
    CDynamicObj* layers[LAYERS] = {};
    int32_t stepFramesLeft = 0;
    int32_t stepCounter = 0;
    int32_t running = 0;
    int32_t standing = 0;
    uint32_t lastActivity = 0;
    int32_t warMode = 0;
    QueuedMove queue[MAX_QUEUED_MOVES];
    int16_t previousX = 0, previousY = 0, previousZ = 0;
    int32_t queuedCount = 0;
    int32_t stepOffsetX = 0;
    int32_t stepOffsetY = 0;
    int32_t drawnHeight = 0;
    int32_t highStep = 0;
    int32_t highStepDrop = 0;
    MobileAnimation anim;
    AttachedEffect* attachedEffects = nullptr; // fixed effects shown on the mobile
    int32_t boundsA = 0;
    int32_t boundsB = 0;
    GumpRef tradeGump; // the open trade window with the mobile
    int32_t notoriety = 0;
    // Set by the destructor: no action may start any more.
    bool beingDestroyed = false;

    // Live mobiles, and the process-wide flag the attack confirmation reads: set until a
    // notoriety of 100 or more is read.
    static int32_t liveCount;
    static bool criminalWarning;

protected:
    // The step being shown moves the mobile to the later-drawn of its two cells.
    virtual void StepCellOffset(int32_t& dx, int32_t& dy);
    // Running and the step counter the footsteps read.
    virtual bool FootstepRunning() { return running != 0; }
    virtual int32_t FootstepCounter() { return stepCounter; }

private:
    void Construct();
    // The action and frame of the step being listed.
    void ChooseMobileAction(int32_t& action, int32_t& frame);
    bool CarriesLightInLayer(int32_t layer);
};

class CPlayerMobile : public CMobile {
public:
    CPlayerMobile(uint32_t serial, int32_t graphic, int32_t increment);
    ~CPlayerMobile() override;

    bool IsPlayer() override { return true; }
    void Draw(const Surface& target, int32_t originX, int32_t originY) override;
    void UpdateBounds() override;
    bool IsHidden() override { return inList == 0; }
    bool IsNotInnocent() override { return true; }
    bool IsProtected() override { return true; }
    void SetNotoriety(int32_t value) override;
    int32_t UpdateStepPosition() override;

    // The fast-walk keys the server hands out, one used by each walk request.
    static constexpr int32_t WALK_KEYS = 5;
    // Into the first empty slot; dropped when all are in use.
    void AddWalkKey(uint32_t key);
    // Into slot `index` (0..4; other indexes are ignored).
    void SetWalkKey(uint32_t key, int32_t index);
    // The key of the lowest filled slot, which empties; 0 when none is left.
    uint32_t TakeWalkKey();
    uint32_t walkKeys[WALK_KEYS] = {};

    int32_t hits = 0, maxHits = 0, mana = 0, maxMana = 0, stamina = 0, maxStamina = 0;
    int32_t statusWords[3] = {-1, -1, -1};
    int32_t followFlag = 0;
    uint32_t followSerial = 0;
    // The player's place less the followed mobile's when following began.
    int32_t followOffsetX = 0, followOffsetY = 0;
    int32_t playerWords[4] = {};
    // The player's walking sets these while its own step is shown.
    int32_t playerRunning = 0;
    int32_t playerStepShown = 0;

protected:
    void StepCellOffset(int32_t& dx, int32_t& dy) override;
    bool FootstepRunning() override { return playerRunning != 0; }
};
