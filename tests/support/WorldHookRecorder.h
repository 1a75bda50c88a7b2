// A recording fake of the world's hook table: every upward call of the world objects
// (barks, gumps, prompts, sounds, client messages) is written down, and barks are made as
// plain overhead texts. The table is put back when the recorder goes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/HookScope.h"
#include "world/WorldHooks.h"

namespace kvtest {

class WorldHookRecorder {
public:
    WorldHookRecorder();
    ~WorldHookRecorder();
    WorldHookRecorder(const WorldHookRecorder&) = delete;
    WorldHookRecorder& operator=(const WorldHookRecorder&) = delete;

    struct Bark {
        CObj* speaker;
        std::string text;
        int32_t hue, font, userValue;
        BarkJournal journal;
    };
    struct Prompt {
        std::string name;
        int32_t type, number;
    };
    struct BoardRequest {
        uint8_t subcommand;
        uint32_t board, item;
    };

    std::vector<Bark> barks;
    std::vector<Prompt> prompts;
    std::vector<uint32_t> uses;
    std::vector<std::pair<uint32_t, uint16_t>> pickUps;
    std::vector<uint32_t> tradeCloses;
    std::vector<BoardRequest> boardRequests;
    std::vector<WorldSound> sounds;
    std::vector<CGump*> closedGumps;
    std::vector<CGump*> closedTrades;
    std::vector<CGump*> broughtToFront;
    std::vector<CDynamicObj*> paperdollRefreshes;
    std::vector<CDynamicObj*> stackGumps;
    std::vector<CDynamicObj*> forgottenMobiles;
    std::vector<std::pair<CGump*, CDynamicObj*>> redrawnItems;
    std::vector<CGump*> redrawnSpellbooks;
    // Objects that left a parent (with the parent), gumps detached or forgotten for, and
    // the steps after which the unreachable containers would close.
    std::vector<std::pair<CDynamicObj*, CDynamicObj*>> leftParents;
    std::vector<CDynamicObj*> detached;
    std::vector<CDynamicObj*> hiddenShowing;
    int32_t containerClosesAfterStep = 0;
    int32_t drags = 0;
    int32_t highlightClears = 0;

    // What the fake answers.
    WorldGumpKind gumpKind = WorldGumpKind::None;
    bool stackGumpOpens = true;
    uint32_t tradeContainer = 0;

private:
    HookScope<WorldHooks> m_scope;
};

} // namespace kvtest
