// The shard choice: "Select which shard to play on:" over a scrolling list of the shards
// of the last server list, the default shard (the last one chosen, else the nearest) under
// it with a button that chooses it, and the forward and back arrows.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CButtonGump;
class CScrollChoiceGump;

class CShardChoiceGump : public CGump {
public:
    // A front-end screen: the login steps open and close it.
    GumpLife Life() override { return GumpLife::Program; }
    // Reads the server list and LastServerID; the creator fills the list (GetList), links
    // the gump, stores it and adds the front-end buttons.
    CShardChoiceGump();

    CScrollChoiceGump* GetList() { return shardList; }
    // Chooses the default shard when the list holds it with a name.
    void AutoChoose();
    // The choice: the shard's name kept, LastServerID saved, 0xA0 sent; a given gump closes
    // (and with it its list, which then shows "Connecting... ").
    static void ChooseShard(CShardChoiceGump* gump, int32_t shardId);

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    int32_t OnKey(int32_t key) override;
    void OnChildEnter(CGump* child) override;
    // Enter reaches the screen after a press on its list or its buttons.
    void Update() override;

    int32_t selectedShardId = 0;
    char defaultShardName[64] = {};
    int32_t defaultShardId = 0;
    CButtonGump* okButton = nullptr;
    CButtonGump* backButton = nullptr;
    CButtonGump* autoChooseButton = nullptr;
    CScrollChoiceGump* shardList = nullptr;

protected:
    void Close() override;
};

void ShardChooseCallback(CGump* unused);
void ShardAutoChooseCallback(CGump* unused);
void ShardListBackCallback(CGump* unused);

// The id a server of the list is shown and chosen with: an index whose low byte has its
// top bit set stands for 256 minus that byte (shown greyed).
int32_t ShownShardId(uint16_t index);
// The name of the first server of the last list shown with this id ("" when none).
const char* ShardNameOf(int32_t shardId);
