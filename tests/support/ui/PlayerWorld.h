// The world the player's window tests run in: the player windows' tile data loaded, the map
// centred at (100, 100), the player (serial 1) standing there, nothing held. Made before a
// test's windows and ended after them: the end closes every gump, removes every object but
// the player, then the player, the map and the tile data.
#pragma once
#include <cstdint>

#include "support/WorldScene.h"

namespace kvtest {

class PlayerWorld {
public:
    PlayerWorld();
    ~PlayerWorld();
    PlayerWorld(const PlayerWorld&) = delete;
    PlayerWorld& operator=(const PlayerWorld&) = delete;

    TestPlayer* player = nullptr;
};

} // namespace kvtest
