// Pasting the clipboard's text (app/Clipboard.cpp).
#pragma once
#include <cstdint>

// Feeds the clipboard's text to CApp::HandleCharacter (PasteText does the feeding).
void PasteClipboardText();
void PasteText(const char* text, void (*put)(uint16_t character));
