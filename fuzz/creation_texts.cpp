// The text files of a new character's screens and of the credits: prof.txt (records,
// keywords, skills, children and their parents) and credits.dat (directives, colours, fonts,
// songs, entries).
#include "app/CreditsPlayer.h"
#include "frontend/ProfessionGump.h"
#include "support/render/BlockFonts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The entries are measured in the Unicode fonts: blocks stand in for the font files.
    static kvtest::BlockFonts fonts(7, 5, 3);
    const char* text = reinterpret_cast<const char*>(data);
    ProfessionList records;
    ParseProfessionText(text, size, records);
    for (const auto& r : records) {
        for (const ProfessionSkill& s : r->skills)
            if (s.value < 0 || s.value > PROFESSION_SKILL_MAX) __builtin_trap();
        if (r->name[ProfessionRecord::NAME_SIZE - 1] || r->trueName[ProfessionRecord::NAME_SIZE - 1]) __builtin_trap();
    }
    ResetCreditsDefaults();
    CreditsPlayer credits;
    credits.LoadText(text, size);
    if (credits.songs.count > CyclicIntList::CAPACITY) __builtin_trap();
    for (int i = 0; i < 40; ++i) credits.songs.Next();
    return 0;
}
