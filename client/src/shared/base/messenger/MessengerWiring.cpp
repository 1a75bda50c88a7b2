/*
 * Connects the messenger to its neighbours by filling three tables of functions: netHooks for
 * incoming lines, uiHooks for links in pages, and messengerWindows for the messenger's own
 * dialogs, reader and editors. The windows call through messengerWindows without testing its
 * entries, so this has to run before the first of them is used. The opener functions create their
 * window with new and hand nothing back to the caller.
 */
#include "messenger/MessengerWiring.h"

#include "messenger/GMQueue.h"
#include "messenger/HTMLGump.h"
#include "messenger/MessageEditGump.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerDialogs.h"
#include "messenger/MessengerWindows.h"
#include "messenger/ReadMessageGump.h"
#include "net/NetHooks.h"
#include "ui/UiHooks.h"

void InstallMessengerWiring() {
    // The messenger's lines of the network reach the messenger.
    netHooks.messengerLine = HandleMessengerLine;
    // An internal link of a page or a mail asks the messenger server for its page.
    uiHooks.sendMessengerCommand = [](int32_t command, const char16_t* text) { SendMessengerCommand(command, text); };
    // The messenger's dialogs, reader and editors.
    messengerWindows.openConfirm = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t code,
                                      const char16_t* text) { new MessengerConfirmGump(owner, x, y, w, h, code, text); };
    messengerWindows.openNotice = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t code,
                                     const char16_t* text) { new MessengerNoticeGump(owner, x, y, w, h, code, text); };
    // The pointer is read at each call, so the caller gets the reader open at that time, or null.
    // The stated return type turns it into a CGump pointer.
    messengerWindows.readerGump = []() -> CGump* { return OpenMessageReader; };
    messengerWindows.openMessageEditor = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                                            int32_t reply, int32_t forward) {
        new MessageEditGump(owner, x, y, w, h, start, reply, forward);
    };
    messengerWindows.openMessageReader = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t index) {
        new ReadMessageGump(owner, x, y, w, h, index);
    };
    messengerWindows.openEditDescription = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t code,
                                              const char16_t* name, const char16_t* description) {
        new EditDescriptionGump(owner, x, y, w, h, code, name, description);
    };
    messengerWindows.openEditor = [](CGump* owner, int32_t action, int32_t index) {
        if (!owner) return;
        const bool reply = action == PENDING_REPLY;
        // An action other than PENDING_REPLY is taken as a forward. For index 7 a reply passes -1,
        // 7, -1 and a forward -1, -1, 7. The editor takes the owner's size, which is why a null
        // owner returns above.
        new MessageEditGump(owner, 0, 0, owner->width, owner->height, -1, reply ? index : -1, reply ? -1 : index);
    };
    messengerWindows.openReader = [](CGump* owner, int32_t index) {
        // The reader also takes its size from the owner, so without one nothing opens.
        if (owner) new ReadMessageGump(owner, 0, 0, owner->width, owner->height, index);
    };
    messengerWindows.openNewMessage = [](CGump* owner, bool pick, const char16_t* address, const char16_t* name,
                                         bool account, bool subjectEditable, const char16_t* subject, bool bodyEditable,
                                         const char16_t* body, const char16_t* title) {
        // Without the message list window there is no size to take: the editor's minimum.
        new NewMessageGump(owner, 0, 0, owner ? owner->width : 0, owner ? owner->height : 0, pick, address, name,
                           account, subjectEditable, subject, bodyEditable, body, title);
    };
    // Adds the remaining entries, among them showWebPage and messageListChanged, to the table
    // filled above.
    InstallMessengerWindows();
    InstallGMQueueHooks();
}
