#include "app/ServerMessages.h"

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

// The login handshake's, the walk's, the objects' and the light's handlers are the
// network layer's own: PacketManager puts those in by itself too, so that the network
// layer runs alone in its tests.
const Entry kTable[] = {
    {0x11, PacketManager::HandleMobileStatus},
    {0x15, PacketManager::HandleFollow},
    {0x1A, PacketManager::HandleWorldItem},
    {0x1B, LoginHandshake::HandleLoginConfirm},
    {0x1C, PacketManager::HandleAsciiSpeech},
    {0x1D, PacketManager::HandleDeleteObject},
    {0x20, PacketManager::HandlePlayerUpdate},
    {0x21, PacketManager::HandleWalkRefused},
    {0x22, PacketManager::HandleWalkAccepted},
    {0x23, PacketManager::HandleDragAnimation},
    {0x24, PacketManager::HandleOpenContainer},
    {0x25, PacketManager::HandleContainerItem},
    {0x27, PacketManager::HandlePickUpRefused},
    {0x28, PacketManager::HandleDropRefused},
    {0x29, PacketManager::HandleDropAccepted},
    {0x2C, PacketManager::HandleDeathScreen},
    {0x2D, PacketManager::HandleMobileAttributes},
    {0x2E, PacketManager::HandleEquipItem},
    {0x2F, PacketManager::HandleCombatant},
    {0x30, PacketManager::HandleAttackGranted},
    {0x31, PacketManager::HandleAttackEnded},
    {0x38, PacketManager::HandlePathfind},
    {0x39, PacketManager::HandleGroup},
    {0x3A, PacketManager::HandleSkills},
    {0x3B, PacketManager::HandleBuyResult},
    {0x3C, PacketManager::HandleContainerContents},
    {0x3E, PacketManager::HandleStaffData},
    {0x3F, PacketManager::HandleStaffData},
    {0x40, PacketManager::HandleStaffData},
    {0x41, PacketManager::HandleStaffData},
    {0x42, PacketManager::HandleStaffData},
    {0x43, PacketManager::HandleStaffData},
    {0x44, PacketManager::HandleStaffData},
    {0x45, PacketManager::HandleStaffData},
    {0x4E, PacketManager::HandlePersonalLight},
    {0x4F, PacketManager::HandleGlobalLight},
    {0x53, PacketManager::HandleErrorCode},
    {0x54, PacketManager::HandlePlaySound},
    {0x55, LoginHandshake::HandleLoginComplete},
    {0x56, PacketManager::HandleMapPinEdit},
    {0x57, PacketManager::HandleRegionData},
    {0x5B, PacketManager::HandleTimeOfDay},
    {0x5C, PacketManager::HandleNoEffect},
    {0x65, WorldStateMessages::HandleWeather},
    {0x66, PacketManager::HandleBookPages},
    {0x69, PacketManager::HandleNoEffect},
    {0x6A, PacketManager::HandleNoEffect},
    {0x6C, WorldStateMessages::HandleTargetCursor},
    {0x6D, WorldStateMessages::HandlePlayMusic},
    {0x6E, PacketManager::HandleMobileAnimation},
    {0x6F, PacketManager::HandleSecureTrade},
    {0x70, PacketManager::HandleGraphicEffect},
    {0x71, PacketManager::HandleBulletinBoard},
    {0x72, WorldStateMessages::HandleWarMode},
    {0x73, PacketManager::HandleNoEffect},
    {0x74, PacketManager::HandleBuyList},
    {0x76, PacketManager::HandleMapChange},
    {0x77, PacketManager::HandleMobileMoving},
    {0x78, PacketManager::HandleIncomingMobile},
    {0x7B, PacketManager::HandleSequence},
    {0x7C, PacketManager::HandleItemMenu},
    {0x81, LoginHandshake::HandleCombinedLoginList},
    {0x82, LoginHandshake::HandleLoginRefused},
    {0x85, LoginHandshake::HandleCharacterRefused},
    {0x86, LoginHandshake::HandleCharacterListUpdate},
    {0x88, HandleOpenPaperdoll},
    {0x89, PacketManager::HandleCorpseEquipment},
    {0x8B, PacketManager::HandleSignGump},
    {0x8C, LoginHandshake::HandleRelay},
    {0x90, PacketManager::HandleMapDisplay},
    {0x92, PacketManager::HandleStaffData},
    {0x93, PacketManager::HandleBookHeader},
    {0x94, PacketManager::HandleStaffData},
    {0x95, PacketManager::HandleDyeRequest},
    {0x97, WorldStateMessages::HandleForcedStep},
    {0x98, PacketManager::HandleNameReply},
    {0x99, WorldStateMessages::HandleMultiPlacement},
    {0x9A, PacketManager::HandleAsciiPrompt},
    {0x9E, PacketManager::HandleSellList},
    {0xA1, PacketManager::HandleHitPoints},
    {0xA2, PacketManager::HandleMana},
    {0xA3, PacketManager::HandleStamina},
    {0xA5, PacketManager::HandleOpenWebPage},
    {0xA6, PacketManager::HandleTipWindow},
    {0xA8, LoginHandshake::HandleServerList},
    {0xA9, LoginHandshake::HandleCharacterList},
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
    {0xBD, LoginHandshake::HandleVersionRequest},
    {0xBE, LoginHandshake::HandleValueRequest},
    {0xBF, PacketManager::HandleExtendedCommand},
    {0xC0, PacketManager::HandleHuedEffect},
    {0xC1, PacketManager::HandleLocalizedMessage},
    {0xC2, PacketManager::HandleUnicodePrompt},
    {0xC3, HandleGMQueueEntry},
    {0xC4, PacketManager::HandleObjectMark},
    {0xC6, WorldStateMessages::HandleMapBlockCheck},
};

} // namespace

const Entry* Table(size_t* count) {
    *count = sizeof kTable / sizeof kTable[0];
    return kTable;
}

void Install() {
    for (const Entry& e : kTable) PacketManager::SetHandler(e.id, e.handler);
}

} // namespace ServerMessages
