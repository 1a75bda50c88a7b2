/*
 * Creates and deletes the one global tracker and tests pointers; the pointer test reads no tracker
 * state, so it works before creation and after deletion.
 */
#include "core/ObjectTracker.h"

#include "core/MemoryManager.h"

ObjectTracker* g_pObjectTracker = nullptr;

ObjectTracker::ObjectTracker() = default;

ObjectTracker::~ObjectTracker() {
    while (m_head) {
        Node* next = m_head->next;
        delete m_head;
        m_head = next;
    }
}

void ObjectTracker::Register(const void*) {}

bool ObjectTracker::IsLive(const void* p) { return p != nullptr && !MemoryManager::isFreedPointer(p); }

void CreateObjectTracker() {
    if (!g_pObjectTracker) g_pObjectTracker = new ObjectTracker();
}

void DestroyObjectTracker() {
    // Deleting null does nothing, and the cleared pointer lets a later CreateObjectTracker make a
    // new one.
    delete g_pObjectTracker;
    g_pObjectTracker = nullptr;
}
