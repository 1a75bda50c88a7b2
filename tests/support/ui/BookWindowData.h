// The gump and item art the windows of books, spellbooks, bulletin boards and item menus draw
// with, for their tests and the kvgumps scene: readable art of fixed sizes (tests compute
// their click points from them).
#pragma once
#include <cstdint>

namespace kvtest {

class GumpArtWriter;
class ArtFilesWriter;

namespace BW {
constexpr int32_t BOOK_W = 410, BOOK_H = 230;
constexpr int32_t SPELLBOOK_W = 380, SPELLBOOK_H = 200;
constexpr uint16_t AXE = 0x0F43, BOW = 0x13B2, CAP = 0x1715; // item pictures 30, 20 and 50 wide
constexpr uint16_t NAIL = 0x102E, PIN = 0x102F;                 // item pictures 8 and 9 wide
} // namespace BW

void addBookArts(GumpArtWriter& w);
void addSpellbookArts(GumpArtWriter& w);
void addBoardArts(GumpArtWriter& w);
void addMenuArts(GumpArtWriter& w);
// All four.
void addBookWindowArts(GumpArtWriter& w);
// The item pictures of the menus.
void addMenuItems(ArtFilesWriter& art);

} // namespace kvtest
