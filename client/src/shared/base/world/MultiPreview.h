// The placement preview: while the server asks where to place a multi (a house, a boat) or
// a group of objects, the game view shows the whole thing see-through under the pointer
// until the player clicks. The module keeps the component list; every drawn frame the
// render step (the application's frame hooks, app/AppWiring.cpp) creates one ghost per
// component at the map cell under the pointer, draws the world with them and deletes them
// again, so the ghosts follow the pointer without any tracking of its last position.
#pragma once
#include <cstdint>

#include "world/MapGeometry.h"

namespace MultiPreview {

// One component: offsets from the pointer's cell, the item graphic and, for object lists,
// the record's second value (low 16 bits; 0 for multis). A ghost stands at the ground
// height of its own cell, whatever its dz.
struct Component {
    int16_t dx = 0;
    int16_t dy = 0;
    int16_t dz = 0;
    uint16_t art = 0;
    uint16_t extra = 0;
};

// One record of an object-list target as its message carries it (decoded by the handler).
struct ObjListEntry {
    uint32_t art = 0;
    uint32_t second = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// The instance (start-up): placing flag 0, no list. Shutdown frees the list (exit).
void Create();
void Shutdown();

// Reads multi `multi` (every entry, whatever its flags) into a new component list, each
// offset less the given one; placing flag 1. 0, with the old list kept, when the record
// is missing.
int32_t LoadMulti(int32_t multi, int32_t xOffset, int32_t yOffset, int32_t zOffset);
// The same from `count` decoded records (each value taken as its low 16 bits). A negative
// count or a null array gives an empty list.
int32_t LoadObjList(int32_t count, const ObjListEntry* records, int32_t xOffset, int32_t yOffset, int32_t zOffset);
// Frees the component list (the placing click and a cancelled target).
void Clear();

// True while the preview holds a component list.
bool HasComponentList();
// The placing flag: 1 from loading until the game view takes the click.
int32_t IsPlacing();
void SetPlacing(int32_t placing);
// The list held (for checks): its count and entries.
int32_t ComponentCount();
const Component* Components();

// Creates the ghosts around a cell of the centre's frame (the land under the pointer; across
// the seam beyond the map's numbers), each on the ground of its own cell.
void Place(FrameCell at);
// Deletes every ghost.
void RemoveGhosts();

} // namespace MultiPreview
