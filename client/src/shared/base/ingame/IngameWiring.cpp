#include "ingame/IngameWiring.h"

#include <algorithm>
#include <vector>

#include "core/AppState.h"
#include "ingame/CBBGump.h"
#include "ingame/CBarkGump.h"
#include "ingame/CContainerGump.h"
#include "ingame/CCourseGump.h"
#include "ingame/CDragGump.h"
#include "ingame/CInputGump.h"
#include "ingame/CMapGump.h"
#include "ingame/CObjectHelpGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CPointerGump.h"
#include "ingame/CProfileGump.h"
#include "ingame/CRadarGump.h"
#include "ingame/CShopGump.h"
#include "ingame/CSkillGump.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/CStackGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/CTargetGump.h"
#include "ingame/CTextGump.h"
#include "ingame/CTipsGump.h"
#include "ingame/CTradeGump.h"
#include "ingame/FocusLoss.h"
#include "ingame/GenericGump.h"
#include "ingame/GumpMessages.h"
#include "ingame/IngameHooks.h"
#include "ingame/ItemMenus.h"
#include "ingame/OpenGump.h"
#include "ingame/PartyGump.h"
#include "ingame/PartyList.h"
#include "ingame/PlayerStatus.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ServerWindows.h"
#include "ingame/Speech.h"
#include "ingame/TextManager.h"
#include "ingame/WeatherManager.h"
#include "ingame/WindowMessages.h"
#include "net/NetHooks.h"
#include "net/ObjectMessageHooks.h"
#include "render/RenderHooks.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CMissileGump.h"
#include "ui/CInputWindow.h"
#include "ui/GumpArt.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/Movement.h"
#include "world/WorldHooks.h"
#include "world/objects.h"

namespace {

CContainerGump* asContainerGump(CGump* g) {
    return g && g->IsAlive() && g->IsContainerGump() ? static_cast<CContainerGump*>(g) : nullptr;
}

// Calls `visit` for every live gump of the tree (top-level gumps and their children).
template <class Visit> void eachGump(CGump* first, Visit visit) {
    for (CGump* g = first; g;) {
        if (!ValidGump(g, __LINE__)) break;
        CGump* next = g->nextSibling;
        visit(g);
        if (g->IsAlive()) eachGump(g->firstChild, visit);
        g = next;
    }
}

void closeGump(CGump* g) {
    if (g && g->IsAlive()) g->Destroy(1);
}

// --- the world's events that several windows follow ----------------------------------------

// An object leaves the world: the game view's highlights, the pointer's help hovering, the
// amount window of the stack, the shop windows of a vendor, then every other window's owner
// and container hover let go of it (after the shops, which look for their vendor as their
// owner).
void forgetObject(CDynamicObj* obj) {
    // A status bar kept open while its mobile was out of view (a party member's) closes when
    // the mobile is released for good, at the end of its world: left without its mobile it
    // would show nothing and take no click, and the member seen again would get a second one.
    if (!AppState::quitting)
        while (CStatusGump* bar = FindStatusBar(obj)) bar->Destroy(1);
    if (mapGump) mapGump->ForgetObject(obj);
    MouseManager::ForgetObject(obj);
    ForgetStackOf(obj);
    ShopsForgetVendor(obj);
    eachGump(CGumpManager::topGump, [obj](CGump* g) {
        if (g->owner == obj) g->owner = nullptr;
        if (CContainerGump* c = asContainerGump(g))
            if (c->hoverItem == obj) c->hoverItem = nullptr;
    });
}

// A mobile leaves the world: the game view's highlight, then the effects on it or flying
// at it.
void forgetMobile(CDynamicObj* mobile) {
    if (mapGump) mapGump->ForgetObject(mobile);
    if (mobile && mobile->IsMobile()) CMissileGump::ForgetMobile(static_cast<CMobile*>(mobile));
}

// The view moved by (dx, dy): the effects and the falling weather move by the opposite in
// the view, keeping their place in the world (the rain moves with the ground).
void viewMoved(int32_t dx, int32_t dy) {
    CMissileGump::ScrollAll(-dx, -dy);
    WeatherManager::Scroll(-dx, -dy);
}

// An item left its container: every open window of the container, top-level or inside
// another window, redraws the place it had (for an item shown as gump art, the art's size);
// a message leaving an open bulletin board takes its header line with it. Then the shop
// windows of the vendor whose container it was follow.
void objectLeftParent(CDynamicObj* obj, CDynamicObj* oldParent, const ScreenRect& rect) {
    if (!oldParent) return;
    if (oldParent->IsContainer()) {
        ScreenRect r = rect;
        if (obj && IsGumpArtItem(obj->graphic)) {
            int32_t w = 0, h = 0;
            GetGumpArtSize(GumpArtOfItem(obj->graphic), &w, &h);
            r.right = r.left + w;
            r.bottom = r.top + h;
        }
        eachGump(CGumpManager::topGump, [&](CGump* g) {
            if (CContainerGump* c = asContainerGump(g); c && c->owner == oldParent) c->DrawContents(r);
        });
        CGump* g = static_cast<CContainerObj*>(oldParent)->containerGump.get();
        if (g && g->IsAlive() && g->IsBBGump() && obj) static_cast<CBBGump*>(g)->RemoveLine(obj->serial);
    }
    if (obj) ShopsFollowItemLeft(obj, oldParent);
}

void installWorldEvents() {
    worldHooks.forgetObject = forgetObject;
    worldHooks.forgetMobile = forgetMobile;
    worldHooks.viewMoved = viewMoved;
    worldHooks.objectLeftParent = objectLeftParent;
}

// --- the player's own windows: containers, the drag, paperdolls, status bars, the tooltip ---

// The windows of an object that leaves the world close: its attached window, its second
// one and the amount window of its stack. A status bar in the first slot of the player or
// of a party member stays open, and with it the object's other windows. False when a
// window stayed.
bool detachGumps(CDynamicObj* obj) {
    if (CGump* g = obj->attachedGump.get()) {
        if (g->IsStatusGump() && (obj == CObjectManager::GetPlayer() || PartyList::IsMember(obj->serial)))
            return false;
        closeGump(g);
    }
    closeGump(obj->secondAttachedGump.get());
    closeGump(obj->stackGump.get());
    return true;
}

void closeUnreachableContainers() {
    if (CContainerGump* bank = BankWindow()) bank->Destroy(1);
    std::vector<CContainerGump*> far;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        CContainerGump* c = asContainerGump(g);
        if (c && c->Container() && !c->Container()->CanReach()) far.push_back(c);
    }
    for (CContainerGump* c : far) closeGump(c);
}

void setStatusValue(CDynamicObj* mobile, StatusValue which, int32_t current, int32_t maximum) {
    CStatusGump* bar = FindStatusBar(mobile);
    if (!bar) return;
    const uint16_t cur = uint16_t(std::clamp(current, 0, 0xFFFF)), max = uint16_t(std::clamp(maximum, 0, 0xFFFF));
    switch (which) {
    case StatusValue::Hits: bar->hits = cur, bar->maxHits = max; break;
    case StatusValue::Mana: bar->mana = cur, bar->maxMana = max; break;
    case StatusValue::Stamina: bar->stamina = cur, bar->maxStamina = max; break;
    }
    bar->Update();
}

void installPlayerWindows() {
    playerWindowHooks.doubleClickMobile = CMapGump::HandleDoubleClick;
    // A mobile dragged out of the game view: its open bar, else a new small one, follows the
    // pointer with the button held.
    mapGumpHooks.statusBarFor = [](CMobile* mobile) -> CGump* {
        CStatusGump* bar = FindStatusBar(mobile);
        if (!bar) {
            bar = new CStatusGump(mobile, true);
            CGump::Link(bar, nullptr);
        }
        bar->leftHeld = 1;
        return bar;
    };

    ObjectMessageHooks& o = objectMessageHooks;
    o.openGump = [](int32_t number, CDynamicObj* obj, bool asContainer) {
        return CGumpManager::OpenGump(obj, number, nullptr, asContainer ? 1 : 0, 0);
    };
    o.closeBackpackGump = [] {
        CPlayerMobile* player = CObjectManager::GetPlayer();
        CDynamicObj* box = player ? player->layers[29] : nullptr;
        if (box && box->IsContainer()) closeGump(static_cast<CContainerObj*>(box)->containerGump.get());
    };
    o.redrawContainerGump = [](CGump* g) {
        if (CContainerGump* c = asContainerGump(g)) c->DrawContents(ScreenRect{0, 0, c->width, c->height});
    };
    o.closeDragGump = CloseDragGump;
    o.redrawPlayerStatusBars = [] {
        if (CStatusGump* bar = FindStatusBar(CObjectManager::GetPlayer())) bar->Update();
    };
    o.updateStatusBar = setStatusValue;
    o.updateStatusBarAll = [](CDynamicObj* mobile, const int32_t v[6]) {
        setStatusValue(mobile, StatusValue::Hits, v[1], v[0]);
        setStatusValue(mobile, StatusValue::Mana, v[3], v[2]);
        setStatusValue(mobile, StatusValue::Stamina, v[5], v[4]);
    };

    WorldHooks& w = worldHooks;
    w.refreshPaperdolls = [](CDynamicObj* mobile) {
        eachGump(CGumpManager::topGump, [mobile](CGump* g) {
            if (g->IsPaperdoll() && g->owner == mobile) static_cast<CPaperdollGump*>(g)->SetDirty();
        });
    };
    w.detachGumps = detachGumps;
    w.closeGumpsShowing = [](CDynamicObj* obj) {
        std::vector<CGump*> showing;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
            if (!ValidGump(g, __LINE__)) break;
            if (g->owner == obj) showing.push_back(g);
        }
        for (CGump* g : showing) closeGump(g);
    };
    w.gumpKind = [](CGump* g) {
        if (!g || !g->IsAlive()) return WorldGumpKind::None;
        if (g->IsContainerGump()) return WorldGumpKind::Container;
        if (g->IsSpellbookGump()) return WorldGumpKind::Spellbook;
        if (g->IsBBGump()) return WorldGumpKind::BulletinBoard;
        return WorldGumpKind::Other;
    };
    w.redrawContainerItem = [](CGump* g, CDynamicObj* item) {
        if (CContainerGump* c = asContainerGump(g)) c->RedrawItem(item);
    };
    // The object keeping the gump is going: the gump forgets it before it closes.
    w.closeGump = [](CGump* g) {
        if (!g || !g->IsAlive()) return;
        g->owner = nullptr;
        g->Destroy(1);
    };
    w.bringToFront = [](CGump* g) { CGump::BringToFront(g, 0); };
    w.startDrag = StartItemDrag;
    w.closeContainersAfterStep = closeUnreachableContainers;

    ServerWindowHooks& s = serverWindows;
    s.updateStatusBars = UpdateStatusBars;
    s.findStatusBar = [](CObj* mobile) -> CGump* { return FindStatusBar(mobile); };
    s.addPartyButtons = [](CGump* g) {
        if (g && g->IsAlive() && g->IsStatusGump()) static_cast<CStatusGump*>(g)->AddPartyButtons();
    };
    s.openPartyStatusBar = [](CObj* mobile, int32_t x, int32_t y) {
        if (!mobile || !mobile->IsMobile()) return;
        auto* bar = new CStatusGump(static_cast<CMobile*>(mobile), true);
        bar->x = x;
        bar->y = y;
        CGump::Link(bar, nullptr);
    };
    s.partyStatusBarSize = [](int32_t* w, int32_t* h) { GetGumpArtSize(2052, w, h); };
    s.closeStatusBar = [](uint32_t serial) {
        if (CStatusGump* bar = FindStatusBar(CObjectManager::FindObject(serial))) bar->Destroy(1);
    };

    UiHooks& u = uiHooks;
    u.updateStatusGump = [](CGump* g) {
        if (g && g->IsAlive() && g->IsStatusGump()) static_cast<CStatusGump*>(g)->Update();
    };
    u.dockGroupBounds = StatusDockBounds;
    u.makeTooltip = [](const char16_t* text) { return MakeToolTipGump(0, 0, text); };
}

// --- the amount window, the target bars, the pointer -----------------------------------------

void installSmallWindows() {
    worldHooks.openStackGump = [](CDynamicObj* stack) { return CarryStackGump(stack) != nullptr; };
    // Gump kind 49 asked of the window opener: the amount window at the place it is given.
    playerWindowHooks.makeStackGump = [](CObj* stack, int32_t x, int32_t y) -> CGump* {
        if (!stack || !stack->IsDynamic()) return nullptr;
        return new CStackGump(x, y, static_cast<CDynamicObj*>(stack));
    };
    objectMessageHooks.closeTargetGumpsOf = CloseTargetGumpsOf;
    objectMessageHooks.updateHealthBars = [](uint32_t serial, int32_t hits, int32_t maxHits) {
        SetTargetGumpHits(serial, hits, maxHits);
    };
    serverWindows.setTargetBarValues = [](uint32_t serial, uint16_t hits, uint16_t maxHits) {
        SetTargetGumpHits(serial, hits, maxHits);
    };
    serverWindows.closeTargetBars = CloseAllTargetGumps;
    serverWindows.openAttackTargetGump = [](CObj* mobile) { OpenAttackTargetGump(mobile); };
    serverWindows.showPointerGump = ShowPointerGump;
}

// --- the server's gumps: text entry, generic gumps, the spellbook ----------------------------

void closeGenericByServer(CGump* gump, int32_t gumpId, int32_t button) {
    if (gump && gump->IsAlive() && gump->IsGenericGump())
        static_cast<GenericGump*>(gump)->CloseByServer(static_cast<uint32_t>(gumpId), button);
}

void installServerGumps() {
    // The gump losing the focus ends its editing, or draws itself again without the caret.
    uiHooks.endEditing = EndIngameEditing;
    uiHooks.closeGenericByServer = closeGenericByServer;
    serverWindows.openTextEntry = [](uint32_t serial, uint16_t type, const std::string& title, uint8_t cancel,
                                     uint8_t style, uint32_t limit, const std::string& description) {
        new CStringQueryGump(serial, type, title.c_str(), cancel, style, limit, description.c_str());
    };
    // The server's open-container message for a spellbook, and the redraw when its spells
    // change.
    objectMessageHooks.openSpellbook = OpenSpellbook;
    worldHooks.redrawSpellbook = [](CGump* g) {
        if (g && g->IsAlive() && g->IsSpellbookGump()) static_cast<CSpellbookGump*>(g)->DrawPages();
    };
}

// --- the journal window -----------------------------------------------------------------------

// The journal window shows the journal: its entries by index from the oldest, and it
// follows the journal's new lines and the end of its oldest entry.
void installJournal() {
    journalView.count = [] { return TextManager::Count(); };
    journalView.entry = [](int32_t index, const char** text, const char16_t** text16, int32_t* hue) {
        const JournalEntry* e = TextManager::Entry(index);
        if (!e) return false;
        *text = e->isUnicode ? nullptr : e->text.c_str();
        *text16 = e->isUnicode ? e->wide.c_str() : nullptr;
        *hue = int32_t(e->hue);
        return true;
    };
    journalWindowHooks.oldestDropped = [](CGump* g) {
        if (g && g->IsAlive() && g->IsTextGump()) static_cast<CTextGump*>(g)->OldestDropped();
    };
    journalWindowHooks.refresh = [](CGump* g) {
        if (g && g->IsAlive() && g->IsTextGump()) static_cast<CTextGump*>(g)->LineAdded();
    };
}

// --- the barks, the system lines, the typed line's speech and party ---------------------------

CBarkGump* barkOf(CGump* g) { return g && g->IsBark() ? static_cast<CBarkGump*>(g) : nullptr; }

// The speaker's stack follows it and is fitted into the view again.
void followSpeaker(CObj* speaker) {
    if (!speaker) return;
    for (COverheadText* t = speaker->overheadTexts; t; t = t->older())
        CBarkGump::FollowSpeaker(CBarkGump::FromText(t));
    CBarkGump::ArrangeStack(CBarkGump::FromText(speaker->overheadTexts));
}

// "You are dead." as a bark of the top-level gumps, over the middle of the game view.
void showDeathText(int32_t viewWidth, int32_t viewHeight) {
    CBarkGump* bark = CBarkGump::Make(nullptr, "You are dead.", 0, 3, nullptr, 0);
    if (!bark) return;
    bark->x = viewWidth / 2 - bark->width / 2;
    bark->y = viewHeight / 2 - bark->height / 2;
}

// A cleared cell keeps a party member's mobile alive (only server objects carry a serial).
bool keepsMobileAlive(CDrawItem* mobile) {
    return mobile->IsObj() && mobile->IsDynamic() && PartyList::IsMember(static_cast<CDynamicObj*>(mobile)->serial);
}

void installSpeech() {
    worldHooks.makeBark = [](CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder,
                             int32_t userValue, BarkJournal journal) -> COverheadText* {
        return CBarkGump::Make(speaker, text, hue, font, holder, userValue, journal);
    };
    uiHooks.barkAttachedGump = [](CGump* g) -> CGump* {
        CBarkGump* b = barkOf(g);
        return b ? b->HolderGump() : nullptr;
    };
    uiHooks.barkSpeaker = [](CGump* g) -> CObj* {
        CBarkGump* b = barkOf(g);
        return b ? b->speaker() : nullptr;
    };
    uiHooks.barkExpired = [](CGump* g, uint32_t now) {
        CBarkGump* b = barkOf(g);
        return b && b->Expired(now);
    };
    uiHooks.barkFollowSpeaker = [](CGump* g) {
        CBarkGump* b = barkOf(g);
        CBarkGump::FollowSpeaker(b);
        CBarkGump::ArrangeStack(b);
    };
    movementHooks.followSpeaker = followSpeaker;
    renderHooks.showDeathText = showDeathText;
    renderHooks.keepsMobileAlive = keepsMobileAlive;
    movementHooks.isPartyMember = PartyList::IsMember;
    objectMessageHooks.hasStatusBar = [](CDynamicObj* mobile) { return FindStatusBar(mobile) != nullptr; };

    // The system lines of the journal.
    netHooks.showSystemMessage = [](int32_t hue, int32_t font, const char* text) { ShowSystemMessage(hue, font, text); };
    worldHooks.showSystemText = [](int32_t hue, int32_t font, const char* text) { ShowSystemMessage(hue, font, text); };

    // The typed line: its gump, the speech senders and the party.
    InputWindowHooks& in = inputWindowHooks;
    in.showLine = ShowInputLine;
    in.say = [](const char* text, int32_t hue, int32_t type) { SendSpeechAuto(text, hue, type); };
    in.sayUnicode = [](const char16_t* text, int32_t hue, int32_t type) { SayUnicode(text, hue, type); };
    in.partyMember = [](int32_t index, uint32_t* serial, const char** name) {
        if (index < 0 || index >= PartyList::MEMBER_COUNT || !PartyList::members[index].serial) return false;
        *serial = PartyList::members[index].serial;
        *name = PartyList::members[index].name;
        return true;
    };
    in.partyInvitation = [](uint32_t* leader, uint8_t* mayLootMe) {
        *leader = PartyList::invitingLeader;
        *mayLootMe = PartyList::mayLootMe;
        return PartyList::invitationPending != 0;
    };
    in.clearPartyInvitation = [] { PartyList::invitationPending = 0; };
    in.noteToSelf = [](const char* text) { CBarkGump::Make(nullptr, text, 0, 3, nullptr, 0); };
    InstallServerWindowSpeech();
}

} // namespace

void InstallIngameWiring() {
    installWorldEvents();
    installPlayerWindows();
    installSmallWindows();
    installServerGumps();
    installJournal();
    installSpeech();
    // The windows that install their own entries, beside their code.
    InstallGameViewHooks();
    InstallPlayerStatusHooks();
    InstallSkillWindowHooks();
    InstallShopHooks();
    InstallTradeHooks();
    InstallPartyHooks();
    InstallRadarHooks();
    InstallTipsHooks();
    InstallProfileHooks();
    InstallObjectHelpHooks();
    InstallCourseHooks();
    InstallSystemLineHooks();
    WeatherManager::InstallHooks();
    InstallConnectionLostGump();
}
