#include "ui/CSequence.h"

#include "core/AppState.h"
#include "core/KVReport.h"
#include "ui/CGumpManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

#include <algorithm>
#include <vector>

namespace {

bool g_recording = false;
CSequence* g_recorded = nullptr;
// Every sequence alive, recorded or replaying, so that a world reset can reach them all.
std::vector<CSequence*> g_all;
// Set while a sequence performs an event: what it starts is played, never recorded into a
// sequence being recorded meanwhile.
int32_t g_playing = 0;

// The event kinds of an effect by its type and the mobiles present; -1 for none.
int32_t effectKind(const EffectArgs& a, bool hued) {
    int32_t kind;
    switch (a.type) {
    case 0: kind = 3 + (a.target ? 1 : 0) + (a.source ? 2 : 0); break;
    case 1: kind = a.source ? 2 : -1; break;
    case 2: kind = 0; break;
    case 3: kind = a.source ? 1 : -1; break;
    default: kind = -1; break;
    }
    return kind < 0 ? -1 : hued ? kind + 9 : kind;
}

bool namesSource(int32_t kind) {
    const int32_t k = kind >= 9 ? kind - 9 : kind;
    return k == 1 || k == 2 || k == 5 || k == 6;
}
bool namesTarget(int32_t kind) {
    const int32_t k = kind >= 9 ? kind - 9 : kind;
    return k == 4 || k == 6;
}

} // namespace

CSequence::CSequence() {
    KVReport::message("CSequence::CSequence(): begin.\n");
    g_all.push_back(this);
}

CSequence::~CSequence() {
    for (Node* n = m_first; n;) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    if (g_recorded == this) {
        g_recorded = nullptr;
        g_recording = false;
    }
    g_all.erase(std::remove(g_all.begin(), g_all.end(), this), g_all.end());
}

bool CSequence::AddEvent(const SequenceEvent& event) {
    if (m_count >= MAX_EVENTS) {
        if (!m_capWarned)
            KVReport::warning("CSequence::AddEvent: a sequence holds at most %d events; later events are dropped.\n",
                              MAX_EVENTS);
        m_capWarned = true;
        return false;
    }
    Node* n = new Node{event, nullptr};
    if (m_last) m_last->next = n;
    else m_first = n;
    m_last = n;
    ++m_count;
    return true;
}

CMobile* CSequence::LiveMobile(uint32_t serial) {
    // A dying mobile carries bit 31 and a destroyed one has left the mobile list first.
    if (serial & 0x80000000u) return nullptr;
    for (CMobile* m = CObjectManager::mobileList.head; m; m = m->mobileNext)
        if (m->serial == serial && !m->beingDestroyed) return m;
    return nullptr;
}

bool CSequence::PlayEvent(const SequenceEvent& ev) {
    ++g_playing;
    bool waits = false;
    if (ev.kind == 8) {
        uiHooks.playSoundAt(ev.sound, ev.soundAt.x, ev.soundAt.y, ev.soundAt.z);
    } else if (ev.kind == 7) {
        if (CMobile* m = LiveMobile(ev.sourceSerial)) {
            if (m->anim.sequence && m->anim.sequence != this) {
                // The action it replaces was another sequence's: that one would wait for ever.
                KVReport::warning("CSequence::PlayEvent: the action of 0x%08x belonged to another sequence, which is "
                                  "deleted.\n",
                                  m->serial);
                CSequence* orphan = static_cast<CSequence*>(m->anim.sequence);
                m->anim.sequence = nullptr;
                delete orphan;
            }
            m->StartAnimation(ev.action[0], ev.action[1], ev.action[2], ev.action[3], ev.action[4] != 0,
                              ev.action[5] != 0);
            m->anim.sequence = this;
            waits = true;
        }
    } else if (ev.kind >= 0 && ev.kind <= 15) {
        EffectArgs a = ev.effect;
        a.source = nullptr;
        a.target = nullptr;
        bool present = true;
        if (namesSource(ev.kind)) present = (a.source = LiveMobile(ev.sourceSerial)) != nullptr;
        if (present && namesTarget(ev.kind)) present = (a.target = LiveMobile(ev.targetSerial)) != nullptr;
        if (ev.kind < 9) a.hue = a.renderMode = 0;
        if (present) {
            if (CMissileGump* e = BuildEffect(a)) {
                e->sequence = this;
                waits = true;
            }
        }
    }
    --g_playing;
    return waits;
}

void CSequence::RunFrom(Node* node) {
    Node* n = node;
    for (;;) {
        if (!n) {
            if (m_repeat <= 1) {
                delete this;
                return;
            }
            --m_repeat;
            n = m_first;
            if (!n) {
                delete this;
                return;
            }
        }
        m_current = n;
        if (PlayEvent(n->event)) return;
        n = n->next;
    }
}

void CSequence::Next() { RunFrom(m_current ? m_current->next : nullptr); }

void CSequence::OwnerEnded(CSequence* sequence) {
    if (!sequence) return;
    // During shutdown nothing may start again: no sounds after the sound manager, no new
    // effects in a gump tree being torn down. A sequence of a world that has gone ends with
    // what it waited for.
    if (shutdownSequenceStarted || sequence->m_dropped) {
        delete sequence;
        return;
    }
    sequence->Next();
}

void CSequence::HandleCount(uint8_t count) {
    if (count == 0) {
        if (g_recording) {
            CGumpManager::OpenWaitingGump("already sequencing!", nullptr, 0, 0);
            return;
        }
        g_recording = true;
        g_recorded = new CSequence();
        return;
    }
    if (!g_recording || !g_recorded) {
        CGumpManager::OpenWaitingGump("not sequencing!", nullptr, 0, 0);
        return;
    }
    CSequence* s = g_recorded;
    g_recorded = nullptr;
    g_recording = false;
    s->m_repeat = count;
    s->m_current = s->m_first;
    if (!s->m_first) {
        delete s;
        return;
    }
    s->RunFrom(s->m_first);
}

bool CSequence::Recording() { return g_recording && g_recorded && g_playing == 0; }

bool CSequence::RecordEffect(const EffectArgs& args, bool hued) {
    if (!Recording()) return false;
    SequenceEvent ev;
    ev.kind = effectKind(args, hued);
    // A type that makes nothing records nothing either.
    if (ev.kind < 0) return true;
    ev.effect = args;
    ev.effect.source = ev.effect.target = nullptr;
    if (args.source) ev.sourceSerial = args.source->serial;
    if (args.target) ev.targetSerial = args.target->serial;
    g_recorded->AddEvent(ev);
    return true;
}

bool CSequence::RecordAction(CMobile* mobile, int32_t action, int32_t frames, int32_t delay, int32_t repeatCount,
                             int32_t backward, int32_t pingPong) {
    if (!Recording() || !mobile) return false;
    SequenceEvent ev;
    ev.kind = 7;
    ev.sourceSerial = mobile->serial;
    const int32_t values[6] = {action, frames, delay, repeatCount, backward, pingPong};
    for (int32_t i = 0; i < 6; ++i) ev.action[i] = values[i];
    g_recorded->AddEvent(ev);
    return true;
}

bool CSequence::RecordSound(int32_t sound, int32_t x, int32_t y, int32_t z) {
    if (!Recording()) return false;
    SequenceEvent ev;
    ev.kind = 8;
    ev.sound = sound;
    ev.soundAt = EffectPoint{int16_t(x), int16_t(y), int16_t(z)};
    g_recorded->AddEvent(ev);
    return true;
}

void CSequence::ResetRecording() {
    CSequence* s = g_recorded;
    g_recorded = nullptr;
    g_recording = false;
    delete s;
}

void CSequence::EndAll() {
    ResetRecording();
    // Each replaying sequence has one owner: an effect at the top of the gump tree or a
    // mobile's action. Those found here let go of it and it goes now; one whose owner is
    // elsewhere is only marked, and goes, unplayed, when that owner ends.
    for (CSequence* s : g_all) s->m_dropped = true;
    std::vector<CSequence*> found;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!g->IsAlive() || !g->IsMissileGump()) continue;
        CMissileGump* e = static_cast<CMissileGump*>(g);
        if (e->sequence) found.push_back(e->sequence);
        e->sequence = nullptr;
    }
    auto letGo = [&found](CMobile* m) {
        if (!m || !m->anim.sequence) return;
        found.push_back(static_cast<CSequence*>(m->anim.sequence));
        m->anim.sequence = nullptr;
    };
    for (CMobile* m = CObjectManager::mobileList.head; m; m = m->mobileNext) letGo(m);
    letGo(CObjectManager::GetPlayer());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (CSequence* s : found)
        if (std::find(g_all.begin(), g_all.end(), s) != g_all.end()) delete s;
}

int32_t CSequence::LiveCount() { return int32_t(g_all.size()); }
