// The start-up table: the managers WinMain starts in order, with their stops at exit, and the
// refusals (another copy, the patch program, a desktop below 16 bits).
#include "app/StartupSteps.h"

#include "app/CApp.h"
#include "app/WordLists.h"
#include "app/config.h"
#include "app/multcli.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "core/MonochromeMonitor.h"
#include "core/ObjectTracker.h"
#include "core/Settings.h"
#include "ingame/TextManager.h"
#include "ingame/WeatherManager.h"
#include "media/MusicManager.h"
#include "media/SoundManager.h"
#include "net/PacketManager.h"
#include "net/PingServers.h"
#include "net/ProtocolConstants.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/CircleTrans.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/SkillNames.h"
#include "world/CDHDCache.h"
#include "world/CObjectManager.h"
#include "world/CVersionManager.h"
#include "world/DrawPass.h"
#include "world/MapManager.h"
#include "world/MultiComponents.h"
#include "world/MultiPreview.h"
#include "world/PathManager.h"
#include "world/RegionManager.h"
#include "world/animedit.h"
#include "world/thelightthingie.h"

#include <cstdio>

using namespace plat;

namespace {

// Exit handlers of the start-up sequence.
void CloseInstanceMapping() { releaseNamedLock("KvClientApp"); }

} // namespace

// The one line a second copy leaves on the terminal (and in its log) before its box.
void sayAnotherCopyRuns() {
    const char* const line = "Instance: another copy of the client is already running; this copy ends (close the "
                             "other one first)\n";
    std::fputs(line, stderr);
    std::fflush(stderr);
    KVReport::message("%s", line);
}

namespace {

// Ends the process at once: none of the shutdowns registered so far run.
[[noreturn]] void refuse(const char* text, const char* caption) {
    messageBox(text, caption, MB_OK_ERROR);
    exitNow(1);
}

// The circle of transparency in the middle of the game view, then as configured.
void StartCircleTrans() {
    int32_t gw = 0, gh = 0;
    if (std::sscanf(GamePlayWindowSize, "%dx%d", &gw, &gh) != 2 || gw <= 0 || gh <= 0) gw = 640, gh = 480;
    CircleTrans::Init(gw, gh);
    CircleTrans::SetRadius(CircleTransRadius);
    CircleTrans::SetCenter(CircleTransPos.x, CircleTransPos.y);
}

// A start-up step: what it starts, what stops it at exit (or null), and whether the world
// view needs it (the data files, the drawing managers, the hues, the tile data, the light
// tables and the patch file).
struct StartupStep {
    const char* name;
    void (*start)();
    void (*stop)();
    bool worldView;
};

// WinMain's steps from the memory manager to the skill names, in the order they must run:
// the hues before the patch file (LoadVersionFile patches hue and tile-data groups in place,
// so loading hues.mul after it would undo them), the tile data before the cache is opened.
const StartupStep kStartupSteps[] = {
    {"memory", MemoryManager::start, MemoryManager::shutdown, false},
    {"object tracker", CreateObjectTracker, DestroyObjectTracker, false},
    {"monochrome monitor",
     [] {
         MonochromeMonitor::clear();
         MonochromeMonitor::setMode(2);
     },
     nullptr, false},
    {"files", FileManager::startup, FileManager::shutdown, true},
    {"mouse", MouseManager::startup, MouseManager::shutdown, false},
    {"graphics", GraphicManager::startup, GraphicManager::shutdown, true},
    {"draw lists",
     [] {
         DrawManager::ClearTable();
         DrawManager::startup();
         DrawManager::InitCellOrder();
     },
     nullptr, true},
    {"text", TextManager::startup, TextManager::shutdown, false},
    {"map", MapManager::startup, nullptr, true},
    {"run-length drawing", SkipDrawHandler::startup, nullptr, true},
    {"versions", CVersionManager::startup, CVersionManager::shutdown, true},
    {"hues", HueManager::startup, nullptr, true},
    {"fonts", FontManager::startup, FontManager::shutdown, false},
    // 16: the object manager, which reads the tile data.
    {"objects", CObjectManager::startup, CObjectManager::shutdown, true},
    {"gumps", CGumpManager::startup, CGumpManager::shutdown, false},
    {"messages", PacketManager::startup, PacketManager::shutdown, false},
    // 19: the window-procedure state.
    {"window procedure",
     [] {
         KVReport::message("CWinApp::startup(): begin.\n");
         cursorTimerId = 0;
         skipDesktopSave = false;
     },
     nullptr, false},
    {"data cache", CDHDCache::startup, CDHDCache::shutdown, true},
    {"application", CApp::startup, CApp::shutdown, false},
    // The protocol constants may be overridden by a protocol.cfg on the search paths,
    // which the configuration just read may have extended.
    {"protocol", ProtocolConstants::startup, ProtocolConstants::shutdown, false},
    {"music", [] { MusicManager::CMusicManager(); }, MusicManager::shutdown, false},
    {"sound", [] { SoundManager::CSoundManager(); }, SoundManager::shutdown, false},
    {"path search", PathManager::startup, PathManager::shutdown, false},
    {"multis", MzodoDanager::startup, nullptr, false},
    {"regions", RegionManager::startup, RegionManager::shutdown, false},
    {"weather", WeatherManager::startup, WeatherManager::shutdown, false},
    {"animated art", animCrap::Load, nullptr, true},
    {"circle of transparency", StartCircleTrans, nullptr, true},
    {"light", thelightthingie::startup, thelightthingie::shutdown, true},
    {"light tables", InitLightTables, nullptr, true},
    // 27-29: refusals that end the process at once. At exit the cursor timer stops before
    // the instance lock is let go. (Steps 30 and 41's application-starting cursor is left
    // out: the window system has a cursor over our window only, which does not exist yet,
    // and step 36 hides the system cursor over it.)
    {"refusals",
     [] {
         if (!acquireNamedLock("KvClientApp")) {
             sayAnotherCopyRuns();
             refuse("Another instance of KV is already running.", "ERROR");
         }
         if (namedLockHeldElsewhere("KvPatchApp")) refuse("An instance of KV Patch is already running.", "ERROR");
         if (desktopBitsPerPixel() < 16)
             refuse("ERROR: Kelvarn Online requires that Windows be in 16-bit color mode in order to run.\n\nPlease "
                    "go to the Windows Display Settings in the Control Panel and change the color setting before "
                    "attempting to run KV.",
                    "Error: Color Mode");
     },
     [] {
         KillCursorTimer();
         CloseInstanceMapping();
     },
     false},
    // 31: the placement preview, before the word lists.
    {"placement preview", MultiPreview::Create, nullptr, false},
    {"word lists", CApp::LoadWordLists, nullptr, false},
    // 33: a desktop no larger than the game view leaves no room to resize the window.
    {"window resizing",
     [] {
         int32_t sw = 0, sh = 0, gw = 0, gh = 0;
         getDesktopSize(sw, sh);
         if (std::sscanf(GamePlayWindowSize, "%dx%d", &gw, &gh) != 2) gw = gh = 0;
         if ((sw == 640 && sh == 480) || (sw == 800 && sh == 600 && gw == 800 && gh == 600)) AllowWindowResize = 0;
     },
     nullptr, false},
    {"data files", CDHDCache::Init, nullptr, true},
    {"patch file", LoadVersionFile, nullptr, true},
    // The font patches of verdata.mul replace whole fonts of fonts.mul.
    {"font patches",
     [] {
         ForEachVersionPatch(VerdataFile::FONT, [](int32_t slot, const uint8_t* data, int32_t length) {
             FontManager::ApplyPatch(slot, data, length);
         });
     },
     nullptr, false},
    {"animation patches", animCrap::ApplyPatches, nullptr, true},
    {"cursors", MouseManager::LoadCursors, nullptr, false},
    {"player", CApp::LoadPlayerFile, nullptr, false},
    {"skill names", LoadSkillNames, nullptr, false},
};

} // namespace

void RunStartupSteps(StartupScope scope, void (*registerStop)(void (*stop)())) {
    for (const StartupStep& step : kStartupSteps) {
        if (scope == StartupScope::WorldView && !step.worldView) continue;
        step.start();
        if (step.stop && registerStop) registerStop(step.stop);
    }
}
