// A gump pointer that a gump keeps across input steps without owning the gump it names
// (a pop-up list's target field, say). When that gump closes, every GumpRef naming it is
// cleared, so the holder finds null instead of a pointer into freed memory.
#pragma once

class CGump;

class GumpRef {
public:
    GumpRef() = default;
    explicit GumpRef(CGump* gump) { set(gump); }
    ~GumpRef();
    GumpRef(const GumpRef&) = delete;
    GumpRef& operator=(const GumpRef&) = delete;

    // Names a gump (null, or a gump that is already closed, names none).
    void set(CGump* gump);
    CGump* get() const { return m_gump; }
    explicit operator bool() const { return m_gump != nullptr; }

    // Clears every reference to a closing gump (the gump's close step calls it).
    static void ForgetGump(const CGump* gump);

private:
    void attach();
    void detach();
    CGump* m_gump = nullptr;
    GumpRef* m_next = nullptr;
    GumpRef* m_prev = nullptr;
};
