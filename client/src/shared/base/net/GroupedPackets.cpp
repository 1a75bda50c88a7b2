/*
 * Keeps the offsets in an owned array that Clear leaves allocated for reuse.
 */
#include "net/GroupedPackets.h"

#include "core/KVReport.h"

GroupedPackets::GroupedPackets() { KVReport::message("GroupedPackets::GroupedPackets(): begin.\n"); }

GroupedPackets::~GroupedPackets() { delete[] m_items; }

void GroupedPackets::Add(int32_t offset) {
    // The first Add also grows: count and capacity are both 0.
    if (m_count == m_capacity) {
        int32_t* grown = new int32_t[m_capacity + 16];
        for (int i = 0; i < m_count; ++i) grown[i] = m_items[i];
        delete[] m_items;
        m_items = grown;
        m_capacity += 16;
    }
    m_items[m_count++] = offset;
}
