// Effect sequences: the server records a chain of effects, mobile actions and sounds
// (between a start and a closing message) and the client replays it, each event starting
// when the one before has ended, repeating the chain a given number of times. A replaying
// sequence is owned by the one effect or action it waits for and deletes itself after its
// last run. Mobiles are recorded by serial and looked up among the live mobiles at replay:
// one that has left the world, is dying or is being destroyed is absent, and its event is
// stepped over.
#pragma once
#include <cstdint>

#include "ui/CMissileGump.h"

class CMobile;

// One recorded event.
struct SequenceEvent {
    int32_t kind = 0;               // 0..6 effects, 7 action, 8 sound, 9..15 hued effects
    uint32_t sourceSerial = 0;      // kinds naming a source mobile (and the action's mobile)
    uint32_t targetSerial = 0;      // kinds naming a target mobile
    EffectArgs effect;              // the effect's fields (mobiles null)
    int32_t action[6] = {};         // action, frames, delay, repeat count, backward, ping-pong
    int32_t sound = 0;
    EffectPoint soundAt;
};

class CSequence {
public:
    // Events a sequence holds at most; later ones are dropped with one warning.
    static constexpr int32_t MAX_EVENTS = 1024;

    CSequence();
    virtual ~CSequence();
    CSequence(const CSequence&) = delete;
    CSequence& operator=(const CSequence&) = delete;

    // Appends a copy of the event (refused past MAX_EVENTS).
    bool AddEvent(const SequenceEvent& event);
    // Goes on after the current event: the next one, or the first of the next run, or the
    // end (the sequence deletes itself). Sounds and events whose mobiles are gone are stepped
    // over in a loop until an event waits or the runs are used up.
    void Next();
    int32_t EventCount() const { return m_count; }
    uint8_t RepeatCount() const { return m_repeat; }

    // --- the recording (the sequence message) ---
    // Count 0 starts recording ("already sequencing!" while one is recorded); 1..255 ends it
    // and plays the sequence that many times ("not sequencing!" without a recording).
    static void HandleCount(uint8_t count);
    static bool Recording();
    // While recording, these record and answer true; the caller then does nothing more.
    static bool RecordEffect(const EffectArgs& args, bool hued);
    static bool RecordAction(CMobile* mobile, int32_t action, int32_t frames, int32_t delay, int32_t repeatCount,
                             int32_t backward, int32_t pingPong);
    static bool RecordSound(int32_t sound, int32_t x, int32_t y, int32_t z);
    // The effect or action a sequence waited for has ended; during shutdown the sequence is
    // deleted instead of going on.
    static void OwnerEnded(CSequence* sequence);
    // Drops the recording: its closing message would come on the connection that started it.
    static void ResetRecording();
    // Drops the recording and every replaying sequence, unplayed (the world they play in
    // goes): none goes on when the effect or action it waits for ends.
    static void EndAll();
    // Sequences alive (recorded, replaying or waiting).
    static int32_t LiveCount();

    // The live mobile of a serial, or null.
    static CMobile* LiveMobile(uint32_t serial);

private:
    struct Node {
        SequenceEvent event;
        Node* next = nullptr;
    };
    // Plays from `node` on; returns when an event waits or the sequence has deleted itself.
    void RunFrom(Node* node);
    // Performs one event; true when the sequence now waits for it to end.
    bool PlayEvent(const SequenceEvent& event);

    Node* m_first = nullptr;
    Node* m_last = nullptr;
    Node* m_current = nullptr;
    int32_t m_count = 0;
    bool m_capWarned = false;
    bool m_dropped = false;
    uint8_t m_repeat = 0;
};
