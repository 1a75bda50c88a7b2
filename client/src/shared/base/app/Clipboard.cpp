// Pasting the clipboard's text into the focused control or the typed-input line.
#include "app/Clipboard.h"

#include "app/CApp.h"
#include "app/StartGumps.h"
#include "app/multcli.h"
#include "ingame/TextManager.h"
#include "platform/Window.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/MouseManager.h"

#include <string>

using namespace plat;

void PasteText(const char* text, void (*put)(uint16_t)) {
    if (!text) return;
    int32_t limit = 1000;
    bool stopAtReturn = false;
    CGump* focus = CGumpManager::KeyboardGump();
    if (!focus) {
        limit = 240;
        stopAtReturn = true;
    } else if (focus->IsInputControl() || focus->IsUnicodeInputControl()) {
        limit = 80;
        stopAtReturn = true;
    }
    for (int32_t i = 0; i < limit && text[i]; ++i) {
        // A line end of either kind ends the line: the clipboards here end lines with a line
        // feed alone, and the input line sends at a line feed as at a carriage return.
        if (stopAtReturn && (text[i] == '\r' || text[i] == '\n')) break;
        put(uint16_t(static_cast<unsigned char>(text[i])));
    }
}

void PasteClipboardText() {
    std::string text;
    if (!getClipboardText(text)) return;
    PasteText(text.c_str(), [](uint16_t character) { CApp::HandleCharacter(character); });
}
