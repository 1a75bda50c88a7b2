// The character list ("Character Selection": five name slots, new character, delete, play
// and back) and its two questions: the play question that asks a character's password
// ("Play as %s?") and the delete question ("Permanently delete %s?").
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CButtonGump;
class CInputControlGump;
class CInputFieldGump;

class CLoginGump : public CGump {
public:
    // A front-end screen: the login steps open and close it.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t SLOTS = 5;

    CLoginGump();

    // The next free slot takes the name (nothing for an empty name or a full list).
    void AddCharacter(const char* name, const char* password, int32_t index);
    // The slot of this character index empties; the later names move up one slot.
    void RemoveCharacter(int32_t index);
    // The selected slot's name ("" when empty) and character index (-1 when empty).
    const char* SelectedName() const;
    int32_t SelectedIndex() const;
    void SelectSlot(int32_t slot);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    // Enter plays and Escape goes back: the name fields are read-only and take no keys, so
    // the list itself holds the keyboard focus while it is shown.
    int32_t OnKey(int32_t key) override;
    // The keyboard comes back to the shown list after a press on a name or a button.
    void Update() override;
    void OnChildChanged(CGump*) override {}
    void OnChildEnter(CGump* child) override;
    void OnChildEscape(CGump* child) override;
    void OnChildClicked(CGump* child) override;
    void OnChildDoubleClicked(CGump* child) override;
    void OnChildPick(CGump*) override {}
    int32_t UsesAreaOffset() override { return 1; }
    int32_t IsClosable() override { return 0; }

    int32_t characterCount = 0;
    int32_t selectedSlot = 0;
    int32_t slotCharacter[SLOTS] = {-1, -1, -1, -1, -1};
    CInputFieldGump* nameFields[SLOTS] = {};
    CButtonGump* playButton = nullptr;
    CButtonGump* backButton = nullptr;

protected:
    void Close() override;

private:
    int32_t slotOf(CGump* child) const;
    void setSlotText(int32_t slot, const char* name);
};

// The password question before a character whose entry has a password.
class CPlayCharGump : public CGump {
public:
    // A question of the front end: the login steps close it.
    GumpLife Life() override { return GumpLife::Program; }
    explicit CPlayCharGump(const char* name);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnChildEnter(CGump* child) override;
    void OnChildEscape(CGump* child) override;
    int32_t IsClosable() override { return 0; }

    int32_t dragging = 0;
    CInputControlGump* passwordField = nullptr;

protected:
    void Close() override;
};

// The delete question; it takes every click while it is open.
class CDeleteCharGump : public CGump {
public:
    // A question of the front end: the login steps close it.
    GumpLife Life() override { return GumpLife::Program; }
    explicit CDeleteCharGump(const char* name);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t, int32_t) override { return 1; }
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnChildEnter(CGump* child) override;
    void OnChildEscape(CGump* child) override;
    int32_t IsClosable() override { return 0; }

    int32_t dragging = 0;

protected:
    void Close() override;
};

void PlayCharacterCallback(CGump* list);
void PlayCharOkCallback(CGump* dialog);
void NewCharacterCallback(CGump* list);
void DeleteCharacterCallback(CGump* list);
void DeleteCharConfirmCallback(CGump* dialog);
void CharListBackCallback(CGump* list);
void ReconnectCallback(CGump* list);
// The reconnect: a new login connection and the account login again; false (with the
// "Couldn't connect" box owned by `owner`, else by the character list) without one.
bool Reconnect(CGump* owner);
