/*
 * Threads each GumpRef that names a gump onto one doubly linked list; set and the destructor keep
 * a reference listed exactly while its pointer is non-null.
 */
#include "world/GumpRef.h"

namespace {
// Every reference that names a gump, in one list.
GumpRef* g_refs = nullptr;
} // namespace

GumpRef::~GumpRef() { detach(); }

void GumpRef::set(CGump* gump) {
    if (gump == m_gump) return;
    detach();
    m_gump = gump;
    if (m_gump) attach();
}

void GumpRef::attach() {
    m_prev = nullptr;
    m_next = g_refs;
    if (g_refs) g_refs->m_prev = this;
    g_refs = this;
}

void GumpRef::detach() {
    if (!m_gump) return;
    if (m_prev) m_prev->m_next = m_next;
    else if (g_refs == this) g_refs = m_next;
    if (m_next) m_next->m_prev = m_prev;
    m_next = m_prev = nullptr;
    m_gump = nullptr;
}

void GumpRef::ForgetGump(const CGump* gump) {
    if (!gump) return;
    for (GumpRef* r = g_refs; r;) {
        // Read before detach, which nulls r's links and would end the walk early.
        GumpRef* const next = r->m_next;
        if (r->m_gump == gump) r->detach();
        r = next;
    }
}
