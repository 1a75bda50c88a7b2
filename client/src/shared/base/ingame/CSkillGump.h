// The skills window: the player's skills with their values, sorted into the player's skill
// groups (SkillGroups). Group headers fold open and shut, skills are dragged from group to
// group, groups are made ("New Group"), renamed in place and deleted (Delete key), each
// skill's lock state (raise, lower, locked) is cycled by a small button that tells the
// server (0x3A), and usable skills have a button that asks the server to use them (0x12).
// The list scrolls by rows with two arrows and a thumb; the window resizes in height.
//
// One window is registered: the one the server's skill lists keep up to date. A list of
// kind 1 opens a second, read-only window that shows its own copy of the values.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/CButtonGump.h"
#include "ui/CGump.h"

class CInputControlGump;
class CThumbGump;
class CToggleControlGump;

// The lock button of one skill row: its face is the art of the lock state (2436 raise,
// 2438 lower, 2092 locked); a release cycles the state in the skill store and sends it,
// or, on a read-only window, sends the state it shows unchanged.
class SkillStateButton : public CButtonGump {
public:
    SkillStateButton(int32_t x, int32_t y, int32_t skillNumber, uint8_t state, int32_t readOnly);
    void Draw(const ScreenRect& rect) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    int32_t IsSkillStateButton() override { return 1; }
    // Re-reads the face from the state.
    void Refresh();
    static int32_t ArtFor(uint8_t state);

    int32_t readOnly = 0;
    int32_t skillNumber = 0;
    uint8_t state = 0;
};

class CSkillGump : public CGump {
public:
    // Its lock buttons name the character the connection plays.
    GumpLife Life() override { return GumpLife::Connection; }
    static constexpr int32_t ROW_STEP = 17;
    static constexpr uint16_t HIGHLIGHT_R = 169, HIGHLIGHT_G = 152, HIGHLIGHT_B = 99;

    // One row of the list: a group's header or a skill (its alphabetical position).
    struct Row {
        bool header = false;
        int32_t index = 0;
        bool operator==(const Row& o) const { return header == o.header && index == o.index; }
    };

    CSkillGump(int32_t x, int32_t y);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnScrollThumbMoved(int32_t position, int32_t length, CGump* thumb) override;
    void Resize(int32_t width, int32_t height, int32_t flag) override;
    int32_t OnKey(int32_t key) override;
    void OnChildChanged(CGump* child) override;
    void OnChildEnter(CGump* child) override { (void)child, EndGroupEdit(); }
    int32_t IsDropTarget() override { return 1; }
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }
    int32_t IsSkillGump() override { return 1; }

    // Redraws the list into frame 0 and remakes the row buttons (every caller: -1).
    void Rebuild(int32_t row = -1);
    // The window's own tables (a skill number of 50 or more is ignored).
    void SetSkillValue(int32_t skill, uint16_t value, uint16_t base, uint8_t lock);
    void SetUseOwnValues(int32_t flag) { useOwnValues = flag ? 1 : 0; }
    // Commits a rename under way.
    void EndGroupEdit();
    // The rows in order: headers, the skills of open groups. With `asDrawn`, a dragged skill
    // shows under its target group instead of its own.
    std::vector<Row> Rows(bool asDrawn = false) const;
    // The row under a point of the window, false when none (the list area only).
    bool GetRowAt(int32_t x, int32_t y, Row* row, int32_t* rowTop = nullptr);
    // The arrows: the top row one row back or forward.
    void ScrollRows(int32_t delta);
    // The thumb placed from the top row.
    void PlaceThumb();
    // The index of the top row in Rows() (0 when it is not there).
    int32_t TopIndex() const;
    // The group number of the skill at an alphabetical position (0 outside).
    static int32_t GroupAt(int32_t position);
    // Deletes a group other than group 0 (its skills go to group 0, later groups move down
    // one) and saves the groups; every open skills window ends its rename first, then keeps
    // its folds, top row and selection on the same groups and redraws. The number of skills
    // moved, -1 when the group cannot be deleted.
    static int32_t DeleteGroup(int32_t group);

    int32_t readOnly = 0;
    CThumbGump* thumb = nullptr;
    CInputControlGump* nameEdit = nullptr;
    CToggleControlGump* showRealToggle = nullptr;
    int32_t listLeft = 28, listTop = 74, listRight = 255, listBottom = 0;
    int32_t topIsHeader = 1;
    int32_t groupOpen[12] = {};
    int32_t headerHit = 0, skillHit = 0;
    int32_t editing = 0;
    int32_t editGroup = -1;
    int32_t topRow = 0;
    int32_t hitIndex = 0;
    int32_t dragSource = -1;
    int32_t dragTarget = -2;
    int32_t rowsAbove = 0;
    int32_t rowCount = 1;
    int32_t selectedGroup = -1;
    int32_t dragging = 0;
    int32_t windowDrag = 0;
    int32_t mouseDown = 0;
    uint32_t firstClickTime = 0;
    int32_t clickState = 0;
    int32_t headerRowTop = 0;
    // The last press on a header's name, for the double click that opens the group dialog.
    int32_t lastHeaderPressed = -1;
    uint32_t lastHeaderPressTime = 0;
    int32_t headerDoubleClick = 0;
    uint8_t showReal = 0;
    uint8_t useOwnValues = 0;
    uint16_t ownValue[50] = {}, ownBaseValue[50] = {};
    uint16_t ownLockState[50] = {};

protected:
    void Close() override;

private:
    void setTop(const Row& row);
    // After the rows changed: the top row stays, or becomes the first row after it (then
    // before it) of the old order that still exists.
    void keepTop(const std::vector<Row>& before);
    void singleClick();
    void beginDrag();
    void drop();
    void startRename();
    // After a group was deleted from the table: the folds, the top row, the selection and a
    // drag's target renumbered as the groups moved down, and the list redrawn.
    void followDeletedGroup(int32_t group, const std::vector<Row>& before);
    void drawList(FrameBitmap& frame);
    void remakeRowButtons(const std::vector<Row>& rows);
    uint16_t shownValue(int32_t skill) const;
    uint16_t baseOf(int32_t skill) const;
    uint8_t lockOf(int32_t skill) const;
    int32_t pressX = 0, pressY = 0;
};

// The group dialog: a 200 x 120 window centred on the screen with the group's name in a
// field of 12 characters and the buttons Rename (also Enter), Delete and Cancel (also
// Escape); each button and a right click close it. A double click on the name of a group
// other than group 0 in the skills window opens it (one at a time). It acts on the groups
// and redraws the registered skills window.
class EditGroup : public CGump {
public:
    // Edits the player's own skill groups, which no connection keeps.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t WIDTH = 200, HEIGHT = 120, ART = 5030, FRAME_ART = 5100, FIELD_ART = 5210;
    static constexpr int32_t NAME_CHARACTERS = 12;

    explicit EditGroup(int32_t group);

    // The buttons' work; each closes the dialog. A group number that is no longer in the
    // table (the group was deleted meanwhile) does nothing.
    void Rename();
    void DeleteTheGroup();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnChildEnter(CGump* child) override;
    void OnChildEscape(CGump* child) override;
    int32_t IsColorKeyed() override { return 1; }

    int32_t group = 0;
    CInputControlGump* field = nullptr;

protected:
    void Close() override;
};

// The group dialog open now, or null.
EditGroup* CurrentEditGroup();

// The window the skill lists keep up to date, or null.
CSkillGump* RegisteredSkillGump();
// The skill the player last asked to use (-1 none), for the macro that repeats it. The
// program's: a skill number names the same skill on every shard, and the session ends nothing.
extern int32_t LastUsedSkill;

void SkillListUpCallback(CGump* owner);
void SkillListDownCallback(CGump* owner);
void NewSkillGroupCallback(CGump* owner);
void UseSkillCallback(CGump* owner);
void SkillGumpResizeCallback(CGump* owner);

// The registered window made after a desktop restore: the first saved skills placement
// (taken from the table) gives its size, minimised state and place.
void PlaceRestoredSkillGump(CGump* window);

// Fills the skill-window entries of the server-message hooks.
void InstallSkillWindowHooks();
