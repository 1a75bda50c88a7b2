// The intro on a memory screen: which files it plays, what stops it, what it leaves behind.
#include "media/IntroMovie.h"

#include "core/Settings.h"
#include "media/SoundManager.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/PresentTarget.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "LanguageSection.h"
#include "support/HookScope.h"
#include "support/InstallFolder.h"
#include "support/datagen/LanguageFiles.h"
#include "support/datagen/MpegWriter.h"
#include "support/datagen/QmFrames.h"
#include "support/datagen/QmWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace kvtest;

namespace {

// Checks PlayIntroMovie from the outside: a test writes movie files into an install folder, calls
// it, then looks at the number of presents and the pixels of a memory screen, the messages left in
// the queue and the music calls recorded here. Messages are posted before the call, so they are
// already waiting when playback looks for them. The base fixture serves the Qm part, and the
// derived one adds a fake clock for the MPEG part. One test plays in real time against a mixing
// thread, and the last ones read an MPEG stream without the intro.
int32_t g_music = 1;
// Arguments of the enableMusic hook in the order of the calls, so a test can check both the
// switching off and the value put back.
std::vector<int32_t> g_musicCalls;

class IntroMovie : public ::testing::Test {
protected:
    kvtest::HookScope<IntroMovieHooks> keepIntro{introMovieHooks};
    InstallFolder install;
    plat::MemoryPresentTarget screen;
    void SetUp() override {
        // Waits between frames take no real time while sleeping is faked.
        plat::setFakeSleep(true);
        plat::setClientSize(640, 480);
        Display::SetPresentTarget(&screen);
        plat::Msg m;
        // A key, click or close left in the queue by an earlier test would stop the movie at its
        // first frame.
        while (plat::peekMessage(m)) {
        }
        g_musicCalls.clear();
        introMovieHooks.musicEnabled = [] { return g_music; };
        introMovieHooks.enableMusic = [](int32_t on) { g_musicCalls.push_back(on); };
    }
    void TearDown() override {
        // The display holds a pointer to a member of this fixture, so it has to let go before the
        // fixture is destroyed.
        Display::SetPresentTarget(nullptr);
        plat::setFakeSleep(false);
        plat::Msg m;
        while (plat::peekMessage(m)) {
        }
    }
    // A movie of n 320x240 key frames, no audio.
    void writeMovie(int frames) {
        // The same key frame serves for every picture, since the tests count frames and look at
        // positions, not at motion.
        const QmBytes key = qmSampleFrames(320, 240).key;
        QmWriter w;
        for (int i = 0; i < frames; ++i) w.video(1, key);
        w.end();
        install.write("music/intro.wve", std::string(w.bytes().begin(), w.bytes().end()));
    }
};

// With neither part present the screen is not even cleared, and the music is not switched off and
// on.
TEST_F(IntroMovie, WithoutFilesNothingHappens) {
    PlayIntroMovie();
    EXPECT_EQ(screen.presents(), 0);
    EXPECT_TRUE(g_musicCalls.empty());
    EXPECT_FALSE(moviePlaying);
}

TEST_F(IntroMovie, PlaysEveryFrameCentredAndRestoresMusicAsItWas) {
    writeMovie(4);
    for (int32_t before : {1, 0}) {
        SCOPED_TRACE(before);
        g_music = before;
        g_musicCalls.clear();
        // The screen counts presents over its whole life, so each run is measured as a difference.
        const int32_t presents = screen.presents();
        PlayIntroMovie();
        EXPECT_EQ(screen.presents() - presents, 4 + 1); // the frames and the one clearing
        // Music goes off for the movie and then back to its former state. With music off before,
        // the calls are 0 and 0: the end must not switch on what the player had off.
        EXPECT_EQ(g_musicCalls, (std::vector<int32_t>{0, before}));
        EXPECT_FALSE(moviePlaying);
        EXPECT_FALSE(IntroMovieAbandoned());
        // 320x240 doubled across and on every second line fills 640x480; the odd lines stay black.
        EXPECT_EQ(screen.width(), 640);
        EXPECT_NE(screen.frameAt(320, 240), 0);
        EXPECT_EQ(screen.frameAt(320, 241), 0);
    }
}

TEST_F(IntroMovie, KeyOrClickStopsAndCloseOrQuitIsHandedOn) {
    writeMovie(6);
    struct Case {
        uint32_t message;
        uint64_t wParam;
        bool abandoned;
    } cases[] = {
        {plat::WM_KEYDOWN, plat::VK_SPACE, false},
        {plat::WM_LBUTTONDOWN, 0, false},
        {plat::WM_RBUTTONDOWN, 0, false},
        {plat::WM_SYSCOMMAND, plat::SC_RESTORE, false},
        {plat::WM_QUIT, 3, true},
        {plat::WM_CLOSE, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const int32_t presents = screen.presents();
        // Posted in advance, so playback stops at the first frame out of six.
        plat::postMessage(c.message, c.wParam, 0);
        PlayIntroMovie();
        EXPECT_EQ(screen.presents() - presents, 1) << "stopped after the first frame";
        EXPECT_EQ(IntroMovieAbandoned(), c.abandoned);
        plat::Msg m;
        const bool waiting = plat::peekMessage(m);
        // A key, a click or a restore is used up by the movie. Quit and close stay in the queue
        // with their wParam, for the caller's own message loop to act on; for WM_QUIT that is the
        // exit code.
        EXPECT_EQ(waiting, c.abandoned);
        // The peek above also took the message out, so the next case starts with an empty queue.
        if (waiting) {
            EXPECT_EQ(m.message, c.message);
            EXPECT_EQ(m.wParam, c.wParam);
        }
    }
}

TEST_F(IntroMovie, SubtitleOfTheFrameIsShownAtRow200) {
    writeMovie(3);
    // Static, so that the hook's lambda below can use it without a capture.
    static LanguageSection section;
    SectionData d;
    d.sectionName = "intro";
    d.strings = {u"line"};
    // First and last frame of the subtitle, counted from 0. In a movie of three frames, frame 2 is
    // the last, so the text is still on the screen when playing ends.
    d.times = {{2, 2}};
    const std::string bytes = sectionIff(d);
    ASSERT_TRUE(section.loadFromMemory("intro", reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()),
                                       "intro.enu"));
    introMovieHooks.introSection = [] { return &section; };
    // A fixed size makes the position predictable: a text 100 wide centred in 640 starts at (640 -
    // 100) / 2 = 270 and ends at 369.
    introMovieHooks.measureText = [](const CUnicodeString*, int32_t& w, int32_t& h) {
        w = 100;
        h = 1;
    };
    introMovieHooks.drawText = [](const Surface& s, const CUnicodeString*, int32_t x, int32_t y, uint16_t colour) {
        // Fills the measured box, one row high, in the colour it is given, so the check reads
        // pixels and needs no font.
        for (int32_t c = x; c < x + 100; ++c) s.row(y)[c] = colour;
    };
    // The last frame is frame 2: its row 200 is screen row 400, from x 270 to 369.
    PlayIntroMovie();
    // 31 has all five blue bits set and nothing else. The pixels just outside the box must differ
    // from it, which pins both ends of the line.
    EXPECT_EQ(screen.frameAt(270, 400), 31);
    EXPECT_EQ(screen.frameAt(369, 400), 31);
    EXPECT_NE(screen.frameAt(370, 400), 31);
    EXPECT_NE(screen.frameAt(269, 400), 31);
}

// The MPEG part: where each quadrant of the picture lands, what ends it, bad files.
class IntroMpeg : public IntroMovie {
protected:
    void SetUp() override {
        IntroMovie::SetUp();
        // Movie time is read from this clock, so pacing can be measured in ticks without waiting
        // for it.
        plat::setFakeClock(true, 1000);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the clock first, then the base fixture's screen
        // and sleep.
        plat::setFakeClock(false);
        IntroMovie::TearDown();
    }
    void writeMpeg(const MpegSpec& spec) {
        const std::vector<uint8_t> bytes = mpegQuadrants(spec);
        ASSERT_FALSE(bytes.empty());
        install.write("music/intro.mpg", std::string(bytes.begin(), bytes.end()));
    }
    // The quadrant (0-3) whose colour the screen shows at (x, y), or -1 for black/other.
    int quadrantAt(int32_t x, int32_t y) const {
        const uint16_t p = screen.frameAt(x, y);
        const bool is565 = screen.format() == plat::Pixel16::RGB565;
        // Brings each channel up to 8 bits. Green has six bits in RGB565 and five in the other
        // format, so its shift differs; the low bits are lost, and a full five-bit channel gives
        // 31 << 3 = 248.
        const int r = is565 ? (p >> 11) << 3 : ((p >> 10) & 0x1F) << 3;
        const int g = is565 ? ((p >> 5) & 0x3F) << 2 : ((p >> 5) & 0x1F) << 3;
        const int b = (p & 0x1F) << 3;
        for (int q = 0; q < 4; ++q) {
            const QuadrantColour& c = MPEG_QUADRANTS[q];
            // The wide tolerance takes in both the bits lost in the 16-bit format and the colour
            // changes of lossy MPEG coding.
            if (std::abs(r - c.r) < 48 && std::abs(g - c.g) < 48 && std::abs(b - c.b) < 48) return q;
        }
        return -1;
    }
};

TEST(IntroMpegPlacement, EachAxisFitsOrShowsItsCentre) {
    // An axis longer than the screen is cut evenly on both sides: 720 across starts at (720 - 640)
    // / 2 = 40, and 600 down at (600 - 480) / 2 = 60. A shorter axis is shown whole and starts at
    // 0 on the screen, so small pictures sit at the top left and are not centred.
    struct Case {
        int32_t w, h, srcX, srcY, width, height;
    } cases[] = {
        {320, 240, 0, 0, 320, 240}, {640, 480, 0, 0, 640, 480}, {720, 576, 40, 48, 640, 480},
        {720, 400, 40, 0, 640, 400}, {400, 600, 0, 60, 400, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const MpegPlacement p = PlaceMpegFrame(c.w, c.h);
        EXPECT_EQ(p.srcX, c.srcX);
        EXPECT_EQ(p.srcY, c.srcY);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.dstX, 0);
        EXPECT_EQ(p.dstY, 0);
    }
}

TEST_F(IntroMpeg, QuadrantsLandAtTheTopLeftOfTheScreen) {
    // A point on the screen and the quadrant expected there, with -1 for a place outside the
    // picture.
    struct Probe {
        int32_t x, y;
        int quadrant;
    };
    // Points near the corners show that the picture reaches its edges, and points near the middle
    // show where the quadrants meet. At 720x400 they meet at (320, 200), so (300, 190) is still
    // quadrant 0, while (10, 420) lies below the picture.
    struct Case {
        MpegSpec spec;
        std::vector<Probe> probes;
    } cases[] = {
        {{320, 240, 10, false}, {{10, 10, 0}, {310, 10, 1}, {10, 230, 2}, {310, 230, 3}, {330, 10, -1}, {10, 250, -1}}},
        // The centre 640x480 of 720x576: the quadrants meet at (320, 240).
        {{720, 576, 10, false}, {{4, 4, 0}, {635, 4, 1}, {4, 475, 2}, {635, 475, 3}, {310, 230, 0}, {330, 250, 3}}},
        // Only the width is cut: 400 lines from the top.
        {{720, 400, 10, false}, {{4, 4, 0}, {635, 4, 1}, {4, 395, 2}, {635, 395, 3}, {300, 190, 0}, {10, 420, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spec.width << "x" << c.spec.height);
        writeMpeg(c.spec);
        const int32_t presents = screen.presents();
        PlayIntroMovie();
        // The clearing matters from case to case, as the screen is shared: the 720x576 picture
        // covered row 420, which has to be black again under the 400-line one.
        EXPECT_EQ(screen.presents() - presents, 1 + c.spec.frames); // the clearing and the frames
        for (const Probe& p : c.probes) EXPECT_EQ(quadrantAt(p.x, p.y), p.quadrant) << p.x << "," << p.y;
        EXPECT_FALSE(IntroMovieAbandoned());
        EXPECT_FALSE(moviePlaying);
    }
}

TEST_F(IntroMpeg, PacedByTheClock) {
    writeMpeg({320, 240, 25, false});
    const uint32_t before = plat::getTickCount();
    // There are 24 gaps of 40 ms between 25 frames. The upper bound leaves room for the wait after
    // the last frame but not for a doubled pace.
    PlayIntroMovie();
    // 25 frames at 25 a second: the last is due 0.96 s after the first.
    EXPECT_GE(plat::getTickCount() - before, 960u);
    EXPECT_LT(plat::getTickCount() - before, 1200u);
}

TEST_F(IntroMpeg, KeyOrClickEndsItAndCloseOrQuitIsHandedOn) {
    writeMpeg({320, 240, 8, false});
    struct Case {
        uint32_t message;
        uint64_t wParam;
        bool abandoned;
    } cases[] = {
        {plat::WM_KEYDOWN, plat::VK_SPACE, false}, {plat::WM_MBUTTONDOWN, 0, false},
        {plat::WM_SYSCOMMAND, plat::SC_RESTORE, false}, {plat::WM_QUIT, 2, true}, {plat::WM_CLOSE, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const int32_t presents = screen.presents();
        plat::postMessage(c.message, c.wParam, 0);
        PlayIntroMovie();
        // The clearing and the first picture, of the eight in the file.
        EXPECT_EQ(screen.presents() - presents, 1 + 1);
        EXPECT_EQ(IntroMovieAbandoned(), c.abandoned);
        plat::Msg m;
        EXPECT_EQ(plat::peekMessage(m), c.abandoned);
    }
}

TEST_F(IntroMpeg, BothPartsPlayAndAKeyInTheFirstOnlySkipsIt) {
    writeMovie(6);
    writeMpeg({320, 240, 5, false});
    const int32_t presents = screen.presents();
    // The first part uses up this key, so the second one finds an empty queue and plays to its
    // end.
    plat::postMessage(plat::WM_KEYDOWN, plat::VK_SPACE, 0);
    PlayIntroMovie();
    EXPECT_EQ(screen.presents() - presents, 1 + 1 + 5); // a Qm frame, the clearing, the MPEG frames
    // The last picture on the screen is the MPEG one, with its first quadrant at the top left.
    EXPECT_EQ(quadrantAt(10, 10), 0);
}

TEST_F(IntroMpeg, CutOrBrokenFilesEndThePartWithoutHarm) {
    // Made with sound, so that the cut also falls into a stream that carries both.
    const std::vector<uint8_t> whole = mpegQuadrants({320, 240, 20, true});
    ASSERT_FALSE(whole.empty());
    struct Case {
        const char* name;
        std::string bytes;
        bool somePictures;
    } cases[] = {
        {"cut in half", std::string(whole.begin(), whole.begin() + ptrdiff_t(whole.size() / 2)), true},
        {"not a movie", std::string(4000, 'x'), false},
        {"empty", std::string(), false},
        {"header only", std::string(whole.begin(), whole.begin() + 64), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install.write("music/intro.mpg", c.bytes);
        const int32_t presents = screen.presents();
        PlayIntroMovie();
        // Up to two presents, such as the clearing and one picture, do not count as playing. The
        // half file has to show more than that, the others must not.
        EXPECT_EQ(screen.presents() - presents > 2, c.somePictures);
        EXPECT_FALSE(moviePlaying);
        // A bad file ends its part only; it must not look like a player who closed the window,
        // which would end the program.
        EXPECT_FALSE(IntroMovieAbandoned());
    }
}

// The audio device while the intro plays: it mixes the output at the output's own rate, a
// hundredth of a second at a time, and keeps whether anything was heard.
class MixingDevice {
public:
    MixingDevice()
        : m_thread([this] {
              // 441 frames at 44100 a second, which matches the 10 ms step below.
              constexpr int32_t FRAMES = plat::AUDIO_OUTPUT_RATE / 100;
              std::vector<int16_t> out(size_t(FRAMES) * 2);
              auto due = std::chrono::steady_clock::now();
              while (!m_stop) {
                  // The block is reused, so the sound of the last round has to be wiped before
                  // mixing into it.
                  std::fill(out.begin(), out.end(), int16_t(0));
                  plat::mixAudio(out.data(), FRAMES);
                  // The threshold of 500 keeps very faint output from counting as sound.
                  for (int16_t v : out)
                      if (std::abs(v) > 500) m_heard = true;
                  // The next time is reckoned from the last due time and not from the moment of
                  // waking, so small delays of the sleep do not add up to a slower device.
                  due += std::chrono::milliseconds(10);
                  const auto now = std::chrono::steady_clock::now();
                  if (due < now) due = now; // late: no burst to catch up
                  std::this_thread::sleep_until(due);
              }
          }) {}
    ~MixingDevice() {
        // The flag has to be set before the join, or the loop would run on and the join would not
        // return.
        m_stop = true;
        m_thread.join();
    }
    bool heard() const { return m_heard; }

private:
    // Shared between the mixing thread and the test's, hence atomic. Members are initialised in
    // the order of declaration, so both flags must stay above the thread, which reads them as soon
    // as it starts.
    std::atomic<bool> m_stop{false}, m_heard{false};
    std::thread m_thread;
};

// With the Sound setting off the sound effects' output stands stopped; the intro borrows it
// all the same, so each part is heard (and paced by its sound) and the output is stopped
// again after it. The parts play in real time here, against a device that takes the sound
// at its own rate.
TEST_F(IntroMpeg, EachPartPlaysItsSoundWhateverTheSoundSetting) {
    // Takes back the faked sleep and clock of SetUp, because the mixing thread runs on real time
    // and playback has to keep step with it.
    plat::setFakeSleep(false);
    plat::setFakeClock(false);
    QmWriter qm;
    qm.audioHeader(qmImaHeader(22050));
    const QmBytes key = qmSampleFrames(320, 240).key;
    // Each frame's sound is written ahead of its picture.
    for (int i = 0; i < 24; ++i) qm.audio(QmBytes(735, 0x12)).video(1, key);
    qm.end();
    // The device is closed before the backend changes, and Init opens the output afresh in each
    // round.
    plat::closeAudio();
    plat::setAudioBackend(plat::AudioBackend::Manual);
    for (int32_t sound : {1, 0}) {
        SCOPED_TRACE(sound);
        // Set before Init, which leaves the output running or stopped according to it.
        Sound = sound;
        SoundManager::CSoundManager();
        SoundManager::Init();
        ASSERT_TRUE(SoundManager::HasPrimary());
        EXPECT_EQ(plat::primaryPlaying(), sound != 0);
        for (const char* part : {"music/intro.wve", "music/intro.mpg"}) {
            SCOPED_TRACE(part);
            // Both files go, so that the part under test is the only one to play.
            std::filesystem::remove(install.path() + "music/intro.wve");
            std::filesystem::remove(install.path() + "music/intro.mpg");
            // Character 12 is the first letter of the extension: w for .wve, m for .mpg.
            if (part[12] == 'w') install.write(part, std::string(qm.bytes().begin(), qm.bytes().end()));
            else writeMpeg({160, 120, 25, true});
            const int32_t presents = screen.presents();
            bool heard = false;
            {
                // The device has to be mixing before the movie starts, and the braces stop and
                // join its thread before the output's state is checked. The result is copied out
                // while the device still exists.
                MixingDevice device;
                PlayIntroMovie();
                heard = device.heard();
            }
            EXPECT_TRUE(heard);
            EXPECT_GT(screen.presents() - presents, 1);
            EXPECT_EQ(plat::primaryPlaying(), sound != 0) << "the output is left as the setting has it";
        }
        SoundManager::shutdown();
    }
    // These are global settings, put back for the tests that follow.
    Sound = 1;
    plat::setAudioBackend(plat::AudioBackend::Device);
}

TEST(MpegStreamTest, DecodesPicturesAndSteadySound) {
    kvtest::InstallFolder folder;
    const std::vector<uint8_t> bytes = mpegQuadrants({160, 120, 25, true});
    ASSERT_FALSE(bytes.empty());
    const std::string path = folder.write("m.mpg", std::string(bytes.begin(), bytes.end()));
    std::string error;
    auto s = plat::MpegStream::open(path.c_str(), plat::Pixel16::RGB555, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->width(), 160);
    EXPECT_EQ(s->height(), 120);
    ASSERT_TRUE(s->hasAudio());
    EXPECT_EQ(s->audioRate(), 44100);
    int frames = 0;
    double last = -1;
    plat::MpegFrame f;
    // Reading pictures also decodes the sound, which piles up in the queue because nobody takes it
    // in this loop.
    while (s->nextFrame(f) == plat::MpegStream::Next::Frame) {
        EXPECT_GT(f.seconds, last);
        last = f.seconds;
        ++frames;
    }
    EXPECT_EQ(frames, 25);
    // Picture times start at 0, so the 25th at 25 a second stands at 24 / 25 = 0.96 s.
    EXPECT_NEAR(last, 0.96, 0.01);
    // About a second of a 440 Hz tone at amplitude 8000: RMS near 5657, both channels alike.
    const size_t queued = s->audioFramesQueued();
    // Somewhat under the 44100 of a full second, as the sound need not come out to the exact
    // frame.
    EXPECT_GT(queued, 40000u);
    std::vector<int16_t> pcm(queued * 2);
    ASSERT_EQ(s->takeAudio(pcm.data(), queued), queued);
    double sum = 0;
    // The first 4096 frames are skipped so that the start of the decoded sound does not weigh on
    // the average. A sine's RMS is its amplitude over the square root of 2: 8000 / 1.414 = 5657.
    for (size_t i = 4096; i < queued; ++i) {
        sum += double(pcm[2 * i]) * pcm[2 * i];
        if (std::abs(pcm[2 * i] - pcm[2 * i + 1]) > 16) {
            ADD_FAILURE() << "channels differ at " << i;
            // One report is enough; channels that differ would otherwise fail at thousands of
            // samples.
            break;
        }
    }
    EXPECT_NEAR(std::sqrt(sum / double(queued - 4096)), 5657, 600);
}

// Sound nobody takes (no audio device) is not kept without end: the queue holds the newest
// seconds only.
TEST(MpegStreamTest, SoundNobodyTakesIsBoundedToTheNewest) {
    kvtest::InstallFolder folder;
    const std::vector<uint8_t> bytes = mpegQuadrants({160, 120, 100, true}); // 4 s
    ASSERT_FALSE(bytes.empty());
    const std::string path = folder.write("m.mpg", std::string(bytes.begin(), bytes.end()));
    std::string error;
    auto s = plat::MpegStream::open(path.c_str(), plat::Pixel16::RGB555, &error);
    ASSERT_TRUE(s) << error;
    // The queue counts stereo frames, so seconds times the rate gives its limit directly.
    const size_t limit = size_t(s->audioRate()) * plat::MpegStream::AUDIO_QUEUE_SECONDS;
    plat::MpegFrame f;
    int frames = 0;
    while (s->nextFrame(f) == plat::MpegStream::Next::Frame) {
        ++frames;
        // Checked after every picture, so the queue may not overshoot even for a moment between
        // two pictures.
        EXPECT_LE(s->audioFramesQueued(), limit);
    }
    EXPECT_EQ(frames, 100);
    // A queue that was emptied on reaching the limit could pass the upper bound; being nearly full
    // shows that only the oldest sound is dropped.
    EXPECT_GT(s->audioFramesQueued(), limit * 9 / 10);
    EXPECT_LE(s->audioFramesQueued(), limit);
}

} // namespace
