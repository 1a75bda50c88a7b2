// A gump pointer kept by something that does not own the gump it names: a world object's
// windows (the status bar, book, shop list, paperdoll, container, map or trade window that
// shows it, the amount window of a stack), a pop-up list's target field, a window a saved
// desktop made. Every GumpRef naming a gump is cleared in the gump's one close step (and,
// should a closed gump be named afterwards, when it is freed), so the holder finds null
// instead of a pointer into freed memory, however the gump went.
//
// It lives with the world because the objects hold it and the world may not include the
// gumps: it only compares and stores the pointer, and the gumps' close step calls
// ForgetGump.
#pragma once

class CGump;

class GumpRef {
public:
    GumpRef() = default;
    explicit GumpRef(CGump* gump) { set(gump); }
    ~GumpRef();
    GumpRef(const GumpRef&) = delete;
    GumpRef& operator=(const GumpRef&) = delete;

    // Names a gump, or none for null.
    void set(CGump* gump);
    CGump* get() const { return m_gump; }
    explicit operator bool() const { return m_gump != nullptr; }
    bool operator==(const CGump* gump) const { return m_gump == gump; }

    // Clears every reference to a gump that closes or is freed (the gumps call it).
    static void ForgetGump(const CGump* gump);

private:
    void attach();
    void detach();
    CGump* m_gump = nullptr;
    GumpRef* m_next = nullptr;
    GumpRef* m_prev = nullptr;
};
