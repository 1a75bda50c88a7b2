// Sound effects on the manual audio backend: the channels are fed from sound.mul records
// written by the test, and the test drives the mixer itself, reading back what passes
// under a channel's play cursor.
#include "media/SoundManager.h"
#include "media/SoundNames.h"

#include "core/Settings.h"
#include "platform/Audio.h"
#include "platform/Random.h"
#include "support/DataCache.h"
#include "support/InstallFolder.h"
#include "support/MessageDelivery.h"
#include "support/testshard/ShardMessages.h"
#include "support/datagen/SoundFiles.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace kvtest;

// The ids are plain int32_t constants so they can go straight into PlaySound and into sums such as
// BUSY + i. ABSENT must stay out of SetUp's list of records, or the refusal of an id without a
// record is no longer tested.
enum : int32_t {
    RAMP = 1,       // 100,000 samples that count up
    TONE = 2,       // 0.1 s
    HEADER_ONLY = 3, // 40 bytes: nothing to play
    ODD = 4,        // an odd number of sample bytes
    ABSENT = 5,     // no record
    LOOP = 6,       // a short loop
    LOOP_B = 7,
    LOOP_C = 8,
    BUSY = 10,      // 10..17: long tones for busy channels
};

// At two bytes a sample this is 200,000 bytes, about 4.5 s at the 22048 Hz the channels run at, so
// the sound has to be streamed through the ring in many refills.
constexpr int32_t kRampSamples = 100000;

class SoundTest : public ::testing::Test {
protected:
    // The order matters: the sound files must exist before the cache session opens the folder, the
    // settings are in place before the manager starts, and the manual backend is chosen after any
    // earlier output is closed and before Init asks for one.
    void SetUp() override {
        // 654 ids, 0 to 653, the same count as the name table; 654 is therefore the first id past
        // the end.
        MulWriter mul(654);
        mul.add(RAMP, soundRecord(rampSamples(kRampSamples)));
        mul.add(TONE, soundRecord(toneSamples(440, 100, 8000)));
        mul.add(HEADER_ONLY, Bytes(40, 0));
        // One loose byte after a valid record leaves half a sample at its end.
        Bytes odd = soundRecord(toneSamples(440, 10, 8000));
        odd.push_back(0x7f);
        mul.add(ODD, odd);
        mul.add(LOOP, soundRecord(rampSamples(4000)));
        mul.add(LOOP_B, soundRecord(toneSamples(500, 200, 6000)));
        mul.add(LOOP_C, soundRecord(toneSamples(700, 150, 6000)));
        // Eight different ids of 3 s each, at 210 to 217 Hz. Being different, they are not taken
        // for duplicates of one another, and there are enough to fill the channels and then ask
        // for one more.
        for (int id = BUSY; id < BUSY + 8; ++id) mul.add(id, soundRecord(toneSamples(200 + id, 3000, 5000)));
        ASSERT_TRUE(writeSoundFiles(m_install.path(), mul));
        m_cache = std::make_unique<DataCacheSession>(m_install.path());
        Sound = 1;
        // 255 is full volume, a scale of 1, so the levels read back from a buffer equal the ones
        // asked for.
        SoundVol = 255;
        ReverseSpeakers = 0;
        plat::closeAudio();
        plat::setAudioBackend(plat::AudioBackend::Manual);
        SoundManager::CSoundManager();
        SoundManager::Init();
        ASSERT_TRUE(SoundManager::HasPrimary());
    }
    // The channels stop before the data session closes, so no sound is still playing when its
    // source goes away.
    void TearDown() override {
        SoundManager::shutdown();
        m_cache.reset();
    }

    static plat::AudioBuffer* buffer(int32_t channel) { return SoundManager::Channel(channel)->m_buffer; }
    static int32_t volumeOf(int32_t channel) {
        // Levels run from 0 downwards, so the starting 1 shows up as a mismatch if getVolume
        // writes nothing.
        int32_t v = 1;
        buffer(channel)->getVolume(&v);
        return v;
    }
    // Mixes `outFrames` output frames, then services the channels, keeping what the cursor
    // of `channel` passed over.
    static void step(int32_t channel, std::vector<int16_t>& heard, int32_t outFrames = 1024) {
        plat::AudioBuffer* b = buffer(channel);
        uint32_t before = 0, after = 0;
        b->getCurrentPosition(&before, nullptr);
        std::vector<int16_t> out(size_t(outFrames) * 2, 0);
        plat::mixAudio(out.data(), outFrames);
        b->getCurrentPosition(&after, nullptr);
        // The cursor runs round a ring. Adding BUFFER_BYTES first keeps the unsigned difference
        // from going below zero: from 100 bytes before the end to 300 after the start gives 400. A
        // full lap in one step would look like no movement, so outFrames must stay well below
        // that.
        const uint32_t n = (after + CStreamBuf::BUFFER_BYTES - before) % CStreamBuf::BUFFER_BYTES;
        if (n) {
            void *p1, *p2;
            uint32_t n1, n2;
            // A range that crosses the ring's end comes back as two pieces, the second starting at
            // the ring's beginning; sizes are in bytes, hence the halving for 16-bit samples. A
            // failed ASSERT here leaves just this helper, and the calling test goes on.
            ASSERT_EQ(b->lock(before, n, &p1, &n1, &p2, &n2), plat::AudioResult::Ok);
            const int16_t* a = static_cast<const int16_t*>(p1);
            heard.insert(heard.end(), a, a + n1 / 2);
            if (p2) heard.insert(heard.end(), static_cast<const int16_t*>(p2), static_cast<const int16_t*>(p2) + n2 / 2);
            b->unlock();
        }
        // This comes after the copy because servicing may refill the part of the ring that has
        // just been played.
        SoundManager::Service();
    }
    // Services without mixing: the play cursors stand still, so sounds do not run out while the
    // ambient fades move on by one step per call.
    static void service(int times) {
        for (int i = 0; i < times; ++i) SoundManager::Service();
    }

    // Declared before the session so that it is destroyed after it; the folder must outlive
    // whatever reads from it.
    InstallFolder m_install;
    std::unique_ptr<DataCacheSession> m_cache;
};

// The expected values fit -2500 + (level + 2500) * scale: -1250 at 0.5 gives -2500 + 625 = -1875.
// A scale of 0 thus ends at -2500 whatever the level, and a scale of 1 leaves even -5000
// unchanged.
TEST(SoundVolume, VolumeToBufferScalesTowardsQuietNotSilent) {
    struct Case {
        int32_t level;
        float scale;
        int32_t want;
    } cases[] = {
        {0, 1.0f, 0},         {-2500, 1.0f, -2500}, {-2500, 0.3f, -2500}, {-2500, 0.0f, -2500},
        {-1000, 0.0f, -2500}, {0, 0.0f, -2500},     {-1250, 0.5f, -1875}, {-5000, 1.0f, -5000},
        {-900, 1.0f, -900},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundManager::VolumeToBuffer(c.level, c.scale), c.want) << c.level << " x " << c.scale;
}

// The table is shared static state: Fill has to come before any lookup, and Clear at the end
// leaves it empty for whatever runs next.
TEST(SoundNames, EveryIdHasItsNameInItsBucket) {
    SoundNameTable::Fill();
    EXPECT_EQ(SoundNameTable::Count(), 654);
    struct Case {
        const char* name;
        int32_t id;
    } cases[] = {
        {"aaaenvir_d_frst01", 0},   {"aaaenvir_watr01_l", 16},    {"aaafoley_drip03_l", 36},
        {"actions_dropgem1", 50},    {"animals_deer3", 130},       {"doors_open01a", 234},
        {"dungeon_sfx12_l", 253},    {"dungeon_sfx22_l", 262},     {"footstep_feet01a", 289},
        {"footstep_feet15d", 308},   {"hits_hit22", 330},          {"human_m_die_04", 349},
        {"monster_daemon1", 357},    {"monster_reaper5", 446},     {"monster_seaserp1", 447},
        {"monster_zombie5", 475},    {"spells_elec_l", 476},       {"c01_clumsy", 479},
        {"c08_sumnelem", 535},       {"traps_vapor03", 561},       {"z_end_mystery3", 581},
        {"z_horseft2", 587},         {"z_horseft1", 588},          {"monster_spider_warrior_1", 589},
        {"monster_lava_lizard_5", 653},
    };
    for (const Case& c : cases) EXPECT_EQ(SoundNameTable::Find(c.name), c.id) << c.name;
    // h = (h * 64 + c) mod 293.
    EXPECT_EQ(SoundNameTable::Bucket("a"), 97);
    // "a" leaves h at 97, so "ab" gives 6208 + 98 = 6306, and 6306 mod 293 is 153.
    EXPECT_EQ(SoundNameTable::Bucket("ab"), (97 * 64 + 98) % 293);
    SoundNameTable::Clear();
    EXPECT_EQ(SoundNameTable::Count(), 0);
}

// In PlaySound the third argument is the level in hundredths of a decibel, the fourth asks for a
// loop, the fifth is a random pitch range in percent and the sixth allows a duplicate. The answer
// is the channel number or -1.
TEST_F(SoundTest, RefusedRequestsAnswerMinusOne) {
    EXPECT_EQ(SoundManager::PlaySound(-1, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(SoundManager::PlaySound(654, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(SoundManager::PlaySound(ABSENT, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(SoundManager::PlaySound(HEADER_ONLY, 0, 0, 0, 0, 0), -1);
    // A refusal must not leave a channel claimed, or repeated bad requests would use them all up.
    for (int32_t i = 0; i < SoundManager::NUM_CHANNELS; ++i) EXPECT_TRUE(SoundManager::Channel(i)->IsFree());
    SoundManager::Enable(0);
    EXPECT_EQ(SoundManager::PlaySound(TONE, 0, 0, 0, 0, 0), -1);
    SoundManager::Enable(1);
    EXPECT_EQ(SoundManager::PlaySound(TONE, 0, 0, 0, 0, 0), 0);
    // Without an output nothing plays.
    SoundManager::shutdown();
    // This resets the manager without Init, so there are channels to ask for but no output behind
    // them.
    SoundManager::CSoundManager();
    EXPECT_EQ(SoundManager::PlaySound(TONE, 0, 0, 0, 0, 0), -1);
}

// m_dataLength counts bytes, so it must equal twice the tone's sample count, with the loose byte
// dropped. An odd length would put later 16-bit reads and ring positions out of step.
TEST_F(SoundTest, AnOddRecordPlaysWholeSamplesOnly) {
    const int32_t c = SoundManager::PlaySound(ODD, 0, 0, 0, 0, 0);
    ASSERT_EQ(c, 0);
    EXPECT_EQ(SoundManager::Channel(c)->m_dataLength % 2, 0);
    EXPECT_EQ(SoundManager::Channel(c)->m_dataLength, int32_t(toneSamples(440, 10, 8000).size() * 2));
}

TEST_F(SoundTest, DuplicatesReturnThePlayingChannelUnlessAllowed) {
    ASSERT_EQ(SoundManager::PlaySound(RAMP, 0, 0, 0, 0, 0), 0);
    std::vector<int16_t> heard;
    // Playing for a while moves the read position away from the start, so that a restart would be
    // visible in it.
    for (int i = 0; i < 40; ++i) step(0, heard);
    const int32_t readPos = SoundManager::Channel(0)->m_readPos;
    EXPECT_EQ(SoundManager::PlaySound(RAMP, 0, -500, 0, 0, 0), 0);
    EXPECT_EQ(SoundManager::Channel(0)->m_readPos, readPos); // not restarted
    // With duplicates allowed the same id gets the next free channel while channel 0 plays on.
    EXPECT_EQ(SoundManager::PlaySound(RAMP, 0, 0, 0, 0, 1), 1);
}

TEST_F(SoundTest, WithEveryChannelBusyTheQuietestNonAmbientOneIsTakenOverLastOfATie) {
    SoundManager::SetAmbient(LOOP); // channel 0, at -2500: the quietest, but never taken
    ASSERT_EQ(SoundManager::Ambient().channel, 0);
    // These go to channels 1 to 7, so the two at -900 are channels 2 and 4. The tie goes to the
    // later one, which is why 4 is expected below.
    const int32_t volumes[] = {-100, -900, -300, -900, -200, -50, -10};
    for (int32_t i = 0; i < 7; ++i) ASSERT_EQ(SoundManager::PlaySound(BUSY + i, 0, volumes[i], 0, 0, 1), i + 1);
    EXPECT_EQ(SoundManager::PlaySound(BUSY + 7, 0, 0, 0, 0, 1), 4);
    EXPECT_EQ(SoundManager::Channel(4)->m_soundId, BUSY + 7);
    // The channel must carry the new sound's level, not the -900 of the sound it replaced.
    EXPECT_EQ(volumeOf(4), 0);
}

TEST_F(SoundTest, ALongSoundComesOutWholeFromAnyCursorThenSilenceThenTheChannelFrees) {
    // Byte offsets into the ring, all even so that they fall on whole samples. The sound has to
    // start cleanly wherever the last one left the cursor, including close to the ring's end.
    for (uint32_t start : {0u, 1000u, 32766u, 32768u, 40000u, 65000u, 65400u}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(SoundManager::Channel(0)->IsFree());
        buffer(0)->setCurrentPosition(start);
        ASSERT_EQ(SoundManager::PlaySound(RAMP, 0, 0, 0, 0, 0), 0);
        std::vector<int16_t> heard;
        size_t freedAt = 0;
        // The limit of 600 steps, roughly three times the ramp's length, turns a channel that
        // never frees into a failure instead of an endless loop. freedAt is the number of samples
        // heard by then, and 0 means not yet.
        for (int i = 0; i < 600 && !freedAt; ++i) {
            step(0, heard);
            if (SoundManager::Channel(0)->IsFree()) freedAt = heard.size();
        }
        ASSERT_NE(freedAt, 0u) << "the channel never became free";
        // Silence (the write cursor's lead) until the ramp, the ramp without a gap or a
        // repeat, then silence.
        size_t first = 0;
        while (first < heard.size() && heard[first] == 0) ++first;
        // The lead-in is found by skipping zeros, which relies on the ramp's first sample not
        // being zero.
        ASSERT_LT(first, 400u);
        const std::vector<int16_t> ramp = rampSamples(kRampSamples);
        ASSERT_GE(heard.size(), first + ramp.size());
        // Counting the matching run gives one message with the position of the break, instead of
        // one for each of 100,000 samples.
        size_t bad = 0;
        while (bad < ramp.size() && heard[first + bad] == ramp[bad]) ++bad;
        EXPECT_EQ(bad, ramp.size()) << "the ramp breaks at sample " << bad;
        for (size_t i = first + ramp.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
        // Free once both halves hold silence: before the cursor has played a further half.
        EXPECT_LE(freedAt - first - ramp.size(), CStreamBuf::HALF_BYTES / 2 + 1024);
        // The whole ring must be silent once the channel is free, since a ring that kept old
        // samples could play them again. Locking from offset 0 for the full length does not wrap,
        // so the first piece holds everything.
        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_EQ(buffer(0)->lock(0, CStreamBuf::BUFFER_BYTES, &p1, &n1, &p2, &n2), plat::AudioResult::Ok);
        const int16_t* ring = static_cast<const int16_t*>(p1);
        EXPECT_EQ(std::count(ring, ring + n1 / 2, int16_t(0)), int32_t(n1 / 2));
        buffer(0)->unlock();
    }
}

TEST_F(SoundTest, ALoopNeverFreesItsChannelAndRepeatsWithoutAGap) {
    ASSERT_EQ(SoundManager::PlaySound(LOOP, 0, 0, 1, 0, 0), 0);
    std::vector<int16_t> heard;
    for (int i = 0; i < 400; ++i) step(0, heard); // about 9 s
    EXPECT_FALSE(SoundManager::Channel(0)->IsFree());
    size_t first = 0;
    while (first < heard.size() && heard[first] == 0) ++first;
    const std::vector<int16_t> loop = rampSamples(4000);
    // The modulo folds the heard position back into the 4000-sample loop: 4000 samples in must be
    // sample 0 again, and 9001 must be sample 1001. A gap or a repeat at the seam shifts all that
    // follows and fails.
    for (size_t i = first; i < heard.size(); ++i) ASSERT_EQ(heard[i], loop[(i - first) % loop.size()]) << i;
}

// Nine units away on one axis gives -1250, and the level stops at -2500 even at 40. Pan follows dx
// - dy: 9 gives 625, and 36 gives 2500, which is also the limit. The scale of 0.5 halves the
// attenuation to -625 but leaves the pan alone.
TEST_F(SoundTest, PositionsGiveVolumeAndPanFromThePlayer) {
    CPlayerMobile* player = new CPlayerMobile(0x1234, 400, 0);
    player->x = 1000;
    player->y = 1000;
    CObjectManager::SetPlayer(player);
    struct Case {
        int32_t dx, dy;
        float scale;
        uint8_t reverse;
        int32_t volume, pan;
    } cases[] = {
        {0, 0, 1.0f, 0, 0, 0},          {9, 0, 1.0f, 0, -1250, 625},    {0, 9, 1.0f, 0, -1250, -625},
        {18, -18, 1.0f, 0, -2500, 2500}, {-18, 18, 1.0f, 0, -2500, -2500}, {40, 0, 1.0f, 0, -2500, 2500},
        {9, 0, 0.5f, 0, -625, 625},      {18, -18, 1.0f, 1, -2500, -2500},
    };
    for (const Case& c : cases) {
        ReverseSpeakers = c.reverse;
        const MapPoint at{1000 + c.dx, 1000 + c.dy};
        const int32_t ch = SoundManager::PlaySoundAt(TONE, at, c.scale, 0, 0, 1);
        ASSERT_GE(ch, 0);
        // No case expects a pan of 1, so a getPan that writes nothing is noticed.
        int32_t pan = 1;
        buffer(ch)->getPan(&pan);
        EXPECT_EQ(volumeOf(ch), c.volume) << c.dx << "," << c.dy;
        EXPECT_EQ(pan, c.pan) << c.dx << "," << c.dy;
        // Freeing the channel after each case keeps earlier sounds from filling the channels.
        SoundManager::Channel(ch)->Release();
    }
    ReverseSpeakers = 0;
    // The manager lets go of the player before it is released, so it is not left holding a pointer
    // to it.
    CObjectManager::SetPlayer(nullptr);
    player->Release();
}

TEST_F(SoundTest, ARandomPitchStaysWithinItsPercentBothWays) {
    // A fixed seed makes the 64 draws the same on each run, so seeing both a higher and a lower
    // rate does not depend on luck.
    plat::seedRandom(12345);
    bool higher = false, lower = false;
    for (int i = 0; i < 64; ++i) {
        const int32_t ch = SoundManager::PlaySound(TONE, 0, 0, 0, 10, 1);
        ASSERT_GE(ch, 0);
        uint32_t f = 0;
        buffer(ch)->getFrequency(&f);
        // Ten percent of 22048 is 2204.8, rounded up to 2205, which allows 19843 to 24253 Hz.
        EXPECT_GE(f, 22048u - 2205u);
        EXPECT_LE(f, 22048u + 2205u);
        higher |= f > 22048u;
        lower |= f < 22048u;
        SoundManager::Channel(ch)->Release();
        uint32_t after = 0;
        buffer(ch)->getFrequency(&after);
        EXPECT_EQ(after, 22048u); // a freed channel is back at its own rate
    }
    EXPECT_TRUE(higher && lower);
}

// The loop starts at -2500 and rises by 20 per service: five services give -2400, and fifteen
// reach the ceiling of -2200. The remaining services must not push it higher.
TEST_F(SoundTest, TheAmbientLoopFadesInToItsCeiling) {
    SoundManager::SetAmbient(LOOP);
    const int32_t a = SoundManager::Ambient().channel;
    ASSERT_GE(a, 0);
    EXPECT_EQ(volumeOf(a), -2500);
    service(5);
    EXPECT_EQ(volumeOf(a), -2400);
    service(30);
    EXPECT_EQ(SoundManager::Ambient().level, SoundManager::AMBIENT_MAX_LEVEL);
    EXPECT_EQ(volumeOf(a), -2200);
}

TEST_F(SoundTest, ChangingTheAmbientFadesTheOldOneOutAndFreesItsChannel) {
    SoundManager::SetAmbient(LOOP);
    const int32_t a = SoundManager::Ambient().channel;
    service(20); // at -2200
    SoundManager::SetAmbient(LOOP_B);
    const int32_t b = SoundManager::Ambient().channel;
    ASSERT_NE(a, b);
    EXPECT_EQ(SoundManager::Ambient().fadingChannel, a);
    // Fading out also moves 20 per service, so from -2200 the old loop reaches -2500 in fifteen
    // and its channel is released.
    service(15);
    EXPECT_EQ(SoundManager::Ambient().fadingChannel, -1);
    EXPECT_TRUE(SoundManager::Channel(a)->IsFree());
    // Freed for good: later services do not bring the old loop back.
    service(20);
    uint32_t status = 0;
    buffer(a)->getStatus(&status);
    EXPECT_TRUE(SoundManager::Channel(a)->IsFree());
    EXPECT_EQ(SoundManager::Channel(b)->m_soundId, LOOP_B);
    // Off: the loop fades out and nothing takes its place.
    SoundManager::SetAmbient(0);
    service(40);
    EXPECT_TRUE(SoundManager::Channel(b)->IsFree());
}

// Each loop keeps its own channel and level when the two change roles, so there is no jump in
// loudness. LOOP went up to -2300 in ten services and down 60 in three; LOOP_B rose from -2500 by
// the same 60.
TEST_F(SoundTest, BackToTheFadingLoopSwapsItBackInFromItsLevel) {
    SoundManager::SetAmbient(LOOP);
    const int32_t a = SoundManager::Ambient().channel;
    service(10); // -2300
    SoundManager::SetAmbient(LOOP_B);
    const int32_t b = SoundManager::Ambient().channel;
    service(3); // A at -2360, B at -2440
    SoundManager::SetAmbient(LOOP);
    const SoundManager::AmbientState s = SoundManager::Ambient();
    EXPECT_EQ(s.id, LOOP);
    EXPECT_EQ(s.channel, a);
    EXPECT_EQ(s.level, -2360);
    EXPECT_EQ(s.fadingId, LOOP_B);
    EXPECT_EQ(s.fadingChannel, b);
    EXPECT_EQ(s.fadingLevel, -2440);
}

TEST_F(SoundTest, ASoundTakingOverTheFadingChannelIsNotFadedWithIt) {
    SoundManager::SetAmbient(LOOP);
    const int32_t a = SoundManager::Ambient().channel;
    service(20);
    SoundManager::SetAmbient(LOOP_B);
    // Six sounds next to the two ambient loops fill the eight channels. The current ambient is at
    // -2500 but is protected; the fading one, at -2200, may be taken.
    for (int32_t i = 0; i < 6; ++i) ASSERT_GE(SoundManager::PlaySound(BUSY + i, 0, 0, 0, 0, 1), 0);
    // Every channel busy; the fading loop is the quietest one.
    EXPECT_EQ(SoundManager::PlaySound(BUSY + 6, 0, -100, 0, 0, 1), a);
    // The takeover must also clear the fade's record of the channel. Otherwise the next services
    // would pull the new sound down from -100 and stop it after the fade.
    EXPECT_EQ(SoundManager::Ambient().fadingChannel, -1);
    service(30);
    EXPECT_FALSE(SoundManager::Channel(a)->IsFree());
    EXPECT_EQ(volumeOf(a), -100);
}

// The server's play-sound message with mode 0: the ambient loop.
void ambientMessage(int32_t id) { deliverToHandler(shardmsg::playSound(0, uint16_t(id), 0, 0, 0)); }

// Changes of the ambient loop, each some services after the last, the next change coming
// while a loop still fades out (a fade from the ceiling takes 15 services); then long
// after: only the last loop plays on, every other channel is free and stays free.
TEST_F(SoundTest, ALoopReplacedInsideAFadeStopsAndOnlyTheLastLoopPlaysOn) {
    struct Change {
        // services is how many Service calls follow this change before the next one.
        int32_t id, services;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
    };
    // In the first case LOOP has faded only 60 of its 300 when LOOP_C arrives, so three loops
    // compete for one current and one fading place. The third case first swaps the two roles, so
    // the loop cut short is LOOP_B, which had been the current one.
    const Case cases[] = {
        {"three loops", {{LOOP, 20}, {LOOP_B, 3}, {LOOP_C, 3}}},
        {"off during the cross-fade", {{LOOP, 20}, {LOOP_B, 3}, {0, 3}}},
        {"back to the fading loop, then a third", {{LOOP, 20}, {LOOP_B, 10}, {LOOP, 1}, {LOOP_C, 3}}},
        {"four loops", {{LOOP, 20}, {LOOP_B, 3}, {LOOP_C, 20}, {LOOP, 3}, {LOOP_B, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding the manager gives each case free channels and no ambient left from the case
        // before.
        SoundManager::shutdown();
        SoundManager::CSoundManager();
        SoundManager::Init();
        for (const Change& change : c.changes) {
            ambientMessage(change.id);
            service(change.services);
        }
        std::vector<int16_t> heard;
        // Each step also services once, so this is four times the fifteen services a full fade
        // takes.
        for (int i = 0; i < 60; ++i) step(0, heard);
        const int32_t last = c.changes.back().id;
        const SoundManager::AmbientState s = SoundManager::Ambient();
        EXPECT_EQ(s.id, last);
        EXPECT_EQ(s.fadingChannel, -1);
        for (int32_t i = 0; i < SoundManager::NUM_CHANNELS; ++i) {
            // With the ambient switched off no channel is exempt, whatever the state holds as its
            // channel, and all of them must be free.
            if (last != 0 && i == s.channel) {
                EXPECT_EQ(SoundManager::Channel(i)->m_soundId, last);
                continue;
            }
            EXPECT_TRUE(SoundManager::Channel(i)->IsFree()) << "channel " << i << " still plays "
                                                             << SoundManager::Channel(i)->m_soundId;
        }
        ambientMessage(0);
        service(40);
        for (int32_t i = 0; i < SoundManager::NUM_CHANNELS; ++i) EXPECT_TRUE(SoundManager::Channel(i)->IsFree()) << i;
    }
}

// The ambient sound asked for while the same sound plays once at a point takes that
// channel; once that playing ends and another sound takes the channel, the ambient fades
// neither govern nor stop that sound.
TEST_F(SoundTest, ASoundOnTheChannelAnEndedAmbientHadIsNoPartOfItsFades) {
    deliverToHandler(shardmsg::playSound(1, LOOP, 0, 0, 0));
    const int32_t a = 0;
    ASSERT_EQ(SoundManager::Channel(a)->m_soundId, LOOP);
    // The sound is already playing, so the ambient takes over its channel instead of starting a
    // second copy.
    ambientMessage(LOOP);
    ASSERT_EQ(SoundManager::Ambient().channel, a);
    std::vector<int16_t> heard;
    // The sound was started to play once, so it still ends and frees the channel although the
    // ambient refers to it.
    for (int i = 0; i < 200 && !SoundManager::Channel(a)->IsFree(); ++i) step(a, heard);
    ASSERT_TRUE(SoundManager::Channel(a)->IsFree());
    ASSERT_EQ(SoundManager::PlaySound(RAMP, 0, 0, 0, 0, 0), a);
    // Had the ambient still governed this channel, ten services would have written a fade level
    // over the ramp's 0.
    service(10);
    EXPECT_EQ(volumeOf(a), 0);
    // Changing the ambient normally fades out the old loop's channel. That channel now belongs to
    // the ramp, so it must be neither faded nor freed.
    ambientMessage(LOOP_B);
    service(40);
    EXPECT_EQ(SoundManager::Channel(a)->m_soundId, RAMP);
    EXPECT_EQ(volumeOf(a), 0);
    EXPECT_NE(SoundManager::Ambient().channel, a);
}

// The level is worked out from the requested -1000 each time, not from the last result. At 128 of
// 255 that is about -1747; scaling that figure again would give about -2122, which the repeated
// SetVolume would reveal.
TEST_F(SoundTest, MasterVolumeScalesTheRequestedLevelOnce) {
    const int32_t ch = SoundManager::PlaySound(TONE, 0, -1000, 0, 0, 0);
    ASSERT_GE(ch, 0);
    SoundManager::SetVolume(128);
    const int32_t once = volumeOf(ch);
    EXPECT_EQ(once, SoundManager::VolumeToBuffer(-1000, 128.0f / 255.0f));
    SoundManager::SetVolume(128);
    EXPECT_EQ(volumeOf(ch), once);
    SoundManager::Enable(0);
    SoundManager::Enable(1);
    EXPECT_EQ(volumeOf(ch), once);
    // Volume 0 leaves sounds at -25 dB, not silent.
    SoundManager::SetVolume(0);
    EXPECT_EQ(volumeOf(ch), -2500);
    EXPECT_EQ(volumeOf(SoundManager::PlaySound(RAMP, 0, 0, 0, 0, 0)), -2500);
    // At volume 0 the buffer no longer tells the levels apart, so getting -1000 back shows that
    // the channel kept the requested one.
    SoundManager::SetVolume(255);
    EXPECT_EQ(volumeOf(ch), SoundManager::VolumeToBuffer(-1000, 1.0f));
}

TEST_F(SoundTest, SwitchingSoundOffStopsEveryChannelWhereItStandsAndOnRestartsIt) {
    ASSERT_EQ(SoundManager::PlaySound(RAMP, 0, 0, 0, 0, 0), 0);
    std::vector<int16_t> heard;
    for (int i = 0; i < 10; ++i) step(0, heard);
    SoundManager::Enable(0);
    EXPECT_FALSE(plat::primaryPlaying());
    uint32_t before = 0, after = 0;
    buffer(0)->getCurrentPosition(&before, nullptr);
    // Room for 1024 stereo frames. Mixing with sound switched off must leave the play cursor where
    // it was, so that the ramp can go on from that point.
    std::vector<int16_t> out(2048, 0);
    plat::mixAudio(out.data(), 1024);
    buffer(0)->getCurrentPosition(&after, nullptr);
    EXPECT_EQ(before, after);
    // An ambient sound chosen while sound is off starts when it comes back on.
    SoundManager::SetAmbient(LOOP);
    EXPECT_EQ(SoundManager::Ambient().channel, -1);
    // While sound was off the chosen id was remembered without a channel; switching on starts the
    // loop on another channel, and the ramp keeps channel 0.
    SoundManager::Enable(1);
    EXPECT_GE(SoundManager::Ambient().channel, 0);
    SoundManager::Service();
    uint32_t status = 0;
    buffer(0)->getStatus(&status);
    EXPECT_TRUE(status & plat::AUDIO_STATUS_PLAYING);
    EXPECT_EQ(SoundManager::Channel(0)->m_soundId, RAMP);
}

} // namespace
