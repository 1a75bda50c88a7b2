// The configuration values the renderer and the display read, with their defaults. The
// configuration reader writes them (kv.cfg keys use565, PageFlip, GDIFullScreen,
// FullScreenRes, ColoredLighting, CensoredBloodColor); use565 goes through
// GraphicManager::setUse565 so that the pixel-format values are set with it.
#pragma once
#include <cstdint>

struct RenderSettings {
    bool use565 = false;          // 5-6-5 back buffer
    bool pageFlip = true;         // full screen with a back surface that is flipped
    bool gdiFullScreen = false;   // full screen presented like the window, piece by piece
    char fullScreenRes[32] = "640x480";
    bool coloredLighting = true;  // coloured light pass, else the plain one
    uint16_t censoredBloodColor = 0x03e0;
};

RenderSettings& GetRenderSettings();
