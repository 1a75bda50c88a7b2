#include "ingame/CTradeGump.h"

#include <algorithm>
#include <cstring>

#include "ingame/CContainerGump.h"
#include "ingame/WindowMessages.h"
#include "net/ClientMessages.h"
#include "net/SendOnCurrent.h"
#include "render/FontManager.h"
#include "ui/CGumpManager.h"
#include "ui/CToggleControlGump.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/WorldHooks.h"
#include "core/Settings.h"

namespace {

constexpr int32_t FONT = 1, HUE = 902;

CContainerObj* containerOf(uint32_t serial) {
    CDynamicObj* o = serial ? CObjectManager::FindObject(serial) : nullptr;
    return o && o->IsContainer() ? static_cast<CContainerObj*>(o) : nullptr;
}

void sendTrade(uint8_t action, uint32_t container, uint32_t value) {
    SendOnCurrentSocket<Msg{0x6F}, 17>([&](MessageWriter& m) { BuildSecureTradePacket(m, action, container, value, 0); });
}

CTradeGump* asTrade(CGump* g) { return g && g->IsAlive() && g->IsTradeGump() ? static_cast<CTradeGump*>(g) : nullptr; }

// The trade window showing a container (by either serial), or null.
CTradeGump* tradeOf(uint32_t container) {
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (CTradeGump* t = asTrade(g))
            if (container && (t->ownContainer == container || t->partnerContainer == container)) return t;
    }
    return nullptr;
}

} // namespace

CTradeGump::CTradeGump(CObj* tradeOwner, uint32_t own, uint32_t partner, const char* name)
    : CGump(0, 0, nullptr, tradeOwner, 1, 0, 0), ownContainer(own), partnerContainer(partner) {
    label = "trade gump";
    gumpArt = 2150;
    GetGumpArtSize(2150, &width, &height);
    width = std::max(width, 2);
    height = std::max(height, 1);
    stride = width;
    if (name) std::strncpy(partnerName, name, sizeof partnerName - 1);
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    const Surface s = frames[0]->surface();
    DrawGumpArt(CopySpanTransparent, 2150, 0, 0, s);
    const int32_t baseline = FontManager::CalcInfo(FONT, "Aq").baseline;
    FontManager::DrawString(s, 84, 40 + baseline, FONT, HUE, PlayerName);
    const int32_t nameW = FontManager::CalcInfo(FONT, partnerName).width;
    FontManager::DrawString(s, 260 - nameW, 170 + baseline, FONT, HUE, partnerName);
    int32_t w = 0, h = 0;
    GetGumpArtSize(82, &w, &h);
    const struct {
        uint32_t serial;
        int32_t x, y;
        GumpRef* ref;
        int32_t partnerSide;
    } views[] = {{own, 46, 88, &m_ownView, 0}, {partner, 192, 71, &m_partnerView, 1}};
    for (const auto& v : views) {
        CContainerObj* c = containerOf(v.serial);
        if (!c) continue;
        auto* view = new CContainerGump(v.x, v.y, this, c, 1, std::max(w, 1), std::max(h, 1), 82);
        view->tradeOwner = this;
        view->partnerView = v.partnerSide;
        CGump::Link(view, this);
        v.ref->set(view);
    }
    ownAcceptBox = new CToggleControlGump(52, 29, 2151, 2153, FONT, HUE, "", 0, 2151, 2153);
    ownAcceptBox->hoverOffArt = 2152;
    ownAcceptBox->hoverOnArt = 2154;
    CGump::Link(ownAcceptBox, this);
    partnerAcceptBox = new CToggleControlGump(266, 160, 2151, 2153, FONT, HUE, "", 0, 2151, 2153);
    partnerAcceptBox->disabled = 1;
    partnerAcceptBox->Render();
    CGump::Link(partnerAcceptBox, this);
    if (tradeOwner && tradeOwner->IsMobile()) static_cast<CMobile*>(tradeOwner)->tradeGump.set(this);
}

CContainerGump* CTradeGump::OwnView() const {
    CGump* g = m_ownView.get();
    return g && g->IsAlive() ? static_cast<CContainerGump*>(g) : nullptr;
}

CContainerGump* CTradeGump::PartnerView() const {
    CGump* g = m_partnerView.get();
    return g && g->IsAlive() ? static_cast<CContainerGump*>(g) : nullptr;
}

void CTradeGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t CTradeGump::HitTest(int32_t hx, int32_t hy) {
    return WindowSteps::OpaqueAt(CurrentBitmap(), hx, hy);
}

void CTradeGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 0);
    mouseDown = 1;
    dragX = px;
    dragY = py;
}

void CTradeGump::OnLButtonUp(int32_t, int32_t) {
    mouseDown = 0;
    MouseManager::ReleaseCaptureOf(this);
}

void CTradeGump::OnMouseDrag(int32_t px, int32_t py) {
    if (mouseDown) CGump::MoveBy(this, px - dragX, py - dragY, 1);
}

void CTradeGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // With the player's side shown the server closes the window; without it, or without a
    // connection to ask, the window goes at once (it could not be closed otherwise).
    if (OwnView() && g_currentSocket) {
        sendTrade(1, ownContainer, 0);
        return;
    }
    Destroy(1);
}

void CTradeGump::OnChildChanged(CGump* child) {
    if (child != ownAcceptBox || !ownAcceptBox) return;
    // The box shows what the server confirms: the flip only asks.
    const uint8_t asked = ownAcceptBox->isOn;
    sendTrade(2, ownContainer, asked ? 1 : 0);
    ownAcceptBox->isOn = asked ? 0 : 1;
    ownAcceptBox->Render();
}

void CTradeGump::SetAccepted(bool own, bool partner) {
    if (ownAcceptBox && ownAcceptBox->IsAlive()) {
        ownAcceptBox->isOn = own ? 1 : 0;
        ownAcceptBox->Render();
    }
    if (partnerAcceptBox && partnerAcceptBox->IsAlive()) {
        partnerAcceptBox->isOn = partner ? 1 : 0;
        partnerAcceptBox->Render();
    }
}

void CTradeGump::Close() {
    // The views go first, then the containers with their contents (a container's own end
    // would close its view a second time).
    for (GumpRef* ref : {&m_ownView, &m_partnerView}) {
        CGump* view = ref->get();
        ref->set(nullptr);
        if (view && view->IsAlive()) view->Destroy(1);
    }
    ownAcceptBox = partnerAcceptBox = nullptr;
    CGump::Close();
    // Each box is looked up again just before its release: the server may name one box
    // twice, or put one inside the other, and then the first release has taken the second.
    for (uint32_t serial : {ownContainer, partnerContainer})
        if (CContainerObj* c = containerOf(serial)) c->Release();
}

void InstallTradeHooks() {
    windowMessages.openTrade = [](CObj* partner, uint32_t first, uint32_t second, const char* name) {
        // A second start naming the boxes of a trade already open replaces its window. The
        // boxes it names again stay, with what lies in them, for the new window to show (and
        // its cancel then goes to the server); the old window releases only the others.
        while (CTradeGump* open = tradeOf(first) ? tradeOf(first) : tradeOf(second)) {
            for (uint32_t* box : {&open->ownContainer, &open->partnerContainer})
                if (*box == first || *box == second) *box = 0;
            open->Destroy(1);
        }
        CGump::Link(new CTradeGump(partner, first, second, name), nullptr);
    };
    windowMessages.closeTrade = [](uint32_t container) {
        if (CTradeGump* t = tradeOf(container)) t->Destroy(1);
    };
    windowMessages.updateTrade = [](uint32_t container, bool first, bool second) {
        if (CTradeGump* t = tradeOf(container)) t->SetAccepted(first, second);
    };
    worldHooks.tradeContainerSerial = [](CGump* g) -> uint32_t {
        CTradeGump* t = asTrade(g);
        return t ? t->ownContainer : 0;
    };
    worldHooks.closeTrade = [](CGump* g) {
        if (CTradeGump* t = asTrade(g)) {
            t->owner = nullptr;
            t->Destroy(1);
        }
    };
}
