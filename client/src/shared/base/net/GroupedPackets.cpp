#include "net/GroupedPackets.h"

#include "core/KVReport.h"
#include "net/CClientSock.h"
#include "net/PacketCodec.h"

GroupedPackets::GroupedPackets(CClientSock* owner) : m_owner(owner) {
    KVReport::message("GroupedPackets::GroupedPackets(): begin.\n");
}

GroupedPackets::~GroupedPackets() { delete[] m_items; }

void GroupedPackets::Add(uint8_t* message) {
    if (m_count == m_capacity) {
        uint8_t** grown = new uint8_t*[m_capacity + 16];
        for (int i = 0; i < m_count; ++i) grown[i] = m_items[i];
        delete[] m_items;
        m_items = grown;
        m_capacity += 16;
    }
    m_items[m_count++] = message;
    m_owner->m_heldBytes += PacketMessageLength(message);
}

void GroupedPackets::Release() {
    bool destroyed = false;
    bool* outer = m_owner->m_destroyed;
    m_owner->m_destroyed = &destroyed;
    CClientSock* owner = m_owner;
    for (int i = 0; i < m_count; ++i) {
        owner->Dispatch(m_items[i]);
        if (destroyed) {
            if (outer) *outer = true;
            return;
        }
    }
    m_count = 0;
    owner->m_destroyed = outer;
    owner->TakeHeldBytes();
}

void GroupedPackets::Shift(int32_t delta) {
    for (int i = 0; i < m_count; ++i) m_items[i] -= delta;
}
