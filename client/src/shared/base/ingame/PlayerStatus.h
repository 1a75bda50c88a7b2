// The status of the mobile the server last described (message 0x11), one instance shared
// with the status bars, which copy it when they show that mobile; and the player's attack
// target, kept here until the player's mobile carries it.
#pragma once
#include <cstdint>

struct StatusRecord {
    char name[30];
    uint16_t firstBar;  // the two bar values of the message, in its order
    uint16_t secondBar;
    uint8_t sexOrForm;
    uint16_t strength, dexterity, intelligence;
    uint16_t further[4];
    uint32_t gold;
    uint16_t lastValues[2];
};

extern StatusRecord statusRecord;

// The serial of the mobile the player attacks (0: none).
extern uint32_t AttackTargetSerial;

// The mobile drawing shows the attack target in its notoriety hue: it reads the serial here.
void InstallPlayerStatusHooks();
