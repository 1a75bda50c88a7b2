/*
 * Loads the profession tree from prof.txt and runs the character creation screen on which the
 * player walks it. The text is split into records between Begin and End lines, and parents are
 * linked by name once the records are read. The screen then moves between levels: a category shows
 * its children as buttons, while a profession or the custom choice shows three stat bars and three
 * skill bars. Controls report by number to Notify, which updates the state, copies the choices to
 * FrontEnd::creation and repaints. Buttons and parents point into the record list, so that list
 * has to outlive them.
 */
#include "frontend/ProfessionGump.h"

#include "core/CUnicodeString.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/TextUtil.h"
#include "frontend/CCharCreationGump.h"
#include "frontend/CLoginGump.h"
#include "frontend/CMainMenuGump.h"
#include "frontend/FrontEndDraw.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "ui/CGumpManager.h"
#include "ui/GumpCompose.h"
#include "ui/HTMLBox.h"
#include "ui/MouseManager.h"
#include "ui/SkillNames.h"
#include "ui/UiHooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace FrontEnd {
// True while the custom choice is open. SelectProfession sets it, RebuildLevel clears it on every
// change of level, and ShowDescription reads it to tell the custom choice from the plain top
// level, since current is null in both.
bool allCities = false;
} // namespace FrontEnd

namespace {

// The position in this table is the skill number that LookupSkillName returns, so the order must
// not change: "Alchemy" is 0 and "Disarm" is 48. The names carry no spaces because parseLine cuts
// a skill line at spaces.
const char* const kSkillNames[] = {
    "Alchemy",       "Anatomy",      "AnimalLore",  "ItemID",       "ArmsLore",
    "Parrying",      "Begging",      "Blacksmith",  "Bowcraft",     "Peacemaking",
    "Camping",       "Carpentry",    "Cartography", "Cooking",      "DetectHidden",
    "Enticement",    "EvaluateIntelligence", "Healing", "Fishing",  "ForensicEvaluation",
    "Herding",       "Hiding",       "Provocation", "Inscription",  "Lockpicking",
    "Magery",        "ResistingSpells", "Tactics",  "Snooping",     "Musicianship",
    "Poisoning",     "Archery",      "SpiritSpeak", "Stealing",     "Tailoring",
    "AnimalTaming",  "TasteIdentification", "Tinkering", "Tracking", "Veterinary",
    "Swordsmanship", "MaceFighting", "Fencing",     "Wrestling",    "Lumberjacking",
    "Mining",        "Meditation",   "Stealth",     "Disarm",
};

const char* const kProfessionFileSource = "client\\src\\shared\\base\\ProfessionGump";

// The test of *p is needed because strchr also finds the terminating zero of the set; without it a
// zero byte in the text would count as a separator and be skipped.
const char* skipChars(const char* p, const char* end, const char* set) {
    while (p < end && *p && std::strchr(set, *p)) ++p;
    return p;
}

// The next word of [p, end) split at the characters of `set`; p moves past it.
std::string nextWord(const char*& p, const char* end, const char* set) {
    p = skipChars(p, end, set);
    const char* start = p;
    while (p < end && *p && !std::strchr(set, *p)) ++p;
    // Empty when nothing is left on the line. Callers rely on that: it ends the list of children,
    // and atoi turns it into 0 for a missing number.
    return std::string(start, p);
}

// Text longer than the field is cut to size - 1 characters, and the field is terminated in either
// case.
void copyField(char* field, size_t size, const std::string& text) {
    std::snprintf(field, size, "%s", text.c_str());
}

// One line of a record (the keyword already known to be inside Begin ... End).
void parseLine(const char* p, const char* end, ProfessionRecord& r) {
    static const char* const blank = " \t\n\r";
    static const char* const list = " ,.\t\r\n\"";
    const std::string key = nextWord(p, end, blank);
    // Blank lines inside a record end here; a keyword that matches no branch below is ignored in
    // the same way.
    if (key.empty()) return;
    if (StrICmp(key.c_str(), "Name") == 0) {
        // Only the first word is kept, with quotes dropped. This is the key that Children lines
        // are matched against, while TrueName below keeps its spaces.
        copyField(r.name, sizeof r.name, nextWord(p, end, " \t\n\r\""));
    } else if (StrICmp(key.c_str(), "TrueName") == 0) {
        // Takes the text between the first two quotes. Without an opening quote the field stays as
        // it was; without a closing one the rest of the line is taken.
        const char* open = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
        if (!open) return;
        const char* close = static_cast<const char*>(std::memchr(open + 1, '"', size_t(end - open - 1)));
        copyField(r.trueName, sizeof r.trueName, std::string(open + 1, close ? close : end));
    } else if (StrICmp(key.c_str(), "Desc") == 0) {
        r.desc = std::atoi(nextWord(p, end, blank).c_str());
    } else if (StrICmp(key.c_str(), "TopLevel") == 0) {
        r.topLevel = StrICmp(nextWord(p, end, blank).c_str(), "true") == 0 ? 1 : 0;
    } else if (StrICmp(key.c_str(), "Gump") == 0) {
        r.picture = std::atoi(nextWord(p, end, blank).c_str());
    } else if (StrICmp(key.c_str(), "Type") == 0) {
        r.category = StrICmp(nextWord(p, end, blank).c_str(), "Category") == 0 ? 1 : 0;
    } else if (StrICmp(key.c_str(), "Children") == 0) {
        // Commas, dots, blanks and quotes all part the names, so "Warrior, Mage" gives two
        // children. Only names are stored here; they are resolved to records later.
        for (std::string child = nextWord(p, end, list); !child.empty(); child = nextWord(p, end, list))
            r.children.push_back(child);
    } else if (StrICmp(key.c_str(), "Skill") == 0) {
        const std::string name = nextWord(p, end, list);
        // The dot is a separator too, so a value written as 49.5 is read as 49.
        const int32_t value = std::atoi(nextWord(p, end, list).c_str());
        ProfessionSkill s;
        s.skill = int16_t(LookupSkillName(name.c_str()));
        // A value outside the skill bars would put the knob off its bar.
        s.value = int16_t(std::clamp(value, 0, PROFESSION_SKILL_MAX));
        r.skills.push_back(s);
    } else if (StrICmp(key.c_str(), "Stat") == 0) {
        const std::string which = nextWord(p, end, list);
        // Clamped to the range of int16_t before the cast so that a huge number cannot wrap;
        // RebuildLevel narrows it further to the limits of the bar.
        const int16_t value = int16_t(std::clamp(std::atoi(nextWord(p, end, list).c_str()), -32768, 32767));
        if (StrICmp(which.c_str(), "Str") == 0) r.strength = value;
        else if (StrICmp(which.c_str(), "Dex") == 0) r.dexterity = value;
        else if (StrICmp(which.c_str(), "Int") == 0) r.intelligence = value;
    }
}

// Finds the word at any position and with exact case, so an indented Begin or End is recognised as
// well.
bool lineHas(const char* p, const char* end, const char* word) {
    const size_t n = std::strlen(word);
    for (; p + n <= end; ++p)
        if (std::memcmp(p, word, n) == 0) return true;
    return false;
}

} // namespace

// Returns -1 for null or an unknown name, which skillName later shows as empty text.
int32_t LookupSkillName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < int32_t(sizeof kSkillNames / sizeof kSkillNames[0]); ++i)
        if (StrICmp(name, kSkillNames[i]) == 0) return i;
    return -1;
}

// Keeps three skills out of the list of the custom choice. A number outside the table counts as
// allowed, so callers must check the range themselves before using it as an index.
bool IsCreationSkillAllowed(int32_t skill) {
    if (skill < 0 || skill >= SKILL_COUNT) return true;
    const char* name = Skills::names[skill];
    return StrICmp(name, "stealth") != 0 && StrICmp(name, "remove trap") != 0 && StrICmp(name, "necromancy") != 0;
}

// Appends the records of the text to the list. Lines outside Begin ... End are ignored, and a
// record still open when the text ends is not added.
void ParseProfessionText(const char* text, size_t size, ProfessionList& out) {
    // Parents are linked only among the records added by this call; entries already in the list
    // are left alone.
    const size_t first = out.size();
    std::unique_ptr<ProfessionRecord> open;
    const char* p = text;
    const char* const end = text + size;
    while (p && p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd) lineEnd = end;
        const char* next = lineEnd < end ? lineEnd + 1 : end;
        const char* stop = lineEnd;
        while (stop > p && stop[-1] == '\r') --stop;
        // The length is checked before the keywords, so an overlong Begin or End line is skipped
        // like any other.
        if (size_t(stop - p) > PROFESSION_LINE_MAX) {
            KVReport::error("ReadProfessionFile: a line of %zu characters is skipped\n", size_t(stop - p));
        } else if (lineHas(p, stop, "Begin")) {
            // A Begin inside an unclosed record drops that record.
            open = std::make_unique<ProfessionRecord>();
        } else if (lineHas(p, stop, "End")) {
            if (open) out.push_back(std::move(open));
        } else if (open) {
            parseLine(p, stop, *open);
        }
        p = next;
    }
    // The parents: for every child name the first record of that name.
    for (size_t i = first; i < out.size(); ++i)
        for (const std::string& child : out[i]->children)
            for (size_t j = first; j < out.size(); ++j)
                if (StrICmp(out[j]->name, child.c_str()) == 0) {
                    // A plain pointer is enough because each record is held by its own unique_ptr:
                    // growth of the list moves the owners, not the records. If several records
                    // name the same child, the last one becomes its parent.
                    out[j]->parent = out[i].get();
                    break;
                }
}

// If the file cannot be opened the error is logged and the list is left unchanged, so the top
// level then offers just the custom choice.
void ReadProfessionFile(ProfessionList& out) {
    FILE* f = FileManager::open("prof.txt", "r");
    if (!f) {
        KVReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", kProfessionFileSource);
        return;
    }
    // The whole file is gathered before parsing because a line may cross the border between two
    // blocks.
    std::string text;
    char block[4096];
    for (size_t n; (n = FileManager::read(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    FileManager::close(f);
    ParseProfessionText(text.data(), text.size(), out);
}

// ---- the screen ----

namespace {

constexpr int32_t STAT_Y[3] = {137, 167, 197};
constexpr int32_t SKILL_Y[3] = {256, 289, 319};
// Strength, dexterity and intelligence in that order, adding up to 65; the skills below add up to
// 100. Each set holds its bars at a fixed total, so these numbers and the totals given to the sets
// have to be changed together.
constexpr int32_t STAT_START[3] = {44, 11, 10};
constexpr int32_t SKILL_START[3] = {50, 50, 0};
constexpr int32_t STAT_MIN = 10, STAT_MAX = 45, SKILL_MIN = 0;

// The index of the empty entry that parts the titles from the descriptions, or -1.
int32_t separatorIndex() {
    // The section is searched anew on each call and the first empty entry counts. An entry that
    // cannot be read is not taken for the separator.
    const int32_t count = uiHooks.languageSectionCount("professn");
    CUnicodeString s;
    for (int32_t i = 0; i < count; ++i)
        if (uiHooks.languageSectionText("professn", i, &s) && s.GetLength() == 0) return i;
    return -1;
}

// Title n (0 the custom choice, d + 1 the record of description d), when the section has it.
std::u16string titleText(int32_t n, int32_t k) {
    // n has to lie before the separator k; from k on the entries are no longer titles.
    if (n < 0 || k < 0 || n >= k) return {};
    return ProfessionGump::SectionText(n);
}

// Gives empty text for -1 or any number beyond the loaded skills, so callers can draw or set the
// result without a check.
const char* skillName(int32_t skill) {
    return skill >= 0 && skill < SKILL_COUNT && skill < Skills::count ? Skills::names[skill] : "";
}

} // namespace

std::u16string ProfessionGump::SectionText(int32_t index) {
    CUnicodeString s;
    // A negative index, a failed lookup and an entry without text all give an empty string. The
    // result is a copy, since s ends with this call.
    if (index < 0 || !uiHooks.languageSectionText("professn", index, &s) || !s.GetText()) return {};
    return std::u16string(s.GetText(), size_t(s.GetLength()));
}

// Builds all controls once and hides those that belong to a profession; later changes of level
// only show or hide them. Only the picture buttons and the description box are created again and
// again.
ProfessionGump::ProfessionGump() {
    label = "normal gump";
    width = 640;
    height = 480;
    AddFrontEndButtons(this);
    MakeScreenFrame(this, 640, 480);
    ReadProfessionFile();
    current = previous = nullptr;
    // The bars do not exist yet at this point. Redraw touches them only when showValues is set.
    Redraw();
    ShowDescription();

    upButton = new SimpleButton(4506, 4509, 4510, this, 0);
    upButton->x = 200;
    upButton->y = 356;
    Link(upButton, this);
    // Codes in use: 0 the up button, 1 to 3 the stat bars, 4 to 6 the skill bars, 7 to 9 the skill
    // fields, 10 the skill list, 11 and 12 the two sets. Bars report to their set, and the set
    // reports to this screen.
    statSet = std::make_unique<SliderSet>(STAT_TOTAL, 11, this);
    for (int32_t i = 0; i < 3; ++i) {
        statSliders[i] = new SliderGroupGump(500, STAT_Y[i], i + 1, statSet.get(), STAT_MIN, STAT_MAX, STAT_START[i]);
        statSliders[i]->SetVisible(false);
        statSet->Add(statSliders[i]);
        Link(statSliders[i], this);
    }
    skillSet = std::make_unique<SliderSet>(SKILL_TOTAL, 12, this);
    for (int32_t i = 0; i < 3; ++i) {
        skillSliders[i] = new SliderGroupGump(500, SKILL_Y[i], i + 4, skillSet.get(), SKILL_MIN, PROFESSION_SKILL_MAX,
                                              SKILL_START[i]);
        skillSliders[i]->SetVisible(false);
        skillSet->Add(skillSliders[i]);
        Link(skillSliders[i], this);
        skillFields[i] = new ProfessionSkillField(this, 7 + i, "Click here");
        skillFields[i]->x = 350;
        skillFields[i]->y = SKILL_Y[i];
        skillFields[i]->SetVisible(false);
        Link(skillFields[i], this);
    }
    skillList = new ProfessionChoiceGump(this, 3000, 224, 214, this, 10);
    skillList->font = 9;
    skillList->SetVisible(false);
    skillList->x = 120;
    skillList->y = 137;
    // Each item gets its position in Skills::order as id, not the skill number. Skipped skills
    // make rows and positions differ: if position 3 is left out, row 3 holds position 4. Notify
    // turns the id back into a skill.
    for (int32_t i = 0; i < Skills::count && i < SKILL_COUNT; ++i) {
        const int32_t skill = Skills::order[i];
        if (IsCreationSkillAllowed(skill)) skillList->AddItem(i, Skills::names[skill], 0);
    }
    skillList->Refresh();
    Link(skillList, this);
    AddScreenButton(this, 610, 445, 5540, 5542, 5541, ProfessionOkCallback, -123);
    AddScreenButton(this, 586, 445, 5537, 5539, 5538, ProfessionBackCallback, -123);

    RebuildLevel(nullptr);
    for (auto& s : FrontEnd::creation.skills) s[0] = 0;
    // Three equal numbers make ProfessionOkCallback refuse, so the player cannot go on before a
    // profession or different skills have replaced them.
    skillNumbers[0] = skillNumbers[1] = skillNumbers[2] = 0;
}

ProfessionGump::~ProfessionGump() {
    if (IsAlive()) Close();
}

// Does nothing on a second call. The order matters: the bars hold plain pointers to the sets and
// the buttons to the records, so the children are closed by the base class before either is freed.
void ProfessionGump::Close() {
    if (!IsAlive()) return;
    if (FrontEnd::professionGump == this) FrontEnd::professionGump = nullptr;
    buttons.clear();
    descriptionBox = nullptr;
    skillList = nullptr;
    upButton = nullptr;
    CGump::Close();
    // The sets outlive their bars only until here; the bars are closed with the children.
    statSet.reset();
    skillSet.reset();
    records.clear();
    current = previous = nullptr;
}

void ProfessionGump::ReadProfessionFile() {
    records.clear();
    ::ReadProfessionFile(records);
}

void ProfessionGump::Draw(const ScreenRect& rect) { DrawBitmapGump(this, rect); }

// A press on the large picture goes up one level, just like the up button. The comparisons are
// strict, so the outermost left column and top row of the picture do not answer.
void ProfessionGump::OnLButtonDown(int32_t px, int32_t py) {
    const int32_t w = GumpArtWidth(UP_ART), h = GumpArtHeight(UP_ART);
    if (px > PICTURE_X && px < PICTURE_X + w && py > PICTURE_Y && py < PICTURE_Y + h) Notify(0);
}

void ProfessionGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

// Has to run before each RebuildLevel on a built screen, as that one only adds buttons and
// placeButton would put the new ones below the old.
void ProfessionGump::deleteButtons() {
    for (ProfessionButton* b : buttons)
        if (b && b->IsAlive()) b->Destroy(1);
    buttons.clear();
}

void ProfessionGump::placeButton(ProfessionRecord* record) {
    auto* b = new ProfessionButton(this, record);
    b->x = 500;
    // The number of buttons already placed gives the row: 100, 179, 258 and so on.
    b->y = 100 + 79 * int32_t(buttons.size());
    buttons.push_back(b);
    Link(b, this);
}

void ProfessionGump::showSliders(bool shown) {
    for (int32_t i = 0; i < 3; ++i) {
        statSliders[i]->SetVisible(shown);
        skillSliders[i]->SetVisible(shown);
    }
}

// Shows one level: null gives the top-level records and the custom button, a category its
// children, anything else the bars with that profession's values. It does not set current; that is
// left to the callers.
void ProfessionGump::RebuildLevel(ProfessionRecord* record) {
    showSliders(false);
    for (ProfessionSkillField* f : skillFields) f->SetVisible(false);
    showValues = 0;
    FrontEnd::allCities = false;
    if (!record) {
        for (auto& r : records)
            if (r->topLevel) placeButton(r.get());
        // A button without a record stands for the custom choice, which is how SelectProfession
        // and Redraw recognise it.
        placeButton(nullptr);
    } else if (record->category) {
        for (const std::string& child : record->children) {
            ProfessionRecord* found = nullptr;
            for (auto& r : records)
                if (StrICmp(r->name, child.c_str()) == 0) {
                    found = r.get();
                    break;
                }
            if (!found) {
                char text[256];
                std::snprintf(text, sizeof text,
                              "Couldn't find Profession %.100s in profession.txt.  Please insure that KV is fully "
                              "installed on your computer.",
                              child.c_str());
                frontEndHooks.showErrorBox(text, "Profession Gump");
                // Buttons placed before the missing child stay usable. The Redraw below is skipped
                // here, but the callers repaint themselves.
                return;
            }
            placeButton(found);
        }
    } else {
        showSliders(true);
        showValues = 1;
        const int16_t stats[3] = {record->strength, record->dexterity, record->intelligence};
        for (int32_t i = 0; i < 3; ++i) {
            // The value is written straight into the bar, so the set does not balance the other
            // two. With limits 10 to 45 a strength of 60 becomes 45 and one of 5 becomes 10.
            // PlaceKnob must come after it, as it works from the value.
            statSliders[i]->value = std::clamp<int32_t>(stats[i], statSliders[i]->minimum, statSliders[i]->maximum);
            // A profession with fewer than three skills shows the rest as no skill.
            const ProfessionSkill s = size_t(i) < record->skills.size() ? record->skills[size_t(i)] : ProfessionSkill{};
            skillSliders[i]->value = std::clamp<int32_t>(s.value, skillSliders[i]->minimum, skillSliders[i]->maximum);
            skillNumbers[i] = s.skill;
            statSliders[i]->PlaceKnob();
            skillSliders[i]->PlaceKnob();
        }
    }
    Redraw();
}

void ProfessionGump::SelectProfession(ProfessionButton* button) {
    if (!button) return;
    if (ProfessionRecord* record = button->record) {
        // This also destroys the button passed in, which is why its record was fetched first;
        // button must not be used from here on.
        deleteButtons();
        RebuildLevel(record);
        if (previous != current) previous = current;
        // Has to be set before ShowDescription and the last Redraw, which take the text and the
        // picture from current.
        current = record;
    } else {
        // The custom button stands only on the top level, where current is null, so this flag
        // alone makes ShowDescription choose entry 0. RebuildLevel would clear it and is therefore
        // not called in this branch.
        FrontEnd::allCities = true;
        deleteButtons();
        showSliders(true);
        for (ProfessionSkillField* f : skillFields) f->SetVisible(true);
        showValues = 1;
        skillNumbers[0] = skillNumbers[1] = skillNumbers[2] = 0;
        // Removed here because ShowDescription returns early when it finds no text and would leave
        // the previous description standing.
        if (descriptionBox && descriptionBox->IsAlive()) descriptionBox->Destroy(1);
        descriptionBox = nullptr;
        Redraw();
    }
    ShowDescription();
    Redraw();
}

// Receives the codes of all controls. Those of the two sets, 11 and 12, need no case of their own:
// the bars already hold the new values, and storing and repainting below is all that is left to
// do.
void ProfessionGump::Notify(int32_t code) {
    switch (code) {
    case 0:
        // On the top level current is null already, and the same level is simply built again.
        if (current) current = current->parent;
        deleteButtons();
        RebuildLevel(current);
        ShowDescription();
        break;
    case 7:
    case 8:
    case 9:
        // The list reports 10 whichever field opened it, so the field is remembered here: code 8
        // gives index 1.
        askingField = code - 7;
        skillList->SetVisible(true);
        // The list lies at 120, 137, the same place as the description box, which is created later
        // than the list and would otherwise cover it.
        BringToFront(skillList, 0);
        break;
    case 10: {
        const int32_t row = skillList->pickedRow;
        if (row < 0 || row >= skillList->itemCount) break;
        // Three steps lead to the skill: the row picked gives the item id, the id is a position in
        // Skills::order, and the entry there is the skill number. Both indexes are checked first,
        // and a bad one leaves the field as it was.
        const int32_t position = skillList->itemIds[row];
        if (position < 0 || position >= Skills::count || position >= SKILL_COUNT) break;
        const int32_t skill = Skills::order[position];
        skillNumbers[askingField] = skill;
        ProfessionSkillField* f = skillFields[askingField];
        f->SetText(skillName(skill));
        f->Redraw();
        break;
    }
    default: break;
    }
    StoreChoices();
    Redraw();
}

// Each skill is a pair, the number in [0] and the value in [1]. Attributes are stored as at least
// 10, whatever the bar says.
void ProfessionGump::StoreChoices() {
    CharacterCreation& c = FrontEnd::creation;
    for (int32_t i = 0; i < 3; ++i) {
        c.skills[i][1] = uint8_t(skillSliders[i]->value);
        c.skills[i][0] = uint8_t(skillNumbers[i]);
        c.attributes[i] = uint8_t(std::max(statSliders[i]->value, 10));
    }
}

void ProfessionGump::ShowDescription() {
    // A record with description d uses number d + 1, the custom choice 0, and the top level with
    // nothing chosen -1.
    const int32_t n = current ? current->desc + 1 : FrontEnd::allCities ? 0 : -1;
    const int32_t k = separatorIndex();
    if (k < 0) return;
    std::u16string text;
    if (n == -1) {
        text = SectionText(k + 1);
    } else {
        const std::u16string title = titleText(n, k);
        // The entry right after the separator is the general text, so bodies start at k + 2. With
        // the separator at 5, title 2 is entry 2, its body entry 9, and the general text entry 6.
        const std::u16string body = n >= 0 ? SectionText(k + n + 2) : std::u16string();
        if (title.empty() && body.empty()) return;
        text = title + u"\n" + body;
    }
    if (text.empty()) return;
    // The old box goes only once new text is certain; the returns above leave it in place.
    if (descriptionBox && descriptionBox->IsAlive()) descriptionBox->Destroy(1);
    descriptionBox = new HTMLBox(this, 0, 8226, 0, true);
    descriptionBox->Resize(120, 137, 219, 214);
    descriptionBox->SetText(text.c_str(), 0);
}

// Repaints the whole bitmap from the current state. It is cleared first because the transparent
// copies leave the pixels under them as they were.
void ProfessionGump::Redraw() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& b = *frames[0];
    std::fill(b.pixels.begin(), b.pixels.end(), uint16_t(0));
    const Surface s = b.surface();
    DrawNinePieceFrame(80, 80, 546, 352, 2600, b, 1);
    DrawGumpArt(CopySpan, 1419, 145, 57, s);
    DrawGumpArt(CopySpanTransparent, 1417, 222, 44, s);
    if (showValues) {
        static const char* const statNames[3] = {"Strength", "Dexterity", "Intelligence"};
        char number[16];
        for (int32_t i = 0; i < 3; ++i) {
            // The text rows lie 9 below the stat bars (146 for the bar at 137) and the skill rows
            // 14 below theirs (270 for 256). They must be moved together with STAT_Y and SKILL_Y.
            const int32_t y = 146 + 30 * i;
            FontManager::DrawString(s, 360, y, 1, 1, statNames[i]);
            std::snprintf(number, sizeof number, "%d", statSliders[i]->value);
            FontManager::DrawString(s, 460, y, 1, 1, number);
        }
        static const int32_t skillRows[3] = {270, 303, 333};
        for (int32_t i = 0; i < 3; ++i) {
            // Clipped at 440 so that a long skill name cannot run into the number at 460; the
            // number in turn ends at 500, where the bar begins.
            FontManager::DrawStringBufEllips(ClippedSurface(s, ScreenRect{360, 0, 440, 480}), 360, skillRows[i], 1, 1,
                                             skillName(skillNumbers[i]));
            std::snprintf(number, sizeof number, "%d", skillSliders[i]->value);
            FontManager::DrawString(ClippedSurface(s, ScreenRect{460, 0, 500, 480}), 460, skillRows[i], 1, 1, number);
        }
    }
    const int32_t k = separatorIndex();
    if (!buttons.empty() && k >= 0) {
        // The style is shared by later text drawing, so every way out of this block has to pass
        // UnicodeRestoreStyle.
        UnicodeSetStyle(18);
        for (ProfessionButton* button : buttons) {
            const std::u16string title = titleText(button->record ? button->record->desc + 1 : 0, k);
            if (title.empty()) continue;
            int32_t w = 0, h = 0, third = 0;
            UnicodeCalcWrapInfo(title.c_str(), 145, &w, &h, &third);
            // The title fills the 145 pixels left of the button and is centred on a height of 85:
            // a text 25 high starts 30 below the button's top. The stat names use the same area,
            // but the buttons are gone whenever showValues is set.
            UnicodeDrawWrapped(s, 145, title.c_str(), button->x - 145, button->y + (85 - h) / 2, 1, true);
        }
        UnicodeRestoreStyle();
    }
    // Without a record the picture is the one the custom button shows,
    // ProfessionButton::CUSTOM_ART.
    DrawGumpArt(CopySpanTransparent, current ? current->picture : 5504, PICTURE_X, PICTURE_Y, s);
}

void ProfessionOkCallback(CGump* g) {
    if (!g || !g->IsAlive() || g != FrontEnd::professionGump) return;
    auto* screen = static_cast<ProfessionGump*>(g);
    const int32_t* n = screen->skillNumbers;
    // Compares skill numbers only, not values, so two fields with the same skill are refused even
    // if one bar stands at 0.
    if (n[0] == n[1] || n[0] == n[2] || n[1] == n[2]) {
        screen->SetVisible(false);
        FrontEnd::OpenMessageBox(screen, "You must have three unique skills chosen!");
        return;
    }
    // A creation screen that is still alive is shown again instead of being built anew, so going
    // back and forth does not pile up screens.
    if (FrontEnd::creationGump && FrontEnd::creationGump->IsAlive()) {
        FrontEnd::creationGump->SetVisible(true);
    } else {
        auto* creation = new CCharCreationGump();
        FrontEnd::creationGump = creation;
        CGump::Link(creation, nullptr);
    }
    screen->SetVisible(false);
    // Needed although Notify stores too: SelectProfession sets the bars of a profession without
    // storing them. The screen is only hidden, so its bars can still be read.
    screen->StoreChoices();
}

void ProfessionBackCallback(CGump* g) {
    if (!g || !g->IsAlive()) return;
    CLoginGump* list = FrontEnd::characterListGump && FrontEnd::characterListGump->IsAlive()
                           ? static_cast<CLoginGump*>(FrontEnd::characterListGump)
                           : nullptr;
    // With characters on the account the list is shown again; otherwise there is no list to return
    // to and the connection is set up anew. In both cases this screen is destroyed, unless the
    // reconnect fails.
    if (list && list->characterCount > 0) {
        FrontEnd::ShowCharacterList();
    } else if (!Reconnect(g)) {
        // The "Couldn't connect" box belongs to this screen: it stays, hidden, to come back.
        g->SetVisible(false);
        return;
    }
    g->Destroy(1);
    if (FrontEnd::professionGump == g) FrontEnd::professionGump = nullptr;
}
