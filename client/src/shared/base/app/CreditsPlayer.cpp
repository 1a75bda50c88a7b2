/*
 * Plays a scrolling credits sequence from a text file. LoadText turns the lines into measured
 * entries with a colour and font and collects song numbers. Run then repeats Step until done is
 * set by input or by the last entry leaving the screen. Each step waits out spare time, takes
 * messages, scrolls by as many frames as are due and draws once. The default colour and font
 * outlive a player and stay changed until ResetCreditsDefaults.
 */
#include "app/CreditsPlayer.h"

#include "app/CApp.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "media/MusicManager.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/ParseColorString.h"
#include "render/SkipDrawHandler.h"
#include "render/Surface.h"
#include "render/UnicodeFont.h"
#include "ui/GumpArt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t DEFAULT_COLOUR = 30583; // 0x7777
int32_t g_defaultColour = DEFAULT_COLOUR;
int32_t g_defaultFont = 0;
[[noreturn]] void exitNow(int code) { plat::exitProcess(code); }
// Called for close and quit messages; SetCreditsExit can put another function here, and null
// brings exitNow back.
void (*g_exit)(int) = exitNow;

const char* const kLineSeparators = " \t\n\r\f";

// Cuts the next word out of a line and leaves p just behind it; an empty result means the line has
// no more words. A zero byte separates words too, because strchr finds the terminator of the set.
std::string word(const char*& p, const char* end, const char* set) {
    while (p < end && std::strchr(set, *p)) ++p;
    const char* start = p;
    while (p < end && !std::strchr(set, *p)) ++p;
    return std::string(start, p);
}

Surface backBufferSurface() {
    ResetBackBufferStart();
    // Limits drawing to the credits' own screen size even when the back buffer is larger, while
    // rows still step by the full buffer width.
    return WholeSurface(BackBuffer.bits, BackBuffer.width, std::min(BackBuffer.width, CreditsPlayer::SCREEN_W),
                        std::min(BackBuffer.height, CreditsPlayer::SCREEN_H));
}

} // namespace

// ---- CyclicIntList ----

bool CyclicIntList::Push(int32_t value) {
    if (count < 0 || count >= CAPACITY) return false;
    items[count++] = value;
    return true;
}

int32_t CyclicIntList::Current() const { return count > 0 && cursor >= 0 && cursor < count ? items[cursor] : -1; }

// Steps before it reads, so it follows on from Current: with three items and the cursor at 0,
// calls give items 1, 2, 0.
int32_t CyclicIntList::Next() {
    if (count <= 0) return -1;
    if (++cursor >= count) cursor = 0;
    return items[cursor];
}

// ---- FrameTimer ----

void FrameTimer::Start() { startTick = plat::getTickCount(); }
void FrameTimer::Stop() { endTick = plat::getTickCount(); }

void FrameTimer::Accumulate() {
    // Tick differences are taken modulo 2^32, so the clock's wrap costs nothing.
    const int32_t used = int32_t(endTick - startTick);
    // Time left over adds to the budget and an overrun takes from it: with a period of 40, a frame
    // of 30 adds 10 and a frame of 70 takes away 30.
    budget += period - used;
}

int32_t FrameTimer::FramesToSkip() {
    // Whole periods of delay become frames and the rest stays as debt: a budget of -130 with a
    // period of 40 gives 3 frames and leaves -10, since both operators round toward zero.
    const int32_t frames = -(budget / period);
    budget %= period;
    return frames;
}

int32_t FrameTimer::TakeBudget() {
    const int32_t b = budget;
    // Emptied as it is taken, so the same spare time is not waited out twice.
    budget = 0;
    return b;
}

// ---- CreditsPlayer ----

void ResetCreditsDefaults() {
    g_defaultColour = DEFAULT_COLOUR;
    g_defaultFont = 0;
}

void SetCreditsExit(void (*exitFn)(int)) { g_exit = exitFn ? exitFn : exitNow; }

bool CreditsPlayer::LoadText(const char* text, size_t size) {
    entries.clear();
    songs = CyclicIntList{};
    // These hold for the next text line only; each entry puts them back to the defaults.
    int32_t colour = g_defaultColour, font = g_defaultFont;
    const char* p = text;
    const char* const end = text + size;
    while (p && p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd) lineEnd = end;
        const char* stop = lineEnd;
        while (stop > p && stop[-1] == '\r') --stop;
        const char* q = p;
        const std::string first = word(q, stop, " \t\n\r\f=");
        // A directive needs the mark as a word of its own: "! font 2" sets the font, while "!font
        // 2" is shown as text.
        if (first == "!") {
            for (;;) {
                const std::string key = word(q, stop, kLineSeparators);
                if (key.empty()) break;
                const bool known = key == "color" || key == "defaultcolor" || key == "font" || key == "defaultfont" ||
                                   key == "song";
                // Skips just the unknown word, so its value is looked at as a key next: in "! size
                // 3 font 2" both size and 3 are passed over and the font is still set.
                if (!known) continue;
                const std::string value = word(q, stop, kLineSeparators);
                if (value.empty()) break;
                const int32_t number = std::atoi(value.c_str());
                if (key == "color") {
                    colour = ParseColorString(value.c_str());
                } else if (key == "defaultcolor") {
                    // A new default also applies to the very next line, not only to those after
                    // it.
                    colour = g_defaultColour = ParseColorString(value.c_str());
                } else if (key == "font") {
                    font = number;
                } else if (key == "defaultfont") {
                    font = g_defaultFont = number;
                } else if (!songs.Push(number)) {
                    KVReport::error("CreditsPlayer::Load: more than %d songs; song %d is dropped\n",
                                    CyclicIntList::CAPACITY, number);
                }
            }
        } else {
            CreditEntry e;
            // Copies from the start of the line, not from behind the first word, so leading spaces
            // are kept. Each byte becomes the character of the same value.
            for (const char* c = p; c < stop; ++c) e.text.push_back(char16_t(static_cast<unsigned char>(*c)));
            e.colour = colour;
            e.font = font;
            const int32_t before = UnicodeGetFont();
            // Measured in the entry's own font, as the drawing code selects a font globally; the
            // previous one is put back afterwards.
            if (font != before) UnicodeSetFont(font);
            int32_t third = 0;
            UnicodeCalcInfo(e.text.c_str(), &e.width, &e.height, &third);
            if (font != before) UnicodeSetFont(before);
            entries.push_back(std::move(e));
            colour = g_defaultColour;
            font = g_defaultFont;
        }
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    // A file of directives alone counts as a failure, as there would be nothing to scroll.
    return !entries.empty();
}

bool CreditsPlayer::Load() {
    FILE* f = FileManager::open("credits.dat", "rt");
    if (!f) return false;
    std::string text;
    char block[4096];
    for (size_t n; (n = FileManager::read(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    FileManager::close(f);
    return LoadText(text.data(), text.size());
}

// Returns false for messages the sequence does not use, which tells the caller to pass them to the
// default handling.
bool CreditsPlayer::HandleMessage(uint32_t message) {
    switch (message) {
    case plat::WM_DESTROY:
    case plat::WM_CLOSE:
    case plat::WM_QUIT:
        // done is set before this call because a replacement exit function may return.
        done = 1;
        g_exit(1);
        break;
    case plat::WM_KEYDOWN:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONUP: done = 1; break;
    case plat::MM_MCINOTIFY: {
        // Playback wraps round to the first song after the last. An empty list gives -1, and
        // nothing is started.
        const int32_t song = songs.Next();
        if (song >= 0) MusicManager::PlaySong(song, 1, 0);
        break;
    }
    default: return false;
    }
    return true;
}

namespace {
// Takes one waiting message, if any, and hands it to the sequence (others only to the
// default handling).
void takeMessage(CreditsPlayer& p) {
    plat::Msg m;
    if (!plat::peekMessage(m)) return;
    if (!p.HandleMessage(m.message)) plat::defWindowProc(m.message, m.wParam, m.lParam);
    // The characters of the key that ended the credits come from the window system's text
    // input, queued right behind its key-down: they are the credits', not the main menu
    // field's that takes the keys next.
    if (p.done && m.message == plat::WM_KEYDOWN)
        while (plat::takeMessageIf(m, plat::WM_CHAR)) {
        }
}
} // namespace

void CreditsPlayer::Step() {
    int32_t frames = 1, wait = 0;
    // When late, several scroll steps are made up in one go but drawn once, so the speed holds
    // while the picture jumps.
    if (timer.IsBehind()) frames = timer.FramesToSkip() + 1;
    else wait = timer.TakeBudget();
    while (wait > 0 && !done) {
        // Sleeps in slices of at most 20 ms with a message taken after each, so a key ends the
        // credits promptly: a wait of 50 goes as 20, 20, 10.
        const int32_t slept = std::min(wait, 20);
        plat::sleepMs(uint32_t(slept));
        takeMessage(*this);
        wait -= slept;
    }
    // Runs even when there was no time to wait, so a slow machine still sees input.
    if (!done) takeMessage(*this);
    if (done) return;
    // Timing starts after the wait, so only the scrolling, drawing and presenting count as used
    // time.
    timer.Start();
    for (int32_t i = 0; i < frames && !done; ++i) {
        ++scroll;
        if (firstEntry < 0 || size_t(firstEntry) >= entries.size()) {
            done = 1;
            break;
        }
        // The entry's top is at SCREEN_H - scroll, so at this value its bottom edge has just
        // reached row 0. With a height of 20 the top is then at -20.
        if (scroll >= entries[size_t(firstEntry)].height + SCREEN_H) {
            ++firstEntry;
            // The next entry stands where it stood: at the top.
            if (size_t(firstEntry) < entries.size()) scroll = SCREEN_H;
            else done = 1;
        }
    }
    Draw();
    PresentFrame();
    timer.Stop();
    timer.Accumulate();
}

void CreditsPlayer::Draw() {
    if (!BackBuffer.bits) return;
    const Surface s = backBufferSurface();
    DrawGumpArt(CopySpan, BACKGROUND_ART, 0, 0, s);
    const int32_t before = UnicodeGetFont();
    // Only the first visible entry is placed from scroll; the others stack below it by their
    // heights.
    int32_t y = SCREEN_H - scroll;
    for (size_t i = size_t(std::max(firstEntry, 0)); i < entries.size(); ++i) {
        const CreditEntry& e = entries[i];
        if (e.font != UnicodeGetFont()) UnicodeSetFont(e.font);
        UnicodeDrawString(s, e.text.c_str(), (SCREEN_W - e.width) / 2, y, uint16_t(e.colour));
        const int32_t drawnAt = y;
        y += e.height;
        // Entries run downward, so once one starts below the last row the rest would be out of
        // sight too.
        if (drawnAt > SCREEN_H - 1) break;
    }
    if (UnicodeGetFont() != before) UnicodeSetFont(before);
}

bool CreditsPlayer::Run() {
    // Loading comes first, so a missing or empty file leaves the music and the screen as they
    // were.
    if (!Load()) return false;
    MusicManager::Stop();
    // Starts the first song only; later ones follow from the music notification in HandleMessage.
    if (songs.count > 0) MusicManager::PlaySong(songs.Current(), 1, 0);
    while (!done) Step();
    MusicManager::Stop();
    CApp::ClearGameView();
    // Puts the menu picture back into the buffer; nothing here presents it.
    if (BackBuffer.bits) DrawGumpArt(CopySpan, MENU_ART, 0, 0, backBufferSurface());
    return true;
}

void ShowCredits() {
    CreditsPlayer player;
    player.Run();
}
