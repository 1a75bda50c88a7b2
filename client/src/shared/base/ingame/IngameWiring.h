// What the in-game windows answer for the layers below them (the world, the network, the
// gumps and the render layer): the windows, the barks, the journal and its system lines, the
// typed line's speech and party. One install function, which the composition root calls.
// Where several windows follow one event of the world (an object or a mobile that goes,
// the view that moves, an item that leaves its container), the table entry is one function
// in IngameWiring.cpp that calls each of them in the order written there.
#pragma once

void InstallIngameWiring();
