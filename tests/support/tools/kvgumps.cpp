// Draws the synthetic demo scene under synthetic windows through the real frame and gump
// pass and saves what was presented as a BMP, for a person to look at:
//   kvgumps OUT.bmp [--scroll] [--cursor X Y] [--scene controls] [--html FILE]
//   --scroll      walk a few steps first, so that the ring's start offset is not 0 and the
//                 gump pass works in pieces
//   --cursor X Y  show the software cursor with its hot spot at (X, Y)
//   --scene controls  every control in each of its faces and states instead of the windows
//   --scene choices   the pop-up lists, caption panels, edit lists and UTF-16 fields
//   --scene bars      the amount, fighting-style, target-bar and pointer-arrow windows
//   --scene macrolist the macro editor's rows of each argument kind and an open action list
//   --scene player    the player's own windows: an open chest with its items, the player's
//                 paperdoll, three docked status bars, the journal and a tooltip
//   --scene books     a book, a spellbook, a bulletin board with a thread, a picture menu and
//                 a number query
//   --scene radar [X Y LIGHT]  the demo world's radar in both forms (5010 with its white
//                 dot, 5011) for a player at cell (X, Y) (default 64, 64) under global light
//                 level LIGHT (default 0)
//   --scene options [TAB|lock|words]  the options window on a tab (0 to 9; the macro tab 4
//                 shows a macro of three actions), the filter tab's password prompt, or the
//                 filter tab with its word list opened
//   --scene tips  a tip with its buttons and box, and a notice scrolled down
//   --scene profile  the player's own profile being edited (its caret), another's beside it
//   --scene help  object help popups: a short text, and a long one with its scroll bar
//   --scene coursemap  a course map over the demo's world-map image in edit mode, with
//                 a course of pins, and a fixed-art map beside it
//   --scene chat  the player chat: the window with users of each colour, system, own and
//                 other users' lines and the command menu open, the new-conference dialog,
//                 and two minimised chat windows (the plain and the new-text picture)
//   --scene party the party manifest of a leader (kick and add buttons) with the party chat
//   --scene partymember  the manifest of a member ("Leave the party", no leader buttons)
//   --scene creation  the new character's appearance screen with its preview
//   --scene letters  a message reader with a delete question and a reply editor
//   --layout FILE a server-described gump instead of the windows: the file's first line is
//                 the layout, each further line one of its texts (UTF-8)
//   --html FILE   the HTML text of FILE (UTF-8) in a framed, scrolling HTML box (and a
//                 borderless one) instead of the windows
// The windows: a gump-art window with nested children (a frame window with a child of its
// own, a gump-art picture with a transparent hole), a hidden window, a colour-keyed window
// with a hole, one that is not colour-keyed (its hole shows black), one partly off the
// screen, and one minimised into the grid.
#include "app/AppHooks.h"
#include "app/InstallKey.h"
#include "platform/Registry.h"
#include "app/OptionsGump.h"
#include "app/WordLists.h"
#include "ui/Macros.h"
#include "ingame/GenericGump.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "platform/Pointer.h"
#include "platform/PresentTarget.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "support/Bmp16.h"
#include "support/DataCache.h"
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/CursorArt.h"
#include "support/datagen/DesktopFiles.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/WorldArt.h"
#include "support/render/DemoScene.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/ControlsScene.h"
#include "support/ui/WindowScenes.h"
#include "support/ui/TestGumps.h"
#include "ingame/CBBGump.h"
#include "ingame/CBookGump.h"
#include "ingame/CContainerGump.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/ItemMenus.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CCourseGump.h"
#include "render/FontManager.h"
#include "ingame/CObjectHelpGump.h"
#include "ingame/CProfileGump.h"
#include "ingame/CRadarGump.h"
#include "ingame/CTipsGump.h"
#include "support/datagen/ReaderFiles.h"
#include "render/hue.h"
#include "support/datagen/DemoWorld.h"
#include "world/thelightthingie.h"
#include "ingame/CStatusGump.h"
#include "ingame/CTextGump.h"
#include "ingame/OpenGump.h"
#include "ingame/PlayerStatus.h"
#include "ingame/PlayerWindows.h"
#include "ingame/TextManager.h"
#include "ingame/PartyGump.h"
#include "ingame/PartyList.h"
#include "frontend/CCharCreationGump.h"
#include "support/datagen/FrontEndArt.h"
#include "support/ui/PlayerWindowData.h"
#include "support/WorldScene.h"
#include "support/ui/BookWindowData.h"
#include "support/ui/ControlData.h"
#include "support/ui/PlayerWindowData.h"
#include "ui/CDumbGump.h"
#include "ui/ContainerArt.h"
#include "render/UnicodeFont.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/RenderData.h"
#include "core/CUnicodeString.h"
#include "messenger/ChatGump.h"
#include "messenger/MessageListBox.h"
#include "messenger/MessengerStores.h"
#include "messenger/MessengerWindows.h"
#include "net/CGMSSock.h"
#include <sys/socket.h>
#include "support/FakeMessengerServer.h"
#include "messenger/ChatMenu.h"
#include "messenger/ChatMessages.h"
#include "messenger/GMChatGump.h"
#include "messenger/GMQueue.h"
#include "messenger/MessageEditGump.h"
#include "messenger/ReadMessageGump.h"
#include "support/testshard/ChatMessages.h"
#include "support/datagen/LanguageFiles.h"
#include "ui/CGumpManager.h"
#include "ui/ChatTextBox.h"
#include "ui/HTMLBox.h"
#include "ui/UiHooks.h"
#include "ui/MouseManager.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/TileData.h"

#include <fstream>
#include <sstream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

using kvtest::linked;
using kvtest::TestGump;

// The standard windows of the picture.
void addWindows() {
    auto* panel = new kvtest::ArtGump(20, 20, 5000); // 320 x 240
    CGump::Link(panel, nullptr);
    TestGump* nested = linked<TestGump>(panel, 30, 40, 120, 80, kvtest::rgb555(6, 12, 24));
    linked<TestGump>(nested, 20, 20, 40, 30, kvtest::rgb555(28, 28, 6));
    auto* holed = new kvtest::ArtGump(180, 100, 2000); // 90 x 90, a hole in the middle
    CGump::Link(holed, panel);
    TestGump* hidden = linked<TestGump>(nullptr, 200, 200, 200, 100, kvtest::rgb555(31, 0, 31));
    hidden->SetVisible(false);
    linked<TestGump>(nullptr, 380, 40, 160, 120, kvtest::rgb555(4, 24, 8), ScreenRect{40, 30, 120, 90});
    TestGump* plain = linked<TestGump>(nullptr, 380, 200, 120, 80, kvtest::rgb555(24, 8, 4), ScreenRect{30, 20, 90, 60});
    plain->colourKeyed = 0;
    linked<TestGump>(nullptr, 560, 400, 200, 150, kvtest::rgb555(20, 20, 28), ScreenRect{10, 10, 40, 40});
    TestGump* minimised = linked<TestGump>(nullptr, 250, 330, 80, 60, kvtest::rgb555(12, 28, 28));
    CGump::Minimize(minimised);
}

// The player's own windows over a plain background.
// The start of a scene of windows at 800 x 600: the frame goes to memory, the application's
// hooks are in place and no gump is open.
void startWindowScene(plat::MemoryPresentTarget& memory) {
    kvtest::resetRenderState(800, 600);
    Display::SetPresentTarget(&memory);
    AppHooks::install();
    renderHooks.hasClientConnection = [] { return true; };
    kvtest::resetGumps();
}

// Draws the whole frame and writes it as a BMP.
// The demo's 8-bit fonts and hues in place of the test data's blocks and ramps, so that a
// scene's texts read as the player sees them.
void useDemoTexts() {
    const kvtest::Bytes fonts = kvtest::demoFontsFile().bytes();
    FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
    FontManager::SetColorModes();
    const kvtest::Bytes hues = kvtest::demoHues().bytes();
    HueManager::LoadFromBytes(hues.data(), hues.size());
}

bool drawAndSave(const std::string& out, plat::MemoryPresentTarget& memory) {
    DirtyRect(ScreenRect{0, 0, 1, 1});
    GraphicManager::drawFrame();
    return kvtest::writeBmp16(out, memory.frame().data(), memory.width(), memory.height(), memory.width(),
                              memory.format() == plat::Pixel16::RGB565);
}

int playerScene(const std::string& out) {
    namespace PW = kvtest::PW;
    plat::MemoryPresentTarget memory;
    startWindowScene(memory);
    bool ok = false;
    {
        kvtest::ControlData data{kvtest::addPlayerWindowArts, kvtest::addPlayerWindowItems};
        useDemoTexts();
        kvtest::TileDataWriter tiles;
        kvtest::addPlayerWindowTiles(tiles);
        const kvtest::Bytes b = tiles.bytes();
        TileData::LoadFromBytes(b.data(), b.size());
        auto* player = new kvtest::TestPlayer();
        player->serial = 1;
        CObjectManager::SetPlayer(player);
        CObjectManager::SetPlayerSerial(1);
        // The chest and what it holds.
        CDynamicObj* chest = CObjectManager::MakeObject(0x40000001, PW::CHEST, 0);
        CObjectManager::AddItemToContainer(0x40000002, PW::BAG, 0, 1, 40, 50, 0x40000001, 0);
        CObjectManager::AddItemToContainer(0x40000003, PW::COIN, 0, 40, 90, 60, 0x40000001, 0);
        CObjectManager::AddItemToContainer(0x40000004, PW::LOAF, 0, 3, 60, 100, 0x40000001, 0);
        CObjectManager::AddItemToContainer(0x40000005, PW::SHIRT, 0, 1, 110, 110, 0x40000001, 0x0021);
        CGumpManager::OpenGump(chest, GetContainerGumpArt(PW::CHEST), nullptr, 1, 0);
        // The player dressed, in the paperdoll.
        for (auto [serial, graphic, layer] : {std::tuple{0x40000010u, PW::SHIRT, 5}, std::tuple{0x40000011u, PW::HELM, 22},
                                              std::tuple{0x40000012u, PW::BAG, 21}})
            CMobile::Equip(CObjectManager::MakeObject(serial, graphic, 0), player, layer);
        CGumpManager::OpenGump(player, 10, nullptr, 0, 0);
        // Three docked bars.
        StatusRecord r{};
        std::snprintf(r.name, sizeof r.name, "A wolf");
        r.firstBar = 7;
        r.secondBar = 10;
        CStatusGump* last = nullptr;
        for (int i = 0; i < 3; ++i) {
            auto* m = new CMobile(0x100 + i, 400, 0);
            auto* bar = new CStatusGump(m, true);
            CGump::Link(bar, nullptr);
            bar->x = 20;
            bar->y = 380 + i * bar->SmallHeight();
            bar->SetRecord(r);
            r.firstBar = uint16_t(r.firstBar - 3);
            if (last) {
                bar->snapTarget = last;
                bar->snapSide = CStatusGump::BELOW;
                bar->OnLButtonUp(0, 0);
            }
            bar->Update();
            last = bar;
        }
        // The journal, shown by its window.
        TextManager::startup();
        for (const char* line : {"Welcome to Caldreth.", "You see: a chest", "A wolf: grr", "You put the loaves away."})
            TextManager::AddLine(line, 0);
        CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0)->x = 240;
        CGump* tip = MakeToolTipGump(0, 0, u"Open the journal window");
        tip->x = 500;
        tip->y = 500;
        ok = drawAndSave(out, memory);
        kvtest::resetGumps();
        CObjectManager::RemoveAllButPlayer();
        for (CDynamicObj*& slot : player->layers) slot = nullptr;
        CObjectManager::SetPlayer(nullptr);
        delete player;
        TextManager::startup();
    }
    Display::SetPresentTarget(nullptr);
    if (!ok) std::fprintf(stderr, "kvgumps: cannot write %s\n", out.c_str());
    return ok ? 0 : 1;
}

// The demo world's radar for a player at (px, py) under a light level, in both forms.
int radarScene(const std::string& out, int32_t px, int32_t py, int32_t light) {
    plat::MemoryPresentTarget memory;
    startWindowScene(memory);
    bool ok = false;
    {
        kvtest::TempDir demo;
        if (!kvtest::writeDemoInstall(demo.path())) {
            std::fprintf(stderr, "kvgumps: cannot write the demo world\n");
            return 1;
        }
        kvtest::openDataFolder(demo.path());
        HueManager::startup();
        InitLightTables();
        auto* player = new kvtest::TestPlayer();
        player->serial = 1;
        CObjectManager::SetPlayer(player);
        player->x = int16_t(px);
        player->y = int16_t(py);
        thelightthingie::SetGlobalLightLevel(light);
        CRadarGump* square = CRadarGump::Make(40, 40, 5010);
        CRadarGump* wide = CRadarGump::Make(400, 40, 5011);
        if (square) CGump::Link(square, nullptr);
        if (wide) CGump::Link(wide, nullptr);
        // The first blink after a render shows the dot.
        if (square) square->BlinkPlayerDot();
        ok = square && wide && drawAndSave(out, memory);
        kvtest::resetGumps();
        thelightthingie::ResetLightLevels();
        CObjectManager::SetPlayer(nullptr);
        delete player;
        kvtest::closeDataFolder();
    }
    Display::SetPresentTarget(nullptr);
    if (!ok) std::fprintf(stderr, "kvgumps: cannot draw the radar scene into %s\n", out.c_str());
    return ok ? 0 : 1;
}

// The reading windows' scenes (tips, profile, help, coursemap) over the demo gump art.
void addReaderScene(const std::string& name, const std::string& dataFolder) {
    if (name == "tips") {
        std::vector<std::string> lines;
        for (int i = 1; i <= 30; ++i) lines.push_back("Tip line " + std::to_string(i) + ": walk the roads.");
        CGump::Link(new CTipsGump(40, 40, lines, true), nullptr);
        auto* notice = new CTipsGump(0, 0, lines, false);
        CGump::Link(notice, nullptr);
        notice->x = 420;
        notice->y = 40;
        notice->OnScrollThumbMoved(50, 100, nullptr);
    } else if (name == "profile") {
        auto* own = new CProfileGump(u"Aldric the Wanderer", u"A resident of the demo town since its founding.",
                                     u"Walks the roads at dawn.\rLikes the lake.", true, 1);
        CGump::Link(own, nullptr);
        own->x = 40;
        own->y = 40;
        own->editing = 1;
        own->caret = int32_t(own->profileText.size());
        own->Layout();
        auto* other = new CProfileGump(u"Brenna", u"", u"Keeps the inn by the crossroads.", false, 2);
        CGump::Link(other, nullptr);
        other->x = 420;
        other->y = 40;
    } else if (name == "help") {
        new CObjectHelpGump(60, 60, 160, 100, u"A sturdy wooden chest.");
        std::u16string text;
        for (int i = 0; i < 12; ++i) text += u"A long help text that scrolls. ";
        new CObjectHelpGump(300, 60, 160, 100, text.c_str());
    } else if (name == "coursemap") {
        kvtest::writeReaderDemoFiles(dataFolder);
        auto* map = new CMapItem(0x40000400, 5355, 0, true);
        const int32_t pins[][2] = {{60, 60}, {120, 90}, {160, 150}, {90, 170}};
        for (const auto& pin : pins) map->EditPins(1, 0, pin[0], pin[1]);
        const int32_t values[6] = {0, 0, 160, 128, 160, 128}; // the demo shard's map item
        if (CCourseGump* course = CCourseGump::Open(map, 5021, values)) {
            course->x = 40;
            course->y = 40;
            course->SetEditMode(true);
            course->hoverMark = true;
            course->hover = CCourseGump::Point{140, 120};
            course->DrawWorldMapImage();
        }
        auto* other = new CMapItem(0x40000401, 5355, 0, true);
        other->EditPins(1, 0, 40, 40);
        other->EditPins(1, 0, 150, 100);
        if (CCourseGump* fixed = CCourseGump::Open(other, 5022, values)) fixed->x = 400;
    }
}

// The windows of books and the server's questions: a book at its second pair, the
// spellbook's index, a board with a thread and its reader, a picture menu, a text menu and a
// text query.
int bookScene(const std::string& out) {
    plat::MemoryPresentTarget memory;
    startWindowScene(memory);
    bool ok = false;
    {
        kvtest::ControlData data{kvtest::addBookWindowArts, kvtest::addMenuItems};
        useDemoTexts();
        kvtest::TileDataWriter tiles;
        for (int32_t g : {0x0FF0, 0x0EFA, 0x1E5E}) tiles.item(g).flags = TileFlag::CONTAINER;
        const kvtest::Bytes b = tiles.bytes();
        TileData::LoadFromBytes(b.data(), b.size());
        // A whole book of four pages at its second pair.
        CDynamicObj* bookItem = CObjectManager::MakeObject(0x40000001, 0x0FF0, 0);
        auto* book = new CBookGump(10, 10, CBookGump::BASE_ART, bookItem, "Tales", "Anon", 4, 1, 0);
        CGump::Link(book, nullptr);
        book->SetPageText(2, {"Once upon a time", "there was a", "synthetic world."});
        book->SetPageText(3, {"The end."});
        book->NextPages();
        // A spellbook of four spells on its first index pair.
        CDynamicObj* spells = CObjectManager::MakeObject(0x40000002, 0x0EFA, 0);
        for (uint16_t n : {64, 18, 9, 1})
            CObjectManager::AddItemToContainer(0x40000100 + n, 0x1F2E, 0, n, 10, 10, 0x40000002, 0);
        CGump* spellbook = OpenSpellbook(spells);
        spellbook->x = 420;
        spellbook->y = 10;
        // A board with a thread of one reply, opened.
        CDynamicObj* boardItem = CObjectManager::MakeObject(0x40000003, 0x1E5E, 0);
        for (uint32_t m = 0; m < 3; ++m)
            CObjectManager::AddItemToContainer(0x40000200 + m, 0x0EB0, 0, 1, 10, 10, 0x40000003, 0);
        auto* board = new CBBGump(boardItem, "Town board");
        CGump::Link(board, nullptr);
        board->x = 10;
        board->y = 250;
        board->AddLine(0x40000200, 0, "Ann", "Market day", "noon");
        board->AddLine(0x40000201, 0x40000200, "Bob", "RE: Market day", "dusk");
        board->AddLine(0x40000202, 0, "Cy", "Lost cat", "dawn");
        board->lines[0]->ToggleThread();
        // The server's questions.
        CGump::Link(new CObjPickerGump(420, 230, "What will you make?", 1, 2,
                                       {{kvtest::BW::AXE, 0, "axe"}, {kvtest::BW::BOW, 33, "bow"}, {kvtest::BW::CAP, 0, "cap"}}),
                    nullptr);
        new CStringQueryGump(5, 1, "How many?", 1, 2, 100, "up to 100");
        CGumpManager::topGump->x = 440;
        CGumpManager::topGump->y = 370;
        ok = drawAndSave(out, memory);
        kvtest::resetGumps();
        CObjectManager::RemoveAllButPlayer();
    }
    Display::SetPresentTarget(nullptr);
    if (!ok) std::fprintf(stderr, "kvgumps: cannot write %s\n", out.c_str());
    return ok ? 0 : 1;
}

// The demo's Unicode fonts (the chat family's texts).
void useDemoUnifonts(kvtest::Bytes (&fonts)[3]) {
    for (int n = 0; n < 3; ++n) {
        fonts[n] = kvtest::demoUnifont(n).bytes();
        UnicodeUseFontData(n, fonts[n].data(), fonts[n].size());
    }
    UnicodeSetSpaceWidth(4);
}

// The party manifest of a leader or of a member, with the party chat window and two lines.
int partyScene(const std::string& out, bool leader) {
    plat::MemoryPresentTarget memory;
    startWindowScene(memory);
    bool ok = false;
    {
        kvtest::ControlData data{kvtest::addPartyArts};
        useDemoTexts();
        kvtest::Bytes fonts[3];
        useDemoUnifonts(fonts);
        CObjectManager::SetPlayerSerial(1);
        PartyList::Clear();
        const uint32_t serials[] = {leader ? 1u : 0x100u, leader ? 0x100u : 1u, 0x200u};
        const char* names[] = {leader ? "Ann" : "Bob", leader ? "Bob" : "Ann", "Cy the very long named member"};
        for (int i = 0; i < 3; ++i) {
            PartyList::members[i].serial = serials[i];
            std::snprintf(PartyList::members[i].name, sizeof PartyList::members[i].name, "%s", names[i]);
        }
        PartyList::playerIsLeader = leader ? 1 : 0;
        PartyList::mayLootMe = leader ? 1 : 0;
        OpenPartyGump();
        if (PartyChatGump* chat = OpenPartyChatGump()) {
            chat->AddLine(u"[Bob]: where are we meeting?");
            chat->AddLine(u"[Ann]: at the well");
        }
        ok = drawAndSave(out, memory);
        kvtest::resetGumps();
        PartyList::Clear();
        PartyList::playerIsLeader = PartyList::mayLootMe = 1;
        CObjectManager::SetPlayerSerial(0);
    }
    Display::SetPresentTarget(nullptr);
    if (!ok) std::fprintf(stderr, "kvgumps: cannot write %s\n", out.c_str());
    return ok ? 0 : 1;
}

void creationArts(kvtest::GumpArtWriter& w) {
    kvtest::addFrontEndArts(w);
    w.addNinePiece(3500, {16, 32});
    w.addNinePiece(3600, {12, 24});
}

// The appearance screen of a new character: a woman with coloured clothes and hair.
int creationScene(const std::string& out) {
    plat::MemoryPresentTarget memory;
    startWindowScene(memory);
    bool ok = false;
    {
        kvtest::ControlData data{creationArts};
        useDemoTexts();
        auto* screen = new CCharCreationGump();
        CGump::Link(screen, nullptr);
        GenderToggleCallback(screen);
        screen->skinHue = 40;
        screen->shirtHue = 300;
        screen->trouserHue = 1200;
        screen->hairHue = 2000;
        screen->RedrawPreview();
        ok = drawAndSave(out, memory);
        kvtest::resetGumps();
    }
    Display::SetPresentTarget(nullptr);
    if (!ok) std::fprintf(stderr, "kvgumps: cannot write %s\n", out.c_str());
    return ok ? 0 : 1;
}

// The options window on one tab (0 to 9) at the centre, over a plain background: its items
// from the demo language's options section, the macro tab on a macro of three actions;
// "lock" shows the filter tab's password prompt, "words" the filter tab with its word list
// opened.
namespace {
std::vector<std::u16string> g_optionEntries;
}

int optionsScene(const std::string& out, const std::string& which) {
    plat::MemoryPresentTarget memory;
    startWindowScene(memory);
    bool ok = false;
    {
        kvtest::ControlData data{[](kvtest::GumpArtWriter& w) {
            kvtest::addListArts(w);
            kvtest::addOptionsArts(w);
        }};
        useDemoTexts();
        g_optionEntries = kvtest::optionsTexts();
        uiHooks.languageSectionCount = [](const char* name) {
            return std::strcmp(name, "options") == 0 ? int32_t(g_optionEntries.size()) : -1;
        };
        uiHooks.languageSectionText = [](const char* name, int32_t i, CUnicodeString* text) {
            if (std::strcmp(name, "options") != 0 || i < 0 || size_t(i) >= g_optionEntries.size()) return false;
            text->SetText(g_optionEntries[size_t(i)].c_str());
            return true;
        };
        CApp::WordLists& lists = CApp::GetWordLists();
        lists = CApp::WordLists{};
        std::snprintf(lists.ignored[0].name, sizeof lists.ignored[0].name, "Grumbler");
        lists.ignored[0].serial = 0x1234;
        lists.ignoredCount = 1;
        const std::u16string word = u"darn";
        std::copy(word.begin(), word.end(), lists.obscene[0]);
        lists.obsceneCount = 1;
        FilterPWOn = which == "lock" ? 1 : 0;
        CApp::SetKeyNames(kvtest::configText(kvtest::keyNameLines()));
        CApp::ReplaceMacros(CApp::ParseMacroText("F6 1 0 0\r\nSay hi\r\nWalk NE\r\nBow \r\n########\r\n"));
        auto* window = static_cast<OptionsGump*>(CreateOptionsGump());
        CGump::Link(window, nullptr);
        const int32_t tab = which == "lock" || which == "words" ? 9 : std::atoi(which.c_str());
        window->SelectTab(std::clamp(tab, 0, 9));
        if (which == "words") window->HandleButtonPress(OptionsGump::EDIT_WORDS);
        ok = drawAndSave(out, memory);
        kvtest::resetGumps();
        FilterPWOn = 0;
        lists = CApp::WordLists{};
        CApp::FreeMacros();
    }
    Display::SetPresentTarget(nullptr);
    if (!ok) std::fprintf(stderr, "kvgumps: cannot write %s\n", out.c_str());
    return ok ? 0 : 1;
}

// UTF-8 to UTF-16 (a malformed byte stands for itself).
std::u16string fromUtf8(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t v = extra ? c & (0x3F >> extra) : c;
        size_t k = 1;
        for (; extra && k <= size_t(extra) && i + k < s.size() && (uint8_t(s[i + k]) & 0xC0) == 0x80; ++k)
            v = v << 6 | (uint8_t(s[i + k]) & 0x3F);
        if (extra && k != size_t(extra) + 1) {
            v = c;
            k = 1;
        }
        if (v > 0xFFFF) v = 0xFFFD;
        out.push_back(char16_t(v));
        i += k;
    }
    return out;
}

// A window with the file's HTML in a framed box and, below it, a borderless one.
bool addHtmlWindows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    const std::u16string html = fromUtf8(text.str());
    TestGump* window = linked<TestGump>(nullptr, 30, 20, 420, 440, kvtest::rgb555(6, 6, 10));
    window->colourKeyed = 0;
    auto* framed = new HTMLBox(window, 1, 0, 0, true);
    framed->Resize(10, 10, 400, 260);
    framed->SetText(html.c_str(), 0x7FFF);
    auto* bare = new HTMLBox(window, 2, HTMLFlags::BORDERLESS | HTMLFlags::NO_SCROLLBAR, 0, true);
    bare->Resize(10, 280, 400, 150);
    bare->SetText(html.c_str(), 0x7FFF);
    return true;
}

// A server gump at (40, 40) from a layout file (the first line) and its texts (the other
// lines).
bool addLayoutGump(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string layout, line;
    std::getline(in, layout);
    std::vector<std::u16string> texts;
    while (std::getline(in, line)) texts.push_back(fromUtf8(line));
    new GenericGump(40, 40, layout.data(), layout.size(), texts, 1, 1);
    return true;
}

// The chat scene's texts: the demo language set's "chat" section.
bool chatText(const char* section, int32_t index, CUnicodeString* out) {
    static const std::vector<std::u16string> texts = kvtest::chatTexts();
    if (std::string(section) != "chat" || index < 0 || size_t(index) >= texts.size()) return false;
    out->SetText(texts[size_t(index)].c_str());
    return true;
}

void addChatScene() {
    uiHooks.languageSectionText = chatText;
    ChatFontNumber = 1;
    // Two minimised windows: the plain picture and the new-text one (each new window takes
    // the chat-window pointer; the main one comes last).
    for (int i = 0; i < 2; ++i) {
        auto* small = new ChatGump(0, 0, 200, 200, u"Me");
        CGump::Minimize(small);
        small->x = 470 + 70 * i;
        small->y = 420;
        if (i == 1) small->FlagNewText();
    }
    auto* w = new ChatGump(10, 10, 440, 400, u"Me");
    w->AddConference(u"Tavern", false);
    w->SetHeader(u"Tavern");
    const struct {
        const char16_t* name;
        char16_t digit;
    } users[] = {{u"Aldric", u'0'}, {u"Brenna", u'1'}, {u"Corvin", u'2'}, {u"Dara", u'3'}, {u"Me", u'0'}};
    for (const auto& u : users) {
        const int32_t colour = ChatUserColour(u.digit);
        w->userList->AddLine(u.name, colour, colour, -1, -1, nullptr);
    }
    int32_t first = -1, last = -1;
    const std::u16string joined = FormatChatText(95, u"Tavern", nullptr, &first, &last);
    w->textBox->AddLine(joined.c_str(), ChatColorSystemMessage, ChatColorSystemMessage, -1, -1, nullptr);
    const struct {
        const char16_t* name;
        int32_t type;
        const char16_t* text;
    } lines[] = {{u"Aldric", 0, u"Good evening, all."}, {u"Brenna", 1, u"Welcome to the tavern."},
                 {u"Corvin", 2, u"Can anyone hear me?"}, {u"Me", 4, u"Hello there!"},
                 {u"Dara", 3, u"The bard plays tonight."}};
    for (const auto& l : lines) {
        const std::u16string text = FormatChatText(57, l.name, l.text, &first, &last);
        w->AddText(text.c_str(), l.type, first, last, "enu");
    }
    w->AddText(u"A line from the server.", 5, -1, -1, nullptr);
    w->inputBox->SetLastLine(u"/msg Aldric see you");
    w->HandleButtonPress(1);
    new ChatDialog(w, -1, ChatText(18).c_str(), ChatText(19).c_str(), ChatText(20).c_str());
}

// The game masters' chat with a session's lines and the help-queue entry box beside it.
void addGMChatScene() {
    ChatFontNumber = 1;
    auto* w = new GMChatGump(10, 10, 380, 300, 7, u"Ann");
    w->AddLine(u"7 Ann Good evening. How can I help?", 0, -1, -1, nullptr);
    w->AddLine(u"I am stuck between two rocks.", 4, -1, -1, nullptr);
    w->AddLine(u"7 Ann One moment, please.", 0, -1, -1, nullptr);
    w->inputBox->SetLastLine(u"Thank you!");
    HTMLBoxLastGeometry = HTMLBoxGeometry{240, 200, 395, 40};
    kvtest::shardmsg::HelpEntry entry;
    entry.callTime = 3661;
    entry.text = u"I am stuck between two rocks near the mill.";
    const kvtest::Bytes m = kvtest::shardmsg::helpQueueEntry(entry);
    HandleGMQueueEntry(m.data(), int32_t(m.size()));
}

// The mailbox with a list (an unread group, an expanded one with a Shift range, scrolled
// by a row) and the address book over it with a marked entry and a selected one.
void addMessengerScene() {
    using Server = kvtest::FakeMessengerServer;
    // An open socket for the list to read the messenger as available.
    static CGMSSock messenger;
    messenger.m_sock = ::socket(AF_INET, SOCK_STREAM, 0);
    g_messengerSocket = &messenger;
    std::vector<Server::ListedMessage> list;
    const struct {
        int32_t id;
        const char16_t *to, *from, *subject;
        int32_t read;
    } messages[] = {
        {1, u"Ann", u"Bob", u"Hello", 0},         {2, u"Ann", u"Cy", u"Market day", 1},
        {3, u"", u"Dora", u"A greeting card", 1}, {4, u"", u"Dora", u"Another card", 1},
        {5, u"", u"Dora", u"And one more", 1},    {6, u"Kim", u"Bob", u"Supper", 1},
    };
    for (const auto& m : messages) {
        Server::ListedMessage l;
        l.id = m.id, l.toName = m.to, l.fromName = m.from, l.subject = m.subject, l.read = m.read;
        list.push_back(l);
    }
    ParseMessageList(Server::listLine(list).substr(4).c_str());
    MessengerState = MESSENGER_LIST_RECEIVED;
    ParseAddressBook(Server::bookLine({{u"1@kv", u"Counselors", u"\x01"},
                                       {u"5@kv", u"Ann", u"friend"},
                                       {u"7@kv", u"Bob", u""},
                                       {u"9@kv", u"Dora", u"card sender"}})
                         .substr(4)
                         .c_str());
    auto* mailbox = new MessageListGump(5, 5, 420, 330);
    mailbox->messageList->selectionFirst = MessageIndexById(4);
    mailbox->messageList->selectionLast = MessageIndexById(5);
    mailbox->messageList->Render();
    auto* book = new AddressBookGump(mailbox, 230, 75, 400, 400);
    book->addressList->selection = AddressBookIndexByAddress(u"5@kv");
    book->addressList->Render();
}

// A message reader with a delete question over it and a reply editor with its text and
// the quoted original.
void addLettersScene() {
    ParseMessageList(u"11\nTo: <5@kv> \"Ann\" ()\nFrom: <7@kv> \"Bob\" ()\n"
                     u"Date: Tue, Oct 10 14:05:00 2000 GMT\nSubject: Hello\nRead: 0\n"
                     u"12\nTo: <5@kv> \"Ann\" ()\nFrom: <8@kv> \"Cy\" ()\n"
                     u"Date: Tue, Oct 10 15:05:00 2000 GMT\nSubject: Market day\nRead: 0\n");
    ParseAddressBook(u"<7@kv> \"Bob\" (pal)\n.\n");
    ParseMessageBody(u"11\r\n\r\nSee you at the <B>mill</B> at noon.\r\n.\r\n");
    auto* reader = new ReadMessageGump(nullptr, 5, 5, 0, 0, MessageIndexById(11));
    reader->HandleButtonPress(HTML_BUTTON_DELETE);
    auto* reply = new MessageEditGump(nullptr, 185, 175, 0, 0, -1, MessageIndexById(11), -1);
    reply->bodyBox->BeginEdit();
    reply->bodyBox->InsertText(u"I will be there.");
    reply->bodyBox->Render();
}

int main(int argc, char** argv) {
    // The scenes' data folders are named in a registry stand-in of the tool's own, under
    // the game's install key, as the client's start-up names it.
    kvtest::TempDir registry;
    ::setenv("KV_REGISTRY_FILE", registry.file("registry").c_str(), 1);
    plat::setInstallKey(kGameInstallKey);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvgumps OUT.bmp [--scroll] [--cursor X Y] [--scene controls|choices|bars|macrolist|chat|gmchat|messenger|letters|player|books|party|partymember|creation|radar] [--html FILE] [--layout FILE]\n");
        return 2;
    }
    const std::string out = kvtest::fromStartFolder(argv[1]);
    bool scroll = false, cursor = false;
    std::string sceneName;
    std::string html, layoutFile;
    int32_t cx = 0, cy = 0;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scroll")) scroll = true;
        else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc && !std::strcmp(argv[i + 1], "player"))
            return playerScene(out);
        else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc && !std::strcmp(argv[i + 1], "books"))
            return bookScene(out);
        else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc && !std::strcmp(argv[i + 1], "party"))
            return partyScene(out, true);
        else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc && !std::strcmp(argv[i + 1], "partymember"))
            return partyScene(out, false);
        else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc && !std::strcmp(argv[i + 1], "creation"))
            return creationScene(out);
        else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc && !std::strcmp(argv[i + 1], "options"))
            return optionsScene(out, i + 2 < argc ? argv[i + 2] : "0");
        else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc && !std::strcmp(argv[i + 1], "radar")) {
            int32_t v[3] = {64, 64, 0};
            for (int k = 0; k < 3 && i + 2 + k < argc && argv[i + 2 + k][0] != '-'; ++k) v[k] = std::atoi(argv[i + 2 + k]);
            return radarScene(out, v[0], v[1], v[2]);
        } else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc) sceneName = argv[++i];
        else if (!std::strcmp(argv[i], "--html") && i + 1 < argc) html = kvtest::fromStartFolder(argv[++i]);
        else if (!std::strcmp(argv[i], "--layout") && i + 1 < argc) layoutFile = kvtest::fromStartFolder(argv[++i]);
        else if (!std::strcmp(argv[i], "--cursor") && i + 2 < argc) {
            cursor = true;
            cx = std::atoi(argv[++i]);
            cy = std::atoi(argv[++i]);
        }
    }

    kvtest::TempDir data;
    kvtest::resetRenderState();
    plat::MemoryPresentTarget memory;
    Display::SetPresentTarget(&memory);
    AppHooks::install();
    renderHooks.hasClientConnection = [] { return true; };
    // The demo folder's gump art and the cursor arts.
    kvtest::writeGumpDemoFiles(data.path());
    kvtest::ArtFilesWriter art;
    kvtest::addCursorArts(art);
    art.write(data.file("artidx.mul"), data.file("art.mul"));
    kvtest::openDataFolder(data.path());

    kvtest::resetGumps();
    AutoArrangeMinimized = 1;
    // The cursor images are made now: the demo scene brings an art store of its own.
    if (cursor) MouseManager::LoadCursors();

    kvtest::DemoScene scene;
    kvtest::buildDemoScene(scene);
    useDemoTexts();
    GraphicManager::drawFrame();
    if (scroll) kvtest::scrollDemoView(12);

    // The demo's Unicode fonts for the HTML text.
    kvtest::Bytes unifonts[3];
    useDemoUnifonts(unifonts);

    if (!html.empty()) {
        if (!addHtmlWindows(html)) {
            std::fprintf(stderr, "kvgumps: cannot read %s\n", html.c_str());
            return 1;
        }
    } else if (!layoutFile.empty()) {
        if (!addLayoutGump(layoutFile)) {
            std::fprintf(stderr, "kvgumps: cannot read %s\n", layoutFile.c_str());
            return 1;
        }
    } else if (sceneName == "chat") {
        addChatScene();
    } else if (sceneName == "tips" || sceneName == "profile" || sceneName == "help" || sceneName == "coursemap") {
        addReaderScene(sceneName, data.path());
    } else if (sceneName == "gmchat") {
        addGMChatScene();
    } else if (sceneName == "messenger") {
        addMessengerScene();
    } else if (sceneName == "letters") {
        addLettersScene();
    } else if (sceneName == "controls" || sceneName == "choices" || sceneName == "bars" || sceneName == "macrolist") {
        kvtest::loadControlsSceneLook();
        if (sceneName == "controls") kvtest::buildControlsScene();
        else if (sceneName == "choices") kvtest::buildChoicesScene();
        else if (sceneName == "macrolist") kvtest::buildMacroListScene();
        else kvtest::buildBarsScene();
    } else {
        addWindows();
    }

    if (cursor) {
        AppState::inWorld = true;
        MouseManager::EnableCursorDrawing(1);
        MouseManager::SetCursor(0);
        plat::setHeadlessPointer(cx, cy);
    }
    DirtyRect(ScreenRect{0, 0, 1, 1});
    GraphicManager::drawFrame();

    const bool ok = kvtest::writeBmp16(out, memory.frame().data(), memory.width(), memory.height(), memory.width(),
                                       memory.format() == plat::Pixel16::RGB565);
    kvtest::resetGumps();
    // The course maps' items.
    CObjectManager::RemoveAllButPlayer();
    Display::SetPresentTarget(nullptr);
    kvtest::closeDataFolder();
    if (!ok) std::fprintf(stderr, "kvgumps: cannot write %s\n", out.c_str());
    return ok ? 0 : 1;
}
