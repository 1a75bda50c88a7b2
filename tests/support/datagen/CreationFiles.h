// The data of a new character's screens and of the credits: prof.txt (a tree of top-level
// professions, a category with children, their stats and skills), the texts of the
// "professn" and "citytext" sections, credits.dat, and the gump art of the profession
// screen, the sliders, the paperdoll preview, the start-city map and the credits (each in
// its readable colour; the preview's pieces are shapes at one origin: body, shirt,
// trousers or skirt, hair and beard, so that a picture shows which were drawn).
#pragma once
#include <string>
#include <vector>

namespace kvtest {

class GumpArtWriter;

// prof.txt of the demo install (the words of the format, CR LF line ends).
std::string demoProfessionText();
// The "professn" entries matching it: titles, the empty separator, the top-level text, the
// custom choice's text, the descriptions.
std::vector<std::u16string> demoProfessionTexts();
// The "citytext" entries: a heading block, then one block for each of the nine cities.
std::vector<std::u16string> demoCityTexts();
// credits.dat: directives, entries of two fonts and colours, two songs.
std::string demoCreditsText();

// Adds (or replaces) the arts of the creation screens and the credits.
void addCreationArts(GumpArtWriter& gumps);
// The pieces' rectangles in the preview art (160 x 300), for tests that look at a picture:
// hair and beard are apart from the body and from each other.
struct PreviewPiece {
    int left, top, right, bottom;
};
constexpr PreviewPiece PREVIEW_HAIR{55, 0, 105, 24}, PREVIEW_BEARD{65, 46, 95, 62}, PREVIEW_SHIRT{35, 64, 125, 150},
    PREVIEW_LEGS{48, 170, 112, 280};

// Whether (x, y) of the 160 x 300 preview lies on its person (head, neck, trunk, arms,
// legs and feet, facing the viewer), the shape the body and clothes pieces are cut from.
bool previewPerson(int x, int y);

// prof.txt and credits.dat into `folder` (ending in '/').
bool writeCreationDemoFiles(const std::string& folder);
bool writeTextFile(const std::string& path, const std::string& text);

} // namespace kvtest
