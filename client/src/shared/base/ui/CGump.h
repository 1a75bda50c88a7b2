// The base of every gump: position, size, visibility and the links of the gump tree.
#pragma once
#include <cstdint>

class CGump {
public:
    CGump();
    // Unlinks the gump and deletes its children.
    virtual ~CGump();

    // Inserts a gump at the top of the top-level list (no parent) or as the first child of
    // a parent.
    static void Link(CGump* gump, CGump* parent, int32_t flag);
    void Unlink();

    // Keys for the keyboard-focus gump; navigation keys arrive with 0xE000 added.
    virtual int32_t OnKey(int32_t code) { (void)code; return 0; }
    // A child's state changed (a hue control's selection, a macro key field's key).
    virtual void OnChildChanged(CGump* child) { (void)child; }
    virtual int32_t IsInputControl() { return 0; }
    virtual int32_t IsUnicodeInputControl() { return 0; }
    // The key field of a macro-editing gump: takes the next key-down as its key.
    virtual int32_t IsMacroKeyField() { return 0; }
    virtual void SetCapturedKey(uint32_t virtualKey, int64_t keyFlags) { (void)virtualKey; (void)keyFlags; }
    // Once per input tick; a gump may destroy itself here.
    virtual void Update();

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    const char* label = "";
    int32_t visible = 1;
    CGump* next = nullptr;
    CGump* firstChild = nullptr;
    CGump* parent = nullptr;
};
