// A recording fake of what the world-object messages and the world tick ask of the windows,
// the walking and the connection (the object-message, movement and connection hook
// tables): every call is written down, gumps "open" as fake pointers, party membership and
// status bars are answered from sets the test fills. The tables are put back when it goes.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "net/NetHooks.h"
#include "net/ObjectMessageHooks.h"
#include "support/HookScope.h"
#include "world/Movement.h"

namespace kvtest {

class ObjectMessageRecorder {
public:
    ObjectMessageRecorder();
    ~ObjectMessageRecorder();
    ObjectMessageRecorder(const ObjectMessageRecorder&) = delete;
    ObjectMessageRecorder& operator=(const ObjectMessageRecorder&) = delete;

    struct Opened {
        int32_t number;
        CDynamicObj* obj;
        bool asContainer;
    };
    struct Bar {
        uint32_t serial;
        int32_t kind; // 0 hits, 1 mana, 2 stamina, 6 all six values
        int32_t current, maximum;
    };
    struct Drag {
        int32_t graphic;
        CDynamicObj* source;
        int32_t sx, sy, sz;
        CDynamicObj* target;
        int32_t tx, ty, tz;
    };
    struct SystemLine {
        int32_t hue, font;
        std::string text;
    };

    // Calls, in the order they came.
    std::vector<std::string> calls;
    std::vector<Opened> opened;
    std::vector<CDynamicObj*> spellbooks;
    std::vector<CGump*> placements;
    std::vector<CGump*> containerRedraws;
    std::vector<CDynamicObj*> shopCloses;
    std::vector<uint32_t> targetCloses;
    std::vector<int32_t> radars; // number opened, or 0 for a close
    std::vector<Bar> healthBars;
    std::vector<Bar> statusBars;
    std::vector<Drag> drags;
    std::vector<int32_t> songs;
    std::vector<uint32_t> statusQueries;
    std::vector<uint32_t> singleClicks;
    std::vector<SystemLine> systemLines;
    std::vector<int32_t> walkRequests;
    std::vector<CObj*> followed;
    int32_t mapGumps = 0;
    int32_t mapGumpArt = 0;

    // What the fake answers.
    std::set<uint32_t> partyMembers;
    std::set<CDynamicObj*> statusBarsOpen;
    bool stepsPending = false;
    uint32_t lastWalkSecond = 0;

    int32_t count(const std::string& call) const;

private:
    HookScope<ObjectMessageHooks> m_scope;
    HookScope<MovementHooks> m_movement;
    HookScope<NetHooks> m_net;
};

} // namespace kvtest
