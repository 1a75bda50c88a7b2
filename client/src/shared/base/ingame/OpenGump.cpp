#include "ingame/OpenGump.h"

#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CContainerGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/CTextGump.h"
#include "ingame/PlayerWindows.h"
#include "platform/System.h"
#include "render/BackBuffer.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"

namespace CGumpManager {

namespace {

// A kind's gump art opened by the server as a plain picture (not as a container).
class PictureGump : public CGump {
public:
    using CGump::CGump;
    // Shows the art the server opened (for one of its objects, or for none) and answers nothing:
    // it goes with the world it was opened in rather than stand over the next one.
    GumpLife Life() override { return GumpLife::World; }
};

CGump* openJournal() {
    for (CGump* g = topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (g->IsTextGump()) return g;
    }
    return nullptr;
}

bool isMobile(CObj* o) { return o && o->IsMobile(); }

// The art a kind's window is measured by: the paperdoll's own art for kind 10 (the kind
// number is no art of it); every other kind that places by size is its art.
int32_t artOfKind(int32_t kind) { return kind == 10 ? CPaperdollGump::ART : kind; }
bool isItem(CObj* o) { return o && o->IsDynamic() && !o->IsMobile(); }

CGump* refused(int32_t kind, const char* needs) {
    KVReport::warning("CGumpManager::OpenGump: kind %d needs %s; nothing opened.\n", int(kind), needs);
    return nullptr;
}

} // namespace

CGump* OpenGump(CObj* object, int32_t kind, CGump* parent, int32_t asContainer, int32_t wantStatus) {
    // 1. An open gump of the object is raised.
    if (object) {
        if (CGump* open = FindGumpForObject(object, kind == 10, kind == 48, topGump, wantStatus)) {
            CGump::BringToFront(open, 0);
            return open;
        }
    }
    // 2. Asking for the radar while one is open leaves its second form.
    if ((kind == 5010 || kind == 5011) && radarGump && radarGump->IsAlive()) {
        radarGump->Destroy(1);
        return OpenGump(nullptr, 5011, nullptr, 0, 0);
    }
    // 3. One journal.
    if (kind == 7) {
        if (CGump* journal = openJournal()) {
            CGump::BringToFront(journal, 0);
            return journal;
        }
    }
    // 4. Shops close shops, for a vendor only: a closing shop empties its vendor's stock,
    // which may hold the object named here.
    if (kind == 48) {
        if (!object) {
            KVReport::warning("CGumpManager::OpenGump, case '48': Prevented client crash by not calling 'NEW "
                              "CShopGump(150, 5, pObj);' when pObj==NULL. Return value will also be NULL.\n");
            return nullptr;
        }
        if (!isMobile(object)) return refused(kind, "a mobile");
        // (A shop's close takes its bill along, which may be the next gump of the walk.)
        CloseGumpsWhere([](CGump* g) { return g->IsShopGump() != 0; });
    }
    int32_t w = 0, h = 0;
    GetGumpArtSize(artOfKind(kind), &w, &h);
    const int32_t W = BackBuffer.width, H = BackBuffer.height;
    CGump* made = nullptr;
    switch (kind) {
    case 7:
        made = new CTextGump(0, 0);
        break;
    case 8:
        if (!isMobile(object)) return refused(kind, "a mobile");
        made = new CStatusGump(static_cast<CMobile*>(object), !object->IsPlayer());
        break;
    case 10:
        if (!isMobile(object)) return refused(kind, "a mobile");
        made = new CPaperdollGump(W - w, 0, parent, static_cast<CMobile*>(object), "", 0);
        break;
    case 48:
        made = playerWindowHooks.makeShopGump(object);
        if (!made) return refused(kind, "the shop window, which does not exist yet");
        break;
    case 49: {
        if (!isItem(object)) return refused(kind, "an item");
        int32_t hx = 0, hy = 0;
        MouseManager::GetHotSpotPosition(hx, hy);
        made = playerWindowHooks.makeStackGump(object, hx - 50, hy - 37);
        if (!made) return refused(kind, "the amount window, which does not exist yet");
        break;
    }
    case 5000: {
        int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        GetGumpArtSize(5000, &w0, &h0);
        GetGumpArtSize(5001, &w1, &h1);
        if (w0 <= 0 || w1 <= 0) {
            plat::messageBox("Missing ClientCfg GUMP art!", "Error", plat::MB_OK_ERROR);
            return nullptr;
        }
        made = playerWindowHooks.makeOptionsGump();
        if (!made) return refused(kind, "the options window, which does not exist yet");
        break;
    }
    case 5010:
    case 5011:
        made = playerWindowHooks.makeRadarGump(kind);
        if (!made) return refused(kind, "the radar window, which does not exist yet");
        break;
    default:
        if (!asContainer) {
            made = new PictureGump(W - w, 0, parent, object, 1, std::max(w, 1), std::max(h, 1));
            made->stride = made->width;
            made->frames[0] = std::make_unique<FrameBitmap>(made->width, made->height);
            DrawGumpArt(CopySpanTransparent, kind, 0, 0, made->frames[0]->surface());
            break;
        }
        if (!object || !object->IsContainer())
            return refused(kind, "a container for its container window");
        int32_t cx = W - w - 10, cy = 10;
        if (OffsetGumps) {
            cascadeX += 16;
            cascadeY += 16;
            if (cascadeX + w >= W - 16) cascadeX = 16;
            if (cascadeY + h >= H - 16) cascadeY = 16;
            cx = cascadeX;
            cy = cascadeY;
        }
        made = new CContainerGump(cx, cy, parent, static_cast<CContainerObj*>(object), 1, w, h, kind);
        break;
    }
    if (!made) return nullptr;
    CGump::Link(made, parent);
    // The player's paperdoll takes a saved placement however it is opened.
    if (kind == 10 && object->IsPlayer()) PlaceRestoredPaperdoll(made);
    return made;
}

} // namespace CGumpManager
