// Drawing shared by the front-end screens: the plain-bitmap draw step of the full-screen
// gumps and dialogs, and the making of their frame bitmap.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"

#include "ui/CButtonGump.h"
#include "ui/CInputControlGump.h"

class CGump;
struct FrameBitmap;

// The draw step of the screens that keep their picture in frame 0: nothing while the gump
// is hidden or misses the redraw rectangle; else frame 0 (pixel 0 transparent), whatever
// the current frame, within the overlap, then the children from the last to the first.
void DrawBitmapGump(CGump* gump, const ScreenRect& rect);
// Gives the gump one frame: a cleared width x height bitmap, which it returns.
FrameBitmap& MakeScreenFrame(CGump* gump, int32_t width, int32_t height);
// Draws an art into a bitmap with pixel 0 transparent.
void DrawArtInto(FrameBitmap& bitmap, int32_t art, int32_t x, int32_t y);
// A push button of the screens: normal, pressed and hover art, a callback and a tooltip,
// linked as the owner's topmost child.
CButtonGump* AddScreenButton(CGump* owner, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                             ButtonCallback callback, int32_t tooltip);
// A label of the screens: a read-only text 30 pixels high (an input control in pick mode)
// of `limit` characters at most, linked as the owner's topmost child and drawn.
CInputControlGump* AddScreenLabel(CGump* owner, int32_t x, int32_t y, int32_t w, int32_t font, int32_t hue,
                                  const char* text, int32_t tooltip = -1,
                                  int32_t limit = CInputControlGump::TEXT_SIZE - 1);
// Whether a point of the gump lies inside its (visible) frame 0.
bool InsideScreenFrame(CGump* gump, int32_t x, int32_t y);
