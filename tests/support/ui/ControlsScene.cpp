/*
 * Sets up a fixed picture of the controls in their various states. loadControlsSceneLook fills the
 * program-wide fonts and hues; buildControlsScene then creates the gumps and links them into the
 * gump list. The look belongs first, as controls are rendered while the scene is built. States
 * that normally come from the mouse or keyboard are written straight into the fields, so a control
 * that has already drawn itself needs a Render, Redraw or Refresh afterwards.
 */
#include "support/ui/ControlsScene.h"

#include <string>
#include <vector>

#include "net/LoginState.h"
#include "render/FontManager.h"
#include "render/hue.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/RenderData.h"
#include "ui/CButtonGump.h"
#include "ui/CDumbGump.h"
#include "ui/CWaitingGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CScrollChoiceGump.h"
#include "ui/CThumbGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/OptScrollBar.h"

namespace kvtest {

namespace {

// A panel to hold a group of controls: a nine-piece background of the box art.
class Panel : public CGump {
public:
    // The frame must exist before the background is filled, since the nine pieces are painted into
    // it.
    Panel(int32_t px, int32_t py, int32_t w, int32_t h) : CGump(px, py, nullptr, nullptr, 1, w, h) {
        label = "controls panel";
        gumpArt = -1;
        frames[0] = std::make_unique<FrameBitmap>(w, h, stride);
        FillNinePieceBackground(3000, *frames[0], 0);
    }
    GumpLife Life() override { return GumpLife::Program; }
};

// Creates a control and hangs it under the parent. The returned pointer is for setting fields
// only; nothing here deletes the control, which stays in the gump tree.
template <class G, class... Args>
G* child(CGump* parent, Args&&... args) {
    G* g = new G(std::forward<Args>(args)...);
    CGump::Link(g, parent);
    return g;
}

} // namespace

void loadControlsSceneLook() {
    const Bytes fonts = demoFontsFile().bytes();
    FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
    FontManager::SetColorModes();
    HuesFile hues;
    // Every entry gets the same grey first, and the lines below replace a few, so this loop has to
    // stay ahead of them. A hue number is one more than its table entry: hue 902 is entry 901.
    for (int e = 0; e < 3000; ++e) hues.setRamp(e, rgb555(24, 24, 24));
    hues.setRamp(901, rgb555(31, 31, 31));   // hue 902: texts and carets
    hues.setRamp(52, rgb555(31, 28, 4));     // hue 53: the highlighted list item
    hues.setRamp(960, rgb555(14, 14, 14));   // disabled faces
    hues.setRamp(1152, rgb555(12, 20, 31));  // hue 1153: the sort label
    hues.setRamp(0, rgb555(31, 16, 16));
    const Bytes h = hues.bytes();
    HueManager::LoadFromBytes(h.data(), h.size());
}

void buildControlsScene() {
    // Buttons: normal, pressed, hover, flashing, disabled, disabled pressed.
    auto* buttons = new Panel(8, 8, 300, 70);
    CGump::Link(buttons, nullptr);
    // The buttons stand 48 apart, from x = 8 to x = 248. Button 5 passes both the pressed and the
    // disabled test, which makes it the disabled pressed one; button 4 is disabled only.
    for (int32_t i = 0; i < 6; ++i) {
        auto* b = child<CButtonGump>(buttons, 8 + i * 48, 8, CButtonGump::PUSH, 0, nullptr, 1150, 1152, 0);
        b->hoverArt = 1151;
        b->flashArt = 1153;
        if (i == 1 || i == 5) b->currentFrame = 1;
        if (i == 2) b->hovering = 1;
        if (i == 3) b->flashOn = 1;
        if (i >= 4) b->disabled = 1;
    }
    child<CButtonGump>(buttons, 8, 40, CButtonGump::REPEAT, 0, nullptr, 250, 251, 0);
    child<CButtonGump>(buttons, 28, 40, CButtonGump::REPEAT, 0, nullptr, 252, 253, 0)->currentFrame = 1;
    // Check boxes: off, on, hovered, disabled.
    auto* boxes = new Panel(8, 84, 300, 60);
    CGump::Link(boxes, nullptr);
    const char* labels[] = {"Off", "On", "Hover", "Disabled"};
    for (int32_t i = 0; i < 4; ++i) {
        // Two columns and two rows: i % 2 picks the column and i / 2 the row, so "Disabled" (i =
        // 3) stands at x = 148, y = 32.
        auto* t = child<CToggleControlGump>(boxes, 8 + (i % 2) * 140, 8 + (i / 2) * 24, 2151, 2153, 1, 902, labels[i],
                                            i == 1 || i == 3, 2152, 2154);
        if (i == 2) {
            t->hoverOffArt = 2152;
            t->hoverOnArt = 2154;
            t->hovering = 1;
        }
        if (i == 3) t->disabled = 1;
        // The hover and disabled fields were set after construction, so the box is rendered again
        // with them.
        t->Render();
    }
    // Fields: text with the caret, password, number, drop-down, read-only, form field.
    auto* fields = new Panel(8, 150, 300, 190);
    CGump::Link(fields, nullptr);
    auto* text = child<CInputControlGump>(fields, 8, 8, 200, 22, CInputControlGump::TEXT, 40, 1, 902, 1, 0, 0,
                                          "Text with caret");
    // The focus comes before the redraw, because the caret is drawn for the field that has it.
    CGumpManager::SetFocusGump(text);
    text->Redraw();
    auto* pw = child<CInputControlGump>(fields, 8, 34, 200, 22, CInputControlGump::TEXT, 40, 1, 902, 1, 0, 0, "secret");
    // The constructor was given the text before this flag was set; the redraw makes the picture
    // follow it.
    pw->password = 1;
    pw->Redraw();
    auto* number = child<CInputControlGump>(fields, 8, 60, 100, 22, CInputControlGump::NUMBER, 9999, 1, 902, 1, 0, 0);
    number->value = 1234;
    number->Redraw();
    child<CInputControlGump>(fields, CInputControlGump::FromArt{}, 8, 86, 2443, 2444, CInputControlGump::PICK, 40, 1,
                             902, 0, 1, 0, "Drop-down");
    auto* ro = child<CInputControlGump>(fields, CInputControlGump::FromArt{}, 8, 114, 2443, 2444,
                                        CInputControlGump::PICK, 40, 1, 902, 0, 1, 0, "Read-only");
    ro->readOnly = 1;
    ro->Redraw();
    auto* form = child<CInputFieldGump>(fields, 8, 142, 200, 30, CInputControlGump::TEXT, 40, 1, 902, 1, 0, 0,
                                        "Form field");
    form->rightArt = 5009;
    form->Redraw();
    // A picture, a thumb and the options scroll bar.
    std::vector<uint16_t> px(60 * 40);
    // A pattern that shows a shifted or skewed picture: the column goes in from bit 5 up, the row
    // in the low five bits. The last pixel, column 59 and row 39, is 0x4000 | 0x0760 | 7 = 0x4767.
    // The 60 must match the width given to the gump below.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint16_t(0x4000 | (i % 60) << 5 | (i / 60) % 32);
    CGump::Link(new CDumbGump(8, 348, 60, 40, 0, px.data(), -1), nullptr);
    auto* bars = new Panel(80, 348, 90, 124);
    CGump::Link(bars, nullptr);
    auto* bar = new OptScrollBar(bars);
    bar->Layout(66, 6, 110);
    SetScrollBarPosition(bar, 2, 5);
    auto* thumb = child<CThumbGump>(bars, 6, 10, 0, 58, 254);
    CThumbGump::SetPosition(thumb, 1, 3);
    // The shard list with its sort row, markers and a highlighted item.
    auto* list = new CScrollChoiceGump(nullptr, 2600, 320, 8, 310, 280, nullptr, 1, 0, "Choose a shard");
    const char* names[] = {"Ashford", "Brightwater", "Coldharbour", "Dunmere", "Elderglen", "Foxhollow",
                           "Greymoor", "Hallowfen", "Ironvale", "Juniper Reach", "Kestrel Point"};
    // The 11 is the number of names written out, so change both together; a larger count would
    // read past the array. Ids equal the positions in the array.
    for (int32_t i = 0; i < 11; ++i) list->AddItem(i, names[i], 0);
    // Two of the three markers carry id 2, "Coldharbour", so that one shard has two of them; the
    // other is on "Elderglen".
    list->markerId[0] = 2;
    list->markerId[1] = 4;
    list->markerId[2] = 2;
    list->highlighted = 1;
    // Items, markers and highlight are all in place before this, so the list is brought up to date
    // once and then linked.
    list->Refresh();
    CGump::Link(list, nullptr);
    // Message boxes: small, and large over the bottom right.
    auto* small = new CWaitingGump(-1, -1, "Password incorrect!", nullptr, 0, 0, 0);
    small->x = 176;
    small->y = 398;
    CGump::Link(small, nullptr);
    auto* large = new CWaitingGump(-1, -1, "Connecting to the shard, please wait...", nullptr, 0, 1, 0);
    // Centres the box on x = 480 whatever width it worked out for itself: a width of 300 would put
    // its left edge at 330.
    large->x = 480 - large->width / 2;
    large->y = 300;
    CGump::Link(large, nullptr);
    // The focus is given again now that the list and the message boxes are linked, so the text
    // field ends up with it, and with its caret, whatever linking them did.
    CGumpManager::SetFocusGump(text);
    text->Redraw();
}

} // namespace kvtest
