// A picture that the pointer never hits: a bitmap given by its creator (or a gump-art
// picture painted into it). Other gumps use it as a decoration, the weather as its
// particles. Clicks reach whatever lies below it; close-all operations leave it.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CDumbGump : public CGump {
public:
    // One frame of width x height pixels, cleared; `pixels` (width x height, may be null)
    // are copied in; a gump art other than -1 is painted into it at (0, 0) with the plain
    // copy. The creator links it.
    CDumbGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t artImage, const uint16_t* pixels,
              int32_t gumpArtId);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 0; }

    // Paints the top-left of a gump art into the bitmap with the plain copy.
    void PaintGumpArt(int32_t gumpArtId);

    // The art image of the picture (kept for its creator; the bitmap is what is drawn).
    int32_t artImage = 0;
};
