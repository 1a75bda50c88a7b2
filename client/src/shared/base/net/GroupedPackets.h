// The messages a server pause holds back: pointers to complete messages that stay in place
// in their connection's input buffer, handed on in arrival order at the resume.
#pragma once
#include <cstdint>

class CClientSock;

class GroupedPackets {
public:
    explicit GroupedPackets(CClientSock* owner);
    ~GroupedPackets();
    GroupedPackets(const GroupedPackets&) = delete;
    GroupedPackets& operator=(const GroupedPackets&) = delete;

    // Holds a message (the array grows by 16 entries when full) and counts its bytes.
    void Add(uint8_t* message);
    // Dispatches every held message in order, empties the queue and removes all held
    // bytes from the front of the owner's input buffer.
    void Release();

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    uint8_t* At(int i) const { return m_items[i]; }
    // Moves every held pointer down by `delta` bytes (the input buffer was compacted).
    void Shift(int32_t delta);
    // Forgets every held message (a new connection).
    void Clear() { m_count = 0; }

private:
    CClientSock* m_owner;
    int m_count = 0;
    int m_capacity = 0;
    uint8_t** m_items = nullptr;
};
