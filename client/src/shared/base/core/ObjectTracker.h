// The object tracker: a registry of live objects that object destructors consult before
// they release attached gumps and contents. Nothing adds entries in this program; the
// registration calls of draw items and gumps do nothing.
#pragma once
#include <cstdint>

class ObjectTracker {
public:
    ObjectTracker();
    ~ObjectTracker();
    ObjectTracker(const ObjectTracker&) = delete;
    ObjectTracker& operator=(const ObjectTracker&) = delete;

    // Called by draw items and gumps when they are made; records nothing.
    void Register(const void* object);
    // True when the pointer is neither null nor the freed-memory marker. The object
    // destructors test their pointers for null only: no allocator here fills freed memory
    // with the marker, so a stale pointer never shows it and the test would add nothing.
    static bool IsLive(const void* p);
    // True while the list has no nodes (it never gets any in this program).
    bool Empty() const { return m_head == nullptr; }

private:
    struct Node {
        uint32_t first = 0;
        uint32_t second = 0;
        Node* next = nullptr;
    };
    Node* m_head = nullptr;
};

// The one tracker, made by the start-up sequence and deleted at exit; null outside that time.
extern ObjectTracker* g_pObjectTracker;
void CreateObjectTracker();
void DestroyObjectTracker();
