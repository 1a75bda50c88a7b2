/*
 * Joins two lists of message handlers, the network layer's own and kTable, into one list sorted by
 * id, and hands that list out or writes it into the packet dispatch table. Both Table and Install
 * go through joined(), which builds the list on its first call and keeps it, so the two cannot
 * disagree. A new message for the upper layers needs only a line in kTable. An id belongs in just
 * one of the two sources, since nothing here drops duplicates.
 */
#include "app/ServerMessages.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/WorldStateMessages.h"
#include "ingame/CBBGump.h"
#include "ingame/CBookGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CProfileGump.h"
#include "ingame/GumpMessages.h"
#include "ingame/ItemMenus.h"
#include "ingame/PartyMessages.h"
#include "ingame/ServerSpeech.h"
#include "ingame/StatusMessages.h"
#include "ingame/WindowMessages.h"
#include "messenger/ChatMessages.h"
#include "net/LoginHandshake.h"
#include "net/ObjectMessages.h"
#include "net/WalkMessages.h"
#include "ui/EffectMessages.h"

namespace ServerMessages {

namespace {

// The handlers of the layers above the network layer. The login handshake's, the walk's,
// the objects' and the light's are the network layer's own (PacketManager::BuiltinHandlers,
// which it puts in by itself, so that it runs alone in its tests); Table joins the two.
const Entry kTable[] = {
    {0x11, PacketManager::HandleMobileStatus},
    {0x15, PacketManager::HandleFollow},
    {0x1C, PacketManager::HandleAsciiSpeech},
    {0x30, PacketManager::HandleAttackGranted},
    {0x31, PacketManager::HandleAttackEnded},
    {0x38, PacketManager::HandlePathfind},
    {0x3A, PacketManager::HandleSkills},
    {0x3B, PacketManager::HandleBuyResult},
    {0x3E, PacketManager::HandleStaffData},
    {0x3F, PacketManager::HandleStaffData},
    {0x40, PacketManager::HandleStaffData},
    {0x41, PacketManager::HandleStaffData},
    {0x42, PacketManager::HandleStaffData},
    {0x43, PacketManager::HandleStaffData},
    {0x44, PacketManager::HandleStaffData},
    {0x45, PacketManager::HandleStaffData},
    {0x4E, PacketManager::HandlePersonalLight},
    {0x53, PacketManager::HandleErrorCode},
    {0x54, PacketManager::HandlePlaySound},
    {0x56, PacketManager::HandleMapPinEdit},
    {0x57, PacketManager::HandleRegionData},
    {0x5B, PacketManager::HandleTimeOfDay},
    {0x65, WorldStateMessages::HandleWeather},
    {0x66, PacketManager::HandleBookPages},
    {0x6C, WorldStateMessages::HandleTargetCursor},
    {0x6D, WorldStateMessages::HandlePlayMusic},
    {0x6E, PacketManager::HandleMobileAnimation},
    {0x6F, PacketManager::HandleSecureTrade},
    {0x70, PacketManager::HandleGraphicEffect},
    {0x71, PacketManager::HandleBulletinBoard},
    {0x72, WorldStateMessages::HandleWarMode},
    {0x74, PacketManager::HandleBuyList},
    {0x7B, PacketManager::HandleSequence},
    {0x7C, PacketManager::HandleItemMenu},
    {0x88, HandleOpenPaperdoll},
    {0x8B, PacketManager::HandleSignGump},
    {0x92, PacketManager::HandleStaffData},
    {0x93, PacketManager::HandleBookHeader},
    {0x94, PacketManager::HandleStaffData},
    {0x95, PacketManager::HandleDyeRequest},
    {0x97, WorldStateMessages::HandleForcedStep},
    {0x98, PacketManager::HandleNameReply},
    {0x99, WorldStateMessages::HandleMultiPlacement},
    {0x9A, PacketManager::HandleAsciiPrompt},
    {0x9E, PacketManager::HandleSellList},
    {0xA5, PacketManager::HandleOpenWebPage},
    {0xA6, PacketManager::HandleTipWindow},
    {0xAA, PacketManager::HandleAttackTarget},
    {0xAB, PacketManager::HandleTextEntryGump},
    {0xAE, PacketManager::HandleUnicodeSpeech},
    {0xAF, PacketManager::HandleDeathAnimation},
    {0xB0, PacketManager::HandleGenericGump},
    {0xB2, HandleChatMessage},
    {0xB3, HandleChatText},
    {0xB4, WorldStateMessages::HandleObjListTarget},
    {0xB5, HandleOpenChat},
    {0xB7, PacketManager::HandleObjectHelp},
    {0xB8, OpenProfileGump},
    {0xB9, PacketManager::HandleFeatureFlags},
    {0xBA, PacketManager::HandlePointer},
    {0xBB, PacketManager::HandleMessageBB},
    {0xBC, WorldStateMessages::HandleSeason},
    {0xBF, PacketManager::HandleExtendedCommand},
    {0xC0, PacketManager::HandleHuedEffect},
    {0xC1, PacketManager::HandleLocalizedMessage},
    {0xC2, PacketManager::HandleUnicodePrompt},
    {0xC3, HandleGMQueueEntry},
    {0xC6, WorldStateMessages::HandleMapBlockCheck},
};

// The function-local static is filled by a lambda that runs once, on the first call; later calls
// return the same vector. Building it on demand rather than as a namespace-scope object means the
// network layer is first asked for its entries when somebody needs the list.
const std::vector<Entry>& joined() {
    static const std::vector<Entry> all = [] {
        // BuiltinHandlers returns the start of an array and writes its length here; the two
        // together bound the copy below.
        size_t builtins = 0;
        const Entry* own = PacketManager::BuiltinHandlers(&builtins);
        std::vector<Entry> v(own, own + builtins);
        v.insert(v.end(), std::begin(kTable), std::end(kTable));
        // kTable is in id order by itself, but it was appended after the network layer's entries,
        // so its first id, 0x11, would otherwise follow all of theirs. std::sort gives entries
        // with equal ids no fixed order, one more reason to keep each id in one source.
        std::sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        return v;
    }();
    return all;
}

} // namespace

// count is written without a check, so it must not be null.
const Entry* Table(size_t* count) {
    *count = joined().size();
    // The pointer stays good after the return because the vector is static and is not changed once
    // built.
    return joined().data();
}

// Can be repeated: each call sets the same handlers again, and ids that have no entry in the list
// are not touched.
void Install() {
    for (const Entry& e : joined()) PacketManager::SetHandler(e.id, e.handler);
}

} // namespace ServerMessages
