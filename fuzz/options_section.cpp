// Arbitrary options sections: the input is a list of entries (big-endian UTF-16 units, each
// entry ended by a zero unit) served as the language's "options" section; the last byte
// chooses the tab and the presses. The window is built from it, that tab selected and
// drawn, its items pressed, dragged and scrolled, the defaults taken and the window closed:
// nothing may be read or written outside what it owns. The fuzzer reaches every tab over
// its inputs, one tab an input. The window's frame has no art here: it is the same for every
// input, it would be drawn over the whole window at every redraw, and gump art is fuzzed on
// its own.
#include "app/OptionsGump.h"
#include "core/CUnicodeString.h"
#include "core/KVReport.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/ui/ControlData.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "ui/UiHooks.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<std::u16string> g_entries;
// A real section holds a few hundred entries; a longer one is only more of the same.
constexpr size_t MAX_ENTRIES = 400;
constexpr int32_t FRAME_ART = 2600, FRAME_ART_LAST = 2618; // the nine pieces and the ornaments
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kvtest::ControlData* arts = [] {
        KVReport::setSink([](const char*, const char*) {});
        auto* d = new kvtest::ControlData([](kvtest::GumpArtWriter& w) {
            kvtest::addListArts(w);
            kvtest::addOptionsArts(w);
            w.makePlain();
            for (int32_t id = FRAME_ART; id <= FRAME_ART_LAST; ++id) w.setRaw(id, -1, 0, 0);
        });
        kvtest::resetGumps();
        return d;
    }();
    static kvtest::DemoUnicodeFontsInUse fonts;
    (void)arts;
    if (size < 1) return 0;
    g_entries.assign(1, std::u16string());
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] << 8 | data[i + 1]);
        if (unit != 0) g_entries.back().push_back(unit);
        else if (g_entries.size() < MAX_ENTRIES) g_entries.emplace_back();
        else break;
    }
    uiHooks.languageSectionCount = [](const char* name) {
        return std::strcmp(name, "options") == 0 ? int32_t(g_entries.size()) : -1;
    };
    uiHooks.languageSectionText = [](const char* name, int32_t i, CUnicodeString* out) {
        if (std::strcmp(name, "options") != 0 || i < 0 || size_t(i) >= g_entries.size()) return false;
        out->SetText(g_entries[size_t(i)].c_str());
        return true;
    };
    const uint8_t last = data[size - 1];
    {
        CGumpManager::DispatchScope scope;
        auto* g = static_cast<OptionsGump*>(CreateOptionsGump());
        CGump::Link(g, nullptr);
        g->SelectTab(last % OptionsGump::TAB_COUNT);
        for (int32_t i = 0; i < 8 && g->IsAlive(); ++i) {
            const int32_t x = (i * 71 + last) % (g->width + 40) - 20;
            const int32_t y = OptionsGump::ITEMS_TOP + (i * 53 + last * 3) % 320;
            g->OnLButtonDown(x, y);
            g->OnMouseDrag(x + (last & 0x3F) - 32, y - 7);
            g->OnMouseDrag(-1000, 100000);
            g->OnLButtonUp(x, y);
            g->ScrollStep(i & 1, nullptr);
            g->OnScrollThumb(last, i * 40, nullptr);
        }
        if (g->IsAlive()) {
            g->ResetToDefaults();
            g->OnColorPicked(last);
        }
        if (g->IsAlive()) g->Destroy(1);
    }
    CGumpManager::FreeClosedGumps();
    return 0;
}
