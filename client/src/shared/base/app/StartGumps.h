// The two gumps the start-up sequence makes before the main loop: the game view (the map
// gump the world is drawn in) and the main menu, linked as the top-level gump.
#pragma once

class CGump;

namespace StartGumps {
// Makes both (and the gumps' text drawing context); null before.
void create();
// The game view; null before create() and once the view has closed.
CGump* gameView();
CGump* mainMenu();
} // namespace StartGumps
