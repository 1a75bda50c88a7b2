// What the gump layer answers for the layers below it: the frame's gumps, text surface and
// cursor, the world's effects, overhead texts and pointer, the recorded sequences, the drag
// animation, the shard list's pinger and the object messages' closing of gumps. One install
// function, which the composition root calls.
#pragma once

void InstallUiWiring();
