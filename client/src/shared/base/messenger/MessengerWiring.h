// What the messenger answers for the layers below it (the network's messenger lines, the
// gump framework's internal links) and for its own window table (its dialogs, reader and
// editors): one install function, which the composition root calls.
#pragma once

void InstallMessengerWiring();
