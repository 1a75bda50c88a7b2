// The server messages that start the target cursor (0x6C, a multi placement at 0x99, an
// object list at 0xB4) and answer it, and those that change the world's state: weather
// (0x65), war mode (0x72), music (0x6D), a forced step (0x97), the season (0xBC) and the
// map-block check (0xC6). app/ServerMessages lists them.
#pragma once
#include <cstdint>

struct PickedTarget;

namespace WorldStateMessages {

// 0x65 (4 bytes): type, count, temperature (signed), handed to the weather.
void HandleWeather(const uint8_t* message, int32_t length);
// 0x99 (26 bytes): target type, cursor id, 12 unused bytes, multi id, x, y, z offsets.
void HandleMultiPlacement(const uint8_t* message, int32_t length);
// 0xB4 (variable): target type, cursor id, x, y, z offsets, a count and that many
// components of five 16-bit values.
void HandleObjListTarget(const uint8_t* message, int32_t length);

// 0x72 (5 bytes): the war flag the server confirms and the three fighting-style bytes,
// which are kept.
void HandleWarMode(const uint8_t* message, int32_t length);

// 0x6C (19 bytes): target type, cursor id, cursor flag; the target cursor goes up and the
// player's pick is answered by SendTargetReply.
void HandleTargetCursor(const uint8_t* message, int32_t length);
// 0x6D (3 bytes): the song the server asks for.
void HandlePlayMusic(const uint8_t* message, int32_t length);
// 0x97 (2 bytes): the player takes a step in the direction given.
void HandleForcedStep(const uint8_t* message, int32_t length);
// 0xBC (3 bytes): the season (0-4; 5 and more count as 0, 4 only with Desolation on) and
// the sound flag. On the main connection a new season reloads the view; another connection
// only keeps it in its record.
void HandleSeason(const uint8_t* message, int32_t length);
// 0xC6 (1 byte): map blocks are checked against their digests from now on.
void HandleMapBlockCheck(const uint8_t* message, int32_t length);

// The answer to a server target request when the player picks (null: cancelled): 0x6C
// with the cursor's id and flag and what was picked (ground and statics as kind 1 with
// serial 0, world objects as kind 0 with their serial less bit 31); the pick becomes the
// last target (the player never does; a new mobile gets its target bar); the cursor ends.
void SendTargetReply(const PickedTarget* target);

// A server target cursor up in its object mode (type 0) is answered with the object of the
// serial, when it exists; false when nothing was answered.
bool AnswerTargetWith(uint32_t serial);
// The same with the customer of the game masters' current help-queue entry (an HTML box's
// press: uiHooks.answerTargetWithCustomer).
void AnswerTargetWithCustomer();

} // namespace WorldStateMessages

namespace PacketManager {
// Releases the map's statics (not multi components) and every land tile of the draw lists,
// so that the view is built again in the new season.
void PurgeSeasonObjects();
} // namespace PacketManager
