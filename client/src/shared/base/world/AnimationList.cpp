#include "world/AnimationList.h"

#include <algorithm>

#include "platform/Clock.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

KV_HOOK_TABLE(AnimationHooks, animationHooks)

namespace {

// One listed mobile. Nodes are stamped with the tick generation they were listed in, so
// that a tick only steps the mobiles listed before it began.
struct Node {
    CMobile* mobile;
    Node* prev;
    Node* next;
    uint64_t generation;
};

struct List {
    Node* head = nullptr;
    Node* tail = nullptr;
    int32_t count = 0;
    uint64_t generation = 0;
    // The node the running tick steps next; moved on when that node is unlinked, so that
    // any mobile may leave the list (or be destroyed) during any other's step.
    Node* cursor = nullptr;
    ~List() {
        while (Node* n = head) {
            head = n->next;
            delete n;
        }
    }
};
// Of the world: a released mobile leaves it; the player's own action plays out its frames.
List g_list;

Node* findNode(const CMobile* m) {
    for (Node* n = g_list.head; n; n = n->next)
        if (n->mobile == m) return n;
    return nullptr;
}

void unlinkNode(Node* n) {
    if (g_list.cursor == n) g_list.cursor = n->next;
    if (n->prev) n->prev->next = n->next;
    else g_list.head = n->next;
    if (n->next) n->next->prev = n->prev;
    else g_list.tail = n->prev;
    --g_list.count;
    delete n;
}

uint16_t u16(int32_t v) { return uint16_t(v & 0xFFFF); }

// Changes a frame as every frame change does: out of the draw list (when in it), the
// change, the tick counter reset, back into the draw list.
template <class Change> void changeFrame(CMobile* m, Change change) {
    const bool listed = m->inList == 1;
    if (listed) m->RemoveFromDrawList();
    change(m->anim);
    m->anim.tickCounter = 0;
    if (listed) m->AddToDrawList();
}

} // namespace

namespace AnimationList {
int32_t Count() { return g_list.count; }
bool Contains(const CMobile* m) { return m && findNode(m) != nullptr; }
} // namespace AnimationList

void AddToAnimationList(CMobile* m) {
    if (!m || m->anim.listMembership == 1) return;
    Node* n = new Node{m, g_list.tail, nullptr, g_list.generation};
    if (g_list.tail) g_list.tail->next = n;
    else g_list.head = n;
    g_list.tail = n;
    ++g_list.count;
    m->anim.listMembership = 1;
}

int32_t RemoveFromAnimationList(CMobile* m, bool keep) {
    if (!m) return 0;
    const bool death = m->anim.death != 0;
    const uint32_t serial = m->serial;
    const bool isPlayer = m == CObjectManager::GetPlayer() || m->IsPlayer();
    void* owner = nullptr;
    if (m->anim.listMembership == 1) {
        // Off the list, and the owning sequence taken, before anything that may start this
        // or another mobile again.
        if (Node* n = findNode(m)) unlinkNode(n);
        m->anim.listMembership = -1;
        owner = m->anim.sequence;
        m->anim.sequence = nullptr;
        m->anim.death = 0;
        if (m->inList == 1) {
            m->RemoveFromDrawList();
            m->anim.animating = 0;
            m->AddToDrawList();
        } else {
            m->anim.animating = 0;
        }
    }
    // The mobile may not outlive what follows: nothing below touches it.
    if (owner) animationHooks.sequenceNext(owner);
    if (death && !isPlayer) {
        DeathTable::EndDeathAnimation(0, serial, keep);
        return 1;
    }
    return 0;
}

void AdvanceAnimation(CMobile* m) {
    MobileAnimation& a = m->anim;
    const int32_t frames = u16(a.frameCount);
    const int32_t current = u16(a.currentFrame);
    if (a.backward) {
        if (current != 0 && current <= frames) {
            changeFrame(m, [](MobileAnimation& s) { s.currentFrame = u16(s.currentFrame - 1); });
        } else if (u16(a.repeatIndex) != 0) {
            changeFrame(m, [frames](MobileAnimation& s) {
                s.repeatIndex = u16(s.repeatIndex - 1);
                s.currentFrame = u16(frames - 1);
            });
        } else if (a.pingPong) {
            // The turn stays within the run: a one-frame run keeps its frame.
            changeFrame(m, [frames](MobileAnimation& s) {
                s.backward = 0;
                s.pingPong = 0;
                s.currentFrame = std::min(u16(s.currentFrame) + 1, std::max(frames - 1, 0));
            });
        } else {
            RemoveFromAnimationList(m, false);
        }
        return;
    }
    if (current < frames - 1) {
        changeFrame(m, [](MobileAnimation& s) { s.currentFrame = u16(s.currentFrame + 1); });
    } else if (int32_t(u16(a.repeatIndex)) != int32_t(u16(a.repeatCount)) - 1) {
        changeFrame(m, [](MobileAnimation& s) {
            s.repeatIndex = u16(s.repeatIndex + 1);
            s.currentFrame = 0;
        });
    } else if (a.pingPong) {
        changeFrame(m, [](MobileAnimation& s) {
            s.backward = 1;
            s.pingPong = 0;
            s.currentFrame = std::max(u16(s.currentFrame) - 1, 0);
        });
    } else {
        RemoveFromAnimationList(m, false);
    }
}

void TickAnimations() {
    const uint64_t generation = g_list.generation++;
    g_list.cursor = g_list.head;
    while (Node* n = g_list.cursor) {
        g_list.cursor = n->next;
        // Listed during this tick (a sequence went on from another's end): it waits for the
        // next, so that its first frame lasts delay + 2 ticks wherever the walk had got to.
        if (n->generation > generation) continue;
        CMobile* m = n->mobile;
        const uint16_t t = u16(m->anim.tickCounter);
        m->anim.tickCounter = u16(t + 1);
        if (t > u16(m->anim.delay)) AdvanceAnimation(m);
    }
    g_list.cursor = nullptr;
}

// ---- the mobile's side -----------------------------------------------------------------

void CMobile::StartAnimation(int32_t action, int32_t frames, int32_t delay, int32_t repeatCount, bool backward,
                             bool pingPong) {
    if (animationHooks.recordStart(this, action, frames, delay, repeatCount, backward, pingPong)) return;
    if (beingDestroyed) return;
    lastActivity = animationHooks.frameTick();
    // Only a listed mobile is taken out and put back: a mobile kept unlisted (a hidden
    // party member) stays so.
    const bool listed = inList == 1;
    if (listed) RemoveFromDrawList();
    anim.action = u16(action);
    anim.animating = 1;
    anim.currentFrame = backward ? u16(frames - 1) : 0;
    anim.repeatIndex = backward ? u16(repeatCount - 1) : 0;
    anim.backward = backward ? 1 : 0;
    anim.pingPong = pingPong ? 1 : 0;
    anim.repeatCount = u16(repeatCount);
    anim.delay = u16(delay);
    anim.frameCount = u16(frames);
    anim.tickCounter = 0;
    AddToAnimationList(this);
    if (listed) AddToDrawList();
}

int32_t CMobile::StopAnimation() {
    if (!anim.animating) return 0;
    anim.animating = 0;
    return RemoveFromAnimationList(this, false);
}
