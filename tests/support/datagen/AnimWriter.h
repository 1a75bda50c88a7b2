// Writer of animation records (anim.mul, reached through anim.idx): a 256-colour palette,
// a frame count, a frame offset table and frames of runs. Frames are given as pixel grids
// of palette indices (0: transparent) and encoded into runs, or as hand-made runs for the
// error tests; counts, offsets and run counts can be overridden to make malformed records.
// Readable synthetic bodies: a figure whose colour names the action, whose nose points the
// way the direction group faces and which carries the frame number as a digit; and people
// (the demo's), with head, body, arms and legs facing the group's way and walking.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/datagen/MulWriter.h"
#include "support/datagen/RenderData.h"

namespace kvtest {

struct AnimRunSpec {
    int32_t x = 0, y = 0;          // offsets from the anchor
    std::vector<uint8_t> bytes;    // palette indices
    int32_t countOverride = -1;    // a count that differs from bytes.size()
};

struct AnimFrameSpec {
    int16_t centreX = 0, centreY = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;         // width x height, row-major, 0 = transparent
    std::vector<AnimRunSpec> runs;       // used instead of pixels when not empty
    bool endMarker = true;               // the 0x7FFF7FFF that ends the frame
    bool empty = false;                  // offset 0: an empty frame
};

struct AnimRecordSpec {
    uint16_t palette[256] = {};
    std::vector<AnimFrameSpec> frames;
    std::optional<uint32_t> countOverride;
    std::map<int32_t, uint32_t> offsetOverride; // frame -> offset (relative to the palette's end)
};

// The record's bytes.
Bytes makeAnimRecord(const AnimRecordSpec& spec);
// Offset (from the record's start) of frame `frame`'s header in makeAnimRecord's output.
size_t animFrameOffset(const AnimRecordSpec& spec, int32_t frame);

// A palette whose index i (1..255) is a colour of the synthetic bodies' scheme.
namespace AnimPalette {
constexpr uint8_t OUTLINE = 1;
constexpr uint8_t NOSE = 2;
constexpr uint8_t DIGIT = 3;
constexpr uint8_t GREY = 4;        // a grey, taken by partial hues
constexpr uint8_t ROBE = 5, HAIR = 6, WOOD = 7, FLAME = 8, STEEL = 9, SHIRT = 10, PANTS = 11, HORSE = 12;
constexpr uint8_t SKIN = 13, EYES = 14, BOOTS = 15; // a person's
constexpr uint8_t BODY_FIRST = 16; // BODY_FIRST + action: the colour of an action
void fill(uint16_t palette[256]);
} // namespace AnimPalette

// The picture a synthetic body shows: width x height pixels, its anchor at its feet.
struct FigureSpec {
    int32_t width = 20, height = 40;
    int32_t centreX = 10, centreY = 0; // anchor position (centre y: bottom above the anchor)
    int32_t action = 0;
    int32_t group = 0;                 // direction group 0..4: where the nose sits
    int32_t frame = 0;
    int32_t reachBelow = 0;            // rows below the anchor (a tall creature)
    bool greyBody = false;             // body colour GREY (for partial hues)
    // A person instead: head, body, arms and legs facing the group's way (0 towards the
    // viewer, 2 to the left, 4 away), the limbs swinging through the frames of `frames`;
    // a frame wider than high shows the person lying, head to the left.
    bool person = false;
    int32_t frames = 1;
    double swing = 1.0; // how far the limbs swing (0: the frames are alike)
};
AnimFrameSpec makeFigure(const FigureSpec& figure);
// A piece of equipment over a figure: the figure's frame size and anchor, with only the
// rectangle [x0, x1) x [y0, y1) of the figure's grid painted, in one colour and an outline.
// Over a person, clothes (robe, shirt, trousers, hair) cover the person's shape inside the
// rectangle, a torch and an axe are drawn as what they are, and a horse is a horse.
struct OverlaySpec {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint8_t colour = AnimPalette::GREY;
};
AnimFrameSpec makeOverlay(const FigureSpec& figure, const OverlaySpec& overlay);

// anim.idx / anim.mul with readable records for bodies and equipment animation numbers.
class AnimFilesWriter {
public:
    // Records of `body` (or an equipment animation number) for every listed action and
    // every direction group, `frames` frames each, figures shaped by `shape`.
    void addBody(int32_t body, const std::vector<int32_t>& actions, int32_t frames, const FigureSpec& shape);
    // Records of an equipment animation number drawn as an overlay of `shape`.
    void addOverlay(int32_t animation, const std::vector<int32_t>& actions, int32_t frames, const FigureSpec& shape,
                    const OverlaySpec& overlay);
    // One record at an index.
    void addRecord(int32_t index, const Bytes& record);
    void addRaw(int32_t index, int32_t offset, int32_t length) { m_mul.setRaw(index, offset, length); }
    bool write(const std::string& folder) const; // anim.idx and anim.mul, folder ends in '/'

    // Record index of a body's action and direction group.
    static int32_t recordIndex(int32_t body, int32_t action, int32_t group);

private:
    // Records of every action and direction group, each frame made from the shape.
    void addFrames(int32_t body, const std::vector<int32_t>& actions, int32_t frames, const FigureSpec& shape,
                   const std::function<AnimFrameSpec(const FigureSpec&)>& make);
    MulWriter m_mul;
};

} // namespace kvtest
