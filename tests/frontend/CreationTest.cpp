// A new character's screens in the gump tree: the balancing slider sets and the other
// profession controls, prof.txt and the profession tree with its custom choice, the
// appearance screen and its name check, and the start-city map with the creation record
// it fills.
#include "app/WordLists.h"
#include "core/Settings.h"
#include "frontend/CCaldMapGump.h"
#include "frontend/CCharCreationGump.h"
#include "frontend/CLoginGump.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "frontend/ProfessionControls.h"
#include "frontend/ProfessionGump.h"
#include "net/CClientSock.h"
#include "net/LoginHooks.h"
#include "net/LoginState.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "platform/System.h"
#include "render/FontManager.h"
#include "support/HookScope.h"
#include "support/ReportCapture.h"
#include "support/datagen/CreationFiles.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/FrontEndArt.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/RenderData.h"
#include "support/ui/ControlData.h"
#include "render/GraphicManager.h"
#include "render/hue.h"
#include "render/UnicodeFont.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/TestGumps.h"
#include "support/ui/UiData.h"
#include "core/CUnicodeString.h"
#include "core/FileManager.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "core/Settings.h"
#include "ui/CHueGump.h"
#include "ui/GumpArt.h"
#include "ui/CInputControlGump.h"
#include "ui/CPanelChoiceGump.h"
#include "ui/HTMLBox.h"
#include "ui/SkillNames.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns the art by value for the fixture's data folder, which is built from it before SetUp
// runs.
kvtest::GumpArtWriter creationArt() {
    kvtest::GumpArtWriter w;
    kvtest::addControlArts(w);
    kvtest::addFrontEndArts(w);
    w.addNinePiece(3500, {16, 32});
    w.addNinePiece(3600, {12, 24});
    w.addReadable(3604, 64, 64);
    return w;
}

// The hook entries are plain function pointers, so the lambdas put into them can capture nothing.
// What they read and record lives in these globals, which SetUp fills or clears for each test.
std::vector<std::u16string> g_professn, g_citytext;
std::vector<std::string> g_saved, g_errors;
// Stays -1 until the createCharacter hook is called, so -1 means that no character was asked for.
int g_created = -1;

// Cuts each 16-bit unit to one char, which keeps the text only while it is plain ASCII, as the
// test texts are.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Every skill name the client knows, with the three the custom choice leaves out.
void fillSkills() {
    // The place in this array is the skill's number, and the tests count on it: Healing is 17,
    // Magery 25, Tactics 27, and the last three, 47 to 49, are the ones the custom choice leaves
    // out. Reordering the names breaks those numbers.
    const char* names[] = {"Alchemy",     "Anatomy",   "Animal Lore", "Item Identification", "Arms Lore",
                           "Parrying",    "Begging",   "Blacksmithy", "Bowcraft",            "Peacemaking",
                           "Camping",     "Carpentry", "Cartography", "Cooking",             "Detecting Hidden",
                           "Enticement",  "Evaluating Intelligence", "Healing", "Fishing",   "Forensic Evaluation",
                           "Herding",     "Hiding",    "Provocation", "Inscription",         "Lockpicking",
                           "Magery",      "Resisting Spells", "Tactics", "Snooping",         "Musicianship",
                           "Poisoning",   "Archery",   "Spirit Speak", "Stealing",           "Tailoring",
                           "Animal Taming", "Taste Identification", "Tinkering", "Tracking", "Veterinary",
                           "Swordsmanship", "Mace Fighting", "Fencing", "Wrestling",         "Lumberjacking",
                           "Mining",      "Meditation", "Stealth",    "Remove Trap",         "Necromancy"};
    for (int32_t i = 0; i < 50; ++i)
        Skills::SetName(i, 0, reinterpret_cast<const uint8_t*>(names[i]), std::strlen(names[i]));
    Skills::SetCount(50);
}

// Fixture for all the screens. The hook scopes are built before SetUp changes the three tables and
// go away after TearDown. SetUp loads fonts, hues, skills and texts, then writes a prof.txt that a
// test may replace before it opens the profession screen.
class Creation : public ::testing::Test {
protected:
    kvtest::HookScope<FrontEndHooks> frontEnd{frontEndHooks};
    kvtest::HookScope<LoginHooks> login{loginHooks};
    kvtest::HookScope<UiHooks> ui{uiHooks};
    kvtest::UiDataFolder data{creationArt(), false};

    void SetUp() override {
        kvtest::resetRenderState();
        kvtest::resetGumps();
        FrontEnd::FillLoginHooks(loginHooks);
        const kvtest::Bytes fonts = kvtest::demoFontsFile().bytes();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        FontManager::SetColorModes();
        fillSkills();
        UnicodeFontsReset();
        for (int n = 0; n < 3; ++n) kvtest::demoUnifont(n).write(data.path() + kvtest::unifontFileName(n));
        kvtest::HuesFile hues;
        // Each colour is computed from its hue entry and its place in it, so a test can work out
        // the pixel it expects with the same function instead of holding a table.
        for (int32_t e = 0; e < 3000; ++e)
            for (int32_t k = 0; k < 32; ++k) hues.entry(e).colors[k] = kvtest::controlHueColor(e, k);
        const kvtest::Bytes hueBytes = hues.bytes();
        HueManager::LoadFromBytes(hueBytes.data(), hueBytes.size());
        g_professn = kvtest::demoProfessionTexts();
        g_citytext = kvtest::demoCityTexts();
        g_saved.clear();
        g_errors.clear();
        g_created = -1;
        // Knows two sections and answers -1 for any other name. The size is read at each call, so
        // a test that replaces or shortens a list changes the answer at once.
        uiHooks.languageSectionCount = [](const char* name) {
            const std::string n = name;
            return n == "professn" ? int32_t(g_professn.size()) : n == "citytext" ? int32_t(g_citytext.size()) : -1;
        };
        // An index outside the section gives false and leaves the output untouched.
        uiHooks.languageSectionText = [](const char* name, int32_t index, CUnicodeString* out) {
            const auto& v = std::string(name) == "professn" ? g_professn : g_citytext;
            if (index < 0 || size_t(index) >= v.size()) return false;
            out->SetText(v[size_t(index)].c_str());
            return true;
        };
        // Keeps each save as "name=value" in the order of the calls, so a test can check the order
        // as well as the values.
        frontEndHooks.saveSetting = [](FrontEndSetting which, const char* value, bool) {
            g_saved.push_back(std::string(which == FrontEndSetting::PlayerName ? "PlayerName" : which == FrontEndSetting::DefaultChar ? "DefaultChar" : "other") + "=" + value);
        };
        frontEndHooks.showErrorBox = [](const char* text, const char*) { g_errors.push_back(text); };
        frontEndHooks.isInvalidName = CApp::IsInvalidName;
        frontEndHooks.createCharacter = [](int32_t index) { g_created = index; };
        // The creation record and the all-cities flag are globals that outlive a screen; without
        // this a test would start with the choices of the one before.
        FrontEnd::creation = CharacterCreation{};
        FrontEnd::allCities = false;
        LoginState::Reset();
        writeProf(kvtest::demoProfessionText());
    }
    void TearDown() override {
        // A character list made but never shown is no window of the manager's: it is closed
        // as the client closes it.
        FrontEnd::DeleteCharacterList();
        kvtest::resetGumps();
        // Cleared after resetGumps has taken the windows down, so that the next test does not find
        // the address of a screen that is gone.
        FrontEnd::professionGump = FrontEnd::creationGump = FrontEnd::startCityGump = nullptr;
        FontManager::FreeFonts();
        UnicodeFontsReset();
        LoginState::Reset();
        Skills::SetCount(0);
    }
    void writeProf(const std::string& text) { kvtest::writeTextFile(data.path() + "prof.txt", text); }

    // Opens the screen the way the client does. The file is read on opening, so writeProf must be
    // called first to have an effect.
    static ProfessionGump* openProfessions() {
        FrontEnd::OpenProfessionChoice();
        return static_cast<ProfessionGump*>(FrontEnd::professionGump);
    }
    // Lists the buttons of the level now shown, in order. The one without a record is the custom
    // choice and is written "(custom)".
    static std::vector<std::string> buttonNames(ProfessionGump* g) {
        std::vector<std::string> out;
        for (ProfessionButton* b : g->buttons) out.push_back(b->record ? b->record->name : "(custom)");
        return out;
    }
    // A full click: down and up at the same point inside the button. The click can replace the
    // screen's whole list of buttons, so a button found before it must be looked up again.
    static void press(ProfessionButton* b) {
        b->OnLButtonDown(5, 5);
        b->OnLButtonUp(5, 5);
    }
    // Gives null when the current level has no such button. As press does not check for null, a
    // test must ask only for names that are on the level shown.
    static ProfessionButton* button(ProfessionGump* g, const std::string& name) {
        for (ProfessionButton* b : g->buttons)
            if ((b->record ? std::string(b->record->name) : "(custom)") == name) return b;
        return nullptr;
    }
    // A missing box and a closed one both read as an empty text, so a caller need not tell them
    // apart.
    static std::string description(ProfessionGump* g) {
        if (!g->descriptionBox || !g->descriptionBox->IsAlive()) return "";
        return narrow(g->descriptionBox->Text());
    }
};

// ---- the controls ----

struct BalanceCase {
    // One balancing step: the bar with index changed, 0 to 2, is set to the value in to, and want
    // holds all three values once the set has shared out the difference.
    const char* what;
    int32_t minimum, maximum, total;
    int32_t start[3];
    int32_t changed, to;
    int32_t want[3];
};

// The other two bars share the difference within their limits. From 44, 11, 10 with a total of 65,
// strength down to 20 frees 24, so each other bar gains 12: 23 and 22. In the second case 30 are
// needed, strength already stands at 10, and so the middle bar gives them all: 45 - 30 = 15.
TEST_F(Creation, SliderSetsKeepTheirTotal) {
    const BalanceCase cases[] = {
        {"strength down to 20", 10, 45, 65, {44, 11, 10}, 0, 20, {20, 23, 22}},
        {"intelligence up: strength at its minimum gives nothing", 10, 45, 65, {10, 45, 10}, 2, 40, {10, 15, 40}},
        {"a skill to 0: the second stops at 50, the third takes the rest", 0, 50, 100, {50, 50, 0}, 0, 0, {0, 50, 50}},
    };
    for (const BalanceCase& c : cases) {
        SCOPED_TRACE(c.what);
        struct Listener : ProfessionListener {
            std::vector<int32_t> heard;
            void Notify(int32_t code) override { heard.push_back(code); }
        } screen;
        // The set is given the total to keep and the code 11, which it sends to the listener after
        // each notice from a bar.
        SliderSet set(c.total, 11, &screen);
        SliderGroupGump* bars[3];
        for (int32_t i = 0; i < 3; ++i) {
            // The bars get the codes 1 to 3, one more than their index, and that code tells the
            // set which bar was moved.
            bars[i] = kvtest::linked<SliderGroupGump>(nullptr, 0, 30 * i, i + 1, &set, c.minimum, c.maximum, c.start[i]);
            set.Add(bars[i]);
        }
        // Sets the value and then sends the bar's code, which stands in for a drag of the knob.
        bars[c.changed]->value = c.to;
        set.Notify(c.changed + 1);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(bars[i]->value, c.want[i]) << i;
            // The knob's place follows from the balanced value in whole numbers: 20 of 45 stands
            // at 20 x 96 / 45 = 42.
            EXPECT_EQ(bars[i]->knob->x, c.want[i] * 96 / c.maximum) << i;
        }
        EXPECT_EQ(screen.heard, (std::vector<int32_t>{11}));
        EXPECT_EQ(set.lastCode, c.changed + 1);
        // A code of no bar of the set balances nothing but still reports.
        bars[0]->value = c.minimum;
        set.Notify(7);
        EXPECT_EQ(bars[1]->value, c.want[1]);
        EXPECT_EQ(screen.heard.size(), 2u);
        // The bars hold the address of the set, which ends with this round of the loop, so they
        // must be gone before it.
        kvtest::resetGumps();
    }
}

// Value to place is value x 96 / 45, while place to value is 10 + x x 35 / 96. The two are not
// inverse: 10 is placed at 21, and 21 reads as 10 + 7 = 17. That is why a press without a move
// must not report, or the value would jump.
TEST_F(Creation, KnobPlacementAndDragging) {
    SliderSet set(65, 11, nullptr);
    SliderGroupGump* bars[3];
    const int32_t start[3] = {44, 11, 10};
    for (int32_t i = 0; i < 3; ++i) {
        bars[i] = kvtest::linked<SliderGroupGump>(nullptr, 0, 30 * i, i + 1, &set, 10, 45, start[i]);
        set.Add(bars[i]);
    }
    // 8 + 3 x 32 + 8 pixels of bar, as high as the middle piece.
    EXPECT_EQ(bars[0]->width, 112);
    EXPECT_EQ(bars[0]->height, 12);
    // Placed for 10 the knob sits at 21; read back from there it says 17.
    EXPECT_EQ(bars[2]->knob->x, 21);
    SliderGump* knob = bars[2]->knob;
    knob->OnLButtonDown(2, 2);
    knob->OnMouseDrag(2, 2); // no move: no report
    EXPECT_EQ(bars[2]->value, 10);
    // A move reports the new x; the set then places every knob for its value again.
    knob->OnMouseDrag(3, 2);
    // The drag by one pixel takes the knob from 21 to 22, which reads as 10 + 770 / 96 = 18. The
    // set then places the knob for 18, at 1728 / 45 = 38.
    EXPECT_EQ(bars[2]->value, 10 + 22 * 35 / 96);
    EXPECT_EQ(knob->x, 18 * 96 / 45);
    // Dragged far left the knob stops at 0: the minimum; far right at width - 5: the maximum.
    knob->OnMouseDrag(-500, 2);
    // The value is the minimum, and placing the knob for 10 puts it back at 21 though the drag had
    // taken it to 0.
    EXPECT_EQ(bars[2]->value, 10);
    EXPECT_EQ(knob->x, 21);
    knob->OnMouseDrag(500, 2);
    // The right stop is 112 - 5 = 107, which by the formula would read as 10 + 39 = 49; the value
    // must be held at the maximum of 45, whose place is 96.
    EXPECT_EQ(bars[2]->value, 45);
    EXPECT_EQ(knob->x, 96);
    // Whatever the drags did, the three values still add up to the set's total: with one bar at 45
    // the others must both be at their minimum of 10.
    int32_t sum = 0;
    for (SliderGroupGump* b : bars) sum += b->value;
    EXPECT_EQ(sum, 65);
    // Releasing the button ends the drag, so the next mouse move must leave the knob where it is.
    knob->OnLButtonUp(0, 0);
    knob->OnMouseDrag(-500, 2);
    EXPECT_EQ(knob->x, 96);
}

// Row 0 and column 0 do not count as inside, nor does x equal to the width: of 40 by 30 pixels,
// (1, 1) to (39, 29) answer.
TEST_F(Creation, SimpleButtonAnswersInsideItsEdges) {
    struct Listener : ProfessionListener {
        std::vector<int32_t> heard;
        void Notify(int32_t code) override { heard.push_back(code); }
    } screen;
    auto* b = kvtest::linked<SimpleButton>(nullptr, 4506, 4509, 4510, &screen, 42);
    ASSERT_EQ(b->width, 40);
    ASSERT_EQ(b->height, 30);
    EXPECT_EQ(b->HitTest(0, 5), 0);
    EXPECT_EQ(b->HitTest(5, 0), 0);
    EXPECT_EQ(b->HitTest(40, 5), 0);
    EXPECT_EQ(b->HitTest(1, 1), 1);
    EXPECT_EQ(b->HitTest(39, 29), 1);
    // The face follows the mouse: 4506 at rest, 4509 under the pointer, 4510 while pressed. The
    // listener hears code 42 on the release, not on the press.
    EXPECT_EQ(b->CurrentFace(), 4506);
    b->OnMouseOver(3, 3);
    EXPECT_EQ(b->CurrentFace(), 4509);
    b->OnLButtonDown(3, 3);
    EXPECT_EQ(b->CurrentFace(), 4510);
    EXPECT_TRUE(screen.heard.empty());
    b->OnLButtonUp(3, 3);
    EXPECT_EQ(screen.heard, (std::vector<int32_t>{42}));
    b->OnMouseLeave();
    EXPECT_EQ(b->CurrentFace(), 4506);
    // The face stands at (10, 7) of the bitmap, cut at its edge.
    const FrameBitmap& face = *b->frames[0];
    EXPECT_EQ(face.at(9, 10), 0);
    EXPECT_NE(face.at(10, 7), 0);
    EXPECT_NE(face.at(39, 29), 0);
}

// A click that misses every row must neither report nor close the list. A hit stores the row,
// hides the list and sends the code given to the constructor, 10.
TEST_F(Creation, SkillListPicksOnlyItsRows) {
    struct Listener : ProfessionListener {
        std::vector<int32_t> heard;
        void Notify(int32_t code) override { heard.push_back(code); }
    } screen;
    auto* list = kvtest::linked<ProfessionChoiceGump>(nullptr, nullptr, 3000, 224, 214, &screen, 10);
    list->AddItem(0, "Alchemy", 0);
    list->AddItem(1, "Anatomy", 0);
    // The height is asked from the list, so the click points below hold for whatever height the
    // font gives.
    const int32_t row = list->RowHeight();
    list->PickAt(30, list->listTop + 2 * row + 1); // below the last item
    EXPECT_TRUE(screen.heard.empty());
    EXPECT_EQ(list->visible, 1);
    list->PickAt(5, list->listTop + 1); // left of the item area
    EXPECT_TRUE(screen.heard.empty());
    // One pixel into the second row, so the picked row is 1.
    list->PickAt(30, list->listTop + row + 1);
    EXPECT_EQ(screen.heard, (std::vector<int32_t>{10}));
    EXPECT_EQ(list->pickedRow, 1);
    EXPECT_EQ(list->visible, 0);
}

// ---- prof.txt ----

struct ProfCase {
    const char* what;
    std::string text;
    size_t records;
    const char* check; // what the first record must show, "" for nothing
};

// Writes a record as one line so that a case can compare it whole: name, display name,
// description, picture, kind, an optional "top", the three stats, then "|number:value" for each
// skill and "|>name" for each child. An empty field leaves two bars side by side.
std::string recordSummary(const ProfessionRecord& r) {
    std::string s = std::string(r.name) + "|" + r.trueName + "|" + std::to_string(r.desc) + "|" + std::to_string(r.picture) +
                    "|" + (r.category ? "cat" : "prof") + (r.topLevel ? "|top" : "") + "|" + std::to_string(r.strength) +
                    "," + std::to_string(r.dexterity) + "," + std::to_string(r.intelligence);
    for (const ProfessionSkill& k : r.skills)
        s.append("|").append(std::to_string(k.skill)).append(":").append(std::to_string(k.value));
    for (const std::string& c : r.children) s += "|>" + c;
    return s;
}

TEST_F(Creation, ProfessionFileTable) {
    // Only the first record of each text is compared. Stats such as 90 stay as written, but Magery
    // 60 becomes 50 and Tactics -4 becomes 0; the unknown Flying keeps its 30 under number -1.
    // Children are split at commas, blanks, dots and tabs, so "a, b.c" and a tab before D give
    // four names.
    const ProfCase cases[] = {
        {"keywords in any case", "Begin\nNAME knight\ntruename \"Sir Knight\"\ndesc 4\ntoplevel TRUE\ngump 77\ntype category\n"
                                 "children a, b.c\tD\nEnd\n",
         1, "knight|Sir Knight|4|77|cat|top|0,0,0|>a|>b|>c|>D"},
        {"Begin inside a display name starts a new record", "Begin\nName one\nTrueName \"Begin again\"\nName two\nEnd\n", 1,
         "two||0|0|prof|0,0,0"},
        {"End outside a block adds nothing", "End\nBegin\nName a\nEnd\nEnd\n", 1, "a||0|0|prof|0,0,0"},
        {"an unclosed record is dropped", "Begin\nName a\nBegin\nName b\nEnd\nBegin\nName c\n", 1, "b||0|0|prof|0,0,0"},
        {"lines outside a block change nothing", "Name stray\nBegin\nEnd\n", 1, "||0|0|prof|0,0,0"},
        {"stats are kept as written, skills clamped to 0..50, unknown skills -1",
         "Begin\nStat Str 5\nStat dex 90\nStat INT 20\nSkill Magery 60\nSkill Tactics -4\nSkill Flying 30\nEnd\n", 1,
         "||0|0|prof|5,90,20|25:50|27:0|-1:30"},
        {"one skill", "Begin\nName solo\nSkill Healing 30\nEnd\n", 1, "solo||0|0|prof|0,0,0|17:30"},
        {"a line of 300 characters is skipped whole", "Begin\nName " + std::string(300, 'x') + " Begin\nEnd\n", 1,
         "||0|0|prof|0,0,0"},
        {"CR LF line ends", "Begin\r\nName crlf\r\nTrueName \"Two Words\"\r\nEnd\r\n", 1, "crlf|Two Words|0|0|prof|0,0,0"},
        {"no records", "# nothing\n", 0, ""},
    };
    for (const ProfCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProfessionList list;
        // The text goes in with its length, so the parser need not rely on a closing zero.
        ParseProfessionText(c.text.data(), c.text.size(), list);
        ASSERT_EQ(list.size(), c.records);
        // A text without records gives an empty list, which has no first entry to summarise.
        if (c.records) {
            EXPECT_EQ(recordSummary(*list[0]), c.check);
        }
    }
    // A name longer than its field is cut, not overrun.
    const std::string longName = "Begin\nName " + std::string(200, 'n') + "\nEnd\n";
    ProfessionList list;
    ParseProfessionText(longName.data(), longName.size(), list);
    ASSERT_EQ(list.size(), 1u);
    // One place of the field is kept for the closing zero, so a name of 200 letters is cut to
    // NAME_SIZE - 1.
    EXPECT_EQ(std::strlen(list[0]->name), ProfessionRecord::NAME_SIZE - 1);
}

// The lookup takes the file's own keywords in any case, not the names shown to the player:
// "Disarm" is 48, shown as "Remove Trap", and 16 is found as one word but not with a blank. An
// unknown or empty name gives -1.
TEST_F(Creation, SkillNamesAndParents) {
    EXPECT_EQ(LookupSkillName("alchemy"), 0);
    EXPECT_EQ(LookupSkillName("EVALUATEINTELLIGENCE"), 16);
    EXPECT_EQ(LookupSkillName("Disarm"), 48);
    EXPECT_EQ(LookupSkillName("Evaluate Intelligence"), -1);
    EXPECT_EQ(LookupSkillName(""), -1);
    const std::string text = kvtest::demoProfessionText();
    ProfessionList list;
    ParseProfessionText(text.data(), text.size(), list);
    ASSERT_EQ(list.size(), 5u);
    // A child points to its category inside the same list, so parent holds only as long as the
    // list does. A record that no category names has a null parent.
    EXPECT_EQ(list[3]->parent, list[2].get());
    EXPECT_EQ(list[4]->parent, list[2].get());
    EXPECT_EQ(list[0]->parent, nullptr);
    EXPECT_FALSE(IsCreationSkillAllowed(47));
    EXPECT_FALSE(IsCreationSkillAllowed(48));
    EXPECT_FALSE(IsCreationSkillAllowed(49));
    EXPECT_TRUE(IsCreationSkillAllowed(0));
}

// ---- the profession tree ----

TEST_F(Creation, WalkingTheTree) {
    ProfessionGump* g = openProfessions();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(buttonNames(g), (std::vector<std::string>{"warrior", "mage", "crafts", "(custom)"}));
    // The buttons stand 79 pixels apart from y 100 on, so the fourth is at 100 + 237 = 337.
    EXPECT_EQ(g->buttons[3]->y, 100 + 3 * 79);
    EXPECT_EQ(description(g), "Choose a profession for your character, or make your own with Advanced.");

    press(button(g, "crafts"));
    EXPECT_EQ(buttonNames(g), (std::vector<std::string>{"blacksmith", "tailor"}));
    EXPECT_EQ(description(g), "Crafts\nThe crafts make what others use.");
    EXPECT_EQ(g->showValues, 0);

    press(button(g, "blacksmith"));
    EXPECT_TRUE(g->buttons.empty());
    EXPECT_EQ(g->showValues, 1);
    EXPECT_EQ(g->statSliders[0]->visible, 1);
    EXPECT_EQ(g->statSliders[0]->value, 40);
    EXPECT_EQ(g->statSliders[1]->value, 15);
    EXPECT_EQ(g->statSliders[2]->value, 10);
    // The skill numbers are places in fillSkills: 7 Blacksmithy, 45 Mining, 4 Arms Lore.
    EXPECT_EQ(g->skillNumbers[0], 7);
    EXPECT_EQ(g->skillNumbers[1], 45);
    EXPECT_EQ(g->skillNumbers[2], 4);
    EXPECT_EQ(g->skillSliders[1]->value, 30);
    EXPECT_EQ(description(g), "Blacksmith\nBlacksmiths mine ore and forge arms.");
    // The fields for picking skills stay hidden for a ready profession, whose skills are fixed.
    EXPECT_EQ(g->skillFields[0]->visible, 0);

    // Up: the category's level, then the top level; up at the top stays there.
    g->Notify(0);
    EXPECT_EQ(buttonNames(g), (std::vector<std::string>{"blacksmith", "tailor"}));
    EXPECT_EQ(g->statSliders[0]->visible, 0);
    g->Notify(0);
    EXPECT_EQ(buttonNames(g), (std::vector<std::string>{"warrior", "mage", "crafts", "(custom)"}));
    g->Notify(0);
    EXPECT_EQ(buttonNames(g).size(), 4u);

    // The up button is the picture's place: a press there goes up, one on its edge does not.
    press(button(g, "crafts"));
    g->OnLButtonDown(ProfessionGump::PICTURE_X, ProfessionGump::PICTURE_Y + 5);
    EXPECT_EQ(buttonNames(g).size(), 2u);
    g->OnLButtonDown(ProfessionGump::PICTURE_X + 1, ProfessionGump::PICTURE_Y + 1);
    EXPECT_EQ(buttonNames(g).size(), 4u);
}

// Follows the custom choice from the refusal of unset skills through three picks to the creation
// record, then back up.
TEST_F(Creation, TheCustomChoice) {
    ProfessionGump* g = openProfessions();
    press(button(g, "(custom)"));
    EXPECT_TRUE(FrontEnd::allCities);
    EXPECT_EQ(g->skillFields[2]->visible, 1);
    EXPECT_EQ(description(g), "Advanced\nSet the three stats and pick any three skills.");
    // Stealth, remove trap and necromancy are not offered.
    for (int32_t i = 0; i < g->skillList->itemCount; ++i) {
        const std::string name = g->skillList->itemTexts[i];
        EXPECT_TRUE(name != "Stealth" && name != "Remove Trap" && name != "Necromancy") << name;
    }
    // Of the 50 names filled in, three are left out, which leaves 47.
    EXPECT_EQ(g->skillList->itemCount, 47);

    // 0, 0, 0 is refused.
    ProfessionOkCallback(g);
    EXPECT_EQ(g->visible, 0);
    EXPECT_EQ(FrontEnd::creationGump, nullptr);
    EXPECT_TRUE(CGumpManager::waitingGump && CGumpManager::waitingGump->IsAlive());
    // The message is closed and the screen shown again by hand, since the refusal has hidden it
    // and the picks below need it.
    FrontEnd::CloseWaitingGump();
    g->SetVisible(true);

    // Three picks: each field asks, the list gives the row's skill.
    const char* wanted[3] = {"Magery", "Healing", "Tactics"};
    for (int32_t field = 0; field < 3; ++field) {
        // Codes 7, 8 and 9 ask for the skill of field 0, 1 and 2, and the next pick from the
        // shared list goes to the field that asked last.
        g->Notify(7 + field);
        EXPECT_EQ(g->skillList->visible, 1);
        // The row is searched by its text, because a row of the list need not be the skill's
        // number.
        int32_t row = -1;
        for (int32_t i = 0; i < g->skillList->itemCount; ++i)
            if (std::string(g->skillList->itemTexts[i]) == wanted[field]) row = i;
        ASSERT_GE(row, 0);
        // Scrolls the wanted row to the top, so that a click just below the list's upper edge hits
        // it whatever the row is.
        g->skillList->firstShown = row;
        g->skillList->PickAt(30, g->skillList->listTop + 1);
        EXPECT_EQ(std::string(g->skillFields[field]->text), wanted[field]);
    }
    EXPECT_EQ(g->skillNumbers[0], 25);
    EXPECT_EQ(g->skillNumbers[1], 17);
    EXPECT_EQ(g->skillNumbers[2], 27);
    ProfessionOkCallback(g);
    EXPECT_EQ(g->visible, 0);
    ASSERT_NE(FrontEnd::creationGump, nullptr);
    // Each skill in the record is a pair: its number first, then its value. The value 50 and the
    // strength 44 were not set by this test; they are what the custom choice starts with.
    EXPECT_EQ(FrontEnd::creation.skills[0][0], 25);
    EXPECT_EQ(FrontEnd::creation.skills[2][0], 27);
    EXPECT_EQ(FrontEnd::creation.skills[0][1], 50);
    EXPECT_EQ(FrontEnd::creation.attributes[0], 44);
    // Going up from the custom choice clears the all-cities flag.
    g->Notify(0);
    // The flag belongs to the custom choice only: left on, it would offer every start city to a
    // ready profession as well.
    EXPECT_FALSE(FrontEnd::allCities);
}

// The title asked for is one more than the Desc number, so both ends of the range are tried. A
// number without a text must leave the box as it was, not empty it.
TEST_F(Creation, DescriptionsByNumber) {
    const std::string text = "Begin\nName low\nDesc -3\nTopLevel true\nEnd\nBegin\nName high\nDesc 40\nTopLevel true\nEnd\n";
    writeProf(text);
    ProfessionGump* g = openProfessions();
    const std::string top = description(g);
    // Desc -3 gives title -2: no text; 40 is past the titles: no text. Both keep the old one.
    press(button(g, "low"));
    EXPECT_EQ(description(g), top);
    g->Notify(0);
    press(button(g, "high"));
    EXPECT_EQ(description(g), top);
    // Without the separator no text is found at all.
    g_professn = {u"Advanced", u"Warrior"};
    // The first screen goes before the new one is opened, as the texts are to be looked up by a
    // screen that starts without a box.
    kvtest::resetGumps();
    g = openProfessions();
    EXPECT_EQ(g->descriptionBox, nullptr);
}

// Building a level stops at the first child that has no record: of first, ghost and last only
// "first" gets a button, though "last" exists in the file.
TEST_F(Creation, AMissingChildAndAMissingFile) {
    writeProf("Begin\nName cat\nTopLevel true\nType Category\nChildren first, ghost, last\nEnd\n"
              "Begin\nName first\nEnd\nBegin\nName last\nEnd\n");
    ProfessionGump* g = openProfessions();
    press(button(g, "cat"));
    EXPECT_EQ(buttonNames(g), (std::vector<std::string>{"first"}));
    // The entry read next must exist, so a wrong count ends the test here.
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_NE(g_errors[0].find("Couldn't find Profession ghost in profession.txt."), std::string::npos);
    kvtest::resetGumps();

    std::remove((data.path() + "prof.txt").c_str());
    // The file manager remembers the files it opened: a fresh start forgets prof.txt.
    FileManager::shutdown();
    FileManager::startup();
    // Made before the screen is opened, so that it hears the report that the reading gives.
    kvtest::ReportCapture reports;
    g = openProfessions();
    // Without any records the top level still offers the custom choice, so a character can be made
    // without the file.
    EXPECT_EQ(buttonNames(g), (std::vector<std::string>{"(custom)"}));
    EXPECT_TRUE(reports.sawPart("Function:CApp::readConfig: cannot open file ''."));
}

// Both screens exist when the closing is asked for, the first one hidden behind the second.
// Afterwards no pointer may lead to a closed window, which is why they are checked before the
// closed windows are freed.
TEST_F(Creation, ClosingClearsTheScreenPointers) {
    ProfessionGump* g = openProfessions();
    press(button(g, "warrior"));
    ProfessionOkCallback(g);
    ASSERT_NE(FrontEnd::creationGump, nullptr);
    FrontEnd::CloseCreationScreens();
    EXPECT_EQ(FrontEnd::professionGump, nullptr);
    EXPECT_EQ(FrontEnd::creationGump, nullptr);
    CGumpManager::FreeClosedGumps();
}

// ---- appearance ----

TEST_F(Creation, GenderHairAndTheirPreview) {
    auto* c = new CCharCreationGump();
    FrontEnd::creationGump = c;
    CGump::Link(c, nullptr);
    // A hair choice is held twice: as the row of the picker, here 1, and as the item to draw, here
    // 0x203B. The two must change together.
    EXPECT_EQ(c->hairStyle, 1);
    EXPECT_EQ(c->hairItem, 0x203B);
    EXPECT_EQ(std::string(c->hairStylePicker->text), "Short");
    // The reference is kept over all the changes below, so a repaint has to paint into the same
    // bitmap; a replaced one would leave it dangling.
    const FrameBitmap& b = *c->frames[0];
    // Looks at the one pixel in the middle of a piece; 0 means that nothing was drawn there. It
    // works only for pieces that no other piece covers at that point.
    auto shown = [&](const kvtest::PreviewPiece& p) {
        return b.at(CCharCreationGump::PREVIEW_X + (p.left + p.right) / 2, CCharCreationGump::PREVIEW_Y + (p.top + p.bottom) / 2) != 0;
    };
    auto hairShown = [&] { return shown(kvtest::PREVIEW_HAIR); };
    auto beardShown = [&] { return shown(kvtest::PREVIEW_BEARD); };
    EXPECT_TRUE(shown(kvtest::PREVIEW_SHIRT));
    EXPECT_FALSE(beardShown());
    EXPECT_TRUE(hairShown());

    // The change of sex swaps controls as well as the figure: the facial hair picker, its caption
    // and its colour go, and the skirt's colour caption takes the place of the trousers'.
    GenderToggleCallback(c);
    EXPECT_EQ(c->female, 1);
    EXPECT_EQ(c->femaleButton->visible, 1);
    EXPECT_EQ(c->facialHairPicker->visible, 0);
    EXPECT_EQ(c->facialHairLabel->visible, 0);
    EXPECT_EQ(c->facialHairColorPanel->visible, 0);
    EXPECT_EQ(c->skirtColorPanel->visible, 1);
    EXPECT_EQ(c->pantsColorPanel->visible, 0);
    // Buns: the picker's row, a woman's item.
    c->hairStylePicker->value = 10;
    c->OnChildChanged(c->hairStylePicker);
    EXPECT_EQ(c->hairItem, 0x2046);
    EXPECT_EQ(std::string(c->hairStylePicker->text), "Buns");
    // A row outside the table changes nothing.
    c->hairStylePicker->value = 0x2046;
    c->OnChildChanged(c->hairStylePicker);
    EXPECT_EQ(c->hairStyle, 10);

    // Back to male: Buns becomes none, the preview loses the hair.
    GenderToggleCallback(c);
    // Buns is in the woman's list only, so the change back cannot keep it. Row, item and caption
    // all have to fall back to none, or the record could carry hair that a man cannot have.
    EXPECT_EQ(c->hairStyle, 0);
    EXPECT_EQ(c->hairItem, 0);
    EXPECT_EQ(std::string(c->hairStylePicker->text), "NONE");
    EXPECT_FALSE(hairShown());
    EXPECT_EQ(c->facialHairPicker->visible, 1);

    // A beard, kept while the character is a woman but not drawn.
    c->facialHairPicker->value = 1;
    c->OnChildChanged(c->facialHairPicker);
    EXPECT_EQ(c->facialHairItem, 0x2040);
    EXPECT_TRUE(beardShown());
    GenderToggleCallback(c);
    EXPECT_EQ(c->facialHairItem, 0x2040);
    EXPECT_FALSE(beardShown());
    // A man's list has no Buns; a woman's facial hair picker opens nothing.
    c->OnChildPick(c->facialHairPicker);
    // With the picker refused, no list has been opened, so the screen itself is still the top
    // window.
    EXPECT_EQ(CGumpManager::topGump, c);
}

// The preview keeps its unchanging layer between repaints: after every kind of change the
// picture equals the one a screen in the same state paints from nothing.
TEST_F(Creation, TheKeptPreviewLayerGivesTheFullRedrawsPicture) {
    auto* c = new CCharCreationGump();
    CGump::Link(c, nullptr);
    const struct {
        const char* what;
        void (*change)(CCharCreationGump*);
    } steps[] = {
        {"as made", [](CCharCreationGump*) {}},
        {"skin and shirt hues", [](CCharCreationGump* g) { g->skinHue = 5, g->shirtHue = 120; }},
        {"female", [](CCharCreationGump* g) { GenderToggleCallback(g); }},
        {"hair and trousers", [](CCharCreationGump* g) { g->hairHue = 33, g->trouserHue = 2000; }},
        {"5-6-5", [](CCharCreationGump*) { use565 = 1; }},
        {"male with a beard", [](CCharCreationGump* g) {
             GenderToggleCallback(g);
             g->facialHairItem = 0x2040, g->facialHairHue = 7;
         }},
        {"5-5-5 again", [](CCharCreationGump*) { use565 = 0; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(c);
        c->RedrawPreview();
        // A screen that has painted nothing with these values yet. It is given the state field by
        // field, without the toggle, which would change the hair too. Any new field that the
        // preview draws from must be copied here as well.
        auto* fresh = new CCharCreationGump();
        fresh->female = c->female;
        fresh->skinHue = c->skinHue, fresh->shirtHue = c->shirtHue, fresh->trouserHue = c->trouserHue;
        fresh->hairHue = c->hairHue, fresh->hairItem = c->hairItem, fresh->hairStyle = c->hairStyle;
        fresh->facialHairItem = c->facialHairItem, fresh->facialHairHue = c->facialHairHue;
        fresh->facialHairStyle = c->facialHairStyle;
        fresh->RedrawPreview();
        ASSERT_EQ(fresh->frames[0]->pixels.size(), c->frames[0]->pixels.size());
        // Compared inside EXPECT_TRUE, so a failure names the step and does not print the pixels.
        EXPECT_TRUE(fresh->frames[0]->pixels == c->frames[0]->pixels);
        // The extra screen is closed and freed in each round, so only the tested one lives through
        // all the steps.
        fresh->Destroy(1);
        CGumpManager::FreeClosedGumps();
    }
    // The pixel format is a global that other tests draw with as well.
    use565 = 0;
}

// Follows one colour from the grid to the swatch and on to the creation record.
TEST_F(Creation, ColoursShareGridsAndReachTheRecord) {
    auto* c = new CCharCreationGump();
    FrontEnd::creationGump = c;
    CGump::Link(c, nullptr);
    // Both trousers captions open the one grid.
    c->OnChildChanged(c->pantsColorPanel);
    EXPECT_EQ(c->trouserHues->visible, 1);
    c->trouserHues->SetVisible(false);
    c->OnChildChanged(c->skirtColorPanel);
    EXPECT_EQ(c->trouserHues->visible, 1);
    // A pick in the grid: its value is the hue entry shown, and the swatch shows it.
    c->trouserHues->OnLButtonDown(2, 2);
    // The hue is read back from the grid, so the test does not depend on which entry lies under
    // the point (2, 2).
    const int32_t hue = c->trouserHues->selectedHue;
    EXPECT_EQ(c->trouserHue, hue);
    EXPECT_EQ(c->trouserHues->visible, 0);
    // The point lies in the trousers' swatch, which is filled with colour 16 of the 32 in the hue
    // entry.
    EXPECT_EQ(c->frames[0]->at(500, 250), kvtest::controlHueColor(hue, 16));
    // With the 5-6-5 setting the swatch is widened as the rest of the preview is.
    GraphicManager::setUse565(true);
    c->RedrawPreview();
    // The setting is turned off only after the repaint. The bitmap keeps the widened colours until
    // it is painted again, so it can still be checked below.
    GraphicManager::setUse565(false);
    EXPECT_EQ(c->frames[0]->at(500, 250), Widen565(kvtest::controlHueColor(hue, 16)));
    c->RedrawPreview();

    // Confirmed on the map, the record carries each hue + 1.
    std::strcpy(c->nameField->text, "Ann Lee");
    LoginState::cityCount = 3;
    // The numbers are set apart from the places: entry 2 has index 12. The record must carry that
    // index and not the place in the list.
    for (int32_t i = 0; i < 3; ++i) LoginState::cities[i].index = uint8_t(10 + i);
    CharCreationOkCallback(c);
    ASSERT_NE(FrontEnd::startCityGump, nullptr);
    CityChoiceOkCallback(FrontEnd::startCityGump);
    // The screen counts hues from 0 and the record from 1, so hue 5 on the screen would be 6 in
    // the record.
    EXPECT_EQ(FrontEnd::creation.pantsHue, hue + 1);
    EXPECT_EQ(FrontEnd::creation.shirtHue, c->shirtHue + 1);
    EXPECT_EQ(FrontEnd::creation.skinHue, c->skinHue + 1);
    // The record's hair style is the item, 0x203B, not the picker's row 1.
    EXPECT_EQ(FrontEnd::creation.hairStyle, 0x203B);
    EXPECT_EQ(FrontEnd::creation.startCity, 12);
    EXPECT_EQ(std::string(FrontEnd::creation.name), "Ann Lee");
    EXPECT_EQ(g_created, 0);
}

// Empty, one letter, a digit and a leading title are refused; two letters and a hyphen pass.
// Accepted or not, the screen is hidden, and either the map or a message takes its place.
TEST_F(Creation, NameChecks) {
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {{"", false}, {"A", false}, {"Ab", true}, {"R2d", false}, {"Lord Ann", false}, {"Ann-Marie", true}};
    const std::string playerBefore = PlayerName;
    for (const auto& n : cases) {
        SCOPED_TRACE(n.name);
        // Set anew for each case, because an accepted name replaces it.
        std::strcpy(PlayerName, "Aldric"); // the character played before
        auto* c = new CCharCreationGump();
        FrontEnd::creationGump = c;
        CGump::Link(c, nullptr);
        std::strcpy(c->nameField->text, n.name);
        CharCreationOkCallback(c);
        EXPECT_EQ(c->visible, 0);
        EXPECT_EQ(FrontEnd::startCityGump != nullptr, n.accepted);
        EXPECT_EQ(CGumpManager::waitingGump != nullptr, !n.accepted);
        // An accepted name is the current character's from here on; a refused one changes
        // nothing.
        EXPECT_EQ(std::string(PlayerName), n.accepted ? n.name : "Aldric");
        if (n.accepted) {
            EXPECT_EQ(std::string(FrontEnd::creation.name), n.name);
        }
        kvtest::resetGumps();
        // Both outcomes are told apart by pointers being null, so a pointer left from this case
        // would spoil the next one.
        CGumpManager::waitingGump = nullptr;
        FrontEnd::creationGump = FrontEnd::startCityGump = nullptr;
    }
    // The name is a global buffer, so it is put back as it was, written within the buffer's size.
    std::snprintf(PlayerName, sizeof PlayerName, "%s", playerBefore.c_str());
}

// ---- the start city ----

TEST_F(Creation, OfferedCitiesAndTheirHits) {
    auto* c = new CCharCreationGump();
    FrontEnd::creationGump = c;
    CGump::Link(c, nullptr);
    auto* map = new CCaldMapGump(c, 5528);
    FrontEnd::startCityGump = map;
    CGump::Link(map, nullptr);
    int offered = 0;
    for (int32_t i = 0; i < START_CITY_COUNT; ++i) offered += CCaldMapGump::IsOffered(i);
    EXPECT_EQ(offered, 4);
    const StartCityPlace& gasku = START_CITIES[1];
    // The area is measured from the name in font 3, so the edge points follow the font and are not
    // fixed numbers.
    const FontLineInfo info = FontManager::CalcInfo(3, gasku.name);
    EXPECT_EQ(map->CityAt(gasku.x, gasku.y), 1);
    // The far corner still belongs to the city; one pixel further right does not.
    EXPECT_EQ(map->CityAt(gasku.x + info.width, gasku.y + info.height), 1);
    EXPECT_EQ(map->CityAt(gasku.x - 1, gasku.y), -1);
    EXPECT_EQ(map->CityAt(gasku.x + info.width + 1, gasku.y), -1);
    // Upwards only a point more than a whole line height above the place is tried; the rows in
    // between are not checked here.
    EXPECT_EQ(map->CityAt(gasku.x, gasku.y - info.height - 1), -1);
    EXPECT_EQ(map->CityAt(START_CITIES[0].x, START_CITIES[0].y), -1); // not offered
    FrontEnd::allCities = true;
    EXPECT_EQ(map->CityAt(START_CITIES[0].x, START_CITIES[0].y), 0);
    offered = 0;
    for (int32_t i = 0; i < START_CITY_COUNT; ++i) offered += CCaldMapGump::IsOffered(i);
    EXPECT_EQ(offered, 9);
    FrontEnd::allCities = false;

    // The description follows the selection; a city without a block keeps the old one.
    EXPECT_EQ(narrow(map->descriptionBox->Text()), "Halvena\n\nThe white city of the old kings.");
    map->SelectCity(1);
    EXPECT_EQ(narrow(map->descriptionBox->Text()), "Gasku\n\nA fortress city on the northern pass.");
    g_citytext.resize(10); // heading and three cities
    // A city without a text can still be selected: the selection moves to 4 while the box keeps
    // the text of city 1.
    map->SelectCity(4);
    EXPECT_EQ(map->selectedCity, 4);
    EXPECT_EQ(narrow(map->descriptionBox->Text()), "Gasku\n\nA fortress city on the northern pass.");
}

// Three clicks on one city: the first selects it, the second comes too late to confirm, and the
// third follows the second quickly and confirms.
TEST_F(Creation, DoubleClicksConfirmAndSlowOnesSelect) {
    // With the clock under the test's control, the result does not depend on how fast the machine
    // runs.
    plat::setFakeClock(true, 1000);
    auto* c = new CCharCreationGump();
    FrontEnd::creationGump = c;
    CGump::Link(c, nullptr);
    std::strcpy(c->nameField->text, "Ab");
    auto* map = new CCaldMapGump(c, 5528);
    FrontEnd::startCityGump = map;
    CGump::Link(map, nullptr);
    const StartCityPlace& d = START_CITIES[3];
    // Slow: the second press comes after the double-click time.
    map->OnLButtonDown(d.x, d.y);
    map->OnLButtonUp(d.x, d.y);
    EXPECT_EQ(map->selectedCity, 3);
    // Ten past the limit, so this click counts as a new first one.
    plat::advanceFakeClock(plat::doubleClickTime() + 10);
    map->OnHoverTick();
    map->OnLButtonDown(d.x, d.y);
    map->OnLButtonUp(d.x, d.y);
    EXPECT_EQ(g_created, -1);
    // Quick: the second press within the time confirms.
    plat::advanceFakeClock(10);
    map->OnLButtonDown(d.x, d.y);
    map->OnLButtonUp(d.x, d.y);
    // There is no character list, so the new character gets index 0.
    EXPECT_EQ(g_created, 0);
    // Later tests must see the real clock again.
    plat::setFakeClock(false);
}

// The new character takes the lowest index that no slot uses: with 0 and 2 taken it gets 1, and
// with 0 to 4 taken it is refused. The city is the index of entry 2 in the server's list, or 255
// when the list is too short.
TEST_F(Creation, TheNewCharactersIndexAndCity) {
    const struct {
        const char* what;
        std::vector<int32_t> filled; // character indexes in the list's slots
        int cities;
        int32_t wantIndex; // -1: refused
        // Not looked at in the refused case, where no record is finished.
        int wantCity;
    } cases[] = {
        {"no list: index 0", {}, 9, 0, 2},
        {"slots 0 and 2: index 1", {0, 2}, 9, 1, 2},
        {"a list of two cities has no entry 2", {0}, 2, 1, 255},
        {"five characters", {0, 1, 2, 3, 4}, 9, -1, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        g_saved.clear();
        g_created = -1;
        LoginState::cityCount = k.cities;
        for (int32_t i = 0; i < k.cities; ++i) LoginState::cities[i].index = uint8_t(i);
        // A case without characters makes no list at all, which is a different state from a list
        // with empty slots.
        if (!k.filled.empty()) {
            // The list is made but never linked to the window manager, so it must be closed
            // through DeleteCharacterList at the end of the case.
            auto* list = new CLoginGump();
            FrontEnd::characterListGump = list;
            for (size_t s = 0; s < k.filled.size(); ++s) list->slotCharacter[s] = k.filled[s];
        }
        auto* c = new CCharCreationGump();
        FrontEnd::creationGump = c;
        CGump::Link(c, nullptr);
        // The name is put straight into the record, since this test skips the name check that
        // would do it.
        std::strcpy(FrontEnd::creation.name, "Ann");
        auto* map = new CCaldMapGump(c, 5528);
        FrontEnd::startCityGump = map;
        CGump::Link(map, nullptr);
        CityChoiceOkCallback(map);
        EXPECT_EQ(g_created, k.wantIndex);
        if (k.wantIndex >= 0) {
            EXPECT_EQ(FrontEnd::creation.slot, uint32_t(k.wantIndex));
            EXPECT_EQ(FrontEnd::creation.startCity, k.wantCity);
            EXPECT_EQ(g_saved, (std::vector<std::string>{"PlayerName=Ann", "DefaultChar=" + std::to_string(k.wantIndex)}));
            // The slot played is the new one's at once, not only once the settings are read.
            EXPECT_EQ(DefaultChar, k.wantIndex);
            EXPECT_EQ(std::string(LoginState::characters[k.wantIndex].name), "Ann");
        } else {
            EXPECT_TRUE(g_saved.empty());
            // A refusal hides the map behind a message and must save no setting, or the next start
            // would name a character that was never made.
            EXPECT_EQ(map->visible, 0);
            EXPECT_TRUE(CGumpManager::waitingGump && CGumpManager::waitingGump->IsAlive());
        }
        FrontEnd::DeleteCharacterList();
        kvtest::resetGumps();
        CGumpManager::waitingGump = nullptr;
        FrontEnd::creationGump = FrontEnd::startCityGump = nullptr;
    }
    // The confirmations have changed this global setting, so it goes back to the first slot.
    DefaultChar = 0;
}

// Goes forward to the map, back through both screens and forward once more. The screens are
// hidden, not rebuilt, so the choices made on them survive.
TEST_F(Creation, BackArrowsKeepEveryChoice) {
    ProfessionGump* g = openProfessions();
    press(button(g, "mage"));
    ProfessionOkCallback(g);
    auto* c = static_cast<CCharCreationGump*>(FrontEnd::creationGump);
    ASSERT_NE(c, nullptr);
    std::strcpy(c->nameField->text, "Ab");
    GenderToggleCallback(c);
    CharCreationOkCallback(c);
    CGump* map = FrontEnd::startCityGump;
    ASSERT_NE(map, nullptr);
    CityChoiceBackCallback(map);
    // The map is the exception: going back gives it up, and a later confirmation has to make a new
    // one.
    EXPECT_EQ(FrontEnd::startCityGump, nullptr);
    EXPECT_EQ(c->visible, 1);
    EXPECT_EQ(c->female, 1);
    CharCreationBackCallback(c);
    EXPECT_EQ(c->visible, 0);
    // The appearance screen is only hidden by its back arrow, and the profession screen shown
    // again is the very one opened at the start.
    EXPECT_EQ(FrontEnd::professionGump, g);
    EXPECT_EQ(g->visible, 1);
    // Record 1 is the mage picked above, so the choice has been kept and OK can be pressed without
    // picking again.
    EXPECT_EQ(g->current, g->records[1].get());
    ProfessionOkCallback(g);
    // The same window comes back, not a new one, so the name and the sex chosen before are still
    // on it.
    EXPECT_EQ(FrontEnd::creationGump, c);
    EXPECT_EQ(c->visible, 1);
}

} // namespace
