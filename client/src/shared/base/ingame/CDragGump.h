// The item carried on the mouse: its picture hangs under the cursor, holds the capture,
// follows the mouse, shows a wear preview on a paperdoll under it, lets the right button
// keep walking in the game view, and on the left release decides where the item goes (a
// mobile, a container in the world, in a window or worn, a matching stack, a paperdoll to be
// worn, the ground); an impossible drop plays sound 81 and the drag goes on. The generic
// form carries only a gump art (the paperdoll's mailbag). One exists at a time.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CDrawItem;
class CPaperdollGump;

class CDragGump : public CGump {
public:
    static constexpr int32_t REFUSED_SOUND = 81;

    // The drag of the held item (CObjectManager::pickup); links itself at the top.
    CDragGump();
    // The generic drag of a gump art.
    explicit CDragGump(int32_t art);

    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t IsDragGump() override { return 1; }
    // The held item went with its world: its drop would name it to the next server, and the
    // memory of its pick-up would rebuild it at a refusal there. The mailbag carries no
    // object: its drop anywhere opens the messenger's card.
    GumpLife Life() override { return isMailbag ? GumpLife::Program : GumpLife::World; }

    // The drop at a screen point; true when a drop was sent (the gump then closes).
    bool DropAtScreen(int32_t sx, int32_t sy);

    CPaperdollGump* previewPaperdoll = nullptr;
    int32_t isMailbag = 0;
    int32_t rightHeld = 0;
    CGump* sourcePaperdoll = nullptr;

protected:
    void Close() override;

private:
    void place();
    void dragStep(int32_t sx, int32_t sy);
    void setPreview(CPaperdollGump* paperdoll, int32_t layer);
    bool dropOnGameView(int32_t sx, int32_t sy);
    bool dropOnGround(int32_t vx, int32_t vy);
};

// The name of the mobile that the mailbag was last dropped on, for its greeting card: the
// name of its status record, or its paperdoll's title, as far as the client knows either.
const char* GreetingCardName();
// The drag gump that exists, or null.
CDragGump* CurrentDragGump();
// Makes the drag gump of the held item (the pick-up's start); an old one closes first.
void StartItemDrag();
// Closes the drag gump (the object manager's end of a drag).
void CloseDragGump();
// A lost connection deletes the held item and opens the waiting gump "Connection lost".
void InstallConnectionLostGump();
// The ground z of a drop on a picked object: the top of the first surface going down its
// cell's draw list from the object, or, with none, the mean of the second and fourth corner
// heights of the land (of the map cell of the object's cell); false when an impassable
// object comes first.
bool DropZAt(CDrawItem* picked, int32_t* z);
// Whether the held item may go onto the ground of a cell of the view's frame (within 3 cells
// of the player on both axes and in sight from the player's head), and at which z: on the
// picked object, or on the land of its map cell when it is null.
bool GroundDropAt(int32_t frameX, int32_t frameY, CDrawItem* onObject, int32_t* z);
