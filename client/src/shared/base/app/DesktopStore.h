// The character's desktop written at logout, quit, the SaveDesktop macro and Apply, and
// read back at login: which windows go into desktop.kvs and what each record reopens.
#pragma once
#include <cstdint>
#include <string>

#include "ui/Desktop.h"

namespace DesktopStore {

// The records of the open windows as they would be saved now (the header is the player's
// serial): the walk of the top-level gumps, the chat and geometry records, the carried
// containers and spellbooks by nesting depth, and the help popup's position.
DesktopFile Collect();
// Writes the desktop (nothing unless the player is in the world): the character's
// desktop.kvs (its folders made), or the slot file without a character folder; then the
// macros, skill groups and settings. A failed write is logged and keeps the old file, and
// the answer is false.
bool Save();
// The save that ends the session (quit, the main window closing): the desktop saved, then, when it ran,
// the messenger's address book and message table are emptied. The other saves (Apply, the
// SaveDesktop macro, the quit question) keep them: the mail windows stay open after those,
// and an emptied table would show "Processing..." until the next list arrives.
void SaveAtExit();
// Reads the desktop back (at login); returns the number of pending placements.
int32_t Load();
// Applies the records of a read desktop file (the load's step 6); `isDefault` for
// desktop.zoz.
int32_t Apply(const DesktopFile& file, bool isDefault);
// Fills the hooks of the gump manager, the restore and the open-container message.
void Install();

} // namespace DesktopStore
