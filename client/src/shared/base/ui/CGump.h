// The base of every gump: a rectangle with its own 16-bit frames or a gump-art picture,
// placed relative to its parent (a top-level gump: to the screen, or to the play area when
// it answers UsesAreaOffset), in a tree of sibling lists ordered topmost first. The base
// supplies what the windows and controls share: coordinate conversion, pixel hit tests,
// the save-under and draw steps of the frame, bringing to front, moving with clamping,
// pages and minimising into a grid of cells. A gump's kind is asked through its yes/no
// queries, never through type information.
//
// Lifetime: a gump is constructed, linked once (Link) and closed with Destroy(1). Closing
// is immediate: the gump gives up every role it holds, closes its children, leaves the tree
// and its live tag becomes 0. Its memory is freed only at the end of the running input step
// or frame (CGumpManager::FreeClosedGumps), so that a pointer kept by a caller up the stack
// still validates as dead instead of pointing into freed memory.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "render/ScreenRect.h"
#include "ui/GumpArt.h"
#include "world/GumpRef.h"

class CObj;
class DrawKey;

// What ends a gump: the life it belongs to. Every gump class declares its own (CGump::Life has
// no default), and the ends of the game connection and of the world close the top-level
// windows of that life in one walk each (CGumpManager::CloseGumpsOfLife), so a window nobody
// thought of at those ends cannot be left open by them.
enum class GumpLife : uint8_t {
    // Kept until a step of its own closes it (the front end's screens, the game view, the
    // options, the journal...); each such class says at its declaration why a connection or a
    // world may end under it.
    Program,
    // Answers the game connection or shows what it told (the server's questions, the chat,
    // the party, the skills): closes when the session ends, while that connection is still
    // the current one, so that what its close says goes to the shard it answers.
    Connection,
    // Names something of the world the player stands in by serial or place (target bars,
    // effects, the pointer arrow, a board's message): closes when that world is reset.
    World,
    // Shows one world object, its owner, and closes with it (GumpRef): a world's reset
    // releases the objects of the world left, and the windows of what the player keeps stay.
    Object,
    // A part of another window (a control, a pop-up or outline the window opened): it closes
    // with that window and is never closed by a walk of its own.
    Part,
};

// A rectangle test shared by every draw slot: true when a and b share a pixel (touching
// edges do not overlap).
bool RectsOverlap(const ScreenRect& a, const ScreenRect& b);
// A gump's rectangle on the screen (its position and full size), as its drawing clips to it.
class CGump;
ScreenRect GumpScreenRect(CGump* gump);
// The part of a that lies in b (for rectangles that overlap).
void ClipRect(const ScreenRect& a, const ScreenRect& b, ScreenRect* out);

// A gump's visibility: read as the number it is (1 shown, 0 hidden), written only through
// CGump::SetVisible, the one step that also takes the keyboard from a window being hidden.
// A hide written any other way does not compile.
class VisibleFlag {
public:
    operator int32_t() const { return m_value; }
    VisibleFlag& operator=(const VisibleFlag&) = delete;

private:
    friend class CGump;
    VisibleFlag() = default;
    int32_t m_value = 1;
};

class CGump {
public:
    static constexpr uint32_t LIVE_TAG = 0xfeedbeefu;

    CGump();
    // The full constructor: position, owner, frame table and size (the parent is linked
    // separately with Link).
    CGump(int32_t x, int32_t y, CGump* parent, CObj* owner, int32_t frameCount, int32_t width, int32_t height);
    virtual ~CGump();
    CGump(const CGump&) = delete;
    CGump& operator=(const CGump&) = delete;

    // The life the gump belongs to (above). No default: each class decides; a class made from
    // another that belongs elsewhere says so again.
    virtual GumpLife Life() = 0;
    // How the gump closes when its life ends (the walks of CGumpManager::CloseGumpsOfLife):
    // as any close, so that what the close says goes to the connection still current. A window
    // whose answer must not go out then (a dye picker the player did not answer) drops it first.
    virtual void EndOfLife() { Destroy(1); }

    // --- slots 0 to 29 ---
    // Closes the gump (children first) and, with bit 0, frees it once the running step ends.
    virtual void Destroy(int32_t flags);
    virtual CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude);
    virtual void SaveUnder(const ScreenRect& rect);
    virtual void Draw(const ScreenRect& rect);
    virtual int32_t HitTest(int32_t x, int32_t y);
    virtual void OnLButtonDown(int32_t x, int32_t y);
    // The base releases the capture: a gump without a release handler of its own must not
    // keep the mouse.
    virtual void OnLButtonUp(int32_t x, int32_t y);
    virtual void OnRButtonDown(int32_t x, int32_t y);
    virtual void OnRButtonUp(int32_t x, int32_t y);
    virtual void OnMouseOver(int32_t x, int32_t y);
    virtual void OnMouseLeave();
    virtual void OnMouseDrag(int32_t x, int32_t y);
    virtual void OnHoverTick();
    virtual void OnScrollThumbMoved(int32_t position, int32_t trackLength, CGump* thumb);
    virtual void OnScrollThumbReleased(int32_t position, int32_t trackLength, CGump* thumb);
    virtual void Resize(int32_t width, int32_t height, int32_t flag);
    virtual void RequestHelpAt(int32_t x, int32_t y);
    // Keys for the keyboard-focus gump: characters as they are, navigation keys with
    // 0xE000 added (the codes below).
    virtual int32_t OnKey(int32_t key);
    static constexpr int32_t KEY_NAVIGATION = 0xE000;
    static constexpr int32_t KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESCAPE = 27;
    static constexpr int32_t KEY_PAGE_UP = 0xE021, KEY_PAGE_DOWN = 0xE022, KEY_END = 0xE023, KEY_HOME = 0xE024;
    static constexpr int32_t KEY_LEFT = 0xE025, KEY_UP = 0xE026, KEY_RIGHT = 0xE027, KEY_DOWN = 0xE028;
    static constexpr int32_t KEY_INSERT = 0xE02D, KEY_DELETE = 0xE02E;
    virtual void OnReserved();
    virtual void OnChildChanged(CGump* child);
    virtual void OnChildTab(CGump* child);
    virtual void OnChildEnter(CGump* child);
    virtual void OnChildEscape(CGump* child);
    virtual void OnChildClicked(CGump* child);
    virtual void OnChildDoubleClicked(CGump* child);
    // Once per input tick for every top-level gump; a gump may close itself here.
    virtual void Update();
    virtual void OnChoiceClosed();
    virtual void OnChildPick(CGump* child);
    virtual int32_t GetTooltipId(int32_t x, int32_t y);
    virtual void HandleButtonPress(int32_t buttonId);

    // --- slots 30 to 93: one yes/no query per gump class ---
    virtual int32_t IsDropTarget() { return 0; }
    virtual int32_t UsesAreaOffset() { return 0; }
    virtual int32_t IsGenericGump() { return 0; }
    virtual int32_t IsMapGump() { return 0; }
    virtual int32_t IsGameAreaEdge() { return 0; }
    virtual int32_t IsInputGump() { return 0; }
    virtual int32_t IsPaperdoll() { return 0; }
    virtual int32_t IsPartyGump() { return 0; }
    virtual int32_t IsColorKeyed() { return 1; }
    virtual int32_t IsClosable() { return 1; }
    virtual int32_t IsBark() { return 0; }
    virtual int32_t IsReserved41() { return 0; }
    virtual int32_t IsDragGump() { return 0; }
    virtual int32_t IsChatGump() { return 0; }
    virtual int32_t IsGMChatGump() { return 0; }
    virtual int32_t IsGMChatWidget() { return 0; }
    virtual int32_t IsMessengerGump() { return 0; }
    virtual int32_t IsReserved47() { return 0; }
    virtual int32_t IsMessengerList() { return 0; }
    virtual int32_t IsReserved49() { return 0; }
    virtual int32_t IsChatWidget() { return 0; }
    virtual int32_t IsContainerGump() { return 0; }
    virtual int32_t IsTextGump() { return 0; }
    virtual int32_t IsThumb() { return 0; }
    virtual int32_t IsStackGump() { return 0; }
    virtual int32_t IsShopGump() { return 0; }
    virtual int32_t IsBillGump() { return 0; }
    virtual int32_t IsButton() { return 0; }
    virtual int32_t IsStatusGump() { return 0; }
    virtual int32_t IsTargetGump() { return 0; }
    virtual int32_t IsSkillGump() { return 0; }
    virtual int32_t IsCourseGump() { return 0; }
    virtual int32_t IsCharCreationGump() { return 0; }
    virtual int32_t IsReserved63() { return 0; }
    virtual int32_t IsReserved64() { return 0; }
    virtual int32_t IsOptionsGump() { return 0; }
    virtual int32_t IsToggleControl() { return 0; }
    virtual int32_t IsInputControl() { return 0; }
    virtual int32_t IsUnicodeInputControl() { return 0; }
    virtual int32_t IsBookGump() { return 0; }
    virtual int32_t IsSpellbookGump() { return 0; }
    virtual int32_t IsReserved71() { return 0; }
    virtual int32_t IsMacroCmdGump() { return 0; }
    virtual int32_t IsBBGump() { return 0; }
    virtual int32_t IsBBLineGump() { return 0; }
    virtual int32_t IsBBMsgGump() { return 0; }
    virtual int32_t IsFightingGump() { return 0; }
    virtual int32_t IsReserved77() { return 0; }
    virtual int32_t IsMissileGump() { return 0; }
    virtual int32_t IsReserved79() { return 0; }
    virtual int32_t IsSignGump() { return 0; }
    virtual int32_t IsHueGump() { return 0; }
    virtual int32_t IsEditList() { return 0; }
    virtual int32_t IsUnicodeEditList() { return 0; }
    virtual int32_t IsSpellIconGump() { return 0; }
    virtual int32_t IsWaitingGump() { return 0; }
    virtual int32_t IsRadarGump() { return 0; }
    virtual int32_t IsTradeGump() { return 0; }
    virtual int32_t IsToolTipGump() { return 0; }
    virtual int32_t IsProfileGump() { return 0; }
    virtual int32_t IsReserved90() { return 0; }
    virtual int32_t IsPointerGump() { return 0; }
    virtual int32_t IsSkillStateButton() { return 0; }
    virtual int32_t IsAcctLoginGump() { return 0; }

    // --- slots 94 to 101: what the parts of the chat family's windows (text boxes, scroll
    // bars, dialogs, menus) report to the gump that holds them ---
    // A child reports a pick (a text box in pick mode: the picked line's text). The default
    // passes (value, this) on to the parent.
    virtual void OnChildPicked(const char16_t* value, CGump* child);
    // A child text box changed its scroll state; `boxId` tells which box.
    virtual void OnTextScrolled(int32_t scrollOffset, int32_t maxOffset, int32_t boxId) {
        (void)scrollOffset, (void)maxOffset, (void)boxId;
    }
    // Enter in a child text box being edited; nonzero makes the box start a new input line.
    virtual int32_t OnTextEntered(const char16_t* text, CGump* child) { return (void)text, (void)child, 1; }
    // A child scroll bar's thumb was dragged to position out of range.
    virtual void OnThumbMoved(int32_t position, int32_t range, CGump* bar) { (void)position, (void)range, (void)bar; }
    // A child scroll bar's arrow fired: 0 up, 1 down.
    virtual void OnScrollArrow(int32_t direction, CGump* bar) { (void)direction, (void)bar; }
    virtual void OnDialogCancelled(CGump* dialog) { (void)dialog; }
    // `second` is null for a dialog of one field.
    virtual void OnDialogAccepted(CGump* dialog, const char16_t* first, const char16_t* second) {
        (void)dialog, (void)first, (void)second;
    }
    // The gump was the keyboard-focus gump and lost the focus (asked of chat widgets).
    virtual void OnFocusLost() {}

    // A button's minimised-state value: a button child is hit only while it equals its
    // parent's `minimized` (buttons answer their own; others are never asked).
    // Adds to `key` what this window's SaveUnder and Draw read beyond what every window's
    // key holds (its class, place on the screen, size, visibility, frame and art; its
    // children are added apart) and answers true. False: it cannot say, and the gump pass
    // is drawn at every frame while it is open. A class says it only for itself, never for
    // a class made from it that may draw otherwise.
    virtual bool AddDrawState(DrawKey& key) { return (void)key, false; }

    virtual int32_t MinimizedState() { return 0; }
    // The key field of a macro-editing gump: takes the next key-down as its key.
    virtual int32_t IsMacroKeyField() { return 0; }
    virtual void SetCapturedKey(uint32_t virtualKey, int64_t keyFlags) { (void)virtualKey, (void)keyFlags; }

    // --- the tree and placement ---
    // Makes `gump` the topmost child of `parent` (or, with none, the topmost top-level gump).
    static void Link(CGump* gump, CGump* parent);
    static void BringToFront(CGump* gump, int32_t keepFocus);
    static void MoveBy(CGump* gump, int32_t dx, int32_t dy, int32_t clamp);
    static void GumpToScreenCoords(CGump* gump, int32_t* x, int32_t* y);
    static void ScreenToGumpCoords(CGump* gump, int32_t* x, int32_t* y);
    static void ClampToScreen(CGump* gump);
    static void PlaceBesideGameView(CGump* gump);
    static void Minimize(CGump* gump);
    static void Restore(CGump* gump);

    // Shows or hides the gump (and with it its children). Every hide goes through here: a
    // gump hidden while it or one of its children holds the keyboard focus gives the focus
    // up, and remembers the gump that held it (see KeyboardGivenUp); shown again, it gives
    // the focus back to that gump when no shown gump holds it meanwhile.
    void SetVisible(bool shown);
    // Whether the gump is on the screen as far as the tree says: it and every ancestor visible,
    // none of them minimised (a minimised window draws only its small form's buttons). Keys
    // go only to a focus gump that is shown; minimising gives the keys up as hiding does,
    // restoring gives them back.
    bool IsShown() const;
    // The gump (this or a child) that held the keyboard when this gump was last hidden, while
    // it stays hidden; null once it is shown again. A message box opened over the hidden
    // window gives the keyboard back to it when the box closes with the window shown.
    CGump* KeyboardGivenUp() const { return m_keyboardGivenUp.get(); }

    // The frame table: `frameCount` entries, each an owned bitmap or none.
    void SetFrameCount(int32_t count);
    // The bitmap of the current frame, or null (none, or the index outside the table).
    FrameBitmap* CurrentBitmap();
    // True while the gump is alive (not closed).
    bool IsAlive() const { return liveTag == LIVE_TAG; }

    uint32_t liveTag = LIVE_TAG;
    // A number no other window of this run has (an address is taken again after a free).
    static inline uint64_t madeCount = 0;
    const uint64_t serial = ++madeCount;
    const char* label = "normal gump";
    int32_t pressedButtonId = 0;
    int32_t buttonHeld = 0;
    int32_t currentFrame = 0;
    int32_t frameCount = 0;
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t minimizedWidth = 0;
    int32_t minimizedHeight = 0;
    int32_t x = 0;
    int32_t y = 0;
    CObj* owner = nullptr;
    std::vector<std::unique_ptr<FrameBitmap>> frames;
    CGump* nextSibling = nullptr;
    CGump* prevSibling = nullptr;
    CGump* firstChild = nullptr;
    CGump* parent = nullptr;
    CGump* lastChild = nullptr;
    int32_t gumpArt = -1;
    uint8_t page = 0;
    int32_t savedUnder = 0;
    int32_t minimized = 0;
    VisibleFlag visible;
    int32_t dragX = 0, dragY = 0, dragZ = 0, dragW = 0;
    int32_t restoreX = 0, restoreY = 0;
    int32_t minimizedX = 0, minimizedY = 0;
    int32_t minimizeCellX = 0, minimizeCellY = 0;
    int32_t tooltipId = -123;

protected:
    // The close steps of the base, in order: the grid cell, the safe-iteration pointers,
    // the mouse and keyboard roles, waiting-gump references, every GumpRef naming it (the
    // window slots of the object it shows among them), the children, the tree links, the
    // frames, the live tag. Derived gumps that hold roles of their own override Close, do
    // their part and call the base.
    virtual void Close();
    // Draws the current frame's bitmap (the base draw step without the children) through
    // `span`; null: the transparent copy for a colour-keyed gump, else the plain copy.
    void DrawFrame(const ScreenRect& rect, SpanFn span = nullptr);
    // Draws every child, bottom-most first.
    void DrawChildren(const ScreenRect& rect);
    // The draw of a window with a minimised form: minimised, frame 1 and only the buttons of
    // the minimised page; open, frame 0 and every child.
    void DrawMinimizable(const ScreenRect& rect);
    // Draws a gump-art picture with its top-left at the gump's screen position, within the
    // redraw rectangle, into the piece being redrawn.
    void DrawArt(int32_t art, const ScreenRect& rect, SpanFn span = CopySpanTransparent);

private:
    void Unlink();
    GumpRef m_keyboardGivenUp;
    void GiveUpKeyboard();
    void TakeKeyboardBack();
    // Whether the cell (minimizeCellX, minimizeCellY) is counted as used by this gump now: from
    // the minimise that took it to the restore (or close) that gives it back. The fields keep
    // the cell after a restore, so the next minimise knows where the gump sat.
    bool m_holdsMinimizeCell = false;
};

// The base of the controls (buttons, fields, thumbs, lists, pictures): a part of the window
// that holds it, which closes it with itself.
class CControlGump : public CGump {
public:
    using CGump::CGump;
    GumpLife Life() override { return GumpLife::Part; }
};

// Closes a gump (the shared close-button callback); null does nothing.
void CloseGumpCallback(CGump* gump);
// Calls the gump's HandleButtonPress with its pressedButtonId.
void ButtonPressCallback(CGump* gump);
// Reserves the first free cell of the minimise grid (0, 0 when none is free).
void ReserveMinimizeSlot(int32_t* x, int32_t* y);
// Gives a reserved cell back.
void ReleaseMinimizeSlot(int32_t x, int32_t y);
// Forgets every reserved cell (start-up).
void ClearMinimizeSlots();

// Validates a gump pointer the way every walk does (null, the freed fill, the live tag),
// reporting the caller's source line.
bool ValidGump(const CGump* gump, int line);
