#include "support/datagen/FrontEndArt.h"

#include "support/datagen/CreationFiles.h"
#include "support/datagen/GumpArtWriter.h"

namespace kvtest {

const FrontEndArtSize FRONT_END_ARTS[] = {
    // Main menu: the tiled background, the picture and the title.
    {3604, 64, 64}, {5500, 640, 480}, {5536, 300, 40},
    // Account panel picture.
    {1418, 120, 40},
    // The seven front-end buttons: normal, pressed, hover.
    {5516, 100, 20}, {5518, 100, 20}, {5517, 100, 20}, {5519, 100, 20}, {5521, 100, 20}, {5520, 100, 20},
    {5513, 80, 20}, {5515, 80, 20}, {5514, 80, 20}, {5522, 100, 20}, {5524, 100, 20}, {5523, 100, 20},
    {5525, 100, 20}, {5527, 100, 20}, {5526, 100, 20}, {5510, 100, 20}, {5512, 100, 20}, {5511, 100, 20},
    {5507, 100, 20}, {5509, 100, 20}, {5508, 100, 20},
    // Forward and back arrows.
    {5540, 26, 26}, {5542, 26, 26}, {5541, 26, 26}, {5537, 22, 26}, {5539, 22, 26}, {5538, 22, 26},
    // The save-password check box.
    {210, 16, 16}, {211, 16, 16},
    // Shard choice: the picture under the list (it ends before the default shard's name at
    // x 240; the profession buttons draw their 60-wide pictures on it at (9, 8)) and the
    // auto-choose button.
    {1417, 88, 76}, {5608, 70, 30}, {5610, 70, 30}, {5609, 70, 30},
    // Character list: new character, delete.
    {5533, 120, 24}, {5535, 120, 24}, {5534, 120, 24}, {5530, 60, 24}, {5532, 60, 24}, {5531, 60, 24},
    // The play question, its password field and buttons.
    {1140, 320, 240}, {1141, 200, 30}, {1142, 200, 30}, {1143, 200, 30},
    {1144, 60, 26}, {1145, 60, 26}, {1146, 60, 26}, {1147, 60, 26}, {1148, 60, 26}, {1149, 60, 26},
    // The yes/no question and its buttons (no, yes).
    {2070, 180, 110}, {2071, 50, 24}, {2072, 50, 24}, {2073, 50, 24}, {2074, 50, 24}, {2075, 50, 24},
    {2076, 50, 24},
};
const int FRONT_END_ART_COUNT = int(sizeof FRONT_END_ARTS / sizeof FRONT_END_ARTS[0]);

void addFrontEndArts(GumpArtWriter& gumps) {
    for (const FrontEndArtSize& a : FRONT_END_ARTS) gumps.addReadable(a.id, a.w, a.h);
    addCreationArts(gumps);
    // The frames and backgrounds (5054 the account panel's, 3500 the shard list's, 2600 the
    // character list's and the dialogs') and the buttons of the waiting box (1150 to 1155,
    // also the delete question's) are the controls' arts.
}

} // namespace kvtest
