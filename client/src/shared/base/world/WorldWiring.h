// What the world layer answers for the render layer (the world's draw and light passes,
// the art records) and for its own tables (the movement, the animated art, the facet): one
// install function, which the composition root calls.
#pragma once

void InstallWorldWiring();
