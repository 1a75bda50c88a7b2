// Buying from and selling to a vendor: the shop window lists what the vendor offers (the
// items of the vendor's layer-26 and layer-27 containers, priced by 0x74) or will buy (the
// sell list of 0x9E), the bill lists what the player chose with quantities, the total and
// a place to sign. A finished signature sends the order (0x3B for a purchase, 0x9F for a
// sale). The two windows are made together and close together.
//
// Items are kept by serial and looked up in the vendor's containers whenever they are
// needed, so an item that leaves the world while the order is out leaves nothing pointing
// at it: its bill row draws empty and adds nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ingame/WindowMessages.h"
#include "ui/CGump.h"

class CBillGump;
class CButtonGump;
class CContainerObj;
class CDynamicObj;
class CThumbGump;

struct BillRow {
    uint8_t layer = 0;      // 26 or 27 (purchase)
    uint32_t serial = 0;    // the item (purchase) or the sell record's item (sale)
    uint16_t sellIndex = 0; // the sell record (sale)
    uint16_t quantity = 0;  // 1..999
};

class CShopGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Object; }
    // One row of a purchase list: an item of one of the two containers.
    struct Offer {
        uint8_t layer = 26;
        CDynamicObj* item = nullptr;
    };

    // The most rows one order carries; a bill refuses more, with a word to the player.
    static constexpr size_t MAX_ORDER_ROWS = 2000;
    static constexpr const char* BILL_FULL_TEXT = "Your shopping list is full.";

    // A purchase from the vendor's two containers.
    CShopGump(int32_t x, int32_t y, CObj* vendor);
    // A sale of the listed items.
    CShopGump(int32_t x, int32_t y, CObj* vendor, const std::vector<SellListEntry>& records);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnScrollThumbMoved(int32_t position, int32_t length, CGump* thumb) override;
    int32_t IsDropTarget() override { return 1; }
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }
    int32_t IsShopGump() override { return 1; }

    void DrawList();
    void ChangeBuyQuantity(uint8_t layer, uint32_t serial, int32_t delta);
    void ChangeSellQuantity(int32_t sellIndex, int32_t delta);
    // An item of the vendor's containers changed or left: rows follow (while no order is out).
    void ItemQuantityChanged(uint32_t serial);
    // The purchase list in order (layer 26, then layer 27); empty without the containers.
    std::vector<Offer> Offers() const;
    int32_t RowTotal() const;
    // The container of a layer, or null.
    CContainerObj* ContainerOf(uint8_t layer) const;
    // The item of a purchase row, or null when it is gone from its container.
    CDynamicObj* ItemOf(uint8_t layer, uint32_t serial) const;
    // The price and the name of a bill row (0 and "" when its item is gone).
    uint32_t PriceOf(const BillRow& row) const;
    std::string NameOf(const BillRow& row) const;
    // The bill row of an item or sell record, or null.
    BillRow* FindRow(uint32_t serial);
    bool Signing() const;
    void MoveTop(int32_t delta);

    int32_t listLeft = 30, listTop = 58, listRight = 228, listBottom = 236;
    int32_t topIndex = 0;
    uint32_t selectedSerial = 0;
    uint8_t selectedLayer = 26;
    int32_t sellMode = 0;
    int32_t rowHit = 0;
    int32_t sent = 0;
    int32_t sellSelected = 0;
    std::vector<SellListEntry> sellItems;
    std::vector<BillRow> billRows;
    // All 32 bits of the status message's gold: cut to 16, a purse above 65535 would show a wrong sum.
    uint32_t playerGold = 0;
    CThumbGump* thumb = nullptr;
    CBillGump* bill = nullptr;
    uint32_t vendorSerial = 0;
    int32_t dragging = 0, mouseDown = 0, clickState = 0, longPress = 0;
    uint32_t firstClickTime = 0;

protected:
    void Close() override;

private:
    void init();
    // The row under a point of the list, -1 when none.
    int32_t rowAt(int32_t y) const;
    int32_t rowHeight(int32_t index) const;
    void removeRow(size_t at);
    // The quantity of the bill row at `at` changes by delta within cap (a row that falls to
    // 0 goes); past the rows, `added` joins the bill with the quantity delta when it may
    // (delta and cap positive, canAdd).
    void changeQuantity(size_t at, BillRow added, int32_t delta, int32_t cap, bool canAdd);
};

class CBillGump : public CGump {
public:
    // The bill of its shop window, which closes it.
    GumpLife Life() override { return GumpLife::Part; }
    CBillGump(int32_t x, int32_t y, CShopGump* shop, int32_t sellMode);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnScrollThumbMoved(int32_t position, int32_t length, CGump* thumb) override;
    void Update() override;
    int32_t IsDropTarget() override { return 1; }
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }
    int32_t IsBillGump() override { return 1; }

    // Quantity x price over the rows, in 64 bits (prices are 32-bit, quantities up to 999).
    int64_t ComputeTotal();
    void DrawRows();

    int32_t listLeft = 32, listTop = 66, listRight = 228, listBottom = 156;
    int32_t sellMode = 0;
    int32_t signing = 0;
    CShopGump* shop = nullptr;
    int32_t topRow = 0;
    int64_t total = 0;
    int32_t signatureWidth = 0;
    CThumbGump* thumb = nullptr;
    int32_t dragging = 0, mouseDown = 0;

protected:
    void Close() override;

private:
    std::vector<CButtonGump*> m_rowButtons; // increase, decrease per shown row
};

// The quantity step of the n-th repeat of a held quantity button (1 while n <= 9, 2 below
// 20, 5 below 50, else 10).
int32_t QuantityStep(int32_t repeats);

void ShopListDownCallback(CGump* owner);
void ShopListUpCallback(CGump* owner);
void BillListDownCallback(CGump* owner);
void BillListUpCallback(CGump* owner);
void BillIncreaseCallback(CGump* owner);
void BillDecreaseCallback(CGump* owner);
void BillSignCallback(CGump* owner);
void BillClearCallback(CGump* owner);
// The shop window's double click on a row: the row's bill quantity rises by the step of
// the shop's held-button word.
void ShopRepeatIncreaseCallback(CGump* owner);
// The finished signature: the order goes to the server (argument: the shop window).
void BillAcceptCallback(CGump* owner);

// Fills the shop entries of the hook tables (kind 48, the sell list, 0x3B, gold, items).
void InstallShopHooks();

// What the shop windows do on the world's events (called from the in-game windows' one
// entry for each event): an item left a container of a vendor (the vendor's windows
// follow), and a vendor left the world (its windows close).
void ShopsFollowItemLeft(CDynamicObj* item, CDynamicObj* oldParent);
void ShopsForgetVendor(CDynamicObj* vendor);
