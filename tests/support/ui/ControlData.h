// What the control tests, the controls scene and the benchmarks draw with: the controls'
// gump art (addControlArts, plus any art a test adds) in a temporary install folder, fonts
// 0..9 of one fixed width (FONT_W x FONT_H blocks of white ink, the blank empty) so that
// every text position is exact, and hue ramps whose brightest shade tells the hue apart.
// An owner gump records the notifications its controls send it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/datagen/GumpArtWriter.h"
#include "support/ui/TestGumps.h"
#include "support/ui/UiData.h"

namespace kvtest {

constexpr int32_t FONT_W = 6, FONT_H = 10;
// The ink of the fixed-width fonts (drawn as it is in hue 0).
constexpr uint16_t FONT_INK = 0x7fff;

// The brightest colour of hue table entry `entry` in the control hues (entries 0..2999 all
// have ramps of their own colour).
uint16_t controlHueColor(int32_t entry, int32_t shade = 31);

// Whether a gump is in the top-level list (a closed gump may be freed already: only the
// pointer is compared).
bool isTopLevel(const CGump* gump);

class ControlData {
public:
    // `extra` adds arts before the files are written.
    // `items` adds item art (art.mul).
    explicit ControlData(void (*extra)(GumpArtWriter&) = nullptr, void (*items)(ArtFilesWriter&) = nullptr);
    ~ControlData();
    ControlData(const ControlData&) = delete;
    ControlData& operator=(const ControlData&) = delete;

    const GumpArtWriter& writer() const { return m_writer; }
    // The install folder the files are in (ending in '/'): tests add data files there.
    const std::string& folder() const;
    // The pixel of art `id` at (x, y) as written (0 outside).
    uint16_t artPixel(int32_t id, int32_t x, int32_t y) const;

private:
    GumpArtWriter m_writer;
    std::unique_ptr<UiDataFolder> m_folder;
};

// A window that owns controls and records what they tell it: "changed", "tab", "enter",
// "escape", "clicked", "double", "pick", "closed", "button <id>", each time with the
// child in `lastChild`.
class ControlOwner : public TestGump {
public:
    ControlOwner(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour = 0x1111) : TestGump(x, y, w, h, colour) {}
    void OnChildChanged(CGump* child) override { note("changed", child); }
    void OnChildTab(CGump* child) override { note("tab", child); }
    void OnChildEnter(CGump* child) override { note("enter", child); }
    void OnChildEscape(CGump* child) override { note("escape", child); }
    void OnChildClicked(CGump* child) override { note("clicked", child); }
    void OnChildDoubleClicked(CGump* child) override { note("double", child); }
    void OnChildPick(CGump* child) override { note("pick", child); }
    void OnChoiceClosed() override { note("closed", nullptr); }
    void HandleButtonPress(int32_t id) override { note("button " + std::to_string(id), nullptr); }
    void OnScrollThumbMoved(int32_t position, int32_t length, CGump* thumb) override {
        note("moved " + std::to_string(position) + "/" + std::to_string(length), thumb);
    }
    void OnScrollThumbReleased(int32_t position, int32_t length, CGump* thumb) override {
        note("released " + std::to_string(position) + "/" + std::to_string(length), thumb);
    }

    CGump* lastChild = nullptr;

private:
    void note(const std::string& what, CGump* child) {
        lastChild = child;
        events.push_back(what);
        if (react) react(*this, what);
    }
};

} // namespace kvtest
