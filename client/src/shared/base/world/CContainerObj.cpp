/*
 * Implements the world objects that own further data: containers with a linked list of contents,
 * corpses with the serials of worn equipment and their own draw filing, and map items with a pin
 * list. AddContent takes an item out of its old place, links it where the container's order wants
 * it, then tells the open window. Destruction takes the object out of the world, closes its window
 * and frees what it owns. The death table at the end pairs corpse and mobile serials until
 * EndDeathAnimation turns the corpse and releases the mobile.
 */
#include "world/CContainerObj.h"

#include <vector>

#include "core/KVReport.h"
#include "render/DrawManager.h"
#include "world/CBigMobComponent.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/WorldHooks.h"

namespace {

constexpr const char* kContainerInvalid = "CContainerObj::CContainerObj: either pointer 'this' is not valid, or the "
                                          "data it points to is not valid. the program may crash!\n";
constexpr const char* kMapItemInvalid = "CMapItem::CMapItem: either pointer 'this' is not valid, or the data it points "
                                        "to is not valid. the program may crash!\n";

// Links an item into the contents after `after` (null: at the head).
void linkContent(CContainerObj* c, CDynamicObj* item, CObj* after) {
    CObj* next = after ? after->worldNext : c->firstContent;
    item->worldPrev = after;
    item->worldNext = next;
    if (next) next->worldPrev = item;
    if (after) after->worldNext = item;
    else c->firstContent = item;
}

// The last content that goes before the new item (null: the item goes first).
CObj* insertionPoint(CContainerObj* c, CDynamicObj* item) {
    // The scan relies on the list being in order already. With amounts 1, 3, 5 and a new item of
    // amount 3 it passes 1, stops at the equal 3 and returns the item of amount 1, so the new one
    // goes before its equal.
    CObj* last = nullptr;
    for (CObj* e = c->firstContent; e; e = e->worldNext) {
        bool before;
        if (c->graphic == 11000) before = e->x < item->x;
        else if (c->graphic == 4006) before = e->y > item->y;
        else before = e->amount < item->amount;
        if (!before) break;
        last = e;
    }
    return last;
}

constexpr const char* kCorpseBandsWarning = "CCorpse::RemoveFromDrawList: bigMobComponents == "
                                           "reinterpret_cast<CBigMobComponent*>(0xdddddddd). code would have "
                                           "crashed. continuing...\n";

} // namespace

// ---- CContainerObj ---------------------------------------------------------------------

CContainerObj::CContainerObj() { ValidateObject(this, kContainerInvalid); }

CContainerObj::CContainerObj(uint32_t s, int32_t g, int32_t increment, bool registered) {
    serial = s;
    CObjectManager::RegistryChanged();
    // Keeps the low 14 bits only, so 0x4ECF is stored as 0x0ECF.
    graphic = uint16_t(g & 0x3fff);
    graphicIncrement = int8_t(increment);
    if (!registered) UnlinkRegistry();
    ValidateObject(this, kContainerInvalid);
}

CContainerObj::~CContainerObj() {
    if (!notInWorld) CDynamicObj::RemoveFromWorld();
    // No band may outlive its owner (a cell clear unlists an owner without its bands).
    CBigMobComponent::ReleaseBands(this, nullptr);
    // The container lets go of its window, then closes it.
    if (CGump* gump = containerGump.get()) {
        containerGump.set(nullptr);
        worldHooks.closeGump(gump);
    }
    DeleteContents(this);
    firstContent = nullptr;
    cellShift = 0;
}

// Deletes the object itself, so it must have been made with new, and the caller's pointer is dead
// afterwards.
void CContainerObj::Release() { delete this; }

bool CContainerObj::AddContent(CDynamicObj* item, CContainerObj* container, int32_t px, int32_t py, int32_t pz) {
    if (!item || !container) return false;
    // No mobile goes into a container: its release there would close its trade window, whose
    // boxes the holder walks and the message filling them do not expect to lose.
    if (item->IsMobile() || item == container || container->IsInside(item)) {
        KVReport::error("CContainerObj::AddContent: refused to put 0x%08x into 0x%08x: it is a mobile, the container "
                        "or one of its holders.\n",
                        item->serial, container->serial);
        return false;
    }
    // An item already somewhere leaves that place first, so that no list holds it twice.
    if (!item->notInWorld) item->RemoveFromWorld();

    const bool ordered = container->graphic == 11000 || container->graphic == 4006 || container->IsAmountOrderedContainer();
    // The position is set before linking because insertionPoint compares the item's x or y for the
    // two position-ordered graphics.
    item->x = int16_t(px);
    item->y = int16_t(py);
    item->z = int16_t(pz);
    linkContent(container, item, ordered ? insertionPoint(container, item) : nullptr);
    item->parent = container;
    // Marks the item as placed. The next AddContent and the item's destructor test this flag to
    // decide whether it has to be unlinked first.
    item->notInWorld = 0;

    CGump* gump = container->containerGump.get();
    const WorldGumpKind kind = gump ? worldHooks.gumpKind(gump) : WorldGumpKind::None;
    if (container->graphic == 11000) {
        if (gump) worldHooks.redrawContainerItem(gump, item);
        if (container->parent) worldHooks.buyListItemChanged(container->parent, item);
    } else if (container->graphic == 4006) {
        if (gump) worldHooks.redrawContainerItem(gump, item);
    } else if (container->IsAmountOrderedContainer()) {
        if (kind == WorldGumpKind::Spellbook) worldHooks.redrawSpellbook(gump);
    } else {
        if (kind == WorldGumpKind::Spellbook) worldHooks.redrawSpellbook(gump);
        else if (kind == WorldGumpKind::Container) worldHooks.redrawContainerItem(gump, item);
        else if (kind == WorldGumpKind::BulletinBoard) worldHooks.sendBoardRequest(4, container->serial, item->serial);
        // A corpse on the ground draws what it holds: its drawing is rebuilt.
        if (container->IsCorpse() && !container->parent && container->inList) container->AddToDrawList();
    }
    return true;
}

void CContainerObj::DeleteContents(CContainerObj* container) {
    // Each release unlinks the content, moving the first-content pointer on.
    while (CDynamicObj* first = container->firstContent) {
        // Read before the release, which may delete the node that holds the pointer.
        CDynamicObj* next = static_cast<CDynamicObj*>(first->worldNext);
        first->Release();
        if (container->firstContent == first) {
            // A content that did not leave the list (a hidden one keeps its place): cut it loose.
            container->firstContent = next;
            if (next) next->worldPrev = nullptr;
        }
    }
}

void CContainerObj::FileInShiftedCell(int32_t stepDx, int32_t stepDy) {
    // The bounds computation sets the shift, so the cell is taken after it.
    AddToShiftedCell(stepDx, stepDy, cellShift);
    // With x 100, y 50, no step and a shift of 2 the cell is (102, 48). It is stored because
    // UnlinkFromListedCell must find the same cell after the position or the picture has changed.
    listedCellX = x + stepDx + cellShift;
    listedCellY = y + stepDy - cellShift;
}

void CContainerObj::UnlinkFromListedCell(const char* warning) { UnlinkFromCell(listedCellX, listedCellY, warning); }

// Only the parent's own pointer to the object is changed; the object's neighbours are left to the
// caller. It has to run while obj->worldNext still names the following content, since that becomes
// the new head. A mobile whose layer slot does not name the object falls through to the container
// test.
void ParentReleasesContent(CDynamicObj* parent, CDynamicObj* obj) {
    if (!parent || !obj) return;
    if (parent->IsMobile()) {
        CMobile* m = static_cast<CMobile*>(parent);
        if (obj->layer < CMobile::LAYERS && m->layers[obj->layer] == obj) {
            m->layers[obj->layer] = nullptr;
            return;
        }
    }
    if (parent->IsContainer()) {
        CContainerObj* c = static_cast<CContainerObj*>(parent);
        if (c->firstContent == obj) c->firstContent = static_cast<CDynamicObj*>(obj->worldNext);
    }
}

// ---- CCorpse ---------------------------------------------------------------------------

CCorpse::CCorpse(uint32_t s, int32_t g) : CContainerObj(s, g, 0, true) { direction = 0; }

// The removal is done here as well as in the base destructor because virtual calls still reach the
// corpse's overrides at this point; once the base destructor runs, they no longer do.
CCorpse::~CCorpse() {
    if (!notInWorld) CDynamicObj::RemoveFromWorld();
}

// Also serves as a refresh: a listed corpse is taken out first, bands included, and one that is
// not shown then stays out. The bands come last because they are cut from the screen rectangle and
// placed relative to the cell that FileInShiftedCell has just settled.
void CCorpse::AddToDrawList() {
    if (inList == 1) RemoveFromDrawList();
    if (shown == 0) return;
    drawKey = z + 1;
    SetIsoFromPosition();
    FileInShiftedCell(0, 0);
    CBigMobComponent::MakeBands(this, listedCellX, listedCellY);
}

void CCorpse::RemoveFromDrawList() {
    // Done before the inList test, since a corpse can be unlisted while its bands still exist.
    CBigMobComponent::ReleaseBands(this, kCorpseBandsWarning);
    if (!inList) return;
    if (!IsHidden()) Invalidate();
    UnlinkFromListedCell(kCorpseRemoveWarning);
}

bool CCorpse::SetEquipment(int32_t l, uint32_t s) {
    if (l < FIRST_LAYER || l > LAST_LAYER) return false;
    // Layers count from 1 and the array from 0, so layer 26 uses the last slot, 25.
    m_equipment[l - FIRST_LAYER] = s;
    return true;
}

uint32_t CCorpse::Equipment(int32_t l) const {
    return (l < FIRST_LAYER || l > LAST_LAYER) ? 0 : m_equipment[l - FIRST_LAYER];
}

// ---- CMapItem --------------------------------------------------------------------------

CMapItem::CMapItem(uint32_t s, int32_t g, int32_t increment, bool registered) {
    serial = s;
    CObjectManager::RegistryChanged();
    graphic = uint16_t(g & 0x3fff);
    graphicIncrement = int8_t(increment);
    if (!registered) UnlinkRegistry();
    ValidateObject(this, kMapItemInvalid);
}

CMapItem::~CMapItem() {
    if (!notInWorld) CDynamicObj::RemoveFromWorld();
    if (CGump* gump = mapGump.get()) {
        // The reference is emptied first, so the item no longer points at the window while it is
        // being closed.
        mapGump.set(nullptr);
        worldHooks.closeGump(gump);
    }
    FreePins();
}

void CMapItem::Release() { delete this; }

void CMapItem::FreePins() {
    while (MapPin* p = m_firstPin) {
        // The head moves on before the delete, so the list never points at a freed pin.
        m_firstPin = p->next;
        delete p;
    }
    m_pinCount = 0;
}

// Works on the link that points at a pin rather than on the pin, so inserting or removing at the
// head needs no special case. Coordinates are cut to 16 bits: 65537 is stored as 1.
int32_t CMapItem::EditPins(int32_t operation, int32_t index, int32_t px, int32_t py) {
    // The link that points at pin `index` (index 0..count), or null outside.
    auto linkTo = [this](int32_t i) -> MapPin** {
        if (i < 0 || i > m_pinCount) return nullptr;
        MapPin** link = &m_firstPin;
        while (i-- > 0) link = &(*link)->next;
        return link;
    };
    switch (operation) {
    case 1:
    case 2: {
        // The link at index m_pinCount is the null at the end. With three pins, index 3 therefore
        // appends, while index 4 or a negative one yields no link and changes nothing.
        MapPin** link = linkTo(operation == 1 ? m_pinCount : index);
        if (!link) break;
        MapPin* pin = new MapPin{uint16_t(px), uint16_t(py), *link};
        *link = pin;
        ++m_pinCount;
        break;
    }
    case 3:
        // Here the index must be below the count, because the link at the count holds null and
        // there is no pin to move.
        if (index >= 0 && index < m_pinCount) {
            MapPin* pin = *linkTo(index);
            pin->x = uint16_t(px);
            pin->y = uint16_t(py);
        }
        break;
    case 4:
        if (index >= 0 && index < m_pinCount) {
            MapPin** link = linkTo(index);
            MapPin* pin = *link;
            *link = pin->next;
            delete pin;
            --m_pinCount;
        }
        break;
    case 5: FreePins(); break;
    default: break;
    }
    return m_pinCount;
}

// ---- death table -----------------------------------------------------------------------

namespace DeathTable {

namespace {
struct Entry {
    uint32_t corpse, mobile, direction, flag;
};
// Searched from the front. Corpse serials are unique in it, but the same mobile may stand in
// several entries.
std::vector<Entry> g_entries;
} // namespace

// The first entry for a corpse wins; a second call with other values for that corpse is ignored.
void AddDeathEntry(uint32_t corpseSerial, uint32_t mobileSerial, uint32_t dir, uint32_t flag) {
    for (const Entry& e : g_entries)
        if (e.corpse == corpseSerial) return;
    g_entries.push_back({corpseSerial, mobileSerial, dir, flag});
}

// A match on either serial is enough; the two need not belong to the same entry.
bool IsInDeathTable(uint32_t corpseSerial, uint32_t mobileSerial) {
    for (const Entry& e : g_entries)
        if (e.corpse == corpseSerial || e.mobile == mobileSerial) return true;
    return false;
}

CObj* FindDeathCorpse(uint32_t mobileSerial) {
    for (const Entry& e : g_entries)
        if (e.mobile == mobileSerial) return CObjectManager::FindObject(e.corpse);
    return nullptr;
}

// Each match replaces both search serials by its own, so a caller that knows just one of the two
// still reaches the other. For an entry (C1, M1), a call with C1 and mobile serial 0 goes on with
// M1, removes a following entry (C2, M1) too, and finally releases M1.
void EndDeathAnimation(uint32_t corpseSerial, uint32_t mobileSerial, bool keepMobile) {
    uint32_t corpseKey = corpseSerial, mobileKey = mobileSerial;
    for (size_t i = 0; i < g_entries.size();) {
        // Copied, not referenced, because the erase below would leave a reference pointing at
        // another entry. After an erase i stays, as the next entry has moved into its place.
        const Entry e = g_entries[i];
        if (e.corpse != corpseKey && e.mobile != mobileKey) {
            ++i;
            continue;
        }
        g_entries.erase(g_entries.begin() + std::ptrdiff_t(i));
        corpseKey = e.corpse;
        mobileKey = e.mobile;
        if (CDynamicObj* corpse = CObjectManager::FindObject(e.corpse)) {
            // Direction 5 with flag 0 gives 0x85; with any other flag it gives 5.
            corpse->direction = uint8_t((e.direction & 7) | (e.flag == 0 ? 0x80 : 0));
            // Filing again recomputes the bounds and the bands for the new direction. A corpse
            // outside the draw list is not put into it here.
            if (corpse->inList) corpse->AddToDrawList();
        }
    }
    if (keepMobile) return;
    // Looked up even when no entry matched; the serial passed in is used then.
    CDynamicObj* mobile = CObjectManager::FindObject(mobileKey);
    if (!mobile) return;
    if (mobile == CObjectManager::GetPlayer()) {
        KVReport::error("DeathTable::EndDeathAnimation: the player is not released.\n");
        return;
    }
    mobile->Release();
}

int32_t Count() { return int32_t(g_entries.size()); }
void Clear() { g_entries.clear(); }

} // namespace DeathTable
