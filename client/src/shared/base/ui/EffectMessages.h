// The server messages of effects and animations: a mobile's action (0x6E), a graphic
// effect (0x70), a hued graphic effect (0xC0), the recording and replay of effect
// sequences (0x7B) and a sound at a map point (0x54), which a sequence being recorded
// takes in. app/ServerMessages puts them in the message dispatch table.
#pragma once
#include <cstdint>

namespace PacketManager {

void HandleMobileAnimation(const uint8_t* message, int32_t length); // 0x6E
void HandleGraphicEffect(const uint8_t* message, int32_t length);   // 0x70
void HandleHuedEffect(const uint8_t* message, int32_t length);      // 0xC0
void HandleSequence(const uint8_t* message, int32_t length);        // 0x7B
void HandlePlaySound(const uint8_t* message, int32_t length);       // 0x54

// The dragged-item animation of the object messages (0x23) is a moving effect
// (objectMessageHooks.dragEffect).
void InstallDragEffect();

} // namespace PacketManager
