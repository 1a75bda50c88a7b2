// The first screen of a new character: the tree of professions read from prof.txt (top
// level, categories, professions with their stats and skills) and the custom choice, in
// which the player sets three stats and picks three skills. Every change is kept in the
// creation record at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/ProfessionControls.h"
#include "ui/CGump.h"

class HTMLBox;

struct ProfessionSkill {
    int16_t skill = -1; // -1: a name the table does not know
    int16_t value = 0;
};

struct ProfessionRecord {
    static constexpr size_t NAME_SIZE = 128;
    char name[NAME_SIZE] = {};
    char trueName[NAME_SIZE] = {};
    int32_t desc = 0;
    int32_t picture = 0;
    uint8_t category = 0;
    uint8_t topLevel = 0;
    int16_t strength = 0, dexterity = 0, intelligence = 0;
    std::vector<ProfessionSkill> skills;
    std::vector<std::string> children;
    ProfessionRecord* parent = nullptr;
};

using ProfessionList = std::vector<std::unique_ptr<ProfessionRecord>>;

// The longest line of prof.txt; longer ones are skipped whole.
constexpr size_t PROFESSION_LINE_MAX = 254;
// A profession's skill values lie within the skill bars' range.
constexpr int32_t PROFESSION_SKILL_MAX = 50;

// The skill number of a prof.txt skill name (letter case ignored), -1 for an unknown name.
int32_t LookupSkillName(const char* name);
// Whether the custom choice offers a skill: not "stealth", "remove trap" or "necromancy".
bool IsCreationSkillAllowed(int32_t skill);
// Reads prof.txt's text into records (appended to `out`) and links the parents.
void ParseProfessionText(const char* text, size_t size, ProfessionList& out);
// Opens prof.txt and reads it; an unreadable file is reported and leaves `out` empty.
void ReadProfessionFile(ProfessionList& out);

namespace FrontEnd {
// Set only by the custom choice: the start-city screen then offers every city.
extern bool allCities;
} // namespace FrontEnd

class ProfessionGump : public CGump, public ProfessionListener {
public:
    // A front-end screen: the login steps open and close it.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t STAT_TOTAL = 65, SKILL_TOTAL = 100;
    static constexpr int32_t UP_ART = 5545, PICTURE_X = 231, PICTURE_Y = 51;

    ProfessionGump();
    ~ProfessionGump() override;

    void ReadProfessionFile();
    void Redraw();
    void RebuildLevel(ProfessionRecord* record);
    void ShowDescription();
    void SelectProfession(ProfessionButton* button);
    void Notify(int32_t code) override;
    void StoreChoices();
    // The "professn" text of an entry (empty when missing).
    static std::u16string SectionText(int32_t index);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t, int32_t) override { return 1; }
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    int32_t IsClosable() override { return 0; }

    HTMLBox* descriptionBox = nullptr;
    ProfessionChoiceGump* skillList = nullptr;
    SimpleButton* upButton = nullptr;
    ProfessionSkillField* skillFields[3] = {};
    std::unique_ptr<SliderSet> statSet;
    SliderGroupGump* statSliders[3] = {};
    std::unique_ptr<SliderSet> skillSet;
    SliderGroupGump* skillSliders[3] = {};
    int32_t skillNumbers[3] = {};
    uint8_t showValues = 0;
    ProfessionList records;
    std::vector<ProfessionButton*> buttons;
    ProfessionRecord* current = nullptr;
    ProfessionRecord* previous = nullptr;
    // The skill field (0 to 2) that opened the skill list.
    int32_t askingField = 0;

protected:
    void Close() override;

private:
    void deleteButtons();
    void placeButton(ProfessionRecord* record);
    void showSliders(bool shown);
};

void ProfessionOkCallback(CGump* screen);
void ProfessionBackCallback(CGump* screen);
