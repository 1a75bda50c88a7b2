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
