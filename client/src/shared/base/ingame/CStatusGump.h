// Status bars: a mobile's status as the full window (art 2050: name, statistics, hits,
// mana, stamina, gold, armour, weight; only the player's) or the small bar (the minimised
// form: the name and one or three bars). Small bars snap to each other and form dock groups
// that move and close together. A party member's bar has two buttons that cast on the
// member and answer the next target cursor with it. At most ten bars of party members and
// ten of other mobiles are registered; an eleventh other bar replaces the last one.
#pragma once
#include <cstdint>
#include <tuple>

#include "ui/CGump.h"

class CButtonGump;
class CInputControlGump;
class CMobile;
struct StatusRecord;

class CStatusGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Object; }
    static constexpr int32_t ART = 2050;
    static constexpr int32_t SLOTS = 10;
    enum Side : uint8_t { NONE = 0, RIGHT = 1, LEFT = 2, BELOW = 4, ABOVE = 8 };

    // The bar of a mobile centred on the pointer, in its small form or not; the caller links it.
    CStatusGump(CMobile* mobile, bool smallForm);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnChildEnter(CGump* child) override;
    void HandleButtonPress(int32_t id) override;
    int32_t IsStatusGump() override { return 1; }

    // Takes the values of a status message (the parsed record, never its bytes).
    void SetRecord(const StatusRecord& record);
    // Redraws the contents (and answers a pending party target first).
    void Update() override;
    void AddPartyButtons();
    void BeginNameEdit();
    void Undock();
    // The small form of the player's bar goes back to the full form (its overlay redrawn).
    void ShowFullForm();
    // The side of `other` this bar would snap to (0: none).
    uint8_t SnapSide(CStatusGump* other) const;
    CMobile* Mobile() const;
    int32_t SmallWidth() const { return minimizedWidth; }
    int32_t SmallHeight() const { return minimizedHeight; }
    // The members of this bar's dock group (the bar alone when undocked).
    int32_t GroupMembers(CStatusGump** out, int32_t capacity);

    char name[31] = {};
    uint8_t female = 0;
    uint16_t strength = 0, dexterity = 0, intelligence = 0;
    uint16_t hits = 0, maxHits = 0, stamina = 0, maxStamina = 0, mana = 0, maxMana = 0;
    uint32_t gold = 0;
    uint16_t armour = 0, weight = 0;
    int32_t needsRedraw = 1;
    CButtonGump* partyButtons[2] = {};
    int32_t clickMoved = 0;
    int32_t leftHeld = 0;
    uint32_t clickDownTick = 0;
    int32_t clickState = 0;
    CStatusGump* dockHead = nullptr;
    CStatusGump* dockNext = nullptr;
    CStatusGump* snapTarget = nullptr;
    CStatusGump* leftNeighbour = nullptr;
    CStatusGump* rightNeighbour = nullptr;
    CStatusGump* topNeighbour = nullptr;
    CStatusGump* bottomNeighbour = nullptr;
    CStatusGump* groupLeftmost = nullptr;
    CStatusGump* groupRightmost = nullptr;
    CStatusGump* groupTopmost = nullptr;
    CStatusGump* groupBottommost = nullptr;
    CInputControlGump* nameEdit = nullptr;
    uint8_t snapSide = 0;
    uint8_t autoTargetPending = 0;

    static CStatusGump* partyStatusBars[SLOTS];
    static CStatusGump* otherStatusBars[SLOTS];
    static int32_t barCount;

protected:
    void Close() override;

private:
    // What the contents are drawn from; the frames are redrawn only when it changes (or a
    // redraw is asked for), since the bars are refreshed at every frame.
    struct Look {
        const FrameBitmap* frames[3] = {};
        bool player = false, party = false, warMode = false, editing = false, pixel565 = false;
        // The notoriety and the hue it is shown in (a setting the options window changes).
        int32_t notoriety = 0, notorietyHue = 0, minimized = 0, baseline = 0;
        uint8_t statusFlags = 0;
        char name[31] = {};
        // female, strength, dexterity, intelligence, hits, maxHits, stamina, maxStamina, mana,
        // maxMana, gold, armour, weight
        std::tuple<uint8_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                   uint32_t, uint16_t, uint16_t>
            values;
        bool operator==(const Look&) const = default;
    };
    Look currentLook(CMobile* m) const;
    Look drawnLook;
    bool drawn = false;
    void drawFill(int32_t y, int32_t value, int32_t maximum, int32_t fillArt, int32_t hueEntry, bool partyBackground);
    void dock();
    void recomputeExtremes();
    void doubleClick();
    bool inParty() const;
};

// The rectangle button of the full form: switches the player's bar to its small form.
void StatusMinimizeCallback(CGump* bar);
// The first open bar of a mobile, or null.
CStatusGump* FindStatusBar(CObj* mobile);
// Every open bar of a mobile takes a status record (and renames when asked) and redraws.
void UpdateStatusBars(CObj* mobile, const StatusRecord& record, bool rename);
// The x of the leftmost and rightmost and the y of the topmost and bottommost member of a
// bar's dock group; false when it is in none.
bool StatusDockBounds(CGump* bar, int32_t* left, int32_t* right, int32_t* top, int32_t* bottom);
