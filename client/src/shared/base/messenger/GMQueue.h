// The game masters' help queue: the server hands a staff client one help request at a
// time (message 0xC3, handled by HandleGMQueueEntry, messenger/ChatMessages.h). The client
// shows it as HTML in a movable, resizable box and marks the requesting player's mobile;
// the box's right button opens the command menu, whose player commands go out as staff
// speech and whose resolutions send two text commands (0x12) and close the box.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/HTMLBox.h"

class ChatMenu;

// The fields of the last entry, from its entry id on.
struct GMQueueEntry {
    uint32_t entryId = 0, number2 = 0, number1 = 0, customerSerial = 0;
    std::string customerName;
    uint16_t kept = 0;
    std::string shardName;
    uint32_t callTime = 0;
    uint16_t facet = 0;
    uint32_t x = 0, y = 0;
    int32_t z = 0;
    uint32_t volume = 0, rank = 0, unshown = 0, type = 0;
    uint8_t sameShard = 0;
    char language[4] = {};
    std::u16string text;
};
// Reads a whole 0xC3 message (id and length included); false, logged, when a field lies
// past its end.
bool ReadGMQueueEntry(const uint8_t* message, int32_t length, GMQueueEntry* out);
// The entry as the box shows it.
std::u16string GMQueueEntryHtml(const GMQueueEntry& entry);

extern GMQueueEntry CurrentGMQueueEntry;
// The mobile the world view highlights for the help queue; -1 for none.
extern int32_t GMHighlightedSerial;
// The game connection that sent the entry ends: its box closes (nothing is sent), the entry
// is forgotten and its customer no longer highlighted, so that neither a press on a text box
// nor the world view takes the customer's serial for an object of the next world.
void ResetGMQueue();

// The menu's commands.
enum GMQueueCommand : int32_t {
    GMQ_CLOSE = 1, GMQ_JAIL = 3, GMQ_TRANSFER = 5, GMQ_FIND_PLAYER = 20, GMQ_GOTO_SCENE = 21,
    GMQ_FIRST_RESOLUTION = 23, GMQ_LAST_RESOLUTION = 35, GMQ_ESCALATE = 37,
};
// One line of the command menu: a command, a submenu's heading (id 0, the items below it
// one level deeper) or a separator.
struct GMQueueMenuItem {
    int32_t id = 0;
    const char* text = "";
    int32_t depth = 0;
    bool separator = false;
};
const std::vector<GMQueueMenuItem>& GMQueueMenuItems();

// The help-queue entry box. Its pointer is cleared when it closes.
class GMQueueBox : public HTMLBox {
public:
    // The help-queue entry the connection sent.
    GumpLife Life() override { return GumpLife::Connection; }
    GMQueueBox();
    ~GMQueueBox() override;
    static GMQueueBox* Current();

    // The right button opens the command menu.
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnChildPicked(const char16_t* value, CGump* child) override;
    void ShowGMQueueMenu(int32_t x, int32_t y);
    void CloseMenu();

    ChatMenu* menu = nullptr;

protected:
    void Close() override;
};

// Shows the command menu for the box at the point (box coordinates) and later hands the
// chosen command to GMQueueCommandChosen. The default is a list of the commands in the box
// at the point; tests put their own in.
using GMQueueMenuChooser = void (*)(GMQueueBox* box, int32_t x, int32_t y);
void SetGMQueueMenuChooser(GMQueueMenuChooser chooser); // null: the default
// Carries out a command of the menu (0: none chosen).
void GMQueueCommandChosen(int32_t command);

// The world draws the current entry's customer in the help queue's hue, and a change of the
// highlighted serial redraws the customer it leaves and the one it marks.
void InstallGMQueueHooks();
