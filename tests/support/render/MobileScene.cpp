#include "support/render/MobileScene.h"

#include "support/datagen/DemoMap.h"
#include "support/datagen/DemoMobiles.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

namespace kvtest {

using namespace DemoMobile;

namespace {

uint32_t g_serial = 0x7000;

CDynamicObj* wear(CMobile* m, int32_t graphic, int32_t layer, uint16_t hue = 0) {
    CDynamicObj* o = CObjectManager::MakeObject(0x40000000u | ++g_serial, graphic, 0);
    o->hue = hue;
    CMobile::Equip(o, m, layer);
    return o;
}

CMobile* human(int32_t x, int32_t y, int32_t z, int32_t facing, int32_t body = HUMAN, bool dressed = true) {
    CMobile* m = new CMobile(++g_serial, body, 0);
    m->standing = 1;
    m->direction = uint8_t(facing);
    m->drawnHeight = z;
    if (dressed) {
        wear(m, HAIR, 11);
        wear(m, SHIRT, 5, 38);
        wear(m, PANTS, 4, 90);
    }
    m->PlaceAt(x, y, z);
    return m;
}

} // namespace

void placeDemoMobiles(int32_t cx, int32_t cy, int32_t z) {
    // Cells (cx + k + j, cy + k - j) lie on one screen row for a given k, 44 pixels apart.
    auto cell = [&](int32_t k, int32_t j, int32_t& x, int32_t& y) {
        x = cx + k + j;
        y = cy + k - j;
    };
    int32_t x, y;
    // Row 1: every facing; the odd ones in a robe with a torch, the even ones with an axe.
    for (int32_t f = 0; f < 8; ++f) {
        cell(-6, f - 4, x, y);
        CMobile* m = human(x, y, z, f);
        if (f & 1) {
            wear(m, ROBE, 22, 0x21);
            wear(m, TORCH, 2);
        } else {
            wear(m, AXE, 1);
        }
    }
    // Row 2: mounted, hidden, a ghost, seated on the chair (facing east) and on the bench
    // (facing north), the female body in a robe.
    cell(-3, -4, x, y);
    CMobile* rider = human(x, y, z, 4);
    wear(rider, HORSE, CMobile::MOUNT_LAYER);
    cell(-3, -3, x, y);
    CMobile* hidden = human(x, y, z, 3);
    CDynamicObj::SetStatusFlags(hidden, 0x80);
    cell(-3, -2, x, y);
    human(x, y, z, 4, GHOST, false);
    cell(-3, 0, x, y);
    CObjectManager::MakeObject(0x40000000u | ++g_serial, CHAIR, 0)->PlaceAt(x, y, z);
    human(x, y, z, 2);
    cell(-3, 2, x, y);
    CObjectManager::MakeObject(0x40000000u | ++g_serial, BENCH, 0)->PlaceAt(x, y, z);
    human(x, y, z, 0);
    cell(-3, 3, x, y);
    CMobile* woman = human(x, y, z, 5, HUMAN_FEMALE);
    wear(woman, ROBE, 22, 0x2a);
    // Row 3: the tall creature before a wall, and a dressed corpse.
    cell(0, -3, x, y);
    CObjectManager::MakeObject(0x40000000u | ++g_serial, DemoGraphic::WALL_X, 0)->PlaceAt(x - 1, y - 1, z);
    CMobile* tall = new CMobile(++g_serial, TALL, 0);
    tall->standing = 1;
    tall->direction = 3;
    tall->drawnHeight = z;
    tall->PlaceAt(x, y, z);
    cell(0, 1, x, y);
    CDynamicObj* c = CObjectManager::MakeObject(0x40000000u | ++g_serial, CORPSE, 0);
    c->amount = HUMAN;
    c->direction = 3;
    if (c->IsCorpse()) {
        CCorpse* corpse = static_cast<CCorpse*>(c);
        const int32_t layers[] = {22, 11, 5, 4};
        const int32_t graphics[] = {ROBE, HAIR, SHIRT, PANTS};
        for (int i = 0; i < 4; ++i) {
            CDynamicObj* item = CObjectManager::MakeObject(0x40000000u | ++g_serial, graphics[i], 0);
            CContainerObj::AddContent(item, corpse, 0, 0, 0);
            corpse->SetEquipment(layers[i] + 1, item->serial);
        }
    }
    c->PlaceAt(x, y, z);
}

} // namespace kvtest
