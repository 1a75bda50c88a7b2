#include "net/NetHooks.h"

namespace NetHooks {

void (*ShowSystemMessage)(int32_t, int32_t, const char*) = nullptr;
void (*ClearWorldForSwitch)() = nullptr;
void (*SwitchServer)(ShardConnection*) = nullptr;
bool (*WaitingGumpShown)() = nullptr;
void (*OpenConnectionLostGump)() = nullptr;
bool (*ChooseLoginServer)(uint32_t&, uint16_t&) = nullptr;
void (*VerifyAccount)() = nullptr;

void Reset() {
    ShowSystemMessage = nullptr;
    ClearWorldForSwitch = nullptr;
    SwitchServer = nullptr;
    WaitingGumpShown = nullptr;
    OpenConnectionLostGump = nullptr;
    ChooseLoginServer = nullptr;
    VerifyAccount = nullptr;
}

} // namespace NetHooks
