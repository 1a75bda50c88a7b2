// The gump tree's manager: the top-level list (topmost first), the roles one gump at a time
// holds (modal, keyboard focus, mouse-over, help popup, tooltip), the single-instance
// windows, the per-update step and the gump half of every frame: save the world pixels
// under the gumps, draw them bottom to top, present, put the world back.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"
#include "render/Surface.h"

class CGump;
class CObj;
enum class GumpLife : uint8_t;
class CUnicodeString;

namespace CGumpManager {

// The two ends of the top-level list; a top-level gump's nextSibling points downward.
extern CGump* topGump;
extern CGump* bottomGump;
// While set, only this gump and its children can be hit by the pointer.
extern CGump* modalGump;
// The keyboard-focus gump, or null. Keys reach it only through KeyboardGump.
extern CGump* focusGump;
// The gump under the pointer at the last update.
extern CGump* mouseonGump;
// The object help popup.
extern CGump* helpTextGump;
// The tooltip box of the running redraw; the gump and tick of the tooltip wait.
extern CGump* toolTipGump;
extern CGump* lastToolTipGump;
extern uint32_t toolTipStartTick;
// Safe-iteration pointers of the running update loop and close loop; a closing gump moves
// them past itself.
extern CGump* updateLoopNext;
extern CGump* closeLoopNext;
// Set from start-up until the back buffer is made; nothing is presented meanwhile.
extern int32_t backBufferNotReady;
// Next place of a cascaded container gump.
extern int32_t cascadeX, cascadeY;
// The rectangle handed to the present step.
extern ScreenRect updateRect;
// The single-instance windows (each cleared by its window's close).
extern CGump* radarGump;
extern CGump* pointerGump;
extern CGump* gmChatGump;
extern CGump* webPageGump;
extern CGump* messengerListGump;
extern CGump* fightingGump;
extern CGump* skillsGump;
extern CGump* partyChatGump;
extern CGump* waitingGump;
extern CGump* optionsGump;
// The message box of the server's error message while it is open (the login's end waits
// for it to be dismissed).
extern CGump* errorBoxGump;

void startup();
void shutdown();
// Writes the current character's desktop (nothing while the player is not in the world;
// false when its file could not be written), and reads it back at login: the number of
// windows still waiting for their place.
bool SaveDesktop();
int32_t LoadDesktop();
// Remakes the back buffer (and with it the save buffer) and marks it ready.
void CreateTextDC();

// The gump under a screen point: inside the modal gump only when there is one; a click
// (forClick 1) passes through barks of items and of the system.
CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude, int32_t forClick);
// The gump pass over a screen rectangle of the back buffer; with present 1 the frame is
// presented and the world put back.
void DrawAllGumps(const ScreenRect& rect, int32_t present);
// The frame step's gump pass: as DrawAllGumps with present 1, but when every window can say
// what it draws and that is what the last present showed, over a world unchanged since,
// only the steps beside the present are taken and the target shows the frame again.
void DrawFrameGumps(const ScreenRect& rect);
void SetFocusGump(CGump* gump);
void ReleaseFocusGump();
// Makes a gump that had the focus before the focus again; a text field shows its caret again.
void GiveFocusBack(CGump* gump);
// The gump that a key goes to: the focus gump when it is shown (it and every ancestor
// visible), else null. A focus left on a gump that is not shown is given up here, so the key
// goes where keys go without a focus gump. Every key dispatch asks this, never focusGump.
CGump* KeyboardGump();
// Per input tick: expired barks, the radar and every top-level gump's Update.
void Update();
// After the player stepped: barks that follow their speakers.
void UpdateBarkPositions();
CGump* FindGumpForObject(CObj* object, int32_t wantPaperdoll, int32_t wantShop, CGump* start, int32_t wantStatus);
void CloseAllGumps();
void CloseAllButPartyChat();
void CloseTransientGumps();
// Closes the top-level gumps `pick` chooses (a gump another one's close took along is skipped).
void CloseGumpsWhere(bool (*pick)(CGump*));
void CloseGenericGumps(int32_t gumpId, int32_t button);
// Ends the top-level gumps that declare `life` (their EndOfLife), from the top; a gump that
// another one's close took along is skipped. The end of the session (Connection) and of the
// world (World) call it; Program, Object and Part windows are never closed by it.
void CloseGumpsOfLife(GumpLife life);
// The message box (CWaitingGump) for a text, made the modal gump and linked as the topmost
// gump. `hiddenGump` is shown again when its button is pressed; with returnToMenu the button
// returns to the main menu. The text also goes to the log.
CGump* OpenWaitingGump(const char* text, CGump* hiddenGump, int32_t largeLayout, int32_t returnToMenu);
CGump* OpenWaitingGump(const char16_t* text, CGump* hiddenGump, int32_t largeLayout, int32_t returnToMenu);

// The text of a tooltip id from the numbered language sections; false when none.
bool GetGumpTooltipText(int32_t id, CUnicodeString* out);

// --- the redraw state shared with the gumps' save-under and draw steps ---
// The piece of the redraw rectangle being drawn: the back buffer's and the save buffer's
// pixels of it as surfaces whose pixel (0, 0) is screen pixel (x, y).
struct GumpPiece {
    Surface back;
    Surface save;
    int32_t x = 0;
    int32_t y = 0;
};
const GumpPiece& CurrentPiece();
// The number of the redraw under way (0 outside one; each redraw has a new one). Within one
// redraw no gump moves, opens or closes between its pieces, so what a gump works out from the
// gump list can be kept for the other pieces of that redraw.
uint32_t RedrawSerial();
// Saves the back-buffer pixels of a screen rectangle of the current piece (a gump's
// save-under step) and records it for the restore after the present.
void SaveRect(const ScreenRect& rect);
// The saved rectangles of the running frame.
int32_t SavedRectCount();
constexpr int32_t MAX_SAVED_RECTS = 32768;

// --- closing and freeing ---
// A closed gump is freed at the end of the outermost input step or redraw (never inside
// the handler that closed it).
void FreeWhenIdle(CGump* gump);
// Clears the manager roles that point at a closing gump.
void ForgetRoles(CGump* gump);
// Marks an input step or redraw as running while it lives; the last one to end frees the
// gumps closed meanwhile.
class DispatchScope {
public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};
// Frees the closed gumps now unless an input step or redraw is running.
void FreeClosedGumps();
// Gumps closed and not yet freed.
int32_t PendingFreeCount();

} // namespace CGumpManager

// The gump that shows an item: the paperdoll of the mobile that wears it, or the container
// gump of the container that holds it.
CGump* FindGumpHoldingItem(CObj* item);
// Whether a click on a bark counts: its speaker is a mobile or a corpse.
bool BarkHasClickableOwner(CGump* bark);

// The restore's finished flag: set at start, cleared while a loaded desktop still has
// containers or spellbooks to open (ui/Desktop.h).
extern bool desktopRestoreFinished;

// After the gumps are drawn: advances the animations, refreshes the status bars and presents.
void PresentGumpFrame(const ScreenRect& rect);
