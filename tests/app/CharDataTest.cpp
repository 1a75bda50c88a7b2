// The character data file chardata.mul: the speech and emote hues of the five slots.
#include "app/CharData.h"
#include "app/OptionRegistry.h"
#include "core/Settings.h"
#include "support/InstallFolder.h"
#include "support/datagen/ConfigFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks how CApp::LoadCharData and CApp::SaveCharData move hues between chardata.mul and the
// globals SpeechHue, EmoteHue, CApp::speechHue and CApp::emoteHue. The file is 20 bytes: five
// 16-bit speech hues, then five 16-bit emote hues. DefaultChar picks the slot that supplies the
// current pair. All of this state is global, so the fixture resets it before and after each test.
class CharData : public ::testing::Test {
protected:
    kvtest::InstallFolder install;
    const uint16_t speech[5] = {101, 102, 103, 104, 105};
    // The last value has its top bit set, so a signed 16-bit read would turn it negative and fail
    // the comparison with 0xBEEF.
    const uint16_t emote[5] = {201, 202, 203, 204, 0xBEEF};

    void SetUp() override {
        ResetSettingsToStartValues();
        // 995 is neither a default nor one of the test hues, so a load that touches the current
        // hues shows up.
        CApp::speechHue = CApp::emoteHue = 995;
    }
    void TearDown() override { ResetSettingsToStartValues(); }
};

TEST_F(CharData, MissingFileGivesDefaultsAndKeepsCurrentHues) {
    CApp::LoadCharData();
    for (int i = 0; i < CHARACTER_SLOTS; ++i) {
        EXPECT_EQ(SpeechHue[i], 690);
        EXPECT_EQ(EmoteHue[i], 549);
    }
    EXPECT_EQ(CApp::speechHue, 995);
    EXPECT_EQ(CApp::emoteHue, 995);
}

TEST_F(CharData, CurrentSlotTakesItsHues) {
    install.write("chardata.mul", kvtest::charDataBytes(speech, emote));
    DefaultChar = 3;
    CApp::LoadCharData();
    EXPECT_EQ(CApp::speechHue, 104); // the 16-bit value at offset 6
    EXPECT_EQ(CApp::emoteHue, 204);  // and at offset 16
    EXPECT_EQ(EmoteHue[4], 0xBEEF);
    DefaultChar = 0;
    CApp::LoadCharData();
    EXPECT_EQ(CApp::speechHue, 101);
}

TEST_F(CharData, ShortFileKeepsTheDefaultsOfWhatIsMissing) {
    // A hue counts when both of its bytes are there. With 7 bytes, three speech hues are read and
    // the odd byte is dropped, so slot 3 keeps 690. Bytes past 20 are ignored.
    struct Case {
        size_t length;
        int speechRead;
        int emoteRead;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {7, 3, 0}, {10, 5, 0}, {15, 5, 2}, {19, 5, 4}, {20, 5, 5}, {25, 5, 5}};
    std::string full = kvtest::charDataBytes(speech, emote) + "extra";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        install.write("chardata.mul", full.substr(0, c.length));
        CApp::LoadCharData();
        for (int i = 0; i < CHARACTER_SLOTS; ++i) {
            EXPECT_EQ(SpeechHue[i], i < c.speechRead ? speech[i] : 690);
            EXPECT_EQ(EmoteHue[i], i < c.emoteRead ? emote[i] : 549);
        }
    }
}

TEST_F(CharData, SaveAfterLoadReproducesTheFile) {
    const std::string bytes = kvtest::charDataBytes(speech, emote);
    install.write("chardata.mul", bytes);
    CApp::LoadCharData();
    // Emptied first, so the comparison below can succeed only if the save writes the bytes itself.
    install.write("chardata.mul", "");
    CApp::SaveCharData();
    EXPECT_EQ(install.read("chardata.mul"), bytes);
}

TEST_F(CharData, CharacterFileIsUsedWhenTheCharacterIsKnown) {
    install.write("chardata.mul", kvtest::charDataBytes(speech, emote));
    std::strcpy(AcctID, "acct");
    std::strcpy(ServerName, "Shard");
    std::strcpy(PlayerName, "Bob");
    // No character file yet: the plain one is read, and written while the folder is missing.
    CApp::LoadCharData();
    EXPECT_EQ(SpeechHue[0], 101);
    DefaultChar = 1;
    SetSavedColorConfigOption(u"%SpeechHue", 777);
    CApp::SaveCharData();
    EXPECT_FALSE(install.exists("Desktop/acct/Shard/Bob/chardata.mul"));
    // Slot 1 starts at byte 2, and 777 is 0x0309, stored low byte first.
    EXPECT_EQ(install.read("chardata.mul").substr(2, 2), std::string("\x09\x03", 2));

    // Writing this file brings the character's folder into being, and from then on the save goes
    // there.
    install.write("Desktop/acct/Shard/Bob/kv.cfg", "");
    SetSavedColorConfigOption(u"%EmoteHue", 4);
    CApp::SaveCharData();
    std::string saved = install.read("Desktop/acct/Shard/Bob/chardata.mul");
    ASSERT_EQ(saved.size(), 20u);
    EXPECT_EQ(saved.substr(12, 2), std::string("\x04\x00", 2));
    EXPECT_EQ(install.read("chardata.mul").substr(12, 2), std::string("\xca\x00", 2)); // unchanged: 202

    // With the plain file empty, 777 and 4 can come only from the character's file.
    install.write("chardata.mul", "");
    CApp::LoadCharData();
    EXPECT_EQ(CApp::speechHue, 777);
    EXPECT_EQ(CApp::emoteHue, 4);
}

} // namespace
