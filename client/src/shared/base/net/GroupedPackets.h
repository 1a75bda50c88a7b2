// The messages a server pause holds back. They stay in place in their connection's input
// buffer, one after another from the start of the held bytes; the queue keeps each one's
// offset from that start, so moving the input buffer's contents never invalidates them.
// The connection hands them on in arrival order at the resume.
#pragma once
#include <cstdint>

class GroupedPackets {
public:
    GroupedPackets();
    ~GroupedPackets();
    GroupedPackets(const GroupedPackets&) = delete;
    GroupedPackets& operator=(const GroupedPackets&) = delete;

    // Holds the message at `offset` bytes from the start of the held bytes (the array
    // grows by 16 entries when full).
    void Add(int32_t offset);
    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    int32_t At(int i) const { return m_items[i]; }
    // Forgets every held message (after the release, or a new connection).
    void Clear() { m_count = 0; }

private:
    int m_count = 0;
    int m_capacity = 0;
    int32_t* m_items = nullptr;
};
