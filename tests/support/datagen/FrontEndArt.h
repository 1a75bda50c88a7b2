// The gump art of the screens before the world (main menu, account panel, shard choice,
// character list, play and delete questions, the yes/no question): each a readable picture
// of its own colour with its number on it, in sizes that fit the screens' layouts, so that a
// person reads a screenshot and a test samples a control's colour.
#pragma once
#include <cstdint>

namespace kvtest {

class GumpArtWriter;

// Adds (or replaces) the front end's arts.
void addFrontEndArts(GumpArtWriter& gumps);

// Sizes of the front end's single arts.
struct FrontEndArtSize {
    int32_t id;
    int w, h;
};
extern const FrontEndArtSize FRONT_END_ARTS[];
extern const int FRONT_END_ART_COUNT;

} // namespace kvtest
