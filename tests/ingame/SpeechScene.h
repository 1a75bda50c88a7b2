// The scene of the speech tests: the object world with the real barks (fixed-width 8-bit
// fonts 15 pixels high, so that a line is one bark line, and the demo Unicode font as the
// bark font), a 640 x 480 game view, an empty journal and a short obscene-word list.
#pragma once
#include "core/Settings.h"
#include "ingame/CBarkGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/ServerWindows.h"
#include "ingame/TextManager.h"
#include "render/FontManager.h"
#include "render/hue.h"
#include "render/UnicodeFont.h"
#include "support/HookScope.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/RenderData.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/TestGumps.h"
#include "ui/UiHooks.h"
#include "world/ObjectWorld.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvtest {

// Builds the state a speech test needs, tears it down again, and offers readers that turn the
// results into plain values for comparing. SetUp loads generated fonts and hues, resets global
// settings and the journal, points the world's bark hook at the real bark maker and creates the
// player last. Journal entries are read from head to tail through next, barks from newest to
// oldest through older(). A fixture derived from the scene runs this SetUp before its own steps
// and this TearDown after them.
constexpr int32_t GLYPH_W = 6;
constexpr uint16_t INK = 0x7C00;

// Writes one char per UTF-16 unit, so the length is kept. A unit of 128 or more becomes '?', and a
// surrogate pair therefore gives two of them.
inline std::string narrowText(const std::u16string& t) {
    std::string out;
    for (char16_t c : t) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// The journal's texts, oldest first (UTF-16 entries narrowed).
inline std::vector<std::string> journalTexts() {
    std::vector<std::string> out;
    for (JournalEntry* e = TextManager::Head(); e; e = e->next) out.push_back(e->isUnicode ? narrowText(e->wide) : e->text);
    return out;
}
// An empty journal gives an empty string, just as an empty entry does; TextManager::Count() tells
// the two apart.
inline std::string lastJournalLine() {
    JournalEntry* e = TextManager::Tail();
    return e ? (e->isUnicode ? narrowText(e->wide) : e->text) : std::string();
}

class SpeechScene : public ::testing::Test {
protected:
    ObjectWorld world;
    HookScope<WorldHooks> worldScope{worldHooks};
    HookScope<IngameHooks> ingameScope{ingameHooks};
    HookScope<ServerWindowHooks> windowScope{serverWindows};
    HookScope<UiHooks> uiScope{uiHooks};
    HookScope<BarkHooks> barkScope{barkHooks};
    // Members rather than locals of SetUp, so the bytes handed over by pointer there stay alive
    // for the whole test.
    Bytes fontBytes, unifontBytes, hueBytes;
    std::vector<std::u16string> words{u"darn", u"@", u"", u"aa", u"@@"};
    std::vector<char16_t> wordSlots;

    void SetUp() override {
        resetRenderState(640, 480);
        resetGumps();
        FontsFile fonts;
        for (int slot = 0; slot < 4; ++slot) fonts.set(slot, fixedWidthFont(GLYPH_W, 15, INK));
        fontBytes = fonts.bytes();
        FontManager::LoadFontsFromBytes(fontBytes.data(), fontBytes.size());
        // Ramps for the hues the tests draw in: 2 (entry 1) and the highlight 53 (entry 52).
        HuesFile hues;
        hues.setRamp(1, rgb555(8, 14, 31), "blue");
        hues.setRamp(52, rgb555(31, 26, 6), "gold");
        hueBytes = hues.bytes();
        HueManager::LoadFromBytes(hueBytes.data(), hueBytes.size());
        UnicodeFontsReset();
        unifontBytes = demoUnifont(0).bytes();
        UnicodeUseFontData(0, unifontBytes.data(), unifontBytes.size());
        // These settings are globals that outlive a test, so each test starts from known values
        // whatever ran before it.
        BarkFontNumber = 0;
        BarkTimeModifier = 100;
        ScaleBarkTimes = 1;
        ObscenityFilter = 0;
        SaveJournal = 0;
        JournalSaveFile[0] = 0;
        JournalSaveUnicode = 0;
        TranslationServerAutomatic = 0;
        TextManager::startup();
        worldHooks.makeBark = [](CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder,
                                 int32_t userValue, BarkJournal journal) -> COverheadText* {
            return CBarkGump::Make(speaker, text, hue, font, holder, userValue, journal);
        };
        barkHooks.windowSize = [](int32_t* w, int32_t* h) { *w = 800, *h = 600; };
        setWords(words);
        world.makePlayer(100, 100, 0);
    }
    void TearDown() override {
        resetGumps();
        TextManager::CloseJournalFile();
        TextManager::startup();
        SaveJournal = 0;
        JournalSaveFile[0] = 0;
        FontManager::FreeFonts();
        UnicodeFontsReset();
    }
    void setWords(const std::vector<std::u16string>& list) {
        static std::vector<char16_t>* s_slots = nullptr;
        // Each word gets 30 zeroed slots and at most 29 letters, so a zero ends it. With the
        // default list "aa", at index 3, starts at slot 90 of 150.
        wordSlots.assign(list.size() * 30, 0);
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t k = 0; k < list[i].size() && k < 29; ++k) wordSlots[i * 30 + k] = list[i][k];
        s_slots = &wordSlots;
        // The lambda captures nothing and finds the list through the static pointer. That points
        // at the vector, not at its data, so a later setWords takes effect at the next call. The
        // vector belongs to the fixture, so the hook must not be called after the fixture is gone.
        ingameHooks.obsceneWords = [](int32_t* count, int32_t* stride) -> const char16_t* {
            *count = int32_t(s_slots->size() / 30);
            *stride = 30;
            return s_slots->data();
        };
    }
    // The speaker's barks, newest first.
    static std::vector<CBarkGump*> barksOf(CObj* speaker) {
        std::vector<CBarkGump*> out;
        // A null speaker gives an empty list. Overhead texts for which FromText returns null are
        // left out.
        for (COverheadText* t = speaker ? speaker->overheadTexts : nullptr; t; t = t->older())
            if (CBarkGump* b = CBarkGump::FromText(t)) out.push_back(b);
        return out;
    }
    static std::vector<CBarkGump*> systemBarks() {
        std::vector<CBarkGump*> out;
        for (COverheadText* t = CBarkGump::NewestSystemBark(); t; t = t->older())
            if (CBarkGump* b = CBarkGump::FromText(t)) out.push_back(b);
        return out;
    }
};

} // namespace kvtest
