/*
 * Turns section data held in memory into IFF files under the language folder. writeDemoLanguageSet
 * drives it: it gathers SectionData values, has sectionIff serialise each one and passes the bytes
 * to writeLanguageFile. Numbered messages take one step more, as numberedMessageSections first
 * sorts them into one section per file. A string's position in its section is its identity, so the
 * text builders fill gaps instead of closing them up, and key lists refer to strings by that
 * position.
 */
#include "support/datagen/LanguageFiles.h"

#include "support/datagen/CreationFiles.h"
#include "support/datagen/IffWriter.h"
#include "support/TempDir.h"

#include <cstdio>
#include <iterator>
#include <map>

namespace kvtest {

using namespace iff;

// The integers inside a CODE chunk are little-endian, unlike the big-endian block sizes around
// them. An empty list still yields the three nested forms, with no chunk inside.
std::string languageCodesIff(const std::vector<LanguageCodeEntry>& codes) {
    std::string chunks;
    for (auto& c : codes) chunks += chunk("CODE", cstr(c.code) + int32le(c.id) + cstr(c.name) + cstr(c.region));
    return form("DATA", form("LANG", form("WIN3", chunks)));
}

std::vector<LanguageCodeEntry> standardLanguageCodes() {
    return {
        {"enu", 101, "English", "United States"}, {"eng", 102, "English", "United Kingdom"},
        {"deu", 103, "German", "Germany"},         {"fra", 104, "French", "France"},
        {"esp", 105, "Spanish", "Spain"},          {"jpn", 106, "Japanese", "Japan"},
        {"kor", 107, "Korean", "Korea"},
    };
}

std::string sectionIff(const SectionData& s) {
    // A non-zero stringCount replaces the real count, so a caller can make INFO disagree with the
    // strings that TEXT holds.
    int32_t count = s.stringCount ? s.stringCount : static_cast<int32_t>(s.strings.size());
    std::string body = chunk("INFO", cstr(s.language) + int32le(s.characterSize) + int32le(s.value1) +
                                         cstr(s.sectionName) + int32le(s.value2) + int32le(count));
    // The chunks below are left out when their list is empty, but INFO is written every time.
    if (!s.strings.empty()) {
        std::string text;
        for (auto& str : s.strings) {
            // Only a size of exactly 1 selects 8-bit text; other values write 16-bit units. The
            // cut to the low byte loses the high one, so U+0153 comes out as 0x53, the letter S.
            // An empty string still leaves its terminator, which keeps the positions of the
            // strings after it.
            if (s.characterSize == 1) {
                for (char16_t c : str) text += static_cast<char>(c & 0xFF);
                text += '\0';
            } else {
                text += u16z(str);
            }
        }
        body += chunk("TEXT", text);
    }
    // Times and positions share this layout of two 32-bit integers, so for a position `first` is x
    // and `last` is y. The pair {320, 440} becomes the bytes 40 01 00 00 B8 01 00 00.
    auto pairs = [](const std::vector<SectionData::Range>& v) {
        std::string d;
        for (auto& r : v) d += int32le(r.first) + int32le(r.last);
        return d;
    };
    if (!s.times.empty()) body += chunk("TIME", pairs(s.times));
    if (!s.positions.empty()) body += chunk("POSN", pairs(s.positions));
    if (!s.colours.empty()) {
        std::string d;
        // Each colour grows to three 32-bit integers in the order red, green, blue: 0xFFD070 is
        // written as 255, 208, 112, which takes 12 bytes.
        for (uint32_t c : s.colours)
            d += int32le(static_cast<int32_t>((c >> 16) & 0xFF)) + int32le(static_cast<int32_t>((c >> 8) & 0xFF)) +
                 int32le(static_cast<int32_t>(c & 0xFF));
        body += chunk("COLR", d);
    }
    if (!s.fonts.empty()) {
        std::string d;
        for (int32_t f : s.fonts) d += int32le(f);
        body += chunk("FONT", d);
    }
    if (!s.keys.empty()) {
        std::string d;
        // An entry has a variable length: the string's index, the number of keys, then the keys. A
        // reader needs the count to find where the next entry starts.
        for (auto& k : s.keys) {
            d += int32le(k.stringIndex) + int32le(static_cast<int32_t>(k.keys.size()));
            for (int32_t key : k.keys) d += int32le(key);
        }
        body += chunk("TKEY", d);
    }
    // These bytes go in without a tag, size or pad of their own, so the caller supplies whole
    // chunks, usually built with chunk(). They do count in the sizes of both enclosing forms.
    body += s.extraChunks;
    return form("DATA", form("LANG", body));
}

std::string numberedMessageBase(int32_t number) {
    // Everything below 1000000 shares one file, whatever its thousand.
    if (number < 1000000) return "cliloc-1";
    char base[32];
    // From 1000000 on, each thousand has its own file, with at least two digits: 1000002 goes to
    // "cliloc00", 1005003 to "cliloc05" and 1100000 to "cliloc100".
    std::snprintf(base, sizeof base, "cliloc%2.2d", static_cast<int>((static_cast<int64_t>(number) - 1000000) / 1000));
    return base;
}

std::map<std::string, SectionData> numberedMessageSections(const std::string& language,
                                                           const std::map<int32_t, std::u16string>& messages) {
    std::map<std::string, SectionData> sections;
    for (auto& [number, text] : messages) {
        std::string base = numberedMessageBase(number);
        // The first message of a file creates its section here and later ones add to it. The map
        // hands over the messages in ascending order, so the strings of a section are in that
        // order too.
        SectionData& s = sections[base];
        s.language = language;
        s.sectionName = base;
        // The string number is relative to the file: 500004 gives 4 and 1005003 gives 3. It must
        // follow the same split at 1000000 as numberedMessageBase, or a message would be keyed
        // wrongly in its file.
        int32_t stringNumber = number < 1000000 ? number - 500000 : (number - 1000000) % 1000;
        // The index is the size before the string is added, so this has to come before the
        // push_back below. With only 1005000 and 1005003 in a file, they sit at indexes 0 and 1
        // while their keys are 0 and 3; the key list is what bridges the gaps.
        s.keys.push_back({static_cast<int32_t>(s.strings.size()), {stringNumber}});
        s.strings.push_back(text);
    }
    return sections;
}

bool writeLanguageFile(const std::string& folder, const std::string& fileName, const std::string& bytes) {
    return writeFile(folder + "language/" + fileName, bytes);
}

bool writeNumberedMessages(const std::string& folder, const std::string& language,
                           const std::map<int32_t, std::u16string>& messages) {
    bool ok = true;
    // The write stands before `&& ok`, so a failure is remembered but the remaining files are
    // still attempted.
    for (auto& [base, section] : numberedMessageSections(language, messages))
        ok = writeLanguageFile(folder, base + "." + language, sectionIff(section)) && ok;
    return ok;
}

namespace {
// Language, character size and the other fields keep the defaults of SectionData, so the section
// is "enu" with 16-bit text and a count taken from its strings.
SectionData plain(const char* name, std::vector<std::u16string> strings) {
    SectionData s;
    s.sectionName = name;
    s.strings = std::move(strings);
    return s;
}

std::vector<std::u16string> numbered(const char16_t* prefix, int count) {
    std::vector<std::u16string> v;
    for (int i = 0; i < count; ++i) {
        std::u16string s = prefix;
        // The digits are plain ASCII, so each char widens directly to the same UTF-16 unit.
        for (char c : std::to_string(i)) s += static_cast<char16_t>(c);
        v.push_back(s);
    }
    return v;
}

// A section of `count` entries (at least one), empty but for the given ones: an empty
// entry is no tooltip.
std::vector<std::u16string> sparse(int count, const std::map<int, std::u16string>& texts) {
    // The minimum of one entry keeps the list from being empty, which would make sectionIff leave
    // out the TEXT chunk.
    std::vector<std::u16string> v(size_t(count > 0 ? count : 1));
    for (const auto& [i, text] : texts)
        if (i >= 0 && i < count) v[size_t(i)] = text;
    return v;
}

// The tooltips of the buttons and fields, by tooltip id: the front end's from 100000, the
// in-game windows' by their art.
const std::map<int, std::u16string>& tooltipTexts() {
    // Built once, on the first call, and then shared by reference. The ascending order of the ids
    // matters to tooltipSection.
    static const std::map<int, std::u16string> texts = {
        {1053, u"Remember the password on this computer"},
        {2006, u"Options"}, {2009, u"Log out"}, {2012, u"Journal"}, {2015, u"Skills"}, {2018, u"Chat"},
        {2021, u"Peace: click for war"}, {2024, u"War: click for peace"}, {2027, u"Status"}, {2031, u"Help"},
        {4000, u"Mailbox: new mail"}, {4001, u"Mailbox"},
        {100000, u"Open the account web page"}, {100001, u"Make a new account on the web"},
        {100002, u"Get help on the web"}, {100003, u"Manage the account"}, {100005, u"Play the introduction again"},
        {100006, u"Who made the game"}, {100008, u"Log in"}, {100009, u"The account name"},
        {100010, u"The password"}, {100011, u"Quit the game"}, {100015, u"Choose a shard for me"},
        {100018, u"Back to the main menu"}, {100019, u"Play on the chosen shard"}, {100022, u"Choose this character"},
        {100023, u"An empty place for a new character"}, {100024, u"Delete the chosen character"},
        {100025, u"Make a new character"}, {100026, u"Back to the shard list"}, {100027, u"Play the chosen character"},
        {100035, u"The colour of the hair"}, {100036, u"The hair style"}, {100037, u"The beard"},
        {100038, u"Male or female"}, {100039, u"The colour of the skin"}, {100040, u"The colour of the shirt"},
        {100041, u"The colour of the trousers"}, {100042, u"The colour of the skirt"},
        {100043, u"The character's name"}, {100044, u"Back"}, {100045, u"On"},
        {100058, u"Sort by ping time"}, {100059, u"Sort by how full they are"}, {100060, u"Sort by time zone"},
    };
    return texts;
}

// The entries of a tooltip section of that base holding the texts of ids base..end - 1.
std::vector<std::u16string> tooltipSection(int base, int end) {
    // Ids become positions relative to the base. For the range 1010 to 2000 the only text is 1053,
    // which lands at index 43 of a section of 44 entries, the other 43 being empty.
    std::map<int, std::u16string> mine;
    int count = 0;
    for (const auto& [id, text] : tooltipTexts())
        if (id >= base && id < end) {
            mine[id - base] = text;
            // Because the ids ascend, the last match leaves the highest position plus one here.
            // With no match it stays 0, and sparse still returns one empty entry.
            count = id - base + 1;
        }
    return sparse(count, mine);
}
} // namespace

std::vector<std::u16string> chatTexts() {
    // All 121 entries start with a placeholder, so a number without a wording of its own stays
    // recognisable: entry 8 reads "Chat text 8".
    std::vector<std::u16string> t = numbered(u"Chat text ", 121);
    const std::pair<int, const char16_t*> fixed[] = {
        {0, u"New conference..."}, {1, u"No conference"}, {2, u"Commands"},
        {3, u"Private message"}, {4, u"Ignore a user"}, {5, u"List the users"}, {6, u"Stop ignoring"},
        {7, u"Who is"}, {9, u"Give a voice"}, {10, u"Take the voice"}, {11, u"Allow messages"},
        {12, u"Refuse messages"}, {14, u"Rename the conference"},
        {16, u"Choose your chat name"}, {17, u"Name:"}, {18, u"New conference"}, {19, u"Name:"},
        {20, u"Password:"},
        {21, u"%1 joined the conference."}, {22, u"You joined %1."}, {23, u"%1 left the conference."},
        {24, u"%1 is now a moderator."}, {25, u"%1 may speak: %2"}, {40, u"%2 (from %1)"},
        {57, u"%1: %2"}, {58, u"%1 tells you: %2"}, {59, u"%1 to you: %2"},
        {60, u"%1 renamed the conference to %2."}, {61, u"Conference %1 closed."},
        {65, u"/join "}, {66, u"/create "}, {67, u"/leave$"}, {68, u"/msg "}, {69, u"/emote "},
        {70, u"/pass "}, {71, u"/ignore "}, {72, u"/voice "}, {73, u"/mute "}, {74, u"/kick "},
        {75, u"/allow "}, {76, u"/deny "}, {77, u"/topic"}, {78, u"/moderate$"}, {79, u"/public$"},
        {80, u"/whois "}, {81, u"/list$"}, {82, u"/away "}, {83, u"/unignore "}, {84, u"/users$"},
        {85, u"/rename "}, {86, u"/op "}, {87, u"/deop "}, {88, u"/help$"}, {89, u"/quit$"},
        {90, u"/all "}, {92, u"/bye$"}, {93, u"/exit"},
        {94, u"Welcome to the chat."}, {95, u"You are now in %1."},
        {96, u"Whom do you want to message?"}, {97, u"Whom do you want to ignore?"},
        {98, u"Whom do you want to hear again?"}, {99, u"Whom do you want to know about?"},
        {100, u"Who may speak?"}, {101, u"Who must be silent?"}, {102, u"Whose messages do you allow?"},
        {103, u"Whose messages do you refuse?"}, {104, u"What is the new name?"},
    };
    // The numbers in the table must stay below 121, as the index is not checked.
    for (const auto& [i, text] : fixed) t[size_t(i)] = text;
    return t;
}

// The result is a flat list in which position carries the meaning: a header takes four entries and
// an item two. With the restart message at 0, the first header fills entries 1 to 4, "Play sounds"
// is entry 5 and its type line entry 6. An entry added alone would shift the label and type pairs
// after it.
std::vector<std::u16string> optionsTexts() {
    std::vector<std::u16string> t = {u"Some changes take effect the next time you start the game."};
    auto header = [&](int tab, const char16_t* name, const char16_t* description) {
        t.push_back(u"##");
        // The tab number is made into a single character, which is a digit only for 0 to 9.
        t.push_back(u"#TAB" + std::u16string(1, char16_t(u'0' + tab)));
        t.push_back(name);
        t.push_back(description);
    };
    // An item belongs to the header pushed last, so the order of the calls below decides which tab
    // it appears on.
    auto item = [&](const char16_t* label, const char16_t* type) {
        t.push_back(label);
        t.push_back(type);
    };
    header(0, u"Sound and Music", u"Sounds of the world and the music.");
    item(u"Play sounds", u"#CHECKBOX %Sound");
    item(u"Play music", u"#CHECKBOX %Music");
    item(u"Play footsteps", u"#CHECKBOX %Footsteps");
    item(u"Translate automatically", u"#CHECKBOX %TranslationServerAutomatic");
    header(1, u"Chat", u"Colours and fonts of speech.");
    item(u"Text colour", u"#COLOR %ChatColorText");
    item(u"Party line hue", u"#HUE %PartyMessageColor");
    item(u"Tooltip font", u"#UNIFONT %ToolTipFont");
    item(u"Sound volume", u"#SLIDER [0-255] %SoundVol");
    item(u"Full screen size", u"#RADIO [640x480|800x600] %FullScreenRes");
    header(2, u"Display", u"The game window.");
    item(u"Game window size", u"#RADIO [640x480|800x600] %GamePlayWindowSize");
    item(u"Dark nights", u"#CHECKBOX %DarkNights");
    item(u"Full screen", u"#CHECKBOX %FullScreen");
    item(u"See-through circle", u"#CHECKBOX %UseCircleTrans");
    item(u"Circle radius", u"#SLIDER [2-256] %CircleTransRadius");
    item(u"5-6-5 colours (after a restart)", u"#CHECKBOX %Use565$");
    header(3, u"Interface", u"Windows and help.");
    item(u"Show tooltips", u"#CHECKBOX %UseToolTips");
    item(u"Tooltip delay", u"#SLIDER [0-5000] %ToolTipPreDelay");
    header(4, u"Macros", u"Keys that act for you.");
    for (const char16_t* label : {u"Key", u"Keys", u"Shift", u"Alt", u"Ctrl", u"Actions"}) item(label, u"#DUMMY");
    // Only the headers are in the loop. The "Always run" item after it therefore belongs to tab 8,
    // and tabs 5 to 7 have no items.
    for (int tab = 5; tab < 9; ++tab) header(tab, u"More", u"Further settings.");
    item(u"Always run", u"#CHECKBOX %AlwaysRun");
    header(9, u"Filters", u"Speech you do not want to see.");
    for (const char16_t* label : {u"Obscenity", u"Ignored", u"Lock", u"Password"}) item(label, u"#DUMMY");
    t.push_back(u"#END");
    return t;
}

bool writeDemoLanguageSet(const std::string& folder) {
    bool ok = writeLanguageFile(folder, "langcode.iff", languageCodesIff(standardLanguageCodes()));

    std::vector<SectionData> sections;
    // The lists for times, positions, colours and fonts run parallel to the four strings, one
    // entry each, so a line added to the text needs an entry in all of them.
    SectionData intro = plain("intro", {u"Long ago, the land of Caldreth knew peace.", u"Then the shadow came.",
                                        u"Now heroes are needed once more.", u"Welcome to Kelvarn Online."});
    intro.times = {{0, 99}, {100, 199}, {200, 299}, {300, 399}};
    intro.positions = {{320, 440}, {320, 440}, {320, 440}, {320, 440}};
    intro.colours = {0xFFFFFF, 0xFFFFFF, 0xFFD070, 0xFFFFFF};
    intro.fonts = {1, 1, 1, 2};
    sections.push_back(intro);
    // Each tooltip section holds the ids from its base to the next one's.
    const int bases[] = {0, 1010, 2000, 2310, 2400, 4000, 5000, 5400, 100000, 200000};
    // The last base only closes the range before it and gets no section. Ranges without texts,
    // such as 2310 to 2400, are still written, with one empty entry.
    for (size_t i = 0; i + 1 < std::size(bases); ++i) {
        char name[16];
        // The width is a minimum, so base 0 gives "gt_0000", while a base of five or more digits
        // would be printed in full. The range from 100000 does not use this name.
        std::snprintf(name, sizeof name, "gt_%04d", bases[i]);
        sections.push_back(plain(bases[i] == 100000 ? "tooltips" : name, tooltipSection(bases[i], bases[i + 1])));
    }
    sections.push_back(plain("skilname",
                             {u"Alchemy", u"Anatomy", u"Animal Lore", u"Item Identification", u"Arms Lore", u"Parrying",
                              u"Begging", u"Blacksmithy", u"Bowcraft", u"Peacemaking", u"Camping", u"Carpentry",
                              u"Cartography", u"Cooking", u"Detecting Hidden", u"Enticement", u"Evaluating Intelligence",
                              u"Healing", u"Fishing", u"Forensic Evaluation", u"Herding", u"Hiding", u"Provocation",
                              u"Inscription", u"Lockpicking", u"Magery", u"Resisting Spells", u"Tactics", u"Snooping",
                              u"Musicianship", u"Poisoning", u"Archery", u"Spirit Speak", u"Stealing", u"Tailoring",
                              u"Animal Taming", u"Taste Identification", u"Tinkering", u"Tracking", u"Veterinary",
                              u"Swordsmanship", u"Mace Fighting", u"Fencing", u"Wrestling", u"Lumberjacking",
                              u"Mining", u"Meditation", u"Stealth", u"Remove Trap"}));
    sections.push_back(plain("chat", chatTexts()));
    sections.push_back(plain("options", optionsTexts()));
    sections.push_back(plain("citytext", demoCityTexts()));
    sections.push_back(plain("professn", demoProfessionTexts()));
    // The extension matches the default language of SectionData, which none of these sections
    // changes.
    for (auto& s : sections) ok = writeLanguageFile(folder, s.sectionName + ".enu", sectionIff(s)) && ok;

    // These numbers spread over three files: five messages in cliloc-1.enu, three in cliloc00.enu
    // and two in cliloc05.enu.
    std::map<int32_t, std::u16string> messages = {
        {500000, u"You can't do that."},
        {500001, u"You are too far away."},
        {500002, u"That is too heavy."},
        {500003, u"Target cannot be seen."},
        {500004, u"You must wait to perform another action."},
        {1000000, u"Welcome, ~1_NAME~!"},
        {1000001, u"You have ~1_AMOUNT~ gold in your bank."},
        {1000002, u"~1_NAME~ has been ignored."},
        {1005000, u"Your backpack is full."},
        {1005003, u"The item is not in your possession."},
    };
    ok = writeNumberedMessages(folder, "enu", messages) && ok;
    return ok;
}

} // namespace kvtest
