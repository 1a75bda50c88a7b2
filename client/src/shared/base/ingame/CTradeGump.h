// The secure-trade window: the player's and the partner's trade containers as embedded
// container views, both names and an accept box for each side. The player's box asks the
// server (0x6F action 2) and shows only what the server confirms; a right click cancels
// (0x6F action 1) and the server closes the window. Close-all leaves it open.
#pragma once
#include <cstdint>

#include "ui/CGump.h"
#include "world/GumpRef.h"

class CContainerGump;
class CToggleControlGump;

class CTradeGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Object; }
    CTradeGump(CObj* owner, uint32_t ownContainer, uint32_t partnerContainer, const char* partnerName);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnChildChanged(CGump* child) override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 0; }
    int32_t IsTradeGump() override { return 1; }

    // The server's confirmed states of both boxes.
    void SetAccepted(bool own, bool partner);
    CContainerGump* OwnView() const;
    CContainerGump* PartnerView() const;

    char partnerName[32] = {};
    uint32_t ownContainer = 0, partnerContainer = 0;
    CToggleControlGump* ownAcceptBox = nullptr;
    CToggleControlGump* partnerAcceptBox = nullptr;
    int32_t mouseDown = 0;

protected:
    void Close() override;

private:
    GumpRef m_ownView, m_partnerView;
};

// Fills the trade entries of the hook tables (0x6F's start, close and update; the world's
// questions about a mobile's trade window).
void InstallTradeHooks();
