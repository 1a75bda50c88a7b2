/*
 * Checks the colour arithmetic, the tables read at startup, and the hue table with its patches.
 * The tests share static state: GraphicManager's pixel format and window size, HueManager's 3000
 * entries, and the settings. A test that switches the format, the window size or a setting puts it
 * back before it ends, because the next test in the process sees the same statics. Tests that need
 * files create an InstallFolder, write into it and only then call startup, which reads what the
 * newest folder holds.
 */
#include "core/KVReport.h"
#include "core/Settings.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "render/hue.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/datagen/RenderData.h"
#include "support/render/RenderTestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Colour, MakeColor16AndWidening) {
    GraphicManager::setUse565(false);
    EXPECT_EQ(MakeColor16(255, 255, 255), 0x7fff);
    // Each channel drops its low three bits: 8, 16, 24 become 1, 2, 3, packed as 1 << 10 | 2 << 5
    // | 3 = 0x0443.
    EXPECT_EQ(MakeColor16(8, 16, 24), 0x0443);
    EXPECT_EQ(MakeColor16(7, 7, 7), 0);
    // Red and green move up one bit and the new lowest green bit stays 0, so white widens to
    // 0xffdf and not 0xffff.
    EXPECT_EQ(Widen555To565(0x7fff), 0xffdf);
    EXPECT_EQ(Widen555To565(0x001f), 0x001f);
    EXPECT_EQ(Widen555To565(0x03e0), 0x07c0);
    // The pairwise widening agrees with the single-pixel one, odd counts included.
    std::vector<uint16_t> src(33), dst(33);
    // i * 997 reaches at most 31904, below 0x8000, so bit 15 is set on exactly the odd pixels.
    // With 33 pixels, one is left over after 16 pairs.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint16_t(i * 997 + 0x8000 * (i & 1));
    WidenPixels565(dst.data(), src.data(), int32_t(src.size()));
    for (size_t i = 0; i < src.size(); ++i) EXPECT_EQ(dst[i], Widen555To565(src[i])) << i;
}

TEST(Colour, BlendConstantsAreSetWhateverUse565Reads) {
    for (bool on : {true, false}) {
        // Zeroed first, so the value checked below must come from this call and not from the
        // previous round.
        GraphicManager::blendMaskHalf = 0;
        GraphicManager::setUse565(on);
        // 0x7fff without the lowest bit of each channel; the quarter mask drops the lowest two
        // bits, and the shifted mask is this one moved right by one.
        EXPECT_EQ(GraphicManager::blendMaskHalf, 0x7bde);
        EXPECT_EQ(GraphicManager::blendMaskQuarter, 0x739c);
        EXPECT_EQ(GraphicManager::blendMaskHalfShifted, 0x3def);
        EXPECT_EQ(GraphicManager::redShift, 10);
        EXPECT_EQ(GraphicManager::greenShift, 5);
        EXPECT_EQ(GraphicManager::getUse565(), on);
    }
    GraphicManager::setUse565(false);
}

TEST(Colour, GreyTable) {
    kvtest::InstallFolder dir;
    GraphicManager::startup();
    // Pure red, green and blue give grey levels 20, 4 and 6, repeated in all three channels. They
    // add up to 30 while white gives 31, so each single result has lost a fraction.
    EXPECT_EQ(GraphicManager::grey(0x7c00), 0x5294);
    EXPECT_EQ(GraphicManager::grey(0x03e0), 0x1084);
    EXPECT_EQ(GraphicManager::grey(0x001f), 0x18c6);
    EXPECT_EQ(GraphicManager::grey(0x7fff), 0x7fff);
    EXPECT_EQ(GraphicManager::grey(0), 0);
}

TEST(Colour, DarkenStepsEachChannelDownToZero) {
    GraphicManager::setUse565(false);
    // Every channel falls by one and stops at 0 without borrowing from its neighbour: 0x7c00 goes
    // from red 31 to red 30 (0x7800) with green and blue still 0, and 0x4210 goes from 16s to 15s.
    uint16_t p[] = {0x7fff, 0x0421, 0x7c00, 0x0000, 0x4210};
    GraphicManager::darkenPixels(p, 5);
    EXPECT_EQ(p[0], 0x7bde);
    EXPECT_EQ(p[1], 0x0000);
    EXPECT_EQ(p[2], 0x7800);
    EXPECT_EQ(p[3], 0x0000);
    EXPECT_EQ(p[4], 0x3def);
    uint16_t w = 0x7fff;
    for (int i = 0; i < 31; ++i) GraphicManager::darkenPixels(&w, 1);
    EXPECT_EQ(w, 0);

    GraphicManager::setUse565(true);
    uint16_t q[] = {0xffff, 0x0861, 0x0020};
    GraphicManager::darkenPixels(q, 3);
    EXPECT_EQ(q[0], 0xf79e); // red 30, green upper bits 30 (lowest green bit 0), blue 30
    EXPECT_EQ(q[1], 0x0000);
    EXPECT_EQ(q[2], 0x0000); // only the lowest green bit: green's upper five bits are 0
    GraphicManager::setUse565(false);
}

TEST(Colour, TileToScreenAndGameViewSize) {
    kvtest::resetRenderState();
    int32_t x = 0, y = 0;
    GraphicManager::TileToScreen(100, 200, x, y);
    // The offset 6144 keeps x positive when tile y exceeds tile x: here 22 * 6044 = 132968.
    EXPECT_EQ(x, 22 * (100 - 200 + 6144));
    EXPECT_EQ(y, 22 * 300 + 20);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(800, 600);
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelHalfWidth(), 400);
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelHalfHeight(), 300);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    // The call runs in a child process, so its exit leaves this process with the 640 x 480 set
    // just above. The empty pattern accepts any error output.
    EXPECT_EXIT(GraphicManager::setGameplayWindowPixelWidthAndHeight(1024, 768), ::testing::ExitedWithCode(1), "");
}

TEST(Colour, AnimInfoAndPalette) {
    kvtest::InstallFolder dir;
    kvtest::writeBytes(dir.file("animinfo.mul"), kvtest::makeAnimInfo({{0, {7, 3}}, {50, {9, 5}}, {999, {-1, 6}}}));
    kvtest::writeBytes(dir.file("palette.mul"), kvtest::makePalette([](int i, uint8_t& r, uint8_t& g, uint8_t& b) {
                           r = uint8_t(i);
                           g = uint8_t(255 - i);
                           b = 7;
                       }));
    GraphicManager::startup();
    EXPECT_EQ(GraphicManager::getAnimInfo(0).walk, 7);
    EXPECT_EQ(GraphicManager::getAnimInfo(0).run, 3);
    EXPECT_EQ(GraphicManager::getAnimInfo(1).walk, 4);
    EXPECT_EQ(GraphicManager::getAnimInfo(999).walk, -1);
    EXPECT_EQ(GraphicManager::getAnimInfo(1000).walk, 9); // out of range reads body 50
    EXPECT_EQ(GraphicManager::getAnimInfo(-3).run, 5);
    EXPECT_EQ(GraphicManager::getPalette()[3 * 10 + 1], 245);

    // A short file keeps the defaults past its end; a missing one gives {4, 2} everywhere.
    kvtest::InstallFolder dir2;
    // Entry 0 takes 5 and 1. The lone byte 6 is only half of entry 1, which therefore keeps both
    // defaults and does not get a walk of 6.
    kvtest::writeBytes(dir2.file("animinfo.mul"), kvtest::Bytes{5, 1, 6});
    GraphicManager::startup();
    EXPECT_EQ(GraphicManager::getAnimInfo(0).walk, 5);
    EXPECT_EQ(GraphicManager::getAnimInfo(1).walk, 4);
    EXPECT_EQ(GraphicManager::getAnimInfo(1).run, 2);
    kvtest::InstallFolder dir3;
    // Startup has to put the defaults back before reading; otherwise the 5 from the previous
    // folder would still be here.
    GraphicManager::startup();
    EXPECT_EQ(GraphicManager::getAnimInfo(0).walk, 4);
}

TEST(Hue, ParseColorString) {
    struct Case {
        const char* text;
        int32_t colour;
    } cases[] = {
        {"#FFFFFF", 0x7fff}, {"#ffffff", 0x7fff}, {"#000000", 0},     {"#0000F8", 0x1f},     {"#1", 0x0800},
        {"16777215", 0x7fff}, {"255", 0x1f},      {"-5", -5},         {"#zz00f8", 0x1f},     {"", 0},
    };
    // Hex digits fill from the left, so "#1" is red 0x10, which gives 2 << 10 = 0x0800. A decimal
    // is one 24-bit number: 255 is pure blue. Negative numbers pass through unconverted, and a
    // pair of bad digits counts as 0.
    for (const Case& c : cases) EXPECT_EQ(ParseColorString(c.text), c.colour) << c.text;
}

TEST(Hue, LoadsTheFileAndKeepsHuedPixelsVisible) {
    kvtest::InstallFolder dir;
    kvtest::HuesFile hues;
    hues.entry(0).colors[0] = 0x1234;
    hues.entry(0).colors[5] = 0;      // becomes 1
    hues.entry(0).colors[6] = 0x8000; // becomes 1
    hues.entry(0).colors[7] = 0x7fff;
    hues.entry(0).name = "first";
    hues.entry(1).name = "twenty letters long!"; // fills the field: no 0 in the file
    hues.entry(2).colors[0] = 0x2222;             // what follows the name in memory
    hues.entry(2999).colors[31] = 0x0abc;
    hues.entry(8).tableStart = 0x1111; // first entry of the second group: the group header is skipped
    hues.write(dir.file("hues.mul"));
    HueManager::startup();
    // GetHueByNumber counts from 1 and GetHueEntry from 0, so number 1 is entry 0 and number 3000
    // is entry 2999.
    EXPECT_EQ(HueManager::GetHueByNumber(1).colors[0], 0x1234);
    EXPECT_EQ(HueManager::GetHueByNumber(1).colors[5], 1);
    EXPECT_EQ(HueManager::GetHueByNumber(1).colors[6], 1);
    EXPECT_EQ(HueManager::GetHueByNumber(1).colors[7], 0x7fff);
    EXPECT_STREQ(HueManager::GetHueByNumber(1).name, "first");
    // The twentieth byte of the name is overwritten with 0. Without that, reading the name would
    // run on into the next entry's colours.
    EXPECT_EQ(std::string(HueManager::GetHueEntry(1).name), "twenty letters long");
    EXPECT_EQ(HueManager::GetHueByNumber(3000).colors[31], 0x0abc);
    EXPECT_EQ(HueManager::GetHueEntry(8).tableStart, 0x1111);
    // Every index outside the table reads entry 0.
    for (int32_t bad : {-1, 3000, 0x8000 | 5, -100000, 65535})
        EXPECT_EQ(&HueManager::GetHueEntry(bad), &HueManager::GetHueEntry(0)) << bad;
}

TEST(Hue, MissingOrShortFileIsReportedAndNearBlack) {
    kvtest::InstallFolder dir;
    {
        kvtest::ReportLog c;
        HueManager::startup();
        EXPECT_TRUE(c.sawPrefix("File:"));
        bool found = false;
        for (auto& t : c.texts())
            found |= t.find("Function:HueManager::CHueManager(): cannot open file ''. in-game colours may no be correct.\n") !=
                     std::string::npos;
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(HueManager::GetHueEntry(0).colors[0], 1);
    EXPECT_EQ(HueManager::GetHueEntry(2999).colors[31], 1);

    kvtest::InstallFolder dir2;
    kvtest::HuesFile hues;
    hues.entry(0).colors[3] = 0x0300;
    hues.entry(20).colors[3] = 0x0300;
    // 708 bytes hold one whole group of 8 hues. The 50 bytes after it add none, so entry 20 keeps
    // the colour 1 despite the value written for it.
    hues.write(dir2.file("hues.mul"), 708 + 50); // one group and a bit
    kvtest::ReportLog c;
    HueManager::startup();
    EXPECT_TRUE(c.sawPrefix("HueManager::startup: hues.mul holds only 8 of 3000 hues"));
    EXPECT_EQ(HueManager::GetHueEntry(0).colors[3], 0x0300);
    EXPECT_EQ(HueManager::GetHueEntry(20).colors[3], 1);
}

TEST(Hue, VerdataGroupPatch) {
    kvtest::HuesFile base, patch;
    HueManager::LoadFromBytes(base.bytes().data(), base.bytes().size());
    for (int i = 24; i < 32; ++i) patch.setRamp(i, 0x7c00, "patched name is long!");
    patch.entry(27).colors[0] = 0;
    kvtest::Bytes payload = patch.groupPayload(3);
    ASSERT_TRUE(HueManager::ApplyVerdataHueGroup(3, payload.data(), payload.size()));
    // Group 3 covers entries 24 to 31 (3 * 8 onwards), so its neighbours 23 and 32 must keep the
    // colour 1 from the blank base. Patched entries go through the same repairs as loaded ones:
    // colour 0 becomes 1 and the name is cut to 19 letters.
    EXPECT_EQ(HueManager::GetHueEntry(23).colors[31], 1);
    for (int i = 24; i < 32; ++i) EXPECT_EQ(HueManager::GetHueEntry(i).colors[31], 0x7c00) << i;
    EXPECT_EQ(HueManager::GetHueEntry(32).colors[31], 1);
    EXPECT_EQ(HueManager::GetHueEntry(27).colors[0], 1);
    EXPECT_EQ(HueManager::GetHueEntry(24).name[19], 0);
    EXPECT_EQ(std::string(HueManager::GetHueEntry(24).name), "patched name is lon");

    kvtest::ReportLog c;
    // 3000 / 8 = 375 groups, so 374 is the last valid number. A payload one byte short is refused
    // whole, which is why entry 32, the first of group 4, is still unchanged at the end.
    EXPECT_FALSE(HueManager::ApplyVerdataHueGroup(375, payload.data(), payload.size()));
    EXPECT_FALSE(HueManager::ApplyVerdataHueGroup(-1, payload.data(), payload.size()));
    EXPECT_FALSE(HueManager::ApplyVerdataHueGroup(4, payload.data(), payload.size() - 1));
    int refused = 0;
    for (auto& t : c.texts()) refused += t.rfind("HueManager::ApplyVerdataHueGroup: ", 0) == 0;
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(HueManager::GetHueEntry(32).colors[31], 1);
}

TEST(Hue, NotorietyHues) {
    ResetSettingsToStartValues();
    const int32_t expected[] = {0, 89, 63, 946, 946, 144, 34};
    for (int i = 0; i < NOTORIETY_HUE_COUNT; ++i) EXPECT_EQ(GetNotorietyHue(i), expected[i]);
    // The setting is read at each call, so the new value shows at once.
    HighlightColorEnemy = 7;
    EXPECT_EQ(GetNotorietyHue(5), 7);
    EXPECT_EQ(GetNotorietyHue(7), 0);
    EXPECT_EQ(GetNotorietyHue(-1), 0);
    ResetSettingsToStartValues();
}

} // namespace
