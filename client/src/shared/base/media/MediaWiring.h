// What sound and music answer for the layers below them (the world's sounds, a sound at a
// map point, the server's songs) and for the intro movie: one install function, which the
// composition root calls.
#pragma once

void InstallMediaWiring();
