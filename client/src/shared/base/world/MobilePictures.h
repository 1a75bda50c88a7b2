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
    // Adds a frame with its hue value; a frame whose hue reads the pixels under it makes the
    // composition one that is never kept (Keepable answers false).
    void Add(uint32_t hue, const AnimFrames::Frame& frame);
    bool Keepable() const { return m_keepable; }
    bool Mirror() const { return m_mirror; }

    std::vector<uint64_t> words;
    uint64_t digest = 0;

private:
    bool m_mirror = false;
    bool m_keepable = true;
};

struct Picture;

// The kept picture of the key's composition, or null.
const Picture* Find(const Key& key);
// False for the picture of a composition that is drawn frame by frame: one whose hue reads
// the pixels under it, or whose runs go back up or reach beyond the composing area.
bool Drawable(const Picture& picture);

// Makes the picture of a composition: Begin with its key, then every frame of it in drawing
// order (fetched again: a frame is valid only until the next lookup), then Finish, which keeps
// and answers the picture.
void BeginPicture(const Key& key);
void AddToPicture(uint32_t hue, const AnimFrames::Frame& frame);
const Picture* FinishPicture();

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
