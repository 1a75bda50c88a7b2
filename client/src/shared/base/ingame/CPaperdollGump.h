// The paperdoll: a mobile dressed in its equipment (the body and every worn item as its
// gump art, in a fixed layer order and hue), its name and title, the profile scroll and, on
// the player's own, the party manifest, the mailbag and the column of buttons. Items are
// picked off the player's own paperdoll by dragging, clicked (name or target) and
// double-clicked (use). Frame 0 is rebuilt lazily after SetDirty; frame 1 is the small form.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CButtonGump;
class CDynamicObj;
class CMobile;

// Whether the paperdoll and the world hide a layer of a mobile: layers 3 and 4 under a
// layer-24 item, layer 11 under a layer-22 item of graphic 8270, layers 13 and 19 under any
// layer-22 item. `slots` are the mobile's 30 layer slots.
bool IsLayerHidden(int32_t layer, CDynamicObj* const* slots);

class CPaperdollGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Object; }
    static constexpr int32_t ART = 2000;
    static constexpr int32_t MAILBAG_LAYER = 0xFFFF;
    static constexpr size_t TITLE_BYTES = 60;
    // The layer orders, first drawn first: the normal one and the one used when the layer-13
    // item has animation 538 or the layer-19 item 528.
    static const int32_t NORMAL_ORDER[25];
    static const int32_t ALTERNATIVE_ORDER[25];

    // The paperdoll of a mobile at (x, y) with its title (at most 59 bytes are kept) and war
    // flag; a queued desktop placement takes the place instead. The caller links it.
    CPaperdollGump(int32_t x, int32_t y, CGump* parent, CMobile* mobile, const char* title, int32_t warMode);
    ~CPaperdollGump() override;

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t IsDropTarget() override { return 1; }
    int32_t IsPaperdoll() override { return 1; }

    void SetDirty() { needsRender = 1; }
    // Rebuilds frame 0.
    void Render();
    // The layer whose item has a pixel at (x, y), walking the alternative order from its
    // end; layer 21 (the backpack) only when asked; -1 for none or when minimised.
    int32_t LayerAt(int32_t x, int32_t y, bool includeBackpack);
    // The mobile shown, or null once it is gone.
    CMobile* Mobile() const;
    // The item worn in a layer (0..29), or null.
    CDynamicObj* ItemIn(int32_t layer) const;
    // The new title (cut to 59 bytes).
    void SetTitle(const char* text);
    // The art of the war/peace button (normal, pressed, hover) for the player's war mode.
    static void WarButtonArt(bool war, uint16_t art[3]);
    // The war/peace button takes that art (the player's paperdoll only has one).
    void SetWarButtonArt(const uint16_t art[3]);

    CButtonGump* warButton = nullptr;
    int32_t pressedLayer = -1;
    int32_t mailbagPressed = 0;
    int32_t isPlayer = 0;
    char title[TITLE_BYTES] = {};
    int32_t clickMoved = 0;
    int32_t leftHeld = 0;
    uint32_t clickDownTick = 0;
    int32_t clickState = 0;
    int32_t mailbagArt = 0;
    CGump* mailbagDrag = nullptr;
    int32_t needsRender = 1;
    // Set while this paperdoll's pressed layer shows a drag's wear preview.
    int32_t previewing = 0;

protected:
    void Close() override;

private:
    void startDrag();
    void singleClick(int32_t x, int32_t y);
    void doubleClick(int32_t x, int32_t y);
    void addButtons();
};

// The gump art of a worn item: 50000 + its animation number, or 60000 + it on a female
// body when that art exists (`forHitTest` keeps the 50000 form).
int32_t WearArt(int32_t graphic, bool femaleBody, bool forHitTest);
// Opens (or raises) the paperdoll of a mobile: message 0x88's window.
CGump* ShowPaperdoll(CMobile* mobile, const char* title, int32_t flags);
// A new paperdoll of the player after a desktop restore: the first saved paperdoll placement
// (taken from the table) gives its place and minimised state; after a default desktop the
// first one goes beside the game view.
void PlaceRestoredPaperdoll(CGump* doll);
// Whether unread mail waits: the player's mailbag shows art 4000 then, else 4001. Every open
// paperdoll renders again.
void SetPaperdollMailUnread(bool unread);
// Message 0x88: serial, 60-byte title, flag.
void HandleOpenPaperdoll(const uint8_t* message, int32_t length);
