/*
 * Ends the editing in the window that loses the focus: the window's own kind tests pick one
 * branch, and that class's method does the work.
 */
#include "ingame/FocusLoss.h"

#include "ingame/CBBGump.h"
#include "ingame/CBookGump.h"
#include "ingame/CProfileGump.h"
#include "ingame/CSkillGump.h"
#include "ingame/CStackGump.h"
#include "ingame/GenericGump.h"
#include "ui/CGump.h"

void EndIngameEditing(CGump* former) {
    // With no former gump, or one no longer alive, there is nothing to end.
    if (!former || !former->IsAlive()) return;
    // (dynamic_cast: a gump of another class may answer a kind too.)
    if (former->IsGenericGump()) {
        // A gump that answers this kind but is of another class gives null here and is left as it
        // is.
        if (auto* generic = dynamic_cast<GenericGump*>(former)) generic->EndTextEntry();
    } else if (former->IsProfileGump()) {
        if (auto* profile = dynamic_cast<CProfileGump*>(former)) profile->EndEdit();
    } else if (former->IsStackGump()) {
        if (auto* stack = dynamic_cast<CStackGump*>(former)) CStackGump::DrawAmount(stack);
    } else if (former->IsBookGump()) {
        if (auto* book = dynamic_cast<CBookGump*>(former)) book->DrawPages();
    } else if (former->IsBBMsgGump()) {
        if (auto* post = dynamic_cast<CBBMsgGump*>(former)) post->RenderBody();
    } else if (former->IsSkillGump()) {
        if (auto* skills = dynamic_cast<CSkillGump*>(former)) skills->EndGroupEdit();
    }
}
