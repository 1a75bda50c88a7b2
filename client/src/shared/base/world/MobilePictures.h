// Kept pictures of dressed mobiles. A standing or walking mobile is drawn from several
// animation frames over each other (a mount, the body, every piece of clothing), and it is
// drawn again into every dirty rectangle it reaches, frame after frame. What those frames
// leave on the screen does not depend on what is under them (only the shadow hue mode reads
// it), so their composition is made once into one picture and every later draw of the same
// composition copies the picture's written pixels. A composition is known by its frames (where
// their palettes and runs are and their headers), their hues and the mirroring, and is kept
// only while the data cache's bytes, the hue table and the pixel layout stay as they were.
#pragma once
#include <cstdint>
#include <vector>

#include "render/AnimFrames.h"
#include "render/Surface.h"

namespace MobilePictures {

// Off: every mobile is drawn frame by frame (tests compare the two).
extern bool enabled;

// What a composition is made of, frame after frame in drawing order.
class Key {
public:
    void Begin(bool mirror);
    // Adds a frame with its hue value (a hue that reads the pixels under it makes the
    // composition one that is drawn frame by frame).
    void Add(uint32_t hue, const AnimFrames::Frame& frame);
    bool Mirror() const { return m_mirror; }

    struct Part {
        uint32_t hue;
        AnimFrames::Frame frame;
    };
    std::vector<Part> parts;
    std::vector<uint64_t> words;
    uint64_t digest = 0;
    uint32_t content = 0; // the data cache's content generation at Begin

private:
    bool m_mirror = false;
};

struct Picture;

// The kept picture of the key's composition, or null.
const Picture* Find(const Key& key);
// False for the picture of a composition that is drawn frame by frame: one with a hue that
// reads the pixels under it, or runs that go back up (a frame drawn into a rectangle stops at
// its first run below it), or that reach too far.
bool Drawable(const Picture& picture);

// Makes and keeps the picture of the key's composition from the frames given to it; null
// (nothing kept) when they may have moved since (the data cache's content changed).
const Picture* Compose(const Key& key);

// Draws the picture with its anchor at world-screen point (ax, ay) into `target`, whose pixel
// (0, 0) shows world-screen point (originX, originY), within target.clip: the same pixels as
// the composition's frames drawn one after another.
void Draw(const Picture& picture, const Surface& target, int32_t originX, int32_t originY, int32_t ax, int32_t ay);

// Changes whenever a kept picture is forgotten (a Picture pointer is good while it stays).
uint32_t Generation();

// Forgets every kept picture; and how many are kept (for tests).
void ForgetAll();
size_t KeptCount();

} // namespace MobilePictures
