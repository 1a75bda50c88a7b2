// What the world objects ask of the in-game windows when they change: entry points that
// the windows fill in as they are built (each does nothing until then).
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"

class CObj;
class CDynamicObj;

namespace ObjectGumps {
// An object left its parent: every open container gump of the old parent redraws `rect`
// (the object's rectangle inside it) and a buy list of the vendor notes the change.
void ObjectLeftParent(CDynamicObj* obj, CDynamicObj* oldParent, const ScreenRect& rect);
// The object's equipment changed: every open paperdoll of the mobile redraws.
void RefreshPaperdolls(CDynamicObj* mobile);
// The object left the world: its attached gumps are closed or detached. False when the
// remaining steps are to be skipped (a status bar of a party member or the player stays).
bool DetachGumps(CDynamicObj* obj);
// The object is released: gumps that point back at it forget it.
void ForgetObject(CDynamicObj* obj);
// A mobile became hidden: every top-level gump showing it closes.
void CloseGumpsShowing(CDynamicObj* obj);
// Destroys every speech bark over the object.
void DestroyOverheadTexts(CObj* obj);
// Re-renders the radar map when one is open.
void RenderRadar();
} // namespace ObjectGumps
