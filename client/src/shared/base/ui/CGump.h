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

    // A key for the gump with the keyboard focus (navigation keys arrive with 0xE000 added).
    virtual void OnKey(int32_t code);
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
