// The demo's creatures and characters: animation records for a human (400, 401 and their
// ghosts), a horse to ride, a tall creature below 400 that reaches 120 pixels below its
// feet, their deaths and idle fidgets, and equipment (a hooded robe, hair, a torch, a war axe, a shirt and
// trousers), with the tile data of the items and the art of two seats (a chair and the
// bench 4634).
#pragma once
#include <cstdint>
#include <string>

namespace kvtest {

class TileDataWriter;
class ArtFilesWriter;

namespace DemoMobile {
constexpr int32_t HUMAN = 400, HUMAN_FEMALE = 401, GHOST = 402, TALL = 300;
// Item graphics and their animation numbers.
constexpr int32_t ROBE = 8270, ROBE_ANIM = 520;
constexpr int32_t HAIR = 8251, HAIR_ANIM = 500;
constexpr int32_t TORCH = 2578, TORCH_ANIM = 630;
constexpr int32_t AXE = 3911, AXE_ANIM = 611;
constexpr int32_t SHIRT = 5399, SHIRT_ANIM = 530;
constexpr int32_t PANTS = 5433, PANTS_ANIM = 540;
constexpr int32_t HORSE = 16031, HORSE_ANIM = 470;
constexpr int32_t CORPSE = 8198;
// Seats: a chair facing east and the bench whose front is drawn over a sitter facing north.
constexpr int32_t CHAIR = 2894, BENCH = 4634;
} // namespace DemoMobile

// Adds the items' tile data and the seats' art to the demo's writers.
void addDemoMobileTiles(TileDataWriter& tiles, ArtFilesWriter& art);
// anim.idx and anim.mul of the demo into `folder` (ending in '/').
bool writeDemoAnimFiles(const std::string& folder);

} // namespace kvtest
