// What the network layer answers for the layers below it (the frame's question whether a
// connection is up, the world's messages to the server, the server's marks for the mobile
// drawing) and for its own object messages (the status query, the single click): one
// install function, which the composition root calls.
#pragma once

void InstallNetWiring();
