// Fills what the server-window messages and the server-described gump ask of the
// application: the web-browser service, full screen, the tip numbers' settings, the
// language name, and the gump framework's entries for server gumps (close by id, end of
// text editing). Part of AppHooks::install.
#pragma once

void InstallGumpHooks();
