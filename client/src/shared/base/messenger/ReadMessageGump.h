// The message reader: the headers and body of one stored message, with Reply, Forward,
// Delete and Delete given card. Only one reader is open at a time (OpenMessageReader,
// messenger/HTMLGump.h). The
// reader keeps the id of its message and looks the message up again for every action, so a
// list that arrives while it is open never makes it act on another message.
#pragma once
#include <cstdint>

#include "messenger/HTMLGump.h"

class ReadMessageGump : public HTMLGump {
public:
    // The messenger's: its connection is not the game's.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t MIN_WIDTH = 450, MIN_HEIGHT = 300;
    // Closes the open reader and takes its place; shows the message at the index (empty
    // texts when none is stored), marks it read and tells the server.
    ReadMessageGump(CGump* opener, int32_t x, int32_t y, int32_t width, int32_t height, int32_t messageIndex);

    void HandleButtonPress(int32_t buttonId) override;
    bool OnAnswer(int32_t code, const char16_t* text, int32_t index) override;
    void UpdateButtons() override;
    // Where the message is now, -1 when it is no longer stored.
    int32_t CurrentIndex() const;

    int32_t messageIndex = -1;
    int32_t messageId = 0;
    uint8_t hasMessage = 0;

protected:
    void Close() override;
};
