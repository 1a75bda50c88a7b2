#include "ui/CGump.h"

#include "ui/CGumpManager.h"

CGump::CGump() = default;

CGump::~CGump() {
    if (CGumpManager::focusGump == this) CGumpManager::focusGump = nullptr;
    Unlink();
    while (firstChild) delete firstChild; // each child unlinks itself
}

void CGump::Link(CGump* gump, CGump* parent, int32_t) {
    if (!gump) return;
    gump->Unlink();
    CGump*& head = parent ? parent->firstChild : CGumpManager::topGump;
    gump->parent = parent;
    gump->next = head;
    head = gump;
}

void CGump::Unlink() {
    CGump** link = parent ? &parent->firstChild : &CGumpManager::topGump;
    for (; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    next = nullptr;
    parent = nullptr;
}


void CGump::Update() {}
