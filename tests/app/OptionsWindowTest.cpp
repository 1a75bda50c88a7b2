// The options window and its items: reading the options section into tabs and items bound
// to registry keys, each kind's drawing, clicks and defaults, the colour picker, the tabs
// and scrolling, Apply writing the registry and kv.cfg, the speech filter page (lock,
// password, word and ignore lists) and the macro page (a copy of the macros, key capture,
// Apply handing the copy to the executor).
#include "app/OptionItems.h"
#include "app/OptionRegistry.h"
#include "app/OptionsGump.h"
#include "app/WordLists.h"
#include "app/config.h"
#include "app/multcli.h"
#include "platform/PresentTarget.h"
#include "render/CircleTrans.h"
#include "render/Display.h"
#include "core/CUnicodeString.h"
#include "core/Settings.h"
#include "ingame/PlayerWindows.h"
#include "render/BackBuffer.h"
#include "render/hue.h"
#include "platform/Window.h"
#include "support/HookScope.h"
#include "support/ReportLog.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DesktopFiles.h"
#include "support/datagen/LanguageFiles.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CDumbGump.h"
#include "ui/CWaitingGump.h"
#include "ui/CEditListGump.h"
#include "ui/CGumpManager.h"
#include "ui/CHueGump.h"
#include "ui/CInputControlGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/CUnicodeInputControlGump.h"
#include "ui/MacroEditor.h"
#include "ui/Macros.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::u16string>;

// The section the fake language hooks serve; null: there is none.
const Entries* g_section = nullptr;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool hasLine(const std::string& text, const std::string& line) {
    return text.find(line + "\r\n") != std::string::npos;
}

class OptionsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsToStartValues();
        ClearPendingConfigOptions();
        ConfigRestartNeeded = 0;
        CApp::GetWordLists() = CApp::WordLists{};
        g_section = &m_entries;
        uiHooks.languageSectionCount = [](const char* name) {
            return g_section && std::strcmp(name, "options") == 0 ? int32_t(g_section->size()) : -1;
        };
        uiHooks.languageSectionText = [](const char* name, int32_t i, CUnicodeString* out) {
            if (!g_section || std::strcmp(name, "options") != 0 || i < 0 || size_t(i) >= g_section->size())
                return false;
            out->SetText((*g_section)[size_t(i)].c_str());
            return true;
        };
        InstallOptionsHooks();
        std::ofstream(data.folder() + "kv.cfg", std::ios::binary) << "PlayerName=Ann\r\n";
    }
    void TearDown() override {
        g_section = nullptr;
        ResetSettingsToStartValues();
        ClearPendingConfigOptions();
        CApp::GetWordLists() = CApp::WordLists{};
    }

    OptionsGump* open(const Entries& entries) {
        m_entries = entries;
        auto* g = static_cast<OptionsGump*>(CreateOptionsGump());
        CGump::Link(g, nullptr);
        return g;
    }
    OptionsGump* openDemo() { return open(kvtest::optionsTexts()); }
    // Window point to screen point, through the input driver.
    void click(OptionsGump* g, int32_t lx, int32_t ly) { input.click(g->x + lx, g->y + ly); }
    std::string config() const { return readFile(data.folder() + "kv.cfg"); }

    kvtest::HookScope<UiHooks> uiScope{uiHooks};
    kvtest::HookScope<PlayerWindowHooks> windowScope{playerWindowHooks};
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) {
        kvtest::addListArts(w);
        kvtest::addOptionsArts(w);
    }};
    kvtest::InputDriver input;
    kvtest::ReportLog log;
    Entries m_entries;
};

template <class T>
T* itemAs(OptionsGump* g, size_t index) {
    return index < g->items.size() ? dynamic_cast<T*>(g->items[index].get()) : nullptr;
}

// --- reading the section ---

TEST_F(OptionsWindow, SectionBecomesTabsAndTypedItems) {
    OptionsGump* g = openDemo();
    EXPECT_EQ(g->restartMessage, u"Some changes take effect the next time you start the game.");
    EXPECT_EQ(g->tabNames[0], u"Sound and Music");
    EXPECT_EQ(g->tabDescriptions[9], u"Speech you do not want to see.");
    const struct {
        size_t index;
        const char* kind;
        int32_t tab;
        const char16_t* key;
    } expected[] = {
        {0, "check", 0, u"Sound"},           {3, "check", 0, u"TranslationServerAutomatic"},
        {4, "colour", 1, u"ChatColorText"},  {5, "hue", 1, u"PartyMessageColor"},
        {6, "font", 1, u"ToolTipFont"},      {7, "slider", 1, u"SoundVol"},
        {8, "radio", 1, u"FullScreenRes"},   {17, "label", 4, u""},
    };
    for (const auto& e : expected) {
        ASSERT_LT(e.index, g->items.size());
        OptionItem* item = g->items[e.index].get();
        EXPECT_EQ(item->tab, e.tab) << e.index;
        EXPECT_EQ(item->key, e.key) << e.index;
        const std::string kind = e.kind;
        if (kind == "check") {
            EXPECT_NE(dynamic_cast<CheckboxOptionItem*>(item), nullptr) << e.index;
        }
        if (kind == "colour" || kind == "hue") {
            auto* c = dynamic_cast<ColorOptionItem*>(item);
            ASSERT_NE(c, nullptr) << e.index;
            EXPECT_EQ(c->isHue, kind == "hue" ? 1 : 0);
        }
        if (kind == "font") {
            EXPECT_NE(dynamic_cast<UnifontOptionItem*>(item), nullptr);
        }
        if (kind == "slider") {
            auto* s = dynamic_cast<SliderOptionItem*>(item);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->minimum, 0);
            EXPECT_EQ(s->maximum, 255);
            EXPECT_EQ(s->value, 255); // the saved volume
        }
        if (kind == "radio") {
            EXPECT_NE(dynamic_cast<RadioOptionItem*>(item), nullptr);
        }
        if (kind == "label") {
            EXPECT_TRUE(item->IsLabel());
        }
    }
    EXPECT_EQ(g->ItemsOfTab(9).size(), 4u);
}

TEST_F(OptionsWindow, MalformedSectionsEndTheParseKeepingWhatCameBefore) {
    const Entries head = {u"restart", u"##", u"#TAB2", u"Name", u"Text", u"Sounds", u"#CHECKBOX %Sound"};
    auto with = [&](Entries more) {
        Entries e = head;
        e.insert(e.end(), more.begin(), more.end());
        return e;
    };
    const struct {
        const char* what;
        Entries entries;
        size_t items;    // items read
        int32_t lastTab; // tab of the last item, or the tab whose name must be set
    } cases[] = {
        {"#end in any case", with({u"#eNd", u"More", u"#CHECKBOX %Music"}), 1, 2},
        {"## without a tab digit", with({u"##", u"#TABx", u"N", u"D", u"More", u"#CHECKBOX %Music"}), 1, 2},
        {"## without #TAB", with({u"##", u"TAB3", u"N", u"D"}), 1, 2},
        {"header without a description", with({u"##", u"#TAB3", u"N"}), 1, 2},
        {"a label without a type line", with({u"Lonely"}), 1, 2},
        {"an unknown type", with({u"Odd", u"#WHEEL %Sound", u"After", u"#CHECKBOX %Music"}), 1, 2},
        {"wrong kinds are skipped", with({u"A", u"#CHECKBOX %SoundVol", u"B", u"#COLOR %Sound", u"C", u"#CHECKBOX %Music"}), 2, 2},
        {"an empty key is skipped, a label kept", with({u"A", u"#CHECKBOX", u"B", u"#SLIDER [1-2]", u"C", u"#DUMMY"}), 2, 2},
        {"items before any header", {u"restart", u"Sounds", u"#CHECKBOX %Sound", u"##", u"#TAB1", u"N", u"D"}, 0, -1},
        {"the type keywords keep their case", with({u"A", u"#checkbox %Music"}), 1, 2},
    };
    for (const auto& c : cases) {
        OptionsGump* g = open(c.entries);
        EXPECT_EQ(g->items.size(), c.items) << c.what;
        if (c.lastTab >= 0 && !g->items.empty()) {
            EXPECT_EQ(g->items.back()->tab, c.lastTab) << c.what;
        }
        EXPECT_EQ(g->tabNames[3], u"") << c.what;
        g->Destroy(1);
        CGumpManager::FreeClosedGumps();
    }
    // An empty key is reported.
    EXPECT_TRUE(log.sawPart("without a key"));
}

TEST_F(OptionsWindow, NoSectionGivesTenEmptyTabsAndTheCommandButtons) {
    g_section = nullptr;
    auto* g = static_cast<OptionsGump*>(CreateOptionsGump());
    CGump::Link(g, nullptr);
    EXPECT_TRUE(g->items.empty());
    for (const auto& name : g->tabNames) EXPECT_TRUE(name.empty());
    int buttons = 0;
    for (CGump* c = g->firstChild; c; c = c->nextSibling)
        if (c->IsButton() && c->page == 0) ++buttons;
    EXPECT_EQ(buttons, 4);
    EXPECT_EQ(g->width, 40 + 45 + 555);
    EXPECT_EQ(g->height, 480);
    EXPECT_EQ(g->x, (BackBuffer.width - g->width) / 2);
}

TEST_F(OptionsWindow, RadioChoicesAndSliderRangesFromTheTypeLine) {
    std::u16string thirteen = u"#RADIO [";
    for (int i = 0; i < 13; ++i) thirteen += (i ? u"|" : u"") + std::u16string(1, char16_t(u'a' + i));
    thirteen += u"] %FullScreenRes";
    OptionsGump* g = open({u"r", u"##", u"#TAB0", u"N", u"D",
                           u"A", u"#RADIO [a|b|] %FullScreenRes", u"B", u"#RADIO [|a] %FullScreenRes",
                           u"C", u"#RADIO %FullScreenRes", u"D", thirteen,
                           u"E", u"#SLIDER [5-] %SoundVol", u"F", u"#SLIDER [-9] %SoundVol"});
    const struct {
        size_t index;
        std::vector<std::u16string> choices;
    } radios[] = {{0, {u"a", u"b"}}, {1, {u"", u"a"}}, {2, {}},
                  {3, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l"}}};
    for (const auto& r : radios) {
        auto* item = itemAs<RadioOptionItem>(g, r.index);
        ASSERT_NE(item, nullptr) << r.index;
        ASSERT_EQ(item->choiceCount, int32_t(r.choices.size())) << r.index;
        for (size_t i = 0; i < r.choices.size(); ++i) EXPECT_EQ(item->choices[i], r.choices[i]) << r.index;
        // A saved value among none of the choices selects the first.
        EXPECT_EQ(item->current, r.choices.empty() ? u"" : r.choices[0]) << r.index;
    }
    // No choices: the label alone, and clicks change nothing.
    auto* none = itemAs<RadioOptionItem>(g, 2);
    CheckboxOptionItem sameLabel(0, u"C", u"Sound", g);
    EXPECT_EQ(none->Measure(), sameLabel.Measure());
    none->Click(70, 500, 0);
    EXPECT_EQ(none->current, u"");
    auto* s1 = itemAs<SliderOptionItem>(g, 4);
    auto* s2 = itemAs<SliderOptionItem>(g, 5);
    ASSERT_TRUE(s1 && s2);
    EXPECT_EQ(s1->minimum, 5);
    EXPECT_EQ(s1->maximum, 0);
    EXPECT_EQ(s2->minimum, 0);
    EXPECT_EQ(s2->maximum, 9);
}

// --- the items ---

TEST_F(OptionsWindow, CheckBoxFlipsOnlyInsideItsArtAndAppliesWithTheTranslationSwitches) {
    OptionsGump* g = openDemo();
    auto* sound = itemAs<CheckboxOptionItem>(g, 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->ticked, 1);
    // The art is 16 x 16 at x 70 of the item's top.
    const struct {
        int32_t x, y;
        uint8_t ticked;
    } clicks[] = {{69, 5, 1}, {70, 0, 0}, {85, 15, 1}, {86, 5, 1}, {75, 16, 1}, {75, -1, 1}};
    for (const auto& c : clicks) {
        EXPECT_EQ(sound->Click(c.x, 200 + c.y, 200), 0);
        EXPECT_EQ(sound->ticked, c.ticked) << c.x << "," << c.y;
    }
    // Drawn from art 210 off, 211 on.
    FrameBitmap face(600, 480);
    sound->Draw(face, 120, ScreenRect{0, 0, 600, 480});
    EXPECT_EQ(face.at(70 + 3, 120 + 3), data.artPixel(211, 3, 3));
    // Nothing reaches the registry before Apply.
    sound->ticked = 0;
    EXPECT_EQ(Sound, 1);
    sound->Apply();
    EXPECT_EQ(Sound, 0);

    auto* translate = itemAs<CheckboxOptionItem>(g, 3);
    ASSERT_NE(translate, nullptr);
    // The switches follow the setting, from the check box and from the configuration file.
    for (uint8_t ticked : {0, 1, 0}) {
        translate->ticked = ticked;
        translate->Apply();
        EXPECT_EQ(TranslationAutomaticOn, ticked);
        EXPECT_EQ(TranslationAutomaticOff, 1 - ticked);
    }
    for (const char* value : {"on", "off"}) {
        std::ofstream(data.folder() + "kv.cfg", std::ios::binary) << "TranslationServerAutomatic=" << value << "\r\n";
        ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
        const uint8_t on = std::strcmp(value, "on") == 0 ? 1 : 0;
        EXPECT_EQ(TranslationServerAutomatic, on);
        EXPECT_EQ(TranslationAutomaticOn, on);
        EXPECT_EQ(TranslationAutomaticOff, 1 - on);
    }
}

TEST_F(OptionsWindow, SwatchShowsTheColourOrHueAndThePickerReportsBack) {
    OptionsGump* g = openDemo();
    auto* colour = itemAs<ColorOptionItem>(g, 4);
    auto* hue = itemAs<ColorOptionItem>(g, 5);
    ASSERT_TRUE(colour && hue);
    const ScreenRect all{0, 0, 600, 480};
    const struct {
        ColorOptionItem* item;
        int32_t value;
        uint8_t wide;
        uint16_t expected;
    } swatches[] = {
        {colour, 0x03E0, 0, 0x03E1},
        {colour, 0x7C1F, 1, uint16_t(((0x7C1F & 0x7FE0) << 1) | 0x1F | 1)},
        {colour, 0, 0, 1},
        {hue, 5, 0, uint16_t(HueManager::GetHueByNumber(5).colors[16] | 1)},
    };
    for (const auto& s : swatches) {
        s.item->colour = s.value;
        use565 = s.wide;
        FrameBitmap face(600, 480);
        s.item->Draw(face, 150, all);
        // The rim is the art's; the hole takes the colour.
        EXPECT_EQ(face.at(70, 150), s.wide ? Widen565(0x4210) : 0x4210) << s.value;
        EXPECT_EQ(face.at(70 + 10, 150 + 10), s.expected) << s.value;
    }
    use565 = 0;

    // A click outside the swatch opens nothing; inside, one picker.
    colour->Click(100, 160, 150);
    EXPECT_EQ(g->openPicker, nullptr);
    colour->Click(75, 155, 150);
    CGump* picker = g->openPicker;
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->IsHueGump());
    EXPECT_TRUE(kvtest::isTopLevel(picker));
    // A second click, anywhere on a swatch item, only brings it back onto the screen.
    picker->x = -300;
    hue->Click(100, 160, 150);
    EXPECT_EQ(g->openPicker, picker);
    EXPECT_EQ(picker->x, 0);
    EXPECT_EQ(g->pendingColorItem, colour);

    // A cancel changes nothing; hue 5 stores colour 16 of hue 5 for a colour item and 5
    // for a hue item.
    colour->colour = 0x1234;
    g->OnColorPicked(-1);
    EXPECT_EQ(colour->colour, 0x1234);
    EXPECT_EQ(g->pendingColorItem, nullptr);
    g->pendingColorItem = colour;
    g->OnColorPicked(5);
    EXPECT_EQ(colour->colour, HueManager::GetHueByNumber(5).colors[16]);
    g->pendingColorItem = hue;
    g->OnColorPicked(5);
    EXPECT_EQ(hue->colour, 5);
    picker->Destroy(1);
}

TEST_F(OptionsWindow, FontAndRadioRowsClampAboveAndBelow) {
    OptionsGump* g = openDemo();
    auto* font = itemAs<UnifontOptionItem>(g, 6);
    auto* radio = itemAs<RadioOptionItem>(g, 8);
    ASSERT_TRUE(font && radio);
    const int32_t top = 200;
    const int32_t h = font->Measure() - 76; // the label's height
    const struct {
        int32_t y;
        int32_t fontRow;
        const char16_t* choice;
    } rows[] = {{top - 50, 0, u"640x480"}, {top + h + 10, 0, u"640x480"}, {top + h + 30, 1, u"800x600"},
                {top + h + 55, 2, u"800x600"}, {top + 1000, 2, u"800x600"}};
    for (const auto& r : rows) {
        EXPECT_EQ(font->Click(0, r.y, top), 1);
        EXPECT_EQ(font->font, r.fontRow) << r.y;
        EXPECT_EQ(radio->Click(0, r.y, top), 1);
        EXPECT_EQ(radio->current, r.choice) << r.y;
    }
    EXPECT_EQ(radio->Measure(), h + 25 * 2 + 1);
}

TEST_F(OptionsWindow, SliderFollowsTheTrackAndKeepsLargeValuesInRange) {
    OptionsGump* g = openDemo();
    auto* slider = itemAs<SliderOptionItem>(g, 7);
    ASSERT_NE(slider, nullptr);
    // Track: 10 + 3 x 20 + 10 = 80 pixels from x 70.
    const struct {
        int32_t x, value;
    } clicks[] = {{0, 0}, {70, 0}, {71, 3}, {110, 127}, {149, 251}, {150, 255}, {5000, 255}};
    for (const auto& c : clicks) {
        EXPECT_EQ(slider->Click(c.x, 0, 0), 1);
        EXPECT_EQ(slider->value, c.value) << c.x;
    }
    // The knob: (value - min) x (80 - 8) / range + 70.
    slider->value = 255;
    EXPECT_EQ(slider->KnobX(), 142);
    slider->value = 2147483647; // a saved value outside the range: no overflow
    EXPECT_EQ(slider->KnobX(), int32_t(int64_t(2147483647) * 72 / 255 + 70));
    FrameBitmap face(600, 480);
    slider->Draw(face, 100, ScreenRect{0, 0, 600, 480}); // drawn within the clip
    slider->minimum = slider->maximum = 7;
    EXPECT_EQ(slider->KnobX(), 70);
    EXPECT_EQ(slider->Click(100, 0, 0), 1);
    EXPECT_EQ(slider->value, 7);
}

TEST_F(OptionsWindow, ResetTakesDefaultsAndRedrawsOnlyOnChange) {
    OptionsGump* g = openDemo();
    g->SelectTab(1);
    g->ResetToDefaults(); // the start values are not all defaults
    g->ResetToDefaults();
    EXPECT_EQ(g->needsRedraw, 0);
    auto* slider = itemAs<SliderOptionItem>(g, 7);
    auto* radio = itemAs<RadioOptionItem>(g, 8);
    slider->value = 3;
    radio->current = u"800x600";
    g->ResetToDefaults();
    EXPECT_EQ(g->needsRedraw, 1);
    EXPECT_EQ(slider->value, GetDefaultIntConfigOption(u"SoundVol"));
    EXPECT_EQ(radio->current, GetDefaultRadioConfigOption(u"FullScreenRes"));
    // Only the current tab.
    auto* sound = itemAs<CheckboxOptionItem>(g, 0);
    sound->ticked = 0;
    g->ResetToDefaults();
    EXPECT_EQ(sound->ticked, 0);
}

// --- the window ---

TEST_F(OptionsWindow, TabsAreHitOnlyOnTheirArtsOpaquePixels) {
    OptionsGump* g = openDemo();
    EXPECT_EQ(g->currentTab, 0);
    // Tab 2 stands at (10, 177); its top-left 6 x 6 is transparent.
    click(g, 10 + 2, 177 + 2);
    EXPECT_EQ(g->currentTab, 0);
    click(g, 10 + 20, 177 + 30);
    EXPECT_EQ(g->currentTab, 2);
    // Tab 7 on the right side.
    click(g, g->width - 57 + 20, 45 + 66 * 2 + 30);
    EXPECT_EQ(g->currentTab, 7);
    // The current tab is drawn from the first art of its pair.
    EXPECT_EQ(g->frames[0]->at(g->width - 57 + 20, 45 + 66 * 2 + 30), data.artPixel(229, 20, 30));
    EXPECT_EQ(g->frames[0]->at(10 + 20, 177 + 30), data.artPixel(222, 20, 30));
}

TEST_F(OptionsWindow, ItemsBelowTheBottomScrollIntoView) {
    Entries e = {u"r", u"##", u"#TAB0", u"N", u"D"};
    for (int i = 0; i < 30; ++i) {
        e.push_back(u"Item");
        e.push_back(u"#CHECKBOX %Sound");
    }
    OptionsGump* g = open(e);
    EXPECT_EQ(g->scrollRange, 29);
    const int32_t h = g->items[0]->Measure();
    const int32_t fit = (OptionsGump::ITEMS_BOTTOM - OptionsGump::ITEMS_TOP) / h;
    // The row below the last one that fits is not drawn.
    const int32_t belowY = OptionsGump::ITEMS_TOP + fit * h + 2;
    ASSERT_LT(belowY + 10, 405);
    EXPECT_EQ(g->frames[0]->at(73, OptionsGump::ITEMS_TOP + 2), data.artPixel(211, 3, 2));
    EXPECT_NE(g->frames[0]->at(73, belowY), data.artPixel(211, 3, 2));
    // Steps stop at both ends; the last item can reach the top.
    g->ScrollStep(0, nullptr);
    EXPECT_EQ(g->firstShownItem, 0);
    for (int i = 0; i < 40; ++i) g->ScrollStep(1, nullptr);
    EXPECT_EQ(g->firstShownItem, 29);
    // The thumb: position x range / length; a length of 0 changes nothing.
    g->OnScrollThumb(50, 100, nullptr);
    EXPECT_EQ(g->firstShownItem, 14);
    g->OnScrollThumb(50, 0, nullptr);
    EXPECT_EQ(g->firstShownItem, 14);
    // A press on the first shown row flips item 14.
    auto* item = itemAs<CheckboxOptionItem>(g, 14);
    const uint8_t before = item->ticked;
    click(g, 72, OptionsGump::ITEMS_TOP + 2);
    EXPECT_NE(item->ticked, before);
    // A tab without items has no range.
    g->SelectTab(3);
    EXPECT_EQ(g->scrollRange, 0);
    EXPECT_EQ(g->firstShownItem, 0);
}

TEST_F(OptionsWindow, SliderFollowsThePointerOffItsBandUntilRelease) {
    OptionsGump* g = openDemo();
    click(g, 10 + 20, 45 + 66 + 30); // tab 1
    ASSERT_EQ(g->currentTab, 1);
    auto* slider = itemAs<SliderOptionItem>(g, 7);
    // Find the slider's top as the window lays the tab out.
    int32_t top = OptionsGump::ITEMS_TOP;
    for (size_t i = 4; i < 7; ++i) top += g->items[i]->Measure();
    input.press(g->x + 80, g->y + top + 1);
    EXPECT_EQ(g->capturedItem, slider);
    EXPECT_EQ(slider->value, 31); // 255 x 10 / 80
    input.move(g->x + 5, g->y + 20); // far off its band, left of the track
    input.run(50);
    EXPECT_EQ(slider->value, 0);
    input.move(g->x + 400, g->y + 300);
    input.run(50);
    EXPECT_EQ(slider->value, 255);
    input.release(g->x + 400, g->y + 300);
    EXPECT_EQ(g->capturedItem, nullptr);
    input.move(g->x + 70, g->y + 300);
    input.run(50);
    EXPECT_EQ(slider->value, 255);
}

TEST_F(OptionsWindow, ASecondRequestRaisesTheOpenWindow) {
    OptionsGump* g = openDemo();
    g->x = -400;
    auto* other = kvtest::linked<kvtest::ControlOwner>(nullptr, 0, 0, 50, 50);
    EXPECT_EQ(CGumpManager::topGump, other);
    CGump* again = playerWindowHooks.makeOptionsGump();
    EXPECT_EQ(again, g);
    EXPECT_EQ(CGumpManager::topGump, g);
    EXPECT_EQ(g->x, 0);
    // Closing forgets it; the next request makes a new one.
    g->Destroy(1);
    CGumpManager::FreeClosedGumps();
    CGump* fresh = playerWindowHooks.makeOptionsGump();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsOptionsGump());
    CGump::Link(fresh, nullptr);
}

TEST_F(OptionsWindow, ApplyWritesTheRegistryAndKvCfgAndAFreshStartShowsThem) {
    OptionsGump* g = openDemo();
    itemAs<CheckboxOptionItem>(g, 0)->ticked = 0;   // Sound off
    itemAs<SliderOptionItem>(g, 7)->value = 100;     // SoundVol
    itemAs<RadioOptionItem>(g, 8)->current = u"800x600";
    itemAs<ColorOptionItem>(g, 4)->colour = 0x03E0;
    // Closing without Apply changes nothing.
    EXPECT_EQ(Sound, 1);
    g->HandleButtonPress(OptionsGump::APPLY);
    EXPECT_EQ(Sound, 0);
    EXPECT_EQ(SoundVol, 100);
    const std::string cfg = config();
    for (const char* line : {"PlayerName=Ann", "Sound=off", "SoundVol=100", "FullScreenRes=800x600",
                             "ChatColorText=#00f800"})
        EXPECT_TRUE(hasLine(cfg, line)) << line << "\n" << cfg;
    EXPECT_TRUE(log.sawPart("OptionsGump::Apply: save config options."));
    // Nothing here needs a restart: no notice.
    EXPECT_FALSE(CGumpManager::topGump && CGumpManager::topGump->IsWaitingGump());
    g->HandleButtonPress(OptionsGump::CLOSE);
    CGumpManager::FreeClosedGumps();
    EXPECT_EQ(OptionsGump::Current(), nullptr);

    ResetSettingsToStartValues();
    ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
    OptionsGump* again = openDemo();
    EXPECT_EQ(itemAs<CheckboxOptionItem>(again, 0)->ticked, 0);
    EXPECT_EQ(itemAs<SliderOptionItem>(again, 7)->value, 100);
    EXPECT_EQ(itemAs<RadioOptionItem>(again, 8)->current, u"800x600");
    EXPECT_EQ(itemAs<ColorOptionItem>(again, 4)->colour, 0x03E0);
}

TEST_F(OptionsWindow, RestartNoticeOnlyWhenThatApplyRaisedTheFlag) {
    OptionsGump* g = openDemo();
    ConfigRestartNeeded = 1; // left from earlier: cleared by Apply
    g->Apply();
    EXPECT_FALSE(CGumpManager::topGump->IsWaitingGump());
    auto* size = itemAs<RadioOptionItem>(g, 9);
    ASSERT_NE(size, nullptr);
    size->current = u"800x600";
    g->Apply();
    ASSERT_NE(CGumpManager::topGump, nullptr);
    EXPECT_TRUE(CGumpManager::topGump->IsWaitingGump());
    EXPECT_EQ(static_cast<CWaitingGump*>(CGumpManager::topGump)->textW, g->restartMessage);
}

// The display page's settings act when applied, without a restart: the full-screen box
// enters full screen and leaves it again, the radius slider sizes the circle of
// transparency; the 5-6-5 box, a setting for the next start, is kept pending with the
// restart notice.
TEST_F(OptionsWindow, FullScreenAndTheRadiusActOnApplyAnd565WaitsForTheRestart) {
    plat::MemoryPresentTarget target;
    Display::SetPresentTarget(&target);
    plat::setWindowProc(MainWndProc);
    OptionsGump* g = openDemo();
    auto* full = itemAs<CheckboxOptionItem>(g, 11);
    auto* radius = itemAs<SliderOptionItem>(g, 13);
    auto* colours = itemAs<CheckboxOptionItem>(g, 14);
    ASSERT_TRUE(full && radius && colours);
    ASSERT_EQ(full->key, u"FullScreen");
    ASSERT_EQ(radius->key, u"CircleTransRadius");
    ASSERT_EQ(colours->key, u"Use565$");
    full->ticked = 1;
    radius->value = 100;
    g->Apply();
    EXPECT_TRUE(Display::IsFullScreenActive());
    EXPECT_TRUE(target.isFullScreen());
    EXPECT_EQ(CircleTrans::Get().radius, 100);
    EXPECT_FALSE(CGumpManager::topGump && CGumpManager::topGump->IsWaitingGump());
    full->ticked = 0;
    colours->ticked = 1;
    g->Apply();
    EXPECT_FALSE(Display::IsFullScreenActive());
    EXPECT_FALSE(target.isFullScreen());
    EXPECT_EQ(GetSavedBoolConfigOption(u"Use565$"), 1);
    EXPECT_EQ(use565, 0);
    ASSERT_NE(CGumpManager::topGump, nullptr);
    EXPECT_TRUE(CGumpManager::topGump->IsWaitingGump());
    plat::setWindowProc(nullptr);
    Display::SetPresentTarget(nullptr);
    CircleTrans::SetRadius(64);
}

TEST_F(OptionsWindow, CloseButtonsCloseTheWindowAndForgetAnOpenPicker) {
    OptionsGump* g = openDemo();
    itemAs<ColorOptionItem>(g, 4)->Click(75, 155, 150);
    CGump* picker = g->openPicker;
    ASSERT_NE(picker, nullptr);
    itemAs<CheckboxOptionItem>(g, 0)->ticked = 0;
    g->HandleButtonPress(OptionsGump::APPLY_AND_CLOSE);
    EXPECT_FALSE(g->IsAlive());
    EXPECT_FALSE(picker->IsAlive());
    EXPECT_EQ(Sound, 0);
    CGumpManager::FreeClosedGumps();
    // A late report from a picker reaches no window.
    uiHooks.optionsColorPicked(5);
}

// --- the filter page ---

class FilterPage : public OptionsWindow {
protected:
    CInputControlGump* ignoreRow(OptionsGump* g, int32_t i) {
        return static_cast<CInputControlGump*>(g->ignoreList->Row(i));
    }
    CUnicodeInputControlGump* wordRow(OptionsGump* g, int32_t i) {
        return static_cast<CUnicodeInputControlGump*>(g->profanityList->Row(i));
    }
};

TEST_F(FilterPage, LockAsksForThePasswordWithCase) {
    const struct {
        const char* password;
        const char* typed;
        bool opens;
    } cases[] = {{"Secret", "Secret", true}, {"Secret", "secret", false}, {"", "", true}, {"", "x", false}};
    for (const auto& c : cases) {
        FilterPWOn = 1;
        std::strcpy(FilterPassword, c.password);
        OptionsGump* g = openDemo();
        ASSERT_NE(g->passwordPromptField, nullptr);
        g->SelectTab(9);
        EXPECT_EQ(g->page, OptionsGump::PROMPT_PAGE);
        g->passwordPromptField->SetText(c.typed);
        g->HandleButtonPress(OptionsGump::PROMPT_OK);
        EXPECT_EQ(g->page, c.opens ? 9 : OptionsGump::PROMPT_PAGE) << c.password << "/" << c.typed;
        const bool box = CGumpManager::topGump && CGumpManager::topGump->IsWaitingGump();
        EXPECT_EQ(box, !c.opens);
        // Leaving the tab and coming back shows the prompt again.
        g->SelectTab(0);
        EXPECT_EQ(g->page, 0);
        g->SelectTab(9);
        EXPECT_EQ(g->page, OptionsGump::PROMPT_PAGE);
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
    }
    // Without the lock: no prompt.
    FilterPWOn = 0;
    OptionsGump* g = openDemo();
    EXPECT_EQ(g->passwordPromptField, nullptr);
    g->SelectTab(9);
    EXPECT_EQ(g->page, 9);
}

TEST_F(FilterPage, NewPasswordIsSavedAtOnceInTheProtectedForm) {
    std::strcpy(FilterPassword, "old");
    OptionsGump* g = openDemo();
    g->SelectTab(9);
    g->HandleButtonPress(OptionsGump::SET_PASSWORD);
    EXPECT_EQ(g->page, OptionsGump::NEW_PASSWORD_PAGE);
    g->newPasswordField->SetText("Fresh1");
    g->confirmPasswordField->SetText("Fresh2");
    g->HandleButtonPress(OptionsGump::PASSWORD_OK);
    EXPECT_STREQ(FilterPassword, "old");
    EXPECT_EQ(g->page, OptionsGump::NEW_PASSWORD_PAGE);
    // The fields are emptied when the page is entered again; cancel goes back.
    g->HandleButtonPress(OptionsGump::SET_PASSWORD);
    EXPECT_STREQ(g->newPasswordField->text, "");
    g->HandleButtonPress(OptionsGump::PASSWORD_CANCEL);
    EXPECT_EQ(g->page, 9);
    g->HandleButtonPress(OptionsGump::SET_PASSWORD);
    g->newPasswordField->SetText("Fresh1");
    g->confirmPasswordField->SetText("Fresh1");
    g->HandleButtonPress(OptionsGump::PASSWORD_OK);
    EXPECT_STREQ(FilterPassword, "Fresh1");
    EXPECT_EQ(g->page, 9);
    const std::string cfg = config();
    EXPECT_EQ(cfg.find("Fresh1"), std::string::npos) << cfg; // never in the clear
    ASSERT_NE(cfg.find("FilterPassword="), std::string::npos) << cfg;
    // A later Apply keeps it, and a fresh start reads it back plain.
    g->Apply();
    FilterPassword[0] = 0;
    ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
    EXPECT_STREQ(FilterPassword, "Fresh1");
}

TEST_F(FilterPage, CaptionGivesWayToTheWordListForGood) {
    OptionsGump* g = openDemo();
    g->SelectTab(9);
    ASSERT_NE(g->profanityCaption, nullptr);
    EXPECT_EQ(g->profanityList->page, OptionsGump::HIDDEN_PAGE);
    EXPECT_EQ(g->profanityCaption->page, 9);
    g->HandleButtonPress(OptionsGump::EDIT_WORDS);
    EXPECT_EQ(g->profanityList->page, 9);
    EXPECT_EQ(g->profanityCaption->page, OptionsGump::HIDDEN_PAGE);
    EXPECT_EQ(g->profanityCaptionButton->page, OptionsGump::HIDDEN_PAGE);
    g->SelectTab(0);
    g->SelectTab(9);
    EXPECT_EQ(g->profanityCaption->page, OptionsGump::HIDDEN_PAGE);
    // The four labels of the tab are pictures on the page.
    int pictures = 0;
    for (CGump* c = g->firstChild; c; c = c->nextSibling)
        if (c != g->profanityCaption && c->page == 9 && std::strcmp(c->label, "dumb gump") == 0) ++pictures;
    EXPECT_EQ(pictures, 4);
}

TEST_F(FilterPage, ApplyStoresFullListsAndDropsOnlyTheTrailingRow) {
    CApp::WordLists& lists = CApp::GetWordLists();
    const struct {
        int32_t players, words;
    } sizes[] = {{0, 0}, {3, 2}, {20, 80}};
    for (const auto& s : sizes) {
        lists = CApp::WordLists{};
        for (int32_t i = 0; i < s.players; ++i) {
            std::snprintf(lists.ignored[i].name, sizeof lists.ignored[i].name, "Player%d", int(i));
            lists.ignored[i].serial = uint32_t(100 + i);
        }
        lists.ignoredCount = s.players;
        for (int32_t i = 0; i < s.words; ++i) {
            const std::u16string w = u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(size_t(i / 26), u'x');
            std::copy(w.begin(), w.end(), lists.obscene[i]);
        }
        lists.obsceneCount = s.words;
        OptionsGump* g = openDemo();
        // The trailing rows exist only while there is room.
        EXPECT_EQ(g->ignoreList->RowCount(), std::min(s.players + 1, 20));
        EXPECT_EQ(g->profanityList->RowCount(), std::min(s.words + 1, 80));
        lists = CApp::WordLists{};
        g->Apply();
        EXPECT_EQ(lists.ignoredCount, s.players);
        EXPECT_EQ(lists.obsceneCount, s.words);
        if (s.players == 20) {
            EXPECT_STREQ(lists.ignored[19].name, "Player19");
            EXPECT_EQ(lists.ignored[19].serial, 119u);
        }
        if (s.words == 80) {
            EXPECT_EQ(lists.obscene[79][0], u'w');
        }
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
    }
}

TEST_F(FilterPage, LongWordsFitTheirSlotsAndDefaultsEmptyTheList) {
    OptionsGump* g = openDemo();
    g->SelectTab(9);
    wordRow(g, 0)->SetText(std::u16string(30, u'q').c_str());
    g->Apply();
    CApp::WordLists& lists = CApp::GetWordLists();
    ASSERT_EQ(lists.obsceneCount, 1);
    EXPECT_EQ(std::u16string(lists.obscene[0]), std::u16string(29, u'q'));
    // Defaults on tab 9: the filter off, the words gone, one empty row; the ignore list
    // and the lock untouched.
    g->obscenityToggle->isOn = 1;
    g->ResetToDefaults();
    EXPECT_EQ(g->obscenityToggle->isOn, 0);
    EXPECT_EQ(g->profanityList->RowCount(), 1);
    EXPECT_EQ(wordRow(g, 0)->text[0], 0);
    EXPECT_EQ(g->ignoreList->RowCount(), 1);
    g->Apply();
    EXPECT_EQ(lists.obsceneCount, 0);
    EXPECT_EQ(ObscenityFilter, 0);
}

// --- the macro page ---

class MacroPage : public OptionsWindow {
protected:
    static constexpr uint32_t F5 = plat::VK_F1 + 4, F6 = plat::VK_F1 + 5, F7 = plat::VK_F1 + 6;
    void SetUp() override {
        OptionsWindow::SetUp();
        CApp::SetKeyNames(kvtest::configText(kvtest::keyNameLines()));
        g_written.clear();
        g_ran.clear();
        macroHooks.writeMacroFile = [](const std::string& bytes) {
            g_written = bytes;
            return true;
        };
        macroHooks.executeAction = [](CApp::Macro* m, int32_t i) {
            g_ran.push_back(m->actions[i]);
            return 1;
        };
        std::string file = "F5 0 0 0\r\nSay hello\r\nBow \r\n########\r\nF7 1 0 1\r\nWar/Peace \r\n########\r\nF8 0 0 0\r\n";
        for (int i = 0; i < 10; ++i) file += "Bow \r\n";
        CApp::ReplaceMacros(CApp::ParseMacroText(file + "########\r\n"));
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        CApp::FreeMacros();
        OptionsWindow::TearDown();
    }
    OptionsGump* openMacros() {
        OptionsGump* g = openDemo();
        g->SelectTab(OptionsGump::MACRO_TAB);
        return g;
    }
    // What the page shows: key name, ctrl/alt/shift and the number of rows.
    static std::string shown(OptionsGump* g) {
        return std::string(g->macroKeyField->text) + " " + std::to_string(g->ctrlToggle->isOn) +
               std::to_string(g->altToggle->isOn) + std::to_string(g->shiftToggle->isOn) + " " +
               std::to_string(g->macroList->Rows().size());
    }
    // Sets a row's action (and its text) as the row's fields report it.
    static void setRow(CMacroCmdGump* row, int32_t code, const char* text) {
        row->actionField->value = code;
        row->OnChildChanged(row->actionField);
        if (text && row->textField) {
            row->textField->SetText(text);
            row->OnChildChanged(row->textField);
        }
    }

    kvtest::HookScope<MacroHooks> macroScope{macroHooks};
    static inline std::string g_written;
    static inline std::vector<CApp::MacroAction> g_ran;
};

TEST_F(MacroPage, ShowsTheCopyOneMacroAtATimeAndStepsThroughIt) {
    OptionsGump* g = openMacros();
    EXPECT_EQ(g->page, OptionsGump::MACRO_TAB);
    ASSERT_NE(g->macroCopy, nullptr);
    EXPECT_NE(g->macroCopy, CApp::macroList);
    EXPECT_EQ(shown(g), "F5 000 3"); // two actions and the trailing empty row
    // Next and previous stop at the ends; ten actions leave no trailing row.
    const struct {
        int32_t button;
        const char* shows;
    } steps[] = {{OptionsGump::PREVIOUS_MACRO, "F5 000 3"}, {OptionsGump::NEXT_MACRO, "F7 101 2"},
                 {OptionsGump::NEXT_MACRO, "F8 000 10"}, {OptionsGump::NEXT_MACRO, "F8 000 10"},
                 {OptionsGump::PREVIOUS_MACRO, "F7 101 2"}};
    for (const auto& s : steps) {
        g->HandleButtonPress(s.button);
        EXPECT_EQ(shown(g), s.shows) << s.button;
    }
    // The macro shown survives tab changes; the tab's six labels are pictures on its page.
    g->SelectTab(0);
    EXPECT_EQ(g->page, 0);
    g->SelectTab(OptionsGump::MACRO_TAB);
    EXPECT_EQ(shown(g), "F7 101 2");
    int pictures = 0;
    for (CGump* c = g->firstChild; c; c = c->nextSibling)
        if (c->page == OptionsGump::MACRO_TAB && std::strcmp(c->label, "dumb gump") == 0) ++pictures;
    EXPECT_EQ(pictures, 6);
}

TEST_F(MacroPage, AMacroMadeOnThePageAndAppliedIsWhatTheKeyRuns) {
    OptionsGump* g = openMacros();
    g->HandleButtonPress(OptionsGump::NEW_MACRO);
    EXPECT_EQ(shown(g), " 000 1");
    // Ctrl on, then the key field takes F6: the name shows, nothing is typed, no macro runs.
    click(g, 258 + 5, 186 + 5);
    EXPECT_EQ(g->currentMacro->ctrl, 1);
    click(g, 143 + 10, 163 + 5);
    ASSERT_EQ(CGumpManager::focusGump, g->macroKeyField);
    input.key('A');
    EXPECT_EQ(std::string(g->macroKeyField->text), "A");
    input.key(F5); // the first macro's key: captured, not run
    input.key(F6);
    EXPECT_EQ(shown(g), "F6 100 1");
    EXPECT_EQ(g->currentMacro->virtualKey, int32_t(F6));
    setRow(g->macroList->Rows().back(), CApp::MACRO_SAY, "hi");
    EXPECT_EQ(g->currentMacro->actionCount, 1);
    EXPECT_EQ(g->macroList->Rows().size(), 2u); // the list grew a trailing row
    input.run(200);
    EXPECT_TRUE(g_ran.empty());
    // Nothing reached the executor's list before Apply.
    EXPECT_EQ(CApp::MacroCount(), 3);

    click(g, 453 + 5, 405 + 5); // apply and close
    input.run(50);
    EXPECT_TRUE(log.sawPart("OptionsGump::Apply: handle macros."));
    EXPECT_TRUE(log.sawPart("OptionsGump::Apply: save macros."));
    ASSERT_EQ(CApp::MacroCount(), 4);
    EXPECT_NE(g_written.find("########\r\nF6 1 0 0\r\nSay hi\r\n########\r\n"), std::string::npos) << g_written;
    EXPECT_EQ(OptionsGump::Current(), nullptr);
    EXPECT_EQ(CGumpManager::focusGump, nullptr); // the closed window's field lost the focus
    // Ctrl + F6 in the game runs it.
    input.key(plat::VK_CONTROL, true);
    input.key(F6);
    input.run(300);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].code, CApp::MACRO_SAY);
    EXPECT_EQ(g_ran[0].text, "hi");
}

TEST_F(MacroPage, DeletingAndClosingWithoutApplyLeaveTheListAlone) {
    OptionsGump* g = openMacros();
    g->HandleButtonPress(OptionsGump::DELETE_MACRO); // the first: the second becomes current
    EXPECT_EQ(shown(g), "F7 101 2");
    g->HandleButtonPress(OptionsGump::NEXT_MACRO);
    g->HandleButtonPress(OptionsGump::DELETE_MACRO); // the last: the one before it
    EXPECT_EQ(shown(g), "F7 101 2");
    g->HandleButtonPress(OptionsGump::DELETE_MACRO); // the only one: none is left
    EXPECT_EQ(g->currentMacro, nullptr);
    EXPECT_EQ(shown(g), " 000 1");
    // Without a macro, the toggles, rows and buttons change nothing.
    g->ctrlToggle->isOn = 1;
    g->OnChildChanged(g->ctrlToggle);
    setRow(g->macroList->Rows().back(), CApp::MACRO_BOW, nullptr);
    for (int32_t b : {OptionsGump::DELETE_MACRO, OptionsGump::NEXT_MACRO, OptionsGump::PREVIOUS_MACRO})
        g->HandleButtonPress(b);
    EXPECT_EQ(g->macroCopy, nullptr);
    g->HandleButtonPress(OptionsGump::CLOSE);
    CGumpManager::FreeClosedGumps();
    EXPECT_EQ(CApp::MacroCount(), 3);
    EXPECT_EQ(CApp::macroList->actions[0].text, "hello");
    EXPECT_TRUE(g_written.empty());
}

TEST_F(MacroPage, ApplyUnderARunningMacroStopsItFirst) {
    OptionsGump* g = openMacros();
    g->HandleButtonPress(OptionsGump::DELETE_MACRO);
    CApp::StartMacro(0);
    ASSERT_TRUE(CApp::macroRun.isRunning);
    g->Apply();
    EXPECT_FALSE(CApp::macroRun.isRunning);
    EXPECT_EQ(CApp::macroRun.running, nullptr);
    ASSERT_EQ(CApp::MacroCount(), 2);
    EXPECT_EQ(CApp::macroList->virtualKey, int32_t(F7));
    // The list is the executor's own: the window's copy is not shared.
    EXPECT_NE(CApp::macroList, g->macroCopy);
    input.run(300);
    EXPECT_TRUE(g_ran.empty());
}

} // namespace
