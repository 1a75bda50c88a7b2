// The handlers of the server messages that fill the world: items on the ground, mobiles
// arriving and moving with their equipment, deletions, equipment put on and a corpse's
// equipment, the map area, object marks; container openings and contents, the answers to
// a pick-up, the drag animation, the death screen, the current opponent, hits, mana and
// stamina, group notices and the map of a map item. Each reads its message through the
// bounds-checked reader; a message too short for its fields is logged and dropped.
#pragma once
#include <cstdint>

namespace PacketManager {

void HandleWorldItem(const uint8_t* message, int32_t length);          // 0x1A
void HandleDeleteObject(const uint8_t* message, int32_t length);       // 0x1D
void HandleEquipItem(const uint8_t* message, int32_t length);          // 0x2E
void HandleMapChange(const uint8_t* message, int32_t length);          // 0x76
void HandleMobileMoving(const uint8_t* message, int32_t length);       // 0x77
void HandleIncomingMobile(const uint8_t* message, int32_t length);     // 0x78
void HandleCorpseEquipment(const uint8_t* message, int32_t length);    // 0x89
void HandleObjectMark(const uint8_t* message, int32_t length);         // 0xC4

void HandleDragAnimation(const uint8_t* message, int32_t length);      // 0x23
void HandleOpenContainer(const uint8_t* message, int32_t length);      // 0x24
void HandleContainerItem(const uint8_t* message, int32_t length);      // 0x25
void HandlePickUpRefused(const uint8_t* message, int32_t length);      // 0x27
void HandleDropRefused(const uint8_t* message, int32_t length);        // 0x28
void HandleDropAccepted(const uint8_t* message, int32_t length);       // 0x29
void HandleDeathScreen(const uint8_t* message, int32_t length);        // 0x2C
void HandleMobileAttributes(const uint8_t* message, int32_t length);   // 0x2D
void HandleCombatant(const uint8_t* message, int32_t length);          // 0x2F
void HandleGroup(const uint8_t* message, int32_t length);              // 0x39
void HandleContainerContents(const uint8_t* message, int32_t length);  // 0x3C
void HandleMapDisplay(const uint8_t* message, int32_t length);         // 0x90
void HandleHitPoints(const uint8_t* message, int32_t length);          // 0xA1
void HandleMana(const uint8_t* message, int32_t length);               // 0xA2
void HandleStamina(const uint8_t* message, int32_t length);            // 0xA3

// The mobile drawing asks here whether the server marked a serial (0xC4) on the connection.
void InstallObjectMarks();

// Set while the contents message fills a container: its gump then does not redraw item by
// item.
extern bool containerBulkUpdate;

// The text of a pick-up refusal reason, or null for none.
const char* PickUpRefusalText(int32_t reason);

} // namespace PacketManager
