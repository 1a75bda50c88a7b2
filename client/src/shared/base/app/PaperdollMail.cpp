/*
 * Hangs a hook on the messenger that reduces its unread count to a yes or no for the paperdolls.
 */
#include "app/PaperdollMail.h"

#include "ingame/CPaperdollGump.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"

void InstallPaperdollMail() {
    messengerHooks.refreshPaperdolls = [] { SetPaperdollMailUnread(CountUnreadMessages() > 0); };
}
