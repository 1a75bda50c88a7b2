// The messenger and the paperdolls, which know nothing of each other: when the messenger
// refreshes its windows (a list arrived, a message was read or deleted), the player's
// mailbag on the paperdolls shows whether unread mail waits.
#pragma once

void InstallPaperdollMail();
