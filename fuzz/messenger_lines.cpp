// Random messenger lines into the live stores: the input is cut at its 16-bit zeros into
// lines, each handed to the line handler with the mailbox, the address book and the web
// page window open (each refreshed by what arrives) and a body request pending, so that lists, bodies, address books and the other kinds all
// reach their parsers; the first byte of a line's piece chooses a prefix to put in front,
// so that the kinds are reached without the fuzzer finding them first. Every line is also
// read as a mail date and as an address line. The windows' frames have no art here: they
// are the same for every input and would be drawn over each whole window at every refresh
// (gump art is fuzzed on its own).
#include "messenger/HTMLGump.h"
#include "messenger/MailHeaders.h"
#include "messenger/MessageListBox.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "messenger/MessengerWindows.h"
#include "net/CGMSSock.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/render/BlockFonts.h"
#include "support/ui/ControlData.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {
const char16_t* const PREFIXES[] = {u"", u"/s\r\n", u"/r\r\n", u"/b\r\n", u"/k ", u"/p", u"/i\r\n", u"/m\r\n",
                                    u"/e", u"/h\r\n", u"/f"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto socket = std::make_unique<CGMSSock>();
    g_messengerSocket = socket.get();
    // The windows stay open from input to input, as they would through a session.
    static const bool windowsOpen = [] {
        // Their arts and fonts from a private folder.
        static kvtest::ControlData arts{[](kvtest::GumpArtWriter& w) {
            kvtest::addMessengerArts(w);
            w.makePlain();
            for (int32_t piece = 0; piece < 9; ++piece) {
                w.setRaw(MessengerListBox::FRAME_ART + piece, -1, 0, 0);
                w.setRaw(HTMLGump::FRAME_ART + piece, -1, 0, 0);
            }
        }};
        static kvtest::BlockFonts fonts{5, 5, 5};
        fonts.use();
        InstallMessengerWindows();
        new MessageListGump(0, 0, 400, 400);
        new AddressBookGump(nullptr, 0, 0, 400, 400);
        new WebPageGump(0, 0, 320, 160);
        return true;
    }();
    (void)windowsOpen;
    if (size > 0) MessengerPending = {data[0] % 3 == 0 ? PENDING_READ : PENDING_REPLY, uint8_t(data[0] & 1), 0};

    size_t at = 0;
    while (at + 1 < size) {
        const uint8_t choice = data[at++];
        std::u16string line = PREFIXES[choice % (sizeof PREFIXES / sizeof PREFIXES[0])];
        while (at + 1 < size) {
            const char16_t unit = char16_t(data[at] | data[at + 1] << 8);
            at += 2;
            if (unit == 0) break;
            line.push_back(unit);
        }
        HandleMessengerText(line);

        std::string narrow;
        for (char16_t c : line)
            if (c && c < 128) narrow.push_back(char(c));
        std::tm t{};
        ParseMailDate(&t, narrow.c_str());
        char16_t field[256];
        for (char16_t open : {u'<', u'"', u'(', u'['}) ExtractAddressField(field, line.c_str(), open, 256);
    }
    // The stores stay consistent: every record is reachable by its id.
    for (int32_t i = 0; i < MessageCount(); ++i)
        if (MessageIndexById(MessageAt(i)->messageId) < 0) std::abort();
    if (MessageCount() > MESSENGER_MAX_RECORDS || AddressBookCount() > MESSENGER_MAX_RECORDS) std::abort();

    ClearMessages();
    ClearAddressBook();
    // The rows the windows' rebuilds closed.
    CGumpManager::FreeClosedGumps();
    g_messengerSocket = nullptr;
    return 0;
}
