// What an in-game window does when it loses the keyboard focus (CGumpManager::ReleaseFocusGump
// asks it through uiHooks.endEditing): its editing ends, and a window that draws a caret
// while it has the focus draws itself again without it.
#pragma once

class CGump;

// The former focus gump ends its editing by its kind: a server gump its text entry, the
// profile its edit, the stack window, a book and a board editor redraw without the caret,
// the skills window ends its group edit.
void EndIngameEditing(CGump* former);
