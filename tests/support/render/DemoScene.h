// A small synthetic scene drawn through the real frame path: diamond ground tiles, a few
// objects drawn copied, hued, partially hued, translucent and blended, for tests and for a
// person to look at.
#pragma once
#include <memory>
#include <vector>

#include "support/render/TestArt.h"

namespace kvtest {

struct DemoScene {
    ArtStore art;
    std::vector<std::unique_ptr<ArtItem>> items;
};

// Loads a hue table, fills `scene` and lists its items around map cell (100, 100), which
// it puts at the centre of the 640 x 480 view. The back buffer must exist.
void buildDemoScene(DemoScene& scene);
// Walks the view east-south-east by `steps` steps of (11, 5) pixels, scrolling the back
// buffer and drawing a frame at each, as the game does while the player walks.
void scrollDemoView(int steps);

} // namespace kvtest
