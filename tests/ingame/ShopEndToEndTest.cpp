// The shop in the real client: taken into the demo town through the login screens, the
// demo vendor's offer (0x74 and 0x24 with the shop gump) opens the shop and its bill; a
// double click on a row puts one of it on the bill, the signature sends the order (0x3B),
// and the server's result closes both windows. A sale list (0x9E) opens the sale form, whose
// signature sends 0x9F. The frames are kept as BMP files.
#include "support/ClientRun.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;
namespace script = kvtest::shardmsg::script;

// Where the windows open (screen pixels) and the parts the player uses: the first row of
// the list, the bill's signature box.
constexpr int SHOP_X = 150, SHOP_Y = 5, SALE_X = 100, SALE_Y = 0;
constexpr int BILL_DX = 170, BILL_DY = 214;
constexpr int ROW_DX = 100, ROW_DY = 58 + 8 + 6, SIGN_DX = 44, SIGN_DY = 207;

class ShopEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        enterDemoTown();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(game->sendMessages(script::vendor(64, 64)));
    }
    void TearDown() override { finish(); }

    // A double click on the first row of the window at (x, y), then the bill's signature:
    // the order the client sends (message `id`).
    Bytes orderFirstRow(int x, int y, uint8_t id, const std::string& shotName) {
        doubleTap(x + ROW_DX, y + ROW_DY);
        shot(shotName + "-billed.bmp");
        tap(x + BILL_DX + SIGN_DX, y + BILL_DY + SIGN_DY);
        if (!control.frames(30)) ADD_FAILURE() << "no frames after the signature";
        shot(shotName + "-signed.bmp");
        return nextOf(id);
    }
    // The client's next message of `id`, others passed over.
    Bytes nextOf(uint8_t id) {
        for (int i = 0; i < 100; ++i) {
            const Bytes m = next(*game);
            if (m.empty()) break;
            if (m[0] == id) return m;
        }
        ADD_FAILURE() << "no message " << int(id);
        return {};
    }
};

TEST_F(ShopEndToEnd, TheVendorsOfferOpensTheShopAndTheSignatureSendsTheOrder) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessages(script::vendorOffer()));
    ASSERT_TRUE(control.frames(5));
    shot("shop-open.bmp");
    EXPECT_TRUE(showsArt(SHOP_X + 20, SHOP_Y + 200, 2160));
    EXPECT_TRUE(showsArt(SHOP_X + BILL_DX + 130, SHOP_Y + BILL_DY + 30, 2161));

    // The first row (the newest of the stock: the crates) goes on the bill once.
    const Bytes order = orderFirstRow(SHOP_X, SHOP_Y, 0x3B, "shop");
    const Bytes expected{0x3B, 0x00, 0x0F, 0x00, 0x00, 0x01, 0x06, 0x02, 26, 0x40, 0x00, 0x00, 0xA3, 0x00, 0x01};
    EXPECT_EQ(order, expected);

    // Sold: both windows close.
    ASSERT_TRUE(game->sendMessage(msg::buyResult(script::VENDOR, 0)));
    ASSERT_TRUE(control.frames(5));
    shot("shop-closed.bmp");
    EXPECT_FALSE(showsArt(SHOP_X + 20, SHOP_Y + 200, 2160));
    EXPECT_FALSE(showsArt(SHOP_X + BILL_DX + 130, SHOP_Y + BILL_DY + 30, 2161));
}

TEST_F(ShopEndToEnd, ASaleListOpensTheSaleFormAndItsSignatureSendsTheSale) {
    ASSERT_FALSE(HasFatalFailure());
    msg::SellEntry shirt;
    shirt.serial = 0x40000050; // the player's own shirt
    shirt.graphic = 1043;
    shirt.amount = 1;
    shirt.price = 6;
    shirt.name = "a shirt";
    ASSERT_TRUE(game->sendMessage(msg::sellList(script::VENDOR, {shirt})));
    ASSERT_TRUE(control.frames(5));
    shot("sale-open.bmp");
    EXPECT_TRUE(showsArt(SALE_X + 20, SALE_Y + 200, 2162));

    const Bytes sale = orderFirstRow(SALE_X, SALE_Y, 0x9F, "sale");
    const Bytes expected{0x9F, 0x00, 0x0F, 0x00, 0x00, 0x01, 0x06, 0x00, 0x01, 0x40, 0x00, 0x00, 0x50, 0x00, 0x01};
    EXPECT_EQ(sale, expected);
}

} // namespace
