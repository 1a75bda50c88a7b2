/*
 * Placeholder entry points with empty bodies; DetachGumps answers true, so a caller goes on with
 * its remaining steps.
 */
#include "ingame/ObjectGumps.h"

namespace ObjectGumps {
void ObjectLeftParent(CDynamicObj*, CDynamicObj*, const ScreenRect&) {}
void RefreshPaperdolls(CDynamicObj*) {}
bool DetachGumps(CDynamicObj*) { return true; }
void ForgetObject(CDynamicObj*) {}
void CloseGumpsShowing(CDynamicObj*) {}
void DestroyOverheadTexts(CObj*) {}
void RenderRadar() {}
} // namespace ObjectGumps
