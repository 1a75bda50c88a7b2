// The main menu screen.
#pragma once
#include "ui/CGump.h"

class CMainMenuGump : public CGump {
public:
    CMainMenuGump();

protected:
    void Close() override;
};
