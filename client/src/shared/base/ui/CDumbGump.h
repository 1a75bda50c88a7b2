// A picture the pointer never hits (a bitmap, gump art painted into one, or an art image
// drawn directly); windows use it as a decoration child.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CDumbGump : public CControlGump {
public:
    // A width x height picture, cleared; `pixels` (width x height, row by row) are copied
    // in when given; gump art other than -1 is painted at (0, 0) with the plain copy.
    CDumbGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t artImage, const uint16_t* pixels,
              int32_t gumpArt);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t, int32_t) override { return 0; }
    int32_t IsClosable() override { return 0; }

    int32_t drawArtImage = 0;
    int32_t translucent = 0;
    int32_t artImage = 0;
};
